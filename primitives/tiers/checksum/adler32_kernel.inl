// The Adler-32 kernel and entry of one tier build, compiled once per tier
// file with ZT_CHECKSUM_TIER set. Everything but the entry has internal
// linkage, so no tier shares code built with another tier's flags.
#include <emmintrin.h>

#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/checksum/checksum_tiers.h"

#define ZT_CHECKSUM_T(name) ZT_TIER_NAME(name, ZT_CHECKSUM_TIER)

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_CHECKSUM_ADLER32 ZT_CHECKSUM_T(checksum_adler32)
namespace ZT_NS_CHECKSUM_ADLER32 {
namespace {

constexpr uint32_t kAdlerBase = 65521;
// Blocks of 16 bytes between reductions: 346 keep every 32-bit sum below
// 2^32 even from unreduced halves of 65535 after 15 alignment bytes.
constexpr int32_t kBlocksPerRun = 346;
// Below this length the bytes are summed one at a time.
constexpr int32_t kVectorThreshold = 31;

// Per block of bytes d0..d15: B gains 16 x A plus the sum of (16 - i) x di.
alignas(16) const int16_t kWeightsLow[8] = {16, 15, 14, 13, 12, 11, 10, 9};
alignas(16) const int16_t kWeightsHigh[8] = {8, 7, 6, 5, 4, 3, 2, 1};

uint32_t HorizontalSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// Blocks of 16 aligned bytes from (a, b); the sums come back unreduced.
void SumBlocks(const uint8_t* data, int32_t blocks, uint32_t& a, uint32_t& b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLow = _mm_load_si128(reinterpret_cast<const __m128i*>(kWeightsLow));
  const __m128i weightsHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(kWeightsHigh));
  __m128i sumA = _mm_cvtsi32_si128(static_cast<int32_t>(a));
  __m128i sumB = _mm_cvtsi32_si128(static_cast<int32_t>(b));
  for (int32_t k = 0; k < blocks; ++k, data += 16) {
    const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(data));
    sumB = _mm_add_epi32(sumB, _mm_slli_epi32(sumA, 4));
    sumA = _mm_add_epi32(sumA, _mm_sad_epu8(bytes, zero));
    sumB = _mm_add_epi32(sumB, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
    sumB = _mm_add_epi32(sumB, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
  }
  a = HorizontalSum(sumA);
  b = HorizontalSum(sumB);
}

void ZT_CHECKSUM_T(Adler32Kernel)(const uint8_t* data, int32_t length, uint32_t* value) {
  uint32_t a = *value & 0xFFFFu, b = *value >> 16;
  int32_t i = 0;
  if (length >= kVectorThreshold) {
    for (; (reinterpret_cast<uintptr_t>(data + i) & 15) != 0; ++i) {
      a += data[i];
      b += a;
    }
    int32_t blocks = (length - i) / 16;
    while (blocks > 0) {
      const int32_t run = blocks < kBlocksPerRun ? blocks : kBlocksPerRun;
      SumBlocks(data + i, run, a, b);
      a %= kAdlerBase;
      b %= kAdlerBase;
      i += run * 16;
      blocks -= run;
    }
  }
  for (; i < length; ++i) {
    a += data[i];
    b += a;
  }
  *value = (b % kAdlerBase) << 16 | (a % kAdlerBase);
}

}  // namespace
}  // namespace ZT_NS_CHECKSUM_ADLER32

PrimitiveStatus ZT_CHECKSUM_T(ComputeAdler32)(const uint8_t* data, int32_t length, uint32_t* value) {
  if (!value) return StatusNullPointer;
  if (!data) {
    *value = 1;
    return StatusOk;
  }
  // An empty input leaves the value as it was, unreduced, as tier 0 does.
  if (length < 1) return StatusOk;
  ZT_CHECKSUM_T(checksum_adler32)::ZT_CHECKSUM_T(Adler32Kernel)(data, length, value);
  return StatusOk;
}
#undef ZT_NS_CHECKSUM_ADLER32
