// Adding or multiplying a constant in place, of one tier build (ZT_IMAGE_TIER
// 1 to 4; tier 4 builds only the multiply). The entries pick a row kernel by
// the scale factor and hand it one row at a time; a result of all zeros is a
// fill through the tier's own fill build. Every row kernel works in SSE2:
// scalar head bytes up to a 16-byte boundary, aligned blocks in place, and a
// scalar tail (pairs of bytes from tier 2 on). Rounding is to nearest with ties
// to even, the tie term taken from bit s of the unscaled sum or product.
// The vectors of a block are unrolled (loads ahead of the stores): left as a
// short rolled loop, a block ran at a third of the speed.
#include <emmintrin.h>

#include <cstring>

#include "primitives/tiers/image/image_tier_names.h"
#include "primitives/tiers/image/image_tiers.h"

#define ZT_ARITH_ADD (ZT_IMAGE_TIER <= 3)
// Tier 4 runs tier 3's fill build in its slot.
#if ZT_IMAGE_TIER == 4
#define ZT_ARITH_FILL(name) ZT_TIER_NAME(name, 3)
#else
#define ZT_ARITH_FILL(name) ZT_IMAGE_T(name)
#endif

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_IMAGE_ARITH ZT_IMAGE_T(image_arith)
namespace ZT_NS_IMAGE_ARITH {
namespace {

constexpr bool kPairTail = ZT_IMAGE_TIER >= 2;

inline uint8_t Clamp(uint32_t x) { return static_cast<uint8_t>(x > 255 ? 255 : x); }
// x / 2^s, halves to even (s at least 1).
inline uint8_t ScaledByte(uint32_t x, int32_t s) { return Clamp((x + (1u << (s - 1)) - 1 + ((x >> s) & 1u)) >> s); }

inline __m128i LoadA(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i LoadU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreA(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Widen8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i NonZeroMask(__m128i v) {
  return _mm_xor_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_set1_epi8(-1));
}

// The common row shape: rows under Threshold bytes by the scalar rule alone;
// otherwise head bytes to a 16-byte boundary, blocks of Block bytes by the
// vector operation that makeBlock builds for pattern offset d, then the tail.
// scalar(p, k) rewrites byte p with pattern byte k.
template <int32_t Threshold, int32_t Block, bool PairTail, typename Scalar, typename MakeBlock>
void RunRow(uint8_t* row, int32_t n, Scalar scalar, MakeBlock makeBlock) {
  if (n < Threshold) {
    for (int32_t j = 0; j < n; ++j) scalar(row + j, j);
    return;
  }
  const int32_t d = static_cast<int32_t>((16 - (reinterpret_cast<uintptr_t>(row) & 15)) & 15);
  for (int32_t j = 0; j < d; ++j) scalar(row + j, j);
  uint8_t* p = row + d;
  int32_t m = n - d;
  const auto block = makeBlock(d);
  for (; m >= Block; m -= Block, p += Block) block(p);
  int32_t i = 0;
  if constexpr (PairTail) {
    for (; i + 2 <= m; i += 2) {
      scalar(p + i, d + i);
      scalar(p + i + 1, d + i + 1);
    }
  }
  for (; i < m; ++i) scalar(p + i, d + i);
}

// Rows top to bottom; a row too long for a 32-bit count goes in pieces that
// keep the 3- and 4-byte phases (3 x 2^28 bytes).
template <typename Kernel>
void ForEachRow(uint8_t* image, int32_t step, int64_t rowBytes, int32_t height, Kernel kernel) {
  constexpr int64_t kPiece = int64_t{3} << 28;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = image + static_cast<ptrdiff_t>(y) * step;
    int64_t n = rowBytes;
    for (; n > kPiece; n -= kPiece, row += kPiece) kernel(row, static_cast<int32_t>(kPiece));
    kernel(row, static_cast<int32_t>(n));
  }
}

#if ZT_ARITH_ADD
// Four-byte pixels, the pattern byte k being value[k mod 4].
void AddRowSaturate32(const uint8_t* pattern, uint8_t* row, int32_t n) {
  RunRow<79, 64, kPairTail>(
      row, n, [pattern](uint8_t* p, int32_t k) { *p = Clamp(uint32_t{*p} + pattern[k]); },
      [pattern](int32_t d) {
        const __m128i pv = LoadU(pattern + d);
        return [pv](uint8_t* p) {
          // Four loads before four stores.
          const __m128i a = LoadA(p), b = LoadA(p + 16), c = LoadA(p + 32), e = LoadA(p + 48);
          StoreA(p, _mm_adds_epu8(a, pv));
          StoreA(p + 16, _mm_adds_epu8(b, pv));
          StoreA(p + 32, _mm_adds_epu8(c, pv));
          StoreA(p + 48, _mm_adds_epu8(e, pv));
        };
      });
}

void AddRowNonZeroToMax32(const uint8_t* pattern, uint8_t* row, int32_t n) {
  RunRow<79, 64, false>(
      row, n, [pattern](uint8_t* p, int32_t k) { *p = (*p | pattern[k]) ? 255 : 0; },
      [pattern](int32_t d) {
        const __m128i pv = LoadU(pattern + d);
        return [pv](uint8_t* p) {
#pragma GCC unroll 4
          for (int k = 0; k < 64; k += 16) StoreA(p + k, NonZeroMask(_mm_adds_epu8(LoadA(p + k), pv)));
        };
      });
}

void AddRowScaled32(const uint8_t* pattern, uint8_t* row, int32_t n, int32_t s) {
  RunRow<47, 32, kPairTail>(
      row, n, [pattern, s](uint8_t* p, int32_t k) { *p = ScaledByte(uint32_t{*p} + pattern[k], s); },
      [pattern, s](int32_t d) {
        const __m128i w = Widen8(pattern + d), c = _mm_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - 1));
        const __m128i one = _mm_set1_epi16(1), shift = _mm_cvtsi32_si128(s);
        return [w, c, one, shift](uint8_t* p) {
          const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 4
          for (int k = 0; k < 32; k += 16) {
            const __m128i v = LoadA(p + k);
            __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(v, zero), w);
            __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(v, zero), w);
            lo =
                _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(lo, c), _mm_and_si128(_mm_srl_epi16(lo, shift), one)), shift);
            hi =
                _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(hi, c), _mm_and_si128(_mm_srl_epi16(hi, shift), one)), shift);
            StoreA(p + k, _mm_packus_epi16(lo, hi));
          }
        };
      });
}

