// Perspective coordinate rows, tier 3.
#define ZT_ROTATE_TIER 3
#include "primitives/tiers/rotate/warp_perspective.inl"
