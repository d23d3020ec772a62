// Cubic interior kernels with weight tables (the four cubic modes of resize
// with shift): four f32 weights per column and per row, single precision in
// fixed groupings; the vertical sums round to nearest, ties to even.

// Packed pixels: one pixel a step, a lane per channel.
// One build per pixel spacing, so that the exact three-sample read of the
// last tap is chosen at compile time.
template <typename T, int Channels, int32_t Spacing>
inline void CubicHorizontalPassPackedSpaced(const T* srcRow, int32_t width, const int32_t* colOffsets,
                                            const float* colWeights, float* rowBuffer) {
  constexpr int32_t spacing = Spacing;
  for (int32_t x = 0; x < width; ++x) {
    const T* p = srcRow + colOffsets[x];
    const __m128 w = _mm_load_ps(colWeights + 4 * static_cast<ptrdiff_t>(x));
    const __m128 w0 = _mm_shuffle_ps(w, w, 0x00);
    const __m128 w1 = _mm_shuffle_ps(w, w, 0x55);
    const __m128 w2 = _mm_shuffle_ps(w, w, 0xAA);
    const __m128 w3 = _mm_shuffle_ps(w, w, 0xFF);
    // Written out: as a loop over the taps the loads went through memory.
    const __m128 s[4] = {Load4(p - spacing), Load4(p), Load4(p + spacing),
                         LastTap < Channels == 3 && spacing == 3 > (p + 2 * spacing)};
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s[0], w0), _mm_mul_ps(s[3], w3)),
                                _mm_add_ps(_mm_mul_ps(s[1], w1), _mm_mul_ps(s[2], w2)));
    if constexpr (Channels == 4)
      _mm_store_ps(rowBuffer + 4 * static_cast<ptrdiff_t>(x), r);
    else
      Store3(rowBuffer + 3 * static_cast<ptrdiff_t>(x), r);
  }
}

template <typename T, int Channels>
inline void CubicHorizontalPassPacked(const T* srcRow, int32_t width, int32_t spacing, const int32_t* colOffsets,
                                      const float* colWeights, float* rowBuffer) {
  if (Channels == 3 && spacing == 3)
    CubicHorizontalPassPackedSpaced<T, Channels, 3>(srcRow, width, colOffsets, colWeights, rowBuffer);
  else
    CubicHorizontalPassPackedSpaced<T, Channels, 4>(srcRow, width, colOffsets, colWeights, rowBuffer);
}

// One plane: a column's four products in the lanes; whole groups of four
// columns sum (t0 + t1) + (t2 + t3), the rest (t0 + t2) + (t1 + t3).
template <typename T>
inline void CubicHorizontalPassCh1(const T* srcRow, int32_t width, const int32_t* colOffsets, const float* colWeights,
                                   float* rowBuffer) {
  auto products = [&](int32_t x) {
    return _mm_mul_ps(Load4(srcRow + colOffsets[x] - 1), _mm_load_ps(colWeights + 4 * static_cast<ptrdiff_t>(x)));
  };
  // Pairwise lane sums by two shuffles and an add: the sums of a
  // horizontal add, with fewer operations on the processors in use.
  auto pairSums = [](__m128 a, __m128 b) {
    return _mm_add_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  };
  const int32_t m = width & ~3;
  for (int32_t x = 0; x < m; x += 4) {
    const __m128 ab = pairSums(products(x), products(x + 1));
    const __m128 cd = pairSums(products(x + 2), products(x + 3));
    _mm_store_ps(rowBuffer + x, pairSums(ab, cd));
  }
  for (int32_t x = m; x < width; ++x) {
    const __m128 t = products(x);
    const __m128 pairs = _mm_add_ps(t, _mm_movehl_ps(t, t));
    rowBuffer[x] = _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 0x55)));
  }
}

// Vertical sums rounded to nearest (ties to even) and saturated; the
// unsigned 16-bit saturation of the tier-3 build goes through the signed
// range and differs only for sums beyond -2^31 + 32768.
template <typename T>
inline T CubicRoundScalar(float v) {
  const int32_t i = RoundEvenF(v);
  if constexpr (std::is_same_v<T, uint16_t> && ZT_RSZ_TIER == 3) {
    const int32_t biased = static_cast<int32_t>(static_cast<uint32_t>(i) - 32768u);
    return static_cast<uint16_t>(static_cast<uint16_t>(Saturate<int16_t>(biased)) + 32768u);
  } else {
    return Saturate<T>(i);
  }
}

template <typename T>
inline void CubicStore4(T* out, __m128 v, bool aligned) {
  if constexpr (std::is_same_v<T, float>) {
    if (aligned)
      _mm_store_ps(out, v);
    else
      _mm_storeu_ps(out, v);
  } else {
    Narrow4(_mm_cvtps_epi32(v), out);
  }
}

