/*
 * Checks the integer readers for value, saturation and stopping place. A table runs each text
 * through all four widths, a second test passes the base explicitly, and random texts are compared
 * with the C library.
 */
#include "platform/text/integer_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/text/utf_convert.h"

namespace {

// One text with its expected result at each width. Signed results clamp to their range. Unsigned
// ones saturate on the magnitude and then negate modulo the width: "-2147483649" fits 32 bits
// without its sign and gives 4294967296 - 2147483649 = 2147483647, while "-9223372036854775808"
// does not fit and gives UINT32_MAX.
struct IntCase {
  const char16_t* text;
  int64_t i64;
  int32_t i32;
  uint32_t u32;
  uint64_t u64;
  size_t consumed;
};

// Base detection and saturation at each width.
const IntCase kCases[] = {
    {u"0", 0, 0, 0, 0, 1},
    {u"010", 8, 8, 8, 8, 3},
    {u"0x10", 16, 16, 16, 16, 4},
    {u"0X1f", 31, 31, 31, 31, 4},
    {u"  \t-12abc", -12, -12, 0xFFFFFFF4u, 0xFFFFFFFFFFFFFFF4ull, 6},
    {u"+7", 7, 7, 7, 7, 2},
    {u"abc", 0, 0, 0, 0, 0},
    {u"", 0, 0, 0, 0, 0},
    {u"-", 0, 0, 0, 0, 0},
    {u"0x", 0, 0, 0, 0, 1},
    {u"0xg", 0, 0, 0, 0, 1},
    {u"09", 0, 0, 0, 0, 1},
    {u"4294967295", 4294967295, 2147483647, 0xFFFFFFFFu, 4294967295ull, 10},
    {u"4294967296", 4294967296, 2147483647, 0xFFFFFFFFu, 4294967296ull, 10},
    {u"2147483648", 2147483648, 2147483647, 2147483648u, 2147483648ull, 10},
    {u"-2147483648", -2147483648LL, -2147483647 - 1, 2147483648u, 0xFFFFFFFF80000000ull, 11},
    {u"-2147483649", -2147483649LL, -2147483647 - 1, 2147483647u, 0xFFFFFFFF7FFFFFFFull, 11},
    {u"9223372036854775807", INT64_MAX, INT32_MAX, UINT32_MAX, 9223372036854775807ull, 19},
    {u"9223372036854775808", INT64_MAX, INT32_MAX, UINT32_MAX, 9223372036854775808ull, 19},
    {u"-9223372036854775808", INT64_MIN, INT32_MIN, UINT32_MAX, 9223372036854775808ull, 20},
    {u"-9223372036854775809", INT64_MIN, INT32_MIN, UINT32_MAX, 9223372036854775807ull, 20},
    {u"18446744073709551615", INT64_MAX, INT32_MAX, UINT32_MAX, UINT64_MAX, 20},
    {u"99999999999999999999999", INT64_MAX, INT32_MAX, UINT32_MAX, UINT64_MAX, 23},
    {u"0xFFFFFFFFFFFFFFFFFF", INT64_MAX, INT32_MAX, UINT32_MAX, UINT64_MAX, 20},
    {u"-1", -1, -1, 0xFFFFFFFFu, UINT64_MAX, 2},
};

TEST(IntegerParse, TableAtEveryWidth) {
  for (const IntCase& c : kCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    const char16_t* end = nullptr;
    EXPECT_EQ(ParseInt64(c.text, &end), c.i64);
    // Digits are consumed even after the value has saturated. A prefix without digits counts only
    // its zero, so "0x" gives 1, and "09" also stops at 1 because the leading zero selects octal.
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed);
    EXPECT_EQ(ParseInt32(c.text, &end), c.i32);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed);
    EXPECT_EQ(ParseUInt32(c.text), c.u32);
    EXPECT_EQ(ParseUInt64(c.text), c.u64);
  }
}

TEST(IntegerParse, ExplicitBases) {
  EXPECT_EQ(ParseInt32(u"010", nullptr, 10), 10);
  EXPECT_EQ(ParseInt32(u"0x1A", nullptr, 16), 26);
  EXPECT_EQ(ParseInt32(u"1A", nullptr, 16), 26);
  // In base 10 the x is no digit, so only the zero is read.
  EXPECT_EQ(ParseInt32(u"0x1A", nullptr, 10), 0);
  EXPECT_EQ(ParseInt32(u"z", nullptr, 36), 35);
  const char16_t* end = nullptr;
  const char16_t text[] = u"12";
  // A base of 1 is invalid: the result is 0 and the end stays at the start of the text.
  EXPECT_EQ(ParseInt32(text, &end, 1), 0);
  EXPECT_EQ(end, text);
  EXPECT_EQ(ParseInt32(nullptr, &end), 0);
  EXPECT_EQ(end, nullptr);
}

// The C library's 64-bit conversions are an independent reference for the
// 64-bit readers, and for the 32-bit signed reader after clamping.
TEST(IntegerParse, AgreesWithTheCLibraryOnRandomTexts) {
  std::mt19937 rng(7);
  const std::string alphabet = " +-0123456789abcdefxX";
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    // The length can be 0, so empty texts are tried too.
    const int len = static_cast<int>(rng() % 24);
    for (int k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
    const std::u16string w = Utf8ToUtf16(s);
    for (int base : {0, 8, 10, 16}) {
      char* cend = nullptr;
      const long long ref = std::strtoll(s.c_str(), &cend, base);
      const char16_t* end = nullptr;
      ASSERT_EQ(ParseInt64(w.c_str(), &end, base), ref) << s << " base " << base;
      ASSERT_EQ(end - w.c_str(), cend - s.c_str()) << s;
      // ParseUInt32 is not compared here, and clamping strtoull would not serve as its reference:
      // for "-2147483649" that gives UINT32_MAX, where the table expects 2147483647.
      ASSERT_EQ(ParseInt32(w.c_str(), nullptr, base),
                static_cast<int32_t>(std::clamp<long long>(ref, INT32_MIN, INT32_MAX)))
          << s;
      ASSERT_EQ(ParseUInt64(w.c_str(), nullptr, base), std::strtoull(s.c_str(), nullptr, base)) << s;
    }
  }
}

}  // namespace
