// Linear remap kernels of one vector tier (ZT_ROTATE_TIER), plain and within
// an acceptance rectangle; every tier runs the same code.
#include <emmintrin.h>
#if ZT_ROTATE_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "primitives/tiers/rotate/remap_linear_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_REMAP_LINEAR ZT_ROTATE_T(remap_linear)
namespace ZT_NS_REMAP_LINEAR {
namespace {

int32_t TruncateF(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }
int32_t RoundEvenF(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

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

// One 8-bit pixel of four elements (Samples of them written) blended with the
// fixed-point arithmetic of the scalar form, the elements side by side:
// pmaddwd forms each row's p0 * (16384 - wx) + p1 * wx, then
// t * (16384 - wy) + b * wy. Each source row's two pixels are one 8-byte
// load, the pixels the scalar form reads. Weights outside 0..16384 leave the
// pixel to the scalar form; inside it every sum is exact in 32 bits and the
// result lies in 0..255, so saturating or not gives the same bytes.
template <int32_t Samples>
inline bool BlendFourBytes(const unsigned char* s0, const unsigned char* s1, int32_t wx, int32_t wy, unsigned char* d) {
  if (static_cast<uint32_t>(wx) > 16384u || static_cast<uint32_t>(wy) > 16384u) return false;
  const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0));
  const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1));
#if ZT_ROTATE_TIER >= 3
  const __m128i pairs = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  const __m128i a = _mm_shuffle_epi8(top, pairs), b = _mm_shuffle_epi8(bottom, pairs);
#else
  const __m128i zero = _mm_setzero_si128();
  const __m128i t16 = _mm_unpacklo_epi8(top, zero), b16 = _mm_unpacklo_epi8(bottom, zero);
  const __m128i a = _mm_unpacklo_epi16(t16, _mm_srli_si128(t16, 8));
  const __m128i b = _mm_unpacklo_epi16(b16, _mm_srli_si128(b16, 8));
#endif
  const __m128i wxs = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(wx) << 16) | uint32_t(16384 - wx)));
  const __m128i wys = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(wy) << 16) | uint32_t(16384 - wy)));
  const __m128i t = _mm_srai_epi32(_mm_madd_epi16(a, wxs), 8);
  const __m128i u = _mm_srai_epi32(_mm_madd_epi16(b, wxs), 8);
  const __m128i tu = _mm_packs_epi32(t, u);  // each at most 16320
  const __m128i v = _mm_madd_epi16(_mm_unpacklo_epi16(tu, _mm_srli_si128(tu, 8)), wys);
  const __m128i r = _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(33)), 20);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), r));
  std::memcpy(d, &bytes, Samples);
  return true;
}

// Up to four elements of one 16-bit or float pixel as four floats, from
// exactly the pixel's bytes (lanes past the pixel are zero).
template <int32_t E, int32_t Count>
inline __m128 LoadElements(const unsigned char* p) {
  if constexpr (E == 4) {
    if constexpr (Count == 4) {
      return _mm_loadu_ps(reinterpret_cast<const float*>(p));
    } else {
      const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
      float last;
      std::memcpy(&last, p + 8, 4);
      return _mm_movelh_ps(low, _mm_set_ss(last));
    }
  } else {
    __m128i x;
    if constexpr (Count == 4) {
      x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    } else {
      uint32_t first;
      uint16_t rest;
      std::memcpy(&first, p, 4);
      std::memcpy(&rest, p + 4, 2);
      x = _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(first)), rest, 2);
    }
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(x, _mm_setzero_si128()));
  }
}

// The Difference blend of a pixel's elements side by side, each lane the
// scalar form's single-precision operations in its order; 16-bit results
// keep the low 16 bits of the value rounded to even, as Store does.
template <int32_t E, int32_t PixelBytes, int32_t Samples>
inline void BlendElements(const unsigned char* s0, const unsigned char* s1, float gx, float gy, unsigned char* d) {
  constexpr int32_t Loaded = PixelBytes / E >= 4 ? 4 : Samples;
  const __m128 p00 = LoadElements<E, Loaded>(s0), p01 = LoadElements<E, Loaded>(s0 + PixelBytes);
  const __m128 p10 = LoadElements<E, Loaded>(s1), p11 = LoadElements<E, Loaded>(s1 + PixelBytes);
  const __m128 fx = _mm_set1_ps(gx), fy = _mm_set1_ps(gy);
  const __m128 t = _mm_add_ps(p00, _mm_mul_ps(fx, _mm_sub_ps(p01, p00)));
  const __m128 b = _mm_add_ps(p10, _mm_mul_ps(fx, _mm_sub_ps(p11, p10)));
  const __m128 v = _mm_add_ps(t, _mm_mul_ps(fy, _mm_sub_ps(b, t)));
  if constexpr (E == 4) {
    float out[4];
    _mm_storeu_ps(out, v);
    std::memcpy(d, out, Samples * 4);
  } else {
    const __m128i r = _mm_cvtps_epi32(v);
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(r, 16), 16);
    uint16_t out[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(low, low));
    std::memcpy(d, out, Samples * 2);
  }
}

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
      unsigned char* d = (Planes > 1 ? static_cast<unsigned char* const*>(dst)[p] : static_cast<unsigned char*>(dst)) +
                         ptrdiff_t(i) * PixelBytes;
      if constexpr (Mode == FixedPoint || Mode == FixedPointSaturated) {
        const int32_t wx = Bounded ? RoundEvenF(fx * 16384.0f) : Weight(fx);
        const int32_t wy = Bounded ? RoundEvenF(fy * 16384.0f) : Weight(fy);
        if constexpr (PixelBytes == 4 && Planes == 1) {
          if (BlendFourBytes<Samples>(s0, s1, wx, wy, d)) continue;
        }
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
        if constexpr (Mode == Difference && Planes == 1 && Samples >= 3) {
          BlendElements<E, PixelBytes, Samples>(s0, s1, fx, fy, d);
          continue;
        }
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
}  // namespace ZT_NS_REMAP_LINEAR

#define ZT_REMAP_LINEAR_DEF(Type, Layout, E, pixelBytes, samples, planes, mode)                                        \
  void ZT_ROTATE_T(RemapLinear##Type##Layout)(ZT_REMAP_LINEAR_ARGS) {                                                  \
    using namespace ZT_ROTATE_T(remap_linear);                                                                         \
    RemapLinear<E, pixelBytes, samples, planes, mode, false>(src, srcStep, dst, xs, ys, count, 0, 0, srcMaxX,          \
                                                             srcMaxY);                                                 \
  }                                                                                                                    \
  void ZT_ROTATE_T(RemapLinearBounded##Type##Layout)(ZT_REMAP_LINEAR_BOUNDED_ARGS) {                                   \
    using namespace ZT_ROTATE_T(remap_linear);                                                                         \
    RemapLinear<E, pixelBytes, samples, planes, mode, true>(src, srcStep, dst, xs, ys, count, xMin, yMin, xMax, yMax); \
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
#undef ZT_NS_REMAP_LINEAR
