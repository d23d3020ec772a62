// YUV layouts, tier 1 build (tier 2 runs the conversions without a build of their own).
#define ZT_PIXEL_TIER 1
#include "primitives/tiers/pixel/yuv_layouts_kernels.inl"
