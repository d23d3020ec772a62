// Square box summers of the float one-channel integer-ratio area average for
// one tier (ZT_RWS_TIER), SSE2: column sums four columns a vector, added row
// by row, then the block's columns in the fixed pairing order by shuffles,
// every addition rounded to single precision, scaled by 1 / (n * n).
#include <emmintrin.h>

#include <cstddef>

#include "primitives/tiers/resize/resize_with_shift_tiers.h"
#include "primitives/tiers/resize/area_blocks_u8.inl"
#include "primitives/tiers/resize/area_general_u8.inl"
#include "primitives/tiers/resize/area_block_row.inl"

namespace {

const float* RowAt(const uint8_t* block, int32_t srcStep, int r) {
  return reinterpret_cast<const float*>(block + static_cast<ptrdiff_t>(r) * srcStep);
}

// Column sums of four columns from `c` over n rows, one row after the other.
template <int N>
__m128 ColumnSums(const uint8_t* block, int32_t srcStep, int32_t c) {
  __m128 v = _mm_loadu_ps(RowAt(block, srcStep, 0) + c);
  for (int r = 1; r < N; ++r) v = _mm_add_ps(v, _mm_loadu_ps(RowAt(block, srcStep, r) + c));
  return v;
}

// Four column sums (v0, v1, v2, v3) as (v0 + v2) + (v1 + v3).
float PairedSum(__m128 t) {
  const __m128 u = _mm_add_ps(t, _mm_movehl_ps(t, t));
  return _mm_cvtss_f32(_mm_add_ss(u, _mm_shuffle_ps(u, u, 1)));
}

// Four column sums (v0, v1, v2, v3) as (v0 + v1) + (v2 + v3).
[[maybe_unused]] float AdjacentSum(__m128 t) {
  const __m128 u = _mm_add_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(_mm_add_ss(u, _mm_movehl_ps(u, u)));
}

// The two-group step of the 4 x 4 summer: tier 1 adds a block's columns in
// the paired order, the later tiers neighbour to neighbour.
float Box4Step(__m128 t) {
#if ZT_RWS_TIER == 1
  return PairedSum(t);
#else
  return AdjacentSum(t);
#endif
}

void StoreFloat(uint8_t* out, int32_t j, float v) { _mm_store_ss(reinterpret_cast<float*>(out) + j, _mm_set_ss(v)); }

void Box2(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows) {
  const uint8_t* block = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  const __m128 quarter = _mm_set1_ps(0.25f);
  for (int32_t y = 0; y < rows; ++y, block += 2 * static_cast<ptrdiff_t>(srcStep), out += dstStep) {
    float* o = reinterpret_cast<float*>(out);
    int32_t c = 0;
    for (; c + 8 <= srcCols; c += 8) {
      const __m128 a = ColumnSums<2>(block, srcStep, c);
      const __m128 b = ColumnSums<2>(block, srcStep, c + 4);
      const __m128 even = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 odd = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
      _mm_storeu_ps(o + c / 2, _mm_mul_ps(_mm_add_ps(even, odd), quarter));
    }
    for (; c + 2 <= srcCols; c += 2) {
      const float* r0 = RowAt(block, srcStep, 0);
      const float* r1 = RowAt(block, srcStep, 1);
      StoreFloat(out, c / 2, ((r0[c] + r1[c]) + (r0[c + 1] + r1[c + 1])) * 0.25f);
    }
  }
}

void Box4(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows) {
  const uint8_t* block = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  for (int32_t y = 0; y < rows; ++y, block += 4 * static_cast<ptrdiff_t>(srcStep), out += dstStep) {
    int32_t c = 0;
    auto pairwise = [&](int32_t col) {
      const __m128 a =
          _mm_add_ps(_mm_loadu_ps(RowAt(block, srcStep, 0) + col), _mm_loadu_ps(RowAt(block, srcStep, 1) + col));
      const __m128 b =
          _mm_add_ps(_mm_loadu_ps(RowAt(block, srcStep, 2) + col), _mm_loadu_ps(RowAt(block, srcStep, 3) + col));
      return _mm_add_ps(a, b);
    };
    for (; c + 8 <= srcCols; c += 8) {
      StoreFloat(out, c / 4, Box4Step(pairwise(c)) * 0.0625f);
      StoreFloat(out, c / 4 + 1, Box4Step(pairwise(c + 4)) * 0.0625f);
    }
    if (c + 4 <= srcCols) StoreFloat(out, c / 4, PairedSum(ColumnSums<4>(block, srcStep, c)) * 0.0625f);
  }
}

template <int N>
void BoxWide(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows) {
  const uint8_t* block = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  const float scale = 1.0f / (N * N);
  for (int32_t y = 0; y < rows; ++y, block += N * static_cast<ptrdiff_t>(srcStep), out += dstStep) {
    for (int32_t c = 0; c + N <= srcCols; c += N) {
      __m128 t = _mm_add_ps(ColumnSums<N>(block, srcStep, c), ColumnSums<N>(block, srcStep, c + 4));
      if constexpr (N == 16)
        t = _mm_add_ps(t, _mm_add_ps(ColumnSums<N>(block, srcStep, c + 8), ColumnSums<N>(block, srcStep, c + 12)));
      StoreFloat(out, c / N, PairedSum(t) * scale);
    }
  }
}

}  // namespace

