// The two-axis kernels of super-sampling in tiers 3 to 5 and the three
// drivers that choose among the roads: the general kernels, which follow the
// x tap tables, and the ratio kernels, whose column weights are built in.
// Every kernel runs the band frame: sums cleared, the row pass, then one
// column pass per destination row. Compiled inside ZT_SS_NS after
// supersample_rows.inl.
#include "primitives/tiers/image/image_tiers.h"

namespace ZT_SS_NS {
namespace {

// The arguments every two-axis kernel shares.
struct Band {
  const uint8_t* src;
  int32_t srcStep;
  int32_t rowLength;  // samples per row
  uint8_t* dst;
  int32_t dstStep;
  int32_t dstHeight;
  int32_t dstBlockH, srcBlockH, yTaps;
  float scale;
  const int32_t* yTapIndex;
  const float* yTapWeight;
  const int32_t* yTapRow;
  float* sumRows;
  const int32_t* sumRowPtr;
  int32_t sumFloats;
};

template <typename ColumnPass>
void RunBands(const Band& b, ColumnPass pass) {
  if (b.dstHeight < 1) return;
  const int32_t bands = (b.dstHeight + b.dstBlockH - 1) / b.dstBlockH;
  uint8_t* out = b.dst;
  for (int32_t band = 0; band < bands; ++band) {
    FormBandSums(b.src + static_cast<ptrdiff_t>(band) * b.srcBlockH * b.srcStep, b.srcStep, b.rowLength, b.dstBlockH,
                 b.yTaps, b.yTapIndex, b.yTapWeight, b.sumRows, b.sumRowPtr);
    for (int32_t i = 0; i < b.dstBlockH; ++i, out += b.dstStep) pass(b.sumRows + b.sumRowPtr[i], out);
  }
}

// Lane facts a formula may need: lane 0 alone, the odd lanes (the second
// block of a two-block step of one-sample rows), and whether the lanes hold
// a whole four-block step.
struct Lanes {
  __m128 lane0;
  __m128 odd;
  __m128 low2;
  bool fourBlocks;
};

inline Lanes MakeLanes(int32_t count) {
  const __m128 on = _mm_castsi128_ps(_mm_set1_epi32(-1));
  const __m128 off = _mm_setzero_ps();
  return {_mm_move_ss(off, on), _mm_unpacklo_ps(off, on), _mm_movelh_ps(on, off), count == 4};
}

// A kernel K supplies SB, DB, N (blocks of a vector step), Vector() and
// Scalar(). Four- and three-sample rows take one block at a time with a lane
// per sample; one-sample rows take four blocks at a time with a lane per
// block. Blocks of whole vector steps use Vector() and the halfUp form, the
// blocks left over Scalar() and the double form.
template <class K, int Ch>
void RatioColumnPass(const float* sums, uint8_t* out, int32_t rowLength, float scale) {
  constexpr int SB = K::SB, DB = K::DB;
  const __m128 s = _mm_set1_ps(scale);
  const int32_t blocks = rowLength / (Ch * SB);
  const int32_t vectorBlocks = blocks / K::N * K::N;
  if constexpr (Ch == 4 || Ch == 3) {
    const Lanes lanes = MakeLanes(1);
    int32_t g = 0;
    if constexpr (Ch == 4 && (DB == 1 || DB == 2)) {
      // Vector blocks by fours (one output) or twos (two outputs):
      // sixteen bytes a store.
      constexpr int32_t kStep = 4 / DB;
      // The outputs of one block, kept in registers.
      auto run = [&](int32_t block, __m128i& q0, __m128i& q1) {
        const float* in = sums + static_cast<ptrdiff_t>(block) * SB * 4;
        F4 p[SB];
        F4 d[DB];
        for (int k = 0; k < SB; ++k) p[k] = {_mm_load_ps(in + 4 * k)};
        K::Vector(p, d, lanes);
        q0 = HalfUpInts(d[0].v, s);
        if constexpr (DB == 2) q1 = HalfUpInts(d[DB - 1].v, s);
      };
      for (; g + kStep <= vectorBlocks; g += kStep) {
        __m128i q0, q1, q2, q3;
        if constexpr (DB == 2) {
          run(g, q0, q1);
          run(g + 1, q2, q3);
        } else {
          run(g, q0, q0);
          run(g + 1, q1, q1);
          run(g + 2, q2, q2);
          run(g + 3, q3, q3);
        }
        const __m128i v = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(g) * DB * 4), v);
      }
    }
    if constexpr (Ch == 3) {
      // Groups of blocks that make whole fours of output pixels: the
      // three lanes of each pixel compacted by one byte shuffle, twelve
      // bytes a store pair. A pixel is read as four floats, the fourth
      // a neighbour's sample no output keeps; the row's last block,
      // whose fourth float may lie past the row, stays with the loop
      // below.
      constexpr int32_t kGroup = DB % 4 == 0 ? 1 : DB % 2 == 0 ? 2 : 4;
      constexpr int32_t kPixels = kGroup * DB;
      const __m128i compact = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
      for (; g + kGroup <= vectorBlocks && g + kGroup < blocks; g += kGroup) {
        __m128i q[kPixels];
        for (int32_t b = 0; b < kGroup; ++b) {
          const float* block = sums + static_cast<ptrdiff_t>(g + b) * SB * 3;
          F4 p[SB];
          F4 d[DB];
          for (int k = 0; k < SB; ++k) p[k] = {_mm_loadu_ps(block + 3 * k)};
          K::Vector(p, d, lanes);
          for (int k = 0; k < DB; ++k) q[b * DB + k] = HalfUpInts(d[k].v, s);
        }
        uint8_t* o = out + static_cast<ptrdiff_t>(g) * DB * 3;
        for (int k = 0; k < kPixels; k += 4) {
          const __m128i w = _mm_packus_epi16(_mm_packs_epi32(q[k], q[k + 1]), _mm_packs_epi32(q[k + 2], q[k + 3]));
          const __m128i v = _mm_shuffle_epi8(w, compact);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 3 * k), v);
          const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
          std::memcpy(o + 3 * k + 8, &tail, 4);
        }
      }
    }
    for (; g < blocks; ++g) {
      const float* block = sums + static_cast<ptrdiff_t>(g) * SB * Ch;
      F4 p[SB];
      F4 d[DB];
      for (int k = 0; k < SB; ++k) p[k] = {Ch == 4 ? _mm_load_ps(block + 4 * k) : Load3Floats(block + 3 * k)};
      const bool vector = g < vectorBlocks;
      if (vector)
        K::Vector(p, d, lanes);
      else
        K::Scalar(p, d);
      __m128i q[DB];
      for (int k = 0; k < DB; ++k) q[k] = vector ? HalfUpInts(d[k].v, s) : DoubleInts(d[k].v, s);
      uint8_t* o = out + static_cast<ptrdiff_t>(g) * DB * Ch;
      if constexpr (Ch == 4) {
        int k = 0;
        for (; k + 4 <= DB; k += 4) {
          const __m128i v = _mm_packus_epi16(_mm_packs_epi32(q[k], q[k + 1]), _mm_packs_epi32(q[k + 2], q[k + 3]));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * k), v);
        }
        if (k + 2 <= DB) {
          const __m128i w = _mm_packs_epi32(q[k], q[k + 1]);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 4 * k), _mm_packus_epi16(w, w));
          k += 2;
        }
        if (k < DB) {
          const uint32_t v = PackBytes4(q[k]);
          std::memcpy(o + 4 * k, &v, 4);
        }
      } else {
        uint8_t bytes[4 * DB];
        for (int k = 0; k < DB; ++k) {
          const uint32_t v = PackBytes4(q[k]);
          std::memcpy(bytes + 3 * k, &v, 4);
        }
        std::memcpy(o, bytes, 3 * DB);
      }
    }
  } else {
    for (int32_t g0 = 0; g0 < blocks;) {
      const bool vector = g0 < vectorBlocks;
      const int32_t end = vector ? vectorBlocks : blocks;
      const int32_t count = end - g0 < 4 ? end - g0 : 4;
      const float* base = sums + static_cast<ptrdiff_t>(g0) * SB;
      F4 p[SB];
      if (count == 4 && SB == 2) {
        const __m128 a = _mm_loadu_ps(base), b = _mm_loadu_ps(base + 4);
        p[0] = {_mm_shuffle_ps(a, b, 0x88)};
        p[SB - 1] = {_mm_shuffle_ps(a, b, 0xDD)};
      } else if (count == 4 && SB == 3) {
        // Twelve floats of four blocks taken apart at a stride of three.
        const __m128 v0 = _mm_loadu_ps(base), v1 = _mm_loadu_ps(base + 4), v2 = _mm_loadu_ps(base + 8);
        p[0] = {_mm_shuffle_ps(_mm_shuffle_ps(v0, v0, _MM_SHUFFLE(0, 0, 3, 0)),
                               _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0))};
        p[1] = {_mm_shuffle_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 0, 1, 1)),
                               _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0))};
        p[SB - 1] = {_mm_shuffle_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 1, 2, 2)),
                                    _mm_shuffle_ps(v2, v2, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0))};
      } else if (count == 4 && SB % 4 == 0) {
        if constexpr (SB % 4 == 0) {
          for (int h = 0; h < SB; h += 4) {
            __m128 r0 = _mm_loadu_ps(base + h), r1 = _mm_loadu_ps(base + SB + h);
            __m128 r2 = _mm_loadu_ps(base + 2 * SB + h), r3 = _mm_loadu_ps(base + 3 * SB + h);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            p[h] = {r0};
            p[h + 1] = {r1};
            p[h + 2] = {r2};
            p[h + 3] = {r3};
          }
        }
      } else {
        const float* b1 = base + (count > 1 ? SB : 0);
        const float* b2 = base + (count > 2 ? 2 * SB : 0);
        const float* b3 = base + (count > 3 ? 3 * SB : 0);
        for (int k = 0; k < SB; ++k) p[k] = {_mm_setr_ps(base[k], b1[k], b2[k], b3[k])};
      }
      F4 d[DB];
      if (vector)
        K::Vector(p, d, MakeLanes(count));
      else
        K::Scalar(p, d);
      uint8_t* o = out + static_cast<ptrdiff_t>(g0) * DB;
      if (DB <= 2 && count == 4) {
        // Block after block: the lanes of one or two outputs interleaved.
        const __m128i q0 = vector ? HalfUpInts(d[0].v, s) : DoubleInts(d[0].v, s);
        if constexpr (DB == 1) {
          const uint32_t v = PackBytes4(q0);
          std::memcpy(o, &v, 4);
        } else {
          const __m128i q1 = vector ? HalfUpInts(d[DB - 1].v, s) : DoubleInts(d[DB - 1].v, s);
          const __m128i w = _mm_packs_epi32(_mm_unpacklo_epi32(q0, q1), _mm_unpackhi_epi32(q0, q1));
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(w, w));
        }
      } else {
        uint8_t bytes[4 * DB];
        for (int k = 0; k < DB; ++k) {
          const uint32_t v = PackBytes4(vector ? HalfUpInts(d[k].v, s) : DoubleInts(d[k].v, s));
          for (int32_t j = 0; j < count; ++j) bytes[j * DB + k] = static_cast<uint8_t>(v >> (8 * j));
        }
        std::memcpy(o, bytes, static_cast<size_t>(count) * DB);
      }
      g0 += count;
    }
  }
}

