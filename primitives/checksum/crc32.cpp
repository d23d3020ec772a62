// CRC-32 (IEEE 802.3, reflected 0xEDB88320) and CRC-32C (Castagnoli,
// reflected 0x82F63B78), table-driven with slicing.
#include <cstring>

#include "primitives/checksum/checksums.h"

namespace {

template <int N>
struct SlicingTables {
  // t[k][i] is the register after byte i followed by k zero bytes.
  uint32_t t[N][256];
};

template <int N>
constexpr SlicingTables<N> BuildTables(uint32_t polynomial) {
  SlicingTables<N> s{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    // Eight steps consume one byte, lowest bit first. For i = 128 seven plain shifts leave 1, and
    // the eighth gives the polynomial itself.
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ polynomial : r >> 1;
    s.t[0][i] = r;
  }
  for (int k = 1; k < N; ++k) {
    // Pushes the entry of the previous table through one more zero byte, so table k - 1 must be
    // complete first.
    for (uint32_t i = 0; i < 256; ++i) s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFFu];
  }
  return s;
}

constexpr SlicingTables<4> kCrc32c = BuildTables<4>(0x82F63B78u);
constexpr SlicingTables<8> kCrc32 = BuildTables<8>(0xEDB88320u);

uint32_t LoadLe32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // x86 is little-endian
}

template <typename Tables>
uint32_t Bytewise(const Tables& t, uint32_t r, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) r = t[0][(r ^ p[i]) & 0xFFu] ^ (r >> 8);
  return r;
}

uint32_t Fold4(const uint32_t (*t)[256], uint32_t w, int first) {
  // The lowest byte comes first in the stream and has the most bytes behind it, so it uses the
  // highest table. first is the number of bytes that follow this word in the same step.
  return t[first + 3][w & 0xFFu] ^ t[first + 2][(w >> 8) & 0xFFu] ^ t[first + 1][(w >> 16) & 0xFFu] ^ t[first][w >> 24];
}

}  // namespace

const uint32_t (&Crc32cTables)[4][256] = kCrc32c.t;
const uint32_t (&Crc32Tables)[8][256] = kCrc32.t;

PrimitiveStatus ComputeCrc32c_T0(const uint8_t* data, uint32_t length, uint32_t* crc) {
  if (!data || !crc) return StatusNullPointer;
  if (length == 0) return StatusBadSize;
  const auto& t = kCrc32c.t;
  uint32_t r = *crc;
  size_t n = length;
  // Alignment uses up at most 3 bytes, so 11 guarantees one full round of 8; shorter input goes
  // bytewise.
  if (n >= 11) {
    while ((reinterpret_cast<uintptr_t>(data) & 3u) != 0) {
      r = Bytewise(t, r, data++, 1);
      --n;
    }
    for (; n >= 8; n -= 8, data += 8) {
      r = Fold4(t, r ^ LoadLe32(data), 0);
      r = Fold4(t, r ^ LoadLe32(data + 4), 0);
    }
    if (n >= 4) {
      r = Fold4(t, r ^ LoadLe32(data), 0);
      data += 4;
      n -= 4;
    }
  }
  *crc = Bytewise(t, r, data, n);
  return StatusOk;
}

PrimitiveStatus ComputeCrc32_T0(const uint8_t* data, int32_t length, uint32_t* crc) {
  if (!data || !crc) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  const auto& t = kCrc32.t;
  // Undoes the inversion made on exit, which lets the result of one piece seed the next.
  uint32_t r = ~*crc;
  size_t n = static_cast<size_t>(length);
  // 15 is up to 7 alignment bytes plus one block of 8.
  if (n >= 15) {
    while ((reinterpret_cast<uintptr_t>(data) & 7u) != 0) {
      r = Bytewise(t, r, data++, 1);
      --n;
    }
    for (; n >= 8; n -= 8, data += 8) {
      // The 32-bit register overlaps only the first four bytes, so hi is loaded unchanged. Four
      // more bytes follow lo, hence tables 4 to 7 for it and 0 to 3 for hi.
      const uint32_t lo = r ^ LoadLe32(data), hi = LoadLe32(data + 4);
      r = Fold4(t, hi, 0) ^ Fold4(t, lo, 4);
    }
  }
  *crc = ~Bytewise(t, r, data, n);
  return StatusOk;
}
