#pragma once
// The 64-bit hash by which every name of the property store is compared.
#include <cstdint>

#include "platform/base/types.h"

// Hashes the low byte of each UTF-16 unit of name, up to its terminating
// zero or, when length is not negative, at most length units. With fold set,
// bit 0x20 is forced into every byte, so names that differ only in ASCII
// case hash alike. A null name hashes to 0.
//
// Maps compare names by this value alone, and that is intended: besides
// ASCII case, folding also makes '[' and '{', '@' and '`', '\' and '|' one
// character, and any unit outside Latin-1 hashes like its low byte ('a[b'
// and 'a{b' are one name). Stored trees and callers rely on these values,
// so the hash must not be "improved".
uint64_t HashName64(const OLECHAR* name, bool fold, int32_t length = -1);
