// The last step of every output row on the filter's vector path: sums divided
// by a single-precision multiplier or by a rounded shift, saturated to bytes.
// Included once by each tier's filter source; its helpers have internal linkage.

namespace {

// Shift mode as q + ((r + half - 1 + (q & 1)) >> s), with q = x >> s and r the
// s low bits: it cannot wrap, so sums just below 2^31 saturate to 255 as in tier 0.
// Multiplier mode clamps the product to 255 before the conversion, so a product
// of 2^31 or more saturates too instead of converting to -2^31.
struct NormalizeMode {
  __m128 scale;
  __m128 top;
  __m128i count;
  __m128i lowMask;
  __m128i halfLess1;
  __m128i one;
  float scalarScale;
  int32_t shift;

  NormalizeMode(float s, int32_t sh) : scalarScale(s), shift(sh) {
    scale = _mm_set1_ps(s);
    top = _mm_set1_ps(255.0f);
    count = _mm_cvtsi32_si128(sh);
    const int32_t low = sh > 0 ? static_cast<int32_t>((uint32_t{1} << sh) - 1) : 0;
    lowMask = _mm_set1_epi32(low);
    halfLess1 = _mm_set1_epi32(sh > 0 ? (1 << (sh - 1)) - 1 : 0);
    one = _mm_load_si128(reinterpret_cast<const __m128i*>(kFilterKernelConstants[kFilterOnes]));
  }

  __m128i Apply(__m128i x) const {
    if (shift == 0) {
      const __m128 f = _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), scale), top);
      return _mm_cvtps_epi32(f);
    }
    const __m128i q = _mm_sra_epi32(x, count);
    const __m128i r = _mm_and_si128(x, lowMask);
    const __m128i t = _mm_add_epi32(_mm_add_epi32(r, halfLess1), _mm_and_si128(q, one));
    return _mm_add_epi32(q, _mm_srl_epi32(t, count));
  }

  uint8_t ApplyOne(int32_t x) const {
    const __m128i v = Apply(_mm_cvtsi32_si128(x));
    return static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v)));
  }
};

inline __m128i LoadSums(const int32_t* acc) { return _mm_load_si128(reinterpret_cast<const __m128i*>(acc)); }

}  // namespace

void ZT_FT(FilterNormalizeRow)(const int32_t* acc, int32_t n, uint8_t* dst, float scale, int32_t shift) {
  const NormalizeMode mode(scale, shift);
  const int32_t q = n - n % 16;
  const bool aligned = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
  int32_t i = 0;
  for (; i < q; i += 16) {
    const __m128i a = mode.Apply(LoadSums(acc + i));
    const __m128i b = mode.Apply(LoadSums(acc + i + 4));
    const __m128i c = mode.Apply(LoadSums(acc + i + 8));
    const __m128i d = mode.Apply(LoadSums(acc + i + 12));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    if (aligned) {
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
    }
  }
  if (n - i >= 8) {
    const __m128i a = mode.Apply(LoadSums(acc + i));
    const __m128i b = mode.Apply(LoadSums(acc + i + 4));
    const __m128i w = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(w, w));
    i += 8;
  }
  if (n - i >= 4) {
    const __m128i a = mode.Apply(LoadSums(acc + i));
    const __m128i w = _mm_packs_epi32(a, a);
    const uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
    std::memcpy(dst + i, &four, 4);
    i += 4;
  }
  for (; i < n; ++i) dst[i] = mode.ApplyOne(acc[i]);
}
