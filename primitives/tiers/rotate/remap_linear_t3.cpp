// Linear remap kernels, tier 3.
#define ZT_ROTATE_TIER 3
#include "primitives/tiers/rotate/remap_linear.inl"
