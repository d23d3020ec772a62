// Exact quarter- and half-turn copies, tier 3.
#define ZT_ROTATE_TIER 3
#include "primitives/tiers/rotate/exact_turn.inl"
