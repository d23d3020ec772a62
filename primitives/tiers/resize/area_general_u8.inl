// General-ratio area average of 8-bit samples for one tier, SSE2, with the
// integer-ratio kernel's footprint walk and arithmetic: a row of float
// column sums, each whole row added as fl32(sum + s) (four lanes; the exact
// sum of a float and a byte rounded once, as the double form gives it), each
// cut row as fl32(sum + w * s) in double lanes; the columns of every
// footprint added in double in the walk's order, the walk taken once per
// call; results scaled in double and rounded as the scalar store does.
// Internal linkage: every tier's build keeps its own copy.
#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "primitives/resize/kernels/resize_area_footprint.h"
#include "primitives/resize/resize_types.h"

namespace {

// Sums of one row of n bytes: `first` writes them (the sum row starts at
// zero, and 0 + x is x for these non-negative terms), else adds onto them;
// `w` < 0 for a whole row.
[[maybe_unused]] void AddRowU8(const uint8_t* row, float* sums, int32_t n, double w, bool first) {
  const __m128i zero = _mm_setzero_si128();
  const __m128d wv = _mm_set1_pd(w);
  const bool whole = w < 0;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    int32_t word;
    std::memcpy(&word, row + i, 4);
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    __m128 r;
    if (whole) {
      r = _mm_cvtepi32_ps(v);
      if (!first) r = _mm_add_ps(_mm_loadu_ps(sums + i), r);
    } else {
      __m128d lo = _mm_mul_pd(_mm_cvtepi32_pd(v), wv);
      __m128d hi = _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), wv);
      if (!first) {
        const __m128 a = _mm_loadu_ps(sums + i);
        lo = _mm_add_pd(_mm_cvtps_pd(a), lo);
        hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)), hi);
      }
      r = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    }
    _mm_storeu_ps(sums + i, r);
  }
  for (; i < n; ++i) {
    const double s = row[i];
    const double base = first ? 0.0 : static_cast<double>(sums[i]);
    sums[i] = static_cast<float>(whole ? base + s : base + w * s);
  }
}

// n float results to bytes: trunc(v * scale + 0.5), 255 at and above the top,
// 0 at and below zero and for NaN.
[[maybe_unused]] void ScaleStoreFloatsU8(const float* sums, int32_t n, double scale, uint8_t* out) {
  const __m128d s = _mm_set1_pd(scale), half = _mm_set1_pd(0.5), top = _mm_set1_pd(255.0);
  auto round = [&](__m128 v) {
    const __m128d lo = _mm_min_pd(top, _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), s), half));
    const __m128d hi = _mm_min_pd(top, _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), s), half));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
  };
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i a = round(_mm_loadu_ps(sums + i)), b = round(_mm_loadu_ps(sums + i + 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128()));
  }
  for (; i < n; ++i) {
    const __m128d r =
        _mm_min_sd(top, _mm_add_sd(_mm_mul_sd(_mm_cvtss_sd(_mm_setzero_pd(), _mm_set_ss(sums[i])), s), half));
    const int32_t v = _mm_cvttsd_si32(r);
    out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

// The entries one footprint of columns reads, as offsets into the padded
// sum row; ratios up to 16 whole columns a footprint take this kernel.
constexpr int32_t kMaxWholeTaps = 16;
constexpr int32_t kResultChunk = 1024;
struct ColumnTaps {
  int32_t head, wholeCount;
  double headWeight;
  int32_t tail;
  double tailWeight;
  int32_t whole[kMaxWholeTaps];
};

// Dyadic footprints: where every weight of both walks is a whole multiple of
// 2^-q (ratios such as 1.5 or 1.125 from a boundary), every addition of the
// float form is exact, so the row sums scaled by 2^qy and the footprint
// sums scaled by 2^(qx + qy) are integers: 16-bit lanes hold them while the
// largest footprint sum stays below 2^16. Their byte results go through a
// single-precision scale that is checked against the double form for every
// sum the call can reach; a mismatch leaves the call to the float form.
struct DyadicTap {
  int32_t offset;  // entry (columns) or row index (rows)
  int32_t weight;  // weight * 2^q
};

// The footprints of one walk as taps of weight * 2^q, `taps` entries for each
// (missing ones weight 0 at the first tap's place); the smallest q <= 8 that
// makes every weight whole, and the largest footprint weight sum. False when
// no such q exists or a footprint has more than kMaxWholeTaps + 2 taps.
// `columns`: entries are held at `limit` - 1 and a tail at or past `limit`
// is dropped unless `tailPast` (the column walk), else rows are held to 0 .. limit - 1 after
// `topPad` (the row walk); `inPlace` refuses footprints that read before
// their own index (the float form's in-place reduction).
// A zeroed heap array freed with its scope (no library container: each
// tier's build keeps its own code).
template <typename T>
struct LocalArray {
  T* p = nullptr;
  LocalArray() = default;
  // False when the memory is not there.
  bool Allocate(size_t n) {
    std::free(p);
    p = static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T)));
    return p != nullptr;
  }
  ~LocalArray() { std::free(p); }
  LocalArray(const LocalArray&) = delete;
  LocalArray& operator=(const LocalArray&) = delete;
};

