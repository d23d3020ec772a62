// Lanczos-3 interior kernels: six taps across and down, single precision in
// fixed groupings. The plane pass takes columns in pairs and sums each with
// order X or Y by where its weights lie; the vertical passes add the float
// nearest 0.5000001 and truncate (signed samples: away from zero).

inline constexpr float kLanczos3Half = std::bit_cast<float>(0x3F000002u);

template <typename T>
inline __m128 Load2(const T* p) {
  if constexpr (std::is_same_v<T, float>)
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  else
    return _mm_setr_ps(static_cast<float>(p[0]), static_cast<float>(p[1]), 0.0f, 0.0f);
}

// Packed pixels: a lane per channel, ((p0 + p1) + (p2 + p3)) + (p4 + p5).
// One build per pixel spacing, so that the exact three-sample read of the
// last tap is chosen at compile time.
template <typename T, int Channels, int32_t Spacing>
inline void Lanczos3HorizontalPassPackedSpaced(const T* srcRow, const int32_t* colOffsets, const float* colWeights,
                                               float* rowBuffer, int32_t width) {
  constexpr int32_t spacing = Spacing;
  for (int32_t j = 0; j < width; ++j) {
    const T* c = srcRow + colOffsets[j];
    const float* w = colWeights + 6 * static_cast<ptrdiff_t>(j);
    // Written out: as a loop over the taps the products went through memory.
    const __m128 p[6] = {_mm_mul_ps(Load4(c - 2 * spacing), _mm_set1_ps(w[0])),
                         _mm_mul_ps(Load4(c - spacing), _mm_set1_ps(w[1])),
                         _mm_mul_ps(Load4(c), _mm_set1_ps(w[2])),
                         _mm_mul_ps(Load4(c + spacing), _mm_set1_ps(w[3])),
                         _mm_mul_ps(Load4(c + 2 * spacing), _mm_set1_ps(w[4])),
                         _mm_mul_ps(LastTap < Channels == 3 && spacing == 3 > (c + 3 * spacing), _mm_set1_ps(w[5]))};
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(p[0], p[1]), _mm_add_ps(p[2], p[3])), _mm_add_ps(p[4], p[5]));
    if constexpr (Channels == 4)
      _mm_store_ps(rowBuffer + 4 * static_cast<ptrdiff_t>(j), r);
    else
      Store3(rowBuffer + 3 * static_cast<ptrdiff_t>(j), r);
  }
}

template <typename T, int Channels>
inline void Lanczos3HorizontalPassPacked(const T* srcRow, int32_t spacing, const int32_t* colOffsets,
                                         const float* colWeights, float* rowBuffer, int32_t width) {
  if (Channels == 3 && spacing == 3)
    Lanczos3HorizontalPassPackedSpaced<T, Channels, 3>(srcRow, colOffsets, colWeights, rowBuffer, width);
  else
    Lanczos3HorizontalPassPackedSpaced<T, Channels, 4>(srcRow, colOffsets, colWeights, rowBuffer, width);
}

// 8-bit plane, a column pair in one register: lanes 0, 1 belong to the first
// column and 2, 3 to the second. The column taking X adds taps 4, 5 to taps
// 0, 1 first and then taps 2, 3; the column taking Y the other way round, so
// the per-lane sums (lo + first) + second give both orders at once, and each
// column ends as the sum of its two lanes.
template <bool FirstGetsX>
inline __m128 Lanczos3PairU8(const uint8_t* srcRow, const int32_t* colOffsets, const float* w, int32_t j) {
  const uint8_t* c0 = srcRow + colOffsets[j] - 2;
  const uint8_t* c1 = srcRow + colOffsets[j + 1] - 2;
  uint16_t e0, e1;
  std::memcpy(&e0, c0 + 4, 2);
  std::memcpy(&e1, c1 + 4, 2);
  const uint64_t taps03 = LoadBits32(c0) | (uint64_t{LoadBits32(c1)} << 32);
  // Bytes 0-3 and 4-7: taps 0-3 of the two columns; 8, 9 and 10, 11: their
  // taps 4, 5.
  const __m128i v = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(taps03)),
                                       _mm_cvtsi32_si128(static_cast<int>(e0 | (uint32_t{e1} << 16))));
  // Weights of the pair: a = first 0-3, b = first 4, 5 and second 0, 1,
  // c = second 2-5.
  const __m128 a = _mm_loadu_ps(w), b = _mm_loadu_ps(w + 4), c = _mm_loadu_ps(w + 8);
  const __m128 lo = _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(v, ByteLanes(0, 1, 4, 5))),
                               _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0)));
  // first column's taps 4, 5 with the second's 2, 3, and the converse
  const __m128 t45t23 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(v, ByteLanes(8, 9, 6, 7))),
                                   _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 1, 0)));
  const __m128 t23t45 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(v, ByteLanes(2, 3, 10, 11))),
                                   _mm_shuffle_ps(a, c, _MM_SHUFFLE(3, 2, 3, 2)));
  return FirstGetsX ? _mm_add_ps(_mm_add_ps(lo, t45t23), t23t45) : _mm_add_ps(_mm_add_ps(lo, t23t45), t45t23);
}

