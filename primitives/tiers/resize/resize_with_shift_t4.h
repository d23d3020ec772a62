#pragma once
// Resize with shift in tiers 4 and 5: tier 4's row summers, square box
// summers, box table and area-average summer set. Tier 5 runs the tier-4
// build: its names bind to the same code.
#include "primitives/tiers/resize/resize_with_shift_tiers.h"

ZT_RWS_ROW_SUM_DECLS(_T4)
ZT_RWS_BOX_DECLS(_T4)
ZT_RWS_ROW_SUM_DECLS(_T5)
ZT_RWS_BOX_DECLS(_T5)

extern const int32_t SumBoxFactorIndex_T4[17];
extern const int32_t SumBoxFactorIndex_T5[17];
