#pragma once
// How a property's text is stored as a registry value and read back:
// non-negative "%d" integers as REG_DWORD, "0x" and 16 upper-case hex digits
// below 2^63 as REG_QWORD, everything else as REG_SZ with its terminating zero.
#include <string>
#include <vector>

#include "platform/base/types.h"

struct RegistryValueData {
  DWORD type;
  std::vector<BYTE> bytes;
};

// The value that stores text (null is stored as the empty text).
RegistryValueData RegistryValueFromText(const OLECHAR* text);

// The text of a stored value: REG_DWORD as signed decimal, REG_QWORD as signed
// 64-bit decimal, REG_SZ and REG_EXPAND_SZ (not expanded) when their size is
// even and they end with a zero unit. False for every other type or shape.
bool RegistryValueToText(DWORD type, const BYTE* data, size_t size, std::u16string* text);