// The 2 x 2 direct road of the 2:1 kernels. Its sums are exact integers and
// a scale of 0.25 is exact, so either conversion of the sum s of four
// samples is (s + 2) / 4 rounded down: formed here in 16-bit lanes, pairs
// of horizontal neighbours added by pmaddubsw.
template <int Ch>
void HalveRows(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t dstWidth) {
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i two = _mm_set1_epi16(2);
  auto pairs = [&](__m128i x, __m128i y) {
    return _mm_add_epi16(_mm_maddubs_epi16(x, ones), _mm_maddubs_epi16(y, ones));
  };
  auto round = [&](__m128i s) { return _mm_srli_epi16(_mm_add_epi16(s, two), 2); };
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const int32_t outBytes = dstWidth * Ch;
  int32_t o = 0;
  if constexpr (Ch == 1 || Ch == 4) {
    // Four-byte pixels: the bytes of two neighbours brought side by side.
    const __m128i order = Ch == 4 ? _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15)
                                  : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (; o + 16 <= outBytes; o += 16) {
      const uint8_t* pa = a + 2 * o;
      const uint8_t* pb = b + 2 * o;
      const __m128i s0 = pairs(_mm_shuffle_epi8(load(pa), order), _mm_shuffle_epi8(load(pb), order));
      const __m128i s1 = pairs(_mm_shuffle_epi8(load(pa + 16), order), _mm_shuffle_epi8(load(pb + 16), order));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(round(s0), round(s1)));
    }
  } else {
    // Three-byte pixels: twelve bytes (two pairs) from each 16-byte read.
    const __m128i order = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    for (; 2 * o + 28 <= 2 * outBytes; o += 12) {
      const uint8_t* pa = a + 2 * o;
      const uint8_t* pb = b + 2 * o;
      const __m128i s0 = pairs(_mm_shuffle_epi8(load(pa), order), _mm_shuffle_epi8(load(pb), order));
      const __m128i s1 = pairs(_mm_shuffle_epi8(load(pa + 12), order), _mm_shuffle_epi8(load(pb + 12), order));
      const __m128i v = _mm_packus_epi16(round(s0), round(s1));
      // Bytes 0-5 and 8-13 of v hold the four pixels.
      const __m128i packed = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), packed);
      const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
      std::memcpy(out + o + 8, &tail, 4);
    }
  }
  for (; o < outBytes; ++o) {
    const int32_t x = o / Ch * 2 * Ch + o % Ch;
    out[o] = static_cast<uint8_t>((a[x] + a[x + Ch] + b[x] + b[x + Ch] + 2) >> 2);
  }
}

