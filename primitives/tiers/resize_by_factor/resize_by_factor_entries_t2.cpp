// Resize-by-factor entries and kernel set, tier 2.
#define ZT_RBF_TIER 2
#define ZT_RBF_INTERIOR_TABLE ResizeKernelTableT2
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_entries.inl"
