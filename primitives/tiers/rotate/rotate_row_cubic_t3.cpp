// Cubic row kernels of the rotation, tier 3.
#define ZT_ROTATE_TIER 3
#include "primitives/tiers/rotate/rotate_row_cubic.inl"
