#include "core/props/name_hash.h"

#include <chrono>
#include <cstring>
#include <random>

namespace {

// The 64-bit mix of Bob Jenkins' lookup8 hash.
void Mix64(uint64_t& a, uint64_t& b, uint64_t& c) {
  a -= b;
  a -= c;
  a ^= c >> 43;
  b -= c;
  b -= a;
  b ^= a << 9;
  c -= a;
  c -= b;
  c ^= b >> 8;
  a -= b;
  a -= c;
  a ^= c >> 38;
  b -= c;
  b -= a;
  b ^= a << 23;
  c -= a;
  c -= b;
  c ^= b >> 5;
  a -= b;
  a -= c;
  a ^= c >> 35;
  b -= c;
  b -= a;
  b ^= a << 49;
  c -= a;
  c -= b;
  c ^= b >> 11;
  a -= b;
  a -= c;
  a ^= c >> 12;
  b -= c;
  b -= a;
  b ^= a << 18;
  c -= a;
  c -= b;
  c ^= b >> 22;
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

uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash-2-4 over a stream of bytes fed eight at a time.
class SipState {
 public:
  explicit SipState(const uint8_t key[16]) {
    uint64_t k0, k1;
    std::memcpy(&k0, key, 8);
    std::memcpy(&k1, key + 8, 8);
    m_v[0] = k0 ^ 0x736f6d6570736575ull;
    m_v[1] = k1 ^ 0x646f72616e646f6dull;
    m_v[2] = k0 ^ 0x6c7967656e657261ull;
    m_v[3] = k1 ^ 0x7465646279746573ull;
  }
  void Word(uint64_t m) {
    m_v[3] ^= m;
    Round();
    Round();
    m_v[0] ^= m;
  }
  // The last 0..7 bytes (little-endian in tail) and the total length.
  uint64_t Finish(uint64_t tail, uint64_t length) {
    Word(tail | (length << 56));
    m_v[2] ^= 0xFF;
    for (int i = 0; i < 4; ++i) Round();
    return m_v[0] ^ m_v[1] ^ m_v[2] ^ m_v[3];
  }

 private:
  void Round() {
    uint64_t* v = m_v;
    v[0] += v[1];
    v[1] = Rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = Rotl(v[0], 32);
    v[2] += v[3];
    v[3] = Rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = Rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = Rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = Rotl(v[2], 32);
  }
  uint64_t m_v[4];
};

struct BucketKey {
  uint8_t bytes[16];
  BucketKey() {
    try {
      std::random_device source;
      for (size_t i = 0; i < sizeof bytes; i += 4) {
        const uint32_t r = source();
        std::memcpy(bytes + i, &r, 4);
      }
    } catch (...) {
      // No random source: the clock and an address, still unknown to input.
      const uint64_t a = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      const uint64_t b = reinterpret_cast<uintptr_t>(this) ^ 0x9E3779B97F4A7C15ull;
      std::memcpy(bytes, &a, 8);
      std::memcpy(bytes + 8, &b, 8);
    }
  }
};

const BucketKey& ProcessBucketKey() {
  static const BucketKey key;
  return key;
}

}  // namespace

uint64_t SipHash24(const uint8_t key[16], const void* data, size_t n) {
  SipState state(key);
  const auto* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t m;
    std::memcpy(&m, p + i, 8);
    state.Word(m);
  }
  uint64_t tail = 0;
  for (size_t k = 0; i + k < n; ++k) tail |= uint64_t{p[i + k]} << (8 * k);
  return state.Finish(tail, n);
}

uint64_t NameBucket64(const OLECHAR* name, bool fold, int32_t length) {
  if (!name) return 0;
  SipState state(ProcessBucketKey().bytes);
  uint64_t word = 0;
  int units = 0;
  uint64_t count = 0;
  for (int32_t i = 0; name[i] != 0 && (length < 0 || i < length); ++i) {
    const char16_t c = fold ? FoldAsciiLetter(name[i]) : name[i];
    word |= uint64_t{c} << (16 * units);
    ++count;
    if (++units == 4) {
      state.Word(word);
      word = 0;
      units = 0;
    }
  }
  return state.Finish(word, 2 * count);
}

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
