// Cubic remap kernels of one vector tier (ZT_ROTATE_TIER). Every tier runs
// the same arithmetic and holds its own copy of the weight table.
#include <emmintrin.h>
#if ZT_ROTATE_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "primitives/tiers/rotate/remap_cubic_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_REMAP_CUBIC ZT_ROTATE_T(remap_cubic)
namespace ZT_NS_REMAP_CUBIC {
namespace {

// Q14 weights of the first two taps at u = k / 512 (k = 0..1536) for the
// Lagrange basis on the nodes 0..3; the last two taps read the table
// backwards: L2(u) = L1(3 - u), L3(u) = L0(3 - u).
constexpr int32_t WeightSteps = 1536;

struct CubicWeightTable {
  int16_t ab[WeightSteps + 1][2];
};

constexpr int16_t RoundQ14(double v) {
  // No entry falls on a tie.
  return static_cast<int16_t>(v >= 0 ? static_cast<int32_t>(v * 16384.0 + 0.5)
                                     : -static_cast<int32_t>(-v * 16384.0 + 0.5));
}

constexpr CubicWeightTable MakeWeightTable() {
  CubicWeightTable t{};
  for (int32_t k = 0; k <= WeightSteps; ++k) {
    const double u = k / 512.0;
    t.ab[k][0] = RoundQ14((1 - u) * (2 - u) * (3 - u) / 6);
    t.ab[k][1] = RoundQ14(u * (2 - u) * (3 - u) / 2);
  }
  return t;
}

constexpr CubicWeightTable RotateCubicWeightTable = MakeWeightTable();
static_assert(RotateCubicWeightTable.ab[256][0] == 5120 && RotateCubicWeightTable.ab[256][1] == 15360);
static_assert(RotateCubicWeightTable.ab[768][0] == -1024 && RotateCubicWeightTable.ab[768][1] == 9216);
static_assert(RotateCubicWeightTable.ab[1536][0] == 0 && RotateCubicWeightTable.ab[1536][1] == 0);

// Weight of tap j at t = u - 1: (t^3 C3 + t^2 C2) + (t C1 + C0).
constexpr float C0[4] = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float C1[4] = {-1.0f / 3.0f, -0.5f, 1.0f, -1.0f / 6.0f};
constexpr float C2[4] = {0.5f, -1.0f, 0.5f, 0.0f};
constexpr float C3[4] = {-1.0f / 6.0f, 0.5f, -0.5f, 1.0f / 6.0f};

int32_t TruncateF(float x) { return _mm_cvttss_si32(_mm_set_ss(x)); }
int32_t RoundEvenF(float x) { return _mm_cvtss_si32(_mm_set_ss(x)); }

// First tap of the window along one axis: the window slides inwards at the
// edges and always lies within 0..last.
int32_t WindowStart(float v, int32_t last) {
  int32_t i = TruncateF(v);
  if (i > last - 2) i = last - 2;
  return i > 0 ? i - 1 : 0;
}

bool Accepted(float x, float y, int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
  return !(x < static_cast<float>(xMin) || y < static_cast<float>(yMin) || x > static_cast<float>(xMax) ||
           y > static_cast<float>(yMax));
}

void TableWeightsAt(int32_t k, int32_t* w) {
  // Positions a little further outside than the table reaches take its end.
  if (k < 0) k = 0;
  if (k > WeightSteps) k = WeightSteps;
  const auto& t = RotateCubicWeightTable.ab;
  w[0] = t[k][0];
  w[1] = t[k][1];
  w[2] = t[WeightSteps - k][1];
  w[3] = t[WeightSteps - k][0];
}

void TableWeights(float u, int32_t* w) { TableWeightsAt(RoundEvenF(512.0f * u), w); }

// Weights at an offset t from tap 1.
void OffsetWeights(float t, float* w) {
  const float t2 = t * t, t3 = t * t2;
  for (int32_t j = 0; j < 4; ++j) w[j] = (t3 * C3[j] + t2 * C2[j]) + (t * C1[j] + C0[j]);
}

void PolynomialWeights(float x, int32_t start, float* w) { OffsetWeights((x - static_cast<float>(start)) - 1.0f, w); }

// One 8-bit sample: taps of window row r at row[r] + j * tapBytes.
uint8_t CubicU8(const unsigned char* window, ptrdiff_t srcStep, ptrdiff_t tapBytes, const int32_t* wx,
                const int32_t* wy) {
  int32_t v = 0;
  for (int32_t r = 0; r < 4; ++r) {
    const unsigned char* row = window + r * srcStep;
    const int32_t s = row[0] * wx[0] + row[tapBytes] * wx[1] + row[2 * tapBytes] * wx[2] + row[3 * tapBytes] * wx[3];
    v += (s >> 8) * wy[r];
  }
  v = (v + 524288) >> 20;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// CubicU8 for a one-sample pixel, the four window rows side by side: each
// row's four taps are exactly its 4 bytes, pmaddwd forms the tap pairs of
// all rows at once and the rows' (s >> 8) * wy in one more step. Every sum
// is an exact 32-bit integer sum of the scalar form's terms.
inline uint8_t CubicU8One(const unsigned char* window, ptrdiff_t srcStep, const int32_t* wx, const int32_t* wy) {
  int32_t rows[4];
  for (int32_t r = 0; r < 4; ++r) std::memcpy(&rows[r], window + r * srcStep, 4);
  const __m128i x = _mm_setr_epi32(rows[0], rows[1], rows[2], rows[3]);
  const __m128i zero = _mm_setzero_si128();
  const __m128i taps = _mm_setr_epi16(int16_t(wx[0]), int16_t(wx[1]), int16_t(wx[2]), int16_t(wx[3]), int16_t(wx[0]),
                                      int16_t(wx[1]), int16_t(wx[2]), int16_t(wx[3]));
  const __m128 m01 = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), taps));  // rows 0 and 1
  const __m128 m23 = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(x, zero), taps));  // rows 2 and 3
  const __m128i sums = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(m01, m23, _MM_SHUFFLE(2, 0, 2, 0))),
                                     _mm_castps_si128(_mm_shuffle_ps(m01, m23, _MM_SHUFFLE(3, 1, 3, 1))));
  const __m128i h = _mm_srai_epi32(sums, 8);
  const __m128i rowWeights = _mm_setr_epi16(int16_t(wy[0]), int16_t(wy[1]), int16_t(wy[2]), int16_t(wy[3]), 0, 0, 0, 0);
  const __m128i v = _mm_madd_epi16(_mm_packs_epi32(h, zero), rowWeights);
  const int32_t total = _mm_cvtsi128_si32(_mm_add_epi32(v, _mm_srli_si128(v, 4)));
  const int32_t q = (total + 524288) >> 20;
  return static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
}

