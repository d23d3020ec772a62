// RGB to packed and planar 4:2:2, tier 2 build of the YUY2 and RGB24 to planar conversions.
#define ZT_PIXEL_TIER 2
#include "primitives/tiers/pixel/rgb_to_yuv422_kernels.inl"
