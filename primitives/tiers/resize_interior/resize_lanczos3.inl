// Lanczos-3 interior kernels of resize with shift, one tier (ZT_RSZ_TIER),
// with the row passes that the by-factor kernels share: six taps across and
// down, every product and sum rounded to single precision in the passes'
// groupings. The integer vertical passes add the single-precision
// 0.500000119 (signed results subtract it at or below zero), truncate and
// saturate; the float ones store the sum.
#include <bit>
#include <cstddef>
#include <type_traits>

#include "primitives/tiers/resize_interior/resize_interior_tiers.h"
#include "primitives/tiers/resize_interior/resize_interior_vectors.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_RESIZE_LANCZOS3 ZT_RSZ_T(resize_lanczos3)
namespace ZT_NS_RESIZE_LANCZOS3 {
namespace {

inline constexpr float kHalfUp = std::bit_cast<float>(0x3F000002u);

// Two consecutive samples in lanes 0 and 1 (lanes 2 and 3 zero).
inline __m128 Load2(const uint8_t* p) {
  const __m128i z = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(LoadScalar<uint16_t>(p)), z), z));
}
inline __m128 Load2(const uint16_t* p) {
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(LoadLow32(p), _mm_setzero_si128()));
}
inline __m128 Load2(const int16_t* p) {
  const __m128i v = LoadLow32(p);
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
inline __m128 Load2(const float* p) { return _mm_castsi128_ps(LoadLow64(p)); }

// ((p0 + p1) + (p2 + p3)) + (p4 + p5) over the channels of one pixel, the
// tap pixels d elements apart, the last one read by `last`.
template <typename T, typename Last>
inline __m128 SixTapsAcross(const T* centre, int32_t d, const float* w, Last last) {
  const __m128 p0 = _mm_mul_ps(Load4(centre - 2 * d), Broadcast(w[0]));
  const __m128 p1 = _mm_mul_ps(Load4(centre - d), Broadcast(w[1]));
  const __m128 p2 = _mm_mul_ps(Load4(centre), Broadcast(w[2]));
  const __m128 p3 = _mm_mul_ps(Load4(centre + d), Broadcast(w[3]));
  const __m128 p4 = _mm_mul_ps(Load4(centre + 2 * d), Broadcast(w[4]));
  const __m128 p5 = _mm_mul_ps(last(centre + 3 * d), Broadcast(w[5]));
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(p0, p1), _mm_add_ps(p2, p3)), _mm_add_ps(p4, p5));
}

template <typename T>
void HorizontalCh4(const T* srcRow, const int32_t* columnOffsets, const float* columnWeights, float* rowBuffer,
                   int32_t dstWidth) {
  auto four = [](const T* p) { return Load4(p); };
  for (int32_t x = 0; x < dstWidth; ++x)
    _mm_store_ps(rowBuffer + 4 * x, SixTapsAcross(srcRow + columnOffsets[x], 4, columnWeights + 6 * x, four));
}

// Three-element pixels read exactly the six tap pixels: the last is loaded
// as its three elements.
template <typename T>
void HorizontalCh3(const T* srcRow, int32_t pixelChannels, const int32_t* columnOffsets, const float* columnWeights,
                   float* rowBuffer, int32_t dstWidth) {
  if (pixelChannels == 3) {
    auto three = [](const T* p) { return Load3(p); };
    for (int32_t x = 0; x < dstWidth; ++x)
      Store3(rowBuffer + 3 * x, SixTapsAcross(srcRow + columnOffsets[x], 3, columnWeights + 6 * x, three));
  } else {
    auto four = [](const T* p) { return Load4(p); };
    for (int32_t x = 0; x < dstWidth; ++x)
      Store3(rowBuffer + 3 * x, SixTapsAcross(srcRow + columnOffsets[x], 4, columnWeights + 6 * x, four));
  }
}

// One plane: a pixel's products in a vector (p0 .. p3) and a pair (p4, p5).
// Order A, (p0 + p4) + p2 and (p1 + p5) + p3, for weights that start on a
// 16-byte boundary and for a lone last pixel; order B, (p0 + p2) + p4 and
// (p1 + p3) + p5, for weights 8 bytes past one.
template <typename T>
inline float SixTapsPlane(const T* centre, const float* w, bool orderA) {
  const __m128 px = _mm_mul_ps(Load4(centre - 2), _mm_loadu_ps(w));
  const __m128 py = _mm_mul_ps(Load2(centre + 2), _mm_castsi128_ps(LoadLow64(w + 4)));
  const __m128 hi = _mm_movehl_ps(px, px);
  const __m128 s = orderA ? _mm_add_ps(_mm_add_ps(px, py), hi) : _mm_add_ps(_mm_add_ps(px, hi), py);
  return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, 0x55)));
}

