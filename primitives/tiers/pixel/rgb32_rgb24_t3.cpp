// RGB32 and RGB24, tier 3 build (tiers 4 and 5 run it too).
#define ZT_PIXEL_TIER 3
#include "primitives/tiers/pixel/rgb32_rgb24_kernels.inl"
