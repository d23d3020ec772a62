// Lanczos-3 border strips, tier 2.
#define ZT_RWS_TIER 2
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
#include "primitives/tiers/resize/border_lanczos3.inl"
