// The CRC-32C and CRC-32 kernels and entries of one tier build, compiled once
// per tier file with ZT_CHECKSUM_TIER set and ZT_CHECKSUM_CRC32C and
// ZT_CHECKSUM_CRC32 naming the entries the build serves. Table-driven
// integer code: the tables belong to the build, with internal linkage.
#include <cstring>

#include "primitives/tiers/checksum/checksum_tiers.h"

#define ZT_CHECKSUM_PASTE2(name, tier) name##_T##tier
#define ZT_CHECKSUM_PASTE(name, tier) ZT_CHECKSUM_PASTE2(name, tier)
#define ZT_CHECKSUM_T(name) ZT_CHECKSUM_PASTE(name, ZT_CHECKSUM_TIER)

namespace ZT_CHECKSUM_T(checksum_crc) {
namespace {

// Table 0 is the bytewise table of the reflected polynomial; table k
// advances table k - 1 by one more zero byte.
template <int N>
struct SlicingTables {
  uint32_t t[N][256];
};

template <int N>
constexpr SlicingTables<N> BuildTables(uint32_t polynomial) {
  SlicingTables<N> s{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ polynomial : r >> 1;
    s.t[0][i] = r;
  }
  for (int k = 1; k < N; ++k) {
    for (uint32_t i = 0; i < 256; ++i) s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFFu];
  }
  return s;
}

alignas(16) constexpr SlicingTables<4> kCrc32c = BuildTables<4>(0x82F63B78u);
alignas(16) constexpr SlicingTables<8> kCrc32 = BuildTables<8>(0xEDB88320u);

// The slicing loops start once the data pointer can be aligned and still leave whole words.
constexpr uint32_t kCrc32cSliceThreshold = 11;
constexpr uint32_t kCrc32SliceThreshold = 15;

uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);  // x86 is little-endian
  return v;
}

uint32_t CrcByte(const uint32_t (&t0)[256], uint32_t c, uint8_t byte) { return (c >> 8) ^ t0[(c ^ byte) & 0xFFu]; }

[[maybe_unused]] uint32_t Crc32cSlice(uint32_t c) {
  const auto& t = kCrc32c.t;
  return t[0][c >> 24] ^ t[1][(c >> 16) & 0xFFu] ^ t[2][(c >> 8) & 0xFFu] ^ t[3][c & 0xFFu];
}

[[maybe_unused]] void ZT_CHECKSUM_T(Crc32cKernel)(const uint8_t* data, uint32_t length, uint32_t* crc) {
  uint32_t c = *crc;
  uint32_t n = length;
  if (n >= kCrc32cSliceThreshold) {
    for (; (reinterpret_cast<uintptr_t>(data) & 3u) != 0; --n) c = CrcByte(kCrc32c.t[0], c, *data++);
    for (; n >= 8; n -= 8, data += 8) {
      c = Crc32cSlice(c ^ LoadLe32(data));
      c = Crc32cSlice(c ^ LoadLe32(data + 4));
    }
    if (n >= 4) {
      c = Crc32cSlice(c ^ LoadLe32(data));
      data += 4;
      n -= 4;
    }
  }
  for (; n > 0; --n) c = CrcByte(kCrc32c.t[0], c, *data++);
  *crc = c;
}

[[maybe_unused]] void ZT_CHECKSUM_T(Crc32Kernel)(const uint8_t* data, int32_t length, uint32_t* crc) {
  const auto& t = kCrc32.t;
  uint32_t c = ~*crc;
  uint32_t n = static_cast<uint32_t>(length);
  if (n >= kCrc32SliceThreshold) {
    for (; (reinterpret_cast<uintptr_t>(data) & 7u) != 0; --n) c = CrcByte(t[0], c, *data++);
    for (; n >= 8; n -= 8, data += 8) {
      // The second word's lookups do not wait for c: they are combined
      // first, and the first word's four in a tree, so that the chain from
      // one c to the next is four lookups and three XORs deep.
      const uint32_t word0 = c ^ LoadLe32(data), word1 = LoadLe32(data + 4);
      const uint32_t ahead = (t[3][word1 & 0xFFu] ^ t[2][(word1 >> 8) & 0xFFu]) ^
                             (t[1][(word1 >> 16) & 0xFFu] ^ t[0][word1 >> 24]);
      const uint32_t lo = t[7][word0 & 0xFFu] ^ t[6][(word0 >> 8) & 0xFFu];
      const uint32_t hi = t[5][(word0 >> 16) & 0xFFu] ^ t[4][word0 >> 24];
      c = (lo ^ ahead) ^ hi;
    }
  }
  for (; n > 0; --n) c = CrcByte(t[0], c, *data++);
  *crc = ~c;
}

}  // namespace
}  // namespace ZT_CHECKSUM_T(checksum_crc)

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
