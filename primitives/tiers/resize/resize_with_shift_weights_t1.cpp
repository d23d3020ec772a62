// Weight generators of resize with shift, tier 1.
#define ZT_RWS_TIER 1
#include "primitives/tiers/resize/resize_with_shift_weights.inl"
