#include "platform/text/double_parse.h"

#include <cstdlib>
#include <string>

#include "platform/text/c_locale.h"
#include "platform/text/integer_parse.h"

namespace {

bool IsDigit(OLECHAR c) { return c >= u'0' && c <= u'9'; }

OLECHAR AsciiLower(OLECHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<OLECHAR>(c + 32) : c; }

// Length of the word at p when it matches (lower-case) word, else 0.
size_t MatchWord(const OLECHAR* p, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (AsciiLower(p[i]) != static_cast<OLECHAR>(word[i])) return 0;
  }
  return i;
}

}  // namespace

double ParseDouble(const OLECHAR* text, const OLECHAR** end) {
  if (end) *end = text;
  if (!text) return 0.0;
  const OLECHAR* p = text;
  while (IsAsciiSpace(*p)) ++p;
  const OLECHAR* start = p;
  if (*p == u'+' || *p == u'-') ++p;

  // The extent of the number is found here; the C library then converts the
  // ASCII copy in the "C" locale, which rounds correctly.
  if (size_t n = MatchWord(p, "infinity"); n || (n = MatchWord(p, "inf")) || (n = MatchWord(p, "nan"))) {
    p += n;
  } else {
    bool digits = false;
    while (IsDigit(*p)) ++p, digits = true;
    if (*p == u'.') {
      ++p;
      while (IsDigit(*p)) ++p, digits = true;
    }
    if (!digits) return 0.0;
    if (*p == u'e' || *p == u'E') {
      const OLECHAR* q = p + 1;
      if (*q == u'+' || *q == u'-') ++q;
      if (IsDigit(*q)) {
        while (IsDigit(*q)) ++q;
        p = q;
      }
    }
  }
  std::string ascii(start, p);
  const double value = strtod_l(ascii.c_str(), nullptr, CLocale());
  if (end) *end = p;
  return value;
}
