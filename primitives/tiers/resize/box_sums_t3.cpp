// Square box summers and the area-average summer set, tier 3.
#define ZT_RWS_TIER 3
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"
#include "primitives/tiers/resize/box_sums.inl"
