/*
 * Declares the function types, prototype macros and prototypes through which the resize row
 * kernels are called and tabulated. Source and destination travel as void pointers, so the sample
 * type shows only in a kernel's name and kernels of different sample types fit one array. The
 * caller prepares an offset per result row and column and, for the interpolating families, weights
 * and work rows; the kernel then fills height rows of width pixels. Packed forms of those families
 * also take a pixel stride and channel count, which plane forms lack. Macro and function type must
 * list the same parameters, or the kernel table stops compiling.
 */
#pragma once
// Interior row kernels of the resize drivers: they fill a rectangle whose
// filter taps all lie inside the source. Steps, strides and offsets count
// elements of the sample type; nothing is clamped or checked.
#include <cstdint>

using NearestRowsCh3Fn = void (*)(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                                  const int32_t* rowOffsets, const int32_t* columnOffsets, int32_t pixelStride);
using NearestRowsFn = void (*)(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height,
                               const int32_t* rowOffsets, const int32_t* columnOffsets);

// Weights are Q14 16-bit values (f32 fractions for F32 samples); the two work
// rows hold 16-bit values (f32 for F32 samples).
using LinearRowsPackedFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                                    int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                                    const void* rowWeights, const void* columnWeights, void* rowBufferA,
                                    void* rowBufferB, int32_t pixelStride, int32_t channels);
using LinearRowsPlaneFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                                   int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                                   const void* rowWeights, const void* columnWeights, void* rowBufferA,
                                   void* rowBufferB);

// Cubic: four f32 weights per coordinate (or one fraction per coordinate in
// the by-factor members), four f32 work rows.
using CubicRowsPackedFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                                   int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                                   const float* rowWeights, const float* columnWeights, float* rowBuffer0,
                                   float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, int32_t pixelStride,
                                   int32_t channels);
using CubicRowsPlaneFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                                  int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                                  const float* rowWeights, const float* columnWeights, float* rowBuffer0,
                                  float* rowBuffer1, float* rowBuffer2, float* rowBuffer3);

// Lanczos-3: six f32 weights per coordinate, six f32 work rows.
using Lanczos3RowsPackedFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                                      int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                                      const float* rowWeights, const float* columnWeights, float* rowBuffer0,
                                      float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, float* rowBuffer4,
                                      float* rowBuffer5, int32_t pixelStride, int32_t channels);
using Lanczos3RowsPlaneFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                                     int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                                     const float* rowWeights, const float* columnWeights, float* rowBuffer0,
                                     float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, float* rowBuffer4,
                                     float* rowBuffer5);

// Lanczos-3 of resize by factor: clamps at the source edges itself, so it
// also takes the region's place in the source and whether rows advance by
// at most one per result row.
using Lanczos3RowsPackedByFactorFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep,
                                              int32_t width, int32_t height, const int32_t* rowOffsets,
                                              const int32_t* columnOffsets, const float* rowWeights,
                                              const float* columnWeights, float* rowBuffer0, float* rowBuffer1,
                                              float* rowBuffer2, float* rowBuffer3, float* rowBuffer4,
                                              float* rowBuffer5, int32_t columnsLeft, int32_t rowsAbove,
                                              int32_t columnsAvailable, int32_t rowsAvailable, int32_t singleRowAdvance,
                                              int32_t pixelStride, int32_t channels);
using Lanczos3RowsPlaneByFactorFn = void (*)(const void* src, void* dst, int32_t srcStep, int32_t dstStep,
                                             int32_t width, int32_t height, const int32_t* rowOffsets,
                                             const int32_t* columnOffsets, const float* rowWeights,
                                             const float* columnWeights, float* rowBuffer0, float* rowBuffer1,
                                             float* rowBuffer2, float* rowBuffer3, float* rowBuffer4, float* rowBuffer5,
                                             int32_t columnsLeft, int32_t rowsAbove, int32_t columnsAvailable,
                                             int32_t rowsAvailable, int32_t singleRowAdvance);

// Nearest forms take no source step, so each row offset must by itself locate its source row
// relative to src.
#define ZT_DECLARE_NEAREST_CH3(name)                                                                               \
  void name(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height, const int32_t* rowOffsets, \
            const int32_t* columnOffsets, int32_t pixelStride)
