#pragma once
// Resize with shift in tiers 4 and 5: tier 4's builds of the shared bodies
// (edge passes, weight generators, cubic and Lanczos-3 border strips), its
// row summers, square box summers, box table and area-average summer set,
// and its kernel set. The float cubic and Lanczos-3 border members are one
// build serving both tiers (_T4to5). Tier 5 runs the tier-4 build: its
// names bind to the same code.
#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"

#define ZT_RWS_T4_BORDER_DECLS(suffix)                                        \
    ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedF32##suffix);     \
    ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneF32##suffix);       \
    ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedU8##suffix);        \
    ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedU16##suffix);       \
    ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedS16##suffix);       \
    ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneU8##suffix);          \
    ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneU16##suffix);         \
    ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneS16##suffix);         \
    ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedU8##suffix);  \
    ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedU16##suffix); \
    ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedS16##suffix); \
    ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneU8##suffix);    \
    ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneU16##suffix);   \
    ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneS16##suffix);

#define ZT_RWS_T4_TIER_DECLS(suffix) \
    ZT_RWS_EDGE_DECLS(suffix)        \
    ZT_RWS_WEIGHT_DECLS(suffix)      \
    ZT_RWS_ROW_SUM_DECLS(suffix)     \
    ZT_RWS_BOX_DECLS(suffix)         \
    ZT_RWS_T4_BORDER_DECLS(suffix)   \
    extern const ResizeWithShiftKernelSet ResizeWithShiftKernels##suffix;

ZT_RWS_T4_TIER_DECLS(_T4)
ZT_RWS_T4_TIER_DECLS(_T5)

ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedF32_T4to5);
ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneF32_T4to5);
ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedF32_T4to5);
ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneF32_T4to5);

// The name of a build that tiers 4 and 5 hold as one.
#define ZT_RWS_T4TO5_NAME(name) ZT_TIER_RUN_NAME(name, 4, 5)

extern const int32_t SumBoxFactorIndex_T4[17];
extern const int32_t SumBoxFactorIndex_T5[17];

// Tier 5's name of a tier-4 function: a definition that passes its
// arguments on unchanged (a tail jump), so both names run one code.
#define ZT_RWS_T5_FORWARD(declare, name, ...) \
    declare(name##_T5) { name##_T4(__VA_ARGS__); }