void AddRowShiftLeft32(const uint8_t* pattern, uint8_t* row, int32_t n, int32_t k) {
  RunRow<47, 32, kPairTail>(
      row, n, [pattern, k](uint8_t* p, int32_t j) { *p = Clamp((uint32_t{*p} + pattern[j]) << k); },
      [pattern, k](int32_t d) {
        const __m128i w = Widen8(pattern + d), shift = _mm_cvtsi32_si128(k);
        return [w, shift](uint8_t* p) {
          const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 4
          for (int j = 0; j < 32; j += 16) {
            const __m128i v = LoadA(p + j);
            // A lane of 32,768 or more would pack as negative: complemented, it packs to 255.
            __m128i lo = _mm_sll_epi16(_mm_add_epi16(_mm_unpacklo_epi8(v, zero), w), shift);
            __m128i hi = _mm_sll_epi16(_mm_add_epi16(_mm_unpackhi_epi8(v, zero), w), shift);
            lo = _mm_xor_si128(lo, _mm_srai_epi16(lo, 15));
            hi = _mm_xor_si128(hi, _mm_srai_epi16(hi, 15));
            StoreA(p + j, _mm_packus_epi16(lo, hi));
          }
        };
      });
}

// Three-byte pixels in 48-byte blocks, the least common multiple of pixel and vector.
void AddRowSaturate24(const uint8_t* pattern, uint8_t* row, int32_t n) {
  RunRow<63, 48, kPairTail>(
      row, n, [pattern](uint8_t* p, int32_t k) { *p = Clamp(uint32_t{*p} + pattern[k]); },
      [pattern](int32_t d) {
        const __m128i p0 = LoadU(pattern + d), p1 = LoadU(pattern + d + 16), p2 = LoadU(pattern + d + 32);
        return [p0, p1, p2](uint8_t* p) {
          StoreA(p, _mm_adds_epu8(LoadA(p), p0));
          StoreA(p + 16, _mm_adds_epu8(LoadA(p + 16), p1));
          StoreA(p + 32, _mm_adds_epu8(LoadA(p + 32), p2));
        };
      });
}

