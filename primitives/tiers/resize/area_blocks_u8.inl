// Whole-ratio area average of 8-bit samples for one tier, SSE2: the blocks'
// rows added as 16-bit column sums, the columns of a block added in 32 bits,
// each block sum scaled in double precision and rounded like the integer
// kernel (trunc(sum * scale + 0.5), held to 0..255). Integer sums are exact,
// so the bytes are the integer kernel's. Internal linkage: every tier's
// build keeps its own copy.
#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Entries of one destination chunk held on the stack between the column
// sums and the scaled store.
constexpr int32_t kAreaChunk = 256;

// n block sums to bytes: trunc(sum * scale + 0.5), 255 at and above the top,
// 0 at and below zero and for NaN (the scalar rule's cvttsd2si result).
[[maybe_unused]] void ScaleStoreU8(const int32_t* sums, int32_t n, double scale, uint8_t* out) {
  // A scale of 2^-k (0 <= k <= 24) makes sum * scale + 0.5 exact, so the
  // rounding is (sum + 2^(k - 1)) >> k in integers, the same bytes.
  int32_t k = 0;
  while (k <= 24 && scale * static_cast<double>(int32_t{1} << k) < 1.0) ++k;
  if (k <= 24 && scale * static_cast<double>(int32_t{1} << k) == 1.0) {
    const __m128i add = _mm_set1_epi32(k == 0 ? 0 : int32_t{1} << (k - 1));
    const __m128i shift = _mm_cvtsi32_si128(k);
    auto round = [&](const int32_t* p) {
      return _mm_sra_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), add), shift);
    };
    int32_t i = 0;
    for (; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(_mm_packs_epi32(round(sums + i), round(sums + i + 4)),
                                        _mm_packs_epi32(round(sums + i + 8), round(sums + i + 12))));
    for (; i < n; ++i) {
      const int32_t v = (sums[i] + (k == 0 ? 0 : int32_t{1} << (k - 1))) >> k;
      out[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    return;
  }
  const __m128d s = _mm_set1_pd(scale), half = _mm_set1_pd(0.5), top = _mm_set1_pd(255.0);
  auto round = [&](__m128i v) {
    // min(top, r) keeps a NaN r (the second operand) and caps large r.
    const __m128d lo = _mm_min_pd(top, _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(v), s), half));
    const __m128d hi = _mm_min_pd(top, _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), s), half));
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
  };
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = round(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i)));
    const __m128i b = round(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4)));
    const __m128i c = round(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 8)));
    const __m128i d = round(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
  }
  for (; i + 4 <= n; i += 4) {
    const __m128i a = round(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i)));
    const int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(a, a), _mm_setzero_si128()));
    std::memcpy(out + i, &word, 4);
  }
  for (; i < n; ++i) {
    const __m128d r = _mm_min_sd(top, _mm_add_sd(_mm_mul_sd(_mm_cvtsi32_sd(_mm_setzero_pd(), sums[i]), s), half));
    const int32_t v = _mm_cvttsd_si32(r);
    out[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
  }
}

// Column sums of `rows` rows of n bytes into 16-bit entries.
[[maybe_unused]] void SumColumnsU8(const uint8_t* src, int32_t srcStep, int32_t n, int32_t rows, uint16_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i lo = zero, hi = zero;
    const uint8_t* p = src + i;
    for (int32_t r = 0; r < rows; ++r, p += srcStep) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), hi);
  }
  for (; i < n; ++i) {
    uint32_t sum = 0;
    const uint8_t* p = src + i;
    for (int32_t r = 0; r < rows; ++r, p += srcStep) sum += *p;
    sums[i] = static_cast<uint16_t>(sum);
  }
}