template <typename T>
inline T CubicSample(float v) {
  if constexpr (std::is_same_v<T, float>)
    return v;
  else
    return CubicRoundScalar<T>(v);
}

struct CubicRowWeights {
  __m128 w0, w1, w2, w3;
  float s0, s1, s2, s3;
};

inline CubicRowWeights MakeCubicRowWeights(const float* w) {
  return {_mm_set1_ps(w[0]), _mm_set1_ps(w[1]), _mm_set1_ps(w[2]), _mm_set1_ps(w[3]), w[0], w[1], w[2], w[3]};
}

inline __m128 CubicDown4(const CubicRowWeights& k, const float* r0, const float* r1, const float* r2, const float* r3,
                         int32_t i) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(r0 + i), k.w0), _mm_mul_ps(_mm_load_ps(r1 + i), k.w1)),
                    _mm_add_ps(_mm_mul_ps(_mm_load_ps(r2 + i), k.w2), _mm_mul_ps(_mm_load_ps(r3 + i), k.w3)));
}

inline float CubicDown1(const CubicRowWeights& k, const float* r0, const float* r1, const float* r2, const float* r3,
                        int32_t i) {
  return (r0[i] * k.s0 + r1[i] * k.s1) + (r2[i] * k.s2 + r3[i] * k.s3);
}

template <typename T>
inline void CubicVerticalPass(T* dstRow, int32_t count, const float* rowWeights, const float* ring0, const float* ring1,
                              const float* ring2, const float* ring3) {
  const CubicRowWeights k = MakeCubicRowWeights(rowWeights);
  const bool aligned = (reinterpret_cast<uintptr_t>(dstRow) & 15) == 0;
  int32_t i = 0;
  if constexpr (std::is_same_v<T, uint8_t>)
    for (; i + 16 <= count; i += 16)
      Narrow16(_mm_cvtps_epi32(CubicDown4(k, ring0, ring1, ring2, ring3, i)),
               _mm_cvtps_epi32(CubicDown4(k, ring0, ring1, ring2, ring3, i + 4)),
               _mm_cvtps_epi32(CubicDown4(k, ring0, ring1, ring2, ring3, i + 8)),
               _mm_cvtps_epi32(CubicDown4(k, ring0, ring1, ring2, ring3, i + 12)), dstRow + i);
  for (; i + 4 <= count; i += 4) CubicStore4(dstRow + i, CubicDown4(k, ring0, ring1, ring2, ring3, i), aligned);
  for (; i < count; ++i) dstRow[i] = CubicSample<T>(CubicDown1(k, ring0, ring1, ring2, ring3, i));
}

template <typename T>
inline void CubicVerticalPassCh3of4(T* dstRow, int32_t width, const float* rowWeights, const float* ring0,
                                    const float* ring1, const float* ring2, const float* ring3) {
  const CubicRowWeights k = MakeCubicRowWeights(rowWeights);
  const int32_t n = 3 * width;
  int32_t e = 0;
  for (; e + 4 <= n; e += 4) {
    alignas(16) T four[4];
    CubicStore4(four, CubicDown4(k, ring0, ring1, ring2, ring3, e), true);
    Scatter3of4(dstRow, e, four);
  }
  for (; e < n; ++e) dstRow[Ch3of4Position(e)] = CubicSample<T>(CubicDown1(k, ring0, ring1, ring2, ring3, e));
}

template <typename T>
inline void CubicRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                      const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowWeights,
                      const float* colWeights, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,
                      float* rowBuffer3, int32_t pixelStride, int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  auto filter = [&](int32_t offset, float* out) {
    const T* row = s + offset;
    if (plane)
      CubicHorizontalPassCh1<T>(row, width, colOffsets, colWeights, out);
    else if (channels == 3)
      CubicHorizontalPassPacked<T, 3>(row, width, pixelStride == 3 ? 3 : 4, colOffsets, colWeights, out);
    else
      CubicHorizontalPassPacked<T, 4>(row, width, 4, colOffsets, colWeights, out);
  };
  auto vertical = [&](int32_t y, float* const* r) {
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const float* w = rowWeights + 4 * static_cast<ptrdiff_t>(y);
    if (plane)
      CubicVerticalPass<T>(out, width, w, r[0], r[1], r[2], r[3]);
    else if (pixelStride == channels)
      CubicVerticalPass<T>(out, width * channels, w, r[0], r[1], r[2], r[3]);
    else
      CubicVerticalPassCh3of4<T>(out, width, w, r[0], r[1], r[2], r[3]);
  };
  CubicRing(srcStep, height, rowOffsets, rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, filter, vertical);
}
