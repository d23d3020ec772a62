// Lanczos-3 border strips, tier 1.
#define ZT_RWS_TIER 1
#include "primitives/tiers/resize/border_lanczos3.inl"