template <typename T>
void HorizontalCh1(const T* srcRow, const int32_t* columnOffsets, const float* columnWeights, float* rowBuffer,
                   int32_t dstWidth) {
  const bool firstA = (reinterpret_cast<uintptr_t>(columnWeights) & 15) == 0;
  int32_t x = 0;
  for (; x + 2 <= dstWidth; x += 2) {
    rowBuffer[x] = SixTapsPlane(srcRow + columnOffsets[x], columnWeights + 6 * x, firstA);
    rowBuffer[x + 1] = SixTapsPlane(srcRow + columnOffsets[x + 1], columnWeights + 6 * x + 6, !firstA);
  }
  if (x < dstWidth) rowBuffer[x] = SixTapsPlane(srcRow + columnOffsets[x], columnWeights + 6 * x, true);
}

// Four sums to samples.
template <typename T>
struct VerticalStore;

template <>
struct VerticalStore<uint8_t> {
  static __m128i Convert(__m128 v) {
    __m128i n = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(kHalfUp)));
    n = _mm_packs_epi32(n, n);
    return _mm_packus_epi16(n, n);
  }
  static void Four(uint8_t* d, __m128 v) { StoreScalar<int32_t>(d, _mm_cvtsi128_si32(Convert(v))); }
  static uint8_t One(__m128 v) { return static_cast<uint8_t>(_mm_cvtsi128_si32(Convert(v))); }
};

template <>
struct VerticalStore<uint16_t> {
  static __m128i Convert(__m128 v) {
    __m128i n = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(kHalfUp)));
    n = _mm_andnot_si128(_mm_srai_epi32(n, 31), n);  // negative results become 0
    n = _mm_sub_epi32(n, _mm_set1_epi32(32768));
    return _mm_add_epi16(_mm_packs_epi32(n, n), _mm_set1_epi16(-32768));
  }
  static void Four(uint16_t* d, __m128 v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), Convert(v)); }
  static uint16_t One(__m128 v) { return static_cast<uint16_t>(_mm_cvtsi128_si32(Convert(v))); }
};

template <>
struct VerticalStore<int16_t> {
  // Symmetric about zero: the constant is subtracted from sums at or below 0.
  static __m128i Convert(__m128 v) {
    const __m128 c = _mm_set1_ps(kHalfUp);
    const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());
    const __m128 bias = _mm_or_ps(_mm_and_ps(positive, c), _mm_andnot_ps(positive, _mm_sub_ps(_mm_setzero_ps(), c)));
    const __m128i n = _mm_cvttps_epi32(_mm_add_ps(v, bias));
    return _mm_packs_epi32(n, n);
  }
  static void Four(int16_t* d, __m128 v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), Convert(v)); }
  static int16_t One(__m128 v) { return static_cast<int16_t>(_mm_cvtsi128_si32(Convert(v))); }
};

template <>
struct VerticalStore<float> {
  static void Four(float* d, __m128 v) { _mm_storeu_ps(d, v); }
  static float One(__m128 v) { return _mm_cvtss_f32(v); }
};

// ((((q0 + q1) + q2) + q3) + q4) + q5 from an accumulator of +0.
struct SixRows {
  const float* r[6];
  __m128 w[6];

  SixRows(const float* tapWeights, const float* r0, const float* r1, const float* r2, const float* r3, const float* r4,
          const float* r5)
      : r{r0, r1, r2, r3, r4, r5} {
    for (int k = 0; k < 6; ++k) w[k] = _mm_set1_ps(tapWeights[k]);
  }
  __m128 Four(int32_t i) const {
    __m128 acc = _mm_setzero_ps();
    for (int k = 0; k < 6; ++k) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(r[k] + i), w[k]));
    return acc;
  }
  __m128 One(int32_t i) const {
    __m128 acc = _mm_setzero_ps();
    for (int k = 0; k < 6; ++k) acc = _mm_add_ss(acc, _mm_mul_ss(_mm_load_ss(r[k] + i), w[k]));
    return acc;
  }
};

