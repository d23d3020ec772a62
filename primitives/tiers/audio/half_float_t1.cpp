// Audio sample primitives, half float, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/half_float_kernels.inl"
