// Resize-with-shift entries and kernel set, tier 3: tier 3's interior table
// and the integer linear border members that tiers 3 to 5 share.
#define ZT_RWS_TIER 3
#define ZT_RWS_INTERIOR_TABLE ResizeKernelTable_T3
#define ZT_RWS_LINEAR_Q14(name) name##_T3to5
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"
#include "primitives/tiers/resize/resize_with_shift_entries.inl"
