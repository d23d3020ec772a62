#include "platform/text/case_fold.h"

#include <gtest/gtest.h>

#include "platform/text/utf_convert.h"

namespace {

struct FoldPair {
  const char16_t* a;
  const char16_t* b;
  bool equal;
};

// Simple folding: one character to one character, the same in every locale.
const FoldPair kPairs[] = {
    {u"ABC", u"abc", true},
    {u"Width", u"wIDTH", true},
    {u"", u"", true},
    {u"a", u"ab", false},
    {u"\u00df", u"\u1e9e", true},                          // sharp s, capital sharp s
    {u"stra\u00dfe", u"STRASSE", false},                   // full folding (ss) is not applied
    {u"\u212a", u"k", true},                               // Kelvin sign
    {u"\u03a3\u0391\u03a3", u"\u03c3\u03b1\u03c2", true},  // final sigma folds to sigma
    {u"\u017f", u"S", true},                               // long s
    {u"I", u"\u0131", false},                              // dotless i stays apart (no Turkish rule)
    {u"\u0130", u"i", false},                              // capital I with dot has no simple folding
    {u"\U00010400", u"\U00010428", true},                  // Deseret, a surrogate pair
    {u"\xd801", u"\xd801", true},                          // a lone surrogate is itself
    {u"[", u"{", false},
    {u"\u00c0", u"\u00e0", true},
};

TEST(CaseFold, EqualityWithoutRegardToCase) {
  for (const FoldPair& c : kPairs) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
    EXPECT_EQ(EqualNoCase(c.b, c.a), c.equal);
    // The folded copy is the key hashes are made of: equal exactly when the texts are.
    EXPECT_EQ(FoldCopy(c.a) == FoldCopy(c.b), c.equal) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
  }
  EXPECT_TRUE(EqualNoCase(static_cast<const char16_t*>(nullptr), u""));
}

TEST(CaseFold, OrderingAndPrefixes) {
  EXPECT_LT(CompareNoCase(u"apple", u"BANANA"), 0);
  EXPECT_GT(CompareNoCase(u"b", u"A"), 0);
  EXPECT_LT(CompareNoCase(u"ab", u"ABC"), 0);
  EXPECT_EQ(CompareNoCaseN(u"DXImage.Fade", u"dximage.wipe", 8), 0);
  EXPECT_NE(CompareNoCaseN(u"DXImage.Fade", u"dximage.wipe", 9), 0);
  EXPECT_TRUE(StartsWithNoCase(u"Attributes_Info", u"ATTR"));
  EXPECT_FALSE(StartsWithNoCase(u"At", u"ATTR"));
  EXPECT_TRUE(StartsWithNoCase(u"x", nullptr));
}

TEST(CaseFold, Lowering) {
  const struct {
    const char16_t* text;
    const char16_t* lower;
  } rows[] = {
      {u"K-Props", u"k-props"},
      {u"\u00c0\u00c9\u0130", u"\u00e0\u00e9i"},
      {u"\u03a3\u03c2", u"\u03c3\u03c2"},
      {u"\U00010400x", u"\U00010428x"},
      {u"123 _;", u"123 _;"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(LowerCopy(r.text), r.lower) << Utf16ToUtf8(r.text);
    std::u16string s = r.text;
    LowerInPlace(s.data());
    EXPECT_EQ(s, r.lower);
  }
  EXPECT_EQ(LowerCase(U'A'), U'a');
  EXPECT_EQ(FoldCase(U'\u212a'), U'k');
  LowerInPlace(nullptr);
}

}  // namespace
