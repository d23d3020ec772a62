// UYVY to interlaced 4:2:0, tier 4 build (tier 5 runs it too).
#define ZT_PIXEL_TIER 4
#include "primitives/tiers/pixel/yuv_interlaced_kernels.inl"
