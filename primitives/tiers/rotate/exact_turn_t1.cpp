// Exact quarter- and half-turn copies, tier 1.
#define ZT_ROTATE_TIER 1
#include "primitives/tiers/rotate/exact_turn.inl"
