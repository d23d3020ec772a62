#pragma once
// Case without regard to locale: simple Unicode case folding for
// comparisons "without regard to case", simple Unicode lowering for
// lower-casing. The process locale never changes a result (the Turkish
// dotless i would otherwise). Texts are UTF-16; a surrogate pair is one
// character, a lone surrogate compares as itself. A null text counts as the
// empty text.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/types.h"

// Simple case folding and simple lowering of one character (code point).
char32_t FoldCase(char32_t c);
char32_t LowerCase(char32_t c);

// Orders two texts by their folded characters: negative, 0 or positive.
int CompareNoCase(const OLECHAR* a, const OLECHAR* b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
// The same over at most n code units of each text.
int CompareNoCaseN(const OLECHAR* a, const OLECHAR* b, size_t n);
inline bool EqualNoCase(const OLECHAR* a, const OLECHAR* b) { return CompareNoCase(a, b) == 0; }
inline bool EqualNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) == 0; }
// The text with every character replaced by its simple case folding: two
// texts are EqualNoCase exactly when their folded copies are equal, so a
// hash of the copy puts them in one bucket.
std::u16string FoldCopy(std::u16string_view text);
// True when text begins with prefix, without regard to case.
bool StartsWithNoCase(const OLECHAR* text, const OLECHAR* prefix);

// Lowers a text in place (lengths in code units never change: a character
// whose lower case would need another number of units stays as it is).
void LowerInPlace(OLECHAR* text);
void LowerInPlace(OLECHAR* text, size_t length);
std::u16string LowerCopy(std::u16string_view text);
