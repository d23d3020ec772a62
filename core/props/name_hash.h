#pragma once
// The 64-bit hash of the property store's names, the bucket hash its maps
// index names by, and the comparison that confirms a match.
#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

// Hashes the low byte of each UTF-16 unit of name, up to its terminating
// zero or, when length is not negative, at most length units. With fold set,
// bit 0x20 is forced into every byte, so names that differ only in ASCII
// case hash alike. A null name hashes to 0.
//
// Folding also makes '[' and '{', '@' and '`', '\' and '|' one byte, and
// any unit outside Latin-1 hashes like its low byte: stored trees and
// callers rely on these values, so the hash itself stays as it is. Maps do
// not index by it: names that differ only in high bytes would all share one
// bucket and make every insert compare against all of them.
uint64_t HashName64(const OLECHAR* name, bool fold, int32_t length = -1);

// The hash the maps index names by: every whole code unit, ASCII letters
// folded when fold is set (so names SameName calls one name always share a
// bucket), through SipHash-2-4 under a key drawn once per process, so no
// input can be made to collide on purpose. A null name gives 0. The value
// differs from run to run: it orders nothing that is seen or stored. Maps
// confirm every match with SameName.
uint64_t NameBucket64(const OLECHAR* name, bool fold, int32_t length = -1);

// SipHash-2-4 of n bytes under a 16-byte key (published reference form).
uint64_t SipHash24(const uint8_t key[16], const void* data, size_t n);

// True when the two names are one name: equal code unit by code unit, with
// ASCII letters folded when fold is set. A null name matches only a null
// name; with length not negative, at most length units of a are compared
// (a shorter run ending at a zero unit) against the whole of b.
bool SameName(const OLECHAR* a, const OLECHAR* b, bool fold, int32_t length = -1);
