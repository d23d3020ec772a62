// The exact quarter- and half-turn copies of one vector tier
// (ZT_ROTATE_TIER). Pixels of 1, 2, 4 and 8 bytes move as blocks of whole
// vectors transposed in registers (quarter turns) or reversed in registers
// (half turns); 3-byte pixels move one by one in every tier (widening them
// to 4 bytes for a vector transpose measured slower). Every vector
// load covers only pixels the copy itself moves, and the partial-pixel
// forms merge the kept element back from the destination, so the bytes
// written are those of the reference copies. Edges and pixel sizes without
// a vector form are moved pixel by pixel. The 3- and 4-byte U8 quarter
// turns go in strips of 64 destination columns rather than 16: a strip's
// rows then write whole cache lines and each pass down the destination
// touches its pages a quarter as often; the bytes written are the same.
#include <emmintrin.h>
#if ZT_ROTATE_TIER >= 3
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "primitives/tiers/rotate/exact_turn_tiers.h"
#include "primitives/tiers/rotate/rotate_tiers.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_EXACT_TURN ZT_ROTATE_T(exact_turn)
namespace ZT_NS_EXACT_TURN {
namespace {

using Byte = unsigned char;

inline __m128i Load(const Byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(Byte* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The bytes a pixel of P bytes of which C are copied keeps from the
// destination (none when C == P).
template <ptrdiff_t P, size_t C>
inline __m128i KeptMask() {
  if constexpr (P == 4 && C == 3) return _mm_set1_epi32(int32_t(0xFF000000u));
  if constexpr (P == 8 && C == 6) return _mm_set1_epi64x(int64_t(0xFFFF000000000000ull));
  if constexpr (P == 16 && C == 12) return _mm_set_epi32(-1, 0, 0, 0);
  return _mm_setzero_si128();
}

template <ptrdiff_t P, size_t C>
inline void StorePixels(Byte* d, __m128i v) {
  if constexpr (size_t(P) == C) {
    Store(d, v);
  } else {
    const __m128i kept = KeptMask<P, C>();
    Store(d, _mm_or_si128(_mm_andnot_si128(kept, v), _mm_and_si128(kept, Load(d))));
  }
}

template <int Width>
inline __m128i UnpackLo(__m128i a, __m128i b) {
  if constexpr (Width == 1) return _mm_unpacklo_epi8(a, b);
  if constexpr (Width == 2) return _mm_unpacklo_epi16(a, b);
  if constexpr (Width == 4) return _mm_unpacklo_epi32(a, b);
  return _mm_unpacklo_epi64(a, b);
}
template <int Width>
inline __m128i UnpackHi(__m128i a, __m128i b) {
  if constexpr (Width == 1) return _mm_unpackhi_epi8(a, b);
  if constexpr (Width == 2) return _mm_unpackhi_epi16(a, b);
  if constexpr (Width == 4) return _mm_unpackhi_epi32(a, b);
  return _mm_unpackhi_epi64(a, b);
}

// Transposes N vectors of N elements of 16 / N bytes. Each pass interleaves
// vector i with vector i + N/2, which rotates the bits of (vector, element)
// index by one; log2(N) passes exchange the two halves: the transpose.
template <int N>
inline void Transpose(__m128i* v) {
  constexpr int W = 16 / N;
  for (int pass = 1; pass < N; pass *= 2) {
    __m128i t[N];
    for (int i = 0; i < N / 2; ++i) {
      t[2 * i] = UnpackLo<W>(v[i], v[i + N / 2]);
      t[2 * i + 1] = UnpackHi<W>(v[i], v[i + N / 2]);
    }
    for (int i = 0; i < N; ++i) v[i] = t[i];
  }
}

// Quarter-turn block copy, pixel by pixel: the reference form.
template <ptrdiff_t P, size_t C>
inline void TransposePixels(const Byte* s0, Byte* d0, int32_t r0, int32_t r1, int32_t c0, int32_t c1, ptrdiff_t srcStep,
                            ptrdiff_t dstStep, ptrdiff_t direction) {
  for (int32_t r = r0; r < r1; ++r) {
    const Byte* s = s0 + r * direction * P;
    Byte* d = d0 + r * dstStep;
    for (int32_t c = c0; c < c1; ++c) std::memcpy(d + c * P, s + c * srcStep, C);
  }
}

// Quarter-turn block copy of pixels of P = 16 / N bytes in N x N blocks: the
// N source pixels of destination rows r .. r + N - 1 lie side by side in
// each source row (in reverse order when the direction is -1).
template <ptrdiff_t P, size_t C>
void TransposeBlockVector(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStepIn, int32_t dstStepIn,
                          int32_t directionIn) {
  if (rows < 1 || m < 1) return;
  constexpr int N = int(16 / P);
  const auto* s0 = static_cast<const Byte*>(src);
  auto* d0 = static_cast<Byte*>(dst);
  const ptrdiff_t srcStep = srcStepIn, dstStep = dstStepIn, direction = directionIn;
  int32_t r = 0;
  if (direction == 1 || direction == -1) {
    for (; r + N <= rows; r += N) {
      const Byte* first = s0 + (direction > 0 ? r : -(r + N - 1)) * P;
      int32_t c = 0;
      for (; c + N <= m; c += N) {
        __m128i v[N];
        for (int j = 0; j < N; ++j) v[j] = Load(first + (c + j) * srcStep);
        Transpose<N>(v);
        for (int i = 0; i < N; ++i) {
          const int32_t row = r + (direction > 0 ? i : N - 1 - i);
          StorePixels<P, C>(d0 + row * dstStep + c * P, v[i]);
        }
      }
      TransposePixels<P, C>(s0, d0, r, r + N, c, m, srcStep, dstStep, direction);
    }
  }
  TransposePixels<P, C>(s0, d0, r, rows, 0, m, srcStep, dstStep, direction);
}

// Destination pixels i and i + 1 of a block column: the two 8-byte halves.
inline void StoreHalves(Byte* first, Byte* second, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(first), v);
  _mm_storeh_pi(reinterpret_cast<__m64*>(second), _mm_castsi128_ps(v));  // movhps: any address
}

// One-byte pixels in blocks of 16 destination rows by 8 destination
// columns: the 16 source pixels of each of 8 source rows, interleaved in
// three passes (bytes, 16-bit pairs, 32-bit quads) so that each 64-bit half
// holds one destination row's 8 pixels. Written out in full so that the
// block stays in registers.
void TransposeBlockBytes(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStepIn, int32_t dstStepIn,
                         int32_t directionIn) {
  if (rows < 1 || m < 1) return;
  const auto* s0 = static_cast<const Byte*>(src);
  auto* d0 = static_cast<Byte*>(dst);
  const ptrdiff_t srcStep = srcStepIn, dstStep = dstStepIn, direction = directionIn;
  int32_t r = 0;
  if (direction == 1 || direction == -1) {
    // Destination row of block pixel i: base + i * rowStep.
    const ptrdiff_t rowStep = direction > 0 ? dstStep : -dstStep;
    for (; r + 16 <= rows; r += 16) {
      const Byte* first = s0 + (direction > 0 ? r : -(r + 15));
      Byte* base = d0 + ptrdiff_t(direction > 0 ? r : r + 15) * dstStep;
      int32_t c = 0;
      for (; c + 8 <= m; c += 8) {
        const Byte* s = first + c * srcStep;
        const __m128i x0 = Load(s), x1 = Load(s + srcStep), x2 = Load(s + 2 * srcStep), x3 = Load(s + 3 * srcStep);
        const __m128i x4 = Load(s + 4 * srcStep), x5 = Load(s + 5 * srcStep), x6 = Load(s + 6 * srcStep),
                      x7 = Load(s + 7 * srcStep);
        // Rows 2k, 2k + 1 of pixels 0 .. 7 (a2k) and 8 .. 15 (a2k+1).
        const __m128i a0 = _mm_unpacklo_epi8(x0, x1), a1 = _mm_unpackhi_epi8(x0, x1);
        const __m128i a2 = _mm_unpacklo_epi8(x2, x3), a3 = _mm_unpackhi_epi8(x2, x3);
        const __m128i a4 = _mm_unpacklo_epi8(x4, x5), a5 = _mm_unpackhi_epi8(x4, x5);
        const __m128i a6 = _mm_unpacklo_epi8(x6, x7), a7 = _mm_unpackhi_epi8(x6, x7);
        // Rows 0 .. 3 (b0 .. b3) and 4 .. 7 (b4 .. b7) of pixels 4q .. 4q + 3.
        const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
        const __m128i b2 = _mm_unpacklo_epi16(a1, a3), b3 = _mm_unpackhi_epi16(a1, a3);
        const __m128i b4 = _mm_unpacklo_epi16(a4, a6), b5 = _mm_unpackhi_epi16(a4, a6);
        const __m128i b6 = _mm_unpacklo_epi16(a5, a7), b7 = _mm_unpackhi_epi16(a5, a7);
        Byte* d = base + c;
        StoreHalves(d, d + rowStep, _mm_unpacklo_epi32(b0, b4));
        StoreHalves(d + 2 * rowStep, d + 3 * rowStep, _mm_unpackhi_epi32(b0, b4));
        StoreHalves(d + 4 * rowStep, d + 5 * rowStep, _mm_unpacklo_epi32(b1, b5));
        StoreHalves(d + 6 * rowStep, d + 7 * rowStep, _mm_unpackhi_epi32(b1, b5));
        StoreHalves(d + 8 * rowStep, d + 9 * rowStep, _mm_unpacklo_epi32(b2, b6));
        StoreHalves(d + 10 * rowStep, d + 11 * rowStep, _mm_unpackhi_epi32(b2, b6));
        StoreHalves(d + 12 * rowStep, d + 13 * rowStep, _mm_unpacklo_epi32(b3, b7));
        StoreHalves(d + 14 * rowStep, d + 15 * rowStep, _mm_unpackhi_epi32(b3, b7));
      }
      TransposePixels<1, 1>(s0, d0, r, r + 16, c, m, srcStep, dstStep, direction);
    }
  }
  TransposePixels<1, 1>(s0, d0, r, rows, 0, m, srcStep, dstStep, direction);
}

template <ptrdiff_t P, size_t C>
void TransposeBlockScalar(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStep, int32_t dstStep,
                          int32_t direction) {
  if (rows < 1 || m < 1) return;
  TransposePixels<P, C>(static_cast<const Byte*>(src), static_cast<Byte*>(dst), 0, rows, 0, m, srcStep, dstStep,
                        direction);
}

template <int32_t W, ptrdiff_t P, TransposeBlockFn Block>
void QuarterTurnStrips(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep,
                       int32_t direction) {
  const auto* s = static_cast<const Byte*>(src);
  auto* d = static_cast<Byte*>(dst);
  int32_t done = 0;
  for (; done + W <= cols; done += W)
    Block(s + ptrdiff_t(done) * srcStep, d + done * P, rows, W, srcStep, dstStep, direction);
  if (done < cols) Block(s + ptrdiff_t(done) * srcStep, d + done * P, rows, cols - done, srcStep, dstStep, direction);
}

template <int32_t Planes, RotateQuarterTurnFn PlaneTurn>
void QuarterTurnPlanes(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep,
                       int32_t direction) {
  const auto* srcPlanes = static_cast<const void* const*>(src);
  auto* dstPlanes = static_cast<void* const*>(dst);
  for (int32_t p = 0; p < Planes; ++p) PlaneTurn(srcPlanes[p], dstPlanes[p], rows, cols, srcStep, dstStep, direction);
}

// N pixels of 16 / N bytes in reverse order.
template <int N>
inline __m128i Reverse(__m128i v) {
  if constexpr (N == 1) {
    return v;
  } else if constexpr (N == 2) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
  } else if constexpr (N == 4) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  } else {
    __m128i w = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
    w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
    if constexpr (N == 8) return w;
#if ZT_ROTATE_TIER >= 3
    return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
#else
    return _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
#endif
  }
}

template <ptrdiff_t P, size_t C>
void HalfTurnRowsVector(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep) {
  if (rows < 1 || cols < 1) return;
  constexpr int N = int(16 / P);
  const auto* s0 = static_cast<const Byte*>(src);
  auto* d0 = static_cast<Byte*>(dst);
  for (int32_t r = 0; r < rows; ++r) {
    const Byte* s = s0 - ptrdiff_t(r) * srcStep;
    Byte* d = d0 + ptrdiff_t(r) * dstStep;
    int32_t c = 0;
    for (; c + N <= cols; c += N) StorePixels<P, C>(d + c * P, Reverse<N>(Load(s - (c + N - 1) * P)));
    for (; c < cols; ++c) std::memcpy(d + c * P, s - c * P, C);
  }
}

template <ptrdiff_t P, size_t C>
void HalfTurnRowsScalar(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep) {
  if (rows < 1 || cols < 1) return;
  const auto* s0 = static_cast<const Byte*>(src);
  auto* d0 = static_cast<Byte*>(dst);
  for (int32_t r = 0; r < rows; ++r) {
    const Byte* s = s0 - ptrdiff_t(r) * srcStep;
    Byte* d = d0 + ptrdiff_t(r) * dstStep;
    for (int32_t c = 0; c < cols; ++c) std::memcpy(d + c * P, s - c * P, C);
  }
}

template <int32_t Planes, RotateHalfTurnFn PlaneTurn>
void HalfTurnPlanes(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep) {
  const auto* srcPlanes = static_cast<const void* const*>(src);
  auto* dstPlanes = static_cast<void* const*>(dst);
  for (int32_t p = 0; p < Planes; ++p) PlaneTurn(srcPlanes[p], dstPlanes[p], rows, cols, srcStep, dstStep);
}

// The twelve block copies of this tier.
constexpr TransposeBlockFn Block8 = TransposeBlockBytes;
constexpr TransposeBlockFn Block16 = TransposeBlockVector<2, 2>;
constexpr TransposeBlockFn Block24 = TransposeBlockScalar<3, 3>;
constexpr TransposeBlockFn Block8x4 = TransposeBlockVector<4, 4>;
constexpr TransposeBlockFn Block24Of32 = TransposeBlockVector<4, 3>;
constexpr TransposeBlockFn Block32 = TransposeBlockVector<4, 4>;
constexpr TransposeBlockFn Block48 = TransposeBlockScalar<6, 6>;
constexpr TransposeBlockFn Block48Of64 = TransposeBlockVector<8, 6>;
constexpr TransposeBlockFn Block64 = TransposeBlockVector<8, 8>;
constexpr TransposeBlockFn Block96 = TransposeBlockScalar<12, 12>;
constexpr TransposeBlockFn Block96Of128 = TransposeBlockVector<16, 12>;
constexpr TransposeBlockFn Block128 = TransposeBlockVector<16, 16>;

constexpr RotateQuarterTurnFn QuarterU8Ch1 = QuarterTurnStrips<32, 1, Block8>;
constexpr RotateQuarterTurnFn QuarterF32Ch1 = QuarterTurnStrips<32, 4, Block32>;
constexpr RotateQuarterTurnFn QuarterU16Ch1 = QuarterTurnStrips<32, 2, Block16>;
constexpr RotateHalfTurnFn HalfU8Ch1 = HalfTurnRowsVector<1, 1>;
constexpr RotateHalfTurnFn HalfF32Ch1 = HalfTurnRowsVector<4, 4>;
constexpr RotateHalfTurnFn HalfU16Ch1 = HalfTurnRowsVector<2, 2>;

}  // namespace
}  // namespace ZT_NS_EXACT_TURN

