// Linear interior kernels. The integer members (U8, U16, S16) are exact
// fixed-point arithmetic with Q14 weight pairs, so they equal the reference
// tier bit for bit; the float member interpolates across as a + (b - a) * w
// and down as a * (1 - w) + b * w, each operation in single precision.

// Integer members: samples T, 16-bit work rows W.
template <typename T>
struct LinearInt {
  using Work = std::conditional_t<std::is_same_v<T, uint16_t>, uint16_t, int16_t>;
  static constexpr bool kUnsignedProducts = std::is_same_v<T, uint16_t>;

  // Four exact 32-bit sums x0 * w0 + x1 * w1 of the (x, w) pairs of the
  // eight 16-bit lanes. Unsigned 16-bit samples do not fit the signed
  // multiply-add, so their products are built from low and high halves.
  static __m128i Dot(__m128i pairs, __m128i weights) {
    if constexpr (kUnsignedProducts) {
      const __m128i lo = _mm_mullo_epi16(pairs, weights);
      const __m128i hi = _mm_mulhi_epu16(pairs, weights);
      return _mm_hadd_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
    } else {
      return _mm_madd_epi16(pairs, weights);
    }
  }
  static __m128i Across(__m128i dot) {
    if constexpr (std::is_same_v<T, uint8_t>)
      return _mm_srai_epi32(_mm_add_epi32(dot, _mm_set1_epi32(128)), 8);
    else
      return _mm_srai_epi32(_mm_add_epi32(dot, _mm_set1_epi32(8192)), 14);
  }
  static __m128i Down(__m128i dot) {
    if constexpr (std::is_same_v<T, uint8_t>)
      return _mm_srai_epi32(_mm_add_epi32(dot, _mm_set1_epi32(524288)), 20);
    else
      return _mm_srai_epi32(_mm_add_epi32(dot, _mm_set1_epi32(8192)), 14);
  }
  static int32_t AcrossScalar(int32_t a, int32_t b, int32_t wa, int32_t wb) {
    const int32_t dot = a * wa + b * wb;  // below 2^31 for every sample type
    return std::is_same_v<T, uint8_t> ? (dot + 128) >> 8 : (dot + 8192) >> 14;
  }
  static int32_t DownScalar(int32_t u, int32_t d, int32_t w) {
    const int32_t dot = u * (16384 - w) + d * w;
    return std::is_same_v<T, uint8_t> ? (dot + 524288) >> 20 : (dot + 8192) >> 14;
  }
};

// Eight 32-bit lanes to 16 bits. The values always fit the work or sample
// type: a signed pack serves U8 and S16; unsigned 16-bit values keep their
// low halves.
template <typename T>
inline __m128i Low16(__m128i a, __m128i b) {
  if constexpr (std::is_same_v<T, uint16_t>)
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
  else
    return _mm_packs_epi32(a, b);
}

// The two taps of a column as one 32-bit (left, right) pair of 16-bit lanes.
inline int32_t TapPair(const uint8_t* p) { return static_cast<int32_t>(p[0] | (uint32_t{p[1]} << 16)); }
template <typename T>
inline int32_t TapPair(const T* p) {
  return static_cast<int32_t>(LoadBits32(p));
}

// The left and right pixels of a packed column interleaved channel by
// channel: (L0, R0, L1, R1, L2, R2, L3, R3) in 16-bit lanes. `spacing` 4 reads
// both pixels as four elements (a fourth channel is computed and dropped);
// spacing 3 reads exactly their six elements.
inline __m128i PackedTaps(const uint8_t* p, int32_t spacing) {
  if (spacing == 4) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i pairs = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 8, 8, 8, 8, 8, 8, 8));
    return _mm_unpacklo_epi8(pairs, _mm_setzero_si128());
  }
  uint16_t tail;
  std::memcpy(&tail, p + 4, 2);
  const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(LoadBits32(p) | (uint64_t{tail} << 32)));
  const __m128i pairs = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 3, 1, 4, 2, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8));
  return _mm_unpacklo_epi8(pairs, _mm_setzero_si128());
}

template <typename T>
inline __m128i PackedTaps(const T* p, int32_t spacing) {
  if (spacing == 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
  }
  const __m128i left =
      _mm_cvtsi64_si128(static_cast<long long>(LoadBits32(p) | (uint64_t{static_cast<uint16_t>(p[2])} << 32)));
  const __m128i right =
      _mm_cvtsi64_si128(static_cast<long long>(LoadBits32(p + 3) | (uint64_t{static_cast<uint16_t>(p[5])} << 32)));
  return _mm_unpacklo_epi16(left, right);
}

