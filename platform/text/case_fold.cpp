#include "platform/text/case_fold.h"

#include <unicode/uchar.h>

#include "platform/text/wide_string.h"

namespace {

// Reads the character at text[i] (a surrogate pair is one) and advances i.
char32_t NextChar(std::u16string_view text, size_t& i) {
  const char32_t c = text[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return c;
}

size_t Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

std::u16string_view View(const OLECHAR* text) {
  return text ? std::u16string_view(text, WideLength(text)) : std::u16string_view();
}

}  // namespace

char32_t FoldCase(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

char32_t LowerCase(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = FoldCase(NextChar(a, i));
    const char32_t y = FoldCase(NextChar(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

int CompareNoCase(const OLECHAR* a, const OLECHAR* b) { return CompareNoCase(View(a), View(b)); }

int CompareNoCaseN(const OLECHAR* a, const OLECHAR* b, size_t n) {
  std::u16string_view x = View(a), y = View(b);
  return CompareNoCase(x.substr(0, n), y.substr(0, n));
}

bool StartsWithNoCase(const OLECHAR* text, const OLECHAR* prefix) {
  const std::u16string_view t = View(text), p = View(prefix);
  if (p.size() > t.size()) return false;
  return CompareNoCase(t.substr(0, p.size()), p) == 0;
}

std::u16string FoldCopy(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t f = FoldCase(NextChar(text, i));
    if (f < 0x10000) {
      out.push_back(static_cast<char16_t>(f));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((f - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((f - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

void LowerInPlace(OLECHAR* text, size_t length) {
  if (!text) return;
  const std::u16string_view view(text, length);
  for (size_t i = 0; i < length;) {
    const size_t at = i;
    const char32_t c = NextChar(view, i);
    const char32_t lower = LowerCase(c);
    if (lower == c || Units(lower) != i - at) continue;
    if (lower < 0x10000) {
      text[at] = static_cast<OLECHAR>(lower);
    } else {
      text[at] = static_cast<OLECHAR>(0xD800 + ((lower - 0x10000) >> 10));
      text[at + 1] = static_cast<OLECHAR>(0xDC00 + ((lower - 0x10000) & 0x3FF));
    }
  }
}

void LowerInPlace(OLECHAR* text) { LowerInPlace(text, WideLength(text)); }

std::u16string LowerCopy(std::u16string_view text) {
  std::u16string out(text);
  LowerInPlace(out.data(), out.size());
  return out;
}
