// Audio sample primitives, decimate, tier 1.
#define ZT_AUDIO_TIER 1
#include "primitives/tiers/audio/decimate_kernels.inl"
