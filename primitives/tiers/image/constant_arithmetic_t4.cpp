// Constant arithmetic, the build of tiers 4 and 5 (the multiply only).
#define ZT_IMAGE_TIER 4
#include "primitives/tiers/image/constant_arithmetic_kernels.inl"
