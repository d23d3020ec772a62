// Lagrange cubic interior kernels of resize by factor, one tier
// (ZT_RSZ_TIER), with their row passes: the cubic through the taps at -1, 0,
// 1, 2 in Newton form at each coordinate's fraction, in single precision.
// The vector forms (four channels of a pixel, or four columns or elements in
// the cores) and the scalar forms of the outer passes group their operations
// differently; each position of a row keeps the form of its position.
#include <bit>
#include <cstddef>
#include <type_traits>

#include "primitives/resize/kernels/resize_work_rows.h"
#include "primitives/tiers/resize_interior/resize_interior_tiers.h"
#include "primitives/tiers/resize_interior/resize_interior_vectors.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_RESIZE_LAGRANGE ZT_RSZ_T(resize_lagrange)
namespace ZT_NS_RESIZE_LAGRANGE {
namespace {

// One unit in the last place below the correctly rounded third.
inline constexpr float kThird = std::bit_cast<float>(0x3EAAAAAAu);
inline constexpr float kHalfUp = std::bit_cast<float>(0x3F000002u);
inline constexpr double kHalfUpDouble = 0.5000001;

struct VectorCoefficients {
  __m128 a, b, c;
};

// a = t + 1, b = (t x 0.5) x a, c = ((t - 1) x K) x b; the float plane core
// forms c = (t - 1) x (b x K).
template <bool FloatPlaneCore = false>
inline VectorCoefficients MakeVector(__m128 t) {
  const __m128 one = _mm_set1_ps(1.0f);
  VectorCoefficients k;
  k.a = _mm_add_ps(t, one);
  k.b = _mm_mul_ps(_mm_mul_ps(t, _mm_set1_ps(0.5f)), k.a);
  if constexpr (FloatPlaneCore)
    k.c = _mm_mul_ps(_mm_sub_ps(t, one), _mm_mul_ps(k.b, _mm_set1_ps(kThird)));
  else
    k.c = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(t, one), _mm_set1_ps(kThird)), k.b);
  return k;
}

inline __m128 VectorAcross(__m128 p0, __m128 p1, __m128 p2, __m128 p3, const VectorCoefficients& k) {
  const __m128 d1 = _mm_sub_ps(p1, p0);
  const __m128 d2 = _mm_sub_ps(_mm_sub_ps(p2, p1), d1);
  const __m128 d3 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(p3, p2), p2), _mm_sub_ps(p1, d2));
  return _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(k.a, d1)), _mm_add_ps(_mm_mul_ps(k.b, d2), _mm_mul_ps(k.c, d3)));
}

inline __m128 VectorDown(__m128 p0, __m128 p1, __m128 p2, __m128 p3, const VectorCoefficients& k) {
  const __m128 d1 = _mm_sub_ps(p1, p0);
  const __m128 d2 = _mm_sub_ps(_mm_sub_ps(p2, p1), d1);
  const __m128 d3 = _mm_add_ps(_mm_sub_ps(p3, d2), _mm_sub_ps(_mm_sub_ps(p1, p2), p2));
  return _mm_add_ps(_mm_add_ps(p0, _mm_mul_ps(k.a, d1)), _mm_add_ps(_mm_mul_ps(k.b, d2), _mm_mul_ps(k.c, d3)));
}

struct ScalarCoefficients {
  float a, b, c;
};

// a = 1 + t, b = (t x a) x 0.5, c = ((t - 1) x b) / 3.
inline ScalarCoefficients MakeScalar(float t) {
  ScalarCoefficients k;
  k.a = 1.0f + t;
  k.b = (t * k.a) * 0.5f;
  k.c = ((t - 1.0f) * k.b) / 3.0f;
  return k;
}

inline float ScalarAcross(float p0, float p1, float p2, float p3, const ScalarCoefficients& k) {
  const float d1 = p1 - p0;
  const float d2 = (p2 - p1) - d1;
  const float d3 = (((p1 - p2) - p2) + p3) - d2;
  return ((p0 + k.c * d3) + k.b * d2) + k.a * d1;
}

