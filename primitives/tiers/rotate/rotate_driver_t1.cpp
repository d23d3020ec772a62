// Rotate entries and drivers, tier 1.
#define ZT_ROTATE_TIER 1
#include "primitives/tiers/rotate/rotate_driver.inl"
