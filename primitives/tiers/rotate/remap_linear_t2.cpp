// Linear remap kernels, tier 2.
#define ZT_ROTATE_TIER 2
#include "primitives/tiers/rotate/remap_linear.inl"
