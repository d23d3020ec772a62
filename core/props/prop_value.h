#pragma once
// A typed property value: a text and, beside it, an optional typed value,
// converted between the two on demand. A value set as text is parsed only
// when a type is asked for; a value set as a type is printed only when its
// text is asked for. A conversion always goes through the text, and the
// record keeps the type it was last read as.
//
// A record has no lock of its own: whoever holds it (a node's attribute
// array) guards it, also for the conversions, which write into the record
// even when the caller only reads.
#include "core/props/prop_value_texts.h"
#include "platform/base/system_time.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"

enum ePropTag : int32_t {
  ePropTag_None = 0,  // text only
  ePropTag_Bool = 1,
  ePropTag_Int = 2,   // signed 32-bit
  ePropTag_UInt = 3,  // unsigned 32-bit, printed in hexadecimal
  ePropTag_Int64 = 4,
  ePropTag_UInt64 = 5,  // printed in hexadecimal
  ePropTag_Size = 6,    // SizeValue
  ePropTag_Double = 7,
  ePropTag_Guid = 8,
  ePropTag_PixelFormat = 9,
  ePropTag_Colour = 10,  // 0xAABBGGRR
  ePropTag_DateTime = 11,
};

// The 16 value bytes, read according to the tag.
union PropValueData {
  uint8_t bytes[16];
  bool b;
  int32_t i32;
  uint32_t u32;
  int64_t i64;
  uint64_t u64;
  SizeValue size;
  double dbl;
  GUID guid;
  uint32_t pixelFormat;
  uint32_t colour;
  SYSTEMTIME dateTime;
};
static_assert(sizeof(PropValueData) == 16);

struct PropValue {
  BSTR text = nullptr;      // owned; may be null
  bool textCurrent = true;  // the text reflects the typed value
  int32_t tag = ePropTag_None;
  PropValueData value{};

  PropValue() = default;
  // Copies the text into a new BSTR (E_OUTOFMEMORY as HResultException).
  PropValue(const PropValue& other);
  PropValue(PropValue&& other) noexcept;
  PropValue& operator=(const PropValue& other);
  PropValue& operator=(PropValue&& other) noexcept;
  ~PropValue() { SysFreeString(text); }
};

// Construction. Text constructors copy the text (null stays null) and give
// tag 0; typed constructors give a null, stale text.
PropValue PropValueFromText(const OLECHAR* text);
PropValue PropValueFromBstr(BSTR text);         // keeps the BSTR's length
PropValue PropValueFromAnsi(const char* text);  // UTF-8
PropValue PropValueFromInt(int32_t value);
PropValue PropValueFromInt64(int64_t value);
PropValue PropValueFromDouble(double value);
PropValue PropValueFromBool(bool value);
PropValue PropValueFrom16Bytes(const GUID& value);

// Replace the text (old text freed, tag 0, text current).
void PropValueSetText(PropValue& v, const OLECHAR* text);
void PropValueSetBstr(PropValue& v, BSTR text);
void PropValueSetAnsi(PropValue& v, const char* text);

// Store a typed value in place: the old text stays, stale, until printed.
void PropValueSetBool(PropValue& v, bool value);
void PropValueSetInt(PropValue& v, int32_t value);
void PropValueSetUInt(PropValue& v, uint32_t value);
void PropValueSetInt64(PropValue& v, int64_t value);
void PropValueSetUInt64(PropValue& v, uint64_t value);
void PropValueSetSize(PropValue& v, const SizeValue& value);
void PropValueSetDouble(PropValue& v, double value);
void PropValueSetGuid(PropValue& v, const GUID& value);
void PropValueSetPixelFormat(PropValue& v, uint32_t code);
void PropValueSetColour(PropValue& v, uint32_t colour);
void PropValueSetDateTime(PropValue& v, const SYSTEMTIME& value);

// Prints a stale typed value first; then, when out is given, stores a new
// copy of the text in it. Returns the record's own text.
BSTR PropValueGetText(PropValue& v, BSTR* out = nullptr);

// Conversion to a tag: unchanged when the record already has it; otherwise
// a stale typed value is printed first, then the text is parsed as the tag,
// which the record keeps.
void PropValueSetType(PropValue& v, int32_t tag);

bool PropValueAsBool(PropValue& v);
int32_t PropValueAsInt(PropValue& v);
uint32_t PropValueAsUInt(PropValue& v);
int64_t PropValueAsInt64(PropValue& v);
uint64_t PropValueAsUInt64(PropValue& v);
SizeValue PropValueAsSize(PropValue& v);
double PropValueAsDouble(PropValue& v);
void PropValueAsGuid(PropValue& v, GUID* out);
uint32_t PropValueAsPixelFormat(PropValue& v);
uint32_t PropValueAsColour(PropValue& v);
SYSTEMTIME PropValueAsDateTime(PropValue& v);

// Parses the text as tag (an empty or null text gives 16 zero bytes) and
// sets the tag; tag 0 and unknown tags parse nothing. The text flag stays.
void PropValueParse(PropValue& v, int32_t tag);
// Prints the typed value into the text and marks it current; tag 0 and
// unknown tags leave the text alone.
void PropValueFormat(PropValue& v);
