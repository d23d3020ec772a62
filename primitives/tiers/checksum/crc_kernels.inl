// The CRC-32C and CRC-32 kernels and entries of one tier build, compiled once
// per tier file with ZT_CHECKSUM_TIER set and ZT_CHECKSUM_CRC32C and
// ZT_CHECKSUM_CRC32 naming the entries the build serves. Table-driven integer
// code for short and middling runs, SSE2 exclusive-or folding for long ones;
// the tables belong to the build, with internal linkage.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "primitives/dispatch/tier_names.h"
#include "primitives/tiers/checksum/checksum_tiers.h"

#define ZT_CHECKSUM_T(name) ZT_TIER_NAME(name, ZT_CHECKSUM_TIER)

// The per-tier namespace by a plain name, which tools read as a namespace.
#define ZT_NS_CHECKSUM_CRC ZT_CHECKSUM_T(checksum_crc)
namespace ZT_NS_CHECKSUM_CRC {
namespace {

// Middling runs go as independent CRCs over interleaved 8-byte words
// ("braids"), so the lookups of one braid wait on no other; one step takes
// a block of one word per braid.
constexpr int kBraids = 6;
constexpr size_t kBraidBlockWords = kBraids;

// Table k of a polynomial is the register after byte n and k zero bytes, from
// register 0. slice holds tables 0 to 7 (slicing by 8); braid[k] is table
// 8 x kBraids - 1 - k, which carries byte k of a braid's word to where that
// braid's next word comes in, past the other braids' words of the block.
struct CrcTables {
  uint32_t slice[8][256];
  uint32_t braid[8][256];
};

constexpr CrcTables BuildTables(uint32_t polynomial) {
  CrcTables s{};
  uint32_t row[256]{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ polynomial : r >> 1;
    row[i] = r;
  }
  for (int k = 0; k < 8 * kBraids; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      if (k > 0) row[i] = (row[i] >> 8) ^ s.slice[0][row[i] & 0xFFu];
      if (k < 8) s.slice[k][i] = row[i];
      if (k >= 8 * kBraids - 8) s.braid[8 * kBraids - 1 - k][i] = row[i];
    }
  }
  return s;
}

constexpr uint32_t kCrc32cPolynomial = 0x82F63B78u;
constexpr uint32_t kCrc32Polynomial = 0xEDB88320u;
alignas(64) constexpr CrcTables kCrc32c = BuildTables(kCrc32cPolynomial);
alignas(64) constexpr CrcTables kCrc32 = BuildTables(kCrc32Polynomial);

// Long runs are folded. With y = x^128 (one 16-byte block), a polynomial
// y^R + y^e1 + ... + 1 that the generator divides lets a block be cleared by
// adding it onto the blocks R - e further on (e over the lower exponents, 0
// included) without changing the run's CRC. Clearing every block but the last
// R leaves those R blocks to the table code. Each block pulls the blocks that
// land on it, at the distances R - e, so the loop only loads, XORs and stores.
// The exponents come from a search over sums of powers of y; Holds checks
// them at compile time.
template <int Ring, int... Pulls>
struct FoldRule {
  static constexpr size_t kRing = Ring;
  // From about this length folding beats the braids, the R blocks left to them included.
  static constexpr size_t kMinLength = 24 * Ring;
  static_assert(((Pulls > 0 && Pulls <= Ring) && ...));