// The 2:1 kernels also take the direct road when the rows shrink 2:1 as
// well: the two source rows added as exact sums, no row pass.
template <class K, int Ch>
void RatioKernel(const Band& b) {
  if (K::SB == 2 && K::DB == 1 && b.dstBlockH == 1 && b.srcBlockH == 2) {
    for (int32_t y = 0; y < b.dstHeight; ++y) {
      const uint8_t* a = b.src + static_cast<ptrdiff_t>(2 * y) * b.srcStep;
      HalveRows<Ch>(a, a + b.srcStep, b.dst + static_cast<ptrdiff_t>(y) * b.dstStep, b.rowLength / (2 * Ch));
    }
    return;
  }
  RunBands(b, [&](const float* sums, uint8_t* out) { RatioColumnPass<K, Ch>(sums, out, b.rowLength, b.scale); });
}

// Fixed weights. The thirds lie one unit in the last place below the nearest
// single-precision values; the fifths and sevenths are the nearest values.
const float kThird = Bits(0x3EAAAAAAu), kTwoThirds = Bits(0x3F2AAAAAu);
const float kFifth1 = Bits(0x3E4CCCCDu), kFifth2 = Bits(0x3ECCCCCDu), kFifth3 = Bits(0x3F19999Au),
            kFifth4 = Bits(0x3F4CCCCDu);
const float kSeventh1 = Bits(0x3E124925u), kSeventh2 = Bits(0x3E924925u), kSeventh3 = Bits(0x3EDB6DB7u),
            kSeventh4 = Bits(0x3F124925u), kSeventh5 = Bits(0x3F36DB6Eu), kSeventh6 = Bits(0x3F5B6DB7u);

#define ZT_SS_RATIO(Name, S, D, Steps)                          \
  struct Name {                                                 \
    static constexpr int SB = S, DB = D, N = Steps;             \
    static void Vector(const F4* p, F4* d, const Lanes& lanes); \
    static void Scalar(const F4* p, F4* d);                     \
  }

