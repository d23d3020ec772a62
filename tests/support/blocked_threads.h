#pragma once
// Whether threads of this process sleep in a wait, for tests that must act
// only once another thread waits (a set that must find it waiting). The
// object model's waits and the standard library's sleep in futex waits;
// each thread is seen there twice a little apart, so that one merely
// passing a lock on its way in does not count.
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// The calling thread's kernel id, for ThreadsBlocked.
inline pid_t ThisThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

inline bool ThreadsInFutexWait(const std::vector<pid_t>& tids) {
  for (pid_t tid : tids) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string call;
    in >> call;
    if (call != "202") return false;  // futex
  }
  return true;
}

// Polls (up to 20 s: the machine may be loaded) until every thread sleeps in a wait.
inline bool AwaitThreadsBlocked(const std::vector<pid_t>& tids) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ThreadsInFutexWait(tids)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (ThreadsInFutexWait(tids)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace test_support
