// Weight-table cubic interior kernels of one tier (ZT_RSZ_TIER) with their
// row passes: four float weights per column and per row, every product and
// sum rounded to single precision in the pair grouping of the passes, and
// the vertical results rounded to nearest with ties to even (the vector
// unit's default mode) and saturated. The one-plane kernels of U8, F32 and
// S16 are a single build for both tiers (compiled with the tier-1 flags).
#include <cstddef>

#include "primitives/resize/kernels/resize_work_rows.h"
#include "primitives/tiers/resize_interior/resize_interior_tiers.h"
#include "primitives/tiers/resize_interior/resize_interior_vectors.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_RESIZE_CUBIC ZT_RSZ_T(resize_cubic)
namespace ZT_NS_RESIZE_CUBIC {
namespace {

// The four weights of an entry, each over all four lanes. Tier 1 spreads the
// loaded entry by shuffles, tier 2 broadcasts each weight from memory.
struct Spread {
  __m128 w0, w1, w2, w3;
};

inline Spread SpreadWeights(const float* entry) {
#if ZT_RSZ_TIER == 1
  const __m128 w = _mm_loadu_ps(entry);
  return {_mm_shuffle_ps(w, w, 0x00), _mm_shuffle_ps(w, w, 0x55), _mm_shuffle_ps(w, w, 0xAA),
          _mm_shuffle_ps(w, w, 0xFF)};
#else
  return {_mm_set1_ps(entry[0]), _mm_set1_ps(entry[1]), _mm_set1_ps(entry[2]), _mm_set1_ps(entry[3])};
#endif
}

// (a0 w0 + a3 w3) + (a1 w1 + a2 w2), lane by lane.
inline __m128 CubicAcross(__m128 a0, __m128 a1, __m128 a2, __m128 a3, const Spread& w) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, w.w0), _mm_mul_ps(a3, w.w3)),
                    _mm_add_ps(_mm_mul_ps(a1, w.w1), _mm_mul_ps(a2, w.w2)));
}

template <typename T>
void CubicHorizontalPassCh4(const T* srcRow, int32_t dstWidth, const int32_t* columnOffsets, const float* columnWeights,
                            float* rowBuffer) {
  for (int32_t x = 0; x < dstWidth; ++x) {
    const T* p = srcRow + columnOffsets[x];
    const __m128 r =
        CubicAcross(Load4(p - 4), Load4(p), Load4(p + 4), Load4(p + 8), SpreadWeights(columnWeights + 4 * x));
    _mm_store_ps(rowBuffer + 4 * x, r);
  }
}

// Three-element pixels: the last tap is read as exactly its three elements.
template <typename T>
void CubicHorizontalPassCh3(const T* srcRow, int32_t dstWidth, int32_t pixelChannels, const int32_t* columnOffsets,
                            const float* columnWeights, float* rowBuffer) {
  if (pixelChannels == 3) {
    for (int32_t x = 0; x < dstWidth; ++x) {
      const T* p = srcRow + columnOffsets[x];
      Store3(rowBuffer + 3 * x,
             CubicAcross(Load4(p - 3), Load4(p), Load4(p + 3), Load3(p + 6), SpreadWeights(columnWeights + 4 * x)));
    }
  } else {
    for (int32_t x = 0; x < dstWidth; ++x) {
      const T* p = srcRow + columnOffsets[x];
      Store3(rowBuffer + 3 * x,
             CubicAcross(Load4(p - 4), Load4(p), Load4(p + 4), Load4(p + 8), SpreadWeights(columnWeights + 4 * x)));
    }
  }
}

