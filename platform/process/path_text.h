#pragma once
// File paths cross between the system's UTF-16 text and the file system's
// UTF-8 bytes.
#include <string>

#include "platform/base/types.h"

namespace path_text {
std::string ToUtf8(const WCHAR* path);
std::u16string FromUtf8(const std::string& path);
}  // namespace path_text
