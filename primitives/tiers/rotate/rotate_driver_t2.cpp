// Rotate entries and drivers, tier 2.
#define ZT_ROTATE_TIER 2
#include "primitives/tiers/rotate/rotate_driver.inl"
