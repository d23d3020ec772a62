#pragma once
// A child body (support/temp_registry.h) started with pipes on its standard
// input and output, optionally as the leader of a process group of its
// own, so a test can talk to it, read its output to the end and signal its
// whole group without signalling itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_registry.h"

struct PipedChild {
  pid_t pid = -1;
  int input = -1;   // the child's standard input (write end)
  int output = -1;  // the child's standard output (read end)

  void CloseInput() {
    if (input >= 0) ::close(input);
    input = -1;
  }
  void CloseOutput() {
    if (output >= 0) ::close(output);
    output = -1;
  }
  // One line to the child's input (the newline added). A child that has
  // gone fails the write instead of ending this process: SIGPIPE is held
  // back for it, and taken if it was raised.
  bool WriteLine(const std::string& line) {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    const std::string text = line + "\n";
    const bool ok = ::write(input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!ok && errno == EPIPE) {
      const timespec none{};
      sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
  }
  // One line of the child's output (without the newline); false at its end
  // or when nothing came within guardMs (a hang guard, not a measure).
  bool ReadLine(std::string* line, int guardMs = 60000) {
    line->clear();
    for (;;) {
      pollfd p{output, POLLIN, 0};
      if (::poll(&p, 1, guardMs) <= 0) return false;
      char c = 0;
      if (::read(output, &c, 1) != 1) return false;
      if (c == '\n') return true;
      *line += c;
    }
  }
  // True when the output reaches its end (every writer closed it) within guardMs.
  bool ReadsToEnd(int guardMs) {
    for (;;) {
      pollfd p{output, POLLIN, 0};
      if (::poll(&p, 1, guardMs) <= 0) return false;
      char buffer[256];
      const ssize_t n = ::read(output, buffer, sizeof buffer);
      if (n == 0) return true;
      if (n < 0) return false;
    }
  }
};

inline PipedChild StartPipedChild(const std::string& name, const std::string& argument, bool ownGroup) {
  PipedChild child;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return child;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return child;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kChildActionVariable, std::strlen(kChildActionVariable)) != 0) env.emplace_back(*e);
  env.push_back(std::string(kChildActionVariable) + "=" + name + ":" + argument);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  // dup2 clears close-on-exec on the copies only.
  ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (ownGroup) {
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, exe.c_str(), &actions, &attributes, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(in[0]);
  ::close(out[1]);
  if (r != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return child;
  }
  child.pid = pid;
  child.input = in[1];
  child.output = out[0];
  return child;
}
