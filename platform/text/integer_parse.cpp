/*
 * Reads integers from UTF-16 text in two stages. ReadMagnitude skips white space, takes the sign,
 * settles the base and gathers the digits into 64 bits, whatever the final width. ReadSigned and
 * ReadUnsigned then apply the sign and clamp to the limits of the type that the public functions
 * choose.
 */
#include "platform/text/integer_parse.h"

#include <limits>
#include <type_traits>

namespace {

int DigitValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // Above the highest base, 36, so the terminating zero or any other character ends the digit
  // loop.
  return 99;
}

// The magnitude as read, with sign and overflow reported separately.
struct Magnitude {
  uint64_t value = 0;
  bool negative = false;
  bool overflow = false;
  bool any = false;
};

Magnitude ReadMagnitude(const OLECHAR* text, const OLECHAR** end, int base) {
  constexpr uint64_t kLimit = std::numeric_limits<uint64_t>::max();
  Magnitude m;
  if (end) *end = text;
  if (!text || base < 0 || base == 1 || base > 36) return m;
  const OLECHAR* p = text;
  while (IsAsciiSpace(*p)) ++p;
  if (*p == u'+' || *p == u'-') {
    m.negative = *p == u'-';
    ++p;
  }
  // The prefix counts only when a hexadecimal digit follows: "0xg" in base 0 reads as octal 0 and
  // leaves *end at the "x".
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == u'0' ? 8 : 10;
  }
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    m.any = true;
    // After an overflow the remaining digits are still consumed, so *end lands behind the whole
    // number.
    if (!m.overflow) {
      // Tests before multiplying, as the product could wrap. In base 10 with d = 6, a value of
      // 1844674407370955161 is one too many: the result would be 2^64.
      if (m.value > (kLimit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
        m.overflow = true;
      } else {
        m.value = m.value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      }
    }
  }
  // Drops a sign that had no digits; *end still points at the start of the text, before any white
  // space.
  if (!m.any) return Magnitude{};
  if (end) *end = p;
  return m;
}

template <class T>
T ReadSigned(const OLECHAR* text, const OLECHAR** end, int base) {
  using U = std::make_unsigned_t<T>;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<T>::max());
  Magnitude m = ReadMagnitude(text, end, base);
  if (m.negative) {
    // The minimum's magnitude is one more than the maximum.
    if (m.overflow || m.value > kMax + 1) return std::numeric_limits<T>::min();
    // Negated as unsigned because the minimum has no positive counterpart: for int32_t, 2147483648
    // becomes 0x80000000, the minimum.
    return static_cast<T>(static_cast<U>(0) - static_cast<U>(m.value));
  }
  if (m.overflow || m.value > kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(m.value);
}

template <class T>
T ReadUnsigned(const OLECHAR* text, const OLECHAR** end, int base) {
  constexpr uint64_t kMax = std::numeric_limits<T>::max();
  Magnitude m = ReadMagnitude(text, end, base);
  if (m.overflow || m.value > kMax) return std::numeric_limits<T>::max();
  const T v = static_cast<T>(m.value);
  return m.negative ? static_cast<T>(0 - v) : v;
}

}  // namespace

int32_t ParseInt32(const OLECHAR* text, const OLECHAR** end, int base) { return ReadSigned<int32_t>(text, end, base); }
uint32_t ParseUInt32(const OLECHAR* text, const OLECHAR** end, int base) {
  return ReadUnsigned<uint32_t>(text, end, base);
}
int64_t ParseInt64(const OLECHAR* text, const OLECHAR** end, int base) { return ReadSigned<int64_t>(text, end, base); }
uint64_t ParseUInt64(const OLECHAR* text, const OLECHAR** end, int base) {
  return ReadUnsigned<uint64_t>(text, end, base);
}
