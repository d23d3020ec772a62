/*
 * Computes cubic-interpolated pixels from a 4 x 4 window of taps, for interleaved and planar
 * images of three sample types. The exported functions only pick the sample type; the templates
 * turn fx and fy into two sets of four weights, sum the window in double precision, and convert
 * the sum to the sample type on storing. The weights are computed once per pixel and reused for
 * all its channels or planes.
 */
#include "primitives/rotate/cubic_pixel.h"

#include <cstddef>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/unaligned_sample.h"

namespace {

// Steps are byte counts, so the pointer moves as bytes; adding to a T pointer would scale the step
// by sizeof(T).
template <typename T>
const T* Advance(const T* p, ptrdiff_t bytes) {
  return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(p) + bytes);
}

// Collapses each row with wx, then the four row sums with wy. For interleaved pixels tapDistance
// is the channel count, so taps stay within one channel.
template <typename T>
double CubicValue(const T* window, int32_t srcStep, int32_t tapDistance, const double* wx, const double* wy) {
  double v = 0.0;
  for (int j = 0; j < 4; ++j) {
    const T* row = Advance(window, static_cast<ptrdiff_t>(j) * srcStep);
    double h = 0.0;
    for (int i = 0; i < 4; ++i)
      h += wx[i] * static_cast<double>(LoadSample<T>(row + static_cast<ptrdiff_t>(i) * tapDistance));
    v += h * wy[j];
  }
  return v;
}

template <typename T>
T StoreCubic(double v);

// Outer cubic weights can be negative, so v may leave 0..255 next to sharp edges. Clamping comes
// first because the narrowing cast would wrap; adding 0.5 then makes truncation round to nearest:
// 99.6 becomes 100.1, stored as 100.
template <>
uint8_t StoreCubic<uint8_t>(double v) {
  if (v > 255.0) return 255;
  if (v < 0.0) return 0;
  return static_cast<uint8_t>(TruncateToInt32(v + 0.5));
}

template <>
uint16_t StoreCubic<uint16_t>(double v) {
  if (v > 65535.0) return 65535;
  if (v < 0.0) return 0;
  return static_cast<uint16_t>(TruncateToInt32(v + 0.5));
}

template <>
float StoreCubic<float>(double v) {
  return static_cast<float>(v);
}

template <typename T>
void CubicPixel(const T* window, int32_t srcStep, int32_t tapDistance, T* dst, int32_t count, float fx, float fy) {
  double wx[4], wy[4];
  RotateCubicWeights(fx, wx);
  RotateCubicWeights(fy, wy);
  for (int32_t k = 0; k < count; ++k)
    StoreSample<T>(dst + k, StoreCubic<T>(CubicValue(window + k, srcStep, tapDistance, wx, wy)));
}

// offset is in bytes and applies to source planes, while x counts elements in the destination
// rows. The tap distance is 1 since a plane holds one channel.
template <typename T>
void CubicPlanes(const T* const* srcPlanes, int32_t srcStep, int32_t offset, T* const* dstRows, int32_t x,
                 int32_t planes, float fx, float fy) {
  double wx[4], wy[4];
  RotateCubicWeights(fx, wx);
  RotateCubicWeights(fy, wy);
  for (int32_t p = 0; p < planes; ++p)
    StoreSample<T>(dstRows[p] + x, StoreCubic<T>(CubicValue(Advance(srcPlanes[p], offset), srcStep, 1, wx, wy)));
}

}  // namespace

// Lagrange basis over nodes -1, 0, 1, 2, so the weights sum to 1 and flat areas keep their value.
// At t = 0 they are 0, 1, 0, 0; at t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625.
void RotateCubicWeights(double t, double* w) {
  const double sixth = 1.0 / 6.0, third = 1.0 / 3.0, half = 0.5;
  const double t2 = t * t, t3 = t2 * t;
  w[0] = (-sixth * t2 - third) * t + half * t2;
  w[1] = half * t3 + 1.0 - t2 - half * t;
  w[2] = half * t2 - half * t3 + t;
  w[3] = sixth * t3 - sixth * t;
}

void RotateCubicPixelU8(const uint8_t* window, int32_t srcStep, int32_t tapDistance, uint8_t* dst, int32_t count,
                        float fx, float fy) {
  CubicPixel(window, srcStep, tapDistance, dst, count, fx, fy);
}

void RotateCubicPixelU16(const uint16_t* window, int32_t srcStep, int32_t tapDistance, uint16_t* dst, int32_t count,
                         float fx, float fy) {
  CubicPixel(window, srcStep, tapDistance, dst, count, fx, fy);
}

void RotateCubicPixelF32(const float* window, int32_t srcStep, int32_t tapDistance, float* dst, int32_t count, float fx,
                         float fy) {
  CubicPixel(window, srcStep, tapDistance, dst, count, fx, fy);
}

void RotateCubicPlanesU8(const uint8_t* const* srcPlanes, int32_t srcStep, int32_t offset, uint8_t* const* dstRows,
                         int32_t x, int32_t planes, float fx, float fy) {
  CubicPlanes(srcPlanes, srcStep, offset, dstRows, x, planes, fx, fy);
}

void RotateCubicPlanesU16(const uint16_t* const* srcPlanes, int32_t srcStep, int32_t offset, uint16_t* const* dstRows,
                          int32_t x, int32_t planes, float fx, float fy) {
  CubicPlanes(srcPlanes, srcStep, offset, dstRows, x, planes, fx, fy);
}

void RotateCubicPlanesF32(const float* const* srcPlanes, int32_t srcStep, int32_t offset, float* const* dstRows,
                          int32_t x, int32_t planes, float fx, float fy) {
  CubicPlanes(srcPlanes, srcStep, offset, dstRows, x, planes, fx, fy);
}