// One plane: eight columns a step (one aligned 16-byte store), then single
// columns.
template <typename T>
inline void LinearHorizontalPassCh1(const T* srcRow, int32_t width, const int32_t* colOffsets, const void* colWeights,
                                    typename LinearInt<T>::Work* rowBuffer) {
  using K = LinearInt<T>;
  const uint16_t* w = static_cast<const uint16_t*>(colWeights);
  int32_t x = 0;
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Each column's two bytes by one 16-bit load, four columns to a
    // 64-bit word; widening the bytes then gives the (left, right) pairs.
    auto taps = [&](int32_t i) {
      uint16_t v;
      std::memcpy(&v, srcRow + colOffsets[i], 2);
      return uint64_t{v};
    };
    const __m128i zero = _mm_setzero_si128();
    for (; x + 8 <= width; x += 8) {
      const uint64_t lo = taps(x) | taps(x + 1) << 16 | taps(x + 2) << 32 | taps(x + 3) << 48;
      const uint64_t hi = taps(x + 4) | taps(x + 5) << 16 | taps(x + 6) << 32 | taps(x + 7) << 48;
      const __m128i v = _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
      const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * x));
      const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * x + 8));
      _mm_store_si128(reinterpret_cast<__m128i*>(rowBuffer + x),
                      _mm_packs_epi32(K::Across(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), w0)),
                                      K::Across(_mm_madd_epi16(_mm_unpackhi_epi8(v, zero), w1))));
    }
  }
  for (; x + 8 <= width; x += 8) {
    const __m128i lo = _mm_setr_epi32(TapPair(srcRow + colOffsets[x]), TapPair(srcRow + colOffsets[x + 1]),
                                      TapPair(srcRow + colOffsets[x + 2]), TapPair(srcRow + colOffsets[x + 3]));
    const __m128i hi = _mm_setr_epi32(TapPair(srcRow + colOffsets[x + 4]), TapPair(srcRow + colOffsets[x + 5]),
                                      TapPair(srcRow + colOffsets[x + 6]), TapPair(srcRow + colOffsets[x + 7]));
    const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * x));
    const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * x + 8));
    _mm_store_si128(reinterpret_cast<__m128i*>(rowBuffer + x),
                    Low16<T>(K::Across(K::Dot(lo, w0)), K::Across(K::Dot(hi, w1))));
  }
  for (; x < width; ++x) {
    const T* p = srcRow + colOffsets[x];
    rowBuffer[x] = static_cast<typename K::Work>(K::AcrossScalar(p[0], p[1], w[2 * x], w[2 * x + 1]));
  }
}

// One 8-bit plane whose columns are every second byte from `row` (the 2:1
// downscale): sixteen columns of 32 bytes a step with their weight pairs,
// the same exact dot products; no read past the last byte taken.
inline void LinearHorizontalPassEverySecondU8(const uint8_t* row, int32_t width, const void* colWeights, int16_t* out) {
  using K = LinearInt<uint8_t>;
  const uint16_t* w = static_cast<const uint16_t*>(colWeights);
  const __m128i zero = _mm_setzero_si128();
  auto weights = [&](int32_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)); };
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * x + 16));
    const __m128i d0 = K::Across(_mm_madd_epi16(_mm_unpacklo_epi8(a, zero), weights(2 * x)));
    const __m128i d1 = K::Across(_mm_madd_epi16(_mm_unpackhi_epi8(a, zero), weights(2 * x + 8)));
    const __m128i d2 = K::Across(_mm_madd_epi16(_mm_unpacklo_epi8(b, zero), weights(2 * x + 16)));
    const __m128i d3 = K::Across(_mm_madd_epi16(_mm_unpackhi_epi8(b, zero), weights(2 * x + 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(d0, d1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8), _mm_packs_epi32(d2, d3));
  }
  for (; x < width; ++x)
    out[x] = static_cast<int16_t>(K::AcrossScalar(row[2 * x], row[2 * x + 1], w[2 * x], w[2 * x + 1]));
}

