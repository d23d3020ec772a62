// The kernel set and the three resize-with-shift entries of one tier
// (ZT_RWS_TIER): tier 0's check and the one driver body, over this tier's
// interior table, border strips, weights, movers and summers.
#include "primitives/dispatch/primitive_memory.h"
#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/resize_with_shift_entry.h"
#include "primitives/tiers/dispatch/memory_tiers.h"
#include "primitives/tiers/resize/resize_with_shift_tiers.h"

#define ZT_RWS_TABLE_NAME(tier) ZT_TIER_BARE_NAME(ResizeKernelTable, tier)

// A tier source may name its interior table and the build of the integer
// linear border members it holds; the defaults are ResizeKernelTableT<n> and
// tier 0's members.
#ifndef ZT_RWS_INTERIOR_TABLE
#define ZT_RWS_INTERIOR_TABLE ZT_RWS_TABLE_NAME(ZT_RWS_TIER)
#endif
#ifndef ZT_RWS_LINEAR_Q14
#define ZT_RWS_LINEAR_Q14(name) name
#endif
// It may also name the float cubic and Lanczos-3 border members apart (one
// build serving two tiers).
#ifndef ZT_RWS_F32_BORDER_NAME
#define ZT_RWS_F32_BORDER_NAME ZT_RWS_T
#endif

constinit const ResizeWithShiftKernelSet ZT_RWS_T(ResizeWithShiftKernels) = {
    &ZT_RWS_INTERIOR_TABLE,
    {ZT_RWS_LINEAR_Q14(ResizeBorderLinearPackedU8), ZT_RWS_LINEAR_Q14(ResizeBorderLinearPackedU16),
     ZT_RWS_T(ResizeBorderLinearPackedF32), ZT_RWS_LINEAR_Q14(ResizeBorderLinearPackedS16)},
    {ZT_RWS_LINEAR_Q14(ResizeBorderLinearPlaneU8), ZT_RWS_LINEAR_Q14(ResizeBorderLinearPlaneU16),
     ZT_RWS_T(ResizeBorderLinearPlaneF32), ZT_RWS_LINEAR_Q14(ResizeBorderLinearPlaneS16)},
    {ZT_RWS_T(ResizeBorderCubicPackedU8), ZT_RWS_T(ResizeBorderCubicPackedU16),
     ZT_RWS_F32_BORDER_NAME(ResizeBorderCubicPackedF32), ZT_RWS_T(ResizeBorderCubicPackedS16)},
    {ZT_RWS_T(ResizeBorderCubicPlaneU8), ZT_RWS_T(ResizeBorderCubicPlaneU16),
     ZT_RWS_F32_BORDER_NAME(ResizeBorderCubicPlaneF32), ZT_RWS_T(ResizeBorderCubicPlaneS16)},
    {ZT_RWS_T(ResizeBorderLanczos3PackedU8), ZT_RWS_T(ResizeBorderLanczos3PackedU16),
     ZT_RWS_F32_BORDER_NAME(ResizeBorderLanczos3PackedF32), ZT_RWS_T(ResizeBorderLanczos3PackedS16)},
    {ZT_RWS_T(ResizeBorderLanczos3PlaneU8), ZT_RWS_T(ResizeBorderLanczos3PlaneU16),
     ZT_RWS_F32_BORDER_NAME(ResizeBorderLanczos3PlaneF32), ZT_RWS_T(ResizeBorderLanczos3PlaneS16)},
    {ZT_RWS_T(MakeLagrangeCubicWeights), ZT_RWS_T(MakeBSplineCubicWeights), ZT_RWS_T(MakeCatmullRomWeights),
     ZT_RWS_T(MakeCubicB05C03Weights)},
    ZT_RWS_T(MakeLanczos3Weights),
    ZT_RWS_T(MoveSamples32),
    ZT_RWS_T(MoveSamples16),
    &ZT_RWS_T(AreaAverageSummers),
};

#define ZT_RWS_ENTRY(bits, bytes)                                                                                     \
  PrimitiveStatus ZT_RWS_T(ResizeWithShift##bits)(const uint8_t* src, ImageSize srcSize, int32_t srcStep,             \
                                                  ImageRect srcRoi, uint8_t* dst, int32_t dstStep, ImageRect dstRect, \
                                                  double xFactor, double yFactor, double xShift, double yShift,       \
                                                  int32_t interpolation, uint8_t* buffer) {                           \
    return RunResizeWithShiftEntry(ZT_RWS_T(ResizeWithShiftKernels), bytes, ZT_RWS_T(BlendResizeEdges##bits),         \
                                   ZT_RWS_T(FadeResizeEdges##bits), src, srcSize, srcStep, srcRoi, dst, dstStep,      \
                                   dstRect, xFactor, yFactor, xShift, yShift, interpolation, buffer);                 \
  }

ZT_RWS_ENTRY(32, 4)
ZT_RWS_ENTRY(24, 3)
ZT_RWS_ENTRY(8, 1)
