// Row sums of the area-average kernels, tier 1.
#define ZT_RWS_TIER 1
#include "primitives/tiers/resize/row_sums.inl"
