// Interlaced 4:2:0 and UYVY, tier 3 build (tiers 4 and 5 run its interlaced to UYVY).
#define ZT_PIXEL_TIER 3
#include "primitives/tiers/pixel/yuv_interlaced_kernels.inl"
