// YUV to RGB, tier 1 build.
#define ZT_PIXEL_TIER 1
#include "primitives/tiers/pixel/yuv_to_rgb_kernels.inl"
