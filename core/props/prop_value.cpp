#include "core/props/prop_value.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/text/colour_text.h"
#include "core/text/date_time_text.h"
#include "core/text/pixel_format_name.h"
#include "platform/base/hr_exception.h"
#include "platform/text/double_parse.h"
#include "platform/text/format_text.h"
#include "platform/text/integer_parse.h"
#include "platform/text/utf_convert.h"

namespace {

BSTR CopyBstr(BSTR text) {
  if (!text) return nullptr;
  return ThrowIfNull(SysAllocStringLen(text, SysStringLen(text)));
}

BSTR CopyText(const OLECHAR* text) {
  if (!text) return nullptr;
  return ThrowIfNull(SysAllocString(text));
}

// The conversion gives null for an empty multi-byte text; a value keeps it
// as an empty text, so that only a null text stays null.
BSTR AnsiText(const char* text) {
  BSTR converted = BstrFromAnsi(text);
  if (!converted && text) converted = ThrowIfNull(SysAllocStringLen(u"", 0));
  return converted;
}

void ReplaceText(PropValue& v, BSTR text) {
  SysFreeString(v.text);
  v.text = text;
  v.tag = ePropTag_None;
  v.textCurrent = true;
}

PropValue Typed(int32_t tag, const void* member, size_t size) {
  PropValue v;
  v.textCurrent = false;
  v.tag = tag;
  std::memcpy(v.value.bytes, member, size);
  return v;
}

void StoreTyped(PropValue& v, int32_t tag, const void* member, size_t size) {
  std::memset(v.value.bytes, 0, sizeof v.value.bytes);
  std::memcpy(v.value.bytes, member, size);
  v.tag = tag;
  v.textCurrent = false;
}

// The text of the typed value, printed by the record's tag.
std::u16string PrintTyped(const PropValue& v) {
  OLECHAR buf[kDoubleTextChars];
  const PropValueData& d = v.value;
  switch (v.tag) {
    case ePropTag_Bool:
      return d.b ? u"true" : u"false";
    case ePropTag_Int:
      return FormatTextString(u"%d", d.i32);
    case ePropTag_UInt:
      return FormatTextString(u"0x%08X", d.u32);
    case ePropTag_Int64:
      return FormatTextString(u"%I64d", d.i64);
    case ePropTag_UInt64:
      return FormatTextString(u"0x%016I64X", d.u64);
    case ePropTag_Size:
      return SizeText(d.size, buf, kDoubleTextChars);
    case ePropTag_Double:
      return FormatDouble(d.dbl, buf, -1, kDoubleTextChars);
    case ePropTag_Guid:
      return GuidText(d.guid, buf, kDoubleTextChars);
    case ePropTag_PixelFormat:
      return PixelFormatName(d.pixelFormat, buf, kDoubleTextChars);
    case ePropTag_Colour:
      return ColourText(d.colour, buf, kDoubleTextChars);
    case ePropTag_DateTime:
      return FormatDateTime(d.dateTime, buf, false, kDoubleTextChars);
    default:
      return std::u16string();
  }
}

template <class T>
T& Converted(PropValue& v, int32_t tag, T PropValueData::*member) {
  PropValueSetType(v, tag);
  return v.value.*member;
}

}  // namespace

PropValue::PropValue(const PropValue& other)
    : text(CopyBstr(other.text)), textCurrent(other.textCurrent), tag(other.tag), value(other.value) {}

PropValue::PropValue(PropValue&& other) noexcept
    : text(std::exchange(other.text, nullptr)), textCurrent(other.textCurrent), tag(other.tag), value(other.value) {}

PropValue& PropValue::operator=(const PropValue& other) {
  if (this != &other) {
    BSTR copy = CopyBstr(other.text);
    SysFreeString(text);
    text = copy;
    textCurrent = other.textCurrent;
    tag = other.tag;
    value = other.value;
  }
  return *this;
}

PropValue& PropValue::operator=(PropValue&& other) noexcept {
  if (this != &other) {
    SysFreeString(text);
    text = std::exchange(other.text, nullptr);
    textCurrent = other.textCurrent;
    tag = other.tag;
    value = other.value;
  }
  return *this;
}

PropValue PropValueFromText(const OLECHAR* text) {
  PropValue v;
  v.text = CopyText(text);
  return v;
}

PropValue PropValueFromBstr(BSTR text) {
  PropValue v;
  v.text = CopyBstr(text);
  return v;
}

PropValue PropValueFromAnsi(const char* text) {
  PropValue v;
  v.text = AnsiText(text);
  return v;
}

PropValue PropValueFromInt(int32_t value) { return Typed(ePropTag_Int, &value, sizeof value); }
PropValue PropValueFromInt64(int64_t value) { return Typed(ePropTag_Int64, &value, sizeof value); }
PropValue PropValueFromDouble(double value) { return Typed(ePropTag_Double, &value, sizeof value); }
PropValue PropValueFromBool(bool value) { return Typed(ePropTag_Bool, &value, sizeof value); }
PropValue PropValueFrom16Bytes(const GUID& value) { return Typed(ePropTag_Guid, &value, sizeof value); }

void PropValueSetText(PropValue& v, const OLECHAR* text) { ReplaceText(v, CopyText(text)); }
void PropValueSetBstr(PropValue& v, BSTR text) { ReplaceText(v, CopyBstr(text)); }
void PropValueSetAnsi(PropValue& v, const char* text) { ReplaceText(v, AnsiText(text)); }

