/*
 * Declares the filter's public entries, the tables they dispatch through and the tier 0 builds,
 * all with one signature so that each build fits a table slot. src points at the sample that lines
 * up with the first destination pixel, not at the start of the larger buffer around it. Both steps
 * are in bytes.
 */
#pragma once
// Convolution of 8-bit pictures of 4, 3 or 1 channels with a rectangular
// kernel of signed 32-bit coefficients, divided by an integer divisor,
// rounded half to even and saturated. The source must extend beyond the
// destination wherever the kernel reaches; no border is made up.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"

using FilterImageFn = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                      int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                      int32_t anchorX, int32_t anchorY, int32_t divisor);

// The kernel holds kernelWidth * kernelHeight coefficients, row after row. Output column x reads
// source columns x + anchorX - kernelWidth + 1 to x + anchorX, and rows follow the same rule, so
// the caller must provide all of those samples.
PrimitiveStatus FilterImage32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                              int32_t anchorX, int32_t anchorY, int32_t divisor);
PrimitiveStatus FilterImage24(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                              int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                              int32_t anchorX, int32_t anchorY, int32_t divisor);
PrimitiveStatus FilterImage8(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                             int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                             int32_t anchorX, int32_t anchorY, int32_t divisor);

// extern gives these const objects external linkage. The source that defines them must include
// this header, or its tables would be private to it.
extern const PrimitiveDispatchTable<FilterImageFn> FilterImage32Table;
extern const PrimitiveDispatchTable<FilterImageFn> FilterImage24Table;
extern const PrimitiveDispatchTable<FilterImageFn> FilterImage8Table;

// The tier 0 builds set the results that the other tiers have to match, because a thread may run
// either build while the tier is being chosen.
PrimitiveStatus FilterImage32_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                 int32_t anchorX, int32_t anchorY, int32_t divisor);
PrimitiveStatus FilterImage24_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                 int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                 int32_t anchorX, int32_t anchorY, int32_t divisor);
PrimitiveStatus FilterImage8_T0(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                int32_t height, const int32_t* kernel, int32_t kernelWidth, int32_t kernelHeight,
                                int32_t anchorX, int32_t anchorY, int32_t divisor);
