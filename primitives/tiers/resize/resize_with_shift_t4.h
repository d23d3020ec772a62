#pragma once
// Resize with shift in tiers 4 and 5: tier 4's builds of the shared bodies
// (edge passes, weight generators, cubic and Lanczos-3 border strips), its
// row summers, square box summers, box table and area-average summer set,
// and its kernel set. The float cubic and Lanczos-3 border members are one
// build serving both tiers (_T4to5). Tier 5 runs the tier-4 build: its
// names are second names of tier 4's (ZT_TIER5_NAME).
#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"

#define ZT_RWS_T4_BORDER_DECLS(suffix)                                      \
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
  ZT_RWS_EDGE_DECLS(suffix)          \
  ZT_RWS_WEIGHT_DECLS(suffix)        \
  ZT_RWS_ROW_SUM_DECLS(suffix)       \
  ZT_RWS_BOX_DECLS(suffix)           \
  ZT_RWS_T4_BORDER_DECLS(suffix)     \
  extern const ResizeWithShiftKernelSet ResizeWithShiftKernels##suffix;

ZT_RWS_T4_TIER_DECLS(_T4)
// Tier 5's kernel set is tier 4's entries built again (resize_with_shift_entries).
extern const ResizeWithShiftKernelSet ResizeWithShiftKernels_T5;

ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedF32_T4to5);
ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneF32_T4to5);
ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedF32_T4to5);
ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneF32_T4to5);

// The name of a build that tiers 4 and 5 hold as one.
#define ZT_RWS_T4TO5_NAME(name) ZT_TIER_RUN_NAME(name, 4, 5)

extern const int32_t SumBoxFactorIndex_T4[17];

// Tier 5's names of tier 4's members, tables and summer set.
ZT_TIER5_NAME(BlendResizeEdges32, BlendResizeEdges32_T4);
ZT_TIER5_NAME(FadeResizeEdges32, FadeResizeEdges32_T4);
ZT_TIER5_NAME(BlendResizeEdges24, BlendResizeEdges24_T4);
ZT_TIER5_NAME(FadeResizeEdges24, FadeResizeEdges24_T4);
ZT_TIER5_NAME(BlendResizeEdges8, BlendResizeEdges8_T4);
ZT_TIER5_NAME(FadeResizeEdges8, FadeResizeEdges8_T4);
ZT_TIER5_NAME(MakeLagrangeCubicWeights, MakeLagrangeCubicWeights_T4);
ZT_TIER5_NAME(MakeBSplineCubicWeights, MakeBSplineCubicWeights_T4);
ZT_TIER5_NAME(MakeCatmullRomWeights, MakeCatmullRomWeights_T4);
ZT_TIER5_NAME(MakeCubicB05C03Weights, MakeCubicB05C03Weights_T4);
ZT_TIER5_NAME(MakeLanczos3Weights, MakeLanczos3Weights_T4);
ZT_TIER5_NAME(SumRowsU8Ch1, SumRowsU8Ch1_T4);
ZT_TIER5_NAME(SumRowsU8Ch4, SumRowsU8Ch4_T4);
ZT_TIER5_NAME(SumRowsU8Ch3, SumRowsU8Ch3_T4);
ZT_TIER5_NAME(SumRowsU16Ch1, SumRowsU16Ch1_T4);
ZT_TIER5_NAME(SumRowsU16Ch4, SumRowsU16Ch4_T4);
ZT_TIER5_NAME(SumRowsU16Ch3, SumRowsU16Ch3_T4);
ZT_TIER5_NAME(SumRowsS16Ch1, SumRowsS16Ch1_T4);
ZT_TIER5_NAME(SumRowsS16Ch4, SumRowsS16Ch4_T4);
ZT_TIER5_NAME(SumRowsS16Ch3, SumRowsS16Ch3_T4);
ZT_TIER5_NAME(SumRowsF32Ch1, SumRowsF32Ch1_T4);
ZT_TIER5_NAME(SumRowsF32Ch4, SumRowsF32Ch4_T4);
ZT_TIER5_NAME(SumRowsF32Ch3, SumRowsF32Ch3_T4);
ZT_TIER5_NAME(SumBoxRows2x2, SumBoxRows2x2_T4);
ZT_TIER5_NAME(SumBoxRows4x4, SumBoxRows4x4_T4);
ZT_TIER5_NAME(SumBoxRows8x8, SumBoxRows8x8_T4);
ZT_TIER5_NAME(SumBoxRows16x16, SumBoxRows16x16_T4);
ZT_TIER5_NAME(SumBoxRowsTable, SumBoxRowsTable_T4);
ZT_TIER5_NAME(AreaAverageSummers, AreaAverageSummers_T4);
ZT_TIER5_NAME(SumBoxFactorIndex, SumBoxFactorIndex_T4);
ZT_TIER5_NAME(ResizeBorderLinearPackedF32, ResizeBorderLinearPackedF32_T4);
ZT_TIER5_NAME(ResizeBorderLinearPlaneF32, ResizeBorderLinearPlaneF32_T4);
ZT_TIER5_NAME(ResizeBorderCubicPackedU8, ResizeBorderCubicPackedU8_T4);
ZT_TIER5_NAME(ResizeBorderCubicPackedU16, ResizeBorderCubicPackedU16_T4);
ZT_TIER5_NAME(ResizeBorderCubicPackedS16, ResizeBorderCubicPackedS16_T4);
ZT_TIER5_NAME(ResizeBorderCubicPlaneU8, ResizeBorderCubicPlaneU8_T4);
ZT_TIER5_NAME(ResizeBorderCubicPlaneU16, ResizeBorderCubicPlaneU16_T4);
ZT_TIER5_NAME(ResizeBorderCubicPlaneS16, ResizeBorderCubicPlaneS16_T4);
ZT_TIER5_NAME(ResizeBorderLanczos3PackedU8, ResizeBorderLanczos3PackedU8_T4);
ZT_TIER5_NAME(ResizeBorderLanczos3PackedU16, ResizeBorderLanczos3PackedU16_T4);
ZT_TIER5_NAME(ResizeBorderLanczos3PackedS16, ResizeBorderLanczos3PackedS16_T4);
ZT_TIER5_NAME(ResizeBorderLanczos3PlaneU8, ResizeBorderLanczos3PlaneU8_T4);
ZT_TIER5_NAME(ResizeBorderLanczos3PlaneU16, ResizeBorderLanczos3PlaneU16_T4);
ZT_TIER5_NAME(ResizeBorderLanczos3PlaneS16, ResizeBorderLanczos3PlaneS16_T4);
