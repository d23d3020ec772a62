// Audio sample primitives, interleave, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/interleave_kernels.inl"
