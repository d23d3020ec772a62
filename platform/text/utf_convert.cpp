/*
 * Converts between UTF-8 and UTF-16 by way of single code points: each direction decodes one, puts
 * U+FFFD in place of what is malformed, and appends the result in the other encoding. BstrFromAnsi
 * builds on the UTF-8 decoder and copies its result into a BSTR.
 */
#include "platform/text/utf_convert.h"

#include <cstring>

#include "platform/base/hr_exception.h"
#include "platform/com/bstr.h"
#include "platform/text/wide_string.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // Splits the 20 bits left after the subtraction into two halves: U+1F600 gives 0xF600, hence
    // the pair D83D DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: no sequence yields more units than it has bytes.
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Sequence length and the smallest value it may carry (no overlong forms).
    size_t len = 0;
    char32_t c = 0, min = 0;
    // Lead bytes outside these ranges leave len at 0 and are rejected: 80 to BF are continuation
    // bytes, C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07, min = 0x10000;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is never read past it.
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) {
        ok = false;
      } else {
        c = (c << 6) | (p[i + k] & 0x3F);
      }
    }
    // Catches what the lead byte alone can't show: E0 80 80 is overlong, ED A0 80 encodes the
    // surrogate D800, and F4 90 80 80 is above U+10FFFF.
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      AppendUtf16(out, c);
      i += len;
    } else {
      out.push_back(static_cast<char16_t>(kReplacement));
      // Moves on by one byte only, so a valid character right after a broken sequence is kept. A
      // text ending in E2 82 gives two replacements.
      ++i;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Reached by a high surrogate without a low one after it, or by a low one on its own.
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string Utf16ToUtf8(const OLECHAR* text) {
  return text ? Utf16ToUtf8(std::u16string_view(text, WideLength(text))) : std::string();
}

BSTR BstrFromAnsi(const char* text, int length) {
  if (!text) return nullptr;
  // An explicit length is taken as given, so zeros inside the text are converted too.
  const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  if (n == 0) return nullptr;
  const std::u16string wide = Utf8ToUtf16(std::string_view(text, n));
  return ThrowIfNull(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
}
