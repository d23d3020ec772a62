// Constant arithmetic, the build of tier 2.
#define ZT_IMAGE_TIER 2
#include "primitives/tiers/image/constant_arithmetic_kernels.inl"
