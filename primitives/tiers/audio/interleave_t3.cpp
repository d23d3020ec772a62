// Audio sample primitives, interleave, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/interleave_kernels.inl"