// Four-sample pixels.
ZT_SS_RATIO(R32_2to1, 2, 1, 2);
ZT_SS_RATIO(R32_3to1, 3, 1, 2);
ZT_SS_RATIO(R32_4to1, 4, 1, 2);
ZT_SS_RATIO(R32_3to2, 3, 2, 2);
ZT_SS_RATIO(R32_5to2, 5, 2, 1);
ZT_SS_RATIO(R32_5to3, 5, 3, 1);
ZT_SS_RATIO(R32_7to2, 7, 2, 1);
ZT_SS_RATIO(R32_7to3, 7, 3, 1);
ZT_SS_RATIO(R32_4to3, 4, 3, 1);
ZT_SS_RATIO(R32_5to4, 5, 4, 1);
ZT_SS_RATIO(R32_6to5, 6, 5, 1);
ZT_SS_RATIO(R32_9to8, 9, 8, 1);
ZT_SS_RATIO(R32_9to4, 9, 4, 1);
ZT_SS_RATIO(R32_8to3, 8, 3, 1);
ZT_SS_RATIO(R32_10to7, 10, 7, 1);

void R32_2to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = p[0] + p[1]; }
void R32_2to1::Scalar(const F4* p, F4* d) { d[0] = p[0] + p[1]; }
void R32_3to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = (p[0] + p[1]) + p[2]; }
void R32_3to1::Scalar(const F4* p, F4* d) { d[0] = (p[0] + p[1]) + p[2]; }
void R32_4to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = (p[0] + p[1]) + (p[2] + p[3]); }
void R32_4to1::Scalar(const F4* p, F4* d) { d[0] = ((p[0] + p[1]) + p[2]) + p[3]; }
void R32_3to2::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 h = 0.5f * p[1];
  d[0] = p[0] + h;
  d[1] = p[2] + h;
}
void R32_3to2::Scalar(const F4* p, F4* d) { Vector(p, d, MakeLanes(1)); }
void R32_5to2::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = (p[0] + p[1]) + 0.5f * p[2];
  d[1] = (p[4] + p[3]) + 0.5f * p[2];
}
void R32_5to3::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 t1 = kThird * p[1], t3 = kThird * p[3];
  d[0] = (p[1] - t1) + p[0];
  d[1] = (t1 + t3) + p[2];
  d[2] = p[4] + (p[3] - t3);
}
void R32_7to2::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 h = 0.5f * p[3];
  d[0] = ((p[0] + p[1]) + p[2]) + h;
  d[1] = ((p[4] + p[5]) + p[6]) + h;
}
void R32_7to3::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 t2 = kThird * p[2], t4 = kThird * p[4];
  d[0] = (p[0] + p[1]) + t2;
  d[1] = ((p[2] - t2) + p[3]) + (p[4] - t4);
  d[2] = (p[6] + p[5]) + t4;
}
void R32_4to3::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = kThird * p[1] + p[0];
  d[1] = kTwoThirds * p[1] + kTwoThirds * p[2];
  d[2] = kThird * p[2] + p[3];
}
void R32_5to4::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 q1 = 0.25f * p[1], q3 = 0.25f * p[3], h2 = 0.5f * p[2];
  d[0] = p[0] + q1;
  d[1] = (p[1] - q1) + h2;
  d[2] = (p[3] - q3) + h2;
  d[3] = p[4] + q3;
}
void R32_6to5::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 e1 = kFifth1 * p[1], f2 = kFifth2 * p[2], f3 = kFifth2 * p[3], e4 = kFifth1 * p[4];
  d[0] = p[0] + e1;
  d[1] = (p[1] - e1) + f2;
  d[2] = (p[2] - f2) + (p[3] - f3);
  d[3] = (p[4] - e4) + f3;
  d[4] = p[5] + e4;
}
void R32_9to8::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 a1 = 0.125f * p[1], b2 = 0.25f * p[2], c3 = 0.375f * p[3], h4 = 0.5f * p[4];
  const F4 c5 = 0.375f * p[5], b6 = 0.25f * p[6], a7 = 0.125f * p[7];
  d[0] = p[0] + a1;
  d[1] = (p[1] - a1) + b2;
  d[2] = (p[2] - b2) + c3;
  d[3] = (p[3] - c3) + h4;
  d[4] = (p[5] - c5) + h4;
  d[5] = (p[6] - b6) + c5;
  d[6] = (p[7] - a7) + b6;
  d[7] = p[8] + a7;
}
void R32_9to4::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 q2 = 0.25f * p[2], q6 = 0.25f * p[6], h4 = 0.5f * p[4];
  d[0] = (p[0] + p[1]) + q2;
  d[1] = ((p[2] - q2) + p[3]) + h4;
  d[2] = ((p[6] - q6) + p[5]) + h4;
  d[3] = (p[8] + p[7]) + q6;
}
void R32_8to3::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 u2 = kTwoThirds * p[2], u5 = kTwoThirds * p[5];
  d[0] = (p[0] + p[1]) + u2;
  d[1] = ((p[3] + p[4]) + (p[2] - u2)) + (p[5] - u5);
  d[2] = (p[7] + p[6]) + u5;
}
void R32_10to7::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 a1 = kSeventh3 * p[1], b2 = kSeventh6 * p[2], c4 = kSeventh2 * p[4], c5 = kSeventh2 * p[5];
  const F4 b7 = kSeventh6 * p[7], a8 = kSeventh3 * p[8];
  d[0] = p[0] + a1;
  d[1] = (p[1] - a1) + b2;
  d[2] = ((p[2] - b2) + p[3]) + c4;
  d[3] = (p[4] - c4) + (p[5] - c5);
  d[4] = (p[6] + c5) + (p[7] - b7);
  d[5] = (p[8] - a8) + b7;
  d[6] = p[9] + a8;
}
#define ZT_SS_SAME_SCALAR(Name) \
  void Name::Scalar(const F4* p, F4* d) { Vector(p, d, MakeLanes(1)); }
