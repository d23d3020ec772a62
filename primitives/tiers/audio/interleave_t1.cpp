// Audio sample primitives, interleave, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/interleave_kernels.inl"
