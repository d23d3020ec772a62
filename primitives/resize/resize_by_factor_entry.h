#pragma once
// The one body of the resize-by-factor entries of every processor tier:
// mode 8 with both factors at most 1 takes the area-average driver over the
// tier's nine kernels, everything else the general driver over the tier's
// interior kernels and Lanczos-3 weight generator.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/area_average_downscale.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/resize/resize_types.h"

struct ResizeByFactorKernelSet {
  const ResizeKernelTable* interior;
  ResizeLanczos3WeightsFn lanczos3Weights;
  const DownscaleAreaAverageKernels* area;
};

extern const ResizeByFactorKernelSet ResizeByFactorKernelsT0;

// `bytesPerPixel` 4, 3 or 1.
PrimitiveStatus RunResizeByFactorEntry(const ResizeByFactorKernelSet& kernels, int32_t bytesPerPixel,
                                       const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                       uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                       int32_t interpolation);
