#pragma once
// Resize with shift in tiers 3 to 5: tier 3's builds of the shared bodies,
// the integer linear border members that tiers 3, 4 and 5 hold as one build,
// and tier 4's float linear members (tier 5 runs the same code).
#include "primitives/tiers/resize/resize_with_shift_tiers.h"

ZT_RWS_TIER_DECLS(_T3)

ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedU8_T3to5);
ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedU16_T3to5);
ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedS16_T3to5);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneU8_T3to5);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneU16_T3to5);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneS16_T3to5);

ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedF32_T4);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneF32_T4);
