// Exact quarter- and half-turn copies, tier 2.
#define ZT_ROTATE_TIER 2
#include "primitives/tiers/rotate/exact_turn.inl"
