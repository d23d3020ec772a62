// Cubic row kernels of the rotation, tier 2.
#define ZT_ROTATE_TIER 2
#include "primitives/tiers/rotate/rotate_row_cubic.inl"
