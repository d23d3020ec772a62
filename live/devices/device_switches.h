#pragma once
// The test-pattern device's property strings: name=value pairs separated by
// blanks, ',' or ';'; a value may be quoted with ' or " (a missing closing
// quote runs to the end). A later pair of the same name wins.
#include <map>
#include <string>

#include "platform/base/types.h"

std::map<std::u16string, std::u16string> ParseSwitches(const OLECHAR* text);
