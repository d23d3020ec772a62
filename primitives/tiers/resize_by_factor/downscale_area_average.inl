// The nine area-average downscale kernels of one tier (ZT_RBF_TIER): tier
// 0's walk over rows and columns (the region's last row and column repeat
// past it, and every row forms `width` results), with the tier's row sums
// and zeroing on the integer path and single-precision sums elsewhere. A
// whole row or column adds with one float addition; a weighted one adds
// fl32(fl64(x * w)). Runs of whole columns go through four lanes in tier 1
// and eight in the later tiers (one channel), or add in order in tier 1 and
// as two interleaved partial sums in the later tiers (three and four
// channels). Results convert as tier 0's do, saturating.
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/resize/kernels/resize_area_samples.h"
#include "primitives/resize/resize_types.h"
#include "primitives/tiers/dispatch/memory_tiers.h"
#include "primitives/tiers/resize/area_blocks_u8.inl"
#include "primitives/tiers/resize/area_general_u8.inl"

namespace {

// Four samples from `p` as floats (exact for 8- and 16-bit samples).
template <typename T>
__m128 LoadFour(const uint8_t* p) {
  if constexpr (std::is_same_v<T, float>) {
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
  } else {
    int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
  }
}

// fl32(fl64(v) * w) in every lane: the product in double, rounded once.
__m128 WeightedFour(__m128 v, __m128d w) {
  const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(v), w));
  const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), w));
  return _mm_movelh_ps(low, high);
}

float Weighted(float v, double w) { return static_cast<float>(static_cast<double>(v) * w); }

// Adds `rows` consecutive rows of `n` samples into float sums, each row in
// one float addition per sample; with `w` >= 0 one row weighted by w.
template <typename T>
void AddRowToSums(const uint8_t* row, float* sums, int32_t n, double w) {
  const bool weighted = w >= 0;
  const __m128d wv = _mm_set1_pd(w);
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    __m128 v = LoadFour<T>(row + static_cast<ptrdiff_t>(k) * sizeof(T));
    if (weighted) v = WeightedFour(v, wv);
    _mm_storeu_ps(sums + k, _mm_add_ps(_mm_loadu_ps(sums + k), v));
  }
  for (; k < n; ++k) {
    const float v = static_cast<float>(AreaLoad<T>(row, k));
    sums[k] = sums[k] + (weighted ? Weighted(v, w) : v);
  }
}

// The tier's row summers of the integer path (and of whole float rows on
// it), adding `rows` rows into the sum row.
template <typename T, typename Sum>
void SumWholeRows(const uint8_t* row, int32_t step, int32_t span, int32_t rows, Sum* sums, int32_t layout,
                  int32_t pixelStride) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (layout == 1)
      ZT_RBF_T(SumRowsU8Ch1)(row, step, span, rows, sums);
    else if (layout == 4)
      ZT_RBF_T(SumRowsU8Ch4)(row, step, span, rows, sums);
    else
      ZT_RBF_T(SumRowsU8Ch3)(row, step, span, rows, sums, pixelStride);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    if (layout == 1)
      ZT_RBF_T(SumRowsU16Ch1)(row, step, span, rows, sums);
    else if (layout == 4)
      ZT_RBF_T(SumRowsU16Ch4)(row, step, span, rows, sums);
    else
      ZT_RBF_T(SumRowsU16Ch3)(row, step, span, rows, sums, pixelStride);
  } else {
    if (layout == 1)
      ZT_RBF_T(SumRowsF32Ch1)(row, step, span, rows, sums);
    else if (layout == 4)
      ZT_RBF_T(SumRowsF32Ch4)(row, step, span, rows, sums);
    else
      ZT_RBF_T(SumRowsF32Ch3)(row, step, span, rows, sums, pixelStride);
  }
}

