// Cubic row kernels of the rotation, tier 1.
#define ZT_ROTATE_TIER 1
#include "primitives/tiers/rotate/rotate_row_cubic.inl"
