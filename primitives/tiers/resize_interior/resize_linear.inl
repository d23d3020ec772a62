// Bilinear interior kernels of one tier (ZT_RSZ_TIER) with their row passes.
// The 8-bit passes keep the horizontal result in Q6 (sample x 64) and blend
// with signed 16 x 16 -> 32-bit multiply-adds; the 16-bit passes keep whole
// samples; the float passes compute a + (b - a) t across and u (1 - w) + l w
// down in single precision. Integer results equal the plain formulas of
// every other tier bit for bit.
#include <cstddef>
#include <utility>

#include "primitives/tiers/resize_interior/resize_interior_tiers.h"
#include "primitives/tiers/resize_interior/resize_interior_vectors.h"

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_RESIZE_LINEAR ZT_RSZ_T(resize_linear)
namespace ZT_NS_RESIZE_LINEAR {
namespace {

// ---- 8-bit samples -------------------------------------------------------

// The 8 bytes at p (a tap pixel of four and its right partner) as 16-bit
// pairs (a0, b0, a1, b1, a2, b2, a3, b3).
inline __m128i TapPairsU8Ch4(const uint8_t* p) {
  const __m128i v = _mm_unpacklo_epi8(LoadLow64(p), _mm_setzero_si128());
  return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
}

// Three-byte pixels: exactly bytes p[0] .. p[5], as (a0, b0, a1, b1, a2, b2, -, -).
inline __m128i TapPairsU8Ch3Tight(const uint8_t* p) {
  __m128i v = _mm_insert_epi16(LoadLow32(p), LoadScalar<uint16_t>(p + 4), 2);
  v = _mm_unpacklo_epi8(v, _mm_setzero_si128());
  return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 6));
}

// (wL a + wR b + 128) >> 8 per pair, in 32-bit lanes.
inline __m128i BlendQ6(__m128i pairs, __m128i weights) {
  return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(128)), 8);
}

inline __m128i PairWeight(const uint16_t* w) { return _mm_set1_epi32(LoadScalar<int32_t>(w)); }

inline void Store3x16(uint16_t* p, __m128i v) {
  StoreScalar<int32_t>(p, _mm_cvtsi128_si32(v));
  StoreScalar<uint16_t>(p + 2, static_cast<uint16_t>(_mm_extract_epi16(v, 2)));
}

void LinearHorizontalPassU8Ch4(const uint8_t* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                               const uint16_t* columnWeights, uint16_t* rowBuffer) {
  int32_t x = 0;
  for (; x + 2 <= dstWidth; x += 2) {
    const __m128i r0 = BlendQ6(TapPairsU8Ch4(srcRow + columnOffsets[x]), PairWeight(columnWeights + 2 * x));
    const __m128i r1 = BlendQ6(TapPairsU8Ch4(srcRow + columnOffsets[x + 1]), PairWeight(columnWeights + 2 * x + 2));
    _mm_store_si128(reinterpret_cast<__m128i*>(rowBuffer + 4 * x), _mm_packs_epi32(r0, r1));
  }
  if (x < dstWidth) {
    const __m128i r = BlendQ6(TapPairsU8Ch4(srcRow + columnOffsets[x]), PairWeight(columnWeights + 2 * x));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rowBuffer + 4 * x), _mm_packs_epi32(r, r));
  }
}

// Tap distance 4 (three channels of four-byte pixels) or, for any other
// pixelChannels, 3.
void LinearHorizontalPassU8Ch3(const uint8_t* srcRow, int32_t dstWidth, int32_t pixelChannels,
                               const int32_t* columnOffsets, const uint16_t* columnWeights, uint16_t* rowBuffer) {
  auto taps = [&](int32_t x) {
    const uint8_t* p = srcRow + columnOffsets[x];
    return pixelChannels == 4 ? TapPairsU8Ch4(p) : TapPairsU8Ch3Tight(p);
  };
  int32_t x = 0;
  for (; x + 2 <= dstWidth; x += 2) {
    const __m128i r0 = BlendQ6(taps(x), PairWeight(columnWeights + 2 * x));
    const __m128i r1 = BlendQ6(taps(x + 1), PairWeight(columnWeights + 2 * x + 2));
    const __m128i r = _mm_packs_epi32(r0, r1);
    Store3x16(rowBuffer + 3 * x, r);
    Store3x16(rowBuffer + 3 * x + 3, _mm_srli_si128(r, 8));
  }
  if (x < dstWidth) {
    const __m128i r = BlendQ6(taps(x), PairWeight(columnWeights + 2 * x));
    Store3x16(rowBuffer + 3 * x, _mm_packs_epi32(r, r));
  }
}

