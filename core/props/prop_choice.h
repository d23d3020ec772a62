#pragma once
// Small readers of property values: typed reads that keep the type,
// choices by text, and number pairs such as "16:9".
#include <utility>

#include "core/props/props_node.h"

// *out receives the value as a signed 32-bit integer / a double; the value
// keeps that type afterwards (a value of another type is printed, then parsed).
void PropValueGetInt(PropValue& value, int32_t* out);
void PropValueGetDouble(PropValue& value, double* out);

// True and the index when the key exists and its text equals one of the
// null-terminated choices without regard to case; false leaves *index alone.
bool PropsFindChoice(XMLParse::XMLNodeImpl* node, const OLECHAR* key, const OLECHAR* const* choices, int32_t* index);

// Two numbers read as by base 0 (a "0x" prefix is hexadecimal, a leading 0
// octal) with exactly one character between them; the default when the text
// is null or holds no decimal digit.
std::pair<int32_t, int32_t> ParseAspectPair(const OLECHAR* text, std::pair<int32_t, int32_t> def);