  // The cleared blocks at each distance, from the ring run that ends at `at`.
  static __m128i Pull(__m128i v, const __m128i* at) { return ((v = _mm_xor_si128(v, at[-Pulls])), ...); }
  // The same for block i of the last R: only distances above i reach a cleared block.
  static __m128i PullCleared(__m128i v, const __m128i* at, size_t i) {
    ((v = static_cast<size_t>(Pulls) > i ? _mm_xor_si128(v, at[-Pulls]) : v), ...);
    return v;
  }
  // The reflected remainder of x^(128 e) for every exponent adds up to zero.
  static constexpr bool Holds(uint32_t polynomial) {
    uint32_t sum = 0, power = 0x80000000u;  // x^0, reflected
    for (int e = 0; e <= Ring; ++e) {
      if (e == Ring || ((e == Ring - Pulls) || ...)) sum ^= power;
      for (int bit = 0; bit < 128; ++bit) power = (power & 1u) ? (power >> 1) ^ polynomial : power >> 1;
    }
    return sum == 0;
  }
};

// y^300 + y^155 + y^117 + y^89 + 1 and y^209 + y^144 + y^54 + y^39 + y^14 + 1.
// The Castagnoli generator has the factor x + 1, so only sums of an even
// number of powers can vanish: one pull more.
using Crc32Fold = FoldRule<300, 145, 183, 211, 300>;
using Crc32cFold = FoldRule<209, 65, 155, 170, 195, 209>;
static_assert(Crc32Fold::Holds(kCrc32Polynomial));
static_assert(Crc32cFold::Holds(kCrc32cPolynomial));

uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);  // x86 is little-endian
  return v;
}

uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint32_t CrcByte(const CrcTables& t, uint32_t c, uint8_t byte) { return (c >> 8) ^ t.slice[0][(c ^ byte) & 0xFFu]; }

// Eight bytes through the register at once, in two independent halves.
uint32_t Slice8(const CrcTables& t, uint64_t w) {
  const auto& s = t.slice;
  const uint32_t lo = static_cast<uint32_t>(w), hi = static_cast<uint32_t>(w >> 32);
  return ((s[7][lo & 0xFFu] ^ s[6][(lo >> 8) & 0xFFu]) ^ (s[5][(lo >> 16) & 0xFFu] ^ s[4][lo >> 24])) ^
         ((s[3][hi & 0xFFu] ^ s[2][(hi >> 8) & 0xFFu]) ^ (s[1][(hi >> 16) & 0xFFu] ^ s[0][hi >> 24]));
}

// One braid's word: its register meets the low half only, so three bytes of
// the high half are looked up straight from memory, which spares the integer
// units the shifts at no cost to the loads.
uint32_t BraidWord(const CrcTables& t, uint32_t c, const uint8_t* p) {
  const auto& b = t.braid;
  const uint32_t lo = c ^ LoadLe32(p), hi = LoadLe32(p + 4);
  return ((b[0][lo & 0xFFu] ^ b[1][(lo >> 8) & 0xFFu]) ^ (b[2][(lo >> 16) & 0xFFu] ^ b[3][lo >> 24])) ^
         ((b[4][p[4]] ^ b[5][p[5]]) ^ (b[6][p[6]] ^ b[7][hi >> 24]));
}

// `words` 8-byte words, at least two blocks of them, from 8-byte aligned data.
uint32_t BraidWords(const CrcTables& t, uint32_t c, const uint8_t* p, size_t words) {
  uint32_t braid[kBraids] = {c};
  const size_t blocks = words / kBraidBlockWords;
  for (size_t k = 1; k < blocks; ++k, p += 8 * kBraidBlockWords) {
#pragma GCC unroll 8
    for (int j = 0; j < kBraids; ++j) braid[j] = BraidWord(t, braid[j], p + 8 * j);
  }
  // The last block joins the braids: each word then carries the registers of
  // all the braids before it.
  c = 0;
  for (int j = 0; j < kBraids; ++j, p += 8) c = Slice8(t, LoadLe64(p) ^ (c ^ braid[j]));
  for (size_t k = blocks * kBraidBlockWords; k < words; ++k, p += 8) c = Slice8(t, LoadLe64(p) ^ c);
  return c;
}

