// Constant arithmetic, the build of tier 1.
#define ZT_IMAGE_TIER 1
#include "primitives/tiers/image/constant_arithmetic_kernels.inl"
