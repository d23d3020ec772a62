// Square box summers of the float one-channel integer-ratio area average,
// tier 2 (SSE3): column sums four columns a vector, added row by row, then
// the block's columns paired by horizontal adds, every addition rounded to
// single precision, scaled by the exact 1 / (n * n). The area-average summer
// set of the tier: the tier-1 row summers built again and these boxes.
#include <pmmintrin.h>

#include <cstddef>

#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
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

void StoreFloat(uint8_t* out, int32_t j, float v) { _mm_store_ss(reinterpret_cast<float*>(out) + j, _mm_set_ss(v)); }

// Four outputs of eight columns: the two-row sums paired by one horizontal add.
__m128 Box2Step(const uint8_t* block, int32_t srcStep, int32_t c) {
  return _mm_mul_ps(_mm_hadd_ps(ColumnSums<2>(block, srcStep, c), ColumnSums<2>(block, srcStep, c + 4)),
                    _mm_set1_ps(0.25f));
}

void Box2(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows) {
  const uint8_t* block = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  for (int32_t y = 0; y < rows; ++y, block += 2 * static_cast<ptrdiff_t>(srcStep), out += dstStep) {
    float* o = reinterpret_cast<float*>(out);
    int32_t c = 0;
    for (; c + 16 <= srcCols; c += 16) {
      _mm_storeu_ps(o + c / 2, Box2Step(block, srcStep, c));
      _mm_storeu_ps(o + c / 2 + 4, Box2Step(block, srcStep, c + 8));
    }
    if (c + 8 <= srcCols) {
      _mm_storeu_ps(o + c / 2, Box2Step(block, srcStep, c));
      c += 8;
    }
    for (; c + 2 <= srcCols; c += 2) {
      const float* r0 = RowAt(block, srcStep, 0);
      const float* r1 = RowAt(block, srcStep, 1);
      StoreFloat(out, c / 2, ((r0[c] + r1[c]) + (r0[c + 1] + r1[c + 1])) * 0.25f);
    }
  }
}

// Column sums of four rows as (r0 + r1) + (r2 + r3).
__m128 PairwiseRows(const uint8_t* block, int32_t srcStep, int32_t c) {
  const __m128 a = _mm_add_ps(_mm_loadu_ps(RowAt(block, srcStep, 0) + c), _mm_loadu_ps(RowAt(block, srcStep, 1) + c));
  const __m128 b = _mm_add_ps(_mm_loadu_ps(RowAt(block, srcStep, 2) + c), _mm_loadu_ps(RowAt(block, srcStep, 3) + c));
  return _mm_add_ps(a, b);
}

void Box4(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows) {
  const uint8_t* block = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(dst);
  const __m128 sixteenth = _mm_set1_ps(0.0625f);
  for (int32_t y = 0; y < rows; ++y, block += 4 * static_cast<ptrdiff_t>(srcStep), out += dstStep) {
    int32_t c = 0;
    for (; c + 8 <= srcCols; c += 8) {
      // (s0 + s1) + (s2 + s3) and (s4 + s5) + (s6 + s7) by two horizontal adds.
      const __m128 h = _mm_hadd_ps(PairwiseRows(block, srcStep, c), PairwiseRows(block, srcStep, c + 4));
      _mm_storel_pi(reinterpret_cast<__m64*>(reinterpret_cast<float*>(out) + c / 4),
                    _mm_mul_ps(_mm_hadd_ps(h, h), sixteenth));
    }
    // The last four columns: rows added in order, columns as (s0 + s2) + (s1 + s3).
    if (c + 4 <= srcCols) StoreFloat(out, c / 4, PairedSum(ColumnSums<4>(block, srcStep, c)) * 0.0625f);
  }
}

// One output per n columns: a_j = c_j + c_{j+4} (+ (c_{j+8} + c_{j+12})), then (a0 + a2) + (a1 + a3).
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

void SumBoxRows2x2_T2(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows,
                      double, float*) {
  Box2(src, dst, srcStep, dstStep, srcCols, rows);
}

void SumBoxRows4x4_T2(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows,
                      double, float*) {
  Box4(src, dst, srcStep, dstStep, srcCols, rows);
}

void SumBoxRows8x8_T2(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows,
                      double, float*) {
  BoxWide<8>(src, dst, srcStep, dstStep, srcCols, rows);
}

void SumBoxRows16x16_T2(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols, int32_t rows,
                        double, float*) {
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

// Indexed as the shared table, 4 * index(rows) + index(columns), so that the
// unequal entries keep their shapes: entry 1 is two rows of four columns.
constinit const SumBoxRowsFn SumBoxRowsTable_T2[16] = {
    SumBoxRows2x2_T2, SharedBox<1>,  SharedBox<2>,  SharedBox<3>,       SharedBox<4>,     SumBoxRows4x4_T2,
    SharedBox<6>,     SharedBox<7>,  SharedBox<8>,  SharedBox<9>,       SumBoxRows8x8_T2, SharedBox<11>,
    SharedBox<12>,    SharedBox<13>, SharedBox<14>, SumBoxRows16x16_T2,
};

constinit const AreaAverageSummers AreaAverageSummers_T2 = {
    SumRowsU8Ch1_T2,    SumRowsU8Ch4_T2,  SumRowsU8Ch3_T2,  SumRowsU16Ch1_T2, SumRowsU16Ch4_T2, SumRowsU16Ch3_T2,
    SumRowsS16Ch1_T2,   SumRowsS16Ch4_T2, SumRowsS16Ch3_T2, SumRowsF32Ch1_T2, SumRowsF32Ch4_T2, SumRowsF32Ch3_T2,
    SumBoxRowsTable_T2, AreaBlocksU8,     AreaGeneralU8,    AreaBlockRow,
};
