#pragma once
// Resize with shift in tier 2: the tier-1 bodies built again with SSE3, over
// tier 2's interior table, and tier 2's own equal-factor box summers.
#include "primitives/tiers/resize/resize_with_shift_tiers.h"

ZT_RWS_TIER_DECLS(_T2)