// One 8-bit pixel of three or four elements of the cubic window with
// CubicU8's integer arithmetic, the elements side by side: each window
// row's four pixels are read as exactly their bytes (12 or 16, the pixels
// CubicU8 reads), pmaddwd forms the row sums of tap pairs, and the rows'
// (s >> 8) * wy are paired the same way. The table weights are Q14 values
// whose absolute sums stay below 2, so s >> 8 fits 16 bits and every sum is
// exact in 32 bits, as in the scalar form.
template <int32_t P>
inline __m128i LoadFourPixels(const unsigned char* p) {
  if constexpr (P == 4) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    int32_t last;
    std::memcpy(&last, p + 8, 4);
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_cvtsi32_si128(last));
  }
}

// Element e of two neighbouring pixels (the first at byte 0) as one 16-bit pair.
template <int32_t P>
inline __m128i ElementPairs(__m128i x) {
#if ZT_ROTATE_TIER >= 3
  constexpr char Q = P;
  return _mm_shuffle_epi8(x, _mm_setr_epi8(0, -1, Q, -1, 1, -1, Q + 1, -1, 2, -1, Q + 2, -1, 3, -1, Q + 3, -1));
#else
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(x, _mm_srli_si128(x, P)), _mm_setzero_si128());
#endif
}

