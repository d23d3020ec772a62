// Lagrange cubic interior kernels of resize by factor and their row passes, tier 2.
#define ZT_RSZ_TIER 2
#include "primitives/tiers/resize_interior/resize_cubic_by_factor.inl"
