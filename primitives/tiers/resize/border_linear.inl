// Linear border strips of float samples for one tier (ZT_RWS_TIER): the
// regions and taps of every tier, (1 - w) a + w b with 1 - w, both products
// and the sum rounded to single precision. The integer members are the same
// in every tier and are tier 0's.
#include <cstddef>

#include "primitives/tiers/resize/resize_with_shift_tiers.h"

namespace {

float BlendF32(float a, float b, float w) { return (1.0f - w) * a + w * b; }

void BorderLinearF32(const float* s, float* d, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH,
                     int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
                     const float* rw, const float* cw, int32_t topRows, int32_t bottomRows, int32_t leftCols,
                     int32_t rightCols, int32_t pixelStep, int32_t computed) {
  const ptrdiff_t lastCol = static_cast<ptrdiff_t>(srcW - 1) * pixelStep;
  const ptrdiff_t lastPair = static_cast<ptrdiff_t>(srcW - 2) * pixelStep;
  auto acrossRow = [&](int32_t y, const float* srcRow) {
    float* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = 0; x < width; ++x) {
      const ptrdiff_t o = columnOffsets[x];
      ptrdiff_t left = o;
      ptrdiff_t right = o + pixelStep;
      if (o < 0)
        left = right = 0;
      else if (o > lastPair)
        left = right = lastCol;
      float* px = out + static_cast<ptrdiff_t>(x) * pixelStep;
      for (int32_t c = 0; c < computed; ++c) px[c] = BlendF32(srcRow[left + c], srcRow[right + c], cw[x]);
    }
  };
  auto downColumns = [&](int32_t y, int32_t x0, int32_t x1, ptrdiff_t column) {
    const float* upper = s + rowOffsets[y] + column;
    const float* lower = upper + srcStep;
    float* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = x0; x < x1; ++x) {
      float* px = out + static_cast<ptrdiff_t>(x) * pixelStep;
      for (int32_t c = 0; c < computed; ++c) px[c] = BlendF32(upper[c], lower[c], rw[y]);
    }
  };
  for (int32_t y = 0; y < topRows; ++y) acrossRow(y, s);
  for (int32_t y = topRows; y < height - bottomRows; ++y) {
    if (leftCols > 0) downColumns(y, 0, leftCols, 0);
    if (rightCols > 0) downColumns(y, width - rightCols, width, lastCol);
  }
  const float* lastRow = s + static_cast<ptrdiff_t>(srcH - 1) * srcStep;
  for (int32_t y = height - bottomRows; y < height; ++y) acrossRow(y, lastRow);
}

}  // namespace

ZT_DECLARE_BORDER_LINEAR_PACKED(ZT_RWS_T(ResizeBorderLinearPackedF32)) {
  BorderLinearF32(static_cast<const float*>(src), static_cast<float*>(dst), srcStep, dstStep, srcW, srcH, width, height,
                  rowOffsets, columnOffsets, static_cast<const float*>(rowWeights),
                  static_cast<const float*>(columnWeights), topRows, bottomRows, leftCols, rightCols,
                  channels == 3 ? pixelStride : 4, channels == 3 ? 3 : 4);
}

ZT_DECLARE_BORDER_LINEAR_PLANE(ZT_RWS_T(ResizeBorderLinearPlaneF32)) {
  BorderLinearF32(static_cast<const float*>(src), static_cast<float*>(dst), srcStep, dstStep, srcW, srcH, width, height,
                  rowOffsets, columnOffsets, static_cast<const float*>(rowWeights),
                  static_cast<const float*>(columnWeights), topRows, bottomRows, leftCols, rightCols, 1, 1);
}