[[maybe_unused]] bool DyadicWalk(double step, double first, int32_t count, int32_t limit, int32_t topPad, bool columns,
                                 bool tailPast, LocalArray<DyadicTap>& taps, int32_t& perFootprint, int32_t& q,
                                 int32_t& maxSum) {
  auto place = [&](int32_t position) {
    return columns ? (position < limit ? position : limit - 1) : std::clamp(position - topPad, 0, limit - 1);
  };
  // Calls `term(k, place, weight)` for every term of footprint k in order.
  auto walk = [&](auto&& term) {
    FootprintWalk w(step, first);
    for (int32_t k = 0; k < count; ++k) {
      const Footprint f = w.Next();
      if (f.wholeCount > kMaxWholeTaps) return false;
      if (f.hasHead) term(k, place(f.headPos), f.headWeight);
      for (int32_t i = 0; i < f.wholeCount; ++i) term(k, place(f.wholeFirst + i), 1.0);
      if (f.hasTail && (tailPast || f.tailPos < limit)) term(k, place(f.tailPos), f.tailWeight);
    }
    return true;
  };
  // First pass: taps a footprint, the power of two, the in-place rule.
  perFootprint = 1;
  q = 0;
  int32_t current = -1, n = 0;
  bool ok = true;
  const bool walked = walk([&](int32_t k, int32_t at, double weight) {
    if (k != current) {
      current = k;
      n = 0;
      if (columns && at < k) ok = false;
    }
    perFootprint = std::max(perFootprint, ++n);
    int32_t need = 0;
    while (need <= 8 && weight * (1 << need) != std::floor(weight * (1 << need))) ++need;
    q = std::max(q, need);
  });
  if (!walked || !ok || q > 8) return false;
  if (!taps.Allocate(static_cast<size_t>(count) * perFootprint)) return false;
  // Second pass: the taps, then the missing ones weight 0 at the first
  // tap's place (or the footprint's own).
  DyadicTap* out = taps.p;
  current = -1;
  n = 0;
  walk([&](int32_t k, int32_t at, double weight) {
    if (k != current) {
      current = k;
      n = 0;
    }
    out[static_cast<ptrdiff_t>(k) * perFootprint + n++] = {at, static_cast<int32_t>(weight * (1 << q))};
  });
  maxSum = 0;
  for (int32_t k = 0; k < count; ++k) {
    DyadicTap* t = out + static_cast<ptrdiff_t>(k) * perFootprint;
    int32_t sum = 0, filled = 0;
    while (filled < perFootprint && t[filled].weight != 0) sum += t[filled++].weight;
    for (int32_t i = filled; i < perFootprint; ++i)
      t[i] = {filled > 0 ? t[0].offset : (columns ? std::min(k, limit - 1) : 0), 0};
    maxSum = std::max(maxSum, sum);
  }
  return true;
}

// The float form's byte for an exact footprint sum t / 2^shift.
[[maybe_unused]] int32_t DyadicReference(int32_t t, int32_t shift, double scale) {
  const float v = static_cast<float>(std::ldexp(static_cast<double>(t), -shift));
  const __m128d r =
      _mm_min_sd(_mm_set_sd(255.0),
                 _mm_add_sd(_mm_mul_sd(_mm_set_sd(static_cast<double>(v)), _mm_set_sd(scale)), _mm_set_sd(0.5)));
  const int32_t b = _mm_cvttsd_si32(r);
  return b < 0 ? 0 : b > 255 ? 255 : b;
}

