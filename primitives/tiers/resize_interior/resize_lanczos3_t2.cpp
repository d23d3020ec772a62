// Lanczos-3 interior kernels of resize with shift and their row passes, tier 2.
#define ZT_RSZ_TIER 2
#include "primitives/tiers/resize_interior/resize_lanczos3.inl"
