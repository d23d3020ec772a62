// Audio sample primitives, decimate, tier 2.
#define ZT_AUDIO_TIER 2
#include "primitives/tiers/audio/decimate_kernels.inl"