template <bool FirstGetsX>
inline int32_t Lanczos3PairsU8(const uint8_t* srcRow, const int32_t* colOffsets, const float* colWeights,
                               float* rowBuffer, int32_t width) {
  int32_t j = 0;
  for (; j + 4 <= width; j += 4) {
    const __m128 p = Lanczos3PairU8<FirstGetsX>(srcRow, colOffsets, colWeights + 6 * static_cast<ptrdiff_t>(j), j);
    const __m128 q =
        Lanczos3PairU8<FirstGetsX>(srcRow, colOffsets, colWeights + 6 * static_cast<ptrdiff_t>(j + 2), j + 2);
    _mm_storeu_ps(rowBuffer + j, _mm_add_ps(_mm_shuffle_ps(p, q, _MM_SHUFFLE(2, 0, 2, 0)),
                                            _mm_shuffle_ps(p, q, _MM_SHUFFLE(3, 1, 3, 1))));
  }
  if (j + 2 <= width) {
    const __m128 p = Lanczos3PairU8<FirstGetsX>(srcRow, colOffsets, colWeights + 6 * static_cast<ptrdiff_t>(j), j);
    const __m128 sums =
        _mm_add_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 1, 3, 1)));
    _mm_storel_pi(reinterpret_cast<__m64*>(rowBuffer + j), sums);
    j += 2;
  }
  return j;
}

// One plane. Per pair of columns: lo = taps 0, 1 and hi = taps 2, 3 of both
// columns, b = taps 4, 5; X = (lo + b) + hi and Y = (lo + hi) + b, each column
// finished by adding its two lanes.
template <typename T>
inline void Lanczos3HorizontalPassCh1(const T* srcRow, const int32_t* colOffsets, const float* colWeights,
                                      float* rowBuffer, int32_t width) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    const bool firstGetsX = (reinterpret_cast<uintptr_t>(colWeights) & 15) == 0;
    const int32_t j = firstGetsX ? Lanczos3PairsU8<true>(srcRow, colOffsets, colWeights, rowBuffer, width)
                                 : Lanczos3PairsU8<false>(srcRow, colOffsets, colWeights, rowBuffer, width);
    if (j < width) {
      const uint8_t* c = srcRow + colOffsets[j] - 2;
      const float* w = colWeights + 6 * static_cast<ptrdiff_t>(j);
      uint16_t e;
      std::memcpy(&e, c + 4, 2);
      const __m128 a = _mm_mul_ps(Load4(c), _mm_loadu_ps(w));
      const __m128 b = _mm_mul_ps(_mm_cvtepi32_ps(WidenU8(_mm_cvtsi32_si128(e))),
                                  _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 4))));
      const __m128 x = _mm_add_ps(_mm_add_ps(a, b), _mm_movehl_ps(a, a));
      rowBuffer[j] = _mm_cvtss_f32(_mm_add_ss(x, _mm_shuffle_ps(x, x, 0x55)));
    }
    return;
  }
  auto taps = [&](int32_t j, __m128& a, __m128& b) {
    const T* c = srcRow + colOffsets[j] - 2;
    const float* w = colWeights + 6 * static_cast<ptrdiff_t>(j);
    a = _mm_mul_ps(Load4(c), _mm_loadu_ps(w));
    b = _mm_mul_ps(Load2(c + 4), _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 4))));
  };
  const bool firstGetsX = (reinterpret_cast<uintptr_t>(colWeights) & 15) == 0;
  int32_t j = 0;
  for (; j + 2 <= width; j += 2) {
    __m128 a0, b0, a1, b1;
    taps(j, a0, b0);
    taps(j + 1, a1, b1);
    const __m128 lo = _mm_movelh_ps(a0, a1);
    const __m128 hi = _mm_movehl_ps(a1, a0);
    const __m128 b = _mm_movelh_ps(b0, b1);
    const __m128 x = _mm_add_ps(_mm_add_ps(lo, b), hi);
    const __m128 y = _mm_add_ps(_mm_add_ps(lo, hi), b);
    const __m128 chosen =
        firstGetsX ? _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 2, 1, 0)) : _mm_shuffle_ps(y, x, _MM_SHUFFLE(3, 2, 1, 0));
    _mm_storel_pi(reinterpret_cast<__m64*>(rowBuffer + j), _mm_hadd_ps(chosen, chosen));
  }
  if (j < width) {
    __m128 a, b;
    taps(j, a, b);
    const __m128 x = _mm_add_ps(_mm_add_ps(a, b), _mm_movehl_ps(a, a));
    rowBuffer[j] = _mm_cvtss_f32(_mm_add_ss(x, _mm_shuffle_ps(x, x, 0x55)));
  }
}

