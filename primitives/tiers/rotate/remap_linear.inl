// Linear remap kernels of one vector tier (ZT_ROTATE_TIER), plain and within
// an acceptance rectangle; every tier runs the same code.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "primitives/tiers/rotate/remap_linear_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

namespace ZT_ROTATE_T(remap_linear) {
namespace {

int32_t TruncateF(float v) {
  return _mm_cvttss_si32(_mm_set_ss(v));
}
int32_t RoundEvenF(float v) {
  return _mm_cvtss_si32(_mm_set_ss(v));
}

// A fraction of 1 or more gives the far neighbour the full weight.
int32_t Weight(float f) {
  float w = f * 16384.0f;
  if (w > 16384.0f) w = 16384.0f;
  return RoundEvenF(w);
}

// 16-bit samples enter as exact values; float samples as they are.
template <int32_t E>
float Load(const unsigned char* p) {
  if constexpr (E == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return static_cast<float>(v);
  } else {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

// 16-bit results: the low 16 bits of the value rounded to even.
template <int32_t E>
void Store(unsigned char* p, float v) {
  if constexpr (E == 2) {
    const uint16_t s = static_cast<uint16_t>(RoundEvenF(v));
    std::memcpy(p, &s, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

enum Blend { FixedPoint, FixedPointSaturated, RowsFirst, Difference };

// Bytes a pixel (a plane's sample for planar layouts), samples blended a
// pixel, planes. The bounded kernels skip positions outside xMin..xMax,
// yMin..yMax, take xMax and yMax as the last column and row, and blend their
// one-channel float pixels rows first throughout.
template <int32_t E, int32_t PixelBytes, int32_t Samples, int32_t Planes, Blend Mode, bool Bounded>
void RemapLinear(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t count,
                 int32_t xMin, int32_t yMin, int32_t lastX, int32_t lastY) {
  const ptrdiff_t step = srcStep;
  const float x0 = static_cast<float>(xMin), y0 = static_cast<float>(yMin);
  const float x1 = static_cast<float>(lastX), y1 = static_cast<float>(lastY);
  for (int32_t i = 0; i < count; ++i) {
    const float x = xs[i], y = ys[i];
    // A NaN fails every comparison.
    if (Bounded && !(x0 <= x && y0 <= y && x <= x1 && y <= y1)) continue;
    int32_t ix = TruncateF(x), iy = TruncateF(y);
    if (ix == lastX) ix = lastX - 1;
    if (iy == lastY) iy = lastY - 1;
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const ptrdiff_t offset = iy * step + ptrdiff_t(ix) * PixelBytes;
    for (int32_t p = 0; p < Planes; ++p) {
      const unsigned char* s0 =
          (Planes > 1 ? static_cast<const unsigned char* const*>(src)[p] : static_cast<const unsigned char*>(src)) +
          offset;
      const unsigned char* s1 = s0 + step;
      unsigned char* d =
          (Planes > 1 ? static_cast<unsigned char* const*>(dst)[p] : static_cast<unsigned char*>(dst)) +
          ptrdiff_t(i) * PixelBytes;
      if constexpr (Mode == FixedPoint || Mode == FixedPointSaturated) {
        const int32_t wx = Bounded ? RoundEvenF(fx * 16384.0f) : Weight(fx);
        const int32_t wy = Bounded ? RoundEvenF(fy * 16384.0f) : Weight(fy);
        for (int32_t c = 0; c < Samples; ++c) {
          const int32_t t = (s0[c] * (16384 - wx) + s0[c + PixelBytes] * wx) >> 8;
          const int32_t b = (s1[c] * (16384 - wx) + s1[c + PixelBytes] * wx) >> 8;
          const int32_t v = (t * (16384 - wy) + b * wy + 33) >> 20;
          if constexpr (Mode == FixedPointSaturated)
            d[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
          else
            d[c] = static_cast<uint8_t>(v);
        }
      } else {
        const float hx = 1.0f - fx, hy = 1.0f - fy;
        for (int32_t c = 0; c < Samples; ++c) {
          const float p00 = Load<E>(s0 + c * E), p01 = Load<E>(s0 + c * E + PixelBytes);
          const float p10 = Load<E>(s1 + c * E), p11 = Load<E>(s1 + c * E + PixelBytes);
          float v;
          if (Mode == RowsFirst && (Bounded || i + 1 < count)) {
            const float t = p00 * hx + p01 * fx, b = p10 * hx + p11 * fx;
            v = t * hy + b * fy;
          } else if (Mode == RowsFirst) {
            // The last pixel of a call is blended columns first.
            const float l = p00 * hy + p10 * fy, r = p01 * hy + p11 * fy;
            v = l * hx + r * fx;
          } else {
            const float t = p00 + fx * (p01 - p00), b = p10 + fx * (p11 - p10);
            v = t + fy * (b - t);
          }
          Store<E>(d + c * E, v);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ZT_ROTATE_T(remap_linear)

#define ZT_REMAP_LINEAR_DEF(Type, Layout, E, pixelBytes, samples, planes, mode)                                \
  void ZT_ROTATE_T(RemapLinear##Type##Layout)(ZT_REMAP_LINEAR_ARGS) {                                          \
    using namespace ZT_ROTATE_T(remap_linear);                                                                 \
    RemapLinear<E, pixelBytes, samples, planes, mode, false>(src, srcStep, dst, xs, ys, count, 0, 0, srcMaxX,  \
                                                             srcMaxY);                                         \
  }                                                                                                            \
  void ZT_ROTATE_T(RemapLinearBounded##Type##Layout)(ZT_REMAP_LINEAR_BOUNDED_ARGS) {                           \
    using namespace ZT_ROTATE_T(remap_linear);                                                                 \
    RemapLinear<E, pixelBytes, samples, planes, mode, true>(src, srcStep, dst, xs, ys, count, xMin, yMin, xMax, \
                                                            yMax);                                             \
  }
ZT_REMAP_LINEAR_DEF(U8, Ch1, 1, 1, 1, 1, FixedPoint)
ZT_REMAP_LINEAR_DEF(U8, Ch3, 1, 3, 3, 1, FixedPoint)
ZT_REMAP_LINEAR_DEF(U8, Ch4, 1, 4, 4, 1, FixedPointSaturated)
ZT_REMAP_LINEAR_DEF(U8, Ch3of4, 1, 4, 3, 1, FixedPoint)
ZT_REMAP_LINEAR_DEF(U8, Pl3, 1, 1, 1, 3, FixedPoint)
ZT_REMAP_LINEAR_DEF(U8, Pl4, 1, 1, 1, 4, FixedPoint)
ZT_REMAP_LINEAR_DEF(F32, Ch1, 4, 4, 1, 1, RowsFirst)
ZT_REMAP_LINEAR_DEF(F32, Ch3, 4, 12, 3, 1, Difference)
ZT_REMAP_LINEAR_DEF(F32, Ch4, 4, 16, 4, 1, Difference)
ZT_REMAP_LINEAR_DEF(F32, Ch3of4, 4, 16, 3, 1, Difference)
ZT_REMAP_LINEAR_DEF(F32, Pl3, 4, 4, 1, 3, Difference)
ZT_REMAP_LINEAR_DEF(F32, Pl4, 4, 4, 1, 4, Difference)
ZT_REMAP_LINEAR_DEF(U16, Ch1, 2, 2, 1, 1, RowsFirst)
ZT_REMAP_LINEAR_DEF(U16, Ch3, 2, 6, 3, 1, Difference)
ZT_REMAP_LINEAR_DEF(U16, Ch4, 2, 8, 4, 1, Difference)
ZT_REMAP_LINEAR_DEF(U16, Ch3of4, 2, 8, 3, 1, Difference)
ZT_REMAP_LINEAR_DEF(U16, Pl3, 2, 2, 1, 3, Difference)
ZT_REMAP_LINEAR_DEF(U16, Pl4, 2, 2, 1, 4, Difference)
#undef ZT_REMAP_LINEAR_DEF
