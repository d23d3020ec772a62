#pragma once
// Names of pixel-format codes. A code is a four-character code (first
// character in the lowest byte), a bitmap compression code (0 to 3) or the
// first 32 bits of a media subtype GUID.
#include <cstddef>

#include "platform/base/types.h"

// Room for any name PixelFormatName writes, with the terminating zero.
inline constexpr size_t kPixelFormatNameChars = 16;

// The code a name stands for (without regard to case); any other text of
// exactly four characters gives the code of its bytes; anything else 0.
uint32_t ParsePixelFormatName(const OLECHAR* text);

// Writes the name of code (the four characters when they are printable
// ASCII, else a table name, else "0x%X"), cut to cch units. Returns buffer
// (null for a null buffer).
OLECHAR* PixelFormatName(uint32_t code, OLECHAR* buffer, size_t cch = kPixelFormatNameChars);
