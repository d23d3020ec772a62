// Edge passes of resize with shift, tier 1.
#define ZT_RWS_TIER 1
#include "primitives/tiers/resize/edge_passes.inl"