// True when the columns of a plane are every second byte from the first.
inline bool EverySecondColumn(const int32_t* colOffsets, int32_t width) {
  for (int32_t x = 1; x < width; ++x)
    if (colOffsets[x] != colOffsets[0] + 2 * x) return false;
  return true;
}

// Packed pixels: two pixels a step, each column's weight pair spread over
// its channels; then one pixel.
template <typename T, int Channels>
inline void LinearHorizontalPassPacked(const T* srcRow, int32_t width, int32_t spacing, const int32_t* colOffsets,
                                       const void* colWeights, typename LinearInt<T>::Work* rowBuffer) {
  using K = LinearInt<T>;
  using Work = typename K::Work;
  const uint32_t* w = static_cast<const uint32_t*>(colWeights);
  auto column = [&](int32_t x) {
    return K::Across(K::Dot(PackedTaps(srcRow + colOffsets[x], spacing), _mm_set1_epi32(static_cast<int>(w[x]))));
  };
  int32_t x = 0;
  if constexpr (std::is_same_v<T, uint8_t> && Channels == 4) {
    // Both pixels' taps interleaved by one shuffle, both weight pairs from
    // one load.
    const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    for (; x + 2 <= width; x += 2) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[x]));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[x + 1]));
      const __m128i taps = _mm_shuffle_epi8(_mm_unpacklo_epi64(a, b), interleave);
      const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + x));
      const __m128i lo =
          K::Across(_mm_madd_epi16(_mm_unpacklo_epi8(taps, _mm_setzero_si128()), _mm_shuffle_epi32(pair, 0x00)));
      const __m128i hi =
          K::Across(_mm_madd_epi16(_mm_unpackhi_epi8(taps, _mm_setzero_si128()), _mm_shuffle_epi32(pair, 0x55)));
      _mm_store_si128(reinterpret_cast<__m128i*>(rowBuffer + 4 * static_cast<ptrdiff_t>(x)), _mm_packs_epi32(lo, hi));
    }
  }
  for (; x + 2 <= width; x += 2) {
    const __m128i v = Low16<T>(column(x), column(x + 1));
    Work* out = rowBuffer + Channels * static_cast<ptrdiff_t>(x);
    if constexpr (Channels == 4) {
      _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
    } else {
      alignas(16) Work eight[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(eight), v);
      std::memcpy(out, eight, 3 * sizeof(Work));
      std::memcpy(out + 3, eight + 4, 3 * sizeof(Work));
    }
  }
  if (x < width) {
    const __m128i v = Low16<T>(column(x), _mm_setzero_si128());
    Work* out = rowBuffer + Channels * static_cast<ptrdiff_t>(x);
    alignas(16) Work eight[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(eight), v);
    std::memcpy(out, eight, Channels * sizeof(Work));
  }
}

// Eight elements a step: upper and lower values interleaved and multiplied by
// the pair (16384 - w, w); then one at a time.
template <typename T>
inline __m128i LinearDown8(const typename LinearInt<T>::Work* ring0, const typename LinearInt<T>::Work* ring1,
                           int32_t i, __m128i weights, bool aligned) {
  using K = LinearInt<T>;
  const __m128i u = aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(ring0 + i))
                            : _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring0 + i));
  const __m128i d = aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(ring1 + i))
                            : _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring1 + i));
  return Low16<T>(K::Down(K::Dot(_mm_unpacklo_epi16(u, d), weights)),
                  K::Down(K::Dot(_mm_unpackhi_epi16(u, d), weights)));
}

template <typename T>
inline void StoreSamples8(T* dst, __m128i v16) {
  if constexpr (std::is_same_v<T, uint8_t>)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v16, v16));
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v16);
}

inline __m128i WeightPair(uint32_t w) {
  return _mm_set1_epi32(static_cast<int>(((w & 0xFFFFu) << 16) | ((16384u - w) & 0xFFFFu)));
}

template <typename T>
inline void LinearVerticalPass(T* dstRow, int32_t count, uint32_t rowWeight, const typename LinearInt<T>::Work* ring0,
                               const typename LinearInt<T>::Work* ring1) {
  using K = LinearInt<T>;
  const __m128i weights = WeightPair(rowWeight);
  int32_t i = 0;
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Sixteen bytes a step, one store.
    for (; i + 16 <= count; i += 16) {
      const __m128i a = LinearDown8<T>(ring0, ring1, i, weights, true);
      const __m128i b = LinearDown8<T>(ring0, ring1, i + 8, weights, true);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + i), _mm_packus_epi16(a, b));
    }
  }
  for (; i + 8 <= count; i += 8) StoreSamples8(dstRow + i, LinearDown8<T>(ring0, ring1, i, weights, true));
  for (; i < count; ++i) dstRow[i] = static_cast<T>(K::DownScalar(ring0[i], ring1[i], static_cast<int32_t>(rowWeight)));
}

