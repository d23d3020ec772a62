// YUV to RGB, tier 2 build.
#define ZT_PIXEL_TIER 2
#include "primitives/tiers/pixel/yuv_to_rgb_kernels.inl"
