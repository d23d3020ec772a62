// Resize-by-factor entries and kernel set, tier 1.
#define ZT_RBF_TIER 1
#define ZT_RBF_INTERIOR_TABLE ResizeKernelTableT1
#include "primitives/tiers/resize/resize_with_shift_tiers.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_entries.inl"