// Serves the Ch1 and Ch4 kernels alike. With identical signatures, the compiler cannot notice a
// Ch1 kernel placed in the Ch4 group of the table.
#define ZT_DECLARE_NEAREST(name)                                                                                   \
  void name(const void* src, void* dst, int32_t dstStep, int32_t width, int32_t height, const int32_t* rowOffsets, \
            const int32_t* columnOffsets)
// Weights and work rows are void pointers because their element type follows the sample type. In
// Q14, 1.0 is 16384 and 0.25 is 4096; float weights handed to an integer kernel would compile and
// be misread.
#define ZT_DECLARE_LINEAR_PACKED(name)                                                                   \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const void* rowWeights,             \
            const void* columnWeights, void* rowBufferA, void* rowBufferB, int32_t pixelStride, int32_t channels)
// The packed list without its last two parameters. The function types therefore differ, and packed
// and plane kernels need separate groups in the table.
#define ZT_DECLARE_LINEAR_PLANE(name)                                                                    \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const void* rowWeights,             \
            const void* columnWeights, void* rowBufferA, void* rowBufferB)
// Ends without a semicolon or body, so it serves as a prototype here and as the head of a
// definition in the by-factor cubic source. Renaming a parameter breaks the bodies there.
#define ZT_DECLARE_CUBIC_PACKED(name)                                                                               \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,            \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,                       \
            const float* columnWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, \
            int32_t pixelStride, int32_t channels)
// Each work row needs width floats here and width * channels in the packed form, for example 300
// for 100 pixels of three channels. Kernels write to these rows, so calls running at the same time
// must not share them.
#define ZT_DECLARE_CUBIC_PLANE(name)                                                                     \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height, \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,            \
            const float* columnWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2, float* rowBuffer3)
// The cubic list with two more work rows. Row and column weights have the same type, so swapping
// them compiles; at six per coordinate they take 6 * height and 6 * width floats.
#define ZT_DECLARE_LANCZOS3_PACKED(name)                                                                            \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,            \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,                       \
            const float* columnWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, \
            float* rowBuffer4, float* rowBuffer5, int32_t pixelStride, int32_t channels)
// The by-factor Lanczos kernels need macros of their own, because their lists continue with the
// edge distances and the row advance flag.
#define ZT_DECLARE_LANCZOS3_PLANE(name)                                                                             \
  void name(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,            \
            const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,                       \
            const float* columnWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, \
            float* rowBuffer4, float* rowBuffer5)

ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsU8Ch3);
// Also fills the S16 slot of its group, as no signed nearest kernel is declared. Arithmetic that
// treats samples as unsigned numbers would therefore break signed images.
ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsU16Ch3);
ZT_DECLARE_NEAREST_CH3(ResizeNearestRowsF32Ch3);
ZT_DECLARE_NEAREST(ResizeNearestRowsU8Ch1);
// Doubles as the S16 member for one channel.
ZT_DECLARE_NEAREST(ResizeNearestRowsU16Ch1);
ZT_DECLARE_NEAREST(ResizeNearestRowsF32Ch1);
ZT_DECLARE_NEAREST(ResizeNearestRowsU8Ch4);
// Doubles as the S16 member for four channels.
ZT_DECLARE_NEAREST(ResizeNearestRowsU16Ch4);
ZT_DECLARE_NEAREST(ResizeNearestRowsF32Ch4);

ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU8);
// Steps count samples, so a U16 image with 512 bytes per row is passed a step of 256.
ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU16);
// Weight tables prepared for the integer members cannot be reused here, since this one reads f32
// fractions.
ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedF32);
// Unlike nearest, linear needs a signed member of its own: blending does arithmetic on the
// samples, so the same bits give different results when read as signed.
ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedS16);
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU8);
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU16);
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneF32);
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneS16);

// The cubic members declared here, packed and plane, are thin wrappers around one row loop
// templated on the sample type, so a change to that loop reaches all eight.
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU8);
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU16);
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedF32);
// Adds its vertical taps in a different order from the other three, so its low-order bits need not
// agree with theirs on equal input.
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedS16);
// Runs the same loop as the packed member with stride and channel count fixed at 1.
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU8);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU16);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneF32);
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneS16);

// No edge distances are passed, unlike in the by-factor kernels, so a window crossing the source
// edge would read outside the image. The caller has to trim the rectangle first.
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU8);
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU16);
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedF32);
// The by-factor family has no signed counterpart to this member, as its table groups hold three
// entries instead of four.
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedS16);
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU8);
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU16);
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneF32);
// S16 comes last here as in the table, where position in the group decides which sample type a
// kernel serves.
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneS16);
