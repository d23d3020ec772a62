#pragma once
// Super-sampling and the resize buffer-size queries of tiers 1 to 5. Tiers 1
// and 2 run one double-precision block kernel; tiers 3 to 5 (one build,
// compiled again with the tier-4 flags; tier 5 runs the tier-4 build) choose
// a copy, height-only, width-only or two-axis road with fixed-ratio kernels.
#include <cstdint>

#include "primitives/resize/resize_with_shift.h"
#include "primitives/image/image_operations.h"
#include "primitives/resize/super_sample.h"
#include "primitives/dispatch/tier_names.h"

#define ZT_SS_ENTRY(name)                                                                                      \
  PrimitiveStatus name(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst, \
                       int32_t dstStep, int32_t dstWidth, int32_t dstHeight, void* workBuffer)
#define ZT_SS_SIZE(name)                                                                                            \
  PrimitiveStatus name(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight, uint32_t channels, \
                       uint32_t* size)
#define ZT_RWS_SIZE(name) \
  PrimitiveStatus name(ImageRect srcRoi, ImageRect dstRect, int32_t channels, int32_t interpolation, int32_t* size)

#define ZT_SS_ENTRIES_DECLARE(T)        \
  ZT_SS_ENTRY(ResizeSuperSample32_##T); \
  ZT_SS_ENTRY(ResizeSuperSample24_##T); \
  ZT_SS_ENTRY(ResizeSuperSample8_##T);
ZT_SS_ENTRIES_DECLARE(T1)
ZT_SS_ENTRIES_DECLARE(T2)
ZT_SS_ENTRIES_DECLARE(T3)
ZT_SS_ENTRIES_DECLARE(T4)
#undef ZT_SS_ENTRIES_DECLARE

ZT_SS_SIZE(GetSuperSampleBufferSize_T1to2);
ZT_SS_SIZE(GetSuperSampleBufferSize_T3);
ZT_SS_SIZE(GetSuperSampleBufferSize_T4to5);
ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T1);
ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T2);
ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T3);
ZT_RWS_SIZE(GetResizeWithShiftBufferSize_T4);
ZT_TIER5_NAME(GetResizeWithShiftBufferSize, GetResizeWithShiftBufferSize_T4);

// The row pass of tiers 3 to 5: every weighted source row of a band added
// into its row of sums, which `sumRowOffset` places as 32-bit float offsets
// from `sumRows`. Exposed for tests.
#define ZT_SS_ACCUMULATE(name)                                                                                  \
  void name(const uint8_t* src, int32_t srcStep, int32_t rowLength, int32_t tapCount, const int32_t* yTapIndex, \
            const float* yTapWeight, const int32_t* yTapRow, float* sumRows, const int32_t* sumRowOffset)
ZT_SS_ACCUMULATE(AccumulateWeightedRow8_T3);
ZT_SS_ACCUMULATE(AccumulateWeightedRow8_T4);

// The two conversions of tiers 3 to 5 of a sum to a byte, four values at a
// time: f32(v x scale) plus halfUp in single precision, and plus 0.5 in
// double precision. Exposed for tests.
#define ZT_SS_CONVERT(name) \
  void name(const float* values, int32_t count, float scale, uint8_t* halfUpForm, uint8_t* doubleForm)
ZT_SS_CONVERT(SuperSampleConvertSums_T3);
ZT_SS_CONVERT(SuperSampleConvertSums_T4);

// Tier 5's names: second names of the builds in tier 4's slots.
ZT_TIER5_NAME(AccumulateWeightedRow8, AccumulateWeightedRow8_T4);
ZT_TIER5_NAME(ResizeSuperSample24, ResizeSuperSample24_T4);
ZT_TIER5_NAME(ResizeSuperSample32, ResizeSuperSample32_T4);
ZT_TIER5_NAME(ResizeSuperSample8, ResizeSuperSample8_T4);