// `blocks` 16-byte blocks, more than the ring, from 16-byte aligned data.
template <typename Rule>
uint32_t FoldBlocks(const CrcTables& t, uint32_t c, const uint8_t* data, size_t blocks) {
  constexpr size_t R = Rule::kRing;
  const __m128i* src = reinterpret_cast<const __m128i*>(data);
  const size_t cleared = blocks - R;
  // Block j's value sits at j mod R and again R further, so that every pull
  // reads the ring without wrapping; blocks before the first read as zero.
  alignas(16) __m128i ring[2 * R];
  std::memset(ring, 0, R * sizeof(__m128i));
  // The register enters as the run's first four bytes.
  ring[0] = ring[R] = _mm_xor_si128(_mm_load_si128(src), _mm_cvtsi32_si128(static_cast<int32_t>(c)));
  for (size_t k = 1, start = 0; k < cleared; start += R) {
    const size_t end = std::min(start + R, cleared);
    for (; k < end; ++k) {
      const size_t i = k - start;
      const __m128i v = Rule::Pull(_mm_load_si128(src + k), ring + i + R);
      ring[i] = v;
      ring[i + R] = v;
    }
  }
  // The last R blocks pull only cleared blocks. Block i of them takes the
  // place of cleared block cleared + i - R, which no later block pulls, so
  // they end up in order from ring + s.
  const size_t s = cleared % R;
  for (size_t i = 0; i < R; ++i) {
    ring[s + i] = Rule::PullCleared(_mm_load_si128(src + cleared + i), ring + s + R + i, i);
  }
  return BraidWords(t, 0, reinterpret_cast<const uint8_t*>(ring + s), 2 * R);
}

// Braids need two blocks after the alignment; below this, slicing by 8.
constexpr size_t kBraidMinLength = 128;
// Slicing by 8 starts once the data pointer can be aligned and still leave a word.
constexpr size_t kSliceMinLength = 15;

// The register update over any run; every path gives the bytewise rule.
template <typename Rule>
uint32_t CrcUpdate(const CrcTables& t, uint32_t c, const uint8_t* data, size_t n) {
  if (n >= Rule::kMinLength) {
    for (; (reinterpret_cast<uintptr_t>(data) & 15u) != 0; --n) c = CrcByte(t, c, *data++);
    const size_t blocks = n / 16;
    c = FoldBlocks<Rule>(t, c, data, blocks);
    data += 16 * blocks;
    n -= 16 * blocks;
  } else if (n >= kBraidMinLength) {
    for (; (reinterpret_cast<uintptr_t>(data) & 7u) != 0; --n) c = CrcByte(t, c, *data++);
    const size_t words = n / 8;
    c = BraidWords(t, c, data, words);
    data += 8 * words;
    n -= 8 * words;
  } else if (n >= kSliceMinLength) {
    for (; (reinterpret_cast<uintptr_t>(data) & 7u) != 0; --n) c = CrcByte(t, c, *data++);
    for (; n >= 8; n -= 8, data += 8) c = Slice8(t, LoadLe64(data) ^ c);
  }
  for (; n > 0; --n) c = CrcByte(t, c, *data++);
  return c;
}

[[maybe_unused]] void ZT_CHECKSUM_T(Crc32cKernel)(const uint8_t* data, uint32_t length, uint32_t* crc) {
  *crc = CrcUpdate<Crc32cFold>(kCrc32c, *crc, data, length);
}

[[maybe_unused]] void ZT_CHECKSUM_T(Crc32Kernel)(const uint8_t* data, int32_t length, uint32_t* crc) {
  *crc = ~CrcUpdate<Crc32Fold>(kCrc32, ~*crc, data, static_cast<uint32_t>(length));
}

}  // namespace
}  // namespace ZT_NS_CHECKSUM_CRC

#ifdef ZT_CHECKSUM_CRC32C
PrimitiveStatus ZT_CHECKSUM_T(ComputeCrc32c)(const uint8_t* data, uint32_t length, uint32_t* crc) {
  if (!data || !crc) return StatusNullPointer;
  if (length == 0) return StatusBadSize;
  ZT_CHECKSUM_T(checksum_crc)::ZT_CHECKSUM_T(Crc32cKernel)(data, length, crc);
  return StatusOk;
}
#endif

#ifdef ZT_CHECKSUM_CRC32
PrimitiveStatus ZT_CHECKSUM_T(ComputeCrc32)(const uint8_t* data, int32_t length, uint32_t* crc) {
  if (!data || !crc) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  ZT_CHECKSUM_T(checksum_crc)::ZT_CHECKSUM_T(Crc32Kernel)(data, length, crc);
  return StatusOk;
}
#endif
#undef ZT_NS_CHECKSUM_CRC
