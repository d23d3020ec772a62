// Integer width conversion, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/width_convert_kernels.inl"
