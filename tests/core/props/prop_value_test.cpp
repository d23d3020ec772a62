/*
 * Exercises a record that keeps a typed member, its tag and a text form side by side. Reading it
 * as another type goes through the text: a stale text is printed from the typed member first, then
 * parsed for the new tag. The textCurrent flag says whether the text still matches, and typed
 * setters clear it. The tables cover parsing and printing by type, and the later tests cover stale
 * text, ownership of copies, null against empty text, unknown tags and the process locale.
 */
#include "core/props/prop_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "platform/text/utf_convert.h"
#include "support/comma_locale.h"

namespace {

// Asking through PropValueGetText renews a stale text first. Null comes back as an empty string,
// so tests that must tell the two apart look at the text field itself.
std::u16string TextOf(PropValue& v) {
  BSTR t = PropValueGetText(v);
  return t ? std::u16string(t, SysStringLen(t)) : std::u16string();
}

// Integers honour the C prefixes, so "010" is 8, while the double reading gives 10.0. As an int,
// 4294967295 keeps its low 32 bits and becomes -1. Twenty nines stop at INT64_MAX, whose low 32
// bits are again -1. Bool takes words as well as numbers: "only" is true and "-1" is false.
struct ReadCase {
  const char16_t* text;
  int32_t asInt;
  int64_t asInt64;
  double asDouble;
  bool asBool;
};

// Each text read as each tag, from a fresh text-only record.
const ReadCase kReads[] = {
    {u"010", 8, 8, 10.0, true},
    {u"0x10", 16, 16, 0.0, true},
    {u"4294967295", -1, 4294967295LL, 4294967295.0, true},
    {u"abc", 0, 0, 0.0, false},
    {u"", 0, 0, 0.0, false},
    {u"50%", 50, 50, 0.5, true},
    {u"-1", -1, -1, -1.0, false},
    {u"On", 0, 0, 0.0, true},
    {u"YES", 0, 0, 0.0, true},
    {u"y", 0, 0, 0.0, true},
    {u"only", 0, 0, 0.0, true},
    {u"3", 3, 3, 3.0, true},
    {u"no", 0, 0, 0.0, false},
    {u"off", 0, 0, 0.0, false},
    {u"FALSE", 0, 0, 0.0, false},
    {u"99999999999999999999", -1, INT64_MAX, 1e20, true},
};

TEST(PropValue, ReadsTextAsEachType) {
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    PropValue v = PropValueFromText(c.text);
    EXPECT_EQ(PropValueAsInt(v), c.asInt);
    EXPECT_EQ(v.tag, ePropTag_Int);
    // The text must stay current, or the next read would start from a printed number: "010" read
    // as 8 would then give 8.0 instead of 10.0.
    EXPECT_TRUE(v.textCurrent);
    EXPECT_EQ(PropValueAsInt64(v), c.asInt64);
    EXPECT_EQ(PropValueAsDouble(v), c.asDouble);
    EXPECT_EQ(PropValueAsBool(v), c.asBool);
    EXPECT_EQ(TextOf(v), c.text) << "reading never changes a current text";
  }
}

TEST(PropValue, EmptyOrNullTextGivesAllZeroMember) {
  for (const char16_t* text : {static_cast<const char16_t*>(nullptr), u""}) {
    // The loop relies on the tags from Bool to DateTime being consecutive.
    for (int32_t tag = ePropTag_Bool; tag <= ePropTag_DateTime; ++tag) {
      PropValue v = PropValueFromText(text);
      // Dirtying the bytes first exposes a conversion that leaves some of them unwritten.
      std::memset(v.value.bytes, 0xAB, sizeof v.value.bytes);
      PropValueSetType(v, tag);
      EXPECT_EQ(v.tag, tag);
      for (uint8_t b : v.value.bytes) ASSERT_EQ(b, 0) << "tag " << tag;
    }
  }
  PropValue v;
  GUID g = {1, 2, 3, {4}};
  PropValueAsGuid(v, &g);
  EXPECT_EQ(g, GUID_NULL);
}

struct PrintCase {
  PropValue value;
  const char16_t* text;
};

