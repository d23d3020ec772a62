// The exact quarter- and half-turn copies of one vector tier
// (ZT_ROTATE_TIER). Pixels of 1, 2, 4 and 8 bytes move as blocks of whole
// vectors transposed in registers (quarter turns) or reversed in registers
// (half turns); 3-byte pixels are widened to 32-bit lanes for the quarter
// turn's transpose (a byte shuffle from tier 3 on). Every vector load
// covers only pixels the copy itself moves, and the partial-pixel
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

[[gnu::always_inline]] inline __m128i Load(const Byte* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
[[gnu::always_inline]] inline void Store(Byte* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The bytes a pixel of P bytes of which C are copied keeps from the
// destination (none when C == P).
template <ptrdiff_t P, size_t C>
[[gnu::always_inline]] inline __m128i KeptMask() {
  if constexpr (P == 4 && C == 3) return _mm_set1_epi32(int32_t(0xFF000000u));
  if constexpr (P == 8 && C == 6) return _mm_set1_epi64x(int64_t(0xFFFF000000000000ull));
  if constexpr (P == 16 && C == 12) return _mm_set_epi32(-1, 0, 0, 0);
  return _mm_setzero_si128();
}

template <ptrdiff_t P, size_t C>
[[gnu::always_inline]] inline void StorePixels(Byte* d, __m128i v) {
  if constexpr (size_t(P) == C) {
    Store(d, v);
  } else {
    const __m128i kept = KeptMask<P, C>();
    Store(d, _mm_or_si128(_mm_andnot_si128(kept, v), _mm_and_si128(kept, Load(d))));
  }
}

// Quarter-turn block copy, pixel by pixel: the reference form.
template <ptrdiff_t P, size_t C>
[[gnu::always_inline]] inline void TransposePixels(const Byte* s0, Byte* d0, int32_t r0, int32_t r1, int32_t c0,
                                                   int32_t c1, ptrdiff_t srcStep, ptrdiff_t dstStep,
                                                   ptrdiff_t direction) {
  for (int32_t r = r0; r < r1; ++r) {
    const Byte* s = s0 + r * direction * P;
    Byte* d = d0 + r * dstStep;
    for (int32_t c = c0; c < c1; ++c) std::memcpy(d + c * P, s + c * srcStep, C);
  }
}

// One N x N block of pixels of P = 16 / N bytes: vector j holds the N
// pixels of source row j (s + j * srcStep), element i of every vector goes
// to the destination row at d + i * rowStep. Every step is spelt out (no
// loops over arrays of vectors) so that the block stays in registers at
// any optimisation level.
template <ptrdiff_t P, size_t C>
[[gnu::always_inline]] inline void MoveBlock(const Byte* s, ptrdiff_t srcStep, Byte* d, ptrdiff_t rowStep) {
  if constexpr (P == 16) {
    StorePixels<P, C>(d, Load(s));
  } else if constexpr (P == 8) {
    const __m128i a = Load(s), b = Load(s + srcStep);
    StorePixels<P, C>(d, _mm_unpacklo_epi64(a, b));
    StorePixels<P, C>(d + rowStep, _mm_unpackhi_epi64(a, b));
  } else if constexpr (P == 4) {
    const __m128i a = Load(s), b = Load(s + srcStep), c = Load(s + 2 * srcStep), e = Load(s + 3 * srcStep);
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i ce0 = _mm_unpacklo_epi32(c, e), ce1 = _mm_unpackhi_epi32(c, e);
    StorePixels<P, C>(d, _mm_unpacklo_epi64(ab0, ce0));
    StorePixels<P, C>(d + rowStep, _mm_unpackhi_epi64(ab0, ce0));
    StorePixels<P, C>(d + 2 * rowStep, _mm_unpacklo_epi64(ab1, ce1));
    StorePixels<P, C>(d + 3 * rowStep, _mm_unpackhi_epi64(ab1, ce1));
  } else {
    static_assert(P == 2, "pixels of 2, 4, 8 or 16 bytes");
    const __m128i x0 = Load(s), x1 = Load(s + srcStep), x2 = Load(s + 2 * srcStep), x3 = Load(s + 3 * srcStep);
    const __m128i x4 = Load(s + 4 * srcStep), x5 = Load(s + 5 * srcStep), x6 = Load(s + 6 * srcStep),
                  x7 = Load(s + 7 * srcStep);
    // Rows 2k, 2k + 1 of pixels 0 .. 3 (a2k) and 4 .. 7 (a2k+1).
    const __m128i a0 = _mm_unpacklo_epi16(x0, x1), a1 = _mm_unpackhi_epi16(x0, x1);
    const __m128i a2 = _mm_unpacklo_epi16(x2, x3), a3 = _mm_unpackhi_epi16(x2, x3);
    const __m128i a4 = _mm_unpacklo_epi16(x4, x5), a5 = _mm_unpackhi_epi16(x4, x5);
    const __m128i a6 = _mm_unpacklo_epi16(x6, x7), a7 = _mm_unpackhi_epi16(x6, x7);
    // Rows 0 .. 3 (b0 .. b3) and 4 .. 7 (b4 .. b7) of pixel pairs 2q, 2q + 1.
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    StorePixels<P, C>(d, _mm_unpacklo_epi64(b0, b4));
    StorePixels<P, C>(d + rowStep, _mm_unpackhi_epi64(b0, b4));
    StorePixels<P, C>(d + 2 * rowStep, _mm_unpacklo_epi64(b1, b5));
    StorePixels<P, C>(d + 3 * rowStep, _mm_unpackhi_epi64(b1, b5));
    StorePixels<P, C>(d + 4 * rowStep, _mm_unpacklo_epi64(b2, b6));
    StorePixels<P, C>(d + 5 * rowStep, _mm_unpackhi_epi64(b2, b6));
    StorePixels<P, C>(d + 6 * rowStep, _mm_unpacklo_epi64(b3, b7));
    StorePixels<P, C>(d + 7 * rowStep, _mm_unpackhi_epi64(b3, b7));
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
    // Destination row of block element i: base + i * rowStep.
    const ptrdiff_t rowStep = direction > 0 ? dstStep : -dstStep;
    const ptrdiff_t blockStep = N * srcStep;
    for (; r + N <= rows; r += N) {
      const Byte* s = s0 + (direction > 0 ? r : -(r + N - 1)) * P;
      Byte* d = d0 + ptrdiff_t(direction > 0 ? r : r + N - 1) * dstStep;
      int32_t c = 0;
      for (; c + N <= m; c += N, s += blockStep, d += 16) MoveBlock<P, C>(s, srcStep, d, rowStep);
      TransposePixels<P, C>(s0, d0, r, r + N, c, m, srcStep, dstStep, direction);
    }
  }
  TransposePixels<P, C>(s0, d0, r, rows, 0, m, srcStep, dstStep, direction);
}

// Destination pixels i and i + 1 of a block column: the two 8-byte halves.
[[gnu::always_inline]] inline void StoreHalves(Byte* first, Byte* second, __m128i v) {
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

// The first 12 bytes of v.
[[gnu::always_inline]] inline void Store12(Byte* d, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
  const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
  std::memcpy(d + 8, &last, 4);
}

// Three-byte pixels of rows r0 .. r1 - 1, columns c0 .. c1 - 1 of a block of
// `rows` rows, one by one: a row whose source pixels are followed by pixels
// the copy moves (the next row's, or the previous row's for direction -1)
// moves 4-byte words, all but its last column, after whose pixel the
// destination may hold bytes outside the region.
[[gnu::always_inline]] inline void TransposeWords24(const Byte* s0, Byte* d0, int32_t r0, int32_t r1, int32_t c0,
                                                    int32_t c1, int32_t rows, ptrdiff_t srcStep, ptrdiff_t dstStep,
                                                    ptrdiff_t direction) {
  if (c0 >= c1) return;
  for (int32_t r = r0; r < r1; ++r) {
    const Byte* s = s0 + r * direction * 3 + c0 * srcStep;
    Byte* d = d0 + r * dstStep + c0 * 3;
    const bool wordLoads = direction > 0 ? r + 1 < rows : r > 0;
    int32_t c = c0;
    if (wordLoads) {
      for (; c + 1 < c1; ++c, s += srcStep, d += 3) {
        uint32_t word;
        std::memcpy(&word, s, 4);
        std::memcpy(d, &word, 4);
      }
    }
    for (; c < c1; ++c, s += srcStep, d += 3) std::memcpy(d, s, 3);
  }
}

// The 4 three-byte pixels of a 16-byte source load in 32-bit lanes (their
// top bytes left over). Element k is destination row r + k's pixel for
// direction 1 (the load starts at row r's pixel) and row r + 3 - k's for
// direction -1 (the load starts 4 bytes below row r + 3's pixel and ends
// with row r's). Lane k holds element kLaneElement[k].
#if ZT_ROTATE_TIER >= 3
constexpr int32_t kLaneElement[4] = {0, 1, 2, 3};
#else
constexpr int32_t kLaneElement[4] = {0, 2, 1, 3};
#endif
template <int Direction>
[[gnu::always_inline]] inline __m128i Widen24(__m128i x) {
#if ZT_ROTATE_TIER >= 3
  if constexpr (Direction > 0)
    return _mm_shuffle_epi8(x, _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
  return _mm_shuffle_epi8(x, _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1));
#else
  if constexpr (Direction < 0) x = _mm_srli_si128(x, 4);
  // Elements 0, 1 in the low quadword, 2, 3 in the high one; elements 0
  // and 2 start their quadwords, 1 and 3 start those shifted down 3 bytes.
  const __m128i pairs = _mm_unpacklo_epi64(x, _mm_srli_si128(x, 6));
  const __m128i odd = _mm_srli_epi64(pairs, 24);
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(pairs), _mm_castsi128_ps(odd), _MM_SHUFFLE(2, 0, 2, 0)));
#endif
}

#if ZT_ROTATE_TIER >= 3
// The 4 pixels of v's lanes packed into its first 12 bytes.
[[gnu::always_inline]] inline __m128i Pack24(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}
// The 4 pixels of v's lanes at d .. d + 11, and 4 more bytes after them.
[[gnu::always_inline]] inline void StoreRow24Spilling(Byte* d, __m128i v) { Store(d, Pack24(v)); }
// The 4 pixels of v's lanes at d .. d + 11 alone.
[[gnu::always_inline]] inline void StoreRow24(Byte* d, __m128i v) { Store12(d, Pack24(v)); }
#else
// Lanes 0, 1 packed into the low quadword's 6 bytes, 2, 3 into the high one's.
[[gnu::always_inline]] inline __m128i PackPairs24(__m128i v) {
  const __m128i first = _mm_set1_epi64x(0xFFFFFF), second = _mm_set1_epi64x(0xFFFFFF000000);
  return _mm_or_si128(_mm_and_si128(v, first), _mm_and_si128(_mm_srli_epi64(v, 8), second));
}
// The 4 pixels of v's lanes at d .. d + 11, and 2 more bytes after them.
[[gnu::always_inline]] inline void StoreRow24Spilling(Byte* d, __m128i v) {
  const __m128i pairs = PackPairs24(v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), pairs);
  _mm_storeh_pi(reinterpret_cast<__m64*>(d + 6), _mm_castsi128_ps(pairs));  // movhps: any address
}
// The 4 pixels of v's lanes at d .. d + 11 alone.
[[gnu::always_inline]] inline void StoreRow24(Byte* d, __m128i v) {
  const __m128i pairs = PackPairs24(v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), pairs);
  const int64_t high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(pairs, pairs));
  std::memcpy(d + 6, &high, 6);
}
#endif