template <typename T>
inline void LinearVerticalPassCh3of4(T* dstRow, int32_t width, uint32_t rowWeight,
                                     const typename LinearInt<T>::Work* ring0,
                                     const typename LinearInt<T>::Work* ring1) {
  using K = LinearInt<T>;
  const __m128i weights = WeightPair(rowWeight);
  const int32_t n = 3 * width;
  int32_t e = 0;
  for (; e + 8 <= n; e += 8) {
    T eight[8];
    StoreSamples8(eight, LinearDown8<T>(ring0, ring1, e, weights, false));
    Scatter3of4(dstRow, e, eight);
    Scatter3of4(dstRow, e + 4, eight + 4);
  }
  for (; e < n; ++e)
    dstRow[Ch3of4Position(e)] = static_cast<T>(K::DownScalar(ring0[e], ring1[e], static_cast<int32_t>(rowWeight)));
}

// Float member.
inline void LinearHorizontalPassF32Ch1(const float* srcRow, int32_t width, const int32_t* colOffsets,
                                       const float* colWeights, float* rowBuffer) {
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    auto pair = [&](int k) {
      return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(srcRow + colOffsets[x + k])));
    };
    const __m128 p01 = _mm_movelh_ps(pair(0), pair(1));
    const __m128 p23 = _mm_movelh_ps(pair(2), pair(3));
    const __m128 a = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 w = _mm_loadu_ps(colWeights + x);
    _mm_store_ps(rowBuffer + x, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), w)));
  }
  for (; x < width; ++x) {
    const float a = srcRow[colOffsets[x]];
    const float b = srcRow[colOffsets[x] + 1];
    rowBuffer[x] = a + (b - a) * colWeights[x];
  }
}

template <int Channels>
inline void LinearHorizontalPassF32Packed(const float* srcRow, int32_t width, int32_t spacing,
                                          const int32_t* colOffsets, const float* colWeights, float* rowBuffer) {
  for (int32_t x = 0; x < width; ++x) {
    const float* p = srcRow + colOffsets[x];
    const float w = colWeights[x];
    for (int c = 0; c < Channels; ++c) {
      const float a = p[c];
      const float b = p[spacing + c];
      rowBuffer[Channels * static_cast<ptrdiff_t>(x) + c] = a + (b - a) * w;
    }
  }
}

inline void LinearVerticalPassF32(float* dstRow, int32_t count, float rowWeight, const float* ring0,
                                  const float* ring1) {
  const float v = 1.0f - rowWeight;
  const __m128 vv = _mm_set1_ps(v);
  const __m128 ww = _mm_set1_ps(rowWeight);
  const bool aligned = (reinterpret_cast<uintptr_t>(dstRow) & 15) == 0;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_load_ps(ring0 + i), vv), _mm_mul_ps(_mm_load_ps(ring1 + i), ww));
    if (aligned)
      _mm_store_ps(dstRow + i, r);
    else
      _mm_storeu_ps(dstRow + i, r);
  }
  for (; i < count; ++i) dstRow[i] = ring0[i] * v + ring1[i] * rowWeight;
}

inline void LinearVerticalPassF32Ch3of4(float* dstRow, int32_t width, float rowWeight, const float* ring0,
                                        const float* ring1) {
  const float v = 1.0f - rowWeight;
  for (int32_t p = 0; p < width; ++p)
    for (int c = 0; c < 3; ++c)
      dstRow[4 * static_cast<ptrdiff_t>(p) + c] = ring0[3 * p + c] * v + ring1[3 * p + c] * rowWeight;
}