void AddRowNonZeroToMax24(const uint8_t* pattern, uint8_t* row, int32_t n) {
  RunRow<63, 48, false>(
      row, n, [pattern](uint8_t* p, int32_t k) { *p = (*p | pattern[k]) ? 255 : 0; },
      [pattern](int32_t d) {
        const __m128i p0 = LoadU(pattern + d), p1 = LoadU(pattern + d + 16), p2 = LoadU(pattern + d + 32);
        return [p0, p1, p2](uint8_t* p) {
          StoreA(p, NonZeroMask(_mm_or_si128(LoadA(p), p0)));
          StoreA(p + 16, NonZeroMask(_mm_or_si128(LoadA(p + 16), p1)));
          StoreA(p + 32, NonZeroMask(_mm_or_si128(LoadA(p + 32), p2)));
        };
      });
}

void AddRowShiftLeft24(const uint8_t* pattern, uint8_t* row, int32_t n, int32_t k) {
  RunRow<63, 48, kPairTail>(
      row, n, [pattern, k](uint8_t* p, int32_t j) { *p = Clamp((uint32_t{*p} + pattern[j]) << k); },
      [pattern, k](int32_t d) {
        const __m128i p0 = LoadU(pattern + d), p1 = LoadU(pattern + d + 16), p2 = LoadU(pattern + d + 32);
        const __m128i shift = _mm_cvtsi32_si128(k);
        return [p0, p1, p2, shift](uint8_t* p) {
          const __m128i zero = _mm_setzero_si128();
          const __m128i pv[3] = {p0, p1, p2};
#pragma GCC unroll 4
          for (int j = 0; j < 3; ++j) {
            // Clamping the sum first is enough: any sum of 128 or more ends at 255 either way.
            const __m128i sum = _mm_adds_epu8(LoadA(p + 16 * j), pv[j]);
            StoreA(p + 16 * j, _mm_packus_epi16(_mm_sll_epi16(_mm_unpacklo_epi8(sum, zero), shift),
                                                _mm_sll_epi16(_mm_unpackhi_epi8(sum, zero), shift)));
          }
        };
      });
}

// Halving (s = 1) and scaling (s = 2 to 9); the pattern lanes repeat every 24 bytes.
void AddRowScaled24(const uint8_t* pattern, uint8_t* row, int32_t n, int32_t s) {
  RunRow<63, 48, kPairTail>(
      row, n, [pattern, s](uint8_t* p, int32_t k) { *p = ScaledByte(uint32_t{*p} + pattern[k], s); },
      [pattern, s](int32_t d) {
        const __m128i w0 = Widen8(pattern + d), w1 = Widen8(pattern + d + 8), w2 = Widen8(pattern + d + 16);
        const __m128i c = _mm_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - 1));
        const __m128i one = _mm_set1_epi16(1), shift = _mm_cvtsi32_si128(s);
        return [w0, w1, w2, c, one, shift](uint8_t* p) {
          const __m128i zero = _mm_setzero_si128();
          const __m128i w[6] = {w0, w1, w2, w0, w1, w2};
          auto half = [&](__m128i bytes, __m128i lanes) {
            const __m128i x = _mm_add_epi16(bytes, lanes);
            return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(x, c), _mm_and_si128(_mm_srl_epi16(x, shift), one)),
                                 shift);
          };
#pragma GCC unroll 4
          for (int j = 0; j < 3; ++j) {
            const __m128i v = LoadA(p + 16 * j);
            StoreA(p + 16 * j, _mm_packus_epi16(half(_mm_unpacklo_epi8(v, zero), w[2 * j]),
                                                half(_mm_unpackhi_epi8(v, zero), w[2 * j + 1])));
          }
        };
      });
}
void AddRowHalve24(const uint8_t* pattern, uint8_t* row, int32_t n) { AddRowScaled24(pattern, row, n, 1); }

