/*
 * Translates between pixel-format codes and their names. Reading tries a name table first and then
 * takes four characters as the code itself; printing goes the other way round, with characters
 * first, then its own table, then hexadecimal. Both directions put the first character in the
 * lowest byte, and that order must stay the same in FourCC, the reader and the printer.
 */
#include "core/text/pixel_format_name.h"

#include "platform/text/case_fold.h"
#include "platform/text/format_text.h"
#include "platform/text/utf_convert.h"
#include "platform/text/wide_string.h"

namespace {

// Takes exactly four characters plus the terminating zero; other lengths do not compile. "YUY2"
// gives 0x32595559, with "Y" (0x59) lowest.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

struct NamedCode {
  const char16_t* name;
  uint32_t code;
};

// Names accepted by the reader.
const NamedCode kParseNames[] = {
    {u"ARGB32", 0x773C9AC0u},
    {u"RGB32", 0xE436EB7Eu},
    {u"RGB24", 0xE436EB7Du},
    {u"YUY2", FourCC("YUY2")},
    {u"YVYU", FourCC("YVYU")},
    {u"UYVY", FourCC("UYVY")},
    {u"YV12", FourCC("YV12")},
    {u"HDYC", FourCC("HDYC")},
    {u"I420", FourCC("I420")},
    {u"Y422", FourCC("Y422")},
    {u"NV12", FourCC("NV12")},
    {u"Y444", FourCC("Y444")},
    {u"v210", FourCC("v210")},
    {u"r210", FourCC("r210")},
    {u"MJPG", FourCC("MJPG")},
    {u"RGB8", 0xE436EB7Au},
    {u"BI_RGB", 0},
    {u"BI_RLE8", 1},
    {u"BI_RLE4", 2},
    {u"BI_BITFIELDS", 3},
    {u"ARGB4444", 0x6E6415E6u},
};

// Names the printer uses for codes that are not four printable characters.
// The two lists differ on purpose: stored names must read back as before.
const NamedCode kPrintNames[] = {
    {u"BI_RGB", 0},
    {u"BI_RLE8", 1},
    {u"BI_RLE4", 2},
    {u"BI_BITFIELDS", 3},
    {u"RGB1", 0xE436EB78u},
    {u"RGB4", 0xE436EB79u},
    {u"RGB8", 0xE436EB7Au},
    {u"RGB565", 0xE436EB7Bu},
    {u"RGB555", 0xE436EB7Cu},
    {u"RGB24", 0xE436EB7Du},
    {u"RGB32", 0xE436EB7Eu},
    {u"ARGB1555", 0x297C55AFu},
    {u"ARGB4444", 0x6E6415E6u},
    {u"ARGB32", 0x773C9AC0u},
};

}  // namespace

// A result of 0 is ambiguous: it stands for "BI_RGB" as well as for a null or unknown text.
uint32_t ParsePixelFormatName(const OLECHAR* text) {
  if (!text) return 0;
  for (const NamedCode& n : kParseNames) {
    // The table goes before the four-character rule so that case does not matter for known names:
    // "yuy2" gives the code of "YUY2". Texts outside the table keep their case in the code.
    if (EqualNoCase(text, n.name)) return n.code;
  }
  if (WideLength(text) != 4) return 0;
  // Characters outside ASCII take several bytes here; only the first four bytes enter the code.
  const std::string bytes = Utf16ToUtf8(text);
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i)
    code |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(i)])) << (8 * i);
  return code;
}

OLECHAR* PixelFormatName(uint32_t code, OLECHAR* buffer, size_t cch) {
  if (!buffer) return nullptr;
  bool printable = true;
  // The fifth unit stays 0 and ends the text.
  OLECHAR chars[5] = {};
  for (int i = 0; i < 4; ++i) {
    const uint32_t b = (code >> (8 * i)) & 0xFF;
    // One byte outside the range rules out the character form. 0xE436EB7E has 0xEB as its second
    // byte, so it goes on to the table and prints as "RGB32".
    printable = printable && b >= 0x20 && b <= 0x7E;
    chars[i] = static_cast<OLECHAR>(b);
  }
  if (printable) {
    WideCopy(buffer, cch, chars);
    return buffer;
  }
  for (const NamedCode& n : kPrintNames) {
    if (n.code == code) {
      WideCopy(buffer, cch, n.name);
      return buffer;
    }
  }
  FormatText(buffer, cch, u"0x%X", code);
  return buffer;
}
