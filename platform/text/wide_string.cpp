/*
 * Length, comparison, search and bounded copy for zero-terminated UTF-16 text, written as plain
 * loops over code units. WideLength and WideCompareN carry the null handling that several of the
 * others rely on.
 */
#include "platform/text/wide_string.h"

size_t WideLength(const OLECHAR* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The largest size_t serves as "no limit"; the terminator ends the comparison.
int WideCompare(const OLECHAR* a, const OLECHAR* b) { return WideCompareN(a, b, static_cast<size_t>(-1)); }

int WideCompareN(const OLECHAR* a, const OLECHAR* b, size_t n) {
  static const OLECHAR kEmpty[1] = {0};
  if (!a) a = kEmpty;
  if (!b) b = kEmpty;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

const OLECHAR* WideFindChar(const OLECHAR* text, OLECHAR c) {
  if (!text) return nullptr;
  for (;; ++text) {
    if (*text == c) return text;
    if (!*text) return nullptr;
  }
}

const OLECHAR* WideFind(const OLECHAR* text, const OLECHAR* needle) {
  if (!text) return nullptr;
  const size_t n = WideLength(needle);
  if (n == 0) return text;
  for (; *text; ++text) {
    // The comparison stops at a terminator in text, so a needle longer than the rest isn't read
    // past the end.
    if (*text == needle[0] && WideCompareN(text, needle, n) == 0) return text;
  }
  return nullptr;
}

size_t WideCopy(OLECHAR* dst, size_t cch, const OLECHAR* src) {
  const size_t n = WideLength(src);
  if (dst && cch > 0) {
    // Keeps one unit for the terminator: "hello" with cch 4 stores "hel" and returns 5.
    const size_t k = n < cch ? n : cch - 1;
    for (size_t i = 0; i < k; ++i) dst[i] = src[i];
    dst[k] = 0;
  }
  return n;
}