// The float sums of one row, read as tier 0's walk reads them: pixels past
// the last repeat it.
struct SumRow {
  const float* sums;
  int32_t span;   // pixels held
  int32_t e;      // entries a pixel
  int32_t lanes;  // channels summed: 1, 3 or 4
  float At(int64_t pixel, int32_t c) const {
    const int64_t p = pixel < span ? pixel : span - 1;
    return sums[p * e + c];
  }
  // The channels of one pixel in the low `lanes` lanes; nothing past them read.
  __m128 Pixel(int64_t pixel) const {
    const float* p = sums + (pixel < span ? pixel : span - 1) * e;
    if (lanes == 4) return _mm_loadu_ps(p);
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm_movelh_ps(low, _mm_load_ss(p + 2));
  }
  // One channel's pixels `first` .. `first` + 3 as four lanes.
  __m128 Four(int64_t first) const {
    if (first + 3 < span) return _mm_loadu_ps(sums + first);
    return _mm_setr_ps(At(first, 0), At(first + 1, 0), At(first + 2, 0), At(first + 3, 0));
  }
};

// A run of `m` whole columns from pixel `first` added onto `r`, one channel.
float RunOfOneChannel(const SumRow& row, int64_t first, int32_t m, float r) {
  const int32_t lead = static_cast<int32_t>((4 - first % 4) % 4);
#if ZT_RBF_TIER == 1
  constexpr int32_t group = 4;
#else
  constexpr int32_t group = 8;
#endif
  if (m < lead + group) {
    for (int32_t i = 0; i < m; ++i) r = r + row.At(first + i, 0);
    return r;
  }
  for (int32_t i = 0; i < lead; ++i) r = r + row.At(first + i, 0);
  int64_t i = first + lead;
  const int32_t groups = (m - lead) / group;
  __m128 a = _mm_set_ss(r);
#if ZT_RBF_TIER == 1
  for (int32_t g = 0; g < groups; ++g, i += 4) a = _mm_add_ps(a, row.Four(i));
  // (lane 0 + lane 2) + (lane 1 + lane 3)
  const __m128 pairs = _mm_add_ps(a, _mm_movehl_ps(a, a));
  r = _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
#else
  __m128 b = _mm_setzero_ps();
  for (int32_t g = 0; g < groups; ++g, i += 8) {
    a = _mm_add_ps(a, row.Four(i));
    b = _mm_add_ps(b, row.Four(i + 4));
  }
  // c = lanes j + j + 4; (c0 + c1) + (c2 + c3)
  const __m128 c = _mm_add_ps(a, b);
  const __m128 pairs = _mm_add_ps(c, _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 3, 0, 1)));
  r = _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
#endif
  const int64_t end = first + m;
  for (; i < end; ++i) r = r + row.At(i, 0);
  return r;
}

// The same for the channels of a pixel together, lane c for channel c.
__m128 RunOfPixels(const SumRow& row, int64_t first, int32_t m, __m128 r) {
#if ZT_RBF_TIER == 1
  for (int32_t i = 0; i < m; ++i) r = _mm_add_ps(r, row.Pixel(first + i));
  return r;
#else
  if (m < 2) return m == 1 ? _mm_add_ps(r, row.Pixel(first)) : r;
  __m128 b = _mm_setzero_ps();
  for (int32_t i = 0; i + 1 < m; i += 2) {
    r = _mm_add_ps(r, row.Pixel(first + i));
    b = _mm_add_ps(b, row.Pixel(first + i + 1));
  }
  r = _mm_add_ps(r, b);
  if (m % 2) r = _mm_add_ps(r, row.Pixel(first + m - 1));
  return r;
#endif
}

template <typename T>
void StoreResult(uint8_t* out, ptrdiff_t element, float sum, double areaScale) {
  AreaStore<T>(out, element, static_cast<double>(sum) * areaScale);
}

