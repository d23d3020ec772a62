// The interior kernel table of tier 1.
#define ZT_RSZ_TIER 1
#include "primitives/tiers/resize_interior/resize_kernel_table.inl"
