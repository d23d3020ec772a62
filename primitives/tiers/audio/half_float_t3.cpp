// Audio sample primitives, half float, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/half_float_kernels.inl"