template <typename T>
void StorePixel(uint8_t* out, int64_t pixel, int32_t e, int32_t lanes, __m128 sums, double areaScale) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Sums of 8-bit samples: scaled in double, half added, truncated and
    // saturated by the packs, as AreaStore gives them.
    if (lanes == 4 || lanes == e) {
      const __m128d scale = _mm_set1_pd(areaScale), half = _mm_set1_pd(0.5);
      const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(sums), scale), half);
      const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(sums, sums)), scale), half);
      const __m128i words = _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
      const int32_t four = _mm_cvtsi128_si32(bytes);
      std::memcpy(out + pixel * e, &four, static_cast<size_t>(lanes));
      return;
    }
  }
  alignas(16) float v[4];
  _mm_store_ps(v, sums);
  for (int32_t c = 0; c < lanes; ++c) StoreResult<T>(out, static_cast<ptrdiff_t>(pixel * e + c), v[c], areaScale);
}

// Integer block sums of `width` blocks of `kx` pixels written over the sum
// row, block k to pixel k once every entry it reads is read; pixels past the
// row repeat its last one.
void BlockSumsInPlace(uint32_t* sums, int32_t span, int32_t e, int32_t used, int32_t kx, int32_t width) {
  int32_t k = 0;
  if (e == 1) {
    // Pairs four blocks a step: even and odd columns of eight sums.
    if (kx == 2)
      for (; k + 4 <= width && 2 * (k + 4) <= span; k += 4) {
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * k)));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * k + 4)));
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + k), _mm_add_epi32(even, odd));
      }
    for (; k < width; ++k) {
      const int64_t first = static_cast<int64_t>(k) * kx;
      uint32_t block = 0;
      if (first + kx <= span) {
        for (int32_t i = 0; i < kx; ++i) block += sums[first + i];
      } else {
        for (int32_t i = 0; i < kx; ++i) block += sums[first + i < span ? first + i : span - 1];
      }
      sums[k] = block;
    }
    return;
  }
  for (; k < width; ++k) {
    const int64_t first = static_cast<int64_t>(k) * kx;
    if (e == 4 && first + kx <= span) {
      __m128i acc = _mm_setzero_si128();
      for (int32_t i = 0; i < kx; ++i)
        acc = _mm_add_epi32(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + (first + i) * 4)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + static_cast<int64_t>(k) * 4), acc);
      continue;
    }
    uint32_t block[4] = {};
    for (int32_t i = 0; i < kx; ++i) {
      const int64_t p = first + i < span ? first + i : span - 1;
      for (int32_t c = 0; c < used; ++c) block[c] += sums[p * e + c];
    }
    for (int32_t c = 0; c < used; ++c) sums[static_cast<int64_t>(k) * e + c] = block[c];
  }
}

// Four sums below 2^31 scaled, rounded half up and truncated as AreaStore
// does, in 32-bit lanes.
__m128i ScaleFour(__m128i sums, __m128d scale) {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(sums), scale), half);
  const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(sums, 8)), scale), half);
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

// 8-bit results of block sums: saturating packs give AreaStore's clamp.
void StoreBytes(uint8_t* out, const uint32_t* sums, int32_t width, int32_t e, int32_t used, double areaScale) {
  if (e != used) {
    for (int32_t k = 0; k < width; ++k)
      for (int32_t c = 0; c < used; ++c) {
        const ptrdiff_t i = static_cast<ptrdiff_t>(k) * e + c;
        AreaStore<uint8_t>(out, i, static_cast<double>(sums[i]) * areaScale);
      }
    return;
  }
  const __m128d scale = _mm_set1_pd(areaScale);
  const int32_t n = width * e;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = ScaleFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i)), scale);
    const __m128i b = ScaleFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4)), scale);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
  }
  for (; i < n; ++i) AreaStore<uint8_t>(out, i, static_cast<double>(sums[i]) * areaScale);
}

// StorePixel's vector form over n results of whole pixels (every lane a
// channel): scaled in double, half added, truncated, saturated by the packs.
void StorePixelsU8(uint8_t* out, const float* sums, int32_t n, double areaScale) {
  const __m128d scale = _mm_set1_pd(areaScale), half = _mm_set1_pd(0.5);
  auto words = [&](__m128 v) {
    const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), scale), half);
    const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), scale), half);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
  };
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = words(_mm_loadu_ps(sums + i)), b = words(_mm_loadu_ps(sums + i + 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128()));
  }
  for (; i < n; ++i) {
    const __m128i a = words(_mm_load_ss(sums + i));
    out[i] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(a, a), a)));
  }
}

