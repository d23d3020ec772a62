// Linear border strips of float samples, tier 1.
#define ZT_RWS_TIER 1
#include "primitives/tiers/resize/border_linear.inl"
