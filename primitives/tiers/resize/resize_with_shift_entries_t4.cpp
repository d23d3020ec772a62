// Resize-with-shift entries and kernel sets of tiers 4 and 5: the interior
// table the two share, the integer linear border members of tiers 3 to 5,
// the float cubic and Lanczos-3 members of tiers 4 and 5, and each tier's
// names for the rest (tier 5's run tier 4's code).
#define ZT_RWS_INTERIOR_TABLE ResizeKernelTable_T4to5
#define ZT_RWS_LINEAR_Q14(name) name##_T3to5
#define ZT_RWS_F32_BORDER_NAME ZT_RWS_T4TO5_NAME
#include "primitives/tiers/resize/resize_with_shift_t4.h"

#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_entries.inl"
#undef ZT_RWS_TIER

#define ZT_RWS_TIER 5
#include "primitives/tiers/resize/resize_with_shift_entries.inl"