// The six-row sum of four elements (from +0 for signed and float samples,
// whose sums keep the sign of zero that way).
template <typename T>
inline __m128 Lanczos3Down4(const __m128* w, const float* const* ring, int32_t i) {
  __m128 s = _mm_mul_ps(_mm_load_ps(ring[0] + i), w[0]);
  if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, float>) s = _mm_add_ps(_mm_setzero_ps(), s);
  // Written out: as a loop the compiler reloaded each row pointer and weight.
  s = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(ring[1] + i), w[1]));
  s = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(ring[2] + i), w[2]));
  s = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(ring[3] + i), w[3]));
  s = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(ring[4] + i), w[4]));
  s = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(ring[5] + i), w[5]));
  return s;
}

template <typename T>
inline float Lanczos3Down1(const float* w, const float* const* ring, int32_t i) {
  float s = ring[0][i] * w[0];
  if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, float>) s = 0.0f + s;
  for (int k = 1; k < 6; ++k) s = s + ring[k][i] * w[k];
  return s;
}

template <typename T>
inline void Lanczos3Store4(T* out, __m128 s) {
  const __m128 half = _mm_set1_ps(kLanczos3Half);
  if constexpr (std::is_same_v<T, float>) {
    _mm_storeu_ps(out, s);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    const __m128 up = _mm_cmpge_ps(s, _mm_setzero_ps());
    const __m128 v = _mm_or_ps(_mm_and_ps(up, _mm_add_ps(s, half)), _mm_andnot_ps(up, _mm_sub_ps(s, half)));
    Narrow4(_mm_cvttps_epi32(v), out);
  } else {
    Narrow4(_mm_cvttps_epi32(_mm_add_ps(s, half)), out);
  }
}

template <typename T>
inline T Lanczos3Sample(float s) {
  if constexpr (std::is_same_v<T, float>) {
    return s;
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return Saturate<int16_t>(TruncF(s >= 0.0f ? s + kLanczos3Half : s - kLanczos3Half));
  } else {
    return Saturate<T>(TruncF(s + kLanczos3Half));
  }
}

template <typename T>
inline void Lanczos3VerticalPass(T* dstRow, int32_t count, const float* rowWeights, const float* const* rows) {
  // Local copies: the byte stores could otherwise alias the caller's array.
  const float* const ring[6] = {rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]};
  __m128 w[6];
  for (int k = 0; k < 6; ++k) w[k] = _mm_set1_ps(rowWeights[k]);
  int32_t i = 0;
  if constexpr (std::is_same_v<T, uint8_t>) {
    const __m128 half = _mm_set1_ps(kLanczos3Half);
    auto rounded = [&](int32_t e) { return _mm_cvttps_epi32(_mm_add_ps(Lanczos3Down4<T>(w, ring, e), half)); };
    for (; i + 16 <= count; i += 16) Narrow16(rounded(i), rounded(i + 4), rounded(i + 8), rounded(i + 12), dstRow + i);
  }
  for (; i + 4 <= count; i += 4) Lanczos3Store4(dstRow + i, Lanczos3Down4<T>(w, ring, i));
  for (; i < count; ++i) dstRow[i] = Lanczos3Sample<T>(Lanczos3Down1<T>(rowWeights, ring, i));
}

