// Cubic interior kernels of resize with shift (Lagrange, B-spline,
// Catmull-Rom and b = 0.5, c = 0.3 share them; only the weights differ).
// Source rows are filtered across into f32 work rows kept in a ring of four;
// the vertical pass rounds and saturates to the sample type.
#include <cstddef>

#include "primitives/resize/kernels/resize_interior_kernels.h"
#include "primitives/resize/kernels/resize_work_rows.h"

namespace {

// Weighted sum of four neighbouring pixels, w[0] belonging to the one before the offset. Results
// stay unclamped in f32 because negative outer weights can overshoot: samples 0, 255, 255, 0 with
// weights -1/16, 9/16, 9/16, -1/16 give 286.875, which is limited only after the vertical pass.
template <typename T>
void CubicHorizontalPass(const T* srcRow, int32_t n, int32_t pixelStep, int32_t outChannels,
                         const int32_t* columnOffsets, const float* columnWeights, float* out) {
  for (int32_t x = 0; x < n; ++x) {
    const T* p = srcRow + columnOffsets[x];
    // Weights lie in groups of four, so column 3 starts at index 12.
    const float* w = columnWeights + 4 * x;
    for (int32_t c = 0; c < outChannels; ++c) {
      double p0 = p[c - pixelStep];
      double p1 = p[c];
      double p2 = p[c + pixelStep];
      double p3 = p[c + 2 * pixelStep];
      // The sum is rounded in double at each addition, so another order can change the low bits of
      // the stored float.
      out[x * outChannels + c] = static_cast<float>(((p3 * w[3] + p2 * w[2]) + p1 * w[1]) + p0 * w[0]);
    }
  }
}

// T appears in no parameter and only picks the order of addition, so callers have to name it
// explicitly.
template <typename T>
double CubicVerticalSum(double r0, double r1, double r2, double r3, const float* w) {
  return ((r0 * w[0] + r1 * w[1]) + r2 * w[2]) + r3 * w[3];
}

// The signed member adds the outer row last.
template <>
double CubicVerticalSum<int16_t>(double r0, double r1, double r2, double r3, const float* w) {
  // Regrouping this to match the general template could shift the low bits, and with them the
  // rounded sample near a tie.
  return ((r1 * w[1] + r2 * w[2]) + r3 * w[3]) + r0 * w[0];
}

// Here n counts samples, not pixels. The int16_t specialization above has to be declared before
// this template is instantiated for that type.
template <typename T>
void CubicVerticalPass(T* dstRow, int32_t n, const float* w, const float* r0, const float* r1, const float* r2,
                       const float* r3) {
  for (int32_t i = 0; i < n; ++i)
    dstRow[i] = SampleConvert<T>::FromDouble(CubicVerticalSum<T>(r0[i], r1[i], r2[i], r3[i], w));
}

// Here n counts pixels, and the fourth sample of each destination pixel keeps its old value.
template <typename T>
void CubicVerticalPassCh3of4(T* dstRow, int32_t n, const float* w, const float* r0, const float* r1, const float* r2,
                             const float* r3) {
  for (int32_t q = 0; q < n; ++q)
    for (int c = 0; c < 3; ++c) {
      // Pixel 5, channel 2 reads float 17 and writes sample 22.
      int32_t i = 3 * q + c;
      dstRow[4 * q + c] = SampleConvert<T>::FromDouble(CubicVerticalSum<T>(r0[i], r1[i], r2[i], r3[i], w));
    }
}

template <typename T>
void CubicRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
               const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,
               const float* columnWeights, float* b0, float* b1, float* b2, float* b3, int32_t pixelStride,
               int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const WorkRowLayout layout = MakeWorkRowLayout(plane, pixelStride, channels);
  const int32_t pixelStep = layout.pixelStep, outChannels = layout.outChannels;
  // The offset counts samples from src and already includes the row step, so it is added without
  // scaling.
  auto filter = [&](int32_t offset, float* out) {
    CubicHorizontalPass<T>(s + offset, width, pixelStep, outChannels, columnOffsets, columnWeights, out);
  };

  CubicRing ring(b0, b1, b2, b3, rowOffsets[0], srcStep, filter);
  for (int32_t y = 0; y < height; ++y) {
    // The ring has to be moved before its rows are read, or the weights of this row would meet the
    // previous window.
    ring.MoveTo(rowOffsets[y]);
    float* const* r = ring.Rows();
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const float* w = rowWeights + 4 * y;
    // The last branch takes a stride that differs from the channel count to mean three channels in
    // four-sample pixels; no other mix is handled.
    if (plane)
      CubicVerticalPass<T>(out, width, w, r[0], r[1], r[2], r[3]);
    else if (pixelStride == channels)
      CubicVerticalPass<T>(out, width * channels, w, r[0], r[1], r[2], r[3]);
    else
      CubicVerticalPassCh3of4<T>(out, width, w, r[0], r[1], r[2], r[3]);
  }
}

}  // namespace

// The parameter lists are written out in full and must match the header's prototypes. A differing
// list would define an overload and leave the declared kernel undefined at link time.
#define ZT_CUBIC_MEMBERS(suffix, type)                                                                               \
  void ResizeCubicRowsPacked##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,    \
                                     int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,        \
                                     const float* rowWeights, const float* columnWeights, float* rowBuffer0,         \
                                     float* rowBuffer1, float* rowBuffer2, float* rowBuffer3, int32_t pixelStride,   \
                                     int32_t channels) {                                                             \
    CubicRows<type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, \
                    rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, pixelStride, channels, false);                   \
  }                                                                                                                  \
  void ResizeCubicRowsPlane##suffix(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,     \
                                    int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,         \
                                    const float* rowWeights, const float* columnWeights, float* rowBuffer0,          \
                                    float* rowBuffer1, float* rowBuffer2, float* rowBuffer3) {                       \
    CubicRows<type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, \
                    rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, 1, 1, true);                                     \
  }

// The suffix forms the kernel name that the table refers to, and the type selects the sample
// conversion and, for int16_t, the order of the vertical sum.
ZT_CUBIC_MEMBERS(U8, uint8_t)
ZT_CUBIC_MEMBERS(U16, uint16_t)
ZT_CUBIC_MEMBERS(F32, float)
ZT_CUBIC_MEMBERS(S16, int16_t)
