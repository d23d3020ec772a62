#pragma once
// Date and time texts: "2024-05-17 12:30:00.250", "17.05.2024 08:15",
// "12:30", "1h30m", "90" (minutes).
#include <cstddef>

#include "platform/base/hresult.h"
#include "platform/base/system_time.h"

// Room for any text FormatDateTime writes, with the terminating zero.
inline constexpr size_t kDateTimeTextChars = 32;

// Reads the time of day from the end of the text (and, unless timeOnly, a
// date before it). E_POINTER for a null text or record, else S_OK; text that
// does not fit gives zero fields. The day of week is left as it was.
HRESULT ParseDateTime(const OLECHAR* text, SYSTEMTIME* out, bool timeOnly);

// Writes "YYYY-MM-DD hh:mm:ss[.mmm]" (or only the time when the year is 0 or
// timeOnly is set); the milliseconds only when they are not 0. Returns
// buffer (null for a null buffer).
OLECHAR* FormatDateTime(const SYSTEMTIME& time, OLECHAR* buffer, bool timeOnly, size_t cch = kDateTimeTextChars);
