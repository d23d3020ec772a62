#pragma once
// The one body of the resize-with-shift entries of every processor tier: the
// argument check, the driver over the tier's kernels, then at most one edge
// pass of the tier, chosen by the check's flags whatever the driver returned.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/resize_types.h"
#include "primitives/resize/resize_with_shift_kernel_set.h"

using ResizeEdgePassFn = void (*)(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                                  double edgeX1, double edgeY0, double edgeY1);

// `bytesPerPixel` 4, 3 or 1; `blend` and `fade` the tier's passes of that size.
PrimitiveStatus RunResizeWithShiftEntry(const ResizeWithShiftKernelSet& kernels, int32_t bytesPerPixel,
                                        ResizeEdgePassFn blend, ResizeEdgePassFn fade, const uint8_t* src,
                                        ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                        int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                        double xShift, double yShift, int32_t interpolation, uint8_t* buffer);
