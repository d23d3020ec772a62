#pragma once
// The small text codecs of typed property values: flags, doubles, sizes
// with units and GUIDs.
#include <cstddef>

#include "platform/com/guid.h"

// Room for any text FormatDouble writes ("%f" of the largest double has
// 316 characters), with the terminating zero.
inline constexpr size_t kDoubleTextChars = 330;
// Room for SizeText and GuidText.
inline constexpr size_t kSizeTextChars = kDoubleTextChars;
inline constexpr size_t kGuidTextChars = 39;

// A length with a unit.
struct SizeValue {
  double amount;
  int32_t unit;  // eSizeUnit
  int32_t reserved;
};
static_assert(sizeof(SizeValue) == 16);

enum eSizeUnit : int32_t {
  eSizeUnit_None = 0,
  eSizeUnit_Percent = 1,
  eSizeUnit_Pixels = 2,
  eSizeUnit_Points = 3,
};

// Null, "0" and "false" are false; "1", "true", "yes", "only", "on" and "y"
// are true (without regard to case); any other text is true when its
// integer value is above 0.
bool ParseBoolText(const OLECHAR* text);

// Prints value with "%.<precision>f", or "%f" for a negative precision;
// trailing zeros are then trimmed (for a negative precision or one above
// 2) while at least one digit stays after the point: 2 prints as 2.0.
// The text is cut to cch units. Returns buffer (null for a null buffer).
OLECHAR* FormatDouble(double value, OLECHAR* buffer, int precision, size_t cch = kDoubleTextChars);

// A number followed by "%" (percent), "px" (pixels), "pt" (points) or
// nothing. Null gives amount 0, no unit.
SizeValue ParseSizeText(const OLECHAR* text);
// "12px", "13pt" (rounded), "50.000%", "1.50". Returns buffer.
OLECHAR* SizeText(const SizeValue& size, OLECHAR* buffer, size_t cch = kSizeTextChars);

// Reads 32 hexadecimal digits in registry order, skipping anything else
// (braces and dashes are optional); fewer digits give the null GUID.
GUID ParseGuidText(const OLECHAR* text);
// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". Returns buffer.
OLECHAR* GuidText(const GUID& guid, OLECHAR* buffer, size_t cch = kGuidTextChars);
