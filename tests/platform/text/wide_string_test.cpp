/*
 * Pins down the char16_t string helpers: a null pointer reads as an empty string, comparisons give
 * exactly -1, 0 or 1, and searches return pointers into the searched text.
 */
#include "platform/text/wide_string.h"

#include <gtest/gtest.h>

namespace {

TEST(WideString, LengthCompareFind) {
  EXPECT_EQ(WideLength(u"abc"), 3u);
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(WideCompare(u"a", u"b"), -1);
  EXPECT_EQ(WideCompare(u"b", u"a"), 1);
  EXPECT_EQ(WideCompare(u"ab", u"a"), 1);
  EXPECT_EQ(WideCompare(nullptr, u""), 0);
  EXPECT_EQ(WideCompare(u"\uffff", u"a"), 1) << "code units compare unsigned";
  EXPECT_EQ(WideCompareN(u"abcd", u"abcx", 3), 0);
  EXPECT_TRUE(WideEqual(u"Key", u"Key"));
  EXPECT_FALSE(WideEqual(u"Key", u"key"));
  const char16_t text[] = u"a::b::c";
  EXPECT_EQ(WideFind(text, u"::"), text + 1);
  EXPECT_EQ(WideFind(text + 2, u"::"), text + 4);
  EXPECT_EQ(WideFind(text, u":::"), nullptr);
  EXPECT_EQ(WideFind(text, u""), text);
  EXPECT_EQ(WideFindChar(text, u'b'), text + 3);
  // The terminator can be searched for too: the text has 7 units, so the match is at index 7, not
  // null.
  EXPECT_EQ(WideFindChar(text, 0), text + 7);
  EXPECT_EQ(WideFindChar(text, u'z'), nullptr);
}

TEST(WideString, CopyCutsAndTerminates) {
  char16_t buf[4] = {u'#', u'#', u'#', u'#'};
  // Capacity 3 holds two units and the terminator, yet the result is the full source length, 5.
  EXPECT_EQ(WideCopy(buf, 3, u"hello"), 5u);
  EXPECT_EQ(std::u16string(buf), u"he");
  EXPECT_EQ(buf[3], u'#');
  EXPECT_EQ(WideCopy(buf, 4, u"abc"), 3u);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(WideCopy(buf, 4, nullptr), 0u);
  EXPECT_EQ(buf[0], 0);
}

}  // namespace