inline float ScalarDown(float p0, float p1, float p2, float p3, const ScalarCoefficients& k) {
  const float d1 = p1 - p0;
  const float d2 = (p2 - p1) - d1;
  const float d3 = (((p3 - p2) - p2) + p1) - d2;
  return ((p0 + k.c * d3) + k.b * d2) + k.a * d1;
}

// The float three-of-four vertical form.
inline float Ch3of4Down(float p0, float p1, float p2, float p3, const ScalarCoefficients& k) {
  const float d1 = p1 - p0;
  const float d2 = (p2 - d1) - p1;
  const float d3 = (((p3 - d2) - p2) - p2) + p1;
  return ((k.c * d3 + k.b * d2) + k.a * d1) + p0;
}

template <typename T>
inline float AsFloat(T v) {
  return static_cast<float>(v);
}

// ---- horizontal passes ---------------------------------------------------

template <typename T>
void LagrangeHorizontalPassCh4(const T* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                               const float* columnFractions, float* rowBuffer) {
  for (int32_t x = 0; x < dstWidth; ++x) {
    const T* p = srcRow + columnOffsets[x];
    const VectorCoefficients k = MakeVector(_mm_set1_ps(columnFractions[x]));
    _mm_store_ps(rowBuffer + 4 * x, VectorAcross(Load4(p - 4), Load4(p), Load4(p + 4), Load4(p + 8), k));
  }
}

template <typename T>
void LagrangeHorizontalPassCh3(const T* srcRow, int32_t dstWidth, int32_t pixelChannels, const int32_t* columnOffsets,
                               const float* columnFractions, float* rowBuffer) {
  for (int32_t x = 0; x < dstWidth; ++x) {
    const T* p = srcRow + columnOffsets[x];
    const VectorCoefficients k = MakeVector(_mm_set1_ps(columnFractions[x]));
    const __m128 r = pixelChannels == 4 ? VectorAcross(Load4(p - 4), Load4(p), Load4(p + 4), Load4(p + 8), k)
                                        : VectorAcross(Load4(p - 3), Load4(p), Load4(p + 3), Load3(p + 6), k);
    Store3(rowBuffer + 3 * x, r);
  }
}

// The core takes the first multiple of four columns, four at a time: the
// four taps of each column are one load, transposed into one vector a tap.
template <typename T>
void LagrangeHorizontalPassCh1Core(const T* srcRow, int32_t count, const int32_t* columnOffsets,
                                   const float* columnFractions, float* rowBuffer) {
  constexpr bool floatCore = std::is_same_v<T, float>;
  for (int32_t x = 0; x < count; x += 4) {
    __m128 p0 = Load4(srcRow + columnOffsets[x] - 1);
    __m128 p1 = Load4(srcRow + columnOffsets[x + 1] - 1);
    __m128 p2 = Load4(srcRow + columnOffsets[x + 2] - 1);
    __m128 p3 = Load4(srcRow + columnOffsets[x + 3] - 1);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    const VectorCoefficients k = MakeVector<floatCore>(_mm_load_ps(columnFractions + x));
    _mm_store_ps(rowBuffer + x, VectorAcross(p0, p1, p2, p3, k));
  }
}

template <typename T>
void LagrangeHorizontalPassCh1(const T* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                               const float* columnFractions, float* rowBuffer) {
  const int32_t m = dstWidth & ~3;
  if (m >= 4) LagrangeHorizontalPassCh1Core<T>(srcRow, m, columnOffsets, columnFractions, rowBuffer);
  for (int32_t x = m; x < dstWidth; ++x) {
    const T* p = srcRow + columnOffsets[x];
    const ScalarCoefficients k = MakeScalar(columnFractions[x]);
    rowBuffer[x] = ScalarAcross(AsFloat(p[-1]), AsFloat(p[0]), AsFloat(p[1]), AsFloat(p[2]), k);
  }
}

// ---- vertical passes -----------------------------------------------------

// Core conversion: + 0.5000001 in single precision, truncation, saturation.
template <typename T>
struct CoreStore;

