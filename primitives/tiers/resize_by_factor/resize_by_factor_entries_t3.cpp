// Resize-by-factor entries and kernel set, tier 3.
#define ZT_RBF_TIER 3
#define ZT_RBF_INTERIOR_TABLE ResizeKernelTable_T3
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_entries.inl"
