// Cubic border strips (interleaved and one plane): a tap outside the source
// takes the nearest edge sample and keeps its weight; everything is summed in
// double precision.
#include "primitives/resize/kernels/resize_border_kernels.h"
#include "primitives/resize/kernels/resize_border_taps.h"

namespace {

// One body serves the packed and plane entry points: it describes the call in a BorderStrips value
// and lets Run do the work. Only the strips are written, so destination pixels outside all four
// strips keep their contents.
template <typename T>
void BorderCubic(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH,
                 int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                 const float* rowWeights, const float* columnWeights, int32_t topOuterRows, int32_t bottomOuterRows,
                 int32_t leftOuterCols, int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols,
                 int32_t rightCols, int32_t pixelStride, int32_t channels, bool plane) {
  // The initialiser is positional and must follow the member order of BorderStrips; the two weight
  // tables share a type, so swapping them would still compile. Four taps give a lead of 1, meaning
  // taps at index - 1 to index + 2. MergeDouble acts on the left and right strips: at index -1 the
  // columns -2, -1, 0, 1 clamp to 0, 0, 0, 1, leaving two taps, the first weighing w0 + w1 + w2.
  BorderStrips<T, 4, false> strips{static_cast<const T*>(src),
                                   static_cast<T*>(dst),
                                   srcStep,
                                   dstStep,
                                   srcW,
                                   srcH,
                                   width,
                                   height,
                                   rowOffsets,
                                   columnOffsets,
                                   rowWeights,
                                   columnWeights,
                                   1,
                                   1,
                                   TapMerge::MergeDouble};
  // A plane keeps the step and channel count of 1 set above, whatever pixelStride and channels
  // hold.
  if (!plane) {
    strips.pixelStep = channels == 3 ? pixelStride : 4;
    // With three channels and a pixelStride of 4, the fourth element of each destination pixel is
    // never written.
    strips.computed = channels == 3 ? 3 : 4;
  }
  // Bounds are cumulative: with 1 outer row and 3 rows in all, row 0 gets source index -1 and rows
  // 1 and 2 get index 0.
  const int32_t top[2] = {topOuterRows, topRows};
  // Bottom rows are classed by distance from the last row, so the outer class is the one nearest
  // the edge and gets index srcH - 1.
  const int32_t bottom[2] = {bottomOuterRows, bottomRows};
  const int32_t left[2] = {leftOuterCols, leftCols};
  const int32_t right[2] = {rightOuterCols, rightCols};
  // The last entry of each array must be the full strip size, because Run searches the bounds
  // without a limit on the class number.
  strips.Run(top, bottom, left, right, 2);
}

}  // namespace

#define ZT_BORDER_CUBIC_MEMBERS(suffix, type)                                                                       \
  void ResizeBorderCubicPacked##suffix(                                                                             \
      const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width,      \
      int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,             \
      const float* columnWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,             \
      int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols,             \
      int32_t pixelStride, int32_t channels) {                                                                      \
    BorderCubic<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, rowWeights, \
                      columnWeights, topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topRows,         \
                      bottomRows, leftCols, rightCols, pixelStride, channels, false);                               \
  }                                                                                                                 \
  void ResizeBorderCubicPlane##suffix(                                                                              \
      const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width,      \
      int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,             \
      const float* columnWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,             \
      int32_t rightOuterCols, int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols) {           \
    BorderCubic<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets, rowWeights, \
                      columnWeights, topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topRows,         \
                      bottomRows, leftCols, rightCols, 1, 1, true);                                                 \
  }

// The sample pointers are untyped, so the suffix and the type in each line must agree; a mismatch
// would compile and read the samples wrongly.
ZT_BORDER_CUBIC_MEMBERS(U8, uint8_t)
ZT_BORDER_CUBIC_MEMBERS(U16, uint16_t)
ZT_BORDER_CUBIC_MEMBERS(S16, int16_t)
ZT_BORDER_CUBIC_MEMBERS(F32, float)