// The two taps of columns x .. x + 3 of a plane as pairs (a0, b0, ..., a3, b3).
inline __m128i TapPairsU8Ch1(const uint8_t* s, int32_t o0, int32_t o1, int32_t o2, int32_t o3) {
  const uint32_t lo = uint32_t{LoadScalar<uint16_t>(s + o0)} | uint32_t{LoadScalar<uint16_t>(s + o1)} << 16;
  const uint32_t hi = uint32_t{LoadScalar<uint16_t>(s + o2)} | uint32_t{LoadScalar<uint16_t>(s + o3)} << 16;
  const __m128i v =
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(lo)), _mm_cvtsi32_si128(static_cast<int32_t>(hi)));
  return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

void LinearHorizontalPassU8Ch1(const uint8_t* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                               const uint16_t* columnWeights, uint16_t* rowBuffer) {
  const int32_t* o = columnOffsets;
  const uint16_t* w = columnWeights;
  auto four = [&](int32_t x) {
    return BlendQ6(TapPairsU8Ch1(srcRow, o[x], o[x + 1], o[x + 2], o[x + 3]),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * x)));
  };
  int32_t x = 0;
  for (; x + 8 <= dstWidth; x += 8)
    _mm_store_si128(reinterpret_cast<__m128i*>(rowBuffer + x), _mm_packs_epi32(four(x), four(x + 4)));
  if (dstWidth - x >= 4) {
    const __m128i r = four(x);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rowBuffer + x), _mm_packs_epi32(r, r));
    x += 4;
  }
  if (dstWidth - x >= 2) {
    const __m128i r = BlendQ6(TapPairsU8Ch1(srcRow, o[x], o[x + 1], o[x], o[x + 1]), LoadLow64(w + 2 * x));
    StoreScalar<int32_t>(rowBuffer + x, _mm_cvtsi128_si32(_mm_packs_epi32(r, r)));
    x += 2;
  }
  if (x < dstWidth) {
    const __m128i r = BlendQ6(TapPairsU8Ch1(srcRow, o[x], o[x], o[x], o[x]), LoadLow32(w + 2 * x));
    rowBuffer[x] = static_cast<uint16_t>(_mm_cvtsi128_si32(r));
  }
}

// (u (16384 - w) + l w + 2^19) >> 20 for eight elements, as 16-bit lanes.
inline __m128i BlendRowsU8(__m128i u, __m128i l, __m128i weights) {
  const __m128i bias = _mm_set1_epi32(524288);
  const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, l), weights), bias), 20);
  const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, l), weights), bias), 20);
  return _mm_packs_epi32(lo, hi);
}

inline __m128i RowPairWeight(int32_t w) {
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w) << 16) | static_cast<uint32_t>(16384 - w)));
}

template <bool Aligned>
void VerticalU8Blocks(uint8_t* d, int32_t& i, int32_t count, const uint16_t* u, const uint16_t* l, __m128i wv) {
  auto load = [](const uint16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](uint8_t* p, __m128i v) {
    if constexpr (Aligned)
      _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  };
  for (; i + 32 <= count; i += 32) {
    const __m128i a = BlendRowsU8(load(u + i), load(l + i), wv);
    const __m128i b = BlendRowsU8(load(u + i + 8), load(l + i + 8), wv);
    const __m128i c = BlendRowsU8(load(u + i + 16), load(l + i + 16), wv);
    const __m128i e = BlendRowsU8(load(u + i + 24), load(l + i + 24), wv);
    store(d + i, _mm_packus_epi16(a, b));
    store(d + i + 16, _mm_packus_epi16(c, e));
  }
  if (count - i >= 16) {
    const __m128i a = BlendRowsU8(load(u + i), load(l + i), wv);
    const __m128i b = BlendRowsU8(load(u + i + 8), load(l + i + 8), wv);
    store(d + i, _mm_packus_epi16(a, b));
    i += 16;
  }
}