// The walk over cut columns, once a call: footprint k >= 1 starts at pixel
// `p` with share `lead`, adds `n` whole pixels and ends with share `t`.
struct CutColumn {
  int64_t p;
  double lead, t;
  int32_t n;
};

// One kernel: `layout` 1, 4 or 3 (three samples of `pixelStride`).
template <typename T>
PrimitiveStatus Downscale(const void* origin, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcSpan,
                          int32_t width, int32_t height, double invXFactor, double invYFactor, double areaScale,
                          int32_t layout, int32_t pixelStride, int32_t ratioKind, int32_t regionRows) {
  if (ratioKind < AreaRatioBothWhole || ratioKind > AreaRatioFractional) return StatusOk;
  const int32_t e = layout == 3 ? pixelStride : layout;
  const int32_t used = layout == 3 ? 3 : layout;
  const int32_t kx = TruncateToInt32(std::floor(invXFactor));
  const int32_t ky = TruncateToInt32(std::floor(invYFactor));
  const double fx = invXFactor - kx;
  const double fy = invYFactor - ky;
  const int64_t slots = static_cast<int64_t>(srcSpan) * e;
  if (slots > INT32_MAX / 4) return StatusNoMemory;
  constexpr bool kIntegerSamples = !std::is_same_v<T, float>;
  const bool integerSums = kIntegerSamples && ratioKind == AreaRatioBothWhole;
  void* accumulator = integerSums ? static_cast<void*>(AllocByteVector(static_cast<int32_t>(4 * slots)))
                                  : static_cast<void*>(AllocFloatVector(static_cast<int32_t>(slots)));
  if (!accumulator) return StatusNoMemory;
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Blocks two pixels wide read inside the region, scaled by 2^-k:
    // whole in 16-bit lanes, the same sums and rounding.
    const int32_t k = ScaleShift(areaScale);
    if (ratioKind == AreaRatioBothWhole && kx == 2 && ky >= 1 && e == used && k >= 0 &&
        2 * static_cast<int64_t>(ky) * 255 + (k == 0 ? 0 : int64_t{1} << (k - 1)) <= 65535 &&
        static_cast<int64_t>(height) * ky <= regionRows && static_cast<int64_t>(width) * 2 <= srcSpan) {
      // Three bytes a pixel work in the accumulator (4 x the span's bytes).
      if (e == 3)
        PairBlocksU8Ch3(static_cast<const uint8_t*>(origin), static_cast<uint8_t*>(dst), srcStep, dstStep, width,
                        height, ky, k, accumulator);
      else
        PairBlocksU8(static_cast<const uint8_t*>(origin), static_cast<uint8_t*>(dst), srcStep, dstStep, width, height,
                     ky, e, k);
      FreeBuffer(accumulator);
      return StatusOk;
    }
  }
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Cut ratios whose shares are whole multiples of a power of two:
    // integer sums, the same bytes. The first row's share counts from any
    // size on, where the walk drops shares of 1e-7 or less.
    if (ratioKind != AreaRatioBothWhole && e == used && !(fy > 0.0 && fy <= 1e-7) &&
        AreaGeneralU8Dyadic(static_cast<const uint8_t*>(origin), static_cast<uint8_t*>(dst), srcStep, dstStep, srcSpan,
                            width, height, 0, regionRows, 0, 0, 0.0, 0.0, invXFactor, invYFactor, areaScale, e, true,
                            accumulator)) {
      FreeBuffer(accumulator);
      return StatusOk;
    }
  }
  uint32_t* isum = static_cast<uint32_t*>(accumulator);
  float* fsum = static_cast<float*>(accumulator);
  const int32_t entries = static_cast<int32_t>(slots);
  const SumRow row{fsum, srcSpan, e, used};

  // 8-bit blocks whose sums stay below 2^31 convert in signed 32-bit lanes.
  const bool fastBytes = std::is_same_v<T, uint8_t> && static_cast<double>(kx) * ky * 255.0 < 2147483648.0;

  const uint8_t* src = static_cast<const uint8_t*>(origin);
  auto rowAt = [&](int64_t r) {
    return src + (r < regionRows - 1 ? r : regionRows - 1) * static_cast<ptrdiff_t>(srcStep);
  };
  auto addRow = [&](int64_t r, double w) { AddRowToSums<T>(rowAt(r), fsum, entries, w); };
  auto addWholeRows = [&](int64_t first, int32_t n) {
    if (n <= 0) return;
    if (ratioKind != AreaRatioBothWhole) {
      for (int32_t i = 0; i < n; ++i) addRow(first + i, -1.0);
      return;
    }
    // Rows inside the region in one call; the repeated last row one at a time.
    int64_t left = regionRows - first;
    const int32_t inside = static_cast<int32_t>(left < 0 ? 0 : left > n ? n : left);
    for (int32_t i = 0; i < n; i += (i < inside ? inside : 1)) {
      const int32_t count = i < inside ? inside : 1;
      if (integerSums) {
        if constexpr (kIntegerSamples)
          SumWholeRows<T>(rowAt(first + i), srcStep, srcSpan, count, isum, layout, pixelStride);
      } else {
        if constexpr (!kIntegerSamples)
          SumWholeRows<T>(rowAt(first + i), srcStep, srcSpan, count, fsum, layout, pixelStride);
      }
    }
  };

  // 8-bit results of cut columns: the walk as a table and a row of sums.
  CutColumn* cuts = nullptr;
  float* results = nullptr;
  if (std::is_same_v<T, uint8_t> && ratioKind == AreaRatioFractional && (layout == 1 || e == used)) {
    cuts = static_cast<CutColumn*>(std::malloc(sizeof(CutColumn) * static_cast<size_t>(width)));
    results = static_cast<float*>(std::malloc(sizeof(float) * (static_cast<size_t>(width) * e + 4)));
    if (cuts && results) {
      int64_t p = kx;
      double t = fx;
      for (int32_t k = 1; k < width; ++k) {
        const double lead = 1.0 - t;
        const int32_t n = TruncateToInt32(std::floor(invXFactor - lead + 1e-7));
        t = invXFactor - lead - n;
        cuts[k] = {p, lead, t, n};
        p += n + 1;
      }
    } else {
      std::free(cuts);
      std::free(results);
      cuts = nullptr;
      results = nullptr;
    }
  }

  int64_t cursor = 0;
  double carried = 0.0;
  uint8_t* out = static_cast<uint8_t*>(dst);
  for (int32_t r = 0; r < height; ++r, out += dstStep) {
    ZT_RBF_T(ZeroBytes)(accumulator, static_cast<int32_t>(slots * 4));

    if (ratioKind == AreaRatioBothWhole || ratioKind == AreaRatioVerticalWhole) {
      addWholeRows(cursor, ky);
      cursor += ky;
    } else if (r == 0) {
      addWholeRows(cursor, ky);
      cursor += ky;
      if (fy != 0.0) addRow(cursor, fy);
      carried = fy;
    } else {
      const double lead = 1.0 - carried;
      const double v = invYFactor - lead;
      const int32_t n = TruncateToInt32(std::floor(v + 1e-7));
      const double tail = v - n;
      if (lead > 1e-7) addRow(cursor, lead);
      cursor += 1;
      addWholeRows(cursor, n);
      cursor += n;
      if (tail > 1e-7) addRow(cursor, tail);
      carried = tail;
    }

    if (integerSums && fastBytes) {
      BlockSumsInPlace(isum, srcSpan, e, used, kx, width);
      StoreBytes(out, isum, width, e, used, areaScale);
      continue;
    }
    if (integerSums) {
      // Exact 64-bit block sums: a block of 16-bit sums passes 2^32
      // from about 256 by 256 pixels on.
      for (int32_t c = 0; c < used; ++c)
        for (int32_t k = 0; k < width; ++k) {
          uint64_t sum = 0;
          for (int32_t i = 0; i < kx; ++i) {
            const int64_t p = static_cast<int64_t>(k) * kx + i;
            sum += isum[(p < srcSpan ? p : srcSpan - 1) * e + c];
          }
          AreaStore<T>(out, static_cast<ptrdiff_t>(k) * e + c, static_cast<double>(sum) * areaScale);
        }
      continue;
    }
    if (ratioKind == AreaRatioHorizontalWhole || (ratioKind == AreaRatioBothWhole && layout == 1)) {
      // Blocks of whole columns. Float samples on the integer path
      // take the lane sums of one channel; every other such block adds
      // left to right from +0.0 in every tier.
      for (int32_t k = 0; k < width; ++k) {
        const int64_t first = static_cast<int64_t>(k) * kx;
        if (layout == 1) {
          float s = 0.0f;
          if (ratioKind == AreaRatioBothWhole) {
            s = RunOfOneChannel(row, first, kx, 0.0f);
          } else {
            for (int32_t i = 0; i < kx; ++i) s = s + row.At(first + i, 0);
          }
          StoreResult<T>(out, k, s, areaScale);
        } else {
          __m128 s = _mm_setzero_ps();
          for (int32_t i = 0; i < kx; ++i) s = _mm_add_ps(s, row.Pixel(first + i));
          StorePixel<T>(out, k, e, used, s, areaScale);
        }
      }
      continue;
    }
    if (ratioKind == AreaRatioBothWhole) {
      // Float samples of three and four channels on the integer path.
      for (int32_t k = 0; k < width; ++k)
        StorePixel<T>(out, k, e, used, RunOfPixels(row, static_cast<int64_t>(k) * kx, kx, _mm_setzero_ps()), areaScale);
      continue;
    }

    // Fractional columns: block 0 takes kx whole columns and column kx
    // with weight fx; each later block its leading share, whole columns
    // and trailing share.
    if (cuts) {
      // The same sums from the walk taken once, 8-bit results stored a
      // row at a time.
      if (layout == 1) {
        float s = RunOfOneChannel(row, 0, kx, 0.0f);
        if (fx > 1e-7) s = s + Weighted(row.At(kx, 0), fx);
        results[0] = s;
        for (int32_t k = 1; k < width; ++k) {
          const CutColumn& c = cuts[k];
          float v = c.lead > 1e-7 ? Weighted(row.At(c.p, 0), c.lead) : 0.0f;
          v = RunOfOneChannel(row, c.p + 1, c.n, v);
          if (c.t > 1e-7) v = v + Weighted(row.At(c.p + c.n + 1, 0), c.t);
          results[k] = v;
        }
        ScaleStoreFloatsU8(results, width, areaScale, out);
      } else {
        __m128 s = RunOfPixels(row, 0, kx, _mm_setzero_ps());
        if (fx > 1e-7) s = _mm_add_ps(s, WeightedFour(row.Pixel(kx), _mm_set1_pd(fx)));
        _mm_storeu_ps(results, s);
        for (int32_t k = 1; k < width; ++k) {
          const CutColumn& c = cuts[k];
          __m128 v = c.lead > 1e-7 ? WeightedFour(row.Pixel(c.p), _mm_set1_pd(c.lead)) : _mm_setzero_ps();
          v = RunOfPixels(row, c.p + 1, c.n, v);
          if (c.t > 1e-7) v = _mm_add_ps(v, WeightedFour(row.Pixel(c.p + c.n + 1), _mm_set1_pd(c.t)));
          // Four lanes a pixel's slot: the next pixel's store
          // covers this one's spare lane.
          _mm_storeu_ps(results + static_cast<ptrdiff_t>(k) * e, v);
        }
        StorePixelsU8(out, results, width * e, areaScale);
      }
      continue;
    }
    if (layout == 1) {
      float s = RunOfOneChannel(row, 0, kx, 0.0f);
      if (fx > 1e-7) s = s + Weighted(row.At(kx, 0), fx);
      StoreResult<T>(out, 0, s, areaScale);
    } else {
      __m128 s = RunOfPixels(row, 0, kx, _mm_setzero_ps());
      if (fx > 1e-7) s = _mm_add_ps(s, WeightedFour(row.Pixel(kx), _mm_set1_pd(fx)));
      StorePixel<T>(out, 0, e, used, s, areaScale);
    }
    int64_t p = kx;
    double t = fx;
    for (int32_t k = 1; k < width; ++k) {
      const double lead = 1.0 - t;
      const int32_t n = TruncateToInt32(std::floor(invXFactor - lead + 1e-7));
      t = invXFactor - lead - n;
      if (layout == 1) {
        float s = lead > 1e-7 ? Weighted(row.At(p, 0), lead) : 0.0f;
        s = RunOfOneChannel(row, p + 1, n, s);
        if (t > 1e-7) s = s + Weighted(row.At(p + n + 1, 0), t);
        StoreResult<T>(out, k, s, areaScale);
      } else {
        __m128 s = lead > 1e-7 ? WeightedFour(row.Pixel(p), _mm_set1_pd(lead)) : _mm_setzero_ps();
        s = RunOfPixels(row, p + 1, n, s);
        if (t > 1e-7) s = _mm_add_ps(s, WeightedFour(row.Pixel(p + n + 1), _mm_set1_pd(t)));
        StorePixel<T>(out, k, e, used, s, areaScale);
      }
      p += n + 1;
    }
  }
  std::free(cuts);
  std::free(results);
  FreeBuffer(accumulator);
  return StatusOk;
}

}  // namespace

