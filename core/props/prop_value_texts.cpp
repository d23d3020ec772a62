#include "core/props/prop_value_texts.h"

#include <cmath>
#include <string>

#include "platform/text/case_fold.h"
#include "platform/text/double_parse.h"
#include "platform/text/format_text.h"
#include "platform/text/integer_parse.h"
#include "platform/text/wide_string.h"

namespace {

// Rounds half away from zero into the int range (saturating, so any amount
// read from text converts safely).
int RoundToInt(double v) {
  if (std::isnan(v)) return 0;
  const double r = v < 0 ? v - 0.5 : v + 0.5;
  if (r <= -2147483648.0) return INT32_MIN;
  if (r >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(r);
}

}  // namespace

bool ParseBoolText(const OLECHAR* text) {
  if (!text) return false;
  for (const char16_t* word : {u"0", u"false"}) {
    if (EqualNoCase(text, word)) return false;
  }
  for (const char16_t* word : {u"1", u"true", u"yes", u"only", u"on", u"y"}) {
    if (EqualNoCase(text, word)) return true;
  }
  return ParseInt32(text) > 0;
}

OLECHAR* FormatDouble(double value, OLECHAR* buffer, int precision, size_t cch) {
  if (!buffer) return nullptr;
  std::u16string s = precision >= 0 ? FormatTextString(u"%.*f", precision, value) : FormatTextString(u"%f", value);
  if (s.size() > 3 && (precision < 0 || precision > 2)) {
    while (s.size() > 2 && s.back() == u'0' && s[s.size() - 2] != u'.') s.pop_back();
  }
  WideCopy(buffer, cch, s.c_str());
  return buffer;
}

SizeValue ParseSizeText(const OLECHAR* text) {
  SizeValue size{0.0, eSizeUnit_None, 0};
  if (!text) return size;
  const OLECHAR* end = nullptr;
  size.amount = ParseDouble(text, &end);
  if (end[0] == u'%') {
    size.unit = eSizeUnit_Percent;
  } else if (end[0] == u'p' && end[1] == u'x') {
    size.unit = eSizeUnit_Pixels;
  } else if (end[0] == u'p' && end[1] == u't') {
    size.unit = eSizeUnit_Points;
  }
  return size;
}

OLECHAR* SizeText(const SizeValue& size, OLECHAR* buffer, size_t cch) {
  if (!buffer) return nullptr;
  switch (size.unit) {
    case eSizeUnit_Points:
      FormatText(buffer, cch, u"%dpt", RoundToInt(size.amount));
      break;
    case eSizeUnit_Pixels:
      FormatText(buffer, cch, u"%dpx", RoundToInt(size.amount));
      break;
    case eSizeUnit_Percent:
      FormatText(buffer, cch, u"%.03f%%", size.amount);
      break;
    default:
      FormatText(buffer, cch, u"%.02f", size.amount);
      break;
  }
  return buffer;
}

GUID ParseGuidText(const OLECHAR* text) {
  if (!text) return GUID_NULL;
  uint8_t bytes[16];
  int count = 0;
  const OLECHAR* p = text;
  while (count < 16 && p[0] && p[1]) {
    const int hi = HexDigitValue(p[0]), lo = HexDigitValue(p[1]);
    if (hi >= 0 && lo >= 0) {
      bytes[count++] = static_cast<uint8_t>(hi << 4 | lo);
      p += 2;
    } else {
      ++p;
    }
  }
  if (count < 16) return GUID_NULL;
  return GuidFromTextBytes(bytes);
}

OLECHAR* GuidText(const GUID& guid, OLECHAR* buffer, size_t cch) {
  if (!buffer) return nullptr;
  OLECHAR text[kGuidTextLength + 1];
  StringFromGUID2(guid, text, kGuidTextLength + 1);
  WideCopy(buffer, cch, text);
  return buffer;
}
