// Weighted sums of one kernel row for a whole output row, exact in 32-bit
// wrapping arithmetic: pmaddwd of two taps' bytes (as words) against a block of
// the coefficient pair, four values at a time, and a scalar tail. Tiers 3 to 5
// form the words with one 8-byte load and pshufb where that load stays inside
// the row; tiers 1 and 2 (and the last vectors of a row) with 4-byte loads and
// unpacks. Included once by each tier's filter source.

namespace {

inline __m128i LoadFourBytes(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

inline __m128i ConstantRow(int row) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kFilterKernelConstants[row]));
}

// Words a0, c0, a1, c1, a2, c2, a3, c3 of the four bytes at a and at c.
inline __m128i InterleavedWords(const uint8_t* a, const uint8_t* c) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(LoadFourBytes(a), LoadFourBytes(c)), ConstantRow(kFilterZero));
}

// Words of taps j and j + 1 for the four values whose tap-j bytes start at p.
// wideLoad: the 8 bytes from p lie inside the row.
template <int B>
inline __m128i PairWords(const uint8_t* p, bool wideLoad) {
#if ZT_FILTER_TIER >= 3
  if (B == 4 || wideLoad) {
    const int row = B == 4 ? kFilterPairs4Byte : (B == 3 ? kFilterPairs3Byte : kFilterPairs1Byte0);
    return _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), ConstantRow(row));
  }
#else
  (void)wideLoad;
#endif
  return InterleavedWords(p, p + B);
}

// Words b0, 0, b1, 0, b2, 0, b3, 0 of the last tap of an odd kernel row.
inline __m128i SingleWords(const uint8_t* p) {
#if ZT_FILTER_TIER >= 3
  return _mm_shuffle_epi8(LoadFourBytes(p), ConstantRow(kFilterSingle0));
#else
  const __m128i zero = ConstantRow(kFilterZero);
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(LoadFourBytes(p), zero), zero);
#endif
}

// Taps in one pass: kernels 3 and 5 wide in one; otherwise 4 at a time until
// 2, 3 or 5 remain, which make the last pass.
inline int32_t PassLength(int32_t remaining) {
  return (remaining == 2 || remaining == 3 || remaining == 5) ? remaining : 4;
}

template <int B>
void AccumulateRow(const uint8_t* src, int32_t* acc, int32_t width, const int16_t* packed, int32_t kernelWidth,
                   bool store, int32_t vectorValues) {
  const int32_t m = vectorValues;
  bool overwrite = store;
  for (int32_t t = 0; t < kernelWidth && m > 0;) {
    const int32_t end = t + PassLength(kernelWidth - t);
    for (int32_t v = 0; v < m; v += 4) {
      const bool wideLoad = v + 8 <= m;
      __m128i* sums = reinterpret_cast<__m128i*>(acc + v);
      __m128i sum = overwrite ? _mm_setzero_si128() : _mm_load_si128(sums);
      for (int32_t j = t; j < end; j += 2) {
        const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(packed + 8 * (j / 2)));
        const uint8_t* p = src + v + static_cast<ptrdiff_t>(B) * j;
        const __m128i words = j + 1 < end ? PairWords<B>(p, wideLoad) : SingleWords(p);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(words, block));
      }
      _mm_store_si128(sums, sum);
    }
    overwrite = false;
    t = end;
  }
  const int32_t total = B * width;
  for (int32_t v = m; v < total; ++v) {
    uint32_t s = 0;
    for (int32_t j = 0; j < kernelWidth; ++j) {
      const int32_t c = packed[8 * (j / 2) + (j & 1)];
      s += static_cast<uint32_t>(c) * src[v + static_cast<ptrdiff_t>(B) * j];
    }
    acc[v] = static_cast<int32_t>(store ? s : static_cast<uint32_t>(acc[v]) + s);
  }
}

}  // namespace

void ZT_FT(FilterAccumulateRow32)(const uint8_t* srcRow, int32_t* acc, int32_t width, const int16_t* packedRow,
                                  int32_t kernelWidth, int32_t rowIndex) {
  AccumulateRow<4>(srcRow, acc, width, packedRow, kernelWidth, rowIndex == 0, 16 * (width / 4));
}

void ZT_FT(FilterAccumulateRow24)(const uint8_t* srcRow, int32_t* acc, int32_t width, const int16_t* packedRow,
                                  int32_t kernelWidth, int32_t rowIndex) {
  AccumulateRow<3>(srcRow, acc, width, packedRow, kernelWidth, rowIndex == 0, 12 * (width / 4));
}

void ZT_FT(FilterAccumulateRow8)(const uint8_t* srcRow, int32_t* acc, int32_t width, const int16_t* packedRow,
                                 int32_t kernelWidth, int32_t rowIndex) {
  const int32_t m = (kernelWidth == 3 || kernelWidth == 5) ? 8 * (width / 8) : 16 * (width / 16);
  AccumulateRow<1>(srcRow, acc, width, packedRow, kernelWidth, rowIndex == 0, m);
}