// Block sums of destination pixels k0 .. k0 + count - 1 from the column sums:
// `used` channels of every `e` entries, X pixels a block, packed by channel.
[[maybe_unused]] void SumBlocks(const uint16_t* v, int32_t k0, int32_t count, int32_t X, int32_t e, int32_t used,
                                int32_t* out) {
  int32_t k = 0;
  if (X == 2 && e == 1) {
    const __m128i mask = _mm_set1_epi32(0xffff);
    for (; k + 4 <= count; k += 4) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 2 * (k0 + k)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                       _mm_add_epi32(_mm_and_si128(w, mask), _mm_srli_epi32(w, 16)));
    }
  } else if (X == 2 && e == 4) {
    const __m128i zero = _mm_setzero_si128();
    for (; k + 1 <= count; ++k) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 8 * (k0 + k)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k),
                       _mm_add_epi32(_mm_unpacklo_epi16(w, zero), _mm_unpackhi_epi16(w, zero)));
    }
  }
  for (; k < count; ++k)
    for (int32_t c = 0; c < used; ++c) {
      int32_t sum = 0;
      const uint16_t* p = v + static_cast<ptrdiff_t>(k0 + k) * X * e + c;
      for (int32_t i = 0; i < X; ++i) sum += p[static_cast<ptrdiff_t>(i) * e];
      out[k * used + c] = sum;
    }
}

// The shift that a scale of 2^-k (0 <= k <= 24) rounds by, or -1.
[[maybe_unused]] int32_t ScaleShift(double scale) {
  for (int32_t k = 0; k <= 24; ++k)
    if (scale * static_cast<double>(int32_t{1} << k) == 1.0) return k;
  return -1;
}

// Blocks two pixels wide of one or four bytes a pixel with a scale of 2^-k
// whose sums, rounding offset included, stay below 2^16: each row's pixel
// pairs are added in 16 bits straight from the bytes, the rows added on,
// then (sum + 2^(k - 1)) >> k, one destination row at a time.
template <int32_t FixedY>
void PairBlocksU8Rows(const uint8_t* src, uint8_t* dst, int32_t srcStep, int32_t dstStep, int32_t dstW, int32_t dstH,
                      int32_t runY, int32_t e, int32_t k) {
  const int32_t Y = FixedY > 0 ? FixedY : runY;
  const int32_t add = k == 0 ? 0 : int32_t{1} << (k - 1);
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xff);
  const __m128i addv = _mm_set1_epi16(static_cast<int16_t>(add)), shift = _mm_cvtsi32_si128(k);
  const int32_t n = dstW * e;  // destination bytes a row
#if defined(__SSSE3__)
  // Byte pairs added by one multiply-add with ones (four bytes a pixel
  // shuffled so the two pixels' channels sit side by side), and the
  // rounding shift (s + 2^(k - 1)) >> k as a rounding multiply by
  // 2^(15 - k): sums stay below 2^15 up to 64 rows.
  const bool pairsByMultiply = k >= 1 && k <= 15 && Y <= 64;
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i pairUp = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m128i roundScale = _mm_set1_epi16(static_cast<int16_t>(pairsByMultiply ? 1 << (15 - k) : 0));
#endif
  for (int32_t j = 0; j < dstH; ++j) {
    const uint8_t* block = src + static_cast<ptrdiff_t>(j) * Y * srcStep;
    uint8_t* out = dst + static_cast<ptrdiff_t>(j) * dstStep;
    int32_t i = 0;
#if defined(__SSSE3__)
    if (pairsByMultiply) {
      for (; i + 16 <= n; i += 16) {
        __m128i a = zero, b = zero;
        const uint8_t* p = block + 2 * i;
        for (int32_t r = 0; r < Y; ++r, p += srcStep) {
          __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
          if (e == 4) {
            u = _mm_shuffle_epi8(u, pairUp);
            v = _mm_shuffle_epi8(v, pairUp);
          }
          a = _mm_add_epi16(a, _mm_maddubs_epi16(u, ones));
          b = _mm_add_epi16(b, _mm_maddubs_epi16(v, ones));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_mulhrs_epi16(a, roundScale), _mm_mulhrs_epi16(b, roundScale)));
      }
    }
