#pragma once
// Interior kernels of resize by factor that resize with shift does not
// share: the Lagrange cubic (evaluated from per-coordinate fractions, the tap
// window shifted inward at the source edges by the driver) and the Lanczos-3
// kernels that clamp at the source edges themselves. No S16 members.
#include "primitives/resize/kernels/resize_interior_kernels.h"

// Fractions t in [-1, 2] relative to the tap at offset 0 in place of weights.
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU8);
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU16);
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorF32);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU8);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU16);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorF32);

#define ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(name)                                                                  \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,            \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,                       \
            const float* columnWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, \
            float* rowBuffer4, float* rowBuffer5, int32_t columnsLeft, int32_t rowsAbove, int32_t columnsAvailable, \
            int32_t rowsAvailable, int32_t singleRowAdvance, int32_t pixelStride, int32_t channels)
#define ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(name)                                                                   \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,            \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,                       \
            const float* columnWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, \
            float* rowBuffer4, float* rowBuffer5, int32_t columnsLeft, int32_t rowsAbove, int32_t columnsAvailable, \
            int32_t rowsAvailable, int32_t singleRowAdvance)

ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU8);
ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU16);
ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorF32);
ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU8);
ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU16);
ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorF32);
