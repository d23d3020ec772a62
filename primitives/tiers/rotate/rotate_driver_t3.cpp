// Rotate entries and drivers, tier 3.
#define ZT_ROTATE_TIER 3
#include "primitives/tiers/rotate/rotate_driver.inl"
