// Integer width conversion, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/width_convert_kernels.inl"
