#pragma once
// The area-average path of resize by factor: every result pixel the mean of
// the source box of 1 / xFactor by 1 / yFactor pixels under it, cut pixels
// weighted by the covered part.
#include <cstdint>

#include "primitives/dispatch/primitive_status.h"

struct DownscaleAreaAverageKernels;

// Arguments as RunResizeByFactor without the shifts and the mode; factors
// up to 1.0. Steps in bytes. Tier 0's kernels.
PrimitiveStatus RunResizeByFactorAreaAverage(const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                             int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep,
                                             int32_t dstW, int32_t dstH, double xFactor, double yFactor,
                                             int32_t pixelStride, int32_t channels, int32_t sampleType, int32_t planar);

// Ratio kinds: 0 both reciprocals whole, 1 only the horizontal one, 2 only
// the vertical one, 3 neither.
inline constexpr int32_t AreaRatioBothWhole = 0;
inline constexpr int32_t AreaRatioHorizontalWhole = 1;
inline constexpr int32_t AreaRatioVerticalWhole = 2;
inline constexpr int32_t AreaRatioFractional = 3;

// The kernels: `origin` at the region's first pixel, `srcSpan` source pixels
// accumulated a row, NW x NH results. `regionRows` bounds the rows read: a
// box reaching below the region repeats its last row.
using DownscaleAreaAverageFn = PrimitiveStatus (*)(const void* origin, void* dst, int32_t srcStep, int32_t dstStep,
                                                   int32_t srcSpan, int32_t width, int32_t height, double invXFactor,
                                                   double invYFactor, double areaScale, int32_t ratioKind,
                                                   int32_t regionRows);
using DownscaleAreaAverageCh3Fn = PrimitiveStatus (*)(const void* origin, void* dst, int32_t srcStep, int32_t dstStep,
                                                      int32_t srcSpan, int32_t width, int32_t height, double invXFactor,
                                                      double invYFactor, double areaScale, int32_t pixelStride,
                                                      int32_t ratioKind, int32_t regionRows);

#define ZT_DECLARE_DOWNSCALE_AREA(name)                                                                       \
  PrimitiveStatus name(const void* origin, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcSpan,      \
                       int32_t width, int32_t height, double invXFactor, double invYFactor, double areaScale, \
                       int32_t ratioKind, int32_t regionRows)
#define ZT_DECLARE_DOWNSCALE_AREA_CH3(name)                                                                   \
  PrimitiveStatus name(const void* origin, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcSpan,      \
                       int32_t width, int32_t height, double invXFactor, double invYFactor, double areaScale, \
                       int32_t pixelStride, int32_t ratioKind, int32_t regionRows)

ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU8Ch1);
ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU8Ch4);
ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverageU8Ch3);
ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU16Ch1);
ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageU16Ch4);
ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverageU16Ch3);
ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageF32Ch1);
ZT_DECLARE_DOWNSCALE_AREA(DownscaleAreaAverageF32Ch4);
ZT_DECLARE_DOWNSCALE_AREA_CH3(DownscaleAreaAverageF32Ch3);

// The nine kernels one processor tier hands the area-average driver, by
// sample type (U8, U16, F32); the driver itself is one body for every tier.
struct DownscaleAreaAverageKernels {
  DownscaleAreaAverageFn ch1[3];
  DownscaleAreaAverageFn ch4[3];
  DownscaleAreaAverageCh3Fn ch3[3];
};

extern const DownscaleAreaAverageKernels DownscaleAreaAverageKernelsT0;

// The driver over a tier's kernels.
PrimitiveStatus RunResizeByFactorAreaAverageWith(const DownscaleAreaAverageKernels& kernels, const void* src,
                                                 int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                                 int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep,
                                                 int32_t dstW, int32_t dstH, double xFactor, double yFactor,
                                                 int32_t pixelStride, int32_t channels, int32_t sampleType,
                                                 int32_t planar);
