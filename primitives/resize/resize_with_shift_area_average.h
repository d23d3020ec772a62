#pragma once
// The area-average mode of resize with shift: the source window under the
// mapped destination rectangle, its edge pads, and one area-average kernel.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/resize_types.h"
#include "primitives/resize/resize_with_shift_context.h"

// One axis of the window: `start` the source column (row) holding the first
// footprint's leading edge, `first` the share of it inside that footprint
// (0 on a boundary), `positions` the columns (rows) the footprints cover,
// `pad` and `excess` how many of them lie before and after the source, and
// `inside` how many are read from the source.
struct AreaAverageAxis {
  int32_t start;
  double first;
  int32_t positions;
  int32_t pad;
  int32_t excess;
  int32_t inside;
};

AreaAverageAxis MakeAreaAverageAxis(int32_t dst0, int32_t count, double invFactor, double origin, int32_t srcSize);

// True when the window's work row fits the buffer that
// GetResizeWithShiftBufferSize gives for a region `roiWidth` pixels wide,
// and the window reads at least one source column and row.
bool AreaAverageWindowFits(const ResizeWithShiftContext& context, ImageSize srcSize, int32_t roiWidth);

// Arguments as RunResizeWithShift's, after the tier's summers; mode 8.
PrimitiveStatus RunResizeWithShiftAreaAverage(const AreaAverageSummers& summers, const void* src, int32_t srcW,
                                              int32_t srcH, int32_t srcStep, void* dst, int32_t dstStep, int32_t dstX0,
                                              int32_t dstY0, int32_t width, int32_t height, double invXFactor,
                                              double invYFactor, double xOrigin, double yOrigin, double areaScale,
                                              void* buffer, int32_t pixelStride, int32_t channels, int32_t sampleType,
                                              int32_t planar);
