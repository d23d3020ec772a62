// Resize-by-factor entries and kernel sets of tiers 4 and 5: the interior
// table the two share, and each tier's names for the rest (tier 5's run
// tier 4's code).
#define ZT_RBF_INTERIOR_TABLE ResizeKernelTable_T4to5
#include "primitives/tiers/resize/resize_with_shift_t4.h"

#define ZT_RBF_TIER 4
#include "primitives/tiers/resize_by_factor/resize_by_factor_entries.inl"
#undef ZT_RBF_TIER

#define ZT_RBF_TIER 5
#include "primitives/tiers/resize_by_factor/resize_by_factor_entries.inl"
