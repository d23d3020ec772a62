/*
 * Pins down how names are hashed, compared and spread over buckets. HashName64 has fixed expected
 * values and joins some names that differ, while SameName is the stricter test that tells those
 * apart. Names that SameName joins must share a hash, but a shared hash does not prove equal
 * names. NameBucket64 splits the names the stored hash joins and still agrees with SameName on
 * letter case and length. SipHash24 is checked on its own against published vectors.
 */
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
  // Null gives 0, while the empty name has a nonzero hash of its own.
  EXPECT_EQ(HashName64(nullptr, true), 0u);
  EXPECT_EQ(HashName64(u"abcXYZ", true, 3), HashName64(u"abc", true));
  EXPECT_EQ(HashName64(u"abc", true, 0), HashName64(u"", true));
  // A zero unit ends the name even inside the given length.
  EXPECT_EQ(HashName64(u"ab\0cd", true, 5), HashName64(u"ab", true));
}

TEST(HashName64, KeepsItsIntendedCollisions) {
  EXPECT_EQ(HashName64(u"Width", true), HashName64(u"width", true));
  EXPECT_NE(HashName64(u"Width", false), HashName64(u"width", false));
  // The characters [ (0x5B) and { (0x7B) differ by 0x20, just as upper and lower case letters do,
  // so folding joins them.
  EXPECT_EQ(HashName64(u"a[b", true), HashName64(u"a{b", true));
  // The low byte of U+0141 is 0x41, the letter A, which folds to a; the high byte does not tell
  // the two apart.
  EXPECT_EQ(HashName64(u"\u0141", true), HashName64(u"a", true));
  EXPECT_NE(HashName64(u"a", true), HashName64(u"b", true));
}

TEST(SameName, FoldsAsciiLettersOnly) {
  // The length bounds the first name only, and -1 sets no bound: "abcXYZ" cut to 3 equals the
  // whole of "ABC". The pair "@" and "`" differs by 0x20 as well, but neither is a letter, so they
  // stay distinct.
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool fold;
    int32_t length;
    bool same;
  } cases[] = {
      {u"Width", u"wIDTH", true, -1, true},
      {u"Width", u"width", false, -1, false},
      {u"a[b", u"a{b", true, -1, false},
      {u"b6", u"b\u0436", true, -1, false},
      {u"\u00C9", u"\u00E9", true, -1, false},
      {u"ab", u"abc", true, -1, false},
      {u"abc", u"ab", true, -1, false},
      {u"abcXYZ", u"ABC", true, 3, true},
      {u"abc", u"ab", true, 2, true},
      {u"ab\0cd", u"ab", true, 5, true},
      {u"", u"", true, -1, true},
      {u"x", u"", true, 0, true},
      {u"@", u"`", true, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b, c.fold, c.length), c.same) << std::u16string(c.a).size() << " " << c.length;
    // Only this direction is checked, because unequal names such as "a[b" and "a{b" may share a
    // hash.
    if (c.same) {
      EXPECT_EQ(HashName64(c.a, c.fold, c.length), HashName64(c.b, c.fold));
    }
  }
  EXPECT_TRUE(SameName(nullptr, nullptr, true));
  EXPECT_FALSE(SameName(nullptr, u"", true));
  EXPECT_FALSE(SameName(u"", nullptr, true));
}

}  // namespace

namespace {

// The reference vectors of SipHash-2-4: key 00..0F, message 00..(n-1).
TEST(SipHash24, ReferenceVectors) {
  uint8_t key[16], message[64];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 64; ++i) message[i] = static_cast<uint8_t>(i);
  // Lengths 7, 8, 15 and 63 lie at the edges of the 8-byte words SipHash reads, where the handling
  // of the tail changes.
  const struct {
    size_t n;
    uint64_t expected;
  } cases[] = {{0, 0x726FDB47DD0E0E31ull}, {1, 0x74F839C593DC67FDull},  {7, 0xAB0200F58B01D137ull},
               {8, 0x93F5F5799A932462ull}, {15, 0xA129CA6149BE45E5ull}, {63, 0x958A324CEB064572ull}};
  for (const auto& c : cases) EXPECT_EQ(SipHash24(key, message, c.n), c.expected) << c.n;
}

TEST(NameBucket64, SplitsWhatTheStoredHashJoinsAndKeepsWhatSameNameJoins) {
  // Names alike in their low bytes: one stored hash, distinct buckets.
  const char16_t* const alike[] = {u"na", u"n\u0161", u"n\u0261", u"n\u4E61"};
  // The second unit ends in byte 0x61 in all four names, which is why the stored hash cannot
  // separate them.
  for (const char16_t* a : alike) {
    for (const char16_t* b : alike) {
      EXPECT_EQ(HashName64(a, true), HashName64(b, true));
      if (a != b) {
        EXPECT_NE(NameBucket64(a, true), NameBucket64(b, true));
      }
    }
  }
  EXPECT_EQ(NameBucket64(u"Width", true), NameBucket64(u"wIDTH", true));
  EXPECT_NE(NameBucket64(u"Width", false), NameBucket64(u"width", false));
  EXPECT_NE(NameBucket64(u"a[b", true), NameBucket64(u"a{b", true));
  EXPECT_EQ(NameBucket64(u"abcXYZ", true, 3), NameBucket64(u"ABC", true));
  EXPECT_EQ(NameBucket64(u"ab\0cd", true, 5), NameBucket64(u"ab", true));
  // Null maps to 0 and the empty name does not, so the two stay apart here as well.
  EXPECT_EQ(NameBucket64(nullptr, true), 0u);
  EXPECT_NE(NameBucket64(u"", true), 0u);
}

}  // namespace
