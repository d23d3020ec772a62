#pragma once
// UTF-8 <-> UTF-16 conversion. The system's "ANSI code page" is UTF-8.
// Malformed input (bad UTF-8 bytes, lone surrogates) becomes U+FFFD, one
// replacement per bad byte or unit, so a conversion never fails.
#include <string>
#include <string_view>

#include "platform/base/types.h"

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The same from a zero-terminated UTF-16 text; null gives "".
std::string Utf16ToUtf8(const OLECHAR* text);

// A BSTR from multi-byte text in the thread's code page (UTF-8): null for a
// null text or a zero length; length < 0 means up to the terminating zero.
// Throws E_OUTOFMEMORY (HResultException) when the copy cannot be made.
BSTR BstrFromAnsi(const char* text, int length = -1);
