#pragma once
// The few wide-string routines the system needs over UTF-16 code units.
// Linux wchar_t is 32-bit, so the libc wcs* functions do not apply. A null
// pointer counts as the empty text everywhere. Comparisons are by code unit
// (case-sensitive); see case_fold.h for comparisons without regard to case.
#include <cstddef>

#include "platform/base/types.h"

// Code units before the terminating zero.
size_t WideLength(const OLECHAR* text);

// Orders two texts by code unit: negative, 0 or positive.
int WideCompare(const OLECHAR* a, const OLECHAR* b);
// The same over at most n code units.
int WideCompareN(const OLECHAR* a, const OLECHAR* b, size_t n);
inline bool WideEqual(const OLECHAR* a, const OLECHAR* b) { return WideCompare(a, b) == 0; }

// First occurrence of c (c may be 0: the terminator), or null.
const OLECHAR* WideFindChar(const OLECHAR* text, OLECHAR c);
// First occurrence of needle in text, or null; an empty needle is found at text.
const OLECHAR* WideFind(const OLECHAR* text, const OLECHAR* needle);

// Copies src into dst of cch units, cutting it to fit and always
// terminating it (when cch > 0). Returns the length of src, so a result of
// cch or more means the copy was cut.
size_t WideCopy(OLECHAR* dst, size_t cch, const OLECHAR* src);
