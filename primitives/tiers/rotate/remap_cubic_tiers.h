#pragma once
// Cubic remap kernels of the vector tiers: output pixel i takes the 4 x 4
// Lagrange cubic of the source at (xs[i], ys[i]). Positions outside xMin..xMax
// or yMin..yMax are skipped and their output keeps its contents; taps are
// clamped into columns 0..srcMaxX and rows 0..srcMaxY (both at least 3).
// 8-bit samples use 14-bit weights from a table of 512 steps a pixel; 16-bit
// and float samples evaluate the weight polynomials in single precision.
//
// The constant-offset kernels (ShiftCubic*) resample with one set of weights
// a call: the U8 ones at a window position of 0..3 taps from tap 0, the F32
// ones at an offset from tap 1. Run kernels take consecutive windows (taps
// pixelStride samples apart); Indirect kernels take window i at srcRows[i] +
// srcOffset bytes and write output i at dstRows[i] + dstOffset samples, from
// the last entry to the first. A count below 1 does nothing.
#include <cstdint>

#define ZT_REMAP_CUBIC_ARGS                                                                                   \
  const void *src, int32_t srcStep, void *dst, const float *xs, const float *ys, int32_t count, int32_t xMin, \
      int32_t yMin, int32_t xMax, int32_t yMax, int32_t srcMaxX, int32_t srcMaxY

#define ZT_REMAP_CUBIC_DECLS(suffix)                                                                                  \
  void RemapCubicU8Ch1##suffix(ZT_REMAP_CUBIC_ARGS);                                                                  \
  void RemapCubicU8Ch3##suffix(ZT_REMAP_CUBIC_ARGS);                                                                  \
  void RemapCubicU8Ch3of4##suffix(ZT_REMAP_CUBIC_ARGS);                                                               \
  void RemapCubicU8Pl3##suffix(ZT_REMAP_CUBIC_ARGS);                                                                  \
  void RemapCubicU8Ch4##suffix(ZT_REMAP_CUBIC_ARGS);                                                                  \
  void RemapCubicU8Pl4##suffix(ZT_REMAP_CUBIC_ARGS);                                                                  \
  void RemapCubicU16Packed##suffix(ZT_REMAP_CUBIC_ARGS, int32_t pixelStride, int32_t channels);                       \
  void RemapCubicU16Planar##suffix(ZT_REMAP_CUBIC_ARGS, int32_t planes);                                              \
  void RemapCubicF32Packed##suffix(ZT_REMAP_CUBIC_ARGS, int32_t pixelStride, int32_t channels);                       \
  void RemapCubicF32Planar##suffix(ZT_REMAP_CUBIC_ARGS, int32_t planes);                                              \
  void ShiftCubicU8Run##suffix(const uint8_t* src, int32_t srcStep, int32_t pixelStride, uint8_t* dst, int32_t count, \
                               double windowX, double windowY);                                                       \
  void ShiftCubicU8Indirect##suffix(const uint8_t* const* srcRows, int32_t srcStep, int32_t srcOffset,                \
                                    uint8_t* const* dstRows, int32_t dstOffset, int32_t count, double windowX,        \
                                    double windowY);                                                                  \
  void ShiftCubicF32Run##suffix(const float* src, int32_t srcStep, int32_t pixelStride, float* dst, int32_t count,    \
                                float offsetX, float offsetY);                                                        \
  void ShiftCubicF32Indirect##suffix(const float* const* srcRows, int32_t srcStep, int32_t srcOffset,                 \
                                     float* const* dstRows, int32_t dstOffset, int32_t count, float offsetX,          \
                                     float offsetY);
ZT_REMAP_CUBIC_DECLS(_T1)
ZT_REMAP_CUBIC_DECLS(_T2)
ZT_REMAP_CUBIC_DECLS(_T3)
ZT_REMAP_CUBIC_DECLS(_T4)
ZT_REMAP_CUBIC_DECLS(_T5)
#undef ZT_REMAP_CUBIC_DECLS