// One plane: the four taps of a column are consecutive, so a column's four
// products form one vector. Groups of four columns add (q0 + q1) + (q2 + q3)
// after a transpose; the columns left over add (q0 + q2) + (q1 + q3).
template <typename T>
void CubicHorizontalPassCh1(const T* srcRow, int32_t dstWidth, const int32_t* columnOffsets, const float* columnWeights,
                            float* rowBuffer) {
  auto products = [&](int32_t x) {
    return _mm_mul_ps(Load4(srcRow + columnOffsets[x] - 1), _mm_load_ps(columnWeights + 4 * x));
  };
  int32_t x = 0;
  for (; x + 4 <= dstWidth; x += 4) {
    __m128 q0 = products(x), q1 = products(x + 1), q2 = products(x + 2), q3 = products(x + 3);
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    _mm_store_ps(rowBuffer + x, _mm_add_ps(_mm_add_ps(q0, q1), _mm_add_ps(q2, q3)));
  }
  for (; x < dstWidth; ++x) {
    const __m128 q = products(x);
    const __m128 s = _mm_add_ps(q, _mm_movehl_ps(q, q));
    _mm_store_ss(rowBuffer + x, _mm_add_ss(s, _mm_shuffle_ps(s, s, 0x55)));
  }
}

// (r0 w0 + r1 w1) + (r2 w2 + r3 w3).
inline __m128 CubicDown(__m128 r0, __m128 r1, __m128 r2, __m128 r3, const Spread& w) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(r0, w.w0), _mm_mul_ps(r1, w.w1)),
                    _mm_add_ps(_mm_mul_ps(r2, w.w2), _mm_mul_ps(r3, w.w3)));
}

// Four filtered values to four samples: nearest, ties to even, saturated.
// The 16-bit unsigned saturation goes through the signed range and back.
template <typename T>
struct CubicStore;

template <>
struct CubicStore<uint8_t> {
  static void Four(uint8_t* d, __m128 v) {
    __m128i n = _mm_cvtps_epi32(v);
    n = _mm_packs_epi32(n, n);
    StoreScalar<int32_t>(d, _mm_cvtsi128_si32(_mm_packus_epi16(n, n)));
  }
  static uint8_t One(__m128 v) {
    const int32_t n = _mm_cvtss_si32(v);
    return static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
  }
};

template <>
struct CubicStore<uint16_t> {
  static void Four(uint16_t* d, __m128 v) {
    const __m128i bias = _mm_set1_epi32(32768);
    __m128i n = _mm_sub_epi32(_mm_cvtps_epi32(v), bias);
    n = _mm_add_epi16(_mm_packs_epi32(n, n), _mm_set1_epi16(-32768));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), n);
  }
  static uint16_t One(__m128 v) {
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(_mm_cvtss_si32(v)) - 32768u);
    return static_cast<uint16_t>((n < -32768 ? -32768 : n > 32767 ? 32767 : n) + 32768);
  }
};

template <>
struct CubicStore<int16_t> {
  static void Four(int16_t* d, __m128 v) {
    const __m128i n = _mm_cvtps_epi32(v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packs_epi32(n, n));
  }
  static int16_t One(__m128 v) {
    const int32_t n = _mm_cvtss_si32(v);
    return static_cast<int16_t>(n < -32768 ? -32768 : n > 32767 ? 32767 : n);
  }
};

template <>
struct CubicStore<float> {
  static void Four(float* d, __m128 v) { _mm_storeu_ps(d, v); }
  static float One(__m128 v) { return _mm_cvtss_f32(v); }
};

template <typename T>
void CubicVerticalPass(T* dstRow, int32_t count, const float* tapWeights, const float* r0, const float* r1,
                       const float* r2, const float* r3) {
  const Spread w = SpreadWeights(tapWeights);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4)
    CubicStore<T>::Four(
        dstRow + i, CubicDown(_mm_load_ps(r0 + i), _mm_load_ps(r1 + i), _mm_load_ps(r2 + i), _mm_load_ps(r3 + i), w));
  for (; i < count; ++i)
    dstRow[i] = CubicStore<T>::One(
        CubicDown(_mm_load_ss(r0 + i), _mm_load_ss(r1 + i), _mm_load_ss(r2 + i), _mm_load_ss(r3 + i), w));
}