#define ZT_RBF_DOWNSCALE_MEMBERS(suffix, type)                                                                       \
  ZT_DECLARE_DOWNSCALE_AREA(ZT_RBF_T(DownscaleAreaAverage##suffix##Ch1)) {                                           \
    return Downscale<type>(origin, dst, srcStep, dstStep, srcSpan, width, height, invXFactor, invYFactor, areaScale, \
                           1, 1, ratioKind, regionRows);                                                             \
  }                                                                                                                  \
  ZT_DECLARE_DOWNSCALE_AREA(ZT_RBF_T(DownscaleAreaAverage##suffix##Ch4)) {                                           \
    return Downscale<type>(origin, dst, srcStep, dstStep, srcSpan, width, height, invXFactor, invYFactor, areaScale, \
                           4, 4, ratioKind, regionRows);                                                             \
  }                                                                                                                  \
  ZT_DECLARE_DOWNSCALE_AREA_CH3(ZT_RBF_T(DownscaleAreaAverage##suffix##Ch3)) {                                       \
    return Downscale<type>(origin, dst, srcStep, dstStep, srcSpan, width, height, invXFactor, invYFactor, areaScale, \
                           3, pixelStride, ratioKind, regionRows);                                                   \
  }

ZT_RBF_DOWNSCALE_MEMBERS(U8, uint8_t)
ZT_RBF_DOWNSCALE_MEMBERS(U16, uint16_t)
ZT_RBF_DOWNSCALE_MEMBERS(F32, float)

constinit const DownscaleAreaAverageKernels ZT_RBF_T(DownscaleAreaAverageKernels) = {
    {ZT_RBF_T(DownscaleAreaAverageU8Ch1), ZT_RBF_T(DownscaleAreaAverageU16Ch1), ZT_RBF_T(DownscaleAreaAverageF32Ch1)},
    {ZT_RBF_T(DownscaleAreaAverageU8Ch4), ZT_RBF_T(DownscaleAreaAverageU16Ch4), ZT_RBF_T(DownscaleAreaAverageF32Ch4)},
    {ZT_RBF_T(DownscaleAreaAverageU8Ch3), ZT_RBF_T(DownscaleAreaAverageU16Ch3), ZT_RBF_T(DownscaleAreaAverageF32Ch3)},
};
