// YUV to RGB, tier 3 build (tiers 4 and 5 run it too).
#define ZT_PIXEL_TIER 3
#include "primitives/tiers/pixel/yuv_to_rgb_kernels.inl"
