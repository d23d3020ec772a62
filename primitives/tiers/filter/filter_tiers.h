#pragma once
// The filter's builds for processor tiers 1 to 5. Per tier: the entries (checks
// and one work buffer), the general kernels (vector path, else pixel by
// pixel), the vector drivers and the row kernels behind them. Tier 5 is the
// tier-4 build. Every tier divides by a divisor other than 1 and the powers of
// two with a single-precision reciprocal, so exact halves of a few divisors
// may round to the other neighbour than in tier 0.
#include <cstdint>

#include "primitives/filter/image_filter.h"
#include "primitives/dispatch/tier_names.h"

#define ZT_FILTER_TIER_DECLARE(T)                                                                                      \
  PrimitiveStatus FilterImage32_##T(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, \
                                    int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,  \
                                    int32_t anchorX, int32_t anchorY, int32_t divisor);                                \
  PrimitiveStatus FilterImage24_##T(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, \
                                    int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,  \
                                    int32_t anchorX, int32_t anchorY, int32_t divisor);                                \
  PrimitiveStatus FilterImage8_##T(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,  \
                                   int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,   \
                                   int32_t anchorX, int32_t anchorY, int32_t divisor);                                 \
  FilterImageKernelFn FilterImage32Kernel_##T, FilterImage24Kernel_##T, FilterImage8Kernel_##T;                        \
  FilterImageKernelFn FilterImage32Vector_##T, FilterImage24Vector_##T, FilterImage8Vector_##T;                        \
  FilterAccumulateRowFn FilterAccumulateRow32_##T, FilterAccumulateRow24_##T, FilterAccumulateRow8_##T;                \
  FilterNormalizeRowFn FilterNormalizeRow_##T;

// The general kernels and the vector drivers: the entry's twelve arguments and
// the work buffer (null when the allocation failed). A driver returns a
// negative status, having written nothing, when the vector path does not apply.
using FilterImageKernelFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                            int32_t width, int32_t height, const int32_t* kernel, int32_t kernelWidth,
                                            int32_t kernelHeight, int32_t anchorX, int32_t anchorY, int32_t divisor,
                                            float* work);

// Sets (rowIndex 0) or adds to the sums of one output row the weighted bytes of
// one kernel row; packedRow holds ceil(kernelWidth / 2) blocks of 16 bytes, each
// a pair of 16-bit coefficients four times over. acc and packedRow lie on
// 16-byte boundaries; kernelWidth >= 3, width >= 4 (4-byte), 5 (3-byte), 16 (1-byte).
using FilterAccumulateRowFn = void(const uint8_t* srcRow, int32_t* acc, int32_t width, const int16_t* packedRow,
                                   int32_t kernelWidth, int32_t rowIndex);

// Divides n sums (16-byte aligned) by the multiplier (shift 0) or by 2^shift
// rounded half to even, saturates to 0..255 and writes n bytes.
using FilterNormalizeRowFn = void(const int32_t* acc, int32_t n, uint8_t* dst, float scale, int32_t shift);

ZT_FILTER_TIER_DECLARE(T1)
ZT_FILTER_TIER_DECLARE(T2)
ZT_FILTER_TIER_DECLARE(T3)
ZT_FILTER_TIER_DECLARE(T4)

#undef ZT_FILTER_TIER_DECLARE

// Tier 5's names: second names of the builds in tier 4's slots.
ZT_TIER5_NAME(FilterAccumulateRow24, FilterAccumulateRow24_T4);
ZT_TIER5_NAME(FilterAccumulateRow32, FilterAccumulateRow32_T4);
ZT_TIER5_NAME(FilterAccumulateRow8, FilterAccumulateRow8_T4);
ZT_TIER5_NAME(FilterImage24, FilterImage24_T4);
ZT_TIER5_NAME(FilterImage24Kernel, FilterImage24Kernel_T4);
ZT_TIER5_NAME(FilterImage24Vector, FilterImage24Vector_T4);
ZT_TIER5_NAME(FilterImage32, FilterImage32_T4);
ZT_TIER5_NAME(FilterImage32Kernel, FilterImage32Kernel_T4);
ZT_TIER5_NAME(FilterImage32Vector, FilterImage32Vector_T4);
ZT_TIER5_NAME(FilterImage8, FilterImage8_T4);
ZT_TIER5_NAME(FilterImage8Kernel, FilterImage8Kernel_T4);
ZT_TIER5_NAME(FilterImage8Vector, FilterImage8Vector_T4);
ZT_TIER5_NAME(FilterNormalizeRow, FilterNormalizeRow_T4);