template <typename T>
void Vertical(T* dstRow, int32_t count, const float* tapWeights, const float* r0, const float* r1, const float* r2,
              const float* r3, const float* r4, const float* r5) {
  const SixRows rows(tapWeights, r0, r1, r2, r3, r4, r5);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) VerticalStore<T>::Four(dstRow + i, rows.Four(i));
  for (; i < count; ++i) dstRow[i] = VerticalStore<T>::One(rows.One(i));
}

template <typename T>
void VerticalCh3of4(T* dstRow, int32_t dstWidth, const float* tapWeights, const float* r0, const float* r1,
                    const float* r2, const float* r3, const float* r4, const float* r5) {
  const SixRows rows(tapWeights, r0, r1, r2, r3, r4, r5);
  const int32_t n = 3 * dstWidth;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    T four[4];
    VerticalStore<T>::Four(four, rows.Four(i));
    for (int32_t j = 0; j < 4; ++j) dstRow[4 * ((i + j) / 3) + (i + j) % 3] = four[j];
  }
  for (; i < n; ++i) dstRow[4 * (i / 3) + i % 3] = VerticalStore<T>::One(rows.One(i));
}

}  // namespace
}  // namespace ZT_NS_RESIZE_LANCZOS3

#define ZT_RSZ_LANCZOS3_PASSES(Type, T)                                                                               \
  void ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch1)(const T* srcRow, const int32_t* columnOffsets,                     \
                                                   const float* columnWeights, float* rowBuffer, int32_t dstWidth) {  \
    ZT_RSZ_T(resize_lanczos3)::HorizontalCh1<T>(srcRow, columnOffsets, columnWeights, rowBuffer, dstWidth);           \
  }                                                                                                                   \
  void ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch4)(const T* srcRow, const int32_t* columnOffsets,                     \
                                                   const float* columnWeights, float* rowBuffer, int32_t dstWidth) {  \
    ZT_RSZ_T(resize_lanczos3)::HorizontalCh4<T>(srcRow, columnOffsets, columnWeights, rowBuffer, dstWidth);           \
  }                                                                                                                   \
  void ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch3)(const T* srcRow, int32_t pixelChannels,                            \
                                                   const int32_t* columnOffsets, const float* columnWeights,          \
                                                   float* rowBuffer, int32_t dstWidth) {                              \
    ZT_RSZ_T(resize_lanczos3)::HorizontalCh3<T>(srcRow, pixelChannels, columnOffsets, columnWeights, rowBuffer,       \
                                                dstWidth);                                                            \
  }                                                                                                                   \
  void ZT_RSZ_T(Lanczos3VerticalPass##Type)(T * dstRow, int32_t count, const float* tapWeights, const float* tapRow0, \
                                            const float* tapRow1, const float* tapRow2, const float* tapRow3,         \
                                            const float* tapRow4, const float* tapRow5) {                             \
    ZT_RSZ_T(resize_lanczos3)::Vertical<T>(dstRow, count, tapWeights, tapRow0, tapRow1, tapRow2, tapRow3, tapRow4,    \
                                           tapRow5);                                                                  \
  }                                                                                                                   \
  void ZT_RSZ_T(Lanczos3VerticalPass##Type##Ch3of4)(                                                                  \
      T * dstRow, int32_t dstWidth, const float* tapWeights, const float* tapRow0, const float* tapRow1,              \
      const float* tapRow2, const float* tapRow3, const float* tapRow4, const float* tapRow5) {                       \
    ZT_RSZ_T(resize_lanczos3)::VerticalCh3of4<T>(dstRow, dstWidth, tapWeights, tapRow0, tapRow1, tapRow2, tapRow3,    \
                                                 tapRow4, tapRow5);                                                   \
  }

ZT_RSZ_LANCZOS3_PASSES(U8, uint8_t)
ZT_RSZ_LANCZOS3_PASSES(U16, uint16_t)
ZT_RSZ_LANCZOS3_PASSES(S16, int16_t)
ZT_RSZ_LANCZOS3_PASSES(F32, float)
#undef ZT_RSZ_LANCZOS3_PASSES