template <>
struct CoreStore<uint8_t> {
  static __m128i Convert(__m128 v) {
    __m128i n = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(kHalfUp)));
    n = _mm_packs_epi32(n, n);
    return _mm_packus_epi16(n, n);
  }
  static void Four(uint8_t* d, __m128 v) { StoreScalar<int32_t>(d, _mm_cvtsi128_si32(Convert(v))); }
};

template <>
struct CoreStore<uint16_t> {
  static __m128i Convert(__m128 v) {
    __m128i n = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(kHalfUp)));
    n = _mm_andnot_si128(_mm_srai_epi32(n, 31), n);  // negative results become 0
    n = _mm_sub_epi32(n, _mm_set1_epi32(32768));
    return _mm_add_epi16(_mm_packs_epi32(n, n), _mm_set1_epi16(-32768));
  }
  static void Four(uint16_t* d, __m128 v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), Convert(v)); }
};

template <>
struct CoreStore<float> {
  static void Four(float* d, __m128 v) { _mm_storeu_ps(d, v); }
};

// Outer conversion: widened to double, + 0.5000001, truncation, saturation.
template <typename T>
inline T ScalarStore(float v) {
  if constexpr (std::is_same_v<T, float>) {
    return v;
  } else {
    const int32_t n = _mm_cvttsd_si32(_mm_set_sd(static_cast<double>(v) + kHalfUpDouble));
    constexpr int32_t top = std::is_same_v<T, uint8_t> ? 255 : 65535;
    return static_cast<T>(n < 0 ? 0 : n > top ? top : n);
  }
}

template <typename T>
void LagrangeVerticalPassCore(T* dstRow, int32_t count, float rowFraction, const float* r0, const float* r1,
                              const float* r2, const float* r3) {
  const VectorCoefficients k = MakeVector(_mm_set1_ps(rowFraction));
  for (int32_t i = 0; i < count; i += 4)
    CoreStore<T>::Four(
        dstRow + i, VectorDown(_mm_load_ps(r0 + i), _mm_load_ps(r1 + i), _mm_load_ps(r2 + i), _mm_load_ps(r3 + i), k));
}

template <typename T>
void LagrangeVerticalPass(T* dstRow, int32_t count, float rowFraction, const float* r0, const float* r1,
                          const float* r2, const float* r3) {
  const int32_t m = count & ~3;
  if (m >= 4) LagrangeVerticalPassCore<T>(dstRow, m, rowFraction, r0, r1, r2, r3);
  const ScalarCoefficients k = MakeScalar(rowFraction);
  for (int32_t i = m; i < count; ++i) dstRow[i] = ScalarStore<T>(ScalarDown(r0[i], r1[i], r2[i], r3[i], k));
}

// Value i goes to element 4 (i div 3) + (i mod 3); element 3 stays.
template <typename T>
void LagrangeVerticalPassCh3of4Core(T* dstRow, int32_t count, float rowFraction, const float* r0, const float* r1,
                                    const float* r2, const float* r3) {
  const VectorCoefficients k = MakeVector(_mm_set1_ps(rowFraction));
  for (int32_t i = 0; i < count; i += 4) {
    T four[4];
    CoreStore<T>::Four(
        four, VectorDown(_mm_load_ps(r0 + i), _mm_load_ps(r1 + i), _mm_load_ps(r2 + i), _mm_load_ps(r3 + i), k));
    for (int32_t j = 0; j < 4; ++j) dstRow[4 * ((i + j) / 3) + (i + j) % 3] = four[j];
  }
}

