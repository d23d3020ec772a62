/*
 * Checks ParseDouble for both the value and the place where reading stopped. A fixed table covers
 * the edge cases, random texts are compared with strtod, and the last test switches the process
 * locale to show that the decimal point does not follow it.
 */
#include "platform/text/double_parse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/text/format_text.h"
#include "platform/text/utf_convert.h"
#include "support/comma_locale.h"

namespace {

struct DoubleCase {
  const char16_t* text;
  double value;
  size_t consumed;
};

// The consumed count includes leading blanks: two blanks and seven characters of number give 9 for
// the second row. An exponent without digits is given back, so "1e+" consumes 1, and hexadecimal
// is not read, so "0x10" stops after its zero. Without a number nothing is consumed, not even a
// sign.
const DoubleCase kCases[] = {
    {u"1.5", 1.5, 3},        {u"  -2.25e2x", -225.0, 9},
    {u"+.5", 0.5, 3},        {u"5.", 5.0, 2},
    {u"50%", 50.0, 2},       {u"1e", 1.0, 1},
    {u"1e+", 1.0, 1},        {u"1E-2", 0.01, 4},
    {u"1,5", 1.0, 1},        {u".", 0.0, 0},
    {u"-", 0.0, 0},          {u"abc", 0.0, 0},
    {u"", 0.0, 0},           {u"0x10", 0.0, 1},
    {u"1e400", HUGE_VAL, 5}, {u"-1e400", -HUGE_VAL, 6},
    {u"inf", HUGE_VAL, 3},   {u"-Infinity", -HUGE_VAL, 9},
    {u"0.1", 0.1, 3},
};

TEST(DoubleParse, Table) {
  for (const DoubleCase& c : kCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    const char16_t* end = nullptr;
    EXPECT_EQ(ParseDouble(c.text, &end), c.value);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed);
  }
  const std::u16string longest = FormatTextString(u"%f", DBL_MAX);
  const char16_t* end = nullptr;
  EXPECT_EQ(ParseDouble(longest.c_str(), &end), DBL_MAX);
  EXPECT_EQ(end, longest.c_str() + longest.size());
  EXPECT_TRUE(std::isnan(ParseDouble(u"nan")));
  EXPECT_TRUE(std::isnan(ParseDouble(u"-NaN")));
  // Set to a non-null value first, so the check shows that a null text overwrites it with null.
  end = u"x";
  EXPECT_EQ(ParseDouble(nullptr, &end), 0.0);
  EXPECT_EQ(end, nullptr);
}

// The C library's reader in the C locale rounds correctly: the same bits.
TEST(DoubleParse, AgreesWithTheCLibraryOnRandomTexts) {
  std::mt19937 rng(11);
  // There is no x here: strtod would read "0x1" as hexadecimal, where ParseDouble stops after the
  // zero.
  const std::string alphabet = "0123456789.eE+- ";
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    const int len = 1 + static_cast<int>(rng() % 20);
    for (int k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
    const std::u16string w = Utf8ToUtf16(s);
    char* cend = nullptr;
    const double ref = std::strtod(s.c_str(), &cend);
    const char16_t* end = nullptr;
    const double got = ParseDouble(w.c_str(), &end);
    // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal.
    ASSERT_EQ(std::memcmp(&got, &ref, sizeof got), 0) << s;
    ASSERT_EQ(end - w.c_str(), cend - s.c_str()) << s;
  }
}

TEST(DoubleParse, IgnoresACommaDecimalProcessLocale) {
  const std::string name = test_support::SetCommaDecimalLocale();
  if (name.empty()) GTEST_SKIP() << "no comma-decimal locale available";
  const char16_t* end = nullptr;
  const char16_t text[] = u"1.5";
  EXPECT_EQ(ParseDouble(text, &end), 1.5);
  EXPECT_EQ(end, text + 3);
  EXPECT_EQ(ParseDouble(u"1,5"), 1.0);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
