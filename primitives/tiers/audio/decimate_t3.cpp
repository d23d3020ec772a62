// Audio sample primitives, decimate, tier 3.
#define ZT_AUDIO_TIER 3
#include "primitives/tiers/audio/decimate_kernels.inl"