#define ZT_EXACT ZT_ROTATE_T(exact_turn)

const RotateQuarterTurnFn ZT_ROTATE_T(RotateQuarterTurnTable)[RotateTableSize] = {
    ZT_EXACT::QuarterU8Ch1,
    ZT_EXACT::QuarterTurnStrips<64, 3, ZT_EXACT::Block24>,
    ZT_EXACT::QuarterTurnStrips<16, 4, ZT_EXACT::Block24Of32>,
    ZT_EXACT::QuarterTurnPlanes<3, ZT_EXACT::QuarterU8Ch1>,
    ZT_EXACT::QuarterTurnStrips<64, 4, ZT_EXACT::Block8x4>,
    ZT_EXACT::QuarterTurnPlanes<4, ZT_EXACT::QuarterU8Ch1>,
    ZT_EXACT::QuarterF32Ch1,
    ZT_EXACT::QuarterTurnStrips<16, 12, ZT_EXACT::Block96>,
    ZT_EXACT::QuarterTurnStrips<16, 16, ZT_EXACT::Block96Of128>,
    ZT_EXACT::QuarterTurnPlanes<3, ZT_EXACT::QuarterF32Ch1>,
    ZT_EXACT::QuarterTurnStrips<16, 16, ZT_EXACT::Block128>,
    ZT_EXACT::QuarterTurnPlanes<4, ZT_EXACT::QuarterF32Ch1>,
    ZT_EXACT::QuarterU16Ch1,
    ZT_EXACT::QuarterTurnStrips<16, 6, ZT_EXACT::Block48>,
    ZT_EXACT::QuarterTurnStrips<16, 8, ZT_EXACT::Block48Of64>,
    ZT_EXACT::QuarterTurnPlanes<3, ZT_EXACT::QuarterU16Ch1>,
    ZT_EXACT::QuarterTurnStrips<16, 8, ZT_EXACT::Block64>,
    ZT_EXACT::QuarterTurnPlanes<4, ZT_EXACT::QuarterU16Ch1>,
};