template <typename T>
void LagrangeVerticalPassCh3of4(T* dstRow, int32_t dstWidth, float rowFraction, const float* r0, const float* r1,
                                const float* r2, const float* r3) {
  const int32_t n = 3 * dstWidth;
  if constexpr (std::is_same_v<T, float>) {
    const ScalarCoefficients k = MakeScalar(rowFraction);
    for (int32_t p = 0; p < dstWidth; ++p) {
#if ZT_RSZ_TIER == 1
      for (int c = 0; c < 3; ++c)
        dstRow[4 * p + c] = Ch3of4Down(r0[3 * p + c], r1[3 * p + c], r2[3 * p + c], r3[3 * p + c], k);
#else
      const int32_t i = 3 * p;
      dstRow[4 * p] = Ch3of4Down(r0[i], r1[i], r2[i], r3[i], k);
      dstRow[4 * p + 1] = Ch3of4Down(r0[i + 1], r1[i + 1], r2[i + 1], r3[i + 1], k);
      dstRow[4 * p + 2] = Ch3of4Down(r0[i + 2], r1[i + 2], r2[i + 2], r3[i + 2], k);
#endif
    }
  } else {
    const int32_t m = n & ~3;
    if (m >= 4) LagrangeVerticalPassCh3of4Core<T>(dstRow, m, rowFraction, r0, r1, r2, r3);
    const ScalarCoefficients k = MakeScalar(rowFraction);
    for (int32_t i = m; i < n; ++i)
      dstRow[4 * (i / 3) + i % 3] = ScalarStore<T>(ScalarDown(r0[i], r1[i], r2[i], r3[i], k));
  }
}

template <typename T>
void CubicByFactorRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                       const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowFractions,
                       const float* columnFractions, float* b0, float* b1, float* b2, float* b3, int32_t pixelStride,
                       int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  auto filter = [&](int32_t offset, float* out) {
    const T* row = s + offset;
    if (plane)
      LagrangeHorizontalPassCh1<T>(row, width, columnOffsets, columnFractions, out);
    else if (channels == 3)
      LagrangeHorizontalPassCh3<T>(row, width, pixelStride, columnOffsets, columnFractions, out);
    else
      LagrangeHorizontalPassCh4<T>(row, width, columnOffsets, columnFractions, out);
  };
  CubicRing ring(b0, b1, b2, b3, rowOffsets[0], srcStep, filter);
  for (int32_t y = 0; y < height; ++y) {
    ring.MoveTo(rowOffsets[y]);
    float* const* r = ring.Rows();
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    if (plane)
      LagrangeVerticalPass<T>(out, width, rowFractions[y], r[0], r[1], r[2], r[3]);
    else if (pixelStride == channels)
      LagrangeVerticalPass<T>(out, width * channels, rowFractions[y], r[0], r[1], r[2], r[3]);
    else
      LagrangeVerticalPassCh3of4<T>(out, width, rowFractions[y], r[0], r[1], r[2], r[3]);
  }
}

}  // namespace
}  // namespace ZT_NS_RESIZE_LAGRANGE

#define ZT_RSZ_LAGRANGE_MEMBERS(Type, T)                                                                              \
  ZT_DECLARE_CUBIC_PACKED(ZT_RSZ_T(ResizeCubicRowsPackedByFactor##Type)) {                                            \
    ZT_RSZ_T(resize_lagrange)::CubicByFactorRows<T>(src, dst, srcStep, dstStep, width, height, rowOffsets,            \
                                                    columnOffsets, rowWeights, columnWeights, rowBuffer0, rowBuffer1, \
                                                    rowBuffer2, rowBuffer3, pixelStride, channels, false);            \
  }                                                                                                                   \
  ZT_DECLARE_CUBIC_PLANE(ZT_RSZ_T(ResizeCubicRowsPlaneByFactor##Type)) {                                              \
    ZT_RSZ_T(resize_lagrange)::CubicByFactorRows<T>(src, dst, srcStep, dstStep, width, height, rowOffsets,            \
                                                    columnOffsets, rowWeights, columnWeights, rowBuffer0, rowBuffer1, \
                                                    rowBuffer2, rowBuffer3, 1, 1, true);                              \
  }

ZT_RSZ_LAGRANGE_MEMBERS(U8, uint8_t)
ZT_RSZ_LAGRANGE_MEMBERS(U16, uint16_t)
ZT_RSZ_LAGRANGE_MEMBERS(F32, float)
#undef ZT_RSZ_LAGRANGE_MEMBERS
#undef ZT_NS_RESIZE_LAGRANGE
