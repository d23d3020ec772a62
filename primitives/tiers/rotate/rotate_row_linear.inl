// Linear row kernels of one vector tier (ZT_ROTATE_TIER): each destination
// pixel of a span is blended from the 2 x 2 source pixels around its mapped
// position. 8-bit samples blend with 14-bit fixed-point weights; 16-bit and
// float samples in single precision, the one-channel members in their own
// order of operations. Every tier runs the same arithmetic, so tiers 1 to 5
// give the same pixels; the reference kernels blend in double precision and
// may differ from them in the last unit.
#include <emmintrin.h>
#if ZT_ROTATE_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "primitives/rotate/rotate_layout.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_ROTATE_ROW_LINEAR ZT_ROTATE_T(rotate_row_linear)
namespace ZT_NS_ROTATE_ROW_LINEAR {
namespace {

enum Blend { FixedPoint, RowsFirst, ColumnsFirst, Difference };

int32_t Truncate(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }

// Nearest integer, ties to even (the default rounding mode).
int32_t RoundEven(double x) { return _mm_cvtsd_si32(_mm_set_sd(x)); }
int32_t RoundEven(float x) { return _mm_cvtss_si32(_mm_set_ss(x)); }

template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <typename T>
void Store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

// One 8-bit pixel of three or four elements blended with the fixed-point
// arithmetic of the scalar form, its elements side by side: pmaddwd forms
// each row's p0 * (16384 - wx) + p1 * wx, then t * (16384 - wy) + b * wy.
// Each source row's two pixels are read as exactly their bytes (6 or 8),
// the pixels the scalar form reads. Weights outside 0..16384 (positions a
// little outside the clamped cell) leave the pixel to the scalar form;
// inside it every sum is exact in 32 bits and the result lies in 0..255.
template <int32_t PixelBytes>
inline __m128i LoadTwoPixels(const unsigned char* p) {
  if constexpr (PixelBytes == 4) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  } else {
    uint32_t first;
    uint16_t rest;
    std::memcpy(&first, p, 4);
    std::memcpy(&rest, p + 4, 2);
    return _mm_insert_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(first)), rest, 2);
  }
}

template <int32_t PixelBytes>
inline bool BlendPixelBytes(const unsigned char* s0, const unsigned char* s1, int32_t wx, int32_t wy, __m128i* out) {
  if (static_cast<uint32_t>(wx) > 16384u || static_cast<uint32_t>(wy) > 16384u) return false;
  const __m128i top = LoadTwoPixels<PixelBytes>(s0), bottom = LoadTwoPixels<PixelBytes>(s1);
  // Element e of the left and of the right pixel as one 16-bit pair.
#if ZT_ROTATE_TIER >= 3
  constexpr char P = PixelBytes;
  const __m128i pairs = _mm_setr_epi8(0, -1, P, -1, 1, -1, P + 1, -1, 2, -1, P + 2, -1, 3, -1, P + 3, -1);
  const __m128i a = _mm_shuffle_epi8(top, pairs), b = _mm_shuffle_epi8(bottom, pairs);
#else
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_unpacklo_epi8(_mm_unpacklo_epi8(top, _mm_srli_si128(top, PixelBytes)), zero);
  const __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi8(bottom, _mm_srli_si128(bottom, PixelBytes)), zero);
#endif
  const __m128i wxs = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(wx) << 16) | uint32_t(16384 - wx)));
  const __m128i wys = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(wy) << 16) | uint32_t(16384 - wy)));
  const __m128i t = _mm_srai_epi32(_mm_madd_epi16(a, wxs), 8);
  const __m128i u = _mm_srai_epi32(_mm_madd_epi16(b, wxs), 8);
  const __m128i tu = _mm_packs_epi32(t, u);  // each at most 16320
  const __m128i v = _mm_madd_epi16(_mm_unpacklo_epi16(tu, _mm_srli_si128(tu, 8)), wys);
  const __m128i r = _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(524288)), 20);
  *out = _mm_packus_epi16(_mm_packs_epi32(r, r), r);
  return true;
}

