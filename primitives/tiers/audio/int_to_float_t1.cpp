// Audio sample primitives, int to float, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/int_to_float_kernels.inl"
