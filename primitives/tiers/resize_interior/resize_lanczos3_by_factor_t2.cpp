// Lanczos-3 interior kernels of resize by factor and their edge passes, tier 2.
#define ZT_RSZ_TIER 2
#include "primitives/tiers/resize_interior/resize_lanczos3_by_factor.inl"