// Value j goes to element 4 (j div 3) + (j mod 3); element 3 of a pixel is
// never written.
template <typename T>
void CubicVerticalPassCh3of4(T* dstRow, int32_t dstWidth, const float* tapWeights, const float* r0, const float* r1,
                             const float* r2, const float* r3) {
  const Spread w = SpreadWeights(tapWeights);
  const int32_t n = 3 * dstWidth;
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    T four[4];
    CubicStore<T>::Four(
        four, CubicDown(_mm_load_ps(r0 + j), _mm_load_ps(r1 + j), _mm_load_ps(r2 + j), _mm_load_ps(r3 + j), w));
    for (int k = 0; k < 4; ++k) dstRow[4 * ((j + k) / 3) + (j + k) % 3] = four[k];
  }
  for (; j < n; ++j)
    dstRow[4 * (j / 3) + j % 3] = CubicStore<T>::One(
        CubicDown(_mm_load_ss(r0 + j), _mm_load_ss(r1 + j), _mm_load_ss(r2 + j), _mm_load_ss(r3 + j), w));
}

template <typename T>
void CubicRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
               const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,
               const float* columnWeights, float* b0, float* b1, float* b2, float* b3, int32_t pixelStride,
               int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  auto filter = [&](int32_t offset, float* out) {
    const T* row = s + offset;
    if (plane)
      CubicHorizontalPassCh1<T>(row, width, columnOffsets, columnWeights, out);
    else if (channels == 3)
      CubicHorizontalPassCh3<T>(row, width, pixelStride, columnOffsets, columnWeights, out);
    else
      CubicHorizontalPassCh4<T>(row, width, columnOffsets, columnWeights, out);
  };
  CubicRing ring(b0, b1, b2, b3, rowOffsets[0], srcStep, filter);
  for (int32_t y = 0; y < height; ++y) {
    ring.MoveTo(rowOffsets[y]);
    float* const* r = ring.Rows();
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const float* w = rowWeights + 4 * y;
    if (plane)
      CubicVerticalPass<T>(out, width, w, r[0], r[1], r[2], r[3]);
    else if (pixelStride == channels)
      CubicVerticalPass<T>(out, width * channels, w, r[0], r[1], r[2], r[3]);
    else
      CubicVerticalPassCh3of4<T>(out, width, w, r[0], r[1], r[2], r[3]);
  }
}

}  // namespace
}  // namespace ZT_NS_RESIZE_CUBIC

#define ZT_RSZ_CUBIC_PACKED(Type, T)                                                                                \
  ZT_DECLARE_CUBIC_PACKED(ZT_RSZ_T(ResizeCubicRowsPacked##Type)) {                                                  \
    ZT_RSZ_T(resize_cubic)::CubicRows<T>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets,      \
                                         rowWeights, columnWeights, rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, \
                                         pixelStride, channels, false);                                             \
  }
#define ZT_RSZ_CUBIC_PLANE(name, T)                                                                                    \
  ZT_DECLARE_CUBIC_PLANE(name) {                                                                                       \
    ZT_RSZ_T(resize_cubic)::CubicRows<T>(src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets,         \
                                         rowWeights, columnWeights, rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, 1, \
                                         1, true);                                                                     \
  }

ZT_RSZ_CUBIC_PACKED(U8, uint8_t)
ZT_RSZ_CUBIC_PACKED(U16, uint16_t)
ZT_RSZ_CUBIC_PACKED(F32, float)
ZT_RSZ_CUBIC_PACKED(S16, int16_t)
ZT_RSZ_CUBIC_PLANE(ZT_RSZ_T(ResizeCubicRowsPlaneU16), uint16_t)
#if ZT_RSZ_TIER == 1
ZT_RSZ_CUBIC_PLANE(ResizeCubicRowsPlaneU8_T1to2, uint8_t)
ZT_RSZ_CUBIC_PLANE(ResizeCubicRowsPlaneF32_T1to2, float)
ZT_RSZ_CUBIC_PLANE(ResizeCubicRowsPlaneS16_T1to2, int16_t)
#endif
#undef ZT_RSZ_CUBIC_PACKED
#undef ZT_RSZ_CUBIC_PLANE
#undef ZT_NS_RESIZE_CUBIC
