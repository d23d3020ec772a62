// Constant arithmetic, the build of tier 3 (also tiers 4 and 5 for the adds).
#define ZT_IMAGE_TIER 3
#include "primitives/tiers/image/constant_arithmetic_kernels.inl"