// The 4 x 4 blocks of a 3-byte quarter turn from row 0 on, while the
// loads' spill (rows r + 4 and r + 5) lies in the block; returns the first
// row left. The spilling stores write into columns c + 4 and c + 5 of the same
// rows, which the copy writes after them; the last block of a row stores
// its 12 bytes alone.
template <int Direction>
int32_t TransposeBlocks24(const Byte* s0, Byte* d0, int32_t rows, int32_t m, ptrdiff_t srcStep, ptrdiff_t dstStep) {
  const ptrdiff_t blockStep = 4 * srcStep;
  const ptrdiff_t rowStep = Direction > 0 ? dstStep : -dstStep;
  // The destination rows of lanes 1 to 3 from that of lane 0.
  const ptrdiff_t lane1 = kLaneElement[1] * rowStep, lane2 = kLaneElement[2] * rowStep, lane3 = 3 * rowStep;
  int32_t r = 0;
  for (; r + 6 <= rows; r += 4) {
    const Byte* s = Direction > 0 ? s0 + r * 3 : s0 - (r + 3) * 3 - 4;
    // The destination row of element 0.
    Byte* d = d0 + (Direction > 0 ? r : r + 3) * dstStep;
    int32_t c = 0;
    for (; c + 4 <= m; c += 4, s += blockStep, d += 12) {
      const __m128i a = Widen24<Direction>(Load(s)), b = Widen24<Direction>(Load(s + srcStep));
      const __m128i x = Widen24<Direction>(Load(s + 2 * srcStep)), y = Widen24<Direction>(Load(s + 3 * srcStep));
      const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
      const __m128i xy0 = _mm_unpacklo_epi32(x, y), xy1 = _mm_unpackhi_epi32(x, y);
      const __m128i t0 = _mm_unpacklo_epi64(ab0, xy0), t1 = _mm_unpackhi_epi64(ab0, xy0);
      const __m128i t2 = _mm_unpacklo_epi64(ab1, xy1), t3 = _mm_unpackhi_epi64(ab1, xy1);
      if (c + 6 <= m) {
        StoreRow24Spilling(d, t0);
        StoreRow24Spilling(d + lane1, t1);
        StoreRow24Spilling(d + lane2, t2);
        StoreRow24Spilling(d + lane3, t3);
      } else {
        StoreRow24(d, t0);
        StoreRow24(d + lane1, t1);
        StoreRow24(d + lane2, t2);
        StoreRow24(d + lane3, t3);
      }
    }
    TransposeWords24(s0, d0, r, r + 4, c, m, rows, srcStep, dstStep, Direction);
  }
  return r;
}

