// Lagrange cubic interior kernels of resize by factor: the cubic through the
// taps -1, 0, +1, +2 evaluated from each coordinate's fraction in Newton
// form, in single precision. Groups of four lanes use the group form (K in
// place of one third, H added in single precision); leftover columns and
// elements use the single form (a division by 3, HD added in double).

inline constexpr float kLagrangeK = std::bit_cast<float>(0x3EAAAAAAu);  // one unit below the float nearest 1/3
inline constexpr float kLagrangeH = std::bit_cast<float>(0x3F000002u);  // the float nearest 0.5000001
inline constexpr double kLagrangeHD = 0.5000001;
static_assert(std::bit_cast<uint64_t>(kLagrangeHD) == 0x3FE0000035AFE535ull);

struct LagrangeGroupCoefficients {
  __m128 u1, u2, u3;
};

inline LagrangeGroupCoefficients LagrangeGroup(__m128 t) {
  const __m128 one = _mm_set1_ps(1.0f);
  LagrangeGroupCoefficients k;
  k.u1 = _mm_add_ps(t, one);
  k.u2 = _mm_mul_ps(_mm_mul_ps(t, _mm_set1_ps(0.5f)), k.u1);
  k.u3 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(t, one), _mm_set1_ps(kLagrangeK)), k.u2);
  return k;
}

struct LagrangeSingleCoefficients {
  float u1, u2, u3;
};

inline LagrangeSingleCoefficients LagrangeSingle(float t) {
  LagrangeSingleCoefficients k;
  k.u1 = 1.0f + t;
  k.u2 = (t * k.u1) * 0.5f;
  k.u3 = ((t - 1.0f) * k.u2) / 3.0f;
  return k;
}

// Horizontal group form, four lanes.
inline __m128 LagrangeAcrossGroup(const LagrangeGroupCoefficients& k, __m128 s0, __m128 s1, __m128 s2, __m128 s3) {
  const __m128 d1 = _mm_sub_ps(s1, s0);
  const __m128 d2 = _mm_sub_ps(_mm_sub_ps(s2, s1), d1);
  const __m128 d3 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(s3, s2), s2), _mm_sub_ps(s1, d2));
  return _mm_add_ps(_mm_add_ps(s0, _mm_mul_ps(k.u1, d1)), _mm_add_ps(_mm_mul_ps(k.u2, d2), _mm_mul_ps(k.u3, d3)));
}

inline float LagrangeAcrossSingle(const LagrangeSingleCoefficients& k, float s0, float s1, float s2, float s3) {
  const float d1 = s1 - s0;
  const float d2 = (s2 - s1) - d1;
  const float d3 = (((s1 - s2) - s2) + s3) - d2;
  return ((s0 + k.u3 * d3) + k.u2 * d2) + k.u1 * d1;
}

inline __m128 LagrangeDownGroup(const LagrangeGroupCoefficients& k, __m128 s0, __m128 s1, __m128 s2, __m128 s3) {
  const __m128 d1 = _mm_sub_ps(s1, s0);
  const __m128 d2 = _mm_sub_ps(_mm_sub_ps(s2, s1), d1);
  const __m128 d3 = _mm_add_ps(_mm_sub_ps(s3, d2), _mm_sub_ps(_mm_sub_ps(s1, s2), s2));
  return _mm_add_ps(_mm_add_ps(s0, _mm_mul_ps(k.u1, d1)), _mm_add_ps(_mm_mul_ps(k.u2, d2), _mm_mul_ps(k.u3, d3)));
}

inline float LagrangeDownSingle(const LagrangeSingleCoefficients& k, float s0, float s1, float s2, float s3) {
  const float d1 = s1 - s0;
  const float d2 = (s2 - s1) - d1;
  const float d3 = (((s3 - s2) - s2) + s1) - d2;
  return ((s0 + k.u3 * d3) + k.u2 * d2) + k.u1 * d1;
}