void LinearVerticalPassU8(uint8_t* dstRow, int32_t count, int32_t rowWeight, const uint16_t* upperRow,
                          const uint16_t* lowerRow) {
  alignas(16) const __m128i wv = RowPairWeight(rowWeight);
  const uint16_t* u = upperRow;
  const uint16_t* l = lowerRow;
  int32_t i = 0;
  if ((reinterpret_cast<uintptr_t>(dstRow) & 15) == 0)
    VerticalU8Blocks<true>(dstRow, i, count, u, l, wv);
  else
    VerticalU8Blocks<false>(dstRow, i, count, u, l, wv);
  if (count - i >= 8) {
    const __m128i r = BlendRowsU8(_mm_load_si128(reinterpret_cast<const __m128i*>(u + i)),
                                  _mm_load_si128(reinterpret_cast<const __m128i*>(l + i)), wv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + i), _mm_packus_epi16(r, r));
    i += 8;
  }
  if (count - i >= 4) {
    const __m128i r = BlendRowsU8(LoadLow64(u + i), LoadLow64(l + i), wv);
    StoreScalar<int32_t>(dstRow + i, _mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
    i += 4;
  }
  if (count - i >= 2) {
    const __m128i r = BlendRowsU8(LoadLow32(u + i), LoadLow32(l + i), wv);
    StoreScalar<uint16_t>(dstRow + i, static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r))));
    i += 2;
  }
  if (i < count) {
    const __m128i r = BlendRowsU8(_mm_cvtsi32_si128(u[i]), _mm_cvtsi32_si128(l[i]), wv);
    dstRow[i] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
  }
}

// Byte 3 of every four-byte pixel comes from the destination as it was.
inline __m128i KeepFourthByte(__m128i results, __m128i old) {
  const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(fourth, results), _mm_and_si128(fourth, old));
}

// Four buffered elements per pixel from each row (the fourth belongs to the
// next pixel, or lies one past the row for the last one).
void LinearVerticalPassU8Ch3of4(uint8_t* dstRow, int32_t dstWidth, int32_t rowWeight, const uint16_t* upperRow,
                                const uint16_t* lowerRow) {
  alignas(16) const __m128i wv = RowPairWeight(rowWeight);
  auto two = [&](int32_t q) {
    const __m128i u = _mm_unpacklo_epi64(LoadLow64(upperRow + 3 * q), LoadLow64(upperRow + 3 * q + 3));
    const __m128i l = _mm_unpacklo_epi64(LoadLow64(lowerRow + 3 * q), LoadLow64(lowerRow + 3 * q + 3));
    const __m128i r = BlendRowsU8(u, l, wv);
    uint8_t* d = dstRow + 4 * q;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), KeepFourthByte(_mm_packus_epi16(r, r), LoadLow64(d)));
  };
  int32_t q = 0;
  for (; q + 4 <= dstWidth; q += 4) {
    two(q);
    two(q + 2);
  }
  if (dstWidth - q >= 2) {
    two(q);
    q += 2;
  }
  if (q < dstWidth) {
    const __m128i r = BlendRowsU8(LoadLow64(upperRow + 3 * q), LoadLow64(lowerRow + 3 * q), wv);
    uint8_t* d = dstRow + 4 * q;
    StoreScalar<int32_t>(d, _mm_cvtsi128_si32(KeepFourthByte(_mm_packus_epi16(r, r), LoadLow32(d))));
  }
}

// ---- 16-bit samples ------------------------------------------------------

// The low 16 bits of each 32-bit lane of a and b, as eight 16-bit lanes.
inline __m128i PackLow16(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// wa a + wb b + 8192 >> 14 of four (a, b) pairs against four (wa, wb) pairs.
template <bool Signed>
inline __m128i BlendPairs16(__m128i pairs, __m128i weights) {
  const __m128i bias = _mm_set1_epi32(8192);
  if constexpr (Signed) {
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), bias), 14);
  } else {
    const __m128i lo = _mm_mullo_epi16(pairs, weights);
    const __m128i hi = _mm_mulhi_epu16(pairs, weights);
    const __m128 p0 = _mm_castsi128_ps(_mm_unpacklo_epi16(lo, hi));
    const __m128 p1 = _mm_castsi128_ps(_mm_unpackhi_epi16(lo, hi));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), bias), 14);
  }
}

inline uint16_t BlendScalarU16(uint16_t a, uint16_t b, uint16_t wa, uint16_t wb) {
  return static_cast<uint16_t>((uint32_t{wa} * a + uint32_t{wb} * b + 8192u) >> 14);
}

