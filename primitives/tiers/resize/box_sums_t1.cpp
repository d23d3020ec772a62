// Square box summers and the area-average summer set, tier 1.
#define ZT_RWS_TIER 1
#include "primitives/tiers/resize/box_sums.inl"
