// Weight-table cubic interior kernels and their row passes, tier 2.
#define ZT_RSZ_TIER 2
#include "primitives/tiers/resize_interior/resize_cubic.inl"
