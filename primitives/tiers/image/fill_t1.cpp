// Image fills, the build of tier 1 (FillChannel32 also serves tier 2).
#define ZT_IMAGE_TIER 1
#include "primitives/tiers/image/fill_kernels.inl"
