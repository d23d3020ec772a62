/*
 * Covers events, waitable timers and threads through the two wait calls they share. A wait with a
 * zero time-out serves as a probe of the signalled state, but on an auto-reset event a successful
 * probe also consumes the signal, so the order of the probes matters. The threaded tests at the
 * end check how many waiters a set releases: every waiter for a manual-reset event, one for an
 * auto-reset event. Their deadlines only keep a failure from hanging the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/threads/event.h"
#include "platform/threads/thread.h"
#include "platform/threads/waitable_timer.h"
#include "support/blocked_threads.h"

namespace {

using Ms = std::chrono::milliseconds;

double ElapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(e));
}

TEST(Event, AutoResetReleasesOneWait) {
  // Created already signalled; the first wait takes that signal and the second finds none.
  HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(Event, TimedWaitHonoursTimeout) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
  // One millisecond under the time-out leaves room for rounding between the two clocks.
  EXPECT_GE(ElapsedMs(start), 29.0);
  CloseHandle(e);
}

TEST(Wait, BadHandlesFail) {
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  // The first close ended the handle's life, so closing it again is an error and not a no-op.
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
  // Names make shared manual-reset events only.
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Wait, AnyReturnsLowestSignalledIndex) {
  HANDLE h[3] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, TRUE, nullptr),
                 CreateEventW(nullptr, FALSE, TRUE, nullptr)};
  // Events 1 and 2 are both set. A wait-any consumes only the one it reports, so the calls return
  // index 1, then index 2, and then time out.
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
  for (HANDLE x : h) CloseHandle(x);
}

TEST(Wait, AllTakesAutoResetEventsTogether) {
  HANDLE h[2] = {CreateEventW(nullptr, FALSE, TRUE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  // Only one is set: the wait-all fails and leaves the set one signalled.
  EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(h[0], 0), WAIT_OBJECT_0);
  // The single wait above consumed this signal, so it must be set again before the wait-all can
  // succeed.
  SetEvent(h[0]);
  SetEvent(h[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h[0], 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(h[1], 0), WAIT_TIMEOUT);
  for (HANDLE x : h) CloseHandle(x);
}

TEST(WaitableTimer, RelativeDueTimeSignalsLater) {
  HANDLE t = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);  // never armed
  // A negative due time is relative, in 100 ns units: 300,000 of them make 30 ms.
  const LONGLONG due = -300000;                        // 30 ms
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(SetWaitableTimer(t, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
  EXPECT_GE(ElapsedMs(start), 29.0);
  // Manual reset: stays signalled.
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
  CloseHandle(t);
}

TEST(WaitableTimer, RearmReplacesAndCancelStops) {
  HANDLE t = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  // Relative due times of 10 ms and 1 s. The 50 ms waits below outlast the first but not the
  // second, so a time-out shows that the earlier arming no longer counts.
  const LONGLONG soon = -100000, later = -10000000;
  ASSERT_TRUE(SetWaitableTimer(t, &soon, 0, nullptr, nullptr, FALSE));
  ASSERT_TRUE(SetWaitableTimer(t, &later, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
  ASSERT_TRUE(SetWaitableTimer(t, &soon, 0, nullptr, nullptr, FALSE));
  ASSERT_TRUE(CancelWaitableTimer(t));
  EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
  // A re-arm resets a signalled timer.
  const LONGLONG now = 0;
  // A due time of 0 has already come, so the timer is signalled as soon as it is armed.
  ASSERT_TRUE(SetWaitableTimer(t, &now, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(SetWaitableTimer(t, &later, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  // A positive due time means an absolute time, which is refused.
  const LONGLONG absolute = 1;
  EXPECT_FALSE(SetWaitableTimer(t, &absolute, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  CloseHandle(t);
}

TEST(WaitableTimer, WaitsWithAnEventWhicheverComesFirst) {
  HANDLE h[2] = {CreateWaitableTimerW(nullptr, TRUE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  const LONGLONG due = -50000000;  // 5 s
  // The timer is due after 5 s and the wait gives up after 3 s, so only the event, set after about
  // 20 ms, can give index 1.
  SetWaitableTimer(h[0], &due, 0, nullptr, nullptr, FALSE);
  std::thread setter([&] {
    std::this_thread::sleep_for(Ms(20));
    SetEvent(h[1]);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, h, FALSE, 3000), WAIT_OBJECT_0 + 1);
  setter.join();
  for (HANDLE x : h) CloseHandle(x);
}

// Counts its runs through the pointer, and returns a value that can be told apart from 0 and
// STILL_ACTIVE when the exit code is read.
DWORD ReturnSeven(void* p) {
  static_cast<std::atomic<int>*>(p)->fetch_add(1);
  return 7;
}

TEST(Thread, SuspendedStartWaitsForResume) {
  std::atomic<int> ran{0};
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, ReturnSeven, &ran, CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(t), id);
  std::this_thread::sleep_for(Ms(20));
  EXPECT_EQ(ran.load(), 0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  // The result is the suspend count before the call: 1 for the suspended thread here, and 0 once
  // it has ended.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), 1);
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  // A thread handle stays signalled.
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
}

DWORD ReportId(void* p) {
  *static_cast<DWORD*>(p) = GetCurrentThreadId();
  return 0;
}

TEST(Thread, IdsAreDistinctAndSeenByTheThread) {
  DWORD seen = 0, id = 0;
  HANDLE t = CreateThread(nullptr, 0, ReportId, &seen, 0, &id);
  // The thread writes seen without a lock, so it may be read only after this wait.
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(seen, id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  CloseHandle(t);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Thread, HandleClosedWhileRunningIsSafe) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The thread cannot finish before the gate is set or its 5 s run out, so its handle is closed
  // while it still has work to do. Closing gives up the handle and does not stop the thread.
  HANDLE t = CreateThread(
      nullptr, 0, [](void* g) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(g), 5000); }, gate, 0, nullptr);
  EXPECT_TRUE(CloseHandle(t));
  SetEvent(gate);
  std::this_thread::sleep_for(Ms(20));
  CloseHandle(gate);
}

// Many waiters on one manual-reset event set and reset at once: every
// waiter already waiting is released.
TEST(WaitThreaded, ManualResetEventReleasesEveryWaiterEvenWhenResetAtOnce) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> released{0};
  std::atomic<int> started{0};
  // Sized up front so that each thread writes only its own element. The write comes before
  // ++started, so all the ids can be read once started is 3.
  std::vector<pid_t> tids(3);
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, i] {
      tids[static_cast<size_t>(i)] = test_support::ThisThreadId();
      ++started;
      // Thread 0 pairs e with an event that is never set, while the others list e twice. The index
      // that ends the wait therefore differs between threads, and only a time-out is told apart.
      const HANDLE handles[2] = {i == 0 ? other : e, e};
      if (WaitForMultipleObjects(2, handles, FALSE, 30000) != WAIT_TIMEOUT) ++released;
    });
  }
  // The set must find them waiting: on with it once all three sleep in their wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (started.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(Ms(1));
  EXPECT_EQ(started.load(), 3);
  EXPECT_TRUE(test_support::AwaitThreadsBlocked(tids));
  // Reset straight after the set, the event is probably unset again by the time a waiter runs. The
  // set itself must release them; a waiter that woke and looked at the event's state again would
  // go back to sleep.
  SetEvent(e);
  ResetEvent(e);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 3);
  // A wait that starts after the reset does not see the earlier set.
  EXPECT_EQ(WaitForSingleObject(e, 20), WAIT_TIMEOUT);
  CloseHandle(other);
  CloseHandle(e);
}

TEST(WaitThreaded, AutoResetEventReleasesOneWaiterPerSet) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 8; ++i) {
    waiters.emplace_back([&] {
      // e is at index 0 and done at index 1, so a pass keeps the loop going and done ends it.
      HANDLE h[2] = {e, done};
      while (WaitForMultipleObjects(2, h, FALSE, INFINITE) == WAIT_OBJECT_0) passed.fetch_add(1);
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; i < 200 && std::chrono::steady_clock::now() < deadline; ++i) {
    // The next set waits until this one has been taken. Setting an auto-reset event that is still
    // signalled changes nothing, so two sets in a row could merge into one pass and leave the
    // count under 200.
    SetEvent(e);
    while (passed.load() <= i && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  // Manual reset, so this one set ends all eight threads.
  SetEvent(done);
  for (auto& w : waiters) w.join();
  // A higher count would mean that one set released more than one waiter.
  EXPECT_EQ(passed.load(), 200);
  CloseHandle(e);
  CloseHandle(done);
}

}  // namespace
