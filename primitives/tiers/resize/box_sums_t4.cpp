// Square box summers, box table and area-average summer set of tier 4, the
// bodies tiers 2 and 3 run (SSE2 here; no SSE4.1 needed); tier 5 runs
// them under second names.
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
// The body, after the declarations it binds.
#include "primitives/tiers/resize/box_sums.inl"

// Block size 2, 4, 8 or 16 to its code; no square summer for any other.
constinit const int32_t SumBoxFactorIndex_T4[17] = {-1, -1, 0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 3};
