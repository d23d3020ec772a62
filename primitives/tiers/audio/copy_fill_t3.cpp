// Audio sample primitives, copy fill, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/copy_fill_kernels.inl"
