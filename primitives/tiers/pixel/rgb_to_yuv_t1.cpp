// RGB to packed and planar YUV, tier 1 build (tier 2 runs its RGB32 to UYVY and to planar 4:2:2).
#define ZT_PIXEL_TIER 1
#include "primitives/tiers/pixel/rgb_to_yuv_kernels.inl"
