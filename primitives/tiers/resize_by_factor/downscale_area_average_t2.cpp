// Area-average downscale kernels of resize by factor, tier 2.
#define ZT_RBF_TIER 2
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"
#include "primitives/tiers/resize_by_factor/downscale_area_average.inl"