inline __m128i PairWeights(const int32_t* w) {
  return _mm_set1_epi32(static_cast<int32_t>((uint32_t(w[1]) << 16) | (uint32_t(w[0]) & 0xFFFF)));
}

template <int32_t P>
inline __m128i CubicU8Pixel(const unsigned char* window, ptrdiff_t srcStep, const int32_t* wx, const int32_t* wy) {
  const __m128i w01 = PairWeights(wx), w23 = PairWeights(wx + 2);
  __m128i h[4];
  for (int32_t r = 0; r < 4; ++r) {
    const __m128i row = LoadFourPixels<P>(window + r * srcStep);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(ElementPairs<P>(row), w01),
                                      _mm_madd_epi16(ElementPairs<P>(_mm_srli_si128(row, 2 * P)), w23));
    h[r] = _mm_srai_epi32(sum, 8);
  }
  const __m128i r01 = _mm_packs_epi32(h[0], h[1]), r23 = _mm_packs_epi32(h[2], h[3]);
  const __m128i v = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r01, _mm_srli_si128(r01, 8)), PairWeights(wy)),
                                  _mm_madd_epi16(_mm_unpacklo_epi16(r23, _mm_srli_si128(r23, 8)), PairWeights(wy + 2)));
  const __m128i q = _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(524288)), 20);
  // Saturating packs clamp to 0..255 as the scalar form does.
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(_mm_packs_epi32(q, zero), zero);
}

template <typename T>
float Sample(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return static_cast<float>(v);
}

template <typename T>
void StoreCubic(unsigned char* p, float v) {
  if constexpr (sizeof(T) == 4) {
    std::memcpy(p, &v, 4);
  } else {
    int32_t r = RoundEvenF(v);
    // Out-of-range and NaN conversions give INT32_MIN, clamped to 0 like any negative value.
    const uint16_t s = static_cast<uint16_t>(r < 0 ? 0 : r > 65535 ? 65535 : r);
    std::memcpy(p, &s, 2);
  }
}

template <typename T>
float CubicFloat(const unsigned char* window, ptrdiff_t srcStep, ptrdiff_t tapBytes, const float* wx, const float* wy) {
  float h[4];
  for (int32_t r = 0; r < 4; ++r) {
    const unsigned char* row = window + r * srcStep;
    h[r] = (Sample<T>(row) * wx[0] + Sample<T>(row + tapBytes) * wx[1]) +
           (Sample<T>(row + 2 * tapBytes) * wx[2] + Sample<T>(row + 3 * tapBytes) * wx[3]);
  }
  return (h[1] * wy[1] + h[3] * wy[3]) + (h[0] * wy[0] + h[2] * wy[2]);
}

// Count (3 or 4) samples of one 16-bit or float pixel as floats, from
// exactly the pixel's bytes (a fourth lane past a 3-sample pixel is zero).
template <typename T, int32_t Count>
inline __m128 LoadSamples(const unsigned char* p) {
  if constexpr (sizeof(T) == 4) {
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    float last[2] = {0.0f, 0.0f};
    std::memcpy(last, p + 8, 4 * (Count - 2));
    return _mm_movelh_ps(low, _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last))));
  } else {
    uint16_t v[4] = {0, 0, 0, 0};
    std::memcpy(v, p, 2 * Count);
    return _mm_cvtepi32_ps(
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), _mm_setzero_si128()));
  }
}

