// Perspective coordinate rows, tier 1.
#define ZT_ROTATE_TIER 1
#include "primitives/tiers/rotate/warp_perspective.inl"
