// Area-average downscale kernels of resize by factor, tier 3.
#define ZT_RBF_TIER 3
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"
#include "primitives/tiers/resize_by_factor/downscale_area_average.inl"
