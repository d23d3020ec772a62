// Audio sample primitives, int to float, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/int_to_float_kernels.inl"
