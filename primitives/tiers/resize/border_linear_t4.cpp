// Linear border strips of float samples, tier 4 (tier 5 runs it).
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/border_linear.inl"
