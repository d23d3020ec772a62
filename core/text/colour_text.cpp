/*
 * Converts between colour text and 32-bit values that hold red in the lowest byte and alpha in the
 * highest. Parsing cuts the text at a stop character, takes off an opacity in parentheses, then
 * tries the special words, the name table and finally a number. Tables and hexadecimal text are in
 * RRGGBB order, so values pass through SwapRedBlue on the way in and out. Printing prefers a name
 * to digits and adds the alpha in parentheses unless it is 255.
 */
#include "core/text/colour_text.h"

#include <algorithm>
#include <string>

#include "platform/text/case_fold.h"
#include "platform/text/double_parse.h"
#include "platform/text/format_text.h"
#include "platform/text/integer_parse.h"
#include "platform/text/wide_string.h"

namespace {

// Written as 0xRRGGBB for reading; stored values keep red lowest.
struct NamedColour {
  const char16_t* name;
  uint32_t rgb;
};

const NamedColour kNamedColours[] = {
    {u"Orange", 0xFFA500}, {u"OrangeRed", 0xFF4500}, {u"Aqua", 0x00FFFF},    {u"cyan", 0x00FFFF},
    {u"Black", 0x000000},  {u"Blue", 0x0000FF},      {u"Magenta", 0xFF00FF}, {u"Grey", 0x808080},
    {u"Green", 0x008000},  {u"Lime", 0x00FF00},      {u"Yellow", 0xFFFF00},  {u"vantrell", 0x06548A},
    {u"tv", 0x06548A},     {u"Maroon", 0x800000},    {u"Brown", 0x8B4513},   {u"Navy", 0x000080},
    {u"Olive", 0x808000},  {u"Purple", 0x800080},    {u"Red", 0xFF0000},     {u"Silver", 0xC0C0C0},
    {u"Teal", 0x008080},   {u"White", 0xFFFFFF},     {u"Pink", 0xFF8080},    {u"vantrell-light", 0x0090B2},
    {u"tvl", 0x0090B2},    {u"tvlight", 0x0090B2},
};

// The names the printer uses, one per colour.
const NamedColour kPrintedNames[] = {
    {u"Orange", 0xFFA500}, {u"OrangeRed", 0xFF4500}, {u"Aqua", 0x00FFFF},  {u"Black", 0x000000},
    {u"Blue", 0x0000FF},   {u"Magenta", 0xFF00FF},   {u"Grey", 0x808080},  {u"Green", 0x008000},
    {u"Lime", 0x00FF00},   {u"Yellow", 0xFFFF00},    {u"TV", 0x06548A},    {u"Maroon", 0x800000},
    {u"Brown", 0x8B4513},  {u"Navy", 0x000080},      {u"Olive", 0x808000}, {u"Purple", 0x800080},
    {u"Red", 0xFF0000},    {u"Silver", 0xC0C0C0},    {u"Teal", 0x008080},  {u"White", 0xFFFFFF},
    {u"Pink", 0xFF8080},   {u"TVL", 0x0090B2},
};

// Exchanges the lowest and the third byte: RRGGBB text order <-> red lowest.
uint32_t SwapRedBlue(uint32_t v) { return (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF); }

bool IsUpperHexDigit(OLECHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// Rounds half away from zero and clamps into 0..255 (clamping first keeps
// the conversion defined for any double).
uint32_t AlphaFromDouble(double a) {
  // Written as a negated test so that NaN, which fails every comparison, also gives 0.
  if (!(a > 0.0)) return 0;
  if (a >= 255.0) return 255;
  return static_cast<uint32_t>(a + 0.5);
}

}  // namespace

uint32_t ExpandShortColour(uint32_t value) {
  const uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
  // Multiplying by 17 doubles a hexadecimal digit: 0xF80 becomes 0xFF8800.
  return (r * 17) << 16 | (g * 17) << 8 | (b * 17);
}

uint32_t ParseColour(const OLECHAR* text, uint32_t defaultColour) {
  if (!text) return defaultColour;
  std::u16string copy(text, std::min<size_t>(WideLength(text), 63));
  const size_t cut = copy.find_first_of(u"~!@$%^&*+=|\\/,;`");
  if (cut != std::u16string::npos) copy.resize(cut);

  uint32_t alpha = 255;
  const size_t paren = copy.find(u'(');
  const bool hasAlpha = paren != std::u16string::npos;
  const bool beginsWithParen = paren == 0;
  if (hasAlpha) {
    const double x = ParseDouble(copy.c_str() + paren + 1);
    const bool fraction = copy.find(u'.', paren + 1) != std::u16string::npos;
    // A number below 1, or one written with a point, is a share of 255; anything else is the alpha
    // itself. So "(0.5)" gives 128 and "(1.0)" gives 255, but "(1)" gives 1.
    alpha = AlphaFromDouble(x < 1.0 || fraction ? 255.0 * x : x);
    copy.resize(paren);
  }

  if (beginsWithParen || EqualNoCase(copy.c_str(), u"Default")) {
    // "(0.5)" alone keeps the default's colour and changes its alpha; plain "Default" keeps both.
    const uint32_t a = hasAlpha ? alpha : defaultColour >> 24;
    return (defaultColour & 0x00FFFFFFu) | a << 24;
  }
  if (EqualNoCase(copy.c_str(), u"Transparent")) return 0;
  for (const NamedColour& n : kNamedColours) {
    if (EqualNoCase(copy.c_str(), n.name)) return alpha << 24 | SwapRedBlue(n.rgb);
  }

  // Hexadecimal unless the text is written as a number of its own.
  std::u16string work = u"0x";
  if (!copy.empty() && copy[0] == u'#') {
    // Two leading upper-case hexadecimal digits also count as hexadecimal, so "128" is read as
    // 0x128, not as a decimal. "0xFF8000" fails that test at its "x" and is parsed as written.
    work += copy.substr(1, 13);
  } else if (copy.size() >= 2 && IsUpperHexDigit(copy[0]) && IsUpperHexDigit(copy[1])) {
    work += copy.substr(0, 13);
  } else {
    work = copy.substr(0, 15);
  }
  const OLECHAR* end = nullptr;
  uint32_t value = ParseUInt32(work.c_str(), &end, 0);
  const size_t consumed = static_cast<size_t>(end - work.c_str());
  if (consumed == 0) return defaultColour;
  // The count includes "0x", so up to three digits are the short form: "#F80" expands to 0xFF8800
  // and, once swapped and given full alpha, returns 0xFF0088FF.
  if (consumed <= 5) value = ExpandShortColour(value);
  value = SwapRedBlue(value);
  // Longer text carries its own alpha in the top byte, which the swap leaves in place: "#80FF8000"
  // returns 0x800080FF.
  if (work.size() <= 8) value |= alpha << 24;
  return value;
}

const OLECHAR* ColourNameOf(uint32_t colour) {
  // Alpha plays no part in the match. The result points into the static table, so the caller must
  // not free it.
  const uint32_t rgb = SwapRedBlue(colour & 0x00FFFFFFu);
  for (const NamedColour& n : kPrintedNames) {
    if (n.rgb == rgb) return n.name;
  }
  return nullptr;
}

OLECHAR* ColourText(uint32_t colour, OLECHAR* buffer, size_t cch) {
  if (!buffer) return nullptr;
  const uint32_t alpha = colour >> 24;
  const uint32_t rgb = SwapRedBlue(colour & 0x00FFFFFFu);
  if (const OLECHAR* name = ColourNameOf(colour)) {
    if (alpha == 255) {
      WideCopy(buffer, cch, name);
    } else {
      // The alpha is written as a whole number, which ParseColour reads back unchanged: 0x800000FF
      // prints as "Red(128)".
      FormatText(buffer, cch, u"%s(%d)", name, static_cast<int>(alpha));
    }
  } else if (alpha == 255) {
    FormatText(buffer, cch, u"#%06X", rgb);
  } else {
    FormatText(buffer, cch, u"#%06X(%d)", rgb, static_cast<int>(alpha));
  }
  return buffer;
}
