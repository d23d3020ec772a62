// Audio sample primitives, int to float, tier 4, and tier 5: the tier-4 code built
// a second time under its own names.
#define ZT_AUDIO_TIER 4
#include "primitives/tiers/audio/int_to_float_kernels.inl"
#undef ZT_AUDIO_TIER
#define ZT_AUDIO_TIER 5
#include "primitives/tiers/audio/int_to_float_kernels.inl"