// The float 3-of-4 vertical form (no group routine).
inline float LagrangeDownF32Ch3of4(const LagrangeSingleCoefficients& k, float s0, float s1, float s2, float s3) {
  const float d1 = s1 - s0;
  const float d2 = (s2 - d1) - s1;
  const float d3 = (((s3 - d2) - s2) - s2) + s1;
  return ((k.u3 * d3 + k.u2 * d2) + k.u1 * d1) + s0;
}

// Packed pixels: one pixel a step, a lane per channel, the group form.
// One build per pixel spacing, so that the exact three-sample read of the
// last tap is chosen at compile time.
template <typename T, int Channels, int32_t Spacing>
inline void LagrangeHorizontalPassPackedSpaced(const T* srcRow, int32_t width, const int32_t* colOffsets,
                                               const float* colFractions, float* rowBuffer) {
  constexpr int32_t spacing = Spacing;
  for (int32_t x = 0; x < width; ++x) {
    const T* p = srcRow + colOffsets[x];
    const LagrangeGroupCoefficients k = LagrangeGroup(_mm_set1_ps(colFractions[x]));
    if constexpr (Channels == 4) {
      const __m128 r = LagrangeAcrossGroup(k, Load4(p - 4), Load4(p), Load4(p + 4), Load4(p + 8));
      _mm_store_ps(rowBuffer + 4 * static_cast<ptrdiff_t>(x), r);
    } else {
      const __m128 s[4] = {Load4(p - spacing), Load4(p), Load4(p + spacing), LastTap<spacing == 3>(p + 2 * spacing)};
      Store3(rowBuffer + 3 * static_cast<ptrdiff_t>(x), LagrangeAcrossGroup(k, s[0], s[1], s[2], s[3]));
    }
  }
}

template <typename T, int Channels>
inline void LagrangeHorizontalPassPacked(const T* srcRow, int32_t width, int32_t spacing, const int32_t* colOffsets,
                                         const float* colFractions, float* rowBuffer) {
  if (Channels == 3 && spacing == 3)
    LagrangeHorizontalPassPackedSpaced<T, Channels, 3>(srcRow, width, colOffsets, colFractions, rowBuffer);
  else
    LagrangeHorizontalPassPackedSpaced<T, Channels, 4>(srcRow, width, colOffsets, colFractions, rowBuffer);
}

// The group routine of the plane pass: four columns a step, a lane each.
template <typename T>
inline void LagrangeHorizontalPassCh1Core(const T* srcRow, int32_t width, const int32_t* colOffsets,
                                          const float* colFractions, float* rowBuffer) {
  for (int32_t x = 0; x < width; x += 4) {
    __m128 s0, s1, s2, s3;
    if constexpr (std::is_same_v<T, uint8_t>) {
      // The four columns' tap bytes in one register, transposed by byte
      // shuffles: the same exact values as four widenings and a transpose.
      const uint64_t lo =
          LoadBits32(srcRow + colOffsets[x] - 1) | (uint64_t{LoadBits32(srcRow + colOffsets[x + 1] - 1)} << 32);
      const uint64_t hi =
          LoadBits32(srcRow + colOffsets[x + 2] - 1) | (uint64_t{LoadBits32(srcRow + colOffsets[x + 3] - 1)} << 32);
      const __m128i v = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(lo)),
                                           _mm_cvtsi64_si128(static_cast<long long>(hi)));
      s0 = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, ByteLanes(0, 4, 8, 12)));
      s1 = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, ByteLanes(1, 5, 9, 13)));
      s2 = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, ByteLanes(2, 6, 10, 14)));
      s3 = _mm_cvtepi32_ps(_mm_shuffle_epi8(v, ByteLanes(3, 7, 11, 15)));
    } else {
      s0 = Load4(srcRow + colOffsets[x] - 1);
      s1 = Load4(srcRow + colOffsets[x + 1] - 1);
      s2 = Load4(srcRow + colOffsets[x + 2] - 1);
      s3 = Load4(srcRow + colOffsets[x + 3] - 1);
      _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
    }
    const __m128 t = _mm_loadu_ps(colFractions + x);
    LagrangeGroupCoefficients k = LagrangeGroup(t);
    if constexpr (std::is_same_v<T, float>)
      k.u3 = _mm_mul_ps(_mm_sub_ps(t, _mm_set1_ps(1.0f)), _mm_mul_ps(k.u2, _mm_set1_ps(kLagrangeK)));
    _mm_store_ps(rowBuffer + x, LagrangeAcrossGroup(k, s0, s1, s2, s3));
  }
}

