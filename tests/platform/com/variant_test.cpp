/*
 * Tests copying, clearing and type conversion of VARIANTs. Small builders make a VARIANT of one
 * type, the tests pass it through VariantCopy or VariantChangeType, and the result is read back
 * from the union member that matches its vt. VARIANT has no destructor, so a test that ends up
 * holding a text must clear it by hand. The conversion tables fix the exact text, the rounding,
 * and the error code for each refused input.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "support/comma_locale.h"

namespace {

VARIANT FromI4(LONG v) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}
VARIANT FromR8(double v) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_R8;
  r.dblVal = v;
  return r;
}
VARIANT FromBool(bool v) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_BOOL;
  r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}
// The result owns a new BSTR, so the caller must pass it to VariantClear.
VARIANT FromText(const char16_t* t) {
  VARIANT r;
  VariantInit(&r);
  r.vt = VT_BSTR;
  r.bstrVal = SysAllocString(t);
  return r;
}
// Reads bstrVal without looking at vt, so call it only once the VARIANT is known to hold VT_BSTR.
std::u16string Text(const VARIANT& v) { return std::u16string(v.bstrVal, SysStringLen(v.bstrVal)); }

TEST(Variant, CopyIsDeepAndClearFrees) {
  VARIANT a = FromText(u"hello");
  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(a.bstrVal, b.bstrVal);
  EXPECT_EQ(Text(b), u"hello");
  // a is cleared before b is read again, so b can only pass if it has its own copy of the text.
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(Text(b), u"hello");
  // Copying over a VARIANT that holds a text frees the old text (ASan checks).
  VARIANT c = FromI4(3);
  ASSERT_EQ(VariantCopy(&b, &c), S_OK);
  EXPECT_EQ(b.vt, VT_I4);
  EXPECT_EQ(b.lVal, 3);
}

// The smallest LONG is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
// One third shows that doubles come out with 15 significant digits.
TEST(Variant, NumbersToText) {
  const struct {
    VARIANT v;
    const char16_t* text;
  } rows[] = {
      {FromI4(5), u"5"},         {FromI4(-2147483647 - 1), u"-2147483648"},
      {FromR8(0.5), u"0.5"},     {FromR8(1.0 / 3), u"0.333333333333333"},
      {FromR8(1e20), u"1E+20"},  {FromR8(-2.25), u"-2.25"},
      {FromBool(true), u"True"}, {FromBool(false), u"False"},
  };
  for (const auto& row : rows) {
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &row.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), row.text);
    VariantClear(&out);
  }
}

TEST(Variant, TextToNumbers) {
  const struct {
    const char16_t* text;
    VARTYPE vt;
    HRESULT hr;
    double value;
  } rows[] = {
      {u"5", VT_I4, S_OK, 5},
      {u" -17 ", VT_I4, S_OK, -17},
      {u"+3", VT_I4, S_OK, 3},
      {u"2.5", VT_I4, S_OK, 2},  // half to even
      {u"3.5", VT_I4, S_OK, 4},
      {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
      {u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"inf", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"1.5", VT_R8, S_OK, 1.5},
      {u"1,5", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"-0.25e2", VT_R8, S_OK, -25},
      {u"1e400", VT_R8, DISP_E_OVERFLOW, 0},
      {u"true", VT_BOOL, S_OK, -1},
      {u"FALSE", VT_BOOL, S_OK, 0},
      {u"2", VT_BOOL, S_OK, -1},
      {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
  };
  for (const auto& row : rows) {
    // Narrowing each char16_t to char is enough for the trace because the texts in the table are
    // plain ASCII.
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    VARIANT src = FromText(row.text);
    // The target starts as the number 99, so a failed conversion that wrote anything to it would
    // be seen.
    VARIANT out = FromI4(99);
    EXPECT_EQ(VariantChangeType(&out, &src, 0, row.vt), row.hr);
    if (row.hr == S_OK) {
      ASSERT_EQ(out.vt, row.vt);
      // Brings the three result types to one double for comparison. A true VT_BOOL is
      // VARIANT_TRUE, which is -1, hence the -1 in the rows for "true" and "2".
      const double got = row.vt == VT_I4 ? out.lVal : row.vt == VT_R8 ? out.dblVal : out.boolVal;
      EXPECT_EQ(got, row.value);
    } else {
      EXPECT_EQ(out.vt, VT_I4);  // untouched on failure
      EXPECT_EQ(out.lVal, 99);
    }
    VariantClear(&src);
  }
}

TEST(Variant, IgnoresTheProcessLocale) {
  if (test_support::SetCommaDecimalLocale().empty()) GTEST_SKIP() << "no comma-decimal locale to be had";
  VARIANT half = FromR8(1.5);
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &half, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(out), u"1.5");
  VARIANT back;
  VariantInit(&back);
  ASSERT_EQ(VariantChangeType(&back, &out, 0, VT_R8), S_OK);
  EXPECT_EQ(back.dblVal, 1.5);
  VariantClear(&out);
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one.
  std::setlocale(LC_ALL, "C");
}

TEST(Variant, MeaninglessConversionsFail) {
  VARIANT five = FromI4(5);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(VariantChangeType(&out, &five, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&out, &five, 0, VT_UNKNOWN), DISP_E_TYPEMISMATCH);
  // 77 is no known type and gets its own error, unlike the known types above, which an integer
  // cannot become.
  EXPECT_EQ(VariantChangeType(&out, &five, 0, 77), DISP_E_BADVARTYPE);
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(out.vt, VT_EMPTY);
}

// Source and target are the same VARIANT, so the old text must be read before it is freed. The
// last step converts text to text, where the value must survive its own replacement.
TEST(Variant, ChangeInPlace) {
  VARIANT v = FromText(u"42");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 42);
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(v), u"42");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(v), u"42");
  VariantClear(&v);
}

}  // namespace