#endif
    if (e == 1) {
      for (; i + 16 <= n; i += 16) {
        __m128i a = zero, b = zero;
        const uint8_t* p = block + 2 * i;
        for (int32_t r = 0; r < Y; ++r, p += srcStep) {
          const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
          a = _mm_add_epi16(a, _mm_add_epi16(_mm_and_si128(u, low), _mm_srli_epi16(u, 8)));
          b = _mm_add_epi16(b, _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8)));
        }
        a = _mm_srl_epi16(_mm_add_epi16(a, addv), shift);
        b = _mm_srl_epi16(_mm_add_epi16(b, addv), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
      }
    } else {
      for (; i + 16 <= n; i += 16) {
        __m128i a = zero, b = zero;
        const uint8_t* p = block + 2 * i;
        for (int32_t r = 0; r < Y; ++r, p += srcStep) {
          // Even and odd pixels of eight, then their bytes widened.
          const __m128 u = _mm_loadu_ps(reinterpret_cast<const float*>(p));
          const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(p + 16));
          const __m128i even = _mm_castps_si128(_mm_shuffle_ps(u, v, _MM_SHUFFLE(2, 0, 2, 0)));
          const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(u, v, _MM_SHUFFLE(3, 1, 3, 1)));
          a = _mm_add_epi16(a, _mm_add_epi16(_mm_unpacklo_epi8(even, zero), _mm_unpacklo_epi8(odd, zero)));
          b = _mm_add_epi16(b, _mm_add_epi16(_mm_unpackhi_epi8(even, zero), _mm_unpackhi_epi8(odd, zero)));
        }
        a = _mm_srl_epi16(_mm_add_epi16(a, addv), shift);
        b = _mm_srl_epi16(_mm_add_epi16(b, addv), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
      }
      for (; i + 8 <= n; i += 8) {
        __m128i a = zero;
        const uint8_t* p = block + 2 * i;
        for (int32_t r = 0; r < Y; ++r, p += srcStep) {
          const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          const __m128i lo = _mm_unpacklo_epi8(u, zero), hi = _mm_unpackhi_epi8(u, zero);
          a = _mm_add_epi16(a, _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi)));
        }
        a = _mm_srl_epi16(_mm_add_epi16(a, addv), shift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, a));
      }
    }
    for (; i < n; ++i) {
      const int32_t pixel = i / e, c = i % e;
      int32_t sum = 0;
      const uint8_t* p = block + static_cast<ptrdiff_t>(2 * pixel) * e + c;
      for (int32_t r = 0; r < Y; ++r, p += srcStep) sum += p[0] + p[e];
      const int32_t v = (sum + add) >> k;
      out[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

// The same for three bytes a pixel: the rows' 16-bit column sums S, then
// S[i] + S[i + 3] rounded for every source byte i (each pixel pair's sums
// sit at the pair's first pixel), then those of every second pixel kept.
// `scratch` holds 3 x (source bytes a row) bytes.
[[maybe_unused]] void PairBlocksU8Ch3(const uint8_t* src, uint8_t* dst, int32_t srcStep, int32_t dstStep, int32_t dstW,
                                      int32_t dstH, int32_t Y, int32_t k, void* scratch) {
  const int32_t add = k == 0 ? 0 : int32_t{1} << (k - 1);
  const __m128i addv = _mm_set1_epi16(static_cast<int16_t>(add)), shift = _mm_cvtsi32_si128(k);
  const int32_t bytes = 6 * dstW;  // source bytes a row
  uint16_t* sums = static_cast<uint16_t*>(scratch);
  uint8_t* rounded = reinterpret_cast<uint8_t*>(sums + bytes);
  for (int32_t j = 0; j < dstH; ++j) {
    SumColumnsU8(src + static_cast<ptrdiff_t>(j) * Y * srcStep, srcStep, bytes, Y, sums);
    const int32_t used = bytes - 3;  // entries with a partner three on
    int32_t i = 0;
    for (; i + 8 + 3 <= bytes; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 3));
      const __m128i v = _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(a, b), addv), shift);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(rounded + i), _mm_packus_epi16(v, v));
    }
    for (; i < used; ++i) {
      const int32_t v = (sums[i] + sums[i + 3] + add) >> k;
      rounded[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    uint8_t* out = dst + static_cast<ptrdiff_t>(j) * dstStep;
    int32_t m = 0;
#if defined(__SSSE3__)
    // Four pixels a step: their bytes at 0, 6, 12 and 18 of 24 rounded
    // ones gathered by two byte shuffles into one 12-byte store.
    const __m128i first = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, -1, -1, -1, -1);
    for (; m + 4 <= dstW; m += 4) {
      const uint8_t* r = rounded + 6 * static_cast<ptrdiff_t>(m);
      const __m128i v =
          _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r)), first),
                       _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + 16)), second));
      uint8_t* o = out + 3 * static_cast<ptrdiff_t>(m);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), v);
      const int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
      std::memcpy(o + 8, &tail, 4);
    }
