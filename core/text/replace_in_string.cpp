/*
 * Builds the replaced text in a separate string and copies it back over the caller's buffer at the
 * end, so the search reads unchanged text throughout.
 */
#include "core/text/replace_in_string.h"

#include <cstring>
#include <string>

#include "platform/text/case_fold.h"
#include "platform/text/wide_string.h"

OLECHAR* ReplaceInString(OLECHAR* buffer, const OLECHAR* find, const OLECHAR* replace, int32_t length) {
  if (!buffer) return buffer;
  const size_t total = WideLength(buffer);
  const size_t n = length < 0 ? total : std::min(total, size_t(length));
  const size_t findLength = WideLength(find);
  if (findLength == 0) return buffer;
  const std::u16string_view text(buffer, total);
  const std::u16string_view with(replace ? replace : u"", WideLength(replace));
  const std::u16string_view what(find, findLength);
  std::u16string out;
  size_t i = 0;
  while (i < n) {
    // A match must end within the first n units: "abab" with find "ab", replace "x" and length 3
    // gives "xab".
    if (i + findLength <= n && CompareNoCase(text.substr(i, findLength), what) == 0) {
      out.append(with);
      i += findLength;
    } else {
      out.push_back(text[i++]);
    }
  }
  out.append(text.substr(n));
  // The extra unit copies the terminating zero.
  std::memcpy(buffer, out.c_str(), (out.size() + 1) * sizeof(OLECHAR));
  return buffer;
}