const RotateHalfTurnFn ZT_ROTATE_T(RotateHalfTurnTable)[RotateTableSize] = {
    ZT_EXACT::HalfU8Ch1,
    ZT_EXACT::HalfTurnRowsScalar<3, 3>,
    ZT_EXACT::HalfTurnRowsVector<4, 3>,
    ZT_EXACT::HalfTurnPlanes<3, ZT_EXACT::HalfU8Ch1>,
    ZT_EXACT::HalfTurnRowsVector<4, 4>,
    ZT_EXACT::HalfTurnPlanes<4, ZT_EXACT::HalfU8Ch1>,
    ZT_EXACT::HalfF32Ch1,
    ZT_EXACT::HalfTurnRowsScalar<12, 12>,
    ZT_EXACT::HalfTurnRowsVector<16, 12>,
    ZT_EXACT::HalfTurnPlanes<3, ZT_EXACT::HalfF32Ch1>,
    ZT_EXACT::HalfTurnRowsVector<16, 16>,
    ZT_EXACT::HalfTurnPlanes<4, ZT_EXACT::HalfF32Ch1>,
    ZT_EXACT::HalfU16Ch1,
    ZT_EXACT::HalfTurnRowsScalar<6, 6>,
    ZT_EXACT::HalfTurnRowsVector<8, 6>,
    ZT_EXACT::HalfTurnPlanes<3, ZT_EXACT::HalfU16Ch1>,
    ZT_EXACT::HalfTurnRowsVector<8, 8>,
    ZT_EXACT::HalfTurnPlanes<4, ZT_EXACT::HalfU16Ch1>,
};
#undef ZT_EXACT
#undef ZT_NS_EXACT_TURN
