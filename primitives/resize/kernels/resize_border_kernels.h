/*
 * Gives the border kernels uniform signatures, so that one can be called through a pointer type
 * chosen by filter and pixel layout, with the sample type hidden behind void pointers. Packed
 * kernels take a pixel stride and a channel count, while plane kernels treat one element as one
 * pixel. One call handles all four strips and keeps no state for the next. The offset tables,
 * weight tables and strip counts are computed beforehand and must describe the same resize.
 * rowOffsets is read only for the rows between the top and bottom strips, and columnOffsets only
 * within those two strips.
 */
#pragma once
// Border-strip kernels of resize with shift: they write the destination rows
// and columns whose filter taps leave the source, taking the nearest edge
// sample for every tap outside it. The top strip comes first over the full
// width, then the left and right strips over the rows between, then the
// bottom strip over the full width. Steps and offsets count elements.
#include <cstdint>

using BorderLinearPackedFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW,
                                      int32_t srcH, int32_t width, int32_t height, const int32_t* rowOffsets,
                                      const int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                                      int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols,
                                      int32_t pixelStride, int32_t channels);
using BorderLinearPlaneFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW,
                                     int32_t srcH, int32_t width, int32_t height, const int32_t* rowOffsets,
                                     const int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                                     int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols);

// Cubic: row weights before column weights; the outer counts are the strip
// rows and columns with two or more taps outside the source.
using BorderCubicPackedFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW,
                                     int32_t srcH, int32_t width, int32_t height, const int32_t* rowOffsets,
                                     const int32_t* columnOffsets, const float* rowWeights, const float* columnWeights,
                                     int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,
                                     int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols,
                                     int32_t rightCols, int32_t pixelStride, int32_t channels);
using BorderCubicPlaneFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW,
                                    int32_t srcH, int32_t width, int32_t height, const int32_t* rowOffsets,
                                    const int32_t* columnOffsets, const float* rowWeights, const float* columnWeights,
                                    int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,
                                    int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols,
                                    int32_t rightCols);

// Lanczos-3: column weights before row weights; outer, mid and full counts.
using BorderLanczos3PackedFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW,
                                        int32_t srcH, int32_t width, int32_t height, const int32_t* rowOffsets,
                                        const int32_t* columnOffsets, const float* columnWeights,
                                        const float* rowWeights, int32_t topOuterRows, int32_t bottomOuterRows,
                                        int32_t leftOuterCols, int32_t rightOuterCols, int32_t topMidRows,
                                        int32_t bottomMidRows, int32_t leftMidCols, int32_t rightMidCols,
                                        int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols,
                                        int32_t pixelStride, int32_t channels);
using BorderLanczos3PlaneFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW,
                                       int32_t srcH, int32_t width, int32_t height, const int32_t* rowOffsets,
                                       const int32_t* columnOffsets, const float* columnWeights,
                                       const float* rowWeights, int32_t topOuterRows, int32_t bottomOuterRows,
                                       int32_t leftOuterCols, int32_t rightOuterCols, int32_t topMidRows,
                                       int32_t bottomMidRows, int32_t leftMidCols, int32_t rightMidCols,
                                       int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols);

// A linear filter has two taps, so one count per side is enough: in a strip both taps fall on the
// same edge sample. Weights are untyped because their element type follows the sample type. There
// is one row weight per destination row, but the number of column weights per destination column
// differs between integer and float kernels.
#define ZT_DECLARE_BORDER_LINEAR_PACKED(name)                                                                        \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width, \
            int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const void* rowWeights,         \
            const void* columnWeights, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols,     \
            int32_t pixelStride, int32_t channels)
// Column offsets here are plain source column numbers, while packed ones are already multiplied by
// the pixel step. Source column 5 is offset 5 in a plane and 20 in four-element pixels, so the two
// layouts cannot share a column table.
#define ZT_DECLARE_BORDER_LINEAR_PLANE(name)                                                                         \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width, \
            int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const void* rowWeights,         \
            const void* columnWeights, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols)
