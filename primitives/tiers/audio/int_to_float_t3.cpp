// Audio sample primitives, int to float, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/int_to_float_kernels.inl"