template <typename E>
inline __m128i TapPairs16Ch1(const E* s, int32_t o0, int32_t o1, int32_t o2, int32_t o3) {
  return _mm_set_epi32(LoadScalar<int32_t>(s + o3), LoadScalar<int32_t>(s + o2), LoadScalar<int32_t>(s + o1),
                       LoadScalar<int32_t>(s + o0));
}

// Two tap pixels of four elements p and p + 4 as pairs.
template <typename E>
inline __m128i TapPairs16Ch4(const E* p) {
  return _mm_unpacklo_epi16(LoadLow64(p), LoadLow64(p + 4));
}

// Three-element pixels: exactly p[0] .. p[5], as (a0, b0, a1, b1, a2, b2, -, -).
template <typename E>
inline __m128i TapPairs16Ch3Tight(const E* p) {
  const __m128i a = LoadLow64(p);
  const __m128i b = _mm_or_si128(_mm_srli_si128(a, 6), _mm_slli_si128(LoadLow32(p + 4), 2));
  return _mm_unpacklo_epi16(a, b);
}

template <typename E, bool Signed>
void LinearHorizontalPass16Ch1(const E* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                               const uint16_t* columnWeights, E* rowBuffer) {
  const int32_t* o = columnOffsets;
  const uint16_t* w = columnWeights;
  auto four = [&](int32_t x) {
    return BlendPairs16<Signed>(TapPairs16Ch1(srcRow, o[x], o[x + 1], o[x + 2], o[x + 3]),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * x)));
  };
  int32_t x = 0;
  for (; x + 8 <= dstWidth; x += 8)
    _mm_store_si128(reinterpret_cast<__m128i*>(rowBuffer + x), PackLow16(four(x), four(x + 4)));
  if (dstWidth - x >= 4) {
    const __m128i r = four(x);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rowBuffer + x), PackLow16(r, r));
    x += 4;
  }
  if (dstWidth - x >= 2) {
    const __m128i r = BlendPairs16<Signed>(TapPairs16Ch1(srcRow, o[x], o[x + 1], o[x], o[x + 1]), LoadLow64(w + 2 * x));
    StoreScalar<int32_t>(rowBuffer + x, _mm_cvtsi128_si32(PackLow16(r, r)));
    x += 2;
  }
  if (x < dstWidth) {
    const __m128i r = BlendPairs16<Signed>(TapPairs16Ch1(srcRow, o[x], o[x], o[x], o[x]), LoadLow32(w + 2 * x));
    rowBuffer[x] = static_cast<E>(_mm_cvtsi128_si32(r));
  }
}

template <typename E, bool Signed>
void LinearHorizontalPass16Ch4(const E* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                               const uint16_t* columnWeights, E* rowBuffer) {
  auto one = [&](int32_t x) {
    return BlendPairs16<Signed>(TapPairs16Ch4(srcRow + columnOffsets[x]), PairWeight(columnWeights + 2 * x));
  };
  int32_t x = 0;
  for (; x + 2 <= dstWidth; x += 2)
    _mm_store_si128(reinterpret_cast<__m128i*>(rowBuffer + 4 * x), PackLow16(one(x), one(x + 1)));
  if (x < dstWidth) {
    const __m128i r = one(x);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rowBuffer + 4 * x), PackLow16(r, r));
  }
}

inline void Store3x16(int16_t* p, __m128i v) { Store3x16(reinterpret_cast<uint16_t*>(p), v); }

// Signed three-channel pass: two pixels a step, one loop per tap distance.
void LinearHorizontalPassS16Ch3(const int16_t* srcRow, int32_t dstWidth, int32_t pixelChannels,
                                const int32_t* columnOffsets, const uint16_t* columnWeights, int16_t* rowBuffer) {
  auto run = [&](auto taps) {
    auto one = [&](int32_t x) {
      return BlendPairs16<true>(taps(srcRow + columnOffsets[x]), PairWeight(columnWeights + 2 * x));
    };
    int32_t x = 0;
    for (; x + 2 <= dstWidth; x += 2) {
      const __m128i r = PackLow16(one(x), one(x + 1));
      Store3x16(rowBuffer + 3 * x, r);
      Store3x16(rowBuffer + 3 * x + 3, _mm_srli_si128(r, 8));
    }
    if (x < dstWidth) {
      const __m128i r = one(x);
      Store3x16(rowBuffer + 3 * x, PackLow16(r, r));
    }
  };
  if (pixelChannels == 4)
    run([](const int16_t* p) { return TapPairs16Ch4(p); });
  else
    run([](const int16_t* p) { return TapPairs16Ch3Tight(p); });
}

