// Audio sample primitives, mixing, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/mixing_kernels.inl"
