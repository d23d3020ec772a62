// Weight-table cubic interior kernels and their row passes, tier 1.
#define ZT_RSZ_TIER 1
#include "primitives/tiers/resize_interior/resize_cubic.inl"
