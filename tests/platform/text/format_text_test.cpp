/*
 * Checks the printf-style formatter in its two forms: FormatTextString, which returns a string,
 * and FormatText, which fills a caller's buffer and returns the full length the text needs. The
 * cases cover the conversions, truncation at the buffer's size and independence from the process
 * locale.
 */
#include "platform/text/format_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>

#include "platform/text/utf_convert.h"
#include "support/comma_locale.h"

namespace {

struct Row {
  std::u16string got;
  const char16_t* want;
};

TEST(FormatText, Conversions) {
  const char16_t wide[] = u"w\u00e9";
  // Plain %s, %ws and %ls take UTF-16 text, while %hs and %S take narrow text, read as UTF-8 in
  // the accented row. Short sizes wrap: 65537 as %hd leaves 1, as does 257 as %hhu. 2.005 is
  // stored slightly below that value and so prints 2.00; 0.125 is an exact tie and goes to the
  // even digit, 0.12. An unknown conversion such as %q is copied as it stands.
  const Row rows[] = {
      {FormatTextString(u"%d", -5), u"-5"},
      {FormatTextString(u"0x%08X", 0xBEEFu), u"0x0000BEEF"},
      {FormatTextString(u"%I64d", static_cast<int64_t>(-9223372036854775807LL - 1)), u"-9223372036854775808"},
      {FormatTextString(u"0x%016I64X", static_cast<uint64_t>(0x0123456789ABCDEFull)), u"0x0123456789ABCDEF"},
      {FormatTextString(u"%lld|%llu", static_cast<long long>(-1), static_cast<unsigned long long>(1)), u"-1|1"},
      {FormatTextString(u"%ld", static_cast<LONG>(-7)), u"-7"},
      {FormatTextString(u"%hd %hhu", 65537, 257), u"1 1"},
      {FormatTextString(u"%zu", static_cast<size_t>(12)), u"12"},
      {FormatTextString(u"%f", 1.5), u"1.500000"},
      {FormatTextString(u"%.02f", 2.005), u"2.00"},
      {FormatTextString(u"%.03f%%", 50.0), u"50.000%"},
      {FormatTextString(u"%dpx", 12), u"12px"},
      {FormatTextString(u"%04d-%02d-%02d", 2024, 5, 7), u"2024-05-07"},
      {FormatTextString(u"#%06X(%d)", 0x123456u, 10), u"#123456(10)"},
      {FormatTextString(u"%s(%d)", u"Red", 128), u"Red(128)"},
      {FormatTextString(u"[%ws|%ls]", wide, wide), u"[w\u00e9|w\u00e9]"},
      {FormatTextString(u"[%hs|%S]", "n\xc3\xa9", "x"), u"[n\u00e9|x]"},
      {FormatTextString(u"[%5s|%-4s|%.1s]", u"ab", u"c", u"xyz"), u"[   ab|c   |x]"},
      {FormatTextString(u"[%*d|%-*d|%.*f]", 4, 1, 3, 2, 2, 0.125), u"[   1|2  |0.12]"},
      {FormatTextString(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {FormatTextString(u"%c%c", u'\u00e9', u'x'), u"\u00e9x"},
      {FormatTextString(u"%5.1e", 12345.0), u"1.2e+04"},
      {FormatTextString(u"100%% %q"), u"100% %q"},
      {FormatTextString(u"%+d % d %#x %#o", 3, 4, 255u, 8u), u"+3  4 0xff 010"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << Utf16ToUtf8(r.want);
}

// The largest double prints over 300 digits: the text is cut to the buffer,
// never written past it.
TEST(FormatText, BoundedByTheBuffer) {
  char16_t buf[16];
  for (char16_t& c : buf) c = u'#';
  const int n = FormatText(buf, 8, u"%f", DBL_MAX);
  // The return value is the uncut length: 309 digits, the point and six decimals make 316. Of the
  // 8 units allowed, 7 hold text and one the terminator, so buf[8] keeps its filler.
  EXPECT_EQ(n, 316);
  EXPECT_EQ(std::u16string(buf), u"1797693");
  EXPECT_EQ(buf[8], u'#');
  EXPECT_EQ(FormatTextString(u"%f", DBL_MAX).size(), 316u);
  EXPECT_EQ(FormatText(buf, 0, u"%d", 5), 1);
  // This is the first digit of the earlier text: a size of 0 writes nothing, not even a
  // terminator.
  EXPECT_EQ(buf[0], u'1');
  EXPECT_EQ(FormatText(nullptr, 0, u"%d", 12345), 5);
  // Five digits and the terminator fit a size of 6 exactly.
  EXPECT_EQ(FormatText(buf, 6, u"%d", 12345), 5);
  EXPECT_EQ(std::u16string(buf), u"12345");
}

TEST(FormatText, IgnoresACommaDecimalProcessLocale) {
  const std::string name = test_support::SetCommaDecimalLocale();
  if (name.empty()) GTEST_SKIP() << "no comma-decimal locale available";
  char tmp[32];
  std::snprintf(tmp, sizeof tmp, "%.1f", 1.5);
  // Without this check the test could pass under a locale that never writes a comma.
  ASSERT_STREQ(tmp, "1,5") << "the locale in force writes a decimal comma";
  EXPECT_EQ(FormatTextString(u"%.1f", 1.5), u"1.5");
  EXPECT_EQ(FormatTextString(u"%f|%g|%e", 1.5, 1.5, 1.5), u"1.500000|1.5|1.500000e+00");
  EXPECT_EQ(FormatTextString(u"%'d", 1234567), u"%'d") << "no grouping";
  std::setlocale(LC_ALL, "C");
}

}  // namespace