// CubicFloat for a pixel's samples side by side, lane by lane the scalar
// form's products and sums in its order, stored as StoreCubic stores them.
template <typename T, int32_t Count>
inline void CubicFloatPixel(const unsigned char* window, ptrdiff_t srcStep, ptrdiff_t tapBytes, const float* wx,
                            const float* wy, int32_t channels, unsigned char* out) {
  __m128 h[4];
  for (int32_t r = 0; r < 4; ++r) {
    const unsigned char* row = window + r * srcStep;
    const __m128 a = _mm_add_ps(_mm_mul_ps(LoadSamples<T, Count>(row), _mm_set1_ps(wx[0])),
                                _mm_mul_ps(LoadSamples<T, Count>(row + tapBytes), _mm_set1_ps(wx[1])));
    const __m128 b = _mm_add_ps(_mm_mul_ps(LoadSamples<T, Count>(row + 2 * tapBytes), _mm_set1_ps(wx[2])),
                                _mm_mul_ps(LoadSamples<T, Count>(row + 3 * tapBytes), _mm_set1_ps(wx[3])));
    h[r] = _mm_add_ps(a, b);
  }
  const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(h[1], _mm_set1_ps(wy[1])), _mm_mul_ps(h[3], _mm_set1_ps(wy[3]))),
                              _mm_add_ps(_mm_mul_ps(h[0], _mm_set1_ps(wy[0])), _mm_mul_ps(h[2], _mm_set1_ps(wy[2]))));
  if constexpr (sizeof(T) == 4) {
    float lanes[4];
    _mm_storeu_ps(lanes, v);
    std::memcpy(out, lanes, size_t(channels) * 4);
  } else {
    // Rounded to even; negative values and failed conversions (INT32_MIN) to 0, large ones to 65535.
    __m128i r = _mm_cvtps_epi32(v);
    r = _mm_andnot_si128(_mm_cmplt_epi32(r, _mm_setzero_si128()), r);
    const __m128i top = _mm_set1_epi32(65535), over = _mm_cmpgt_epi32(r, top);
    r = _mm_or_si128(_mm_andnot_si128(over, r), _mm_and_si128(over, top));
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(r, 16), 16), _mm_setzero_si128());
    uint16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), words);
    std::memcpy(out, lanes, size_t(channels) * 2);
  }
}

// 8-bit kernels: Channels samples a pixel of which Computed are written, or
// Planes planes of one sample.
template <int32_t Channels, int32_t Computed, int32_t Planes>
void RemapU8(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t count, int32_t xMin,
             int32_t yMin, int32_t xMax, int32_t yMax, int32_t srcMaxX, int32_t srcMaxY) {
  const ptrdiff_t step = srcStep;
  for (int32_t i = 0; i < count; ++i) {
    const float x = xs[i], y = ys[i];
    if (!Accepted(x, y, xMin, yMin, xMax, yMax)) continue;
    const int32_t bx = WindowStart(x, srcMaxX), by = WindowStart(y, srcMaxY);
    int32_t wx[4], wy[4];
    TableWeights(x - static_cast<float>(bx), wx);
    TableWeights(y - static_cast<float>(by), wy);
    const ptrdiff_t offset = by * step + ptrdiff_t(bx) * Channels;
    if constexpr (Planes > 1) {
      for (int32_t p = 0; p < Planes; ++p) {
        const auto* plane = static_cast<const unsigned char* const*>(src)[p];
        static_cast<unsigned char* const*>(dst)[p][i] = CubicU8One(plane + offset, step, wx, wy);
      }
    } else {
      const auto* window = static_cast<const unsigned char*>(src) + offset;
      unsigned char* out = static_cast<unsigned char*>(dst) + ptrdiff_t(i) * Channels;
      if constexpr (Channels >= 3) {
        const int32_t bytes = _mm_cvtsi128_si32(CubicU8Pixel<Channels>(window, step, wx, wy));
        std::memcpy(out, &bytes, Computed);
      } else if constexpr (Channels == 1) {
        out[0] = CubicU8One(window, step, wx, wy);
      } else {
        for (int32_t c = 0; c < Computed; ++c) out[c] = CubicU8(window + c, step, Channels, wx, wy);
      }
    }
  }
}