// Footprint sums below 2^16 to bytes, in one of two forms chosen per call
// and checked against the double form for every reachable sum: a 16-bit
// fixed-point product ((t << pre) * m >> 16, rounding offset added, `shift`
// bits dropped) or a single-precision product with a half added.
struct DyadicScale {
  bool fixed;
  int32_t pre, shift;
  uint16_t m, offset;
  float f;

  int32_t Byte(int32_t t) const {
    if (fixed) {
      const uint32_t h = (static_cast<uint32_t>(t << pre) * m) >> 16;
      const uint32_t r = std::min<uint32_t>(h + offset, 65535) >> shift;
      const int16_t v = static_cast<int16_t>(r);
      return v < 0 ? 0 : v > 255 ? 255 : v;
    }
    const int32_t b = _mm_cvtt_ss2si(_mm_set_ss(static_cast<float>(t) * f + 0.5f));
    return b < 0 ? 0 : b > 255 ? 255 : b;
  }
};

// A DyadicScale's constants as vectors, held by the loops in registers.
struct DyadicScaleVectors {
  bool fixed;
  __m128i m, offset, shift;
  __m128 f;

  explicit DyadicScaleVectors(const DyadicScale& s)
      : fixed(s.fixed),
        m(_mm_set1_epi16(static_cast<int16_t>(s.m))),
        offset(_mm_set1_epi16(static_cast<int16_t>(s.offset))),
        shift(_mm_cvtsi32_si128(s.shift)),
        f(_mm_set1_ps(s.f)) {}

  // Sixteen-bit results of eight sums, held to 0 .. 255 by the byte pack;
  // in the fixed form the sums come already shifted by `pre` (the column
  // weights carry it).
  __m128i Words(__m128i sums) const {
    if (fixed) return _mm_srl_epi16(_mm_adds_epu16(_mm_mulhi_epu16(sums, m), offset), shift);
    const __m128i zero = _mm_setzero_si128();
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i lo =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(sums, zero)), f), half));
    const __m128i hi =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(sums, zero)), f), half));
    return _mm_packs_epi32(lo, hi);
  }

  // Eight sums to eight bytes in the low half.
  __m128i Bytes(__m128i sums) const { return _mm_packus_epi16(Words(sums), _mm_setzero_si128()); }
};

// The form that gives the double form's bytes for every sum 0 .. top of
// t / 2^point, fixed point first; false when neither does.
[[maybe_unused]] bool ChooseDyadicScale(int32_t top, int32_t point, double areaScale, DyadicScale& scale) {
  if (!(std::fabs(areaScale) < 1e30)) return false;
  auto matches = [&](const DyadicScale& s) {
    for (int32_t t = 0; t <= top; ++t)
      if (s.Byte(t) != DyadicReference(t, point, areaScale)) return false;
    return true;
  };
  const double a = std::ldexp(areaScale, -point);
  int32_t pre = 0;
  while (pre < 15 && (static_cast<int64_t>(top) << (pre + 1)) <= 65535) ++pre;
  for (int32_t shift = 8; shift >= 1 && a > 0; --shift) {
    const double m = std::nearbyint(std::ldexp(a, 16 + shift - pre));
    if (m < 1 || m > 65535) continue;
    scale = {true, pre, shift, static_cast<uint16_t>(m), static_cast<uint16_t>(1 << (shift - 1)), 0.0f};
    if (matches(scale)) return true;
    break;
  }
  scale = {false, 0, 0, 0, 0, static_cast<float>(a)};
  return matches(scale);
}

