/*
 * Checks the splitters, the joiner, the integer list parser and the null-terminated name list. The
 * splitters fill a BstrList, whose items may be null, and Items turns it into optional strings so
 * that null and empty compare as different. The integer parsers share one table style and differ
 * only in how they read a leading zero.
 */
#include "core/text/string_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/text/utf_convert.h"

namespace {

// The items of a list; a null item is std::nullopt.
std::vector<std::optional<std::u16string>> Items(const BstrList& list) {
  std::vector<std::optional<std::u16string>> out;
  for (size_t i = 0; i < list.Count(); ++i) {
    if (list[i]) {
      // The length comes from the BSTR itself, so a zero unit inside an item would not cut it
      // short.
      out.emplace_back(std::u16string(list[i], SysStringLen(list[i])));
    } else {
      out.emplace_back(std::nullopt);
    }
  }
  return out;
}

using Items16 = std::vector<std::optional<std::u16string>>;
const std::nullopt_t null = std::nullopt;

// A run of separators counts as one, so ";;" adds no empty item. A leading separator does give an
// empty first item, while a trailing one adds nothing.
TEST(SplitTokenList, Table) {
  const struct {
    const char16_t* text;
    Items16 items;
  } rows[] = {
      {u"a, b;;c", {u"a", u"b", u"c"}},
      {u";a", {u"", u"a"}},
      {u"a;", {u"a"}},
      {u"one\r\ntwo\tthree", {u"one", u"two", u"three"}},
      {u" ", {u""}},
  };
  for (const auto& r : rows) {
    BstrList list;
    EXPECT_EQ(SplitTokenList(r.text, list), S_OK);
    EXPECT_EQ(Items(list), r.items) << Utf16ToUtf8(r.text);
  }
  BstrList list;
  EXPECT_EQ(SplitTokenList(nullptr, list), E_INVALIDARG);
  EXPECT_EQ(SplitTokenList(u"", list), E_INVALIDARG);
  EXPECT_EQ(SplitByChar(u"a||b|", list, u'|'), S_OK);
  EXPECT_EQ(Items(list), (Items16{u"a", u"b"}));
  EXPECT_EQ(SplitByChar(u"", list, u'|'), E_INVALIDARG);
}

// Here each separator counts: two in a row leave a null item between them, and a leading one gives
// a null first item. Matching is case-sensitive, and empty text is S_FALSE with no items, unlike
// the token splitters, which refuse it.
TEST(SplitByString, Table) {
  const struct {
    const char16_t* text;
    const char16_t* separator;
    HRESULT hr;
    Items16 items;
  } rows[] = {
      {u"a::b", u"::", S_OK, {u"a", u"b"}},
      {u"::a", u"::", S_OK, {null, u"a"}},
      {u"a::", u"::", S_OK, {u"a"}},
      {u"a::::b", u"::", S_OK, {u"a", null, u"b"}},
      {u"a:b", u"::", S_OK, {u"a:b"}},
      {u"aXyb", u"xy", S_OK, {u"aXyb"}},
      {u"", u"::", S_FALSE, {}},
      {u"a", nullptr, E_INVALIDARG, {}},
      {u"a", u"", E_INVALIDARG, {}},
      {nullptr, u"::", E_INVALIDARG, {}},
  };
  for (const auto& r : rows) {
    BstrList list;
    EXPECT_EQ(SplitByString(r.text, list, r.separator), r.hr) << Utf16ToUtf8(r.text);
    EXPECT_EQ(Items(list), r.items) << Utf16ToUtf8(r.text);
  }
}

TEST(JoinBstrList, Table) {
  BstrList list;
  BSTR out = nullptr;
  EXPECT_EQ(JoinBstrList(list, &out, u";"), E_INVALIDARG);
  list.Append(u"a", 1);
  EXPECT_EQ(JoinBstrList(list, nullptr, u";"), E_POINTER);
  ASSERT_EQ(JoinBstrList(list, &out, u"; "), S_OK);
  EXPECT_EQ(std::u16string(out), u"a");
  // Each successful join hands over a new string that the caller frees, so it must be released
  // before out is reused.
  SysFreeString(out);
  list.Append(u"b", 1);
  // A null item adds no text but still gets its separator, hence the trailing "; " below.
  list.Append(nullptr, 0);
  ASSERT_EQ(JoinBstrList(list, &out, u"; "), S_OK);
  EXPECT_EQ(std::u16string(out), u"a; b; ");
  SysFreeString(out);
  ASSERT_EQ(JoinBstrList(list, &out, nullptr), S_OK);
  EXPECT_EQ(std::u16string(out), u"ab");
  SysFreeString(out);
}

// Any character that can't continue a number ends it, so 1.5 gives 1 and 5. A minus directly
// before a digit starts a new number, as in 3-4. Numbers too large stop at 2147483647.
TEST(ParseIntList, Table) {
  const struct {
    const char16_t* text;
    IntList values;
  } rows[] = {
      {u"1,2;3", {1, 2, 3}},
      {u"1.5", {1, 5}},
      {u"abc", {0}},
      {u"0x10 010 -3", {16, 8, -3}},
      // A "-" that starts no number is passed over (these looped for ever).
      {u"1-", {1}},
      {u"-", {}},
      {u"1 - 2", {1, 2}},
      {u"--5", {-5}},
      {u"3-4", {3, -4}},
      {u"99999999999", {2147483647}},
  };
  for (const auto& r : rows) {
    IntList list;
    EXPECT_EQ(ParseIntList(r.text, list), S_OK);
    EXPECT_EQ(list, r.values) << Utf16ToUtf8(r.text);
  }
  IntList list;
  EXPECT_EQ(ParseIntList(nullptr, list), E_INVALIDARG);
  EXPECT_EQ(ParseIntList(u"", list), E_INVALIDARG);
}

// The same walk with "0x" hexadecimal and every other number decimal: only
// the numbers written with a leading zero read otherwise.
TEST(ParseIntList, HexOrDecimalReadsLeadingZerosAsDecimal) {
  // With detection, 08 starts as octal, where 8 is no digit, so it splits into 0 and 8. Read as
  // decimal it is one number, 8.
  const struct {
    const char16_t* text;
    IntList detected, hexOrDecimal;
  } rows[] = {
      {u"0x10 010 -3", {16, 8, -3}, {16, 10, -3}},
      {u"08", {0, 8}, {8}},
      {u"-007,0X1f", {-7, 31}, {-7, 31}},
      {u"1,2;3", {1, 2, 3}, {1, 2, 3}},
      {u"0x", {0}, {0}},
      {u"-", {}, {}},
      {u"5- 6", {5, 6}, {5, 6}},
  };
  for (const auto& r : rows) {
    IntList detected, hexOrDecimal;
    EXPECT_EQ(ParseIntListWithBase(r.text, detected, IntListBase::Detect), S_OK);
    EXPECT_EQ(ParseIntListWithBase(r.text, hexOrDecimal, IntListBase::HexOrDecimal), S_OK);
    EXPECT_EQ(detected, r.detected) << Utf16ToUtf8(r.text);
    EXPECT_EQ(hexOrDecimal, r.hexOrDecimal) << Utf16ToUtf8(r.text);
  }
  IntList list;
  EXPECT_EQ(ParseIntListWithBase(nullptr, list, IntListBase::HexOrDecimal), E_INVALIDARG);
  EXPECT_EQ(ParseIntListWithBase(u"", list, IntListBase::HexOrDecimal), E_INVALIDARG);
  // Refused input must leave the list untouched, here empty.
  EXPECT_TRUE(list.empty());
}

// Names() must end in a null pointer after each change, even while the list is empty. Adding
// returns the new item's index, or -1 for null text, which adds nothing.
TEST(StringList, AddClearDestroy) {
  StringList list;
  ASSERT_EQ(list.Names()[0], nullptr);
  EXPECT_EQ(StringListAdd(list, u"alpha"), 0);
  EXPECT_EQ(std::u16string(list.Names()[0]), u"alpha");
  EXPECT_EQ(list.Names()[1], nullptr);
  // The third argument caps the copy, so only the first four units are stored.
  EXPECT_EQ(StringListAdd(list, u"betagamma", 4), 1);
  EXPECT_EQ(std::u16string(list[1]), u"beta");
  EXPECT_EQ(StringListAdd(list, u"ab", 10), 2) << "the copy stops at the terminator";
  EXPECT_EQ(std::u16string(list[2]), u"ab");
  EXPECT_EQ(StringListAdd(list, nullptr), -1);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Names()[3], nullptr);
  StringListClear(list);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Names()[0], nullptr);
  StringListDestroy(list);
  EXPECT_EQ(list.Count(), 0u);
  // A destroyed list can be used again, and numbering restarts at 0.
  EXPECT_EQ(StringListAdd(list, u"again"), 0);
  EXPECT_EQ(list.Names()[1], nullptr);
}

}  // namespace