// Unsigned three-channel pass: scalar, the right tap pixelChannels elements
// after the left one. Tier 2 takes two pixels a step.
void LinearHorizontalPassU16Ch3(const uint16_t* srcRow, int32_t dstWidth, int32_t pixelChannels,
                                const int32_t* columnOffsets, const uint16_t* columnWeights, uint16_t* rowBuffer) {
  auto one = [&](int32_t x) {
    const uint16_t* a = srcRow + columnOffsets[x];
    const uint16_t* b = a + pixelChannels;
    const uint16_t wa = columnWeights[2 * x], wb = columnWeights[2 * x + 1];
    for (int c = 0; c < 3; ++c) rowBuffer[3 * x + c] = BlendScalarU16(a[c], b[c], wa, wb);
  };
#if ZT_RSZ_TIER == 1
  for (int32_t x = 0; x < dstWidth; ++x) one(x);
#else
  int32_t x = 0;
  for (; x + 2 <= dstWidth; x += 2) {
    one(x);
    one(x + 1);
  }
  if (x < dstWidth) one(x);
#endif
}

// u (16384 - w) + l w + 8192 >> 14 for eight elements, as 16-bit lanes.
template <bool Signed>
inline __m128i BlendRows16(__m128i u, __m128i l, int32_t w) {
  if constexpr (Signed) {
    const __m128i wv = RowPairWeight(w);
    const __m128i bias = _mm_set1_epi32(8192);
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(u, l), wv), bias), 14);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(u, l), wv), bias), 14);
    return PackLow16(lo, hi);
  } else {
    const __m128i wu = _mm_set1_epi16(static_cast<int16_t>(16384 - w));
    const __m128i wl = _mm_set1_epi16(static_cast<int16_t>(w));
    const __m128i ulo = _mm_mullo_epi16(u, wu), uhi = _mm_mulhi_epu16(u, wu);
    const __m128i llo = _mm_mullo_epi16(l, wl), lhi = _mm_mulhi_epu16(l, wl);
    const __m128i bias = _mm_set1_epi32(8192);
    const __m128i s0 = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(ulo, uhi), _mm_unpacklo_epi16(llo, lhi)), bias);
    const __m128i s1 = _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(ulo, uhi), _mm_unpackhi_epi16(llo, lhi)), bias);
    return PackLow16(_mm_srli_epi32(s0, 14), _mm_srli_epi32(s1, 14));
  }
}

template <typename E, bool Signed>
void LinearVerticalPass16(E* dstRow, int32_t count, int32_t rowWeight, const E* upperRow, const E* lowerRow) {
  auto load = [](const E* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
  int32_t i = 0;
  if ((reinterpret_cast<uintptr_t>(dstRow) & 15) == 0) {
    for (; i + 8 <= count; i += 8)
      _mm_store_si128(reinterpret_cast<__m128i*>(dstRow + i),
                      BlendRows16<Signed>(load(upperRow + i), load(lowerRow + i), rowWeight));
  } else {
    for (; i + 8 <= count; i += 8)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + i),
                       BlendRows16<Signed>(load(upperRow + i), load(lowerRow + i), rowWeight));
  }
  if (count - i >= 4) {
    const __m128i r = BlendRows16<Signed>(LoadLow64(upperRow + i), LoadLow64(lowerRow + i), rowWeight);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dstRow + i), r);
    i += 4;
  }
  if (count - i >= 2) {
    const __m128i r = BlendRows16<Signed>(LoadLow32(upperRow + i), LoadLow32(lowerRow + i), rowWeight);
    StoreScalar<int32_t>(dstRow + i, _mm_cvtsi128_si32(r));
    i += 2;
  }
  if (i < count) {
    const __m128i r = BlendRows16<Signed>(_mm_cvtsi32_si128(static_cast<uint16_t>(upperRow[i])),
                                          _mm_cvtsi32_si128(static_cast<uint16_t>(lowerRow[i])), rowWeight);
    dstRow[i] = static_cast<E>(_mm_cvtsi128_si32(r));
  }
}