// Three-byte pixels: vector blocks of 4 x 4 whose lanes a widening step
// makes 32-bit, then pixel by pixel (TransposeWords24) at the edges.
void TransposeBlock24(const void* src, void* dst, int32_t rows, int32_t m, int32_t srcStepIn, int32_t dstStepIn,
                      int32_t direction) {
  if (rows < 1 || m < 1) return;
  const auto* s0 = static_cast<const Byte*>(src);
  auto* d0 = static_cast<Byte*>(dst);
  const ptrdiff_t srcStep = srcStepIn, dstStep = dstStepIn;
  int32_t r = 0;
  if (direction == 1) r = TransposeBlocks24<1>(s0, d0, rows, m, srcStep, dstStep);
  if (direction == -1) r = TransposeBlocks24<-1>(s0, d0, rows, m, srcStep, dstStep);
  TransposeWords24(s0, d0, r, rows, 0, m, rows, srcStep, dstStep, direction);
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
[[gnu::always_inline]] inline __m128i Reverse(__m128i v) {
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
    // A ragged end as the row's last N pixels, again over some of the
    // pixels just written (the same bytes).
    if (c < cols && cols >= N) {
      c = cols - N;
      StorePixels<P, C>(d + c * P, Reverse<N>(Load(s - (c + N - 1) * P)));
      c = cols;
    }
    for (; c < cols; ++c) std::memcpy(d + c * P, s - c * P, C);
  }
}