// `rows` source rows are read (positions after `topPad` held to them);
// `tailPast`: a column tail at or past the padded row still counts (held at
// its last entry) instead of being dropped. The work row takes
// (leftPad + srcCols + rightPad) * e 16-bit entries.
[[maybe_unused]] bool AreaGeneralU8Dyadic(const uint8_t* source, uint8_t* out, int32_t srcStep, int32_t dstStep,
                                          int32_t srcCols, int32_t dstW, int32_t dstH, int32_t topPad, int32_t rows,
                                          int32_t leftPad, int32_t rightPad, double xFirst, double yFirst,
                                          double invXFactor, double invYFactor, double areaScale, int32_t e,
                                          bool tailPast, void* buffer) {
  const int32_t paddedCols = leftPad + srcCols + rightPad;
  LocalArray<DyadicTap> colTapArray, rowTapArray;
  int32_t nx = 0, ny = 0, qx = 0, qy = 0, maxX = 0, maxY = 0;
  if (!DyadicWalk(invXFactor, xFirst, dstW, paddedCols, 0, true, tailPast, colTapArray, nx, qx, maxX) ||
      !DyadicWalk(invYFactor, yFirst, dstH, rows, topPad, false, true, rowTapArray, ny, qy, maxY) ||
      255 * static_cast<int64_t>(maxX) * maxY > 65535)
    return false;
  DyadicScale chosen;
  if (!ChooseDyadicScale(255 * maxX * maxY, qx + qy, areaScale, chosen)) return false;
  const DyadicScaleVectors scale(chosen);
  const __m128i zero = _mm_setzero_si128();
  uint16_t* sums = static_cast<uint16_t*>(buffer);
  uint16_t* inside = sums + static_cast<ptrdiff_t>(leftPad) * e;
  const int32_t n = srcCols * e;
  // Column taps as entry offsets, and for four-channel pairs the weights
  // of both pixels of a pair as one vector.
  DyadicTap* const colTaps = colTapArray.p;
  const DyadicTap* const rowTaps = rowTapArray.p;
  for (int64_t i = 0; i < static_cast<int64_t>(dstW) * nx; ++i) {
    colTaps[i].offset *= e;
    colTaps[i].weight <<= chosen.pre;
  }
  LocalArray<int16_t> pairWeightArray;  // eight lanes a pair and tap
  // Pairs whose second pixel reads, tap for tap, the entries just after
  // the first one's (or nothing), with the row long enough to read both.
  const size_t pairs = e == 4 ? static_cast<size_t>((dstW + 1) / 2) : 0;
  LocalArray<uint8_t> adjacentArray;
  if (!adjacentArray.Allocate(pairs) || (e == 4 && !pairWeightArray.Allocate(pairs * nx * 8))) return false;
  uint8_t* const adjacent = adjacentArray.p;
  int16_t* const pairWeights = pairWeightArray.p;
  for (size_t p = 0; p < pairs; ++p) {
    const int32_t k = 2 * static_cast<int32_t>(p);
    bool side = k + 1 < dstW;
    for (int32_t t = 0; side && t < nx; ++t) {
      const DyadicTap& a = colTaps[static_cast<size_t>(k) * nx + t];
      const DyadicTap& b = colTaps[static_cast<size_t>(k + 1) * nx + t];
      side = (b.weight == 0 || b.offset == a.offset + 4) && a.offset + 8 <= paddedCols * 4;
    }
    adjacent[p] = side ? 1 : 0;
  }
  if (e == 4) {
    for (int32_t k = 0; k + 1 < dstW + 1; k += 2)
      for (int32_t t = 0; t < nx; ++t) {
        const int16_t w0 = static_cast<int16_t>(colTaps[static_cast<size_t>(k) * nx + t].weight);
        const int16_t w1 = k + 1 < dstW ? static_cast<int16_t>(colTaps[static_cast<size_t>(k + 1) * nx + t].weight) : 0;
        int16_t* lanes = pairWeights + (static_cast<size_t>(k / 2) * nx + t) * 8;
        for (int32_t c = 0; c < 4; ++c) {
          lanes[c] = w0;
          lanes[4 + c] = w1;
        }
      }
  }
  // Three channels: pixels in pairs, each pixel's three entries read as
  // four (the fourth weighed 0 and dropped), over the whole groups of eight
  // pixels from the row's start whose reads all stay inside the work row;
  // the pixels after them take the lane gather below.
  int32_t pairedPixels = 0;
  LocalArray<int16_t> pair3WeightArray;
  if (e == 3) {
    int32_t safe = 0;
    for (bool inside = true; inside && safe < dstW; safe += inside ? 1 : 0)
      for (int32_t t = 0; t < nx; ++t)
        if (colTaps[static_cast<size_t>(safe) * nx + t].offset + 4 > paddedCols * 3) inside = false;
    pairedPixels = safe / 8 * 8;
    if (pairedPixels > 0 && !pair3WeightArray.Allocate(static_cast<size_t>(pairedPixels / 2) * nx * 8)) return false;
    for (int32_t k = 0; k < pairedPixels; k += 2)
      for (int32_t t = 0; t < nx; ++t) {
        int16_t* w = pair3WeightArray.p + (static_cast<size_t>(k / 2) * nx + t) * 8;
        for (int32_t c = 0; c < 3; ++c) {
          w[c] = static_cast<int16_t>(colTaps[static_cast<size_t>(k) * nx + t].weight);
          w[4 + c] = static_cast<int16_t>(colTaps[static_cast<size_t>(k + 1) * nx + t].weight);
        }
      }
  }
  // Every result of a row as a lane: its entry and weight for each tap,
  // the lanes past the row reading entry 0 with weight 0.
  const int32_t outBytes = dstW * e;
  const int32_t lanes = e == 4 ? 0 : (outBytes + 7) / 8 * 8;
  LocalArray<int32_t> laneOffsetArray;
  LocalArray<int16_t> laneWeightArray;
  if (!laneOffsetArray.Allocate(static_cast<size_t>(lanes) * nx) ||
      !laneWeightArray.Allocate(static_cast<size_t>(lanes) * nx))
    return false;
  int32_t* const laneOffsets = laneOffsetArray.p;
  int16_t* const laneWeights = laneWeightArray.p;
  for (int32_t m = 0; m < (e == 4 ? 0 : outBytes); ++m)
    for (int32_t t = 0; t < nx; ++t) {
      const DyadicTap& d = colTaps[static_cast<size_t>(m / e) * nx + t];
      laneOffsets[static_cast<size_t>(t) * lanes + m] = d.offset + m % e;
      laneWeights[static_cast<size_t>(t) * lanes + m] = static_cast<int16_t>(d.weight);
    }
  for (int32_t j = 0; j < dstH; ++j, out += dstStep) {
    const DyadicTap* rt = rowTaps + static_cast<ptrdiff_t>(j) * ny;
    // The rows of weight, paired where both weights fit a signed byte
    // and a pair's sum stays below 2^15 (one multiply-add of bytes).
    const uint8_t* rowPtr[kMaxWholeTaps + 2];
    int16_t rowW[kMaxWholeTaps + 2];
    int32_t used = 0;
    for (int32_t t = 0; t < ny; ++t)
      if (rt[t].weight != 0) {
        rowPtr[used] = source + static_cast<ptrdiff_t>(rt[t].offset) * srcStep;
        rowW[used++] = static_cast<int16_t>(rt[t].weight);
      }
    int32_t pairs = 0;
#if defined(__SSSE3__)
    while (2 * pairs + 1 < used && rowW[2 * pairs] <= 127 && rowW[2 * pairs + 1] <= 127 &&
           rowW[2 * pairs] + rowW[2 * pairs + 1] <= 128)
      ++pairs;
    __m128i pairW[(kMaxWholeTaps + 2) / 2];
    for (int32_t t = 0; t < pairs; ++t)
      pairW[t] = _mm_set1_epi16(static_cast<int16_t>(rowW[2 * t] | (rowW[2 * t + 1] << 8)));
#endif
    int32_t i = 0;
#if defined(__SSSE3__)
    if (pairs == 1 && used == 2) {
      // Two rows of weight (ratios up to 2): one multiply-add each half.
      const uint8_t* r0 = rowPtr[0];
      const uint8_t* r1 = rowPtr[1];
      for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inside + i), _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), pairW[0]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inside + i + 8),
                         _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), pairW[0]));
      }
    }