ZT_SS_SAME_SCALAR(R32_5to2)
ZT_SS_SAME_SCALAR(R32_5to3)
ZT_SS_SAME_SCALAR(R32_7to2)
ZT_SS_SAME_SCALAR(R32_7to3)
ZT_SS_SAME_SCALAR(R32_4to3)
ZT_SS_SAME_SCALAR(R32_5to4)
ZT_SS_SAME_SCALAR(R32_6to5)
ZT_SS_SAME_SCALAR(R32_9to8)
ZT_SS_SAME_SCALAR(R32_9to4)
ZT_SS_SAME_SCALAR(R32_8to3)
ZT_SS_SAME_SCALAR(R32_10to7)

// Three-sample pixels: the complementary weights are constants of their own.
ZT_SS_RATIO(R24_2to1, 2, 1, 4);
ZT_SS_RATIO(R24_3to2, 3, 2, 2);
ZT_SS_RATIO(R24_4to3, 4, 3, 1);
ZT_SS_RATIO(R24_5to4, 5, 4, 1);
ZT_SS_RATIO(R24_6to5, 6, 5, 1);
ZT_SS_RATIO(R24_9to8, 9, 8, 1);
ZT_SS_RATIO(R24_3to1, 3, 1, 2);
ZT_SS_RATIO(R24_4to1, 4, 1, 2);
ZT_SS_RATIO(R24_5to2, 5, 2, 1);
ZT_SS_RATIO(R24_5to3, 5, 3, 1);
ZT_SS_RATIO(R24_7to3, 7, 3, 1);

void R24_2to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = p[0] + p[1]; }
void R24_3to2::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 h = 0.5f * p[1];
  d[0] = p[0] + h;
  d[1] = h + p[2];
}
void R24_4to3::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + kThird * p[1];
  d[1] = kTwoThirds * p[1] + kTwoThirds * p[2];
  d[2] = kThird * p[2] + p[3];
}
void R24_5to4::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + 0.25f * p[1];
  d[1] = 0.75f * p[1] + 0.5f * p[2];
  d[2] = 0.5f * p[2] + 0.75f * p[3];
  d[3] = 0.25f * p[3] + p[4];
}
void R24_6to5::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + kFifth1 * p[1];
  d[1] = kFifth4 * p[1] + kFifth2 * p[2];
  d[2] = kFifth3 * p[2] + kFifth3 * p[3];
  d[3] = kFifth2 * p[3] + kFifth4 * p[4];
  d[4] = kFifth1 * p[4] + p[5];
}
void R24_9to8::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + 0.125f * p[1];
  for (int i = 1; i < 7; ++i)
    d[i] = (static_cast<float>(8 - i) / 8) * p[i] + (static_cast<float>(i + 1) / 8) * p[i + 1];
  d[7] = 0.125f * p[7] + p[8];
}
void R24_3to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = (p[0] + p[1]) + p[2]; }
void R24_4to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = (p[0] + p[1]) + (p[2] + p[3]); }
void R24_4to1::Scalar(const F4* p, F4* d) { d[0] = ((p[0] + p[1]) + p[2]) + p[3]; }
void R24_5to2::Vector(const F4* p, F4* d, const Lanes& lanes) {
  const F4 h = 0.5f * p[2];
  d[0] = (p[0] + p[1]) + h;
  // Sample 0 adds the whole pixels first, samples 1 and 2 the half first.
  d[1] = Select(lanes.lane0, (p[3] + p[4]) + h, (p[3] + h) + p[4]);
}
void R24_5to3::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + kTwoThirds * p[1];
  d[1] = (kThird * p[1] + p[2]) + kThird * p[3];
  d[2] = kTwoThirds * p[3] + p[4];
}
void R24_7to3::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = (p[0] + p[1]) + kThird * p[2];
  d[1] = (kTwoThirds * p[2] + p[3]) + kTwoThirds * p[4];
  d[2] = (kThird * p[4] + p[5]) + p[6];
}
ZT_SS_SAME_SCALAR(R24_2to1)
ZT_SS_SAME_SCALAR(R24_3to2)
ZT_SS_SAME_SCALAR(R24_4to3)
ZT_SS_SAME_SCALAR(R24_5to4)
ZT_SS_SAME_SCALAR(R24_6to5)
ZT_SS_SAME_SCALAR(R24_9to8)
ZT_SS_SAME_SCALAR(R24_3to1)
ZT_SS_SAME_SCALAR(R24_5to2)
ZT_SS_SAME_SCALAR(R24_5to3)
ZT_SS_SAME_SCALAR(R24_7to3)

