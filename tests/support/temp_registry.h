#pragma once
// Test support: a private registry store in a fresh scratch folder, and
// a second process (this test binary again, running one named body instead
// of the tests) that works on the same store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/registry/hive_store.h"
#include "support/scratch_dir.h"

extern char** environ;

class TempRegistry {
 public:
  // Without a folder of its own the store points where no folder can be
  // made, never at the user's own settings.
  TempRegistry() : m_dir("zt_registry_") {
    ::setenv(kRegistryDirVariable, m_dir.Made() ? m_dir.Path().c_str() : "/dev/null/zt_registry", 1);
  }
  ~TempRegistry() { ::unsetenv(kRegistryDirVariable); }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;
  const std::string& Dir() const { return m_dir.Path(); }
  std::string HiveFile() const { return RegistryHiveFile(RegistryRoot::CurrentUser); }

 private:
  ScratchDir m_dir;
};

// Work done in a second process: a body registered under a name with
// ZT_CHILD_BODY, run when this test binary starts with the child action
// set. It is no test of its own, so test listings never show it.
using ChildBody = bool (*)(const std::string& action);

// The environment variable naming the body and giving its argument ("name:argument").
inline constexpr const char* kChildActionVariable = "ZT_TEST_CHILD_ACTION";

inline std::map<std::string, ChildBody>& ChildBodies() {
  static std::map<std::string, ChildBody> bodies;
  return bodies;
}

// Runs the body the child action names before any test, and ends the process
// with status 0 when it succeeds.
class ChildBodyEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* action = std::getenv(kChildActionVariable);
    if (!action) return;
    const std::string text = action;
    const size_t colon = text.find(':');
    const auto it = ChildBodies().find(text.substr(0, colon));
    const bool ok = it != ChildBodies().end() && it->second(colon == std::string::npos ? "" : text.substr(colon + 1));
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
  }
};

struct ChildBodyRegistration {
  ChildBodyRegistration(const char* name, ChildBody body) {
    static const bool environment = (::testing::AddGlobalTestEnvironment(new ChildBodyEnvironment), true);
    (void)environment;
    ChildBodies()[name] = body;
  }
};

// ZT_CHILD_BODY(Name) { ... return true; } defines the body Name; inside it
// `action` is the argument StartChild passed.
#define ZT_CHILD_BODY(Name)                                                    \
  bool Name##ChildBody([[maybe_unused]] const std::string& action);            \
  const ChildBodyRegistration Name##ChildRegistration(#Name, Name##ChildBody); \
  bool Name##ChildBody([[maybe_unused]] const std::string& action)

// Starts this test binary running the body `name` with `argument`; returns its pid.
inline pid_t StartChild(const std::string& name, const std::string& argument) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, kChildActionVariable, std::strlen(kChildActionVariable)) != 0) env.emplace_back(*e);
  }
  env.push_back(std::string(kChildActionVariable) + "=" + name + ":" + argument);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {exe.data(), nullptr};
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
