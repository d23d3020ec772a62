// Linear remap kernels, tier 1.
#define ZT_ROTATE_TIER 1
#include "primitives/tiers/rotate/remap_linear.inl"
