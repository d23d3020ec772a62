// Audio sample primitives, mixing, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/mixing_kernels.inl"
