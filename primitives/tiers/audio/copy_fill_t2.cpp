// Audio sample primitives, copy fill, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/copy_fill_kernels.inl"
