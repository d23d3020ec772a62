#pragma once
// Puts the process into a locale that writes a decimal comma, so tests can
// prove that number texts do not follow the process locale. An installed
// German or French locale is used when there is one; otherwise the one the
// build compiled from the C library's locale sources (Debian package
// "locales") into the build tree.
#include <clocale>
#include <cstdlib>
#include <string>

namespace test_support {

inline bool TrySetCommaLocale(const char* name) {
  if (!std::setlocale(LC_ALL, name)) return false;
  if (std::localeconv()->decimal_point[0] == ',') return true;
  std::setlocale(LC_ALL, "C");
  return false;
}

// Returns the name of the locale now in force, or "" when none could be had.
inline std::string SetCommaDecimalLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (TrySetCommaLocale(name)) return name;
  }
#ifdef ZT_TEST_LOCALE_DIR
  setenv("LOCPATH", ZT_TEST_LOCALE_DIR, 1);
#endif
  if (TrySetCommaLocale("de_DE.UTF-8")) return "de_DE.UTF-8";
  unsetenv("LOCPATH");
  return std::string();
}

}  // namespace test_support
