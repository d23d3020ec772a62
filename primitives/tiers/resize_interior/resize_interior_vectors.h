#pragma once
// Loads and stores shared by the interior row passes of tiers 1 and 2: four
// samples of any sample type as four float lanes, exact three-sample reads
// for the last tap of three-element pixels, and the stores of three floats.
// Internal linkage: each tier's objects keep their own copies.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

template <typename T>
inline T LoadScalar(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void StoreScalar(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

inline __m128i LoadLow32(const void* p) { return _mm_cvtsi32_si128(LoadScalar<int32_t>(p)); }

inline __m128i LoadLow64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

// Four consecutive samples, widened exactly to float lanes.
inline __m128 Load4(const uint8_t* p) {
  const __m128i z = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(LoadLow32(p), z), z));
}
inline __m128 Load4(const uint16_t* p) {
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(LoadLow64(p), _mm_setzero_si128()));
}
inline __m128 Load4(const int16_t* p) {
  const __m128i v = LoadLow64(p);
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
inline __m128 Load4(const float* p) { return _mm_loadu_ps(p); }

// Exactly three samples (the fourth lane 0): nothing past p[2] is read.
inline __m128 Load3(const uint8_t* p) {
  const int32_t v = LoadScalar<uint16_t>(p) | (int32_t{p[2]} << 16);
  const __m128i z = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z));
}
inline __m128 Load3(const uint16_t* p) {
  const __m128i v = _mm_insert_epi16(LoadLow32(p), p[2], 2);
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}
inline __m128 Load3(const int16_t* p) {
  const __m128i v = _mm_insert_epi16(LoadLow32(p), static_cast<uint16_t>(p[2]), 2);
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
inline __m128 Load3(const float* p) {
  const __m128 lo = _mm_castsi128_ps(LoadLow64(p));
  return _mm_movelh_ps(lo, _mm_load_ss(p + 2));
}

// Lanes 0 to 2 as three floats, any alignment.
inline void Store3(float* p, __m128 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
  _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

inline __m128 Broadcast(float v) { return _mm_set1_ps(v); }

}  // namespace
