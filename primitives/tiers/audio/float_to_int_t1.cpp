// Audio sample primitives, float to int, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/float_to_int_kernels.inl"
