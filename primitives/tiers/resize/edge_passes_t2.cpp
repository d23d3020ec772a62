// Edge passes of resize with shift, tier 2.
#define ZT_RWS_TIER 2
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
#include "primitives/tiers/resize/edge_passes.inl"