template <int Bpp>
PrimitiveStatus AddConstant(const uint8_t* value, uint8_t* image, int32_t step, int32_t width, int32_t height,
                            int32_t s) {
  if (!value || !image) return StatusNullPointer;
  if (height < 1 || width < 1) return StatusBadSize;
  // The value repeated (20 times, or 37 for 3 bytes) so the kernels add 16 bytes at a time across pixel borders.
  constexpr int kPatternBytes = Bpp == 4 ? 80 : 111;
  alignas(16) uint8_t pattern[kPatternBytes];
  for (int i = 0; i < kPatternBytes; ++i) pattern[i] = value[i % Bpp];
  if (s > 9) {
    std::memset(pattern, 0, Bpp);
    if constexpr (Bpp == 4) {
      return ZT_ARITH_FILL(FillImage32Bytes)(pattern, image, step, width, height);
    } else {
      return ZT_ARITH_FILL(FillImage24)(pattern, image, step, width, height);
    }
  }
  const int64_t rowBytes = int64_t{width} * Bpp;
  const uint8_t* pat = pattern;
  if (s == 0) {
    ForEachRow(image, step, rowBytes, height, [pat](uint8_t* r, int32_t n) {
      if constexpr (Bpp == 4)
        AddRowSaturate32(pat, r, n);
      else
        AddRowSaturate24(pat, r, n);
    });
  } else if (s > 0) {
    ForEachRow(image, step, rowBytes, height, [pat, s](uint8_t* r, int32_t n) {
      if constexpr (Bpp == 4) {
        AddRowScaled32(pat, r, n, s);
      } else if (s == 1) {
        AddRowHalve24(pat, r, n);
      } else {
        AddRowScaled24(pat, r, n, s);
      }
    });
  } else if (s >= -7) {
    ForEachRow(image, step, rowBytes, height, [pat, k = -s](uint8_t* r, int32_t n) {
      if constexpr (Bpp == 4)
        AddRowShiftLeft32(pat, r, n, k);
      else
        AddRowShiftLeft24(pat, r, n, k);
    });
  } else {
    ForEachRow(image, step, rowBytes, height, [pat](uint8_t* r, int32_t n) {
      if constexpr (Bpp == 4)
        AddRowNonZeroToMax32(pat, r, n);
      else
        AddRowNonZeroToMax24(pat, r, n);
    });
  }
  return StatusOk;
}
#endif

// Products p x v (at most 65,025) in unsigned 16-bit lanes.
inline __m128i ProductsLo(__m128i v, __m128i value) {
  return _mm_mullo_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), value);
}
inline __m128i ProductsHi(__m128i v, __m128i value) {
  return _mm_mullo_epi16(_mm_unpackhi_epi8(v, _mm_setzero_si128()), value);
}

void MulRowSaturate8(uint8_t value, uint8_t* row, int32_t n) {
  RunRow<47, 32, kPairTail>(
      row, n, [value](uint8_t* p, int32_t) { *p = Clamp(uint32_t{*p} * value); },
      [value](int32_t) {
        const __m128i vv = _mm_set1_epi16(value);
        return [vv](uint8_t* p) {
#pragma GCC unroll 4
          for (int k = 0; k < 32; k += 16) {
            const __m128i v = LoadA(p + k);
            // Lanes of 32,768 or more are complemented to at least 510, which packs to 255.
            __m128i lo = ProductsLo(v, vv), hi = ProductsHi(v, vv);
            lo = _mm_xor_si128(lo, _mm_srai_epi16(lo, 15));
            hi = _mm_xor_si128(hi, _mm_srai_epi16(hi, 15));
            StoreA(p + k, _mm_packus_epi16(lo, hi));
          }
        };
      });
}

void MulRowHalve8(uint8_t value, uint8_t* row, int32_t n) {
  RunRow<31, 16, kPairTail>(
      row, n, [value](uint8_t* p, int32_t) { *p = ScaledByte(uint32_t{*p} * value, 1); },
      [value](int32_t) {
        const __m128i vv = _mm_set1_epi16(value), one = _mm_set1_epi16(1);
        return [vv, one](uint8_t* p) {
          const __m128i v = LoadA(p);
          auto halve = [one](__m128i x) {
            return _mm_srli_epi16(_mm_add_epi16(x, _mm_and_si128(_mm_srli_epi16(x, 1), one)), 1);
          };
          StoreA(p, _mm_packus_epi16(halve(ProductsLo(v, vv)), halve(ProductsHi(v, vv))));
        };
      });
}