template <typename T>
inline void LagrangeHorizontalPassCh1(const T* srcRow, int32_t width, const int32_t* colOffsets,
                                      const float* colFractions, float* rowBuffer) {
  const int32_t m = width & ~3;
  if (m >= 4) LagrangeHorizontalPassCh1Core(srcRow, m, colOffsets, colFractions, rowBuffer);
  for (int32_t x = m; x < width; ++x) {
    const T* p = srcRow + colOffsets[x];
    const LagrangeSingleCoefficients k = LagrangeSingle(colFractions[x]);
    rowBuffer[x] = LagrangeAcrossSingle(k, static_cast<float>(p[-1]), static_cast<float>(p[0]),
                                        static_cast<float>(p[1]), static_cast<float>(p[2]));
  }
}

// Vertical value of the group form: floats, or r + H truncated and saturated.
template <typename T>
inline void LagrangeStoreGroup(T* out, __m128 r) {
  if constexpr (std::is_same_v<T, float>)
    _mm_storeu_ps(out, r);
  else
    Narrow4(_mm_cvttps_epi32(_mm_add_ps(r, _mm_set1_ps(kLagrangeH))), out);
}

template <typename T>
inline T LagrangeSingleSample(float r) {
  if constexpr (std::is_same_v<T, float>)
    return r;
  else
    return Saturate<T>(TruncD(static_cast<double>(r) + kLagrangeHD));
}

template <typename T>
inline void LagrangeVerticalPassCore(T* dstRow, int32_t count, float rowFraction, const float* ring0,
                                     const float* ring1, const float* ring2, const float* ring3) {
  const LagrangeGroupCoefficients k = LagrangeGroup(_mm_set1_ps(rowFraction));
  const bool aligned = (reinterpret_cast<uintptr_t>(dstRow) & 15) == 0;
  int32_t i = 0;
  if constexpr (std::is_same_v<T, uint8_t>) {
    auto rounded = [&](int32_t e) {
      const __m128 r = LagrangeDownGroup(k, _mm_load_ps(ring0 + e), _mm_load_ps(ring1 + e), _mm_load_ps(ring2 + e),
                                         _mm_load_ps(ring3 + e));
      return _mm_cvttps_epi32(_mm_add_ps(r, _mm_set1_ps(kLagrangeH)));
    };
    for (; i + 16 <= count; i += 16) Narrow16(rounded(i), rounded(i + 4), rounded(i + 8), rounded(i + 12), dstRow + i);
  }
  for (; i < count; i += 4) {
    const __m128 r = LagrangeDownGroup(k, _mm_load_ps(ring0 + i), _mm_load_ps(ring1 + i), _mm_load_ps(ring2 + i),
                                       _mm_load_ps(ring3 + i));
    if constexpr (std::is_same_v<T, float>) {
      if (aligned)
        _mm_store_ps(dstRow + i, r);
      else
        _mm_storeu_ps(dstRow + i, r);
    } else {
      LagrangeStoreGroup(dstRow + i, r);
    }
  }
}

