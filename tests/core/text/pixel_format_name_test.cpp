/*
 * Checks the mapping between pixel format names and 32-bit codes in both directions. Known names
 * are looked up without regard to case, other four-byte texts become the code made of their bytes,
 * and anything else parses to 0, which is also the code of BI_RGB.
 */
#include "core/text/pixel_format_name.h"

#include <gtest/gtest.h>

#include "platform/text/utf_convert.h"

namespace {

// The first character lands in the lowest byte, so YUY2 is 0x32595559. The casts through uint8_t
// keep a negative char from spreading its sign bits over the others.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

TEST(PixelFormatName, Parse) {
  const struct {
    const char16_t* text;
    uint32_t code;
  } rows[] = {
      {u"yuy2", FourCC('Y', 'U', 'Y', '2')},
      {u"YUY2", FourCC('Y', 'U', 'Y', '2')},
      {u"V210", FourCC('v', '2', '1', '0')},
      {u"abcd", FourCC('a', 'b', 'c', 'd')},
      {u"RGB565", 0},
      {u"RGB1", FourCC('R', 'G', 'B', '1')},
      {u"argb32", 0x773C9AC0u},
      {u"RGB32", 0xE436EB7Eu},
      {u"RGB24", 0xE436EB7Du},
      {u"RGB8", 0xE436EB7Au},
      {u"bi_rgb", 0},
      {u"BI_RLE8", 1},
      {u"BI_RLE4", 2},
      {u"BI_BITFIELDS", 3},
      {u"ARGB4444", 0x6E6415E6u},
      {u"abc", 0},
      {u"abcde", 0},
      {u"", 0},
      {u"\u00e9abc", 0x6261A9C3u},  // the first four bytes of the UTF-8 text
  };
  for (const auto& r : rows) EXPECT_EQ(ParsePixelFormatName(r.text), r.code) << Utf16ToUtf8(r.text);
  EXPECT_EQ(ParsePixelFormatName(nullptr), 0u);
}

// Codes without a name print as their four characters if all are printable, otherwise as hex
// without leading zeros, such as 0x5.
TEST(PixelFormatName, Print) {
  const struct {
    uint32_t code;
    const char16_t* name;
  } rows[] = {
      {FourCC('Y', 'U', 'Y', '2'), u"YUY2"},
      {0xE436EB7Bu, u"RGB565"},
      {0xE436EB7Cu, u"RGB555"},
      {0x297C55AFu, u"ARGB1555"},
      {0xE436EB78u, u"RGB1"},
      {0xE436EB79u, u"RGB4"},
      {0, u"BI_RGB"},
      {3, u"BI_BITFIELDS"},
      {5, u"0x5"},
      {0x773C9AC0u, u"ARGB32"},
      {0x12345678u, u"0x12345678"},
      {FourCC(' ', '~', 'a', 'Z'), u" ~aZ"},
  };
  OLECHAR buf[kPixelFormatNameChars];
  for (const auto& r : rows) EXPECT_EQ(std::u16string(PixelFormatName(r.code, buf)), r.name) << std::hex << r.code;
  EXPECT_EQ(PixelFormatName(1, nullptr), nullptr);
  // Every printed name of a table format reads back as its code, except the
  // names only the printer knows.
  for (uint32_t code : {0xE436EB7Eu, 0xE436EB7Du, 0xE436EB7Au, 0x773C9AC0u, 0x6E6415E6u, 0u, 1u, 2u, 3u}) {
    // RGB565 and RGB1 can't make this trip: the parser reads the first as 0 and the second as four
    // characters.
    EXPECT_EQ(ParsePixelFormatName(PixelFormatName(code, buf)), code);
  }
}

}  // namespace