// s = 2 to 16: with h = x >> 1 the rounding stays inside 16 bits.
void MulRowScaled8(uint8_t value, uint8_t* row, int32_t n, int32_t s) {
  RunRow<31, 16, kPairTail>(
      row, n, [value, s](uint8_t* p, int32_t) { *p = ScaledByte(uint32_t{*p} * value, s); },
      [value, s](int32_t) {
        const __m128i vv = _mm_set1_epi16(value), one = _mm_set1_epi16(1);
        const __m128i c = _mm_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - 1)), shift = _mm_cvtsi32_si128(s - 1);
        return [vv, one, c, shift](uint8_t* p) {
          const __m128i v = LoadA(p);
          auto scale = [&](__m128i x) {
            const __m128i h = _mm_srli_epi16(x, 1);
            const __m128i b = _mm_and_si128(_mm_srl_epi16(h, shift), one);
            const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_and_si128(x, one), c), b), 1);
            return _mm_srl_epi16(_mm_add_epi16(low, h), shift);
          };
          StoreA(p, _mm_packus_epi16(scale(ProductsLo(v, vv)), scale(ProductsHi(v, vv))));
        };
      });
}

// k = 1 to 7: products of 128 or more saturate after any shift, so the lanes are limited to 128 first.
void MulRowShiftLeft8(uint8_t value, uint8_t* row, int32_t n, int32_t k) {
  RunRow<31, 16, kPairTail>(
      row, n, [value, k](uint8_t* p, int32_t) { *p = Clamp((uint32_t{*p} * value) << k); },
      [value, k](int32_t) {
        const __m128i vv = _mm_set1_epi16(value), bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(0x8080)), shift = _mm_cvtsi32_si128(k);
        return [vv, bias, limit, shift](uint8_t* p) {
          const __m128i v = LoadA(p);
          auto shifted = [&](__m128i x) { return _mm_sll_epi16(_mm_min_epi16(_mm_sub_epi16(x, bias), limit), shift); };
          StoreA(p, _mm_packus_epi16(shifted(ProductsLo(v, vv)), shifted(ProductsHi(v, vv))));
        };
      });
}

void MulRowNonZeroToMax8(uint8_t* row, int32_t n) {
  RunRow<79, 64, false>(
      row, n, [](uint8_t* p, int32_t) { *p = *p ? 255 : 0; },
      [](int32_t) {
        return [](uint8_t* p) {
#pragma GCC unroll 4
          for (int k = 0; k < 64; k += 16) StoreA(p + k, NonZeroMask(LoadA(p + k)));
        };
      });
}

}  // namespace
}  // namespace ZT_NS_IMAGE_ARITH

#if ZT_ARITH_ADD
ZT_IMAGE_ADD_VARIANT(ZT_IMAGE_T(AddConstant32InPlace)) {
  return ZT_IMAGE_T(image_arith)::AddConstant<4>(value, image, step, width, height, scaleFactor);
}
ZT_IMAGE_ADD_VARIANT(ZT_IMAGE_T(AddConstant24InPlace)) {
  return ZT_IMAGE_T(image_arith)::AddConstant<3>(value, image, step, width, height, scaleFactor);
}
#endif

ZT_IMAGE_MUL_VARIANT(ZT_IMAGE_T(MulConstant8InPlace)) {
  using namespace ZT_IMAGE_T(image_arith);
  if (!image) return StatusNullPointer;
  if (height < 1 || width < 1) return StatusBadSize;
  const int32_t s = scaleFactor;
  if (value == 0 || s > 16) return ZT_ARITH_FILL(FillImage8)(0, image, step, width, height);
  if (s == 0 && value == 1) return StatusOk;
  const int64_t rowBytes = width;
  if (s == 0) {
    ForEachRow(image, step, rowBytes, height, [value](uint8_t* r, int32_t n) { MulRowSaturate8(value, r, n); });
  } else if (s == 1) {
    ForEachRow(image, step, rowBytes, height, [value](uint8_t* r, int32_t n) { MulRowHalve8(value, r, n); });
  } else if (s > 1) {
    ForEachRow(image, step, rowBytes, height, [value, s](uint8_t* r, int32_t n) { MulRowScaled8(value, r, n, s); });
  } else if (s >= -7) {
    ForEachRow(image, step, rowBytes, height,
               [value, k = -s](uint8_t* r, int32_t n) { MulRowShiftLeft8(value, r, n, k); });
  } else {
    ForEachRow(image, step, rowBytes, height, [](uint8_t* r, int32_t n) { MulRowNonZeroToMax8(r, n); });
  }
  return StatusOk;
}
#undef ZT_NS_IMAGE_ARITH