template <typename T>
inline void Lanczos3VerticalPassCh3of4(T* dstRow, int32_t width, const float* rowWeights, const float* const* rows) {
  const float* const ring[6] = {rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]};
  __m128 w[6];
  for (int k = 0; k < 6; ++k) w[k] = _mm_set1_ps(rowWeights[k]);
  const int32_t n = 3 * width;
  int32_t e = 0;
  for (; e + 4 <= n; e += 4) {
    T four[4];
    Lanczos3Store4(four, Lanczos3Down4<T>(w, ring, e));
    Scatter3of4(dstRow, e, four);
  }
  for (; e < n; ++e) {
    const float s = Lanczos3Down1<T>(rowWeights, ring, e);
    if constexpr (std::is_same_v<T, uint16_t>) {
      // The remainder of this pass narrows as its blocks of four do.
      T four[4];
      Lanczos3Store4(four, _mm_set1_ps(s));
      dstRow[Ch3of4Position(e)] = four[0];
    } else {
      dstRow[Ch3of4Position(e)] = Lanczos3Sample<T>(s);
    }
  }
}

// Horizontal pass of one layout with weight tables (Channels 1, 3 or 4).
template <typename T, int Channels>
inline void Lanczos3HorizontalPass(const T* srcRow, int32_t spacing, const int32_t* colOffsets, const float* colWeights,
                                   float* rowBuffer, int32_t width) {
  if constexpr (Channels == 1)
    Lanczos3HorizontalPassCh1(srcRow, colOffsets, colWeights, rowBuffer, width);
  else
    Lanczos3HorizontalPassPacked<T, Channels>(srcRow, spacing, colOffsets, colWeights, rowBuffer, width);
}

// By-factor horizontal pass: taps beyond the readable pixels
// -min(columnsLeft, 2) .. columnsAvailable - 1 are folded onto the edge
// pixel, in scalar single precision; every run of inner columns goes to the
// vector pass in one call.
template <typename T, int Channels>
inline void Lanczos3ByFactorHorizontalPass(const T* srcRow, int32_t spacing, const int32_t* colOffsets,
                                           const float* colWeights, float* rowBuffer, int32_t width,
                                           int32_t columnsLeft, int32_t columnsAvailable) {
  const int32_t P = Channels == 1 ? 1 : Channels == 4 ? 4 : spacing;
  const int32_t R = columnsAvailable;
  auto s = [&](int32_t n, int c) { return static_cast<float>(srcRow[static_cast<ptrdiff_t>(n) * P + c]); };
  auto index = [&](int32_t j) { return colOffsets[j] / P; };
  enum Class { L0, L1, LS, R3, R2, R1 };
  auto edge = [&](int32_t j, Class cls) {
    const float* w = colWeights + 6 * static_cast<ptrdiff_t>(j);
    const int32_t i = index(j);
    for (int c = 0; c < Channels; ++c) {
      auto p = [&](int k) { return s(i - 2 + k, c) * w[k]; };
      float v = 0.0f;
      switch (cls) {
        case L0:
          v = ((w[0] + w[1]) + w[2]) * s(0, c) + ((p(3) + p(5)) + p(4));
          break;
        case L1:
          v = (w[0] + w[1]) * s(0, c) + (((p(2) + p(3)) + p(5)) + p(4));
          break;
        case LS:
          v = (w[0] + w[1]) * s(-1, c) + (((p(2) + p(3)) + p(5)) + p(4));
          break;
        case R3:
          v = (w[5] + w[4]) * s(R - 1, c) + (((p(0) + p(1)) + p(2)) + p(3));
          break;
        case R2:
          v = ((w[3] + w[5]) + w[4]) * s(R - 1, c) + ((p(0) + p(1)) + p(2));
          break;
        case R1:
          v = (((w[2] + w[3]) + w[5]) + w[4]) * s(R - 1, c) + (p(0) + p(1));
          break;
      }
      rowBuffer[Channels * static_cast<ptrdiff_t>(j) + c] = v;
    }
  };
  // The offsets are whole pixels (index x P), so the runs are found by
  // comparing offsets with multiples of P rather than dividing each one.
  int32_t j = 0;
  auto run = [&](int32_t at, Class cls) {
    while (j < width && colOffsets[j] == at * P) edge(j++, cls);
  };
  if (columnsLeft == 0) {
    run(0, L0);
    run(1, L1);
  } else if (columnsLeft == 1) {
    run(0, LS);
  }
  const int32_t first = j;
  // The first column at or past the interior's end, eight offsets a
  // compare where eight remain.
  const int32_t interiorEnd = (R - 3) * P;
  const __m128i end = _mm_set1_epi32(interiorEnd);
  for (; j + 8 <= width; j += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colOffsets + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colOffsets + j + 4));
    const int inside = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(a, end))) |
                       (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(b, end))) << 4);
    if (inside != 0xFF) {
      j += std::countr_zero(static_cast<unsigned>(~inside));
      break;
    }
  }
  while (j < width && colOffsets[j] < interiorEnd) ++j;
  if (j > first)
    Lanczos3HorizontalPass<T, Channels>(srcRow, spacing, colOffsets + first,
                                        colWeights + 6 * static_cast<ptrdiff_t>(first),
                                        rowBuffer + Channels * static_cast<ptrdiff_t>(first), j - first);
  run(R - 3, R3);
  run(R - 2, R2);
  run(R - 1, R1);
}

