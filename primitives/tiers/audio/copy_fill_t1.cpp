// Audio sample primitives, copy fill, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/copy_fill_kernels.inl"
