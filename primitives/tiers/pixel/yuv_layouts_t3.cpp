// YUV layouts, tier 3 build (tiers 4 and 5 run it too).
#define ZT_PIXEL_TIER 3
#include "primitives/tiers/pixel/yuv_layouts_kernels.inl"