// Up to four elements of one 16-bit or float pixel as four floats, from
// exactly the pixel's bytes (lanes past the pixel are zero).
template <typename T, int32_t Count>
inline __m128 LoadElements(const unsigned char* p) {
  if constexpr (std::is_floating_point_v<T>) {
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
// keep the low 16 bits of the value rounded to even, as the scalar cast does.
template <typename T, int32_t Elements, int32_t PixelBytes>
inline void BlendElements(const unsigned char* s0, const unsigned char* s1, float gx, float gy, unsigned char* d) {
  constexpr int32_t Loaded = PixelBytes / int32_t(sizeof(T)) >= 4 ? 4 : Elements;
  const __m128 p00 = LoadElements<T, Loaded>(s0), p01 = LoadElements<T, Loaded>(s0 + PixelBytes);
  const __m128 p10 = LoadElements<T, Loaded>(s1), p11 = LoadElements<T, Loaded>(s1 + PixelBytes);
  const __m128 fx = _mm_set1_ps(gx), fy = _mm_set1_ps(gy);
  const __m128 t = _mm_add_ps(p00, _mm_mul_ps(fx, _mm_sub_ps(p01, p00)));
  const __m128 b = _mm_add_ps(p10, _mm_mul_ps(fx, _mm_sub_ps(p11, p10)));
  const __m128 v = _mm_add_ps(t, _mm_mul_ps(fy, _mm_sub_ps(b, t)));
  if constexpr (std::is_floating_point_v<T>) {
    float out[4];
    _mm_storeu_ps(out, v);
    std::memcpy(d, out, Elements * 4);
  } else {
    const __m128i r = _mm_cvtps_epi32(v);
    // The low 16 bits of each lane, sign-extended so that the signed pack keeps them.
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(r, 16), 16);
    const __m128i words = _mm_packs_epi32(low, low);
    uint16_t out[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
    std::memcpy(d, out, Elements * 2);
  }
}

template <typename T, int32_t Layout>
void LinearRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow, int32_t lastRow,
                const RowSpan* spans, const double* inverse, int32_t srcMaxX, int32_t srcMaxY) {
  constexpr bool Planar = RotateLayoutIsPlanar(Layout);
  constexpr int32_t Channels = RotateLayoutChannels(Layout);
  constexpr int32_t Planes = Planar ? Channels : 1;
  // Elements blended a pixel in each plane.
  constexpr int32_t Elements = Planar ? 1 : Layout == RotateLayoutAC4 ? 3 : Channels;
  constexpr ptrdiff_t E = sizeof(T);
  constexpr ptrdiff_t PixelBytes = Planar ? E : E * Channels;
  constexpr Blend Mode = sizeof(T) == 1                ? FixedPoint
                         : Layout != RotateLayoutC1    ? Difference
                         : std::is_floating_point_v<T> ? RowsFirst
                                                       : ColumnsFirst;

  const unsigned char* source[Planes];
  unsigned char* row[Planes];
  for (int32_t p = 0; p < Planes; ++p) {
    source[p] = Planar ? static_cast<const unsigned char* const*>(src)[p] : static_cast<const unsigned char*>(src);
    row[p] = Planar ? static_cast<unsigned char* const*>(dst)[p] : static_cast<unsigned char*>(dst);
  }
  const ptrdiff_t step = srcStep;
  const double c0 = inverse[0], c1 = inverse[1], c2 = inverse[2];
  const double c3 = inverse[3], c4 = inverse[4], c5 = inverse[5];
  double bx = firstRow * c1 + c2, by = firstRow * c4 + c5;
  for (int32_t y = firstRow, r = 0; y <= lastRow; ++y, ++r) {
    const int32_t xFirst = spans[r].first, xLast = spans[r].last;
    if (xLast >= xFirst) {
      double px = xFirst * c0 + bx, py = xFirst * c3 + by;
      for (int32_t x = xFirst; x <= xLast; ++x) {
        int32_t ix = Truncate(px), iy = Truncate(py);
        if (ix == srcMaxX) ix = srcMaxX - 1;
        if (iy == srcMaxY) iy = srcMaxY - 1;
        const double fx = px - ix, fy = py - iy;
        const ptrdiff_t at = iy * step + ix * PixelBytes;
        for (int32_t p = 0; p < Planes; ++p) {
          const unsigned char* s0 = source[p] + at;
          const unsigned char* s1 = s0 + step;
          unsigned char* d = row[p] + x * PixelBytes;
          if constexpr (Mode == FixedPoint) {
            const int32_t wx = RoundEven(fx * 16384.0), wy = RoundEven(fy * 16384.0);
            if constexpr (!Planar && Channels >= 3) {
              __m128i v;
              if (BlendPixelBytes<int32_t(PixelBytes)>(s0, s1, wx, wy, &v)) {
                const int32_t bytes = _mm_cvtsi128_si32(v);
                std::memcpy(d, &bytes, Elements);
                continue;
              }
            }
            for (int32_t e = 0; e < Elements; ++e) {
              const int32_t p00 = s0[e], p01 = s0[e + PixelBytes], p10 = s1[e], p11 = s1[e + PixelBytes];
              const int32_t t = (p00 * (16384 - wx) + p01 * wx) >> 8;
              const int32_t b = (p10 * (16384 - wx) + p11 * wx) >> 8;
              d[e] = static_cast<uint8_t>((t * (16384 - wy) + b * wy + 524288) >> 20);
            }
          } else {
            const float gx = static_cast<float>(fx), gy = static_cast<float>(fy);
            if constexpr (Mode == Difference && !Planar) {
              BlendElements<T, Elements, int32_t(PixelBytes)>(s0, s1, gx, gy, d);
              continue;
            }
            const float hx = 1.0f - gx, hy = 1.0f - gy;
            for (int32_t e = 0; e < Elements; ++e) {
              const float p00 = static_cast<float>(Load<T>(s0 + e * E));
              const float p01 = static_cast<float>(Load<T>(s0 + e * E + PixelBytes));
              const float p10 = static_cast<float>(Load<T>(s1 + e * E));
              const float p11 = static_cast<float>(Load<T>(s1 + e * E + PixelBytes));
              float v;
              if constexpr (Mode == RowsFirst) {
                const float t = p00 * hx + p01 * gx, b = p10 * hx + p11 * gx;
                v = t * hy + b * gy;
              } else if constexpr (Mode == ColumnsFirst) {
                const float l = p00 * hy + p10 * gy, rr = p01 * hy + p11 * gy;
                v = l * hx + rr * gx;
              } else {
                const float t = p00 + gx * (p01 - p00), b = p10 + gx * (p11 - p10);
                v = t + gy * (b - t);
              }
              if constexpr (std::is_floating_point_v<T>)
                Store<T>(d + e * E, v);
              else
                Store<T>(d + e * E, static_cast<T>(RoundEven(v)));
            }
          }
        }
        px += c0;
        py += c3;
      }
    }
    bx += c1;
    by += c4;
    for (int32_t p = 0; p < Planes; ++p) row[p] += dstStep;
  }
}

}  // namespace
}  // namespace ZT_NS_ROTATE_ROW_LINEAR

