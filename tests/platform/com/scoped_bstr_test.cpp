/*
 * Checks that ScopedBstr keeps exactly one owner for a BSTR while it is held, detached, reset,
 * filled through an out parameter or moved.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/com/bstr.h"

namespace {

// Takes the length from SysStringLen, not from a terminator; a null BSTR reads as empty text.
std::u16string TextOf(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// Leaks and double frees here show up under the address sanitizer.
TEST(ScopedBstr, HoldsDetachesAndResets) {
  ScopedBstr held(SysAllocString(u"abc"));
  ASSERT_TRUE(held);
  EXPECT_EQ(TextOf(held.Get()), u"abc");

  // After Detach the caller owns the string, so the test frees it itself.
  BSTR given = held.Detach();
  EXPECT_FALSE(held);
  EXPECT_EQ(TextOf(given), u"abc");
  SysFreeString(given);

  held.Reset(SysAllocString(u"x"));
  held.Reset(held.Get());  // the same string again is kept
  EXPECT_EQ(TextOf(held.Get()), u"x");
  held.Reset();
  EXPECT_EQ(held.Get(), nullptr);
}

TEST(ScopedBstr, PutFreesTheOldStringForAnOutParameter) {
  ScopedBstr held(SysAllocString(u"old"));
  BSTR* out = held.Put();
  EXPECT_EQ(*out, nullptr);
  *out = SysAllocString(u"new");
  EXPECT_EQ(TextOf(held.Get()), u"new");
}

TEST(ScopedBstr, MoveLeavesOneOwner) {
  ScopedBstr a(SysAllocString(u"moved"));
  const BSTR raw = a.Get();
  ScopedBstr b(std::move(a));
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(b.Get(), raw);
  ScopedBstr c(SysAllocString(u"replaced"));
  // c already owns "replaced", so this assignment must also free that string.
  c = std::move(b);
  EXPECT_EQ(c.Get(), raw);
  EXPECT_EQ(TextOf(c.Get()), u"moved");
}

}  // namespace
