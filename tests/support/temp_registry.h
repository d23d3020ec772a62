#pragma once
// Test support: a private registry store in a fresh temporary directory, and
// a second process (this test binary again, running one named test) that
// works on the same store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/hive_store.h"

extern char** environ;

class TempRegistry {
 public:
  TempRegistry() {
    char pattern[] = "/tmp/zt_registry_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir) m_dir = dir;
    ::setenv(kRegistryDirVariable, m_dir.c_str(), 1);
  }
  ~TempRegistry() {
    ::unsetenv(kRegistryDirVariable);
    std::error_code ec;
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_dir, ec);
  }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;
  const std::string& Dir() const { return m_dir; }
  std::string HiveFile() const { return RegistryHiveFile(RegistryRoot::CurrentUser); }

 private:
  std::string m_dir;
};

// The environment variable that makes a child-process test do its work
// (it is skipped otherwise), and the argument it receives.
inline constexpr const char* kChildActionVariable = "ZT_TEST_CHILD_ACTION";

inline bool ChildAction(std::string* action) {
  const char* a = std::getenv(kChildActionVariable);
  if (!a) return false;
  *action = a;
  return true;
}

// Starts this test binary running only `test` with the child action set; returns its pid.
inline pid_t StartChild(const std::string& test, const std::string& action) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildActionVariable) + "=" + action);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {exe.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// Waits for a child; true when it exited with status 0.
inline bool WaitChild(pid_t pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