TEST(PropValue, PrintsEachType) {
  // The unit selects the format: percent prints three decimals, pixels and points print whole
  // numbers, so 12.5 becomes 13, and both no unit and the unknown unit 99 print two decimals.
  SizeValue pct{50.0, eSizeUnit_Percent, 0}, px{12.0, eSizeUnit_Pixels, 0}, pt{12.5, eSizeUnit_Points, 0},
      plain{1.5, eSizeUnit_None, 0}, odd{-2.5, 99, 0};
  // SYSTEMTIME puts the day of the week before the day, so the second 5 means Friday and 17 is the
  // date.
  SYSTEMTIME date{2024, 5, 5, 17, 12, 30, 0, 0};
  const GUID g = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  // Doubles keep at least one decimal, so 2 prints as "2.0", and 0.0000001 rounds to "0.0". The
  // lowest int64 is written as a subtraction because its positive counterpart does not fit the
  // type.
  PrintCase cases[] = {
      {PropValueFromBool(true), u"true"},
      {PropValueFromBool(false), u"false"},
      {PropValueFromInt(-7), u"-7"},
      {PropValueFromInt64(-9223372036854775807LL - 1), u"-9223372036854775808"},
      {PropValueFromDouble(2), u"2.0"},
      {PropValueFromDouble(0.25), u"0.25"},
      {PropValueFromDouble(100), u"100.0"},
      {PropValueFromDouble(0.0000001), u"0.0"},
      {PropValueFrom16Bytes(g), u"{01234567-89AB-CDEF-0123-456789ABCDEF}"},
      {PropValue(), u""},
  };
  for (PrintCase& c : cases) EXPECT_EQ(TextOf(c.value), c.text);

  // These setters fill an existing record, so each row carries a function instead of a ready
  // value. The pixel format prints its bytes as characters, lowest first: 0x59, 0x55, 0x59, 0x32
  // give "YUY2". In the colour, the top byte 0x80 is the 128 in brackets.
  const struct {
    void (*store)(PropValue&);
    const char16_t* text;
  } stores[] = {
      {[](PropValue& v) { PropValueSetUInt(v, 0xBEEF); }, u"0x0000BEEF"},
      {[](PropValue& v) { PropValueSetUInt64(v, 0x0123456789ABCDEFull); }, u"0x0123456789ABCDEF"},
      {[](PropValue& v) { PropValueSetPixelFormat(v, 0x32595559); }, u"YUY2"},
      {[](PropValue& v) { PropValueSetColour(v, 0x800000FF); }, u"Red(128)"},
  };
  for (const auto& s : stores) {
    PropValue v;
    s.store(v);
    EXPECT_EQ(TextOf(v), s.text);
  }
  for (const auto& [size, text] : {std::pair{pct, u"50.000%"}, std::pair{px, u"12px"}, std::pair{pt, u"13pt"},
                                   std::pair{plain, u"1.50"}, std::pair{odd, u"-2.50"}}) {
    PropValue v;
    PropValueSetSize(v, size);
    EXPECT_EQ(TextOf(v), text);
  }
  PropValue d;
  PropValueSetDateTime(d, date);
  EXPECT_EQ(TextOf(d), u"2024-05-17 12:30:00");
}

TEST(PropValue, ConversionGoesThroughTheText) {
  PropValue v = PropValueFromInt(7);
  EXPECT_EQ(v.text, nullptr);
  EXPECT_FALSE(v.textCurrent);
  // The int is printed as "7" and that text is parsed as a double, which leaves a current text
  // behind.
  EXPECT_EQ(PropValueAsDouble(v), 7.0);
  EXPECT_EQ(v.tag, ePropTag_Double);
  EXPECT_TRUE(v.textCurrent);
  EXPECT_EQ(std::u16string(v.text), u"7");
  // Stored over an old text, a typed value leaves it in place but stale.
  PropValue w = PropValueFromText(u"7");
  PropValueSetInt(w, 9);
  EXPECT_EQ(std::u16string(w.text), u"7");
  EXPECT_FALSE(w.textCurrent);
  // The out parameter receives a separate string that the caller must free; the returned pointer
  // still belongs to the record.
  BSTR copy = nullptr;
  EXPECT_EQ(std::u16string(PropValueGetText(w, &copy)), u"9");
  EXPECT_EQ(std::u16string(copy), u"9");
  EXPECT_NE(copy, w.text);
  SysFreeString(copy);
  // Reading as the tag it already has changes nothing, not even a stale text.
  PropValueSetInt(w, 11);
  EXPECT_EQ(PropValueAsInt(w), 11);
  EXPECT_FALSE(w.textCurrent);
}

TEST(PropValue, SizeAndDoubleReadPercentDifferently) {
  // One text gives two scales: the double reading divides by 100, while the size reading keeps 50
  // and stores the percent as its unit.
  PropValue v = PropValueFromText(u"50%");
  EXPECT_EQ(PropValueAsDouble(v), 0.5);
  const SizeValue s = PropValueAsSize(v);
  EXPECT_EQ(s.amount, 50.0);
  EXPECT_EQ(s.unit, eSizeUnit_Percent);
  PropValueFormat(v);
  EXPECT_EQ(std::u16string(v.text), u"50.000%");
}

