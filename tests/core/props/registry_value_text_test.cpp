/*
 * Checks how text is turned into typed registry data and how stored bytes are turned back into
 * text. The two directions are not symmetric: writing picks a number type for a few exact
 * spellings only, while reading accepts number values with the top bit set and gives them as
 * negative text.
 */
#include "core/props/registry_value_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/registry/registry.h"

namespace {

TEST(RegistryValueText, TypeChosenByTheExactForm) {
  // A plain decimal up to 2147483647, without sign, blank or leading zero, becomes a DWORD. "0x"
  // with exactly 16 digits, capitals for the letters and the top bit clear, becomes a QWORD. Near
  // misses stay strings, so their spelling isn't lost.
  const struct {
    const char16_t* text;
    DWORD type;
    uint64_t number;
  } rows[] = {
      {u"0", REG_DWORD, 0},
      {u"1", REG_DWORD, 1},
      {u"25", REG_DWORD, 25},
      {u"2147483647", REG_DWORD, 2147483647},
      {u"2147483648", REG_SZ, 0},
      {u"05", REG_SZ, 0},
      {u"+5", REG_SZ, 0},
      {u"-5", REG_SZ, 0},
      {u"-1", REG_SZ, 0},
      {u"true", REG_SZ, 0},
      {u"0.5", REG_SZ, 0},
      {u"0x5", REG_SZ, 0},
      {u" 5", REG_SZ, 0},
      {u"", REG_SZ, 0},
      {u"0x0000000000000010", REG_QWORD, 16},
      {u"0x7FFFFFFFFFFFFFFF", REG_QWORD, 0x7FFFFFFFFFFFFFFFull},
      {u"0x8000000000000000", REG_SZ, 0},
      {u"0x000000000000001a", REG_SZ, 0},
      {u"0X0000000000000010", REG_SZ, 0},
      {u"0x00000000000000100", REG_SZ, 0},
  };
  for (const auto& row : rows) {
    const std::u16string text(row.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    const RegistryValueData v = RegistryValueFromText(row.text);
    EXPECT_EQ(v.type, row.type);
    if (row.type == REG_DWORD) {
      ASSERT_EQ(v.bytes.size(), 4u);
      uint32_t d;
      // Copying avoids reading a number through a byte pointer that may not be aligned for it.
      std::memcpy(&d, v.bytes.data(), 4);
      EXPECT_EQ(d, row.number);
    } else if (row.type == REG_QWORD) {
      ASSERT_EQ(v.bytes.size(), 8u);
      uint64_t q;
      std::memcpy(&q, v.bytes.data(), 8);
      EXPECT_EQ(q, row.number);
    } else {
      // Strings are stored with their terminator, two bytes per unit: "true" takes (4 + 1) * 2 =
      // 10 bytes.
      ASSERT_EQ(v.bytes.size(), (text.size() + 1) * 2);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(v.bytes.data())), text);
    }
  }
  // Null text gives an empty string, which is just the terminator.
  EXPECT_EQ(RegistryValueFromText(nullptr).bytes, (std::vector<BYTE>{0, 0}));
}

TEST(RegistryValueText, StoredValuesReadBack) {
  const uint32_t all = 0xFFFFFFFFu;
  const uint64_t sixteen = 16, negative = 0xFFFFFFFFFFFFFFFEull;
  const BYTE sz[] = {'a', 0, 'b', 0, 0, 0};
  // The text ends at the first zero unit, so "b" is not returned.
  const BYTE embedded[] = {'a', 0, 0, 0, 'b', 0, 0, 0};
  // Three bytes are no whole number of units, so the value is refused, as is the one below without
  // a terminator.
  const BYTE odd[] = {'a', 0, 0};
  const BYTE unterminated[] = {'a', 0, 'b', 0};
  const BYTE empty[] = {0, 0};
  const struct {
    DWORD type;
    const void* data;
    size_t size;
    bool ok;
    const char16_t* text;
  } rows[] = {
      {REG_DWORD, &all, 4, true, u"-1"},
      {REG_DWORD, &all, 3, false, u""},
      {REG_QWORD, &sixteen, 8, true, u"16"},
      {REG_QWORD, &negative, 8, true, u"-2"},
      {REG_SZ, sz, sizeof sz, true, u"ab"},
      {REG_EXPAND_SZ, sz, sizeof sz, true, u"ab"},
      {REG_SZ, embedded, sizeof embedded, true, u"a"},
      {REG_SZ, odd, sizeof odd, false, u""},
      {REG_SZ, unterminated, sizeof unterminated, false, u""},
      {REG_SZ, empty, sizeof empty, true, u""},
      {REG_SZ, empty, 0, false, u""},
      {REG_MULTI_SZ, sz, sizeof sz, false, u""},
      {REG_BINARY, sz, sizeof sz, false, u""},
  };
  for (const auto& row : rows) {
    std::u16string text = u"unchanged";
    // An empty string still needs its two terminator bytes; with size 0 the same data fails.
    EXPECT_EQ(RegistryValueToText(row.type, static_cast<const BYTE*>(row.data), row.size, &text), row.ok);
    if (row.ok) {
      EXPECT_EQ(text, row.text);
    }
  }
}

}  // namespace