template <typename T>
inline void LagrangeVerticalPass(T* dstRow, int32_t count, float rowFraction, const float* ring0, const float* ring1,
                                 const float* ring2, const float* ring3) {
  const int32_t m = count & ~3;
  if (m >= 4) LagrangeVerticalPassCore(dstRow, m, rowFraction, ring0, ring1, ring2, ring3);
  const LagrangeSingleCoefficients k = LagrangeSingle(rowFraction);
  for (int32_t i = m; i < count; ++i)
    dstRow[i] = LagrangeSingleSample<T>(LagrangeDownSingle(k, ring0[i], ring1[i], ring2[i], ring3[i]));
}

// Integer samples, 3 channels of 4-element pixels: groups of four elements
// (spanning pixels) placed around each skipped fourth element.
template <typename T>
inline void LagrangeVerticalPassCh3of4Core(T* dstRow, int32_t count, float rowFraction, const float* ring0,
                                           const float* ring1, const float* ring2, const float* ring3) {
  const LagrangeGroupCoefficients k = LagrangeGroup(_mm_set1_ps(rowFraction));
  for (int32_t e = 0; e < count; e += 4) {
    T four[4];
    LagrangeStoreGroup(four, LagrangeDownGroup(k, _mm_load_ps(ring0 + e), _mm_load_ps(ring1 + e),
                                               _mm_load_ps(ring2 + e), _mm_load_ps(ring3 + e)));
    Scatter3of4(dstRow, e, four);
  }
}

template <typename T>
inline void LagrangeVerticalPassCh3of4(T* dstRow, int32_t width, float rowFraction, const float* ring0,
                                       const float* ring1, const float* ring2, const float* ring3) {
  const int32_t n = 3 * width;
  const LagrangeSingleCoefficients k = LagrangeSingle(rowFraction);
  if constexpr (std::is_same_v<T, float>) {
    for (int32_t e = 0; e < n; ++e)
      dstRow[Ch3of4Position(e)] = LagrangeDownF32Ch3of4(k, ring0[e], ring1[e], ring2[e], ring3[e]);
  } else {
    const int32_t m = n & ~3;
    if (m >= 4) LagrangeVerticalPassCh3of4Core(dstRow, m, rowFraction, ring0, ring1, ring2, ring3);
    for (int32_t e = m; e < n; ++e)
      dstRow[Ch3of4Position(e)] =
          LagrangeSingleSample<T>(LagrangeDownSingle(k, ring0[e], ring1[e], ring2[e], ring3[e]));
  }
}

template <typename T>
inline void LagrangeRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                         const int32_t* rowOffsets, const int32_t* colOffsets, const float* rowFractions,
                         const float* colFractions, float* rowBuffer0, float* rowBuffer1, float* rowBuffer2,
                         float* rowBuffer3, int32_t pixelStride, int32_t channels, bool plane) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  auto filter = [&](int32_t offset, float* out) {
    const T* row = s + offset;
    if (plane)
      LagrangeHorizontalPassCh1<T>(row, width, colOffsets, colFractions, out);
    else if (channels == 3)
      LagrangeHorizontalPassPacked<T, 3>(row, width, pixelStride == 3 ? 3 : 4, colOffsets, colFractions, out);
    else
      LagrangeHorizontalPassPacked<T, 4>(row, width, 4, colOffsets, colFractions, out);
  };
  auto vertical = [&](int32_t y, float* const* r) {
    T* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    if (plane)
      LagrangeVerticalPass<T>(out, width, rowFractions[y], r[0], r[1], r[2], r[3]);
    else if (pixelStride == channels)
      LagrangeVerticalPass<T>(out, width * channels, rowFractions[y], r[0], r[1], r[2], r[3]);
    else
      LagrangeVerticalPassCh3of4<T>(out, width, rowFractions[y], r[0], r[1], r[2], r[3]);
  };
  CubicRing(srcStep, height, rowOffsets, rowBuffer0, rowBuffer1, rowBuffer2, rowBuffer3, filter, vertical);
}
