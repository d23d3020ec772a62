/*
 * Checks how property values turn into text and back: doubles, truth words, sizes with units and
 * GUIDs. The tables pair an input with the exact text or value expected, and the size and GUID
 * tests also print what was parsed, so reader and printer are held to each other. Null text must
 * give a neutral value: false, zero without a unit, or GUID_NULL.
 */
#include "core/props/prop_value_texts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>

#include "platform/text/utf_convert.h"

namespace {

TEST(FormatDouble, PrecisionAndTrimming) {
  // Precision -1 keeps at least one decimal and drops further trailing zeros, so 2 gives "2.0",
  // and 0.0000001, too small for the digits kept, gives "0.0". Precisions 0 to 2 print exactly
  // that many decimals, while 3 trims again: 1.5 is "1.50" at 2 but "1.5" at 3. The tie 1.25 at
  // precision 1 goes to the even digit, "1.2".
  const struct {
    double value;
    int precision;
    const char16_t* text;
  } rows[] = {
      {2, -1, u"2.0"},
      {1.5, -1, u"1.5"},
      {0.1, -1, u"0.1"},
      {100, -1, u"100.0"},
      {0.0000001, -1, u"0.0"},
      {-0.5, -1, u"-0.5"},
      {1.25, 0, u"1"},
      {1.25, 1, u"1.2"},
      {1.5, 2, u"1.50"},
      {1.5, 3, u"1.5"},
      {2, 3, u"2.0"},
      {123456.789, -1, u"123456.789"},
      {1e15, -1, u"1000000000000000.0"},
      {INFINITY, -1, u"inf"},
      {-INFINITY, -1, u"-inf"},
  };
  OLECHAR buf[kDoubleTextChars];
  for (const auto& r : rows) {
    EXPECT_EQ(std::u16string(FormatDouble(r.value, buf, r.precision)), r.text) << r.value << " " << r.precision;
  }
  EXPECT_EQ(FormatDouble(1.0, nullptr, -1), nullptr);
}

// The largest double prints 309 integer digits: the text stays inside the
// buffer it is given, and fits the documented size whole.
TEST(FormatDouble, LargestDoubleIsBounded) {
  OLECHAR buf[kDoubleTextChars + 8];
  for (OLECHAR& c : buf) c = u'#';
  FormatDouble(-DBL_MAX, buf, -1);
  const std::u16string s(buf);
  // One sign, 309 digits and ".0" make 312 units.
  EXPECT_EQ(s.size(), 312u);
  EXPECT_EQ(s.substr(0, 6), u"-17976");
  EXPECT_EQ(s.substr(s.size() - 2), u".0");
  OLECHAR small[10];
  // The limit of 9 passed below counts the terminator, so eight digits fit and this tenth unit
  // must stay untouched.
  small[9] = u'#';
  FormatDouble(DBL_MAX, small, -1, 9);
  EXPECT_EQ(std::u16string(small), u"17976931");
  EXPECT_EQ(small[9], u'#');
}

TEST(ParseBoolText, Words) {
  // Matching is looser than whole words: "only" counts as true. Numbers are true when above zero,
  // in hex too, and 99999999999 passes although it exceeds 32 bits.
  const struct {
    const char16_t* text;
    bool value;
  } rows[] = {
      {u"On", true}, {u"YES", true},    {u"y", true},   {u"only", true},        {u"3", true},   {u"TRUE", true},
      {u"1", true},  {u"0x10", true},   {u"no", false}, {u"off", false},        {u"-1", false}, {u"", false},
      {u"0", false}, {u"False", false}, {u"x", false},  {u"99999999999", true},
  };
  for (const auto& r : rows) EXPECT_EQ(ParseBoolText(r.text), r.value) << Utf16ToUtf8(r.text);
  EXPECT_FALSE(ParseBoolText(nullptr));
}

TEST(SizeText, ParseAndPrint) {
  // Units must follow the number directly and in lower case, or they are ignored as in "12PX" and
  // "12 px". Pixels and points print as whole numbers with halves going away from zero, -12.5 to
  // -13. The pixel text clamps to the 32-bit maximum, though the parsed amount stays 1e300.
  const struct {
    const char16_t* text;
    double amount;
    int32_t unit;
    const char16_t* printed;
  } rows[] = {
      {u"50%", 50, eSizeUnit_Percent, u"50.000%"},
      {u"12px", 12, eSizeUnit_Pixels, u"12px"},
      {u"12.5pt", 12.5, eSizeUnit_Points, u"13pt"},
      {u"-12.5pt", -12.5, eSizeUnit_Points, u"-13pt"},
      {u"1.5", 1.5, eSizeUnit_None, u"1.50"},
      {u"12PX", 12, eSizeUnit_None, u"12.00"},
      {u"12 px", 12, eSizeUnit_None, u"12.00"},
      {u"px", 0, eSizeUnit_Pixels, u"0px"},
      {u"1e300px", 1e300, eSizeUnit_Pixels, u"2147483647px"},
  };
  OLECHAR buf[kSizeTextChars];
  for (const auto& r : rows) {
    const SizeValue s = ParseSizeText(r.text);
    EXPECT_EQ(s.amount, r.amount) << Utf16ToUtf8(r.text);
    EXPECT_EQ(s.unit, r.unit) << Utf16ToUtf8(r.text);
    EXPECT_EQ(s.reserved, 0);
    EXPECT_EQ(std::u16string(SizeText(s, buf)), r.printed);
  }
  const SizeValue none = ParseSizeText(nullptr);
  EXPECT_EQ(none.amount, 0.0);
  EXPECT_EQ(none.unit, eSizeUnit_None);
}

TEST(GuidText, ParseSkipsSeparatorsAndPrintsRegistryForm) {
  const GUID want = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
  for (const char16_t* text :
       {u"{6B29FC40-CA47-1067-B31D-00DD010662DA}", u"6b29fc40ca471067b31d00dd010662da",
        u"6B29FC40 CA47 1067 B31D 00DD 0106 62DA", u"{6B29FC40-CA47-1067-B31D-00DD010662DA}xx"}) {
    EXPECT_EQ(ParseGuidText(text), want) << Utf16ToUtf8(text);
  }
  // The first text has 31 hex digits, one short; a partial GUID must not come back.
  for (const char16_t* text : {u"6B29FC40-CA47-1067-B31D-00DD010662D", u"", u"{zz}"}) {
    EXPECT_EQ(ParseGuidText(text), GUID_NULL) << Utf16ToUtf8(text);
  }
  EXPECT_EQ(ParseGuidText(nullptr), GUID_NULL);
  OLECHAR buf[kGuidTextChars];
  EXPECT_EQ(std::u16string(GuidText(want, buf)), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
}

// The platform's registry-form reader is an independent statement of the
// byte order: both readers agree on random GUIDs, with or without separators.
TEST(GuidText, AgreesWithTheRegistryFormReader) {
  std::mt19937 rng(3);
  for (int n = 0; n < 500; ++n) {
    GUID g;
    g.Data1 = static_cast<uint32_t>(rng());
    g.Data2 = static_cast<uint16_t>(rng());
    g.Data3 = static_cast<uint16_t>(rng());
    for (uint8_t& b : g.Data4) b = static_cast<uint8_t>(rng());
    OLECHAR text[kGuidTextChars];
    GuidText(g, text);
    GUID back{};
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    ASSERT_EQ(back, g);
    ASSERT_EQ(ParseGuidText(text), g);
    std::u16string bare;
    for (const OLECHAR* p = text; *p; ++p) {
      if (*p != u'{' && *p != u'}' && *p != u'-') bare += *p;
    }
    ASSERT_EQ(ParseGuidText(bare.c_str()), g);
  }
}

}  // namespace