#endif
    for (; i + 16 <= n; i += 16) {
      __m128i lo = zero, hi = zero;
#if defined(__SSSE3__)
      for (int32_t t = 0; t < pairs; ++t) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowPtr[2 * t] + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowPtr[2 * t + 1] + i));
        lo = _mm_add_epi16(lo, _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), pairW[t]));
        hi = _mm_add_epi16(hi, _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), pairW[t]));
      }
#endif
      for (int32_t t = 2 * pairs; t < used; ++t) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowPtr[t] + i));
        const __m128i w = _mm_set1_epi16(rowW[t]);
        lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
        hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(inside + i), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(inside + i + 8), hi);
    }
    for (; i < n; ++i) {
      int32_t sum = 0;
      for (int32_t t = 0; t < ny; ++t) sum += rt[t].weight * source[static_cast<ptrdiff_t>(rt[t].offset) * srcStep + i];
      inside[i] = static_cast<uint16_t>(sum);
    }
    for (int32_t p = 0; p < leftPad; ++p)
      std::memcpy(sums + static_cast<ptrdiff_t>(p) * e, inside, sizeof(uint16_t) * static_cast<size_t>(e));
    for (int32_t p = 0; p < rightPad; ++p)
      std::memcpy(inside + n + static_cast<ptrdiff_t>(p) * e, inside + n - e,
                  sizeof(uint16_t) * static_cast<size_t>(e));

    if (e == 4) {
      // Four pixels (two pairs) a step, their sixteen bytes stored at once.
      const DyadicTap* ct = colTaps;
      const int16_t* pw = pairWeights;
      const uint8_t* adj = adjacent;
      auto pair = [&](int32_t k) __attribute__((always_inline)) {
        const DyadicTap* a = ct + static_cast<ptrdiff_t>(k) * nx;
        const DyadicTap* b = k + 1 < dstW ? a + nx : a;
        const int16_t* w = pw + static_cast<ptrdiff_t>(k / 2) * nx * 8;
        if (adj[k / 2]) {
          // Both pixels' entries of every tap side by side: one load.
          __m128i acc = _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + a[0].offset)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
          if (nx == 2) {
            // The common two-tap footprint (ratios up to 2) without the loop.
            acc = _mm_add_epi16(acc,
                                _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + a[1].offset)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8))));
            return scale.Words(acc);
          }
          for (int32_t t = 1; t < nx; ++t)
            acc = _mm_add_epi16(acc,
                                _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + a[t].offset)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8 * t))));
          return scale.Words(acc);
        }
        __m128i acc =
            _mm_mullo_epi16(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + a[0].offset)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + b[0].offset))),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
        for (int32_t t = 1; t < nx; ++t) {
          const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + a[t].offset)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + b[t].offset)));
          acc = _mm_add_epi16(acc, _mm_mullo_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8 * t))));
        }
        return scale.Words(acc);
      };
      int32_t k = 0;
      for (; k + 4 <= dstW; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<ptrdiff_t>(k)),
                         _mm_packus_epi16(pair(k), pair(k + 2)));
      for (; k < dstW; k += 2) {
        const __m128i bytes = _mm_packus_epi16(pair(k), zero);
        if (k + 2 <= dstW) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * static_cast<ptrdiff_t>(k)), bytes);
        } else {
          const int32_t word = _mm_cvtsi128_si32(bytes);
          std::memcpy(out + 4 * static_cast<ptrdiff_t>(k), &word, 4);
        }
      }
      continue;
    }
    if (pairedPixels > 0) {
      // Four pixels a step: two pairs, their twelve bytes stored at once.
      const int16_t* pw = pair3WeightArray.p;
      auto pair = [&](int32_t k) __attribute__((always_inline)) {
        const DyadicTap* a = colTaps + static_cast<ptrdiff_t>(k) * nx;
        const DyadicTap* b = a + nx;
        const int16_t* w = pw + static_cast<ptrdiff_t>(k / 2) * nx * 8;
        __m128i acc = zero;
        for (int32_t t = 0; t < nx; ++t) {
          const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + a[t].offset)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + b[t].offset)));
          acc = _mm_add_epi16(acc, _mm_mullo_epi16(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8 * t))));
        }
        return scale.Words(acc);
      };
      for (int32_t k = 0; k < pairedPixels; k += 4) {
        const __m128i bytes = _mm_packus_epi16(pair(k), pair(k + 2));
        uint8_t* o = out + 3 * static_cast<ptrdiff_t>(k);
#if defined(__SSSE3__)
        const __m128i packed =
            _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packed);
        const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
        std::memcpy(o + 8, &tail, 4);
