/*
 * Checks colour texts in both directions: names, hex digits and an optional alpha in brackets
 * become a 32-bit value with alpha on top and red in the lowest byte, and values print as the text
 * that parses back to them. Text that can't be read yields the caller's default.
 */
#include "core/text/colour_text.h"

#include <gtest/gtest.h>

#include "platform/text/utf_convert.h"

namespace {

constexpr uint32_t kDefault = 0x40302010;  // alpha 0x40, blue 0x30, green 0x20, red 0x10

// Bracketed alpha with a decimal point is a fraction of 255, so 0.5 gives 0x80 and 1.0 gives 0xFF.
// Without a point it is a plain number held to 0..255, so 1 gives 0x01 and 300 gives 0xFF.
// Brackets alone keep the default's colour and replace its alpha.
TEST(ColourText, Parse) {
  const struct {
    const char16_t* text;
    uint32_t colour;
  } rows[] = {
      {u"Red", 0xFF0000FF},
      {u"red(0.5)", 0x800000FF},
      {u"Red(128)", 0x800000FF},
      {u"Red(1)", 0x010000FF},
      {u"Red(1.0)", 0xFF0000FF},
      {u"Red(300)", 0xFF0000FF},
      {u"Red(-2)", 0x000000FF},
      {u"#00FF00", 0xFF00FF00},
      {u"#F80", 0xFF0088FF},
      {u"#80FF0000", 0x800000FF},
      {u"#123456(10)", 0x0A563412},
      {u"FF0000", 0xFF0000FF},
      {u"0x0000FF", 0xFFFF0000},
      {u"Transparent", 0},
      {u"transparent(0.5)", 0},
      {u"Default(64)", 0x40302010},
      {u"Default(255)", 0xFF302010},
      {u"default", kDefault},
      {u"(0.5)", 0x80302010},
      {u"Orange", 0xFF00A5FF},
      {u"cyan", 0xFFFFFF00},
      {u"TV", 0xFF8A5406},
      {u"vantrell-light", 0xFFB29000},
      {u"Navy;Red", 0xFF800000},
      {u"foo", kDefault},
      {u"ff0000", kDefault},
      {u" Red", kDefault},
      {u"", kDefault},
  };
  for (const auto& r : rows) EXPECT_EQ(ParseColour(r.text, kDefault), r.colour) << Utf16ToUtf8(r.text);
  EXPECT_EQ(ParseColour(nullptr, kDefault), kDefault);
}

TEST(ColourText, PrintedTextsParseBack) {
  const struct {
    uint32_t colour;
    const char16_t* text;
  } rows[] = {
      {0xFF0000FF, u"Red"},     {0x00000000, u"Black(0)"},   {0x0A563412, u"#123456(10)"},
      {0xFFB29000, u"TVL"},     {0xFF8A5406, u"TV"},         {0xFFFFFF00, u"Aqua"},
      {0xFF563412, u"#123456"}, {0x80FFFFFF, u"White(128)"}, {0x01010203, u"#030201(1)"},
  };
  OLECHAR buf[kColourTextChars];
  for (const auto& r : rows) {
    EXPECT_EQ(std::u16string(ColourText(r.colour, buf)), r.text);
    EXPECT_EQ(ParseColour(buf, kDefault), r.colour) << Utf16ToUtf8(r.text);
  }
  // Every alpha and a spread of colours survive the round trip.
  for (uint32_t a = 0; a < 256; a += 3) {
    for (uint32_t rgb : {0x000000u, 0x06548Au, 0x123456u, 0xFFFFFFu, 0x0090B2u, 0xABCDEFu}) {
      // None of these values equals kDefault, so a text that failed to parse could not pass by
      // accident.
      const uint32_t c = a << 24 | rgb;
      ASSERT_EQ(ParseColour(ColourText(c, buf), kDefault), c) << std::hex << c;
    }
  }
  EXPECT_EQ(ColourText(0, nullptr), nullptr);
}

TEST(ColourText, NamesAndShortForms) {
  // The lookup ignores alpha, here 0x12.
  EXPECT_EQ(std::u16string(ColourNameOf(0x120000FF)), u"Red");
  EXPECT_EQ(ColourNameOf(0xFF123456), nullptr);
  // Each hex digit is doubled and the order is kept: F80 becomes FF 88 00.
  EXPECT_EQ(ExpandShortColour(0xF80), 0xFF8800u);
  EXPECT_EQ(ExpandShortColour(0x123), 0x112233u);
}

}  // namespace