template <typename T>
void RemapFloatPacked(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t count,
                      int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, int32_t srcMaxX, int32_t srcMaxY,
                      int32_t pixelStride, int32_t channels) {
  const ptrdiff_t step = srcStep, pixelBytes = ptrdiff_t(pixelStride) * sizeof(T);
  for (int32_t i = 0; i < count; ++i) {
    const float x = xs[i], y = ys[i];
    if (!Accepted(x, y, xMin, yMin, xMax, yMax)) continue;
    const int32_t bx = WindowStart(x, srcMaxX), by = WindowStart(y, srcMaxY);
    float wx[4], wy[4];
    PolynomialWeights(x, bx, wx);
    PolynomialWeights(y, by, wy);
    const auto* window = static_cast<const unsigned char*>(src) + by * step + bx * pixelBytes;
    unsigned char* out = static_cast<unsigned char*>(dst) + i * pixelBytes;
    if (pixelStride == 4 && channels >= 3) {
      CubicFloatPixel<T, 4>(window, step, pixelBytes, wx, wy, channels, out);
      continue;
    }
    if (pixelStride == 3 && channels == 3) {
      CubicFloatPixel<T, 3>(window, step, pixelBytes, wx, wy, channels, out);
      continue;
    }
    for (int32_t c = 0; c < channels; ++c)
      StoreCubic<T>(out + c * ptrdiff_t(sizeof(T)),
                    CubicFloat<T>(window + c * ptrdiff_t(sizeof(T)), step, pixelBytes, wx, wy));
  }
}

template <typename T>
void RemapFloatPlanar(const void* src, int32_t srcStep, void* dst, const float* xs, const float* ys, int32_t count,
                      int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, int32_t srcMaxX, int32_t srcMaxY,
                      int32_t planes) {
  const ptrdiff_t step = srcStep, E = sizeof(T);
  for (int32_t i = 0; i < count; ++i) {
    const float x = xs[i], y = ys[i];
    if (!Accepted(x, y, xMin, yMin, xMax, yMax)) continue;
    const int32_t bx = WindowStart(x, srcMaxX), by = WindowStart(y, srcMaxY);
    float wx[4], wy[4];
    PolynomialWeights(x, bx, wx);
    PolynomialWeights(y, by, wy);
    const ptrdiff_t offset = by * step + bx * E;
    for (int32_t p = 0; p < planes; ++p) {
      const auto* plane = static_cast<const unsigned char* const*>(src)[p];
      StoreCubic<T>(static_cast<unsigned char* const*>(dst)[p] + i * E, CubicFloat<T>(plane + offset, step, E, wx, wy));
    }
  }
}

void U8WindowWeights(double position, int32_t* w) { TableWeightsAt(_mm_cvtsd_si32(_mm_set_sd(position * 512.0)), w); }

}  // namespace
}  // namespace ZT_NS_REMAP_CUBIC

void ZT_ROTATE_T(ShiftCubicU8Run)(const uint8_t* src, int32_t srcStep, int32_t pixelStride, uint8_t* dst, int32_t count,
                                  double windowX, double windowY) {
  using namespace ZT_ROTATE_T(remap_cubic);
  int32_t wx[4], wy[4];
  U8WindowWeights(windowX, wx);
  U8WindowWeights(windowY, wy);
  for (int32_t i = 0; i < count; ++i) dst[i] = CubicU8(src + i, srcStep, pixelStride, wx, wy);
}

void ZT_ROTATE_T(ShiftCubicU8Indirect)(const uint8_t* const* srcRows, int32_t srcStep, int32_t srcOffset,
                                       uint8_t* const* dstRows, int32_t dstOffset, int32_t count, double windowX,
                                       double windowY) {
  using namespace ZT_ROTATE_T(remap_cubic);
  int32_t wx[4], wy[4];
  U8WindowWeights(windowX, wx);
  U8WindowWeights(windowY, wy);
  for (int32_t i = count - 1; i >= 0; --i) dstRows[i][dstOffset] = CubicU8(srcRows[i] + srcOffset, srcStep, 1, wx, wy);
}

