// Image fills, the build of FillChannel32 of tiers 4 and 5.
#define ZT_IMAGE_TIER 4
#include "primitives/tiers/image/fill_kernels.inl"
