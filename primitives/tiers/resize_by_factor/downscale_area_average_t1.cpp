// Area-average downscale kernels of resize by factor, tier 1.
#define ZT_RBF_TIER 1
#include "primitives/tiers/resize/resize_with_shift_tiers.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"
#include "primitives/tiers/resize_by_factor/downscale_area_average.inl"
