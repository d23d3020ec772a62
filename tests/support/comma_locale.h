#pragma once
// Puts the process into a locale that writes a decimal comma, so tests can
// prove that number texts do not follow the process locale. An installed
// German or French locale is used when there is one; otherwise one is
// compiled from the C library's locale sources (Debian package "locales")
// into a folder under the temporary directory, kept for later runs.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

inline bool TrySetCommaLocale(const char* name) {
  if (!std::setlocale(LC_ALL, name)) return false;
  if (std::localeconv()->decimal_point[0] == ',') return true;
  std::setlocale(LC_ALL, "C");
  return false;
}

inline bool CompileLocale(const std::string& folder) {
  std::string scratch = folder + ".XXXXXX";
  if (!mkdtemp(scratch.data())) return false;
  const std::string out = scratch + "/de_DE.UTF-8";
  const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  waitpid(pid, &status, 0);
  // Another test process may have finished first; either copy will do.
  std::error_code ec;
  std::filesystem::rename(scratch, folder, ec);
  if (ec) std::filesystem::remove_all(scratch, ec);
  return true;
}

// Returns the name of the locale now in force, or "" when none could be had.
inline std::string SetCommaDecimalLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (TrySetCommaLocale(name)) return name;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-test-locales-" + std::to_string(getuid());
  // The C library remembers a locale it failed to load, so compile first.
  std::error_code ec;
  if (!std::filesystem::exists(folder + "/de_DE.UTF-8/LC_NUMERIC", ec)) CompileLocale(folder);
  setenv("LOCPATH", folder.c_str(), 1);
  if (TrySetCommaLocale("de_DE.UTF-8")) return "de_DE.UTF-8";
  unsetenv("LOCPATH");
  return std::string();
}

}  // namespace test_support