// Each destination row and column owns four consecutive weights, lowest source position first, so
// row y uses rowWeights[4 * y] to rowWeights[4 * y + 3]. The whole-strip counts include the outer
// ones: topOuterRows = 1 with topRows = 3 means row 0 has two taps above the source and rows 1 and
// 2 have one.
#define ZT_DECLARE_BORDER_CUBIC_PACKED(name)                                                                         \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width, \
            int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,        \
            const float* columnWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,        \
            int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols,        \
            int32_t pixelStride, int32_t channels)
// The eight counts come as top, bottom, left, right for the outer class, then again for the whole
// strips. They all have the same type, so the compiler accepts them in any order and a mix-up
// shows only in the pixels.
#define ZT_DECLARE_BORDER_CUBIC_PLANE(name)                                                                          \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width, \
            int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,        \
            const float* columnWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,        \
            int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols)
// Six weights belong to each destination row and column. Counts nest in three levels: with
// topOuterRows = 1, topMidRows = 2 and topRows = 4, row 0 has three taps above the source, row 1
// has two, and rows 2 and 3 have one. The weight tables come in the opposite order to the cubic
// kernels, and swapping them compiles without complaint.
#define ZT_DECLARE_BORDER_LANCZOS3_PACKED(name)                                                                      \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width, \
            int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* columnWeights,     \
            const float* rowWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,           \
            int32_t rightOuterCols, int32_t topMidRows, int32_t bottomMidRows, int32_t leftMidCols,                  \
            int32_t rightMidCols, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols,          \
            int32_t pixelStride, int32_t channels)
// This list must stay identical to the matching pointer type and to the definition. A definition
// with different parameters would be a separate overload, leaving the declared function without a
// body at link time.
#define ZT_DECLARE_BORDER_LANCZOS3_PLANE(name)                                                                       \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width, \
            int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* columnWeights,     \
            const float* rowWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,           \
            int32_t rightOuterCols, int32_t topMidRows, int32_t bottomMidRows, int32_t leftMidCols,                  \
            int32_t rightMidCols, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols)

// The integer linear kernels expect uint16_t weights in Q14, where 16384 stands for 1.0, with two
// weights per destination column.
ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedU8);
// With weights that sum to 16384, the largest intermediate is 65535 * 16384 + 8192 = 1073733632,
// which fits the 32-bit accumulator.
ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedU16);
ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedS16);
// The float kernel reads both weight tables as float, with a single fraction per destination
// column. An integer weight table passed here would be misread, as the void pointers hide the
// difference.
ZT_DECLARE_BORDER_LINEAR_PACKED(ResizeBorderLinearPackedF32);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneU8);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneU16);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneS16);
ZT_DECLARE_BORDER_LINEAR_PLANE(ResizeBorderLinearPlaneF32);

// Cubic weights are float for every sample type and offsets count elements rather than bytes, so
// the same tables serve all four sample types of one layout.
ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedU8);
ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedU16);
ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedS16);
ZT_DECLARE_BORDER_CUBIC_PACKED(ResizeBorderCubicPackedF32);
ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneU8);
ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneU16);
ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneS16);
ZT_DECLARE_BORDER_CUBIC_PLANE(ResizeBorderCubicPlaneF32);

// As with cubic, the weights stay float for integer samples too; only the conversion of the final
// double to the sample type differs between these four.
ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedU8);
ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedU16);
ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedS16);
ZT_DECLARE_BORDER_LANCZOS3_PACKED(ResizeBorderLanczos3PackedF32);
// The plane versions run the same strip code as the packed ones with a step and channel count of
// 1, so a change to the arithmetic reaches both layouts.
ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneU8);
ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneU16);
ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneS16);
ZT_DECLARE_BORDER_LANCZOS3_PLANE(ResizeBorderLanczos3PlaneF32);
