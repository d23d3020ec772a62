#pragma once
// Each vector tier's builds of the exact quarter- and half-turn copies,
// indexed as the reference tables are (layout + 6 * type). They write the
// same bytes as the reference copies: only the moves differ.
#include "primitives/rotate/half_turn.h"
#include "primitives/rotate/quarter_turn.h"
#include "primitives/rotate/transpose_block.h"

#define ZT_EXACT_TURN_TIER_DECLS(suffix)                                            \
  extern const RotateQuarterTurnFn RotateQuarterTurnTable##suffix[RotateTableSize]; \
  extern const RotateHalfTurnFn RotateHalfTurnTable##suffix[RotateTableSize];
ZT_EXACT_TURN_TIER_DECLS(_T1)
ZT_EXACT_TURN_TIER_DECLS(_T2)
ZT_EXACT_TURN_TIER_DECLS(_T3)
ZT_EXACT_TURN_TIER_DECLS(_T4)
ZT_EXACT_TURN_TIER_DECLS(_T5)
#undef ZT_EXACT_TURN_TIER_DECLS