void ZT_RWS_T(SumBoxRows2x2)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                             int32_t rows, double, float*) {
  Box2(src, dst, srcStep, dstStep, srcCols, rows);
}

void ZT_RWS_T(SumBoxRows4x4)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                             int32_t rows, double, float*) {
  Box4(src, dst, srcStep, dstStep, srcCols, rows);
}

void ZT_RWS_T(SumBoxRows8x8)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                             int32_t rows, double, float*) {
  BoxWide<8>(src, dst, srcStep, dstStep, srcCols, rows);
}

void ZT_RWS_T(SumBoxRows16x16)(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                               int32_t rows, double, float*) {
  BoxWide<16>(src, dst, srcStep, dstStep, srcCols, rows);
}

namespace {

// The twelve unequal factors are the shared members, reached at call time so
// that the table below is constant-initialised like the dispatch tables.
template <int Entry>
void SharedBox(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows,
               double scale, float* buffer) {
  SumBoxRowsTable[Entry](src, dst, srcStep, dstStep, srcCols, rows, scale, buffer);
}

}  // namespace

constinit const SumBoxRowsFn ZT_RWS_T(SumBoxRowsTable)[16] = {
    ZT_RWS_T(SumBoxRows2x2),   SharedBox<1>,  SharedBox<2>,  SharedBox<3>,  SharedBox<4>,
    ZT_RWS_T(SumBoxRows4x4),   SharedBox<6>,  SharedBox<7>,  SharedBox<8>,  SharedBox<9>,
    ZT_RWS_T(SumBoxRows8x8),   SharedBox<11>, SharedBox<12>, SharedBox<13>, SharedBox<14>,
    ZT_RWS_T(SumBoxRows16x16),
};

constinit const AreaAverageSummers ZT_RWS_T(AreaAverageSummers) = {
    ZT_RWS_T(SumRowsU8Ch1),
    ZT_RWS_T(SumRowsU8Ch4),
    ZT_RWS_T(SumRowsU8Ch3),
    ZT_RWS_T(SumRowsU16Ch1),
    ZT_RWS_T(SumRowsU16Ch4),
    ZT_RWS_T(SumRowsU16Ch3),
    ZT_RWS_T(SumRowsS16Ch1),
    ZT_RWS_T(SumRowsS16Ch4),
    ZT_RWS_T(SumRowsS16Ch3),
    ZT_RWS_T(SumRowsF32Ch1),
    ZT_RWS_T(SumRowsF32Ch4),
    ZT_RWS_T(SumRowsF32Ch3),
    ZT_RWS_T(SumBoxRowsTable),
    AreaBlocksU8,
    AreaGeneralU8,
    AreaBlockRow,
};
