#pragma once
// Integer reading in the manner of the standard string-to-integer
// conversions, over UTF-16 text, with fixed widths (Linux `long` is 64-bit,
// so the libc functions would saturate at the wrong limits).
//
// Leading white space (space, TAB, LF, VT, FF, CR) and one sign are accepted.
// Base 0 detects the base: "0x"/"0X" then a hexadecimal digit starts a
// hexadecimal number, a leading 0 an octal one, anything else is decimal.
// Base 16 also accepts the "0x" prefix. Reading stops at the first character
// that does not fit. Text without a number gives 0 and *end = text. Values
// out of range saturate at the type's limits; the unsigned forms negate a
// value that has a "-" sign, as the standard conversions do ("-1" reads as
// the maximum).
//
// end, when given, receives the position after the last character read.
#include "platform/base/types.h"

int32_t ParseInt32(const OLECHAR* text, const OLECHAR** end = nullptr, int base = 0);
uint32_t ParseUInt32(const OLECHAR* text, const OLECHAR** end = nullptr, int base = 0);
int64_t ParseInt64(const OLECHAR* text, const OLECHAR** end = nullptr, int base = 0);
uint64_t ParseUInt64(const OLECHAR* text, const OLECHAR** end = nullptr, int base = 0);

// True for the white space the integer and double readers skip.
inline bool IsAsciiSpace(OLECHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
// The value of a hexadecimal digit of either case, or -1.
inline int HexDigitValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