// Element 3 of every four-element pixel comes from the destination as it was.
inline __m128i KeepFourthElement(__m128i results, __m128i old) {
  const __m128i fourth = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  return _mm_or_si128(_mm_andnot_si128(fourth, results), _mm_and_si128(fourth, old));
}

template <typename E, bool Signed>
void LinearVerticalPass16Ch3of4(E* dstRow, int32_t dstWidth, int32_t rowWeight, const E* upperRow, const E* lowerRow) {
  int32_t q = 0;
  for (; q + 2 <= dstWidth; q += 2) {
    const __m128i u = _mm_unpacklo_epi64(LoadLow64(upperRow + 3 * q), LoadLow64(upperRow + 3 * q + 3));
    const __m128i l = _mm_unpacklo_epi64(LoadLow64(lowerRow + 3 * q), LoadLow64(lowerRow + 3 * q + 3));
    E* d = dstRow + 4 * q;
    const __m128i old = _mm_unpacklo_epi64(LoadLow64(d), LoadLow64(d + 4));
    const __m128i r = KeepFourthElement(BlendRows16<Signed>(u, l, rowWeight), old);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), r);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 4), _mm_unpackhi_epi64(r, r));
  }
  if (q < dstWidth) {
    const __m128i r = BlendRows16<Signed>(LoadLow64(upperRow + 3 * q), LoadLow64(lowerRow + 3 * q), rowWeight);
    Store3x16(reinterpret_cast<uint16_t*>(dstRow + 4 * q), r);
  }
}

// ---- float samples -------------------------------------------------------

inline float LerpAcross(float a, float b, float t) {
  const float d = b - a;
  const float p = d * t;
  return a + p;
}

void LinearHorizontalPassF32Ch1(const float* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                                const float* columnWeights, float* rowBuffer) {
  const int32_t* o = columnOffsets;
  // Columns x .. x + 3: each column's two taps as one 8-byte load.
  auto four = [&](int32_t x) {
    const __m128 p01 =
        _mm_loadh_pi(_mm_castsi128_ps(LoadLow64(srcRow + o[x])), reinterpret_cast<const __m64*>(srcRow + o[x + 1]));
    const __m128 p23 =
        _mm_loadh_pi(_mm_castsi128_ps(LoadLow64(srcRow + o[x + 2])), reinterpret_cast<const __m64*>(srcRow + o[x + 3]));
    const __m128 a = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 t = _mm_loadh_pi(_mm_castsi128_ps(LoadLow64(columnWeights + x)),
                                  reinterpret_cast<const __m64*>(columnWeights + x + 2));
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t));
  };
  int32_t x = 0;
  for (; x + 8 <= dstWidth; x += 8) {
    _mm_store_ps(rowBuffer + x, four(x));
    _mm_store_ps(rowBuffer + x + 4, four(x + 4));
  }
  if (dstWidth - x >= 4) {
    _mm_store_ps(rowBuffer + x, four(x));
    x += 4;
  }
  for (; x < dstWidth; ++x) rowBuffer[x] = LerpAcross(srcRow[o[x]], srcRow[o[x] + 1], columnWeights[x]);
}

void LinearVerticalPassF32(float* dstRow, int32_t count, float rowWeight, const float* upperRow,
                           const float* lowerRow) {
  const float v = 1.0f - rowWeight;
  const __m128 vv = _mm_set1_ps(v), wv = _mm_set1_ps(rowWeight);
  auto four = [&](int32_t i) {
    return _mm_add_ps(_mm_mul_ps(_mm_load_ps(upperRow + i), vv), _mm_mul_ps(_mm_load_ps(lowerRow + i), wv));
  };
  int32_t i = 0;
  if ((reinterpret_cast<uintptr_t>(dstRow) & 15) == 0) {
    for (; i + 8 <= count; i += 8) {
      _mm_store_ps(dstRow + i, four(i));
      _mm_store_ps(dstRow + i + 4, four(i + 4));
    }
    if (count - i >= 4) {
      _mm_store_ps(dstRow + i, four(i));
      i += 4;
    }
  } else {
    for (; i + 8 <= count; i += 8) {
      _mm_storeu_ps(dstRow + i, four(i));
      _mm_storeu_ps(dstRow + i + 4, four(i + 4));
    }
    if (count - i >= 4) {
      _mm_storeu_ps(dstRow + i, four(i));
      i += 4;
    }
  }
  for (; i < count; ++i) dstRow[i] = upperRow[i] * v + lowerRow[i] * rowWeight;
}

