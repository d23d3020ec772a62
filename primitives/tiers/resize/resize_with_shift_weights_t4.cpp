// Weight generators of resize with shift, tier 4 (tier 5 runs it).
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/resize_with_shift_weights.inl"