// One-sample pixels: a lane per block.
ZT_SS_RATIO(R8_2to1, 2, 1, 8);
ZT_SS_RATIO(R8_3to2, 3, 2, 4);
ZT_SS_RATIO(R8_4to3, 4, 3, 4);
ZT_SS_RATIO(R8_5to4, 5, 4, 2);
ZT_SS_RATIO(R8_6to5, 6, 5, 2);
ZT_SS_RATIO(R8_9to8, 9, 8, 1);
ZT_SS_RATIO(R8_3to1, 3, 1, 4);
ZT_SS_RATIO(R8_5to2, 5, 2, 2);
ZT_SS_RATIO(R8_5to3, 5, 3, 2);
ZT_SS_RATIO(R8_7to3, 7, 3, 2);
ZT_SS_RATIO(R8_9to4, 9, 4, 2);
ZT_SS_RATIO(R8_10to7, 10, 7, 1);
ZT_SS_RATIO(R8_4to1, 4, 1, 4);
ZT_SS_RATIO(R8_7to2, 7, 2, 2);
ZT_SS_RATIO(R8_8to3, 8, 3, 2);
ZT_SS_RATIO(R8_8to1, 8, 1, 2);

void R8_2to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = p[0] + p[1]; }
void R8_3to2::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + 0.5f * p[1];
  d[1] = 0.5f * p[1] + p[2];
}
void R8_4to3::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + kThird * p[1];
  d[1] = kTwoThirds * p[1] + kTwoThirds * p[2];
  d[2] = kThird * p[2] + p[3];
}
void R8_4to3::Scalar(const F4* p, F4* d) {
  d[0] = p[0] + kThird * p[1];
  d[1] = kTwoThirds * (p[1] + p[2]);
  d[2] = kThird * p[2] + p[3];
}
void R8_5to4::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + 0.25f * p[1];
  d[1] = 0.75f * p[1] + 0.5f * p[2];
  d[2] = 0.5f * p[2] + 0.75f * p[3];
  d[3] = 0.25f * p[3] + p[4];
}
void R8_6to5::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + kFifth1 * p[1];
  d[1] = kFifth4 * p[1] + kFifth2 * p[2];
  d[2] = kFifth3 * p[2] + kFifth3 * p[3];
  d[3] = kFifth2 * p[3] + kFifth4 * p[4];
  d[4] = kFifth1 * p[4] + p[5];
}
void R8_6to5::Scalar(const F4* p, F4* d) {
  Vector(p, d, MakeLanes(1));
  d[2] = kFifth3 * (p[2] + p[3]);
}
void R8_9to8::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + 0.125f * p[1];
  for (int i = 1; i < 7; ++i)
    d[i] = (static_cast<float>(8 - i) / 8) * p[i] + (static_cast<float>(i + 1) / 8) * p[i + 1];
  d[7] = 0.125f * p[7] + p[8];
}
void R8_3to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = (p[0] + p[1]) + p[2]; }
void R8_5to2::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 h = 0.5f * p[2];
  d[0] = (p[0] + p[1]) + h;
  d[1] = (p[3] + p[4]) + h;
}
void R8_5to2::Scalar(const F4* p, F4* d) {
  const F4 h = 0.5f * p[2];
  d[0] = (p[0] + h) + p[1];
  d[1] = (h + p[3]) + p[4];
}
void R8_5to3::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + kTwoThirds * p[1];
  d[1] = (p[2] + kThird * p[1]) + kThird * p[3];
  d[2] = p[4] + kTwoThirds * p[3];
}
void R8_5to3::Scalar(const F4* p, F4* d) {
  Vector(p, d, MakeLanes(1));
  d[1] = kThird * (p[1] + p[3]) + p[2];
}
void R8_7to3::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = (p[0] + p[1]) + kThird * p[2];
  d[1] = (p[3] + kTwoThirds * p[2]) + kTwoThirds * p[4];
  d[2] = (p[5] + kThird * p[4]) + p[6];
}
void R8_7to3::Scalar(const F4* p, F4* d) {
  d[0] = (p[0] + p[1]) + kThird * p[2];
  d[1] = kTwoThirds * (p[2] + p[4]) + p[3];
  d[2] = (p[5] + p[6]) + kThird * p[4];
}
void R8_9to4::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = (p[0] + p[1]) + 0.25f * p[2];
  d[1] = (0.75f * p[2] + p[3]) + 0.5f * p[4];
  d[2] = (0.5f * p[4] + p[5]) + 0.75f * p[6];
  d[3] = (0.25f * p[6] + p[7]) + p[8];
}
void R8_9to4::Scalar(const F4* p, F4* d) {
  d[0] = (p[0] + p[1]) + 0.25f * p[2];
  d[1] = (0.75f * p[2] + 0.5f * p[4]) + p[3];
  d[2] = (0.5f * p[4] + 0.75f * p[6]) + p[5];
  d[3] = (p[7] + p[8]) + 0.25f * p[6];
}
void R8_10to7::Vector(const F4* p, F4* d, const Lanes&) {
  d[0] = p[0] + kSeventh3 * p[1];
  d[1] = kSeventh4 * p[1] + kSeventh6 * p[2];
  d[2] = (kSeventh2 * p[4] + kSeventh1 * p[2]) + p[3];
  d[3] = kSeventh5 * p[4] + kSeventh5 * p[5];
  d[4] = (kSeventh2 * p[5] + kSeventh1 * p[7]) + p[6];
  d[5] = kSeventh6 * p[7] + kSeventh4 * p[8];
  d[6] = kSeventh3 * p[8] + p[9];
}
void R8_4to1::Vector(const F4* p, F4* d, const Lanes&) { d[0] = (p[0] + p[1]) + (p[2] + p[3]); }
void R8_4to1::Scalar(const F4* p, F4* d) { d[0] = ((p[0] + p[1]) + p[2]) + p[3]; }
void R8_7to2::Vector(const F4* p, F4* d, const Lanes&) {
  const F4 h = 0.5f * p[3];
  d[0] = (p[0] + p[1]) + (p[2] + h);
  d[1] = (p[4] + p[5]) + (p[6] + h);
}
void R8_7to2::Scalar(const F4* p, F4* d) {
  const F4 h = 0.5f * p[3];
  d[0] = ((p[0] + h) + p[1]) + p[2];
  d[1] = ((h + p[6]) + p[5]) + p[4];
}
void R8_8to3::Vector(const F4* p, F4* d, const Lanes& lanes) {
  const F4 u2 = kTwoThirds * p[2], u5 = kTwoThirds * p[5], t2 = kThird * p[2], t5 = kThird * p[5];
  d[0] = (p[0] + p[1]) + u2;
  // The first and second blocks of a two-block step associate apart.
  d[1] = Select(lanes.odd, (t2 + p[3]) + (p[4] + t5), (p[3] + p[4]) + (t5 + t2));
  d[2] = Select(lanes.odd, (u5 + p[6]) + p[7], (p[6] + p[7]) + u5);
}
void R8_8to3::Scalar(const F4* p, F4* d) {
  d[0] = (p[0] + p[1]) + kTwoThirds * p[2];
  d[1] = (p[3] + p[4]) + kThird * (p[2] + p[5]);
  d[2] = (p[6] + p[7]) + kTwoThirds * p[5];
}
void R8_8to1::Vector(const F4* p, F4* d, const Lanes& lanes) {
  const F4 a = ((p[0] + p[4]) + (p[2] + p[6])) + ((p[1] + p[5]) + (p[3] + p[7]));
  const F4 b = ((p[0] + p[2]) + (p[4] + p[6])) + ((p[1] + p[3]) + (p[5] + p[7]));
  // A four-block step sums its first two blocks one way and its last two
  // the other; a two-block step sums both the second way.
  d[0] = lanes.fourBlocks ? Select(lanes.low2, a, b) : b;
}
void R8_8to1::Scalar(const F4* p, F4* d) { d[0] = ((((((p[0] + p[1]) + p[2]) + p[3]) + p[4]) + p[5]) + p[6]) + p[7]; }
ZT_SS_SAME_SCALAR(R8_2to1)
ZT_SS_SAME_SCALAR(R8_3to2)
ZT_SS_SAME_SCALAR(R8_5to4)
ZT_SS_SAME_SCALAR(R8_9to8)
ZT_SS_SAME_SCALAR(R8_3to1)
ZT_SS_SAME_SCALAR(R8_10to7)
#undef ZT_SS_SAME_SCALAR
#undef ZT_SS_RATIO

