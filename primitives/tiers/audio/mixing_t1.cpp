// Audio sample primitives, mixing, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/mixing_kernels.inl"