// The Lanczos-3 ring: positions 0 .. 5 hold the filtered rows -2 .. +3 of
// the current base row. Rotating positions 0 .. m moves the buffer at 0 to m.
struct Lanczos3Ring {
  float* at[6];
  void Rotate(int m) {
    float* t = at[0];
    for (int k = 0; k < m; ++k) at[k] = at[k + 1];
    at[m] = t;
  }
};

template <typename Filter, typename Vertical>
inline void Lanczos3RingWithTables(int32_t srcStep, int32_t height, const int32_t* rowOffsets, float* const* buffers,
                                   const Filter& filter, const Vertical& vertical) {
  const int32_t S = srcStep;
  Lanczos3Ring ring{{buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]}};
  const int32_t o0 = rowOffsets[0];
  for (int k = 1; k < 6; ++k) filter(o0 + (k - 3) * S, ring.at[k]);
  int32_t prev = S > 0 ? o0 - 1 : o0 + 1;
  auto reached = [S](int32_t o, int32_t bound) { return S > 0 ? o >= bound : o <= bound; };
  for (int32_t i = 0; i < height; ++i) {
    const int32_t o = rowOffsets[i];
    if (S > 0 ? o > prev : o < prev) {
      for (int n = 1; n <= 6; ++n) {
        if (n > 1 && !reached(o, prev + n * S)) break;
        if (n < 6) ring.Rotate(6 - n);
        filter(o + (4 - n) * S, ring.at[6 - n]);
      }
      prev = o;
    }
    vertical(i, ring.at);
  }
}

// The by-factor ring: rows above the region only as far as `rowsAbove`
// allows, rows below the image's last row replaced by that row.
template <typename Filter, typename Copy, typename Vertical>
inline void Lanczos3RingByFactor(int32_t srcStep, int32_t height, const int32_t* rowOffsets, float* const* buffers,
                                 int32_t rowsAbove, int32_t rowsAvailable, int32_t singleRowAdvance,
                                 const Filter& filter, const Copy& copy, const Vertical& vertical) {
  const int32_t S = srcStep;
  Lanczos3Ring ring{{buffers[0], buffers[1], buffers[2], buffers[3], buffers[4], buffers[5]}};
  float** r = ring.at;
  const int32_t o0 = rowOffsets[0];
  auto row = [&](int32_t o, int k) { return o + k * S; };
  if (rowsAvailable == 1) {
    filter(row(o0, 0), r[3]);
    copy(r[3], r[4]);
    copy(r[3], r[5]);
  } else if (rowsAvailable == 2) {
    filter(row(o0, 0), r[3]);
    filter(row(o0, 1), r[4]);
    copy(r[4], r[5]);
  } else {
    filter(row(o0, 0), r[3]);
    filter(row(o0, 1), r[4]);
    filter(row(o0, 2), r[5]);
  }
  if (rowsAbove == 0) {
    copy(r[3], r[1]);
    copy(r[3], r[2]);
  } else if (rowsAbove == 1) {
    filter(row(o0, -1), r[2]);
    copy(r[2], r[1]);
  } else {
    filter(row(o0, -2), r[1]);
    filter(row(o0, -1), r[2]);
  }
  int32_t prev = S > 0 ? o0 - 1 : o0 + 1;
  const int32_t last3 = (rowsAvailable - 3) * S;
  const int32_t last2 = (rowsAvailable - 2) * S;
  const int32_t last1 = (rowsAvailable - 1) * S;
  auto reached = [S](int32_t o, int32_t bound) { return S > 0 ? o >= bound : o <= bound; };
  // Row k of base o, or the image's last row where row k lies below it.
  auto clamped = [&](int32_t o, int k) {
    if (k == 3) {
      if (o == last3) return row(o, 2);
      if (o == last2) return row(o, 1);
      if (o == last1) return row(o, 0);
    } else if (k == 2) {
      if (o == last2) return row(o, 1);
      if (o == last1) return row(o, 0);
    } else if (k == 1) {
      if (o == last1) return row(o, 0);
    }
    return row(o, k);
  };
  for (int32_t i = 0; i < height; ++i) {
    const int32_t o = rowOffsets[i];
    if (S > 0 ? o > prev : o < prev) {
      if (singleRowAdvance) {
        ring.Rotate(5);
        if (S > 0 ? o < last3 : o > last3)
          filter(row(o, 3), r[5]);
        else
          copy(r[4], r[5]);
      } else {
        for (int n = 1; n <= 6; ++n) {
          if (n > 1 && !reached(o, prev + n * S)) break;
          if (n < 6) ring.Rotate(6 - n);
          const int k = 4 - n;
          filter(k >= 1 ? clamped(o, k) : row(o, k), r[6 - n]);
        }
      }
      prev = o;
    }
    vertical(i, r);
  }
}

