/*
 * Splits a property string into a name-to-value map in one pass, with i at the start of a pair and
 * j at its end.
 */
#include "live/devices/device_switches.h"

std::map<std::u16string, std::u16string> ParseSwitches(const OLECHAR* text) {
  std::map<std::u16string, std::u16string> out;
  if (!text) return out;
  const std::u16string s(text);
  size_t i = 0;
  auto blank = [](OLECHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u',' || c == u';'; };
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != u'=' && !blank(s[j])) ++j;
    const std::u16string name = s.substr(i, j - i);
    std::u16string value;
    if (j < s.size() && s[j] == u'=') {
      ++j;
      // For "a=1;b='x y',c" the quotes keep the blank in "x y", and c gets an empty value.
      if (j < s.size() && (s[j] == u'\'' || s[j] == u'"')) {
        const OLECHAR q = s[j++];
        const size_t end = s.find(q, j);
        value = s.substr(j, end == std::u16string::npos ? std::u16string::npos : end - j);
        j = end == std::u16string::npos ? s.size() : end + 1;
      } else {
        size_t k = j;
        while (k < s.size() && !blank(s[k])) ++k;
        value = s.substr(j, k - j);
        j = k;
      }
    }
    // A pair without a name, such as "=5", is dropped.
    if (!name.empty()) out[name] = value;
    // j equals i only when trailing blanks reached the end; stepping on then ends the loop.
    i = j > i ? j : i + 1;
  }
  return out;
}
