// Lanczos-3 border strips (interleaved and one plane): a tap outside the
// source takes the nearest edge sample and keeps its weight. Each horizontal
// sum is a single-precision value; the vertical sum is formed in double.
#include "primitives/resize/kernels/resize_border_kernels.h"
#include "primitives/resize/kernels/resize_border_taps.h"

namespace {

// The twelve counts arrive as one array, which keeps the packed and plane wrappers from spelling
// out each strip class in the call. Rows between the top and bottom strips are read without
// clamping, so the counts must leave there only rows with two source rows above and three below
// the row at rowOffsets[y].
template <typename T>
void BorderLanczos3(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH,
                    int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                    const float* columnWeights, const float* rowWeights, const int32_t* counts, int32_t pixelStride,
                    int32_t channels, bool plane) {
  // Column weights precede row weights in the parameters, but BorderStrips stores row weights
  // first, so the two are exchanged in this list on purpose. Six taps give a lead of 2, meaning
  // taps at index - 2 to index + 3. MergeSingle applies to the left and right strips: at index -1
  // the columns -3 to 2 clamp to 0, 0, 0, 0, 1, 2, so the first four weights are added in float
  // and three taps remain.
  BorderStrips<T, 6, true> strips{static_cast<const T*>(src),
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
                                  TapMerge::MergeSingle};
  // For a plane, the step and channel count of 1 from the initialiser stand.
  if (!plane) {
    // Only a three-channel call uses pixelStride; any other channel count is taken as four
    // adjacent elements per pixel.
    strips.pixelStep = channels == 3 ? pixelStride : 4;
    strips.computed = channels == 3 ? 3 : 4;
  }
  // counts: outer, mid and full, each as top, bottom, left, right.
  const int32_t top[3] = {counts[0], counts[4], counts[8]};
  // The position in counts is 4 * class + side, with sides 0 to 3 for top, bottom, left and right,
  // so bottom reads entries 1, 5 and 9.
  const int32_t bottom[3] = {counts[1], counts[5], counts[9]};
  const int32_t left[3] = {counts[2], counts[6], counts[10]};
  const int32_t right[3] = {counts[3], counts[7], counts[11]};
  // Three classes map to source indices -1, 0 and 1 at the top and left, and to the last, second
  // last and third last index at the bottom and right. With height 20 and bottom bounds 1, 2, 4,
  // row 19 gets srcH - 1, row 18 gets srcH - 2, and rows 17 and 16 get srcH - 3.
  strips.Run(top, bottom, left, right, 3);
}

}  // namespace

// Both wrappers must fill counts in the same order, since BorderLanczos3 picks the entries by
// fixed position. The plane wrapper's two 1 arguments are ignored because the last argument is
// true.
#define ZT_BORDER_LANCZOS3_MEMBERS(suffix, type)                                                                    \
  void ResizeBorderLanczos3Packed##suffix(                                                                          \
      const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width,      \
      int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* columnWeights,          \
      const float* rowWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,                \
      int32_t rightOuterCols, int32_t topMidRows, int32_t bottomMidRows, int32_t leftMidCols, int32_t rightMidCols, \
      int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols, int32_t pixelStride,                \
      int32_t channels) {                                                                                           \
    const int32_t counts[12] = {                                                                                    \
        topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topMidRows, bottomMidRows,                    \
        leftMidCols,  rightMidCols,    topRows,       bottomRows,     leftCols,   rightCols};                       \
    BorderLanczos3<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets,          \
                         columnWeights, rowWeights, counts, pixelStride, channels, false);                          \
  }                                                                                                                 \
  void ResizeBorderLanczos3Plane##suffix(                                                                           \
      const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width,      \
      int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* columnWeights,          \
      const float* rowWeights, int32_t topOuterRows, int32_t bottomOuterRows, int32_t leftOuterCols,                \
      int32_t rightOuterCols, int32_t topMidRows, int32_t bottomMidRows, int32_t leftMidCols, int32_t rightMidCols, \
      int32_t topRows, int32_t bottomRows, int32_t leftCols, int32_t rightCols) {                                   \
    const int32_t counts[12] = {                                                                                    \
        topOuterRows, bottomOuterRows, leftOuterCols, rightOuterCols, topMidRows, bottomMidRows,                    \
        leftMidCols,  rightMidCols,    topRows,       bottomRows,     leftCols,   rightCols};                       \
    BorderLanczos3<type>(src, dst, srcStep, dstStep, srcW, srcH, width, height, rowOffsets, columnOffsets,          \
                         columnWeights, rowWeights, counts, 1, 1, true);                                            \
  }

ZT_BORDER_LANCZOS3_MEMBERS(U8, uint8_t)
ZT_BORDER_LANCZOS3_MEMBERS(U16, uint16_t)
ZT_BORDER_LANCZOS3_MEMBERS(S16, int16_t)
ZT_BORDER_LANCZOS3_MEMBERS(F32, float)