template <typename T>
inline void Lanczos3Vertical(T* out, int32_t width, int32_t pixelStride, int32_t channels, bool plane, const float* w,
                             float* const* ring) {
  if (plane)
    Lanczos3VerticalPass<T>(out, width, w, ring);
  else if (pixelStride == channels)
    Lanczos3VerticalPass<T>(out, width * channels, w, ring);
  else
    Lanczos3VerticalPassCh3of4<T>(out, width, w, ring);
}

template <typename T>
inline void Lanczos3Rows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                         const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,
                         const float* colWeights, float* const* buffers, int32_t pixelStride, int32_t channels,
                         bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  auto filter = [&](int32_t offset, float* out) {
    const T* row = s + offset;
    if (plane)
      Lanczos3HorizontalPass<T, 1>(row, 1, colOffsets, colWeights, out, width);
    else if (channels == 3)
      Lanczos3HorizontalPass<T, 3>(row, pixelStride == 3 ? 3 : 4, colOffsets, colWeights, out, width);
    else
      Lanczos3HorizontalPass<T, 4>(row, 4, colOffsets, colWeights, out, width);
  };
  auto vertical = [&](int32_t i, float* const* ring) {
    Lanczos3Vertical<T>(d + static_cast<ptrdiff_t>(i) * dstStep, width, pixelStride, channels, plane,
                        rowWeights + 6 * static_cast<ptrdiff_t>(i), ring);
  };
  Lanczos3RingWithTables(srcStep, height, rowOffsets, buffers, filter, vertical);
}

template <typename T>
inline void Lanczos3RowsByFactor(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width,
                                 int32_t height, const int32_t* rowOffsets, const int32_t* colOffsets,
                                 const float* rowWeights, const float* colWeights, float* const* buffers,
                                 int32_t columnsLeft, int32_t rowsAbove, int32_t columnsAvailable,
                                 int32_t rowsAvailable, int32_t singleRowAdvance, int32_t pixelStride, int32_t channels,
                                 bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  const int32_t rowFloats = plane ? width : width * channels;
  auto filter = [&](int32_t offset, float* out) {
    const T* row = s + offset;
    if (plane)
      Lanczos3ByFactorHorizontalPass<T, 1>(row, 1, colOffsets, colWeights, out, width, columnsLeft, columnsAvailable);
    else if (channels == 3)
      Lanczos3ByFactorHorizontalPass<T, 3>(row, pixelStride == 3 ? 3 : 4, colOffsets, colWeights, out, width,
                                           columnsLeft, columnsAvailable);
    else
      Lanczos3ByFactorHorizontalPass<T, 4>(row, 4, colOffsets, colWeights, out, width, columnsLeft, columnsAvailable);
  };
  auto copy = [&](const float* from, float* to) { ZT_RSZ_COPY32(from, to, rowFloats); };
  auto vertical = [&](int32_t i, float* const* ring) {
    Lanczos3Vertical<T>(d + static_cast<ptrdiff_t>(i) * dstStep, width, pixelStride, channels, plane,
                        rowWeights + 6 * static_cast<ptrdiff_t>(i), ring);
  };
  Lanczos3RingByFactor(srcStep, height, rowOffsets, buffers, rowsAbove, rowsAvailable, singleRowAdvance, filter, copy,
                       vertical);
}