// The general kernels: the frame with the table column pass.
template <int Ch>
void GeneralKernel(const Band& b, int32_t srcWidth, int32_t dstBlockW, int32_t srcBlockW, int32_t xTaps,
                   const int32_t* xTapIndex, const float* xTapWeight) {
  RunBands(b, [&](const float* sums, uint8_t* out) {
    TableColumnPass<Ch, false>(sums, out, srcWidth, dstBlockW, srcBlockW, xTaps, xTapIndex, xTapWeight, b.scale);
  });
}

using RatioFn = void (*)(const Band&);

// The kernel for the reduced width ratio, or null for the general kernel:
// xTaps first, then dstBlockW, then srcBlockW where both leave a choice.
template <int Ch>
RatioFn ChooseRatioKernel(int32_t xTaps, int32_t dstBlockW, int32_t srcBlockW) {
  constexpr bool four = Ch == 4, one = Ch == 1;
  switch (xTaps) {
    case 2:
      switch (dstBlockW) {
        case 1:
          return four ? RatioKernel<R32_2to1, 4> : one ? RatioKernel<R8_2to1, 1> : RatioKernel<R24_2to1, 3>;
        case 2:
          return four ? RatioKernel<R32_3to2, 4> : one ? RatioKernel<R8_3to2, 1> : RatioKernel<R24_3to2, 3>;
        case 3:
          return four ? RatioKernel<R32_4to3, 4> : one ? RatioKernel<R8_4to3, 1> : RatioKernel<R24_4to3, 3>;
        case 4:
          return four ? RatioKernel<R32_5to4, 4> : one ? RatioKernel<R8_5to4, 1> : RatioKernel<R24_5to4, 3>;
        case 5:
          return four ? RatioKernel<R32_6to5, 4> : one ? RatioKernel<R8_6to5, 1> : RatioKernel<R24_6to5, 3>;
        case 8:
          return four ? RatioKernel<R32_9to8, 4> : one ? RatioKernel<R8_9to8, 1> : RatioKernel<R24_9to8, 3>;
        default:
          return nullptr;
      }
    case 3:
      switch (dstBlockW) {
        case 1:
          return four ? RatioKernel<R32_3to1, 4> : one ? RatioKernel<R8_3to1, 1> : RatioKernel<R24_3to1, 3>;
        case 2:
          return four ? RatioKernel<R32_5to2, 4> : one ? RatioKernel<R8_5to2, 1> : RatioKernel<R24_5to2, 3>;
        case 3:
          if (srcBlockW == 5)
            return four ? RatioKernel<R32_5to3, 4> : one ? RatioKernel<R8_5to3, 1> : RatioKernel<R24_5to3, 3>;
          if (srcBlockW == 7)
            return four ? RatioKernel<R32_7to3, 4> : one ? RatioKernel<R8_7to3, 1> : RatioKernel<R24_7to3, 3>;
          return nullptr;
        case 4:
          if (srcBlockW == 9 && Ch != 3) return four ? RatioKernel<R32_9to4, 4> : RatioKernel<R8_9to4, 1>;
          return nullptr;
        case 7:
          if (srcBlockW == 10 && Ch != 3) return four ? RatioKernel<R32_10to7, 4> : RatioKernel<R8_10to7, 1>;
          return nullptr;
        default:
          return nullptr;
      }
    case 4:
      switch (dstBlockW) {
        case 1:
          return four ? RatioKernel<R32_4to1, 4> : one ? RatioKernel<R8_4to1, 1> : RatioKernel<R24_4to1, 3>;
        case 2:
          if (Ch == 3) return nullptr;
          return four ? RatioKernel<R32_7to2, 4> : RatioKernel<R8_7to2, 1>;
        case 3:
          if (srcBlockW == 8 && Ch != 3) return four ? RatioKernel<R32_8to3, 4> : RatioKernel<R8_8to3, 1>;
          return nullptr;
        default:
          return nullptr;
      }
    case 8:
      return one && dstBlockW == 1 ? RatioKernel<R8_8to1, 1> : nullptr;
    default:
      return nullptr;
  }
}