#define ZT_ROTATE_LINEAR_DEF(name, T, layout)                                                                   \
  void ZT_ROTATE_T(name)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t firstRow,        \
                         int32_t lastRow, const RowSpan* spans, const double* inverse, int32_t srcMaxX,         \
                         int32_t srcMaxY, void*) {                                                              \
    ZT_ROTATE_T(rotate_row_linear)::LinearRows<T, layout>(src, dst, srcStep, dstStep, firstRow, lastRow, spans, \
                                                          inverse, srcMaxX, srcMaxY);                           \
  }
#define ZT_ROTATE_LINEAR_TYPE(Type, T)                                    \
  ZT_ROTATE_LINEAR_DEF(RotateRowLinear##Type##Ch1, T, RotateLayoutC1)     \
  ZT_ROTATE_LINEAR_DEF(RotateRowLinear##Type##Ch3, T, RotateLayoutC3)     \
  ZT_ROTATE_LINEAR_DEF(RotateRowLinear##Type##Ch3of4, T, RotateLayoutAC4) \
  ZT_ROTATE_LINEAR_DEF(RotateRowLinear##Type##Pl3, T, RotateLayoutP3)     \
  ZT_ROTATE_LINEAR_DEF(RotateRowLinear##Type##Ch4, T, RotateLayoutC4)     \
  ZT_ROTATE_LINEAR_DEF(RotateRowLinear##Type##Pl4, T, RotateLayoutP4)
ZT_ROTATE_LINEAR_TYPE(U8, uint8_t)
ZT_ROTATE_LINEAR_TYPE(F32, float)
ZT_ROTATE_LINEAR_TYPE(U16, uint16_t)
#undef ZT_ROTATE_LINEAR_TYPE
#undef ZT_ROTATE_LINEAR_DEF
#undef ZT_NS_ROTATE_ROW_LINEAR