void PropValueSetBool(PropValue& v, bool value) { StoreTyped(v, ePropTag_Bool, &value, sizeof value); }
void PropValueSetInt(PropValue& v, int32_t value) { StoreTyped(v, ePropTag_Int, &value, sizeof value); }
void PropValueSetUInt(PropValue& v, uint32_t value) { StoreTyped(v, ePropTag_UInt, &value, sizeof value); }
void PropValueSetInt64(PropValue& v, int64_t value) { StoreTyped(v, ePropTag_Int64, &value, sizeof value); }
void PropValueSetUInt64(PropValue& v, uint64_t value) { StoreTyped(v, ePropTag_UInt64, &value, sizeof value); }
void PropValueSetSize(PropValue& v, const SizeValue& value) { StoreTyped(v, ePropTag_Size, &value, sizeof value); }
void PropValueSetDouble(PropValue& v, double value) { StoreTyped(v, ePropTag_Double, &value, sizeof value); }
void PropValueSetGuid(PropValue& v, const GUID& value) { StoreTyped(v, ePropTag_Guid, &value, sizeof value); }
void PropValueSetPixelFormat(PropValue& v, uint32_t code) { StoreTyped(v, ePropTag_PixelFormat, &code, sizeof code); }
void PropValueSetColour(PropValue& v, uint32_t colour) { StoreTyped(v, ePropTag_Colour, &colour, sizeof colour); }
void PropValueSetDateTime(PropValue& v, const SYSTEMTIME& value) {
  StoreTyped(v, ePropTag_DateTime, &value, sizeof value);
}

BSTR PropValueGetText(PropValue& v, BSTR* out) {
  if (v.tag != ePropTag_None && !v.textCurrent) PropValueFormat(v);
  if (out) *out = CopyBstr(v.text);
  return v.text;
}

void PropValueSetType(PropValue& v, int32_t tag) {
  if (v.tag == tag) return;
  if (v.tag != ePropTag_None && !v.textCurrent) PropValueFormat(v);
  PropValueParse(v, tag);
}

bool PropValueAsBool(PropValue& v) { return Converted(v, ePropTag_Bool, &PropValueData::b); }
int32_t PropValueAsInt(PropValue& v) { return Converted(v, ePropTag_Int, &PropValueData::i32); }
uint32_t PropValueAsUInt(PropValue& v) { return Converted(v, ePropTag_UInt, &PropValueData::u32); }
int64_t PropValueAsInt64(PropValue& v) { return Converted(v, ePropTag_Int64, &PropValueData::i64); }
uint64_t PropValueAsUInt64(PropValue& v) { return Converted(v, ePropTag_UInt64, &PropValueData::u64); }
SizeValue PropValueAsSize(PropValue& v) { return Converted(v, ePropTag_Size, &PropValueData::size); }
double PropValueAsDouble(PropValue& v) { return Converted(v, ePropTag_Double, &PropValueData::dbl); }
void PropValueAsGuid(PropValue& v, GUID* out) {
  const GUID& g = Converted(v, ePropTag_Guid, &PropValueData::guid);
  if (out) *out = g;
}
uint32_t PropValueAsPixelFormat(PropValue& v) {
  return Converted(v, ePropTag_PixelFormat, &PropValueData::pixelFormat);
}
uint32_t PropValueAsColour(PropValue& v) { return Converted(v, ePropTag_Colour, &PropValueData::colour); }
SYSTEMTIME PropValueAsDateTime(PropValue& v) { return Converted(v, ePropTag_DateTime, &PropValueData::dateTime); }

void PropValueParse(PropValue& v, int32_t tag) {
  PropValueData& d = v.value;
  std::memset(d.bytes, 0, sizeof d.bytes);
  v.tag = tag;
  const OLECHAR* text = v.text;
  if (!text || !text[0]) return;
  switch (tag) {
    case ePropTag_Bool:
      d.b = ParseBoolText(text);
      break;
    case ePropTag_Int:
      d.i32 = static_cast<int32_t>(ParseInt64(text));
      break;
    case ePropTag_UInt:
      d.u32 = static_cast<uint32_t>(ParseInt64(text));
      break;
    case ePropTag_Int64:
      d.i64 = ParseInt64(text);
      break;
    case ePropTag_UInt64:
      d.u64 = ParseUInt64(text);
      break;
    case ePropTag_Size:
      d.size = ParseSizeText(text);
      break;
    case ePropTag_Double: {
      const OLECHAR* end = nullptr;
      d.dbl = ParseDouble(text, &end);
      if (*end == u'%') d.dbl /= 100.0;
      break;
    }
    case ePropTag_Guid:
      d.guid = ParseGuidText(text);
      break;
    case ePropTag_PixelFormat:
      d.pixelFormat = ParsePixelFormatName(text);
      break;
    case ePropTag_Colour:
      d.colour = ParseColour(text, 0);
      break;
    case ePropTag_DateTime:
      ParseDateTime(text, &d.dateTime, false);
      break;
    default:
      break;
  }
}

void PropValueFormat(PropValue& v) {
  if (v.tag >= ePropTag_Bool && v.tag <= ePropTag_DateTime) {
    const std::u16string s = PrintTyped(v);
    BSTR text = ThrowIfNull(SysAllocStringLen(s.data(), static_cast<UINT>(s.size())));
    SysFreeString(v.text);
    v.text = text;
  }
  v.textCurrent = true;
}