template <int Ch>
PrimitiveStatus Entry(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                      int32_t dstStep, int32_t dstWidth, int32_t dstHeight, void* workBuffer, CopyImageFn* copy) {
  const PrimitiveStatus status =
      CheckSuperSample(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer);
  if (status != StatusOk) return status;
  const Geometry g = MakeGeometry(srcWidth, srcHeight, dstWidth, dstHeight);
  const Work w = PlaceWorkBuffer(workBuffer, g, Ch);
  if (srcWidth == dstWidth && srcHeight == dstHeight) return copy(src, srcStep, dst, dstStep, srcWidth, srcHeight);
  if (srcWidth == dstWidth) {
    BuildSuperSampleTaps(g.srcBlockH, g.dstBlockH, g.yTaps, w.yTapIndex, w.yTapWeight);
    HeightOnly(src, srcStep, srcWidth * Ch, dst, dstStep, dstHeight, g.dstBlockH, g.srcBlockH, g.yTaps, w.yTapIndex,
               w.yTapWeight, w.sumRows, w.sumRowPtr);
    return StatusOk;
  }
  BuildSuperSampleTaps(g.srcBlockW, g.dstBlockW, g.xTaps, w.xTapIndex, w.xTapWeight);
  if (srcHeight == dstHeight) {
    WidthOnly<Ch>(src, srcStep, srcWidth, dst, dstStep, dstHeight, g.dstBlockW, g.srcBlockW, g.xTaps, w.xTapIndex,
                  w.xTapWeight, w.sumRows);
    return StatusOk;
  }
  BuildSuperSampleTaps(g.srcBlockH, g.dstBlockH, g.yTaps, w.yTapIndex, w.yTapWeight);
  const Band band{src,     srcStep,       srcWidth * Ch, dst,          dstStep,   dstHeight, g.dstBlockH, g.srcBlockH,
                  g.yTaps, BlockScale(g), w.yTapIndex,   w.yTapWeight, w.yTapRow, w.sumRows, w.sumRowPtr, w.sumFloats};
  if (const RatioFn kernel = ChooseRatioKernel<Ch>(g.xTaps, g.dstBlockW, g.srcBlockW))
    kernel(band);
  else
    GeneralKernel<Ch>(band, srcWidth, g.dstBlockW, g.srcBlockW, g.xTaps, w.xTapIndex, w.xTapWeight);
  return StatusOk;
}

}  // namespace
}  // namespace ZT_SS_NS

ZT_SS_ENTRY(ZT_SS_T(ResizeSuperSample32)) {
  return ZT_SS_NS::Entry<4>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                            CopyImage32_T3);
}
ZT_SS_ENTRY(ZT_SS_T(ResizeSuperSample24)) {
  return ZT_SS_NS::Entry<3>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                            CopyImage24_T3);
}
ZT_SS_ENTRY(ZT_SS_T(ResizeSuperSample8)) {
  return ZT_SS_NS::Entry<1>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, workBuffer,
                            CopyImage8_T3);
}
ZT_SS_ACCUMULATE(ZT_SS_T(AccumulateWeightedRow8)) {
  if (tapCount <= 0) return;
  ZT_SS_NS::AccumulateWeightedRows(src, srcStep, rowLength, tapCount, yTapIndex, yTapWeight, yTapRow, sumRows,
                                   sumRowOffset);
}
ZT_SS_CONVERT(ZT_SS_T(SuperSampleConvertSums)) {
  const __m128 s = _mm_set1_ps(scale);
  for (int32_t n = 0; n < count; n += 4) {
    float v[4] = {};
    for (int32_t k = 0; k < 4 && n + k < count; ++k) v[k] = values[n + k];
    const uint32_t a = ZT_SS_NS::PackBytes4(ZT_SS_NS::HalfUpInts(_mm_loadu_ps(v), s));
    const uint32_t b = ZT_SS_NS::PackBytes4(ZT_SS_NS::DoubleInts(_mm_loadu_ps(v), s));
    for (int32_t k = 0; k < 4 && n + k < count; ++k) {
      halfUpForm[n + k] = static_cast<uint8_t>(a >> (8 * k));
      doubleForm[n + k] = static_cast<uint8_t>(b >> (8 * k));
    }
  }
}
