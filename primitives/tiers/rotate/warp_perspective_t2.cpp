// Perspective coordinate rows, tier 2.
#define ZT_ROTATE_TIER 2
#include "primitives/tiers/rotate/warp_perspective.inl"
