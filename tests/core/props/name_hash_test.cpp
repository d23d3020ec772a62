#include <gtest/gtest.h>

#include "core/props/name_hash.h"

namespace {

struct HashCase {
  const char16_t* name;
  bool fold;
  uint64_t expected;
};

// The first five values are the store's reference values, which stored
// trees depend on; the rest were computed by an independent transcription
// of the algorithm in Python.
TEST(HashName64, KnownValues) {
  const HashCase cases[] = {
      {u"", true, 0xD5CE0FC12638C9ACull},
      {u"abc", true, 0x2F73DF8055DD8AF3ull},
      {u"abc", false, 0x2F73DF8055DD8AF3ull},
      {u"ABC", true, 0x2F73DF8055DD8AF3ull},
      {u"ABC", false, 0xEED74F1E5C6799A3ull},
      {u"abcdefgh", true, 0x538D846062406DF0ull},
      {u"abcdefghijklmnop", true, 0x58EC7C7D22E12C65ull},
      {u"abcdefghijklmnopqrstuvwx", true, 0x591744612FA1E72Cull},
      {u"preview.downscale", true, 0x94173A5FD316A61Bull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HashName64(c.name, c.fold), c.expected) << std::u16string(c.name).size();
  }
}

TEST(HashName64, NullIsZeroAndLengthBoundsTheName) {
  EXPECT_EQ(HashName64(nullptr, true), 0u);
  EXPECT_EQ(HashName64(u"abcXYZ", true, 3), HashName64(u"abc", true));
  EXPECT_EQ(HashName64(u"abc", true, 0), HashName64(u"", true));
  // A zero unit ends the name even inside the given length.
  EXPECT_EQ(HashName64(u"ab\0cd", true, 5), HashName64(u"ab", true));
}

TEST(HashName64, KeepsItsIntendedCollisions) {
  EXPECT_EQ(HashName64(u"Width", true), HashName64(u"width", true));
  EXPECT_NE(HashName64(u"Width", false), HashName64(u"width", false));
  EXPECT_EQ(HashName64(u"a[b", true), HashName64(u"a{b", true));
  EXPECT_EQ(HashName64(u"\u0141", true), HashName64(u"a", true));
  EXPECT_NE(HashName64(u"a", true), HashName64(u"b", true));
}

TEST(SameName, FoldsAsciiLettersOnly) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool fold;
    int32_t length;
    bool same;
  } cases[] = {
      {u"Width", u"wIDTH", true, -1, true},     {u"Width", u"width", false, -1, false},
      {u"a[b", u"a{b", true, -1, false},        {u"b6", u"b\u0436", true, -1, false},
      {u"\u00C9", u"\u00E9", true, -1, false}, {u"ab", u"abc", true, -1, false},
      {u"abc", u"ab", true, -1, false},         {u"abcXYZ", u"ABC", true, 3, true},
      {u"abc", u"ab", true, 2, true},           {u"ab\0cd", u"ab", true, 5, true},
      {u"", u"", true, -1, true},               {u"x", u"", true, 0, true},
      {u"@", u"`", true, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b, c.fold, c.length), c.same) << std::u16string(c.a).size() << " " << c.length;
    if (c.same) {
      EXPECT_EQ(HashName64(c.a, c.fold, c.length), HashName64(c.b, c.fold));
    }
  }
  EXPECT_TRUE(SameName(nullptr, nullptr, true));
  EXPECT_FALSE(SameName(nullptr, u"", true));
  EXPECT_FALSE(SameName(u"", nullptr, true));
}

}  // namespace
