// Exact quarter- and half-turn copies, tier 4, and tier 5: the tier-4 code
// built a second time under its own names.
#define ZT_ROTATE_TIER 4
#include "primitives/tiers/rotate/exact_turn.inl"
#undef ZT_ROTATE_TIER
#define ZT_ROTATE_TIER 5
#include "primitives/tiers/rotate/exact_turn.inl"