void ZT_ROTATE_T(ShiftCubicF32Run)(const float* src, int32_t srcStep, int32_t pixelStride, float* dst, int32_t count,
                                   float offsetX, float offsetY) {
  using namespace ZT_ROTATE_T(remap_cubic);
  float wx[4], wy[4];
  OffsetWeights(offsetX, wx);
  OffsetWeights(offsetY, wy);
  const auto* base = reinterpret_cast<const unsigned char*>(src);
  for (int32_t i = 0; i < count; ++i) {
    const float v = CubicFloat<float>(base + ptrdiff_t(i) * 4, srcStep, ptrdiff_t(pixelStride) * 4, wx, wy);
    std::memcpy(dst + i, &v, 4);
  }
}

void ZT_ROTATE_T(ShiftCubicF32Indirect)(const float* const* srcRows, int32_t srcStep, int32_t srcOffset,
                                        float* const* dstRows, int32_t dstOffset, int32_t count, float offsetX,
                                        float offsetY) {
  using namespace ZT_ROTATE_T(remap_cubic);
  float wx[4], wy[4];
  OffsetWeights(offsetX, wx);
  OffsetWeights(offsetY, wy);
  for (int32_t i = count - 1; i >= 0; --i) {
    const float v =
        CubicFloat<float>(reinterpret_cast<const unsigned char*>(srcRows[i]) + srcOffset, srcStep, 4, wx, wy);
    std::memcpy(dstRows[i] + dstOffset, &v, 4);
  }
}

#define ZT_REMAP_U8_DEF(name, channels, computed, planes)                                                             \
  void ZT_ROTATE_T(name)(ZT_REMAP_CUBIC_ARGS) {                                                                       \
    ZT_ROTATE_T(remap_cubic)::RemapU8<channels, computed, planes>(src, srcStep, dst, xs, ys, count, xMin, yMin, xMax, \
                                                                  yMax, srcMaxX, srcMaxY);                            \
  }
ZT_REMAP_U8_DEF(RemapCubicU8Ch1, 1, 1, 1)
ZT_REMAP_U8_DEF(RemapCubicU8Ch3, 3, 3, 1)
ZT_REMAP_U8_DEF(RemapCubicU8Ch3of4, 4, 3, 1)
ZT_REMAP_U8_DEF(RemapCubicU8Ch4, 4, 4, 1)
ZT_REMAP_U8_DEF(RemapCubicU8Pl3, 1, 1, 3)
ZT_REMAP_U8_DEF(RemapCubicU8Pl4, 1, 1, 4)
#undef ZT_REMAP_U8_DEF

#define ZT_REMAP_FLOAT_DEF(Type, T)                                                                                  \
  void ZT_ROTATE_T(RemapCubic##Type##Packed)(ZT_REMAP_CUBIC_ARGS, int32_t pixelStride, int32_t channels) {           \
    ZT_ROTATE_T(remap_cubic)::RemapFloatPacked<T>(src, srcStep, dst, xs, ys, count, xMin, yMin, xMax, yMax, srcMaxX, \
                                                  srcMaxY, pixelStride, channels);                                   \
  }                                                                                                                  \
  void ZT_ROTATE_T(RemapCubic##Type##Planar)(ZT_REMAP_CUBIC_ARGS, int32_t planes) {                                  \
    ZT_ROTATE_T(remap_cubic)::RemapFloatPlanar<T>(src, srcStep, dst, xs, ys, count, xMin, yMin, xMax, yMax, srcMaxX, \
                                                  srcMaxY, planes);                                                  \
  }
ZT_REMAP_FLOAT_DEF(U16, uint16_t)
ZT_REMAP_FLOAT_DEF(F32, float)
#undef ZT_REMAP_FLOAT_DEF
#undef ZT_NS_REMAP_CUBIC
