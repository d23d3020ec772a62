#pragma once
// Test support: a scratch folder of the test's own under $TMPDIR (/tmp when
// it is unset or empty). The destructor removes the folder and everything in
// it, also what a test made unreadable, so a test that ends early on a failed
// assertion leaves nothing behind either.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// The folder that scratch space goes under.
inline std::string TempRoot() {
  const char* dir = std::getenv("TMPDIR");
  return dir && dir[0] ? dir : "/tmp";
}

class ScratchDir {
 public:
  // The folder's name is `prefix` and a random tail; the prefix may hold
  // blanks or quotes for tests that need such paths.
  explicit ScratchDir(const std::string& prefix = "zt_scratch_") {
    std::error_code ec;
    std::string pattern = std::filesystem::absolute(TempRoot() + "/" + prefix + "XXXXXX", ec).string();
    if (ec) pattern = TempRoot() + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data())) {
      m_path = pattern;
    } else {
      ADD_FAILURE() << "cannot make a scratch folder " << pattern << ": " << std::strerror(errno);
    }
  }
  ~ScratchDir() { Remove(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Empty when the folder could not be made (the test has failed already).
  const std::string& Path() const { return m_path; }
  bool Made() const { return !m_path.empty(); }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  // Removes the folder now; the destructor then has nothing left to do.
  void Remove() {
    if (m_path.empty()) return;
    Unlock(m_path);
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    m_path.clear();
  }

 private:
  // Gives the owner back every right on the folders inside, which removal needs.
  static void Unlock(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code type;
      if (it->symlink_status(type).type() == std::filesystem::file_type::directory) Unlock(it->path());
    }
  }

  std::string m_path;
};