#else
        // Each pixel's fourth byte is overwritten by the next pixel.
        int32_t word[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(word), bytes);
        std::memcpy(o, &word[0], 4);
        std::memcpy(o + 3, &word[1], 4);
        std::memcpy(o + 6, &word[2], 4);
        std::memcpy(o + 9, &word[3], 3);
#endif
      }
    }
    // One and three channels: eight results a vector, their entries
    // gathered lane by lane.
    const int32_t* offsets = laneOffsets;
    const int16_t* weights = laneWeights;
    for (int32_t g = 3 * pairedPixels; g < lanes; g += 8) {
      __m128i acc = zero;
      for (int32_t t = 0; t < nx; ++t) {
        const int32_t* o = offsets + static_cast<ptrdiff_t>(t) * lanes + g;
        __m128i v = _mm_cvtsi32_si128(sums[o[0]]);
        v = _mm_insert_epi16(v, sums[o[1]], 1);
        v = _mm_insert_epi16(v, sums[o[2]], 2);
        v = _mm_insert_epi16(v, sums[o[3]], 3);
        v = _mm_insert_epi16(v, sums[o[4]], 4);
        v = _mm_insert_epi16(v, sums[o[5]], 5);
        v = _mm_insert_epi16(v, sums[o[6]], 6);
        v = _mm_insert_epi16(v, sums[o[7]], 7);
        const __m128i w =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + static_cast<ptrdiff_t>(t) * lanes + g));
        acc = _mm_add_epi16(acc, _mm_mullo_epi16(v, w));
      }
      const __m128i bytes = scale.Bytes(acc);
      if (g + 8 <= outBytes) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + g), bytes);
      } else {
        uint8_t last[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(last), bytes);
        std::memcpy(out + g, last, static_cast<size_t>(outBytes - g));
      }
    }
  }
  return true;
}

