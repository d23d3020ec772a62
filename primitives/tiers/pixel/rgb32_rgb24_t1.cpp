// RGB32 and RGB24, the byte-moving build of tiers 1 and 2.
#define ZT_PIXEL_TIER 1
#include "primitives/tiers/pixel/rgb32_rgb24_kernels.inl"