TEST(PropValue, GuidTextWithAndWithoutSeparators) {
  PropValue a = PropValueFromText(u"{01234567-89ab-CDEF-0123-456789ABCDEF}");
  PropValue b = PropValueFromText(u"0123456789abcdef0123456789ABCDEF");
  // With 31 digits this text is one short, and the result is the null GUID, not a partly filled
  // one.
  PropValue c = PropValueFromText(u"0123456789abcdef0123456789ABCDE");
  GUID ga, gb, gc;
  PropValueAsGuid(a, &ga);
  PropValueAsGuid(b, &gb);
  PropValueAsGuid(c, &gc);
  EXPECT_EQ(ga, gb);
  EXPECT_EQ(ga.Data1, 0x01234567u);
  EXPECT_EQ(ga.Data4[7], 0xEF);
  EXPECT_EQ(gc, GUID_NULL);
}

TEST(PropValue, CopiesOwnTheirText) {
  // The bytes C3 A9 are the UTF-8 form of U+00E9, so the input is read as UTF-8.
  PropValue a = PropValueFromAnsi("caf\xc3\xa9");
  PropValue b = a;
  // Each record needs its own string, since two owners of one BSTR would free it twice.
  ASSERT_NE(a.text, b.text);
  EXPECT_EQ(std::u16string(b.text), u"caf\u00e9");
  PropValue c;
  c = b;
  PropValue d = std::move(c);
  // A move hands the string over and leaves null, so the source no longer owns what d holds.
  EXPECT_EQ(c.text, nullptr);
  EXPECT_EQ(std::u16string(d.text), u"caf\u00e9");
  PropValueSetAnsi(d, nullptr);
  EXPECT_EQ(d.text, nullptr);
  EXPECT_EQ(d.tag, ePropTag_None);
  // A BSTR keeps its length, embedded zeros included.
  BSTR s = SysAllocStringLen(u"a\0b", 3);
  PropValue e = PropValueFromBstr(s);
  EXPECT_EQ(SysStringLen(e.text), 3u);
  SysFreeString(s);
  PropValue f = PropValueFromText(nullptr);
  EXPECT_EQ(f.text, nullptr);
  EXPECT_TRUE(f.textCurrent);
}

// A multi-byte text is kept as given: empty stays an empty text, distinct
// from the null text of no text, whether set or constructed.
TEST(PropValue, EmptyAnsiTextIsAnEmptyTextNotNull) {
  PropValue made = PropValueFromAnsi("");
  ASSERT_NE(made.text, nullptr);
  EXPECT_EQ(SysStringLen(made.text), 0u);
  EXPECT_EQ(made.text[0], u'\0');
  PropValue set = PropValueFromText(u"old");
  PropValueSetAnsi(set, "");
  ASSERT_NE(set.text, nullptr);
  EXPECT_EQ(SysStringLen(set.text), 0u);
  EXPECT_EQ(set.tag, ePropTag_None);
  EXPECT_TRUE(set.textCurrent);
  EXPECT_EQ(PropValueFromAnsi(nullptr).text, nullptr);
}

TEST(PropValue, UnknownTagsParseAndPrintNothing) {
  PropValue v = PropValueFromText(u"12");
  // Tag 42 is recorded although nothing is parsed for it. Formatting then marks the text current
  // but keeps "12", so the later int read still finds 12.
  PropValueParse(v, 42);
  EXPECT_EQ(v.tag, 42);
  v.textCurrent = false;
  PropValueFormat(v);
  EXPECT_TRUE(v.textCurrent);
  EXPECT_EQ(std::u16string(v.text), u"12");
  EXPECT_EQ(PropValueAsInt(v), 12);
}

TEST(PropValue, DoublesIgnoreACommaDecimalProcessLocale) {
  const std::string name = test_support::SetCommaDecimalLocale();
  if (name.empty()) GTEST_SKIP() << "no comma-decimal locale available";
  PropValue v = PropValueFromText(u"1.5");
  EXPECT_EQ(PropValueAsDouble(v), 1.5);
  PropValue w = PropValueFromDouble(1.5);
  EXPECT_EQ(TextOf(w), u"1.5");
  // The locale belongs to the whole process, so it is put back for the tests that follow. The
  // checks above use EXPECT, which does not return early and skip this line.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
