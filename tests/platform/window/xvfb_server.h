#pragma once
// An Xvfb of the test's own, on the display number it picks itself
// (-displayfd). Tests skip with the reason when it cannot start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace window_test {

class XvfbServer {
 public:
  // One screen per size ("320x240x24"); Xinerama joins them side by side.
  explicit XvfbServer(const std::vector<std::string>& screens) : hangWatch_([this] { WatchForHang(); }) {
    int fds[2];
    if (pipe(fds) != 0) {
      reason_ = "no pipe";
      return;
    }
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"};
    if (screens.size() > 1) args.push_back("+xinerama");
    for (size_t i = 0; i < screens.size(); ++i) {
      args.push_back("-screen");
      args.push_back(std::to_string(i));
      args.push_back(screens[i]);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int error;
    {
      std::lock_guard<std::mutex> guard(pidMutex_);
      error = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
      if (error != 0) pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
      close(fds[0]);
      reason_ = "Xvfb cannot be started (is the xvfb package installed?)";
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      reason_ = "Xvfb started but reported no display";
      Kill();
      return;
    }
    display_ = ":" + number;
  }
  ~XvfbServer() {
    {
      std::lock_guard<std::mutex> guard(watchMutex_);
      done_ = true;
    }
    watchWake_.notify_all();
    hangWatch_.join();
    Kill();
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Started() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }
  const std::string& Reason() const { return reason_; }

  // A stopped server is woken to take its end.
  void Kill() {
    std::lock_guard<std::mutex> guard(pidMutex_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      kill(pid_, SIGCONT);
      int status;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  // The server stays alive and connected but answers nothing until
  // Continue; true once it has stopped.
  bool Stop() {
    if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return false;
    int status = 0;
    return waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  void Continue() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }

 private:
  // A test holds its server for seconds. One that still holds it long after
  // has hung (on the server or on something of ours): what every thread of
  // the test is doing and the server's own state go to the error output,
  // and the server is killed so that the waits on it end and the test fails
  // instead of waiting for the test runner's time-out.
  void WatchForHang() {
    std::unique_lock<std::mutex> lock(watchMutex_);
    if (watchWake_.wait_for(lock, std::chrono::seconds(240), [this] { return done_; })) return;
    lock.unlock();
    std::lock_guard<std::mutex> guard(pidMutex_);
    std::fprintf(stderr, "a test has held its Xvfb (pid %d) for 240 s: it hangs\n", static_cast<int>(pid_));
    if (pid_ > 0) {
      std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat"), wchan("/proc/" + std::to_string(pid_) + "/wchan");
      std::stringstream text;
      text << stat.rdbuf() << " wchan " << wchan.rdbuf();
      std::fprintf(stderr, "Xvfb: %s\n", text.str().c_str());
    }
    // gdb, a child of this process, may attach to it.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string self = std::to_string(getpid());
    std::vector<std::string> args = {"gdb", "-p", self, "-batch", "-ex", "thread apply all bt"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t gdb = -1;
    if (posix_spawnp(&gdb, "gdb", &actions, nullptr, argv.data(), environ) == 0) {
      int status;
      waitpid(gdb, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      kill(pid_, SIGCONT);
    }
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string reason_;
  std::mutex pidMutex_;  // the pid is read by the hang watch
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool done_ = false;
  std::thread hangWatch_;
};

}  // namespace window_test
