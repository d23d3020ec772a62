// Interlaced 4:2:0 and UYVY, the integer build of tiers 1 and 2.
#define ZT_PIXEL_TIER 1
#include "primitives/tiers/pixel/yuv_interlaced_kernels.inl"