// The row ring of two work rows: the upper row moves on by at most one
// filtered row per advance of one source row.
template <typename Work, typename Filter, typename Vertical>
inline void LinearRing(int32_t srcStep, int32_t height, const int32_t* rowOffsets, Work* rowBuffer0, Work* rowBuffer1,
                       const Filter& filter, const Vertical& vertical) {
  Work* ring0 = rowBuffer0;
  Work* ring1 = rowBuffer1;
  filter(rowOffsets[0], ring1);
  int32_t last = srcStep > 0 ? rowOffsets[0] - 1 : rowOffsets[0] + 1;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t r = rowOffsets[y];
    if (srcStep > 0 ? r > last : r < last) {
      std::swap(ring0, ring1);
      filter(r + srcStep, ring1);
      if (srcStep > 0 ? r > last + srcStep : r < last + srcStep) filter(r, ring0);
      last = r;
    }
    vertical(y, ring0, ring1);
  }
}

// The 2:1 downscale of 8-bit pixels of `Channels` bytes (1, 3 or 4) with
// every weight one half: the horizontal pass gives 32 (a + b) exactly and the
// vertical pass (2^18 S + 2^19) >> 20 of the four bytes' sum S, which is
// (S + 2) >> 2. True when every column reads every second pixel, every row
// the next pair of rows, and every weight is 8192; then the rows are written
// as such means, each channel's pair of bytes gathered by a shuffle and
// added by byte multiply-adds, the rounding shift a rounding multiply.
template <int Channels>
inline bool LinearHalvesU8(const uint8_t* src, uint8_t* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                           int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,
                           const uint16_t* rowWeights, const void* colWeights) {
  const uint16_t* cw = static_cast<const uint16_t*>(colWeights);
  for (int32_t x = 0; x < width; ++x)
    if (colOffsets[x] != colOffsets[0] + 2 * Channels * x || cw[2 * x] != 8192 || cw[2 * x + 1] != 8192) return false;
  for (int32_t y = 0; y < height; ++y)
    if (rowWeights[y] != 8192 ||
        static_cast<int64_t>(rowOffsets[y]) != rowOffsets[0] + 2 * static_cast<int64_t>(y) * srcStep)
      return false;
  const __m128i ones = _mm_set1_epi8(1), quarter = _mm_set1_epi16(8192);
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // Sums of the pairs of 16 source bytes of one row and the row below.
  auto sums = [&](const uint8_t* p, int32_t step, __m128i order) {
    return _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(load(p), order), ones),
                         _mm_maddubs_epi16(_mm_shuffle_epi8(load(p + step), order), ones));
  };
  const int32_t count = Channels * width;  // bytes of a destination row
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* upper = src + rowOffsets[y] + colOffsets[0];
    const uint8_t* lower = upper + srcStep;
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
    int32_t i = 0;
    if constexpr (Channels == 1) {
      for (; i + 16 <= count; i += 16) {
        const __m128i a =
            _mm_add_epi16(_mm_maddubs_epi16(load(upper + 2 * i), ones), _mm_maddubs_epi16(load(lower + 2 * i), ones));
        const __m128i b = _mm_add_epi16(_mm_maddubs_epi16(load(upper + 2 * i + 16), ones),
                                        _mm_maddubs_epi16(load(lower + 2 * i + 16), ones));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_mulhrs_epi16(a, quarter), _mm_mulhrs_epi16(b, quarter)));
      }
    } else if constexpr (Channels == 4) {
      // Two source pixels give one: channel c of both side by side.
      const __m128i order = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
      for (; i + 16 <= count; i += 16) {
        const __m128i a = sums(upper + 2 * i, srcStep, order);
        const __m128i b = sums(upper + 2 * i + 16, srcStep, order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_mulhrs_epi16(a, quarter), _mm_mulhrs_epi16(b, quarter)));
      }
    } else {
      // Twelve bytes (four pixels) a step from 24 source bytes, read as
      // bytes 0 .. 15 and 8 .. 23; the unused lanes shuffle in zeros.
      // The store of 16 bytes writes four that the next step rewrites,
      // so the steps stop 16 bytes before the row's end.
      const __m128i first = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
      const __m128i second = _mm_setr_epi8(4, 7, 5, 8, 6, 9, 10, 13, 11, 14, 12, 15, -1, -1, -1, -1);
      const __m128i tight = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
      for (; i + 16 <= count; i += 12) {
        const __m128i a = sums(upper + 2 * i, srcStep, first);
        const __m128i b = sums(upper + 2 * i + 8, srcStep, second);
        const __m128i bytes = _mm_packus_epi16(_mm_mulhrs_epi16(a, quarter), _mm_mulhrs_epi16(b, quarter));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(bytes, tight));
      }
    }
    for (; i < count; ++i) {
      const int32_t e = 2 * (i - i % Channels) + i % Channels;  // the left byte of the pair
      out[i] = static_cast<uint8_t>((upper[e] + upper[e + Channels] + lower[e] + lower[e + Channels] + 2) >> 2);
    }
  }
  return true;
}

