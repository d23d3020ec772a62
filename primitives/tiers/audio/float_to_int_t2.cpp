// Audio sample primitives, float to int, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/float_to_int_kernels.inl"
