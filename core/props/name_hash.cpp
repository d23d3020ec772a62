#include "core/props/name_hash.h"

namespace {

// The 64-bit mix of Bob Jenkins' lookup8 hash.
void Mix64(uint64_t& a, uint64_t& b, uint64_t& c) {
  a -= b; a -= c; a ^= c >> 43;
  b -= c; b -= a; b ^= a << 9;
  c -= a; c -= b; c ^= b >> 8;
  a -= b; a -= c; a ^= c >> 38;
  b -= c; b -= a; b ^= a << 23;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 35;
  b -= c; b -= a; b ^= a << 49;
  c -= a; c -= b; c ^= b >> 11;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 18;
  c -= a; c -= b; c ^= b >> 22;
}

}  // namespace

uint64_t HashName64(const OLECHAR* name, bool fold, int32_t length) {
  if (!name) return 0;
  uint64_t lanes[3] = {0xA518C95D1B2E3917ull, 0x9E3779B9A6C517EBull, 0x6A81C43A71D2E082ull};
  uint64_t word = 0;
  int filled = 0;
  int lane = 0;
  for (int32_t i = 0; name[i] != 0 && (length < 0 || i < length); ++i) {
    uint8_t byte = static_cast<uint8_t>(name[i] & 0xFF);
    if (fold) byte |= 0x20;
    word |= static_cast<uint64_t>(byte) << (8 * filled);
    if (++filled == 8) {
      lanes[lane] += word;
      word = 0;
      filled = 0;
      if (++lane == 3) {
        Mix64(lanes[0], lanes[1], lanes[2]);
        lane = 0;
      }
    }
  }
  lanes[lane] += word;
  Mix64(lanes[0], lanes[1], lanes[2]);
  return lanes[2];
}

namespace {

char16_t FoldAsciiLetter(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

}  // namespace

bool SameName(const OLECHAR* a, const OLECHAR* b, bool fold, int32_t length) {
  if (!a || !b) return a == b;
  int32_t i = 0;
  for (; a[i] != 0 && (length < 0 || i < length); ++i) {
    const char16_t x = fold ? FoldAsciiLetter(a[i]) : a[i];
    const char16_t y = fold ? FoldAsciiLetter(b[i]) : b[i];
    if (x != y) return false;  // b's terminating zero differs from any unit of a
  }
  return b[i] == 0;
}