template <typename T>
inline void LinearRowsInt(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                          const int32_t* rowOffsets, const int32_t* colOffsets, const void* rowWeights,
                          const void* colWeights, void* rowBuffer0, void* rowBuffer1, int32_t pixelStride,
                          int32_t channels, bool plane) {
  using Work = typename LinearInt<T>::Work;
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const uint16_t* rw = static_cast<const uint16_t*>(rowWeights);
  bool everySecond = false;
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (plane && LinearHalvesU8<1>(s, d, srcStep, dstStep, width, height, rowOffsets, colOffsets, rw, colWeights))
      return;
    if (!plane && pixelStride == channels && channels == 4 &&
        LinearHalvesU8<4>(s, d, srcStep, dstStep, width, height, rowOffsets, colOffsets, rw, colWeights))
      return;
    if (!plane && pixelStride == channels && channels == 3 &&
        LinearHalvesU8<3>(s, d, srcStep, dstStep, width, height, rowOffsets, colOffsets, rw, colWeights))
      return;
    everySecond = plane && width >= 16 && EverySecondColumn(colOffsets, width);
  }
  auto filter = [&](int32_t offset, Work* out) {
    const T* row = s + offset;
    if constexpr (std::is_same_v<T, uint8_t>) {
      if (everySecond) {
        LinearHorizontalPassEverySecondU8(row + colOffsets[0], width, colWeights, out);
        return;
      }
    }
    if (plane)
      LinearHorizontalPassCh1<T>(row, width, colOffsets, colWeights, out);
    else if (channels == 3)
      LinearHorizontalPassPacked<T, 3>(row, width, pixelStride == 4 ? 4 : 3, colOffsets, colWeights, out);
    else
      LinearHorizontalPassPacked<T, 4>(row, width, 4, colOffsets, colWeights, out);
  };
  auto vertical = [&](int32_t y, const Work* ring0, const Work* ring1) {
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    if (plane)
      LinearVerticalPass<T>(out, width, rw[y], ring0, ring1);
    else if (pixelStride == channels)
      LinearVerticalPass<T>(out, width * channels, rw[y], ring0, ring1);
    else
      LinearVerticalPassCh3of4<T>(out, width, rw[y], ring0, ring1);
  };
  LinearRing(srcStep, height, rowOffsets, static_cast<Work*>(rowBuffer0), static_cast<Work*>(rowBuffer1), filter,
             vertical);
}

inline void LinearRowsF32(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                          const int32_t* rowOffsets, const int32_t* colOffsets, const void* rowWeights,
                          const void* colWeights, void* rowBuffer0, void* rowBuffer1, int32_t pixelStride,
                          int32_t channels, bool plane) {
  const float* s = static_cast<const float*>(src);
  float* d = static_cast<float*>(dst);
  const float* rw = static_cast<const float*>(rowWeights);
  const float* cw = static_cast<const float*>(colWeights);
  auto filter = [&](int32_t offset, float* out) {
    const float* row = s + offset;
    if (plane)
      LinearHorizontalPassF32Ch1(row, width, colOffsets, cw, out);
    else if (channels == 3)
      LinearHorizontalPassF32Packed<3>(row, width, pixelStride == 4 ? 4 : 3, colOffsets, cw, out);
    else
      LinearHorizontalPassF32Packed<4>(row, width, 4, colOffsets, cw, out);
  };
  auto vertical = [&](int32_t y, const float* ring0, const float* ring1) {
    float* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    if (plane)
      LinearVerticalPassF32(out, width, rw[y], ring0, ring1);
    else if (pixelStride == channels)
      LinearVerticalPassF32(out, width * channels, rw[y], ring0, ring1);
    else
      LinearVerticalPassF32Ch3of4(out, width, rw[y], ring0, ring1);
  };
  LinearRing(srcStep, height, rowOffsets, static_cast<float*>(rowBuffer0), static_cast<float*>(rowBuffer1), filter,
             vertical);
}
