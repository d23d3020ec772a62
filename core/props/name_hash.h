#pragma once
// The 64-bit hash by which the property store indexes its names, and the
// comparison that confirms a match.
#include <cstdint>

#include "platform/base/types.h"

// Hashes the low byte of each UTF-16 unit of name, up to its terminating
// zero or, when length is not negative, at most length units. With fold set,
// bit 0x20 is forced into every byte, so names that differ only in ASCII
// case hash alike. A null name hashes to 0.
//
// Folding also makes '[' and '{', '@' and '`', '\' and '|' one byte, and
// any unit outside Latin-1 hashes like its low byte: stored trees and
// callers rely on these values, so the hash itself stays as it is. Maps
// therefore confirm every hash match with SameName below, so that only
// names that differ in ASCII case alone are one name.
uint64_t HashName64(const OLECHAR* name, bool fold, int32_t length = -1);

// True when the two names are one name: equal code unit by code unit, with
// ASCII letters folded when fold is set. A null name matches only a null
// name; with length not negative, at most length units of a are compared
// (a shorter run ending at a zero unit) against the whole of b.
bool SameName(const OLECHAR* a, const OLECHAR* b, bool fold, int32_t length = -1);