#endif
    for (; m < dstW; ++m) std::memcpy(out + 3 * static_cast<ptrdiff_t>(m), rounded + 6 * static_cast<ptrdiff_t>(m), 3);
  }
}

// Two-row blocks (the 2:1 downscale) with the row loop unrolled.
[[maybe_unused]] void PairBlocksU8(const uint8_t* src, uint8_t* dst, int32_t srcStep, int32_t dstStep, int32_t dstW,
                                   int32_t dstH, int32_t Y, int32_t e, int32_t k) {
  if (Y == 2)
    PairBlocksU8Rows<2>(src, dst, srcStep, dstStep, dstW, dstH, Y, e, k);
  else
    PairBlocksU8Rows<0>(src, dst, srcStep, dstStep, dstW, dstH, Y, e, k);
}

// The integer kernel's case of whole blocks read inside the source (no edge
// repetition, srcCols == dstW * X), layouts 1, 4 and 3 with three bytes a
// pixel; false for the cases it leaves to that kernel. The 16-bit column
// sums take the first half of the work row.
[[maybe_unused]] bool AreaBlocksU8(const uint8_t* src, uint8_t* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,
                                   int32_t dstW, int32_t dstH, int32_t X, int32_t Y, int32_t layout,
                                   int32_t pixelStride, double areaScale, void* buffer) {
  const int32_t e = layout == 3 ? pixelStride : layout;
  const int32_t used = layout == 3 ? 3 : layout;
  if (e != used || X < 1 || Y < 1 || Y > 257 || static_cast<int64_t>(X) * Y * 255 > 2147483647 ||
      static_cast<int64_t>(dstW) * X != srcCols)
    return false;
  const int32_t k = ScaleShift(areaScale);
  if (X == 2 && k >= 0 && 2 * Y * 255 + (k == 0 ? 0 : int32_t{1} << (k - 1)) <= 65535) {
    if (e == 3)
      PairBlocksU8Ch3(src, dst, srcStep, dstStep, dstW, dstH, Y, k, buffer);
    else
      PairBlocksU8(src, dst, srcStep, dstStep, dstW, dstH, Y, e, k);
    return true;
  }
  uint16_t* columns = static_cast<uint16_t*>(buffer);
  const int32_t n = srcCols * e;
  const int32_t chunkPixels = kAreaChunk / used;
  int32_t blocks[kAreaChunk];
  for (int32_t j = 0; j < dstH; ++j) {
    SumColumnsU8(src + static_cast<ptrdiff_t>(j) * Y * srcStep, srcStep, n, Y, columns);
    uint8_t* out = dst + static_cast<ptrdiff_t>(j) * dstStep;
    for (int32_t k0 = 0; k0 < dstW; k0 += chunkPixels) {
      const int32_t count = dstW - k0 < chunkPixels ? dstW - k0 : chunkPixels;
      SumBlocks(columns, k0, count, X, e, used, blocks);
      ScaleStoreU8(blocks, count * used, areaScale, out + static_cast<ptrdiff_t>(k0) * used);
    }
  }
  return true;
}

}  // namespace