void LinearVerticalPassF32Ch3of4(float* dstRow, int32_t dstWidth, float rowWeight, const float* upperRow,
                                 const float* lowerRow) {
  const float v = 1.0f - rowWeight;
  for (int32_t q = 0; q < dstWidth; ++q)
    for (int c = 0; c < 3; ++c) dstRow[4 * q + c] = upperRow[3 * q + c] * v + lowerRow[3 * q + c] * rowWeight;
}

}  // namespace
}  // namespace ZT_NS_RESIZE_LINEAR

#if ZT_RSZ_TIER == 1
// The float Ch4 and Ch3 passes serve both tiers.
void LinearHorizontalPassF32Ch4_T1to2(const float* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                                      const float* columnWeights, float* rowBuffer) {
  for (int32_t x = 0; x < dstWidth; ++x) {
    const float* a = srcRow + columnOffsets[x];
    const __m128 va = _mm_loadu_ps(a);
    const __m128 d = _mm_sub_ps(_mm_loadu_ps(a + 4), va);
    _mm_storeu_ps(rowBuffer + 4 * x, _mm_add_ps(va, _mm_mul_ps(d, _mm_set1_ps(columnWeights[x]))));
  }
}

void LinearHorizontalPassF32Ch3_T1to2(const float* srcRow, int32_t dstWidth, int32_t pixelChannels,
                                      const int32_t* columnOffsets, const float* columnWeights, float* rowBuffer) {
  for (int32_t x = 0; x < dstWidth; ++x) {
    const float* a = srcRow + columnOffsets[x];
    const float t = columnWeights[x];
    for (int c = 0; c < 3; ++c)
      rowBuffer[3 * x + c] = ZT_RSZ_T(resize_linear)::LerpAcross(a[c], a[pixelChannels + c], t);
  }
}
#else
void LinearHorizontalPassF32Ch4_T1to2(const float* srcRow, int32_t dstWidth, const int32_t* columnOffsets,
                                      const float* columnWeights, float* rowBuffer);
void LinearHorizontalPassF32Ch3_T1to2(const float* srcRow, int32_t dstWidth, int32_t pixelChannels,
                                      const int32_t* columnOffsets, const float* columnWeights, float* rowBuffer);
#endif

