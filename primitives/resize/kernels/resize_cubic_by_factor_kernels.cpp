// Lagrange cubic interior kernels of resize by factor: the 4-point cubic
// through the taps at -1, 0, 1, 2 evaluated in Newton form at the fraction
// of each coordinate. Rows filtered across wait in a ring of four f32 rows.
#include <cstddef>

#include "primitives/resize/kernels/resize_by_factor_kernels.h"
#include "primitives/resize/kernels/resize_work_rows.h"

namespace {

// Evaluates the cubic with s = t + 1, so t = -1 returns q0 and t = 0 returns q1. Taps 10, 20, 40,
// 80 at t = 0.5 give s = 1.5, c2 = 0.375, c3 = -0.0625 and differences 10, 10, 10, hence 28.125.
template <typename T>
void LagrangeHorizontalPass(const T* srcRow, int32_t n, int32_t pixelStep, int32_t outChannels,
                            const int32_t* columnOffsets, const float* columnFractions, float* out) {
  for (int32_t x = 0; x < n; ++x) {
    const T* p = srcRow + columnOffsets[x];
    const double t = columnFractions[x];
    const double s = t + 1;
    const double c2 = (t * s) * 0.5;
    const double c3 = ((t - 1) * c2) / 3;
    for (int32_t c = 0; c < outChannels; ++c) {
      const double q0 = p[c - pixelStep];
      const double q1 = p[c];
      const double q2 = p[c + pixelStep];
      const double q3 = p[c + 2 * pixelStep];
      const double d1 = q1 - q0;
      const double d2 = (q2 - q1) - d1;
      const double d3 = ((q1 - q2) - q2 + q3) - d2;
      out[x * outChannels + c] = static_cast<float>(((q0 + d3 * c3) + d2 * c2) + d1 * s);
    }
  }
}

// Newton factors of one result row, worked out once and reused for each sample in it.
struct VerticalCoefficients {
  double s, c2, c3;
};

VerticalCoefficients MakeVertical(float fraction) {
  const double t = fraction;
  VerticalCoefficients k;
  k.s = t + 1;
  k.c2 = (t * k.s) * 0.5;
  // Narrowed to float, unlike c3 in the across pass, so sharing one helper between the two would
  // change low-order bits.
  k.c3 = static_cast<float>(((t - 1) * k.c2) / 3);
  return k;
}

// Same polynomial as the across pass, but d3 is summed starting from q3, which can round
// differently once the rows hold fractions.
template <typename T>
T LagrangeVertical(const VerticalCoefficients& k, double q0, double q1, double q2, double q3) {
  const double d1 = q1 - q0;
  const double d2 = (q2 - q1) - d1;
  const double d3 = ((q3 - q2) - q2 + q1) - d2;
  return SampleConvert<T>::FromDouble(((q0 + d3 * k.c3) + d2 * k.c2) + d1 * k.s);
}

template <typename T>
void CubicByFactorRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                       const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowFractions,
                       const float* columnFractions, float* b0, float* b1, float* b2, float* b3, int32_t pixelStride,
                       int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const WorkRowLayout layout = MakeWorkRowLayout(plane, pixelStride, channels);
  const int32_t pixelStep = layout.pixelStep, outChannels = layout.outChannels;
  auto filter = [&](int32_t offset, float* out) {
    LagrangeHorizontalPass<T>(s + offset, width, pixelStep, outChannels, columnOffsets, columnFractions, out);
  };

  // The first row offset is read before the loop, so rowOffsets needs an entry even for a height
  // of 0.
  CubicRing ring(b0, b1, b2, b3, rowOffsets[0], srcStep, filter);
  for (int32_t y = 0; y < height; ++y) {
    ring.MoveTo(rowOffsets[y]);
    // Fetched after MoveTo so the pointers match this result row; r[0] is tap -1 and r[3] is tap
    // 2.
    float* const* r = ring.Rows();
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const VerticalCoefficients k = MakeVertical(rowFractions[y]);
    if (plane || pixelStride == channels) {
      const int32_t n = plane ? width : width * channels;
      for (int32_t i = 0; i < n; ++i) out[i] = LagrangeVertical<T>(k, r[0][i], r[1][i], r[2][i], r[3][i]);
    } else {
      // Work rows hold three floats per pixel and the destination four samples: q = 2, c = 1 reads
      // index 7 and writes index 9. The fourth destination sample is left untouched.
      for (int32_t q = 0; q < width; ++q)
        for (int c = 0; c < 3; ++c) {
          const int32_t i = 3 * q + c;
          out[4 * q + c] = LagrangeVertical<T>(k, r[0][i], r[1][i], r[2][i], r[3][i]);
        }
    }
  }
}

}  // namespace

// The shared prototype macros serve as the heads of these definitions, so the bodies depend on the
// parameter names chosen there. The weight parameters carry one fraction per coordinate, and the
// plane member fixes stride and channels at 1.
#define ZT_CUBIC_BY_FACTOR_MEMBERS(suffix, type)                                                                  \
  ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactor##suffix) {                                                \
    CubicByFactorRows<type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights,     \
                            columnWeights, rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, pixelStride, channels, \
                            false);                                                                               \
  }                                                                                                               \
  ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactor##suffix) {                                                  \
    CubicByFactorRows<type>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights,     \
                            columnWeights, rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, 1, 1, true);           \
  }

ZT_CUBIC_BY_FACTOR_MEMBERS(U8, uint8_t)
ZT_CUBIC_BY_FACTOR_MEMBERS(U16, uint16_t)
ZT_CUBIC_BY_FACTOR_MEMBERS(F32, float)
