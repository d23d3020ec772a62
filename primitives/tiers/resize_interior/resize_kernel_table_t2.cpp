// The interior kernel table of tier 2.
#define ZT_RSZ_TIER 2
#include "primitives/tiers/resize_interior/resize_kernel_table.inl"