namespace ZT_NS_RESIZE_LINEAR {
namespace {

// The passes of one sample type, by layout.
struct PassesU8 {
  using Sample = uint8_t;
  using Work = uint16_t;
  using ColumnWeight = uint16_t;
  static int32_t RowWeight(const void* w, int32_t y) { return static_cast<const uint16_t*>(w)[y]; }
  static constexpr auto Ch1 = LinearHorizontalPassU8Ch1;
  static constexpr auto Ch3 = LinearHorizontalPassU8Ch3;
  static constexpr auto Ch4 = LinearHorizontalPassU8Ch4;
  static constexpr auto Vertical = LinearVerticalPassU8;
  static constexpr auto VerticalCh3of4 = LinearVerticalPassU8Ch3of4;
};

struct PassesU16 {
  using Sample = uint16_t;
  using Work = uint16_t;
  using ColumnWeight = uint16_t;
  static int32_t RowWeight(const void* w, int32_t y) { return static_cast<const uint16_t*>(w)[y]; }
  static constexpr auto Ch1 = LinearHorizontalPass16Ch1<uint16_t, false>;
  static constexpr auto Ch3 = LinearHorizontalPassU16Ch3;
  static constexpr auto Ch4 = LinearHorizontalPass16Ch4<uint16_t, false>;
  static constexpr auto Vertical = LinearVerticalPass16<uint16_t, false>;
  static constexpr auto VerticalCh3of4 = LinearVerticalPass16Ch3of4<uint16_t, false>;
};

struct PassesS16 {
  using Sample = int16_t;
  using Work = int16_t;
  using ColumnWeight = uint16_t;
  static int32_t RowWeight(const void* w, int32_t y) { return static_cast<const int16_t*>(w)[y]; }
  static constexpr auto Ch1 = LinearHorizontalPass16Ch1<int16_t, true>;
  static constexpr auto Ch3 = LinearHorizontalPassS16Ch3;
  static constexpr auto Ch4 = LinearHorizontalPass16Ch4<int16_t, true>;
  static constexpr auto Vertical = LinearVerticalPass16<int16_t, true>;
  static constexpr auto VerticalCh3of4 = LinearVerticalPass16Ch3of4<int16_t, true>;
};

struct PassesF32 {
  using Sample = float;
  using Work = float;
  using ColumnWeight = float;
  static float RowWeight(const void* w, int32_t y) { return static_cast<const float*>(w)[y]; }
  static constexpr auto Ch1 = LinearHorizontalPassF32Ch1;
  static constexpr auto Ch3 = LinearHorizontalPassF32Ch3_T1to2;
  static constexpr auto Ch4 = LinearHorizontalPassF32Ch4_T1to2;
  static constexpr auto Vertical = LinearVerticalPassF32;
  static constexpr auto VerticalCh3of4 = LinearVerticalPassF32Ch3of4;
};

// The ring of two work rows: a destination row that keeps its source pair
// filters nothing, one that moves by one row filters one, a longer move two.
template <typename P>
void LinearRows(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t width, int32_t height,
                const int32_t* rowOffsets, const int32_t* columnOffsets, const void* rowWeights,
                const void* columnWeights, void* rowBufferA, void* rowBufferB, int32_t pixelStride, int32_t channels,
                bool plane) {
  using Sample = typename P::Sample;
  using Work = typename P::Work;
  const Sample* s = static_cast<const Sample*>(src);
  Sample* d = static_cast<Sample*>(dst);
  const auto* cw = static_cast<const typename P::ColumnWeight*>(columnWeights);
  Work* upper = static_cast<Work*>(rowBufferA);
  Work* lower = static_cast<Work*>(rowBufferB);
  auto filter = [&](int32_t offset, Work* out) {
    const Sample* row = s + offset;
    if (plane)
      P::Ch1(row, width, columnOffsets, cw, out);
    else if (channels == 3)
      P::Ch3(row, width, pixelStride, columnOffsets, cw, out);
    else
      P::Ch4(row, width, columnOffsets, cw, out);
  };

  filter(rowOffsets[0], lower);
  int32_t last = srcStep > 0 ? rowOffsets[0] - 1 : rowOffsets[0] + 1;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t off = rowOffsets[y];
    if (srcStep > 0 ? off > last : off < last) {
      std::swap(upper, lower);
      filter(off + srcStep, lower);
      if (srcStep > 0 ? off > last + srcStep : off < last + srcStep) filter(off, upper);
      last = off;
    }
    Sample* out = d + static_cast<ptrdiff_t>(y) * dstStep;
    const auto w = P::RowWeight(rowWeights, y);
    if (plane)
      P::Vertical(out, width, w, upper, lower);
    else if (pixelStride == channels)
      P::Vertical(out, width * channels, w, upper, lower);
    else
      P::VerticalCh3of4(out, width, w, upper, lower);
  }
}

}  // namespace
}  // namespace ZT_NS_RESIZE_LINEAR

#define ZT_RSZ_LINEAR_MEMBERS(Type)                                                                                  \
  ZT_DECLARE_LINEAR_PACKED(ZT_RSZ_T(ResizeLinearRowsPacked##Type)) {                                                 \
    ZT_RSZ_T(resize_linear)::LinearRows<ZT_RSZ_T(resize_linear)::Passes##Type>(                                      \
        src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, rowBufferA, \
        rowBufferB, pixelStride, channels, false);                                                                   \
  }                                                                                                                  \
  ZT_DECLARE_LINEAR_PLANE(ZT_RSZ_T(ResizeLinearRowsPlane##Type)) {                                                   \
    ZT_RSZ_T(resize_linear)::LinearRows<ZT_RSZ_T(resize_linear)::Passes##Type>(                                      \
        src, dst, srcStep, dstStep, width, height, rowOffsets, columnOffsets, rowWeights, columnWeights, rowBufferA, \
        rowBufferB, 1, 1, true);                                                                                     \
  }

ZT_RSZ_LINEAR_MEMBERS(U8)
ZT_RSZ_LINEAR_MEMBERS(U16)
ZT_RSZ_LINEAR_MEMBERS(F32)
ZT_RSZ_LINEAR_MEMBERS(S16)
#undef ZT_RSZ_LINEAR_MEMBERS
#undef ZT_NS_RESIZE_LINEAR