namespace ZT_NS_RESIZE_LANCZOS3 {
namespace {

// The passes of one sample type.
#define ZT_RSZ_LANCZOS3_SET(Type, T)                                                     \
  struct Passes##Type {                                                                  \
    using Sample = T;                                                                    \
    static constexpr auto Ch1 = ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch1);             \
    static constexpr auto Ch3 = ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch3);             \
    static constexpr auto Ch4 = ZT_RSZ_T(Lanczos3HorizontalPass##Type##Ch4);             \
    static constexpr auto Vertical = ZT_RSZ_T(Lanczos3VerticalPass##Type);               \
    static constexpr auto VerticalCh3of4 = ZT_RSZ_T(Lanczos3VerticalPass##Type##Ch3of4); \
  };
ZT_RSZ_LANCZOS3_SET(U8, uint8_t)
ZT_RSZ_LANCZOS3_SET(U16, uint16_t)
ZT_RSZ_LANCZOS3_SET(S16, int16_t)
ZT_RSZ_LANCZOS3_SET(F32, float)
#undef ZT_RSZ_LANCZOS3_SET

// The ring of six filtered rows, oldest first: a move by k rows refills the k
// oldest buffers with rows +3, +2, ... down to +4 - k, the farthest first.
template <typename P>
void Lanczos3Rows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                  const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,
                  const float* columnWeights, float* const* buffers, int32_t pixelStride, int32_t channels,
                  bool plane) {
  using T = typename P::Sample;
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  auto filter = [&](int32_t offset, float* out) {
    const T* row = s + offset;
    if (plane)
      P::Ch1(row, columnOffsets, columnWeights, out, width);
    else if (channels == 3)
      P::Ch3(row, pixelStride, columnOffsets, columnWeights, out, width);
    else
      P::Ch4(row, columnOffsets, columnWeights, out, width);
  };
  const int32_t S = srcStep;
  float* ring[6];
  for (int k = 0; k < 6; ++k) ring[k] = buffers[k];
  for (int k = 1; k < 6; ++k) filter(rowOffsets[0] + (k - 3) * S, ring[k]);
  int32_t last = S > 0 ? rowOffsets[0] - 1 : rowOffsets[0] + 1;
  auto attains = [S](int32_t c, int32_t v) { return S > 0 ? c >= v : c <= v; };
  for (int32_t y = 0; y < height; ++y) {
    const int32_t c = rowOffsets[y];
    if (S > 0 ? c > last : c < last) {
      int k = 1;
      while (k < 6 && attains(c, last + (k + 1) * S)) ++k;
      float* refilled[6];
      for (int i = 0; i < k; ++i) {
        refilled[i] = ring[i];
        filter(c + (3 - i) * S, refilled[i]);
      }
      float* next[6];
      int n = 0;
      for (int i = k; i < 6; ++i) next[n++] = ring[i];
      for (int i = k - 1; i >= 0; --i) next[n++] = refilled[i];
      for (int i = 0; i < 6; ++i) ring[i] = next[i];
      last = c;
    }
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const float* w = rowWeights + 6 * y;
    if (plane)
      P::Vertical(out, width, w, ring[0], ring[1], ring[2], ring[3], ring[4], ring[5]);
    else if (pixelStride == channels)
      P::Vertical(out, width * channels, w, ring[0], ring[1], ring[2], ring[3], ring[4], ring[5]);
    else
      P::VerticalCh3of4(out, width, w, ring[0], ring[1], ring[2], ring[3], ring[4], ring[5]);
  }
}

}  // namespace
}  // namespace ZT_NS_RESIZE_LANCZOS3

#define ZT_RSZ_LANCZOS3_MEMBERS(Type)                                                                                \
  ZT_DECLARE_LANCZOS3_PACKED(ZT_RSZ_T(ResizeLanczos3RowsPacked##Type)) {                                             \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                    \
    ZT_RSZ_T(resize_lanczos3)::Lanczos3Rows<ZT_RSZ_T(resize_lanczos3)::Passes##Type>(                                \
        src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, buffers,    \
        pixelStride, channels, false);                                                                               \
  }                                                                                                                  \
  ZT_DECLARE_LANCZOS3_PLANE(ZT_RSZ_T(ResizeLanczos3RowsPlane##Type)) {                                               \
    float* buffers[6] = {rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, rowBuffer4, rowBuffer5};                    \
    ZT_RSZ_T(resize_lanczos3)::Lanczos3Rows<ZT_RSZ_T(resize_lanczos3)::Passes##Type>(                                \
        src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, buffers, 1, \
        1, true);                                                                                                    \
  }

ZT_RSZ_LANCZOS3_MEMBERS(U8)
ZT_RSZ_LANCZOS3_MEMBERS(U16)
ZT_RSZ_LANCZOS3_MEMBERS(F32)
ZT_RSZ_LANCZOS3_MEMBERS(S16)
#undef ZT_RSZ_LANCZOS3_MEMBERS
#undef ZT_NS_RESIZE_LANCZOS3
