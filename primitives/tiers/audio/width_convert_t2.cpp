// Integer width conversion, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/width_convert_kernels.inl"
