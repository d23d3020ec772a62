// Vector helpers of one tier build of the interior resize kernels, included
// inside that build's namespace (ZT_RSZ_TIER 3 or 4). They widen samples to
// four float lanes and narrow integer lanes to samples; only the widening and
// the unsigned 16-bit narrowing differ between the two builds, and never in
// value.

template <typename T>
inline uint32_t LoadBits32(const T* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

template <typename T>
inline uint64_t LoadBits64(const T* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Four bytes (or words) in the low lanes, zero-extended to 32-bit lanes.
inline __m128i WidenU8(__m128i v) {
#if ZT_RSZ_TIER == 3
  const __m128i spread = _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1);
  return _mm_shuffle_epi8(v, spread);
#else
  return _mm_cvtepu8_epi32(v);
#endif
}

inline __m128i WidenU16(__m128i v) {
#if ZT_RSZ_TIER == 3
  return _mm_unpacklo_epi16(v, _mm_setzero_si128());
#else
  return _mm_cvtepu16_epi32(v);
#endif
}

inline __m128i WidenS16(__m128i v) {
#if ZT_RSZ_TIER == 3
  return _mm_unpacklo_epi16(v, _mm_srai_epi16(v, 15));
#else
  return _mm_cvtepi16_epi32(v);
#endif
}

// Four consecutive samples as floats (exact for the integer types).
inline __m128 Load4(const uint8_t* p) {
  return _mm_cvtepi32_ps(WidenU8(_mm_cvtsi32_si128(static_cast<int>(LoadBits32(p)))));
}
inline __m128 Load4(const uint16_t* p) {
  return _mm_cvtepi32_ps(WidenU16(_mm_cvtsi64_si128(static_cast<long long>(LoadBits64(p)))));
}
inline __m128 Load4(const int16_t* p) {
  return _mm_cvtepi32_ps(WidenS16(_mm_cvtsi64_si128(static_cast<long long>(LoadBits64(p)))));
}
inline __m128 Load4(const float* p) { return _mm_loadu_ps(p); }

// A byte shuffle mask that zero-extends bytes a, b, c, d of a register into
// four 32-bit lanes.
inline __m128i ByteLanes(int a, int b, int c, int d) {
  return _mm_setr_epi8(static_cast<char>(a), -1, -1, -1, static_cast<char>(b), -1, -1, -1, static_cast<char>(c), -1, -1,
                       -1, static_cast<char>(d), -1, -1, -1);
}

// Three samples, reading nothing past the third (a two- and a one-element
// read); the fourth lane is zero.
inline __m128 Load3(const uint8_t* p) {
  uint16_t lo;
  std::memcpy(&lo, p, 2);
  const int v = static_cast<int>(lo | (uint32_t{p[2]} << 16));
  return _mm_cvtepi32_ps(WidenU8(_mm_cvtsi32_si128(v)));
}
inline __m128 Load3(const uint16_t* p) {
  const long long v = static_cast<long long>(LoadBits32(p) | (uint64_t{p[2]} << 32));
  return _mm_cvtepi32_ps(WidenU16(_mm_cvtsi64_si128(v)));
}
inline __m128 Load3(const int16_t* p) {
  const long long v = static_cast<long long>(LoadBits32(p) | (uint64_t{static_cast<uint16_t>(p[2])} << 32));
  return _mm_cvtepi32_ps(WidenS16(_mm_cvtsi64_si128(v)));
}
inline __m128 Load3(const float* p) {
  const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm_movelh_ps(lo, _mm_load_ss(p + 2));
}

// The last tap of a pixel run: exactly three samples when the pixels have
// three elements, else four.
template <bool Three, typename T>
inline __m128 LastTap(const T* p) {
  if constexpr (Three)
    return Load3(p);
  else
    return Load4(p);
}

// Three lanes to memory at any alignment (8 + 4 bytes).
inline void Store3(float* p, __m128 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
  _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

// Four signed 32-bit lanes saturated to the sample type, stored as four
// samples.
inline void Narrow4(__m128i v, uint8_t* out) {
  const __m128i w = _mm_packs_epi32(v, v);
  const int b = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
  std::memcpy(out, &b, 4);
}
// Sixteen lanes at once, each as Narrow4 gives it: one store in place of four.
inline void Narrow16(__m128i a, __m128i b, __m128i c, __m128i d, uint8_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
}
inline void Narrow4(__m128i v, int16_t* out) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(v, v));
}
inline void Narrow4(__m128i v, uint16_t* out) {
#if ZT_RSZ_TIER == 3
  // Biased into the signed range, packed with signed saturation, unbiased:
  // equal to an unsigned pack for every lane from -2^31 + 32768 upward.
  const __m128i bias32 = _mm_set1_epi32(-32768);
  const __m128i w = _mm_packs_epi32(_mm_add_epi32(v, bias32), _mm_add_epi32(v, bias32));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_add_epi16(w, _mm_set1_epi16(-32768)));
#else
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(v, v));
#endif
}

// Scalar saturation of a 32-bit integer to the sample type.
template <typename T>
inline T Saturate(int32_t v);
template <>
inline uint8_t Saturate<uint8_t>(int32_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
template <>
inline uint16_t Saturate<uint16_t>(int32_t v) {
  return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}
template <>
inline int16_t Saturate<int16_t>(int32_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Single-precision scalar conversions with the processor's own out-of-range
// answer (0x80000000).
inline int32_t TruncF(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }
inline int32_t RoundEvenF(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
inline int32_t TruncD(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }

inline float Lane(__m128 v, int i) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[i];
}

// Position of element e of a 3-channel work row in a row of 4-element pixels.
inline ptrdiff_t Ch3of4Position(int32_t e) { return 4 * static_cast<ptrdiff_t>(e / 3) + e % 3; }

// Four narrowed results of elements e .. e + 3 placed around the skipped
// fourth element of each pixel.
template <typename T>
inline void Scatter3of4(T* dstRow, int32_t e, const T* four) {
  for (int k = 0; k < 4; ++k) dstRow[Ch3of4Position(e + k)] = four[k];
}