// Arguments as the general kernels'; false for what it leaves to them
// (samples of other types, layouts with unused entries, walks that read
// results of earlier footprints in the in-place form, no room for the
// walk's table).
[[maybe_unused]] bool AreaGeneralU8(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                                    int32_t dstW, int32_t dstH, int32_t topPad, int32_t bottomPad, int32_t leftPad,
                                    int32_t rightPad, double xFirst, double yFirst, double invXFactor,
                                    double invYFactor, double areaScale, int32_t layout, int32_t pixelStride,
                                    int32_t sampleType, void* buffer) {
  const int32_t e = layout == 3 ? pixelStride : layout;
  const int32_t used = layout == 3 ? 3 : layout;
  if (sampleType != SampleTypeU8 || e != used || dstW < 1 || dstH < 1) return false;
  if (AreaGeneralU8Dyadic(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), srcStep, dstStep, srcCols, dstW,
                          dstH, topPad, std::max(1, FootprintSpan(invYFactor, yFirst, dstH) - topPad - bottomPad),
                          leftPad, rightPad, xFirst, yFirst, invXFactor, invYFactor, areaScale, e, false, buffer))
    return true;
  const int32_t paddedCols = leftPad + srcCols + rightPad;
  auto at = [&](int32_t position) { return (position < paddedCols ? position : paddedCols - 1) * e; };
  // Each footprint's taps, the walk taken once: a missing head or tail
  // takes weight 0, whose +0 term leaves the non-negative sums as the
  // walk's skipped term does.
  ColumnTaps* columns = static_cast<ColumnTaps*>(std::malloc(sizeof(ColumnTaps) * static_cast<size_t>(dstW)));
  if (!columns) return false;
  FootprintWalk colWalk(invXFactor, xFirst);
  for (int32_t k = 0; k < dstW; ++k) {
    const Footprint f = colWalk.Next();
    const bool tail = f.hasTail && f.tailPos < paddedCols;
    // The in-place form lets footprint k read results of earlier ones
    // (ratios below one, reads held at the last entry): such walks stay
    // with it.
    const int32_t lowest = f.hasHead          ? at(f.headPos)
                           : f.wholeCount > 0 ? at(f.wholeFirst)
                           : tail             ? at(f.tailPos)
                                              : k * e;
    if (f.wholeCount > kMaxWholeTaps || lowest < k * e) {
      std::free(columns);
      return false;
    }
    ColumnTaps& t = columns[k];
    t.head = f.hasHead ? at(f.headPos) : 0;
    t.headWeight = f.hasHead ? f.headWeight : 0.0;
    t.wholeCount = f.wholeCount;
    for (int32_t i = 0; i < f.wholeCount; ++i) t.whole[i] = at(f.wholeFirst + i);
    t.tail = tail ? at(f.tailPos) : 0;
    t.tailWeight = tail ? f.tailWeight : 0.0;
  }

  float* sums = static_cast<float*>(buffer);
  const int32_t n = srcCols * e;
  const uint8_t* source = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  const int32_t span = FootprintSpan(invYFactor, yFirst, dstH);
  const int32_t R = std::max(1, span - topPad - bottomPad);
  auto rowAt = [&](int32_t position) {
    const int32_t r = std::clamp(position - topPad, 0, R - 1);
    return source + static_cast<ptrdiff_t>(r) * srcStep;
  };

  float results[kResultChunk];
  const int32_t chunkPixels = kResultChunk / e;
  FootprintWalk rows(invYFactor, yFirst);
  for (int32_t j = 0; j < dstH; ++j, out += dstStep) {
    const Footprint fy = rows.Next();
    bool first = true;
    if (fy.hasHead) {
      AddRowU8(rowAt(fy.headPos), sums, n, fy.headWeight, first);
      first = false;
    }
    for (int32_t i = 0; i < fy.wholeCount; ++i, first = false) AddRowU8(rowAt(fy.wholeFirst + i), sums, n, -1.0, first);
    if (fy.hasTail) {
      AddRowU8(rowAt(fy.tailPos), sums, n, fy.tailWeight, first);
      first = false;
    }
    if (first) std::memset(sums, 0, sizeof(float) * static_cast<size_t>(n));

    if (layout == 1)
      PadIndexTableEdges(sums, srcCols, leftPad, rightPad);
    else if (layout == 4)
      PadIndexTableEdgesCh4(sums, srcCols, leftPad, rightPad);
    else
      PadIndexTableEdgesCh3(sums, srcCols, leftPad, rightPad, pixelStride);

    // Results go to a chunk apart from the sums, in the walk's order of
    // additions.
    for (int32_t k0 = 0; k0 < dstW; k0 += chunkPixels) {
      const int32_t count = std::min(chunkPixels, dstW - k0);
      const ColumnTaps* taps = columns + k0;
      if (e == 4) {
        for (int32_t k = 0; k < count; ++k) {
          const ColumnTaps& t = taps[k];
          const __m128 h = _mm_loadu_ps(sums + t.head);
          const __m128d hw = _mm_set1_pd(t.headWeight);
          __m128d lo = _mm_mul_pd(hw, _mm_cvtps_pd(h));
          __m128d hi = _mm_mul_pd(hw, _mm_cvtps_pd(_mm_movehl_ps(h, h)));
          for (int32_t i = 0; i < t.wholeCount; ++i) {
            const __m128 v = _mm_loadu_ps(sums + t.whole[i]);
            lo = _mm_add_pd(lo, _mm_cvtps_pd(v));
            hi = _mm_add_pd(hi, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
          }
          const __m128 v = _mm_loadu_ps(sums + t.tail);
          const __m128d tw = _mm_set1_pd(t.tailWeight);
          lo = _mm_add_pd(lo, _mm_mul_pd(tw, _mm_cvtps_pd(v)));
          hi = _mm_add_pd(hi, _mm_mul_pd(tw, _mm_cvtps_pd(_mm_movehl_ps(v, v))));
          _mm_storeu_ps(results + 4 * k, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
        }
      } else {
        int32_t k = 0;
        if (e == 1) {
          // Two footprints a vector; the shorter run of whole
          // columns adds +0 terms, which leave its sum as it is.
          auto pair = [&](int32_t a, int32_t b) {
            return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(sums + a), _mm_load_ss(sums + b)));
          };
          for (; k + 2 <= count; k += 2) {
            const ColumnTaps& t0 = taps[k];
            const ColumnTaps& t1 = taps[k + 1];
            __m128d sum = _mm_mul_pd(_mm_set_pd(t1.headWeight, t0.headWeight), pair(t0.head, t1.head));
            const int32_t m = std::max(t0.wholeCount, t1.wholeCount);
            for (int32_t i = 0; i < m; ++i) {
              const double a = i < t0.wholeCount ? static_cast<double>(sums[t0.whole[i]]) : 0.0;
              const double b = i < t1.wholeCount ? static_cast<double>(sums[t1.whole[i]]) : 0.0;
              sum = _mm_add_pd(sum, _mm_set_pd(b, a));
            }
            sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set_pd(t1.tailWeight, t0.tailWeight), pair(t0.tail, t1.tail)));
            _mm_storel_pi(reinterpret_cast<__m64*>(results + k), _mm_cvtpd_ps(sum));
          }
        }
        for (; k < count; ++k) {
          const ColumnTaps& t = taps[k];
          for (int32_t c = 0; c < e; ++c) {
            double sum = t.headWeight * static_cast<double>(sums[t.head + c]);
            for (int32_t i = 0; i < t.wholeCount; ++i) sum += static_cast<double>(sums[t.whole[i] + c]);
            sum += t.tailWeight * static_cast<double>(sums[t.tail + c]);
            results[k * e + c] = static_cast<float>(sum);
          }
        }
      }
      ScaleStoreFloatsU8(results, count * e, areaScale, out + static_cast<ptrdiff_t>(k0) * e);
    }
  }
  std::free(columns);
  return true;
}

}  // namespace
