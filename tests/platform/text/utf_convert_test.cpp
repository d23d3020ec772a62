/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, the replacement of malformed
 * input, and the building of a BSTR from narrow text.
 */
#include "platform/text/utf_convert.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace {

TEST(UtfConvert, RoundTripsEveryPlane) {
  // Covers sequences of one to four bytes; U+1F600 is a surrogate pair in UTF-16, and the
  // noncharacter U+FFFF must pass unreplaced.
  const std::u16string text = u"a\u00e9\u20ac\U0001F600\uFFFF";
  const std::string utf8 = Utf16ToUtf8(text);
  EXPECT_EQ(utf8, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbf");
  EXPECT_EQ(Utf8ToUtf16(utf8), text);
}

TEST(UtfConvert, MalformedInputBecomesReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } rows[] = {
      {"\xff", u"\uFFFD"},
      {"a\x80z", u"a\uFFFDz"},
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xe2\x82", u"\uFFFD\uFFFD"},                      // cut short
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  // In these rows each offending byte yields its own U+FFFD, so a cut three-byte sequence gives
  // two. The embedded zero needs an explicit length, or the literals would end there.
  for (const auto& r : rows) EXPECT_EQ(Utf8ToUtf16(r.utf8), r.utf16);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"\xd800x")), "\xef\xbf\xbdx");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"\xdc00")), "\xef\xbf\xbd");
  EXPECT_EQ(Utf16ToUtf8(static_cast<const OLECHAR*>(nullptr)), "");
}

TEST(UtfConvert, BstrFromAnsi) {
  EXPECT_EQ(BstrFromAnsi(nullptr), nullptr);
  EXPECT_EQ(BstrFromAnsi(""), nullptr);
  EXPECT_EQ(BstrFromAnsi("abc", 0), nullptr);
  // The length counts bytes, not characters: five bytes become four UTF-16 units.
  BSTR b = BstrFromAnsi("caf\xc3\xa9 au lait", 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"caf\u00e9");
  SysFreeString(b);
  b = BstrFromAnsi("x");
  EXPECT_EQ(std::u16string(b), u"x");
  SysFreeString(b);
}

}  // namespace
