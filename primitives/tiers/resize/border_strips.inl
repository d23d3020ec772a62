// The single-precision border strips of the cubic and Lanczos-3 modes for
// one tier (ZT_RWS_TIER): taps clamped to the source, repeated rows of the
// top strip and repeated columns of the left and right strips merged (their
// weights added in index order), every product and partial sum rounded to
// single precision and added in the order the family fixes. The four
// channels of a 4-sample pixel go through one vector; they never mix, so
// the vector gives each channel its scalar result.
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "primitives/tiers/resize/resize_with_shift_tiers.h"

namespace {

// Local helpers rather than std::clamp and std::min: no template instance
// is shared with the builds of other tiers.
int32_t ClampIndex(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Taps indexed by their lowest tap index; a merged tap's other indices are absent.
template <int N>
struct TapSet {
  bool present[N];
  ptrdiff_t offset[N];
  float weight[N];
};

// Taps `centre - lead + k`, clamped to 0 .. size - 1; with `merge`, a tap
// on the sample of the one before it joins it.
template <int N>
TapSet<N> MakeTaps(int32_t centre, int32_t size, const float* weights, ptrdiff_t unit, bool merge) {
  constexpr int32_t lead = N == 4 ? 1 : 2;
  TapSet<N> s{};
  int last = -1;
  int32_t previous = -1;
  for (int k = 0; k < N; ++k) {
    const int32_t i = ClampIndex(centre - lead + k, 0, size - 1);
    if (merge && last >= 0 && i == previous) {
      s.weight[last] = s.weight[last] + weights[k];
      continue;
    }
    s.present[k] = true;
    s.offset[k] = static_cast<ptrdiff_t>(i) * unit;
    s.weight[k] = weights[k];
    last = k;
    previous = i;
  }
  return s;
}

// Taps of a row wholly inside the source, around the offset of its centre.
template <int N>
TapSet<N> InnerTaps(ptrdiff_t centreOffset, const float* weights, ptrdiff_t unit) {
  constexpr int32_t lead = N == 4 ? 1 : 2;
  TapSet<N> s{};
  for (int k = 0; k < N; ++k) {
    s.present[k] = true;
    s.offset[k] = centreOffset + static_cast<ptrdiff_t>(k - lead) * unit;
    s.weight[k] = weights[k];
  }
  return s;
}

// One channel in a float, or four in a vector.
struct OneLane {
  using V = float;
  template <typename T>
  static V Load(const T* p) {
    return static_cast<float>(*p);
  }
  static V Mul(V a, float w) { return a * w; }
  static V Add(V a, V b) { return a + b; }
};

struct FourLanes {
  using V = __m128;
  static V Load(const uint8_t* p) {
    int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
  }
  static V Load(const uint16_t* p) {
    return _mm_cvtepi32_ps(
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()));
  }
  static V Load(const int16_t* p) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
  }
  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static V Mul(V a, float w) { return _mm_mul_ps(a, _mm_set1_ps(w)); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
};

// The stored sample of a single-precision sum.
template <typename T>
T StoreSum(float s) {
  if constexpr (std::is_same_v<T, float>) {
    return s;
  } else {
    const double d = s;
    const int32_t q =
        s > 0 ? _mm_cvttsd_si32(_mm_set_sd(d + 0.5000001)) : _mm_cvttsd_si32(_mm_set_sd((d - 0.0000001) - 0.5));
    if constexpr (std::is_same_v<T, int16_t>)
      return static_cast<int16_t>(ClampIndex(q, -32768, 32767));
    else
      return q <= 0                                                     ? T{0}
             : q >= static_cast<int32_t>(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max()
                                                                        : static_cast<T>(q);
  }
}

// Orders of addition: the first present tap starts the sum, each further
// present one is added to it.
template <int N, typename L, typename Term>
typename L::V OrderedSum(const int* order, const bool* present, Term term) {
  typename L::V sum{};
  bool first = true;
  for (int i = 0; i < N; ++i) {
    const int k = order[i];
    if (!present[k]) continue;
    const typename L::V v = term(k);
    sum = first ? v : L::Add(sum, v);
    first = false;
  }
  return sum;
}

// The order of one tap row's sum across columns, and of the sum down rows.
struct StripOrders {
  const int* columns;      // row sums
  const int* columnsRow1;  // the row sum of tap row 1
  const int* rows;
};

template <typename T, int N, typename L>
typename L::V FilterPixel(const T* src, const TapSet<N>& rows, const TapSet<N>& cols, int32_t channel,
                          const StripOrders& o) {
  return OrderedSum<N, L>(o.rows, rows.present, [&](int r) {
    const T* row = src + rows.offset[r] + channel;
    const typename L::V h = OrderedSum<N, L>(r == 1 ? o.columnsRow1 : o.columns, cols.present, [&](int k) {
      return L::Mul(L::Load(row + cols.offset[k]), cols.weight[k]);
    });
    return L::Mul(h, rows.weight[r]);
  });
}

template <typename T, int N>
void WritePixel(const T* src, const TapSet<N>& rows, const TapSet<N>& cols, int32_t computed, T* out,
                const StripOrders& o) {
  if (computed == 4) {
    alignas(16) float v[4];
    _mm_store_ps(v, FilterPixel<T, N, FourLanes>(src, rows, cols, 0, o));
    for (int c = 0; c < 4; ++c) out[c] = StoreSum<T>(v[c]);
    return;
  }
  for (int32_t c = 0; c < computed; ++c) out[c] = StoreSum<T>(FilterPixel<T, N, OneLane>(src, rows, cols, c, o));
}

// Four destination columns of one strip row, a lane each, for one-sample
// pixels. Their column taps are clamped but never merged, so all four lanes
// add the same taps in the same orders as FilterPixel does for each alone.
template <typename T, int N>
__m128 FilterFourColumns(const T* src, const TapSet<N>& rows, const TapSet<N>* cols, const StripOrders& o) {
  return OrderedSum<N, FourLanes>(o.rows, rows.present, [&](int r) {
    const T* row = src + rows.offset[r];
    const int* order = r == 1 ? o.columnsRow1 : o.columns;
    __m128 h = _mm_setzero_ps();
    for (int i = 0; i < N; ++i) {
      const int k = order[i];
      const __m128 v = _mm_mul_ps(
          _mm_setr_ps(static_cast<float>(row[cols[0].offset[k]]), static_cast<float>(row[cols[1].offset[k]]),
                      static_cast<float>(row[cols[2].offset[k]]), static_cast<float>(row[cols[3].offset[k]])),
          _mm_setr_ps(cols[0].weight[k], cols[1].weight[k], cols[2].weight[k], cols[3].weight[k]));
      h = i == 0 ? v : _mm_add_ps(h, v);
    }
    return FourLanes::Mul(h, rows.weight[r]);
  });
}

// One column of four consecutive rows of a left or right strip, a lane per
// row, for one-sample pixels: the rows' taps all lie inside the source and
// are never merged, and the four share the column's taps, so every lane adds
// the same taps in the same orders as FilterPixel does for each row alone.
template <typename T, int N>
__m128 FilterFourRows(const T* src, const TapSet<N>* rows, const TapSet<N>& cols, const StripOrders& o) {
  __m128 sum = _mm_setzero_ps();
  for (int i = 0; i < N; ++i) {
    const int r = o.rows[i];
    const int* order = r == 1 ? o.columnsRow1 : o.columns;
    const T* row0 = src + rows[0].offset[r];
    const T* row1 = src + rows[1].offset[r];
    const T* row2 = src + rows[2].offset[r];
    const T* row3 = src + rows[3].offset[r];
    const __m128 h = OrderedSum<N, FourLanes>(order, cols.present, [&](int k) {
      const ptrdiff_t c = cols.offset[k];
      return FourLanes::Mul(_mm_setr_ps(static_cast<float>(row0[c]), static_cast<float>(row1[c]),
                                        static_cast<float>(row2[c]), static_cast<float>(row3[c])),
                            cols.weight[k]);
    });
    const __m128 v =
        _mm_mul_ps(h, _mm_setr_ps(rows[0].weight[r], rows[1].weight[r], rows[2].weight[r], rows[3].weight[r]));
    sum = i == 0 ? v : _mm_add_ps(sum, v);
  }
  return sum;
}

// The orders of each region of one family.
struct FamilyOrders {
  StripOrders top[3];  // by band
  StripOrders bottom;
  StripOrders left[3];
  StripOrders right;
};

// Counts: `low[k]` and `high[k]` rows (columns) from the outermost band
// inward; the last one is the whole strip. Bottom rows and right columns
// find their band by their distance from the end, as the top ones by
// their index, so the result never depends on the sign of the source step.
template <typename T, int N>
void RunStrips(const T* src, T* dst, int32_t srcStep, int32_t dstStep, int32_t srcW, int32_t srcH, int32_t width,
               int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets, const float* rowWeights,
               const float* columnWeights, const int32_t* top, const int32_t* bottom, const int32_t* left,
               const int32_t* right, int32_t pixelStride, int32_t channels, bool plane, const FamilyOrders& orders) {
  constexpr int classes = N == 4 ? 2 : 3;
  const int32_t T0 = top[classes - 1], B0 = bottom[classes - 1], L0 = left[classes - 1], R0 = right[classes - 1];
  // Top and bottom strips: 3 samples by the pixel stride, else 4 by 4;
  // left and right: the pixel stride when it is the channel count, else 3 by 4.
  int32_t rowStep = 1, rowComputed = 1, colStep = 1, colComputed = 1;
  if (!plane) {
    rowStep = channels == 3 ? pixelStride : 4;
    rowComputed = channels == 3 ? 3 : 4;
    colStep = pixelStride == channels ? pixelStride : 4;
    colComputed = pixelStride == channels ? channels : 3;
  }
  auto band = [&](const int32_t* bounds, int32_t i) {
    int k = 0;
    while (k < classes - 1 && i >= bounds[k]) ++k;
    return k;
  };
  auto across = [&](int32_t y, const TapSet<N>& rowTaps, const StripOrders& o) {
    T* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
    auto columnTaps = [&](int32_t x) {
      const int32_t offset = columnOffsets[x];
      const int32_t ix = offset < 0 ? -1 : ClampIndex(offset / rowStep, 0, srcW - 1);
      return MakeTaps<N>(ix, srcW, columnWeights + N * x, rowStep, false);
    };
    int32_t x = 0;
    if (rowComputed == 1)
      for (; x + 4 <= width; x += 4) {
        const TapSet<N> cols[4] = {columnTaps(x), columnTaps(x + 1), columnTaps(x + 2), columnTaps(x + 3)};
        alignas(16) float v[4];
        _mm_store_ps(v, FilterFourColumns<T, N>(src, rowTaps, cols, o));
        for (int l = 0; l < 4; ++l) out[x + l] = StoreSum<T>(v[l]);
      }
    for (; x < width; ++x)
      WritePixel<T, N>(src, rowTaps, columnTaps(x), rowComputed, out + static_cast<ptrdiff_t>(x) * rowStep, o);
  };
  for (int32_t y = 0; y < T0; ++y) {
    const int k = band(top, y);
    across(y, MakeTaps<N>(k - 1, srcH, rowWeights + N * y, srcStep, true), orders.top[k]);
  }
  int32_t y = T0;
  if (colComputed == 1)
    for (; y + 4 <= height - B0 && (L0 > 0 || R0 > 0); y += 4) {
      TapSet<N> rowTaps[4];
      for (int l = 0; l < 4; ++l) rowTaps[l] = InnerTaps<N>(rowOffsets[y + l], rowWeights + N * (y + l), srcStep);
      auto four = [&](int32_t x, const TapSet<N>& colTaps, const StripOrders& o) {
        alignas(16) float v[4];
        _mm_store_ps(v, FilterFourRows<T, N>(src, rowTaps, colTaps, o));
        for (int l = 0; l < 4; ++l) dst[static_cast<ptrdiff_t>(y + l) * dstStep + x] = StoreSum<T>(v[l]);
      };
      for (int32_t x = 0; x < L0; ++x) {
        const int k = band(left, x);
        four(x, MakeTaps<N>(k - 1, srcW, columnWeights + N * x, colStep, true), orders.left[k]);
      }
      for (int32_t x = width - R0; x < width; ++x) {
        const int k = band(right, width - 1 - x);
        four(x, MakeTaps<N>(srcW - 1 - k, srcW, columnWeights + N * x, colStep, true), orders.right);
      }
    }
  for (; y < height - B0 && (L0 > 0 || R0 > 0); ++y) {
    const TapSet<N> rowTaps = InnerTaps<N>(rowOffsets[y], rowWeights + N * y, srcStep);
    T* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
    for (int32_t x = 0; x < L0; ++x) {
      const int k = band(left, x);
      const TapSet<N> colTaps = MakeTaps<N>(k - 1, srcW, columnWeights + N * x, colStep, true);
      WritePixel<T, N>(src, rowTaps, colTaps, colComputed, out + static_cast<ptrdiff_t>(x) * colStep, orders.left[k]);
    }
    for (int32_t x = width - R0; x < width; ++x) {
      const int k = band(right, width - 1 - x);
      const TapSet<N> colTaps = MakeTaps<N>(srcW - 1 - k, srcW, columnWeights + N * x, colStep, true);
      WritePixel<T, N>(src, rowTaps, colTaps, colComputed, out + static_cast<ptrdiff_t>(x) * colStep, orders.right);
    }
  }
  for (int32_t y = height - B0; y < height; ++y) {
    const int k = band(bottom, height - 1 - y);
    across(y, MakeTaps<N>(srcH - 1 - k, srcH, rowWeights + N * y, srcStep, false), orders.bottom);
  }
}

}  // namespace
