// RGB to packed and planar 4:2:2, tier 1 build (tier 2 runs its RGB32 to UYVY and to planar).
#define ZT_PIXEL_TIER 1
#include "primitives/tiers/pixel/rgb_to_yuv422_kernels.inl"
