// YUV layouts, tier 2 build of the conversions that have one.
#define ZT_PIXEL_TIER 2
#include "primitives/tiers/pixel/yuv_layouts_kernels.inl"
