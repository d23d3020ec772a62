#pragma once
// The driver of resize with shift, one body for every processor tier: per-
// column and per-row tables in the caller's work buffer, then the tier's
// border-strip kernel and interior kernel (or its area-average summers). The
// cubic modes copy the tables of an axis they have kept instead of building
// them again while the geometry holds.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/resize_with_shift_kernel_set.h"

// `src` and `dst` are image origins, or arrays of plane pointers when
// `planar` is 1 (3 or 4 channels). Steps are in bytes. The mapped rectangle
// (dstX0, dstY0, width, height) and the mapping come from the checker.
PrimitiveStatus RunResizeWithShift(const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, void* dst,
                                   int32_t dstStep, int32_t dstX0, int32_t dstY0, int32_t width, int32_t height,
                                   double invXFactor, double invYFactor, double xOrigin, double yOrigin,
                                   double areaScale, int32_t mode, void* buffer, int32_t pixelStride, int32_t channels,
                                   int32_t sampleType, int32_t planar);

// The same driver over a tier's kernels; RunResizeWithShift is this with tier 0's.
PrimitiveStatus RunResizeWithShiftWith(const ResizeWithShiftKernelSet& kernels, const void* src, int32_t srcW,
                                       int32_t srcH, int32_t srcStep, void* dst, int32_t dstStep, int32_t dstX0,
                                       int32_t dstY0, int32_t width, int32_t height, double invXFactor,
                                       double invYFactor, double xOrigin, double yOrigin, double areaScale,
                                       int32_t mode, void* buffer, int32_t pixelStride, int32_t channels,
                                       int32_t sampleType, int32_t planar);

// The cubic modes keep the tables of the last few axes they built, for the
// whole process; this forgets them, so that the next calls build afresh.
void ClearResizeWithShiftTables();
