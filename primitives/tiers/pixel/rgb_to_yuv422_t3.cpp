// RGB to packed and planar 4:2:2, tier 3 build (tiers 4 and 5 run it too).
#define ZT_PIXEL_TIER 3
#include "primitives/tiers/pixel/rgb_to_yuv422_kernels.inl"
