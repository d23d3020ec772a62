#pragma once
// printf-style formatting into UTF-16 text, always bounded, with numbers
// printed in the "C" locale whatever the process locale.
//
// The format is UTF-16. Conversions: d i u o x X c s f F e E g G a A p and
// %%, with the flags - + space # 0, a width and a precision (each may be *).
// Length prefixes: hh and h as usual; none, l and I32 mean 32 bits (the
// system's LONG is 32-bit); ll, I64 and j mean 64 bits; z, t and I mean the
// pointer size. %s, %ls and %ws take a UTF-16 text (const OLECHAR*); %hs and
// %S take a UTF-8 text (const char*); a null text prints "(null)". %c takes
// a UTF-16 code unit, %hc a char. A conversion that is not understood is
// copied as it stands.
#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/base/types.h"

// Writes at most cch - 1 units and a terminating zero (nothing when cch is 0)
// and returns the length of the whole formatted text, so a result of cch
// or more means the text was cut.
int FormatText(OLECHAR* buffer, size_t cch, const OLECHAR* format, ...);
int FormatTextV(OLECHAR* buffer, size_t cch, const OLECHAR* format, va_list args);

// The whole formatted text.
std::u16string FormatTextString(const OLECHAR* format, ...);
std::u16string FormatTextStringV(const OLECHAR* format, va_list args);
