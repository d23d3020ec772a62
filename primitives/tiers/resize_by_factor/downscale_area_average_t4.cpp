// Area-average downscale kernels of resize by factor, tier 4 (tier 5 runs
// them under second names).
#define ZT_RBF_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"
#include "primitives/tiers/resize_by_factor/downscale_area_average.inl"
