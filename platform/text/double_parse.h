#pragma once
// Decimal floating-point reading over UTF-16 text, always with "." as the
// decimal point whatever the process locale.
//
// Accepted: leading white space, one sign, digits with an optional "." and
// fraction (at least one digit), an optional exponent ("e" or "E", a sign,
// digits), or the words "inf", "infinity" and "nan" in any case (what the
// printer writes for those values). Text without a number gives 0.0 and
// *end = text; a value beyond the double range gives plus or minus infinity.
#include "platform/base/types.h"

double ParseDouble(const OLECHAR* text, const OLECHAR** end = nullptr);
