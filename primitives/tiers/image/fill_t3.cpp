// Image fills, the build of tiers 3 to 5 (FillChannel32 tier 3 only).
#define ZT_IMAGE_TIER 3
#include "primitives/tiers/image/fill_kernels.inl"
