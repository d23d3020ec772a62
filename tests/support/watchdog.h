#pragma once
// A guard for a call that must return rather than hang. The call runs on
// the test's own thread; the watchdog only acts when the call is still
// running after a bound far beyond any delay of a loaded machine. Then it
// runs the test's unblock action (which must make the call return, so the
// test can end and clean up) and marks itself fired, which the test checks.
// The verdict therefore never depends on how fast the machine is: a call
// that returns at all, however late, passes.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace test_support {

inline constexpr std::chrono::seconds kHangBound{120};

class Watchdog {
 public:
  explicit Watchdog(std::function<void()> unblock, std::chrono::seconds bound = kHangBound)
      : m_unblock(std::move(unblock)), m_thread([this, bound] { Watch(bound); }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() { Disarm(); }

  // The call has returned: stops the watch. Returns whether it fired.
  bool Disarm() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    return m_fired;
  }

 private:
  void Watch(std::chrono::seconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_changed.wait_for(lock, bound, [this] { return m_done; })) return;
    m_fired = true;
    lock.unlock();
    if (m_unblock) m_unblock();
  }

  std::function<void()> m_unblock;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_done = false;
  bool m_fired = false;
  std::thread m_thread;
};

}  // namespace test_support
