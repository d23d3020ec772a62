// RGB to packed and planar YUV, tier 2 build of the conversions that have one.
#define ZT_PIXEL_TIER 2
#include "primitives/tiers/pixel/rgb_to_yuv_kernels.inl"
