// Audio sample primitives, float to int, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/float_to_int_kernels.inl"
