#pragma once
// Resize by factor: a region of a 4-, 3- or 1-byte-pixel image scaled by a
// horizontal and a vertical factor into the top-left corner of a
// destination, by nearest, linear, Lagrange cubic, Lanczos-3 or (shrinking
// only) area-average interpolation. Work memory is allocated per call.
// Public entries, dispatched by processor tier.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"
#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/resize_types.h"

using ResizeByFactorFn = PrimitiveStatus(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                         uint8_t* dst, int32_t dstStep, ImageSize dstSize, double xFactor,
                                         double yFactor, int32_t interpolation);

// Tier-0 variants.
ResizeByFactorFn ResizeByFactor32_T0;
ResizeByFactorFn ResizeByFactor24_T0;
ResizeByFactorFn ResizeByFactor8_T0;

// Tier variants (primitives/tiers/resize_by_factor/).
ResizeByFactorFn ResizeByFactor32_T1;
ResizeByFactorFn ResizeByFactor24_T1;
ResizeByFactorFn ResizeByFactor8_T1;
ResizeByFactorFn ResizeByFactor32_T2;
ResizeByFactorFn ResizeByFactor24_T2;
ResizeByFactorFn ResizeByFactor8_T2;
ResizeByFactorFn ResizeByFactor32_T3;
ResizeByFactorFn ResizeByFactor24_T3;
ResizeByFactorFn ResizeByFactor8_T3;
ResizeByFactorFn ResizeByFactor32_T4;
ResizeByFactorFn ResizeByFactor24_T4;
ResizeByFactorFn ResizeByFactor8_T4;
ResizeByFactorFn ResizeByFactor32_T5;
ResizeByFactorFn ResizeByFactor24_T5;
ResizeByFactorFn ResizeByFactor8_T5;

// The dispatched entries.
PrimitiveStatus ResizeByFactor32(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                 int32_t interpolation);
PrimitiveStatus ResizeByFactor24(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                 int32_t interpolation);
PrimitiveStatus ResizeByFactor8(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                int32_t interpolation);

extern const PrimitiveDispatchTable<ResizeByFactorFn> ResizeByFactor32Table;
extern const PrimitiveDispatchTable<ResizeByFactorFn> ResizeByFactor24Table;
extern const PrimitiveDispatchTable<ResizeByFactorFn> ResizeByFactor8Table;

// The checks of every resize by factor, area average included, before those
// of its mode: pointers, sizes, the region's origin inside the source, factors.
PrimitiveStatus CheckResizeByFactorArgs(const void* src, int32_t srcW, int32_t srcH, int32_t roiX, int32_t roiY,
                                        int32_t roiW, int32_t roiH, const void* dst, int32_t dstW, int32_t dstH,
                                        double xFactor, double yFactor);

// The reference driver of the interpolating modes (1, 2, 4, 16). `src` and
// `dst` are image origins, or arrays of plane pointers when `planar` is 1;
// steps in bytes; shifts in source pixels, added to every position.
PrimitiveStatus RunResizeByFactor(const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                  int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep, int32_t dstW,
                                  int32_t dstH, double xFactor, double yFactor, double xShift, double yShift,
                                  int32_t pixelStride, int32_t channels, int32_t sampleType, int32_t planar,
                                  int32_t interpolation);

struct ResizeKernelTable;
using ResizeLanczos3WeightsFn = void (*)(const float* fractions, int32_t count, float* weights);

// The same driver over a tier's interior kernels and Lanczos-3 weight
// generator; its tables are the same in every tier. With factorsAreScales 0
// the factors are source steps: source pixels per destination pixel.
PrimitiveStatus RunResizeByFactorWith(const ResizeKernelTable& table, ResizeLanczos3WeightsFn makeLanczos3Weights,
                                      const void* src, int32_t srcW, int32_t srcH, int32_t srcStep, int32_t roiX,
                                      int32_t roiY, int32_t roiW, int32_t roiH, void* dst, int32_t dstStep,
                                      int32_t dstW, int32_t dstH, double xFactor, double yFactor, double xShift,
                                      double yShift, int32_t pixelStride, int32_t channels, int32_t sampleType,
                                      int32_t planar, int32_t interpolation, int32_t factorsAreScales = 1);

// Result size along one axis: the smaller of the destination size and the
// integer part of regionSize * factor + 1e-7, at least 1 when the scaled
// region is half a pixel or more, else StatusScaledSizeTooSmall.
PrimitiveStatus ResizeByFactorResultSize(int32_t regionSize, double factor, int32_t dstSize, int32_t* result);
