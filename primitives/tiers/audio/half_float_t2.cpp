// Audio sample primitives, half float, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/half_float_kernels.inl"
