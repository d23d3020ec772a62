// Lanczos-3 border strips, tier 4: the tier-3 body built again (the two
// compute identically); the float members serve tier 5 too, and tier 5's
// names of the integer members are second names of tier 4's.
#define ZT_RWS_TIER 4
#define ZT_RWS_F32_BORDER_NAME ZT_RWS_T4TO5_NAME
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/border_lanczos3.inl"