// Three-byte half turns. Destination pixel c takes source pixel c counted
// down from s. From tier 3 on, 5 pixels a step: a 16-byte load ending with
// pixel c's bytes (its first byte is the last of pixel c + 5) reversed by a
// byte shuffle, and a 16-byte store whose last byte spills into pixel
// c + 5, written after it. Elsewhere pixels move in pairs through 8-byte
// words, or alone as 4-byte words, where the bytes after them in both
// images are ones the copy moves (written again afterwards), else as 3
// bytes.
void HalfTurnRows24(const void* src, void* dst, int32_t rows, int32_t cols, int32_t srcStep, int32_t dstStep) {
  if (rows < 1 || cols < 1) return;
  const auto* s0 = static_cast<const Byte*>(src);
  auto* d0 = static_cast<Byte*>(dst);
#if ZT_ROTATE_TIER >= 3
  const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
#endif
  for (int32_t r = 0; r < rows; ++r) {
    const Byte* s = s0 - ptrdiff_t(r) * srcStep;
    Byte* d = d0 + ptrdiff_t(r) * dstStep;
    int32_t c = 0;
#if ZT_ROTATE_TIER >= 3
    for (; c + 6 <= cols; c += 5) Store(d + c * 3, _mm_shuffle_epi8(Load(s - c * 3 - 13), reverse));
#endif
    // Pixel 0's byte after it in the source lies outside the row.
    if (c == 0) {
      std::memcpy(d, s, 3);
      c = 1;
    }
    // Pixels c + 1 and c in an 8-byte word (with 2 bytes of pixel c - 1),
    // swapped, stored with 2 zero bytes that spill into pixel c + 2.
    for (; c + 3 <= cols; c += 2) {
      uint64_t pair;
      std::memcpy(&pair, s - c * 3 - 3, 8);
      const uint64_t swapped = ((pair >> 24) & 0xFFFFFF) | ((pair & 0xFFFFFF) << 24);
      std::memcpy(d + c * 3, &swapped, 8);
    }
    for (; c + 1 < cols; ++c) {
      uint32_t word;
      std::memcpy(&word, s - c * 3, 4);
      std::memcpy(d + c * 3, &word, 4);
    }
    for (; c < cols; ++c) std::memcpy(d + c * 3, s - c * 3, 3);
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
constexpr TransposeBlockFn Block24 = TransposeBlock24;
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
    ZT_EXACT::HalfTurnRows24,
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
