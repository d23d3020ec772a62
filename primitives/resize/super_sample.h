#pragma once
// Super-sampling resize: an image of 8-bit samples with 4, 3 or 1 channels
// shrunk to an equal or smaller size by exact area averaging over the size
// ratios reduced by their greatest common divisors. The caller provides a
// work buffer of the size GetSuperSampleBufferSize reports. Public entries,
// dispatched by processor tier.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"
#include "primitives/dispatch/primitive_status.h"

using GetSuperSampleBufferSizeFn = PrimitiveStatus(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                                                   int32_t dstHeight, uint32_t channels, uint32_t* size);
using ResizeSuperSampleFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                            uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                            void* workBuffer);

// Tier-0 variants.
GetSuperSampleBufferSizeFn GetSuperSampleBufferSize_T0;
ResizeSuperSampleFn ResizeSuperSample32_T0;
ResizeSuperSampleFn ResizeSuperSample24_T0;
ResizeSuperSampleFn ResizeSuperSample8_T0;

// The dispatched entries.
PrimitiveStatus GetSuperSampleBufferSize(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                                         uint32_t channels, uint32_t* size);
PrimitiveStatus ResizeSuperSample32(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                    uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                    void* workBuffer);
PrimitiveStatus ResizeSuperSample24(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                    uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                    void* workBuffer);
PrimitiveStatus ResizeSuperSample8(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                   uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                   void* workBuffer);

extern const PrimitiveDispatchTable<GetSuperSampleBufferSizeFn> GetSuperSampleBufferSizeTable;
extern const PrimitiveDispatchTable<ResizeSuperSampleFn> ResizeSuperSample32Table;
extern const PrimitiveDispatchTable<ResizeSuperSampleFn> ResizeSuperSample24Table;
extern const PrimitiveDispatchTable<ResizeSuperSampleFn> ResizeSuperSample8Table;

// The taps of one axis of a block: S source positions becoming D destination
// positions (S > D), T entries (source index, weight) per destination
// position, pads (0, 0.0) where a position needs fewer. Exposed for tests.
void MakeSuperSampleTaps(int32_t S, int32_t D, int32_t T, int32_t* index, float* weight);
// Taps per destination position for S source and D destination positions.
int32_t SuperSampleTapCount(int32_t S, int32_t D);
