/*
 * Checks replacement of text inside the caller's own buffer, including the cases where the result
 * grows, shrinks or stays the same.
 */
#include "core/text/replace_in_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReplaceInString, Table) {
  const struct {
    const char16_t* text;
    const char16_t* find;
    const char16_t* replace;
    int32_t length;
    const char16_t* result;
  } rows[] = {
      {u"video.enabled", u".", u"::", -1, u"video::enabled"},
      {u"a.b.c", u".", u"::", -1, u"a::b::c"},
      {u"no dots", u".", u"::", -1, u"no dots"},
      {u"AbcABCabc", u"abc", u"x", -1, u"xxx"},  // without regard to case
      {u"aaaa", u"aa", u"b", -1, u"bb"},         // not overlapping
      {u"aaa", u"aa", u"aaa", -1, u"aaaa"},      // the replacement is not searched again
      {u"a.b.c", u".", u"::", 3, u"a::b.c"},     // only the first units
      {u"a.b", u"", u"x", -1, u"a.b"},
      {u"a.b", u".", u"", -1, u"ab"},
      {u"", u".", u"::", -1, u""},
  };
  for (const auto& row : rows) {
    // The replacement may be longer than the match, so the buffer has spare room. The zero fill
    // also terminates the copied text.
    char16_t buffer[64] = {};
    std::char_traits<char16_t>::copy(buffer, row.text, std::char_traits<char16_t>::length(row.text));
    // A length of 3 searches only "a.b" of "a.b.c", so the second dot stays.
    EXPECT_EQ(ReplaceInString(buffer, row.find, row.replace, row.length), buffer);
    EXPECT_EQ(std::u16string(buffer), row.result);
  }
  EXPECT_EQ(ReplaceInString(nullptr, u".", u"::", -1), nullptr);
}

}  // namespace
