// A signal wakes only the threads waiting on the signalled object: counted
// by the object model's wake counter, with every waiter known to be asleep
// (registered on its object) before the signal, so no timing is involved.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/threads/event.h"
#include "platform/threads/kernel_object.h"
#include "platform/threads/message_queue.h"
#include "platform/threads/thread.h"
#include "platform/threads/waitable_timer.h"

namespace {

// Until the handle has `count` registered waiters (a generous bound only
// against a hang; the check does not depend on how soon threads run).
bool AwaitWaiters(HANDLE handle, size_t count) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (kernel::WaiterCount(handle) != count) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

struct Events {
  explicit Events(int n, BOOL manual) {
    for (int i = 0; i < n; ++i) handles.push_back(CreateEventW(nullptr, manual, FALSE, nullptr));
  }
  ~Events() {
    for (HANDLE h : handles) CloseHandle(h);
  }
  std::vector<HANDLE> handles;
};

TEST(WakeTargeting, SetEventWakesOnlyTheWaiterOfThatEvent) {
  constexpr int kThreads = 6;
  Events events(kThreads, FALSE);
  std::vector<std::thread> threads;
  std::atomic<int> released{0};
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      if (WaitForSingleObject(events.handles[i], INFINITE) == WAIT_OBJECT_0) ++released;
    });
  for (HANDLE h : events.handles) ASSERT_TRUE(AwaitWaiters(h, 1));
  for (int i = 0; i < kThreads; ++i) {
    const uint64_t before = kernel::WakeCount();
    ASSERT_TRUE(SetEvent(events.handles[i]));
    threads[i].join();
    // One wake-up for the one waiter; the others still sleep on their own.
    EXPECT_EQ(kernel::WakeCount() - before, 1u) << i;
    for (int j = i + 1; j < kThreads; ++j) EXPECT_EQ(kernel::WaiterCount(events.handles[j]), 1u);
  }
  EXPECT_EQ(released.load(), kThreads);
}

TEST(WakeTargeting, EachWaitOfSeveralObjectsIsWokenOnceByAnyOfThem) {
  // Two threads wait for any of {a, b}, one for all of {a, c}, one for d.
  Events events(4, TRUE);
  HANDLE a = events.handles[0], b = events.handles[1], c = events.handles[2], d = events.handles[3];
  std::vector<std::thread> threads;
  std::atomic<int> anyDone{0};
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      const HANDLE h[2] = {a, b};
      if (WaitForMultipleObjects(2, h, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) ++anyDone;
    });
  std::thread all([&] {
    const HANDLE h[2] = {a, c};
    EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, INFINITE), WAIT_OBJECT_0);
  });
  std::thread single([&] { EXPECT_EQ(WaitForSingleObject(d, INFINITE), WAIT_OBJECT_0); });
  ASSERT_TRUE(AwaitWaiters(a, 3));
  ASSERT_TRUE(AwaitWaiters(b, 2));
  ASSERT_TRUE(AwaitWaiters(c, 1));
  ASSERT_TRUE(AwaitWaiters(d, 1));

  uint64_t before = kernel::WakeCount();
  ASSERT_TRUE(SetEvent(b));  // the two wait-any threads, nobody else
  for (auto& t : threads) t.join();
  EXPECT_EQ(anyDone.load(), 2);
  EXPECT_EQ(kernel::WakeCount() - before, 2u);
  EXPECT_EQ(kernel::WaiterCount(a), 1u);

  before = kernel::WakeCount();
  ASSERT_TRUE(SetEvent(a));  // the wait-all thread wakes, finds c unset and sleeps again
  EXPECT_EQ(kernel::WakeCount() - before, 1u);
  ASSERT_TRUE(SetEvent(c));
  all.join();
  // A second wake-up unless the first had not been taken yet.
  EXPECT_LE(kernel::WakeCount() - before, 2u);
  EXPECT_EQ(kernel::WaiterCount(d), 1u);
  ASSERT_TRUE(SetEvent(d));
  single.join();
}

TEST(WakeTargeting, ResetAndUnchangedSetWakeNobody) {
  Events events(2, TRUE);
  std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(events.handles[0], INFINITE), WAIT_OBJECT_0); });
  ASSERT_TRUE(AwaitWaiters(events.handles[0], 1));
  const uint64_t before = kernel::WakeCount();
  ASSERT_TRUE(ResetEvent(events.handles[0]));
  ASSERT_TRUE(SetEvent(events.handles[1]));  // no waiter there
  EXPECT_EQ(kernel::WakeCount(), before);
  EXPECT_EQ(kernel::WaiterCount(events.handles[0]), 1u);
  ASSERT_TRUE(SetEvent(events.handles[0]));
  waiter.join();
  EXPECT_EQ(kernel::WakeCount() - before, 1u);
}

struct QueueWaiter {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD result = WAIT_FAILED;
  ~QueueWaiter() { CloseHandle(gate); }
};

DWORD WaitForInputOrGate(void* p) {
  auto* w = static_cast<QueueWaiter*>(p);
  w->result = MsgWaitForMultipleObjects(1, &w->gate, FALSE, INFINITE, QS_ALLINPUT);
  return 0;
}

TEST(WakeTargeting, PostedMessageWakesOnlyItsThread) {
  QueueWaiter input, other;
  DWORD inputId = 0, otherId = 0;
  HANDLE t1 = CreateThread(nullptr, 0, WaitForInputOrGate, &input, 0, &inputId);
  HANDLE t2 = CreateThread(nullptr, 0, WaitForInputOrGate, &other, 0, &otherId);
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  // Registered on the gate means registered on its queue too (one step).
  ASSERT_TRUE(AwaitWaiters(input.gate, 1));
  ASSERT_TRUE(AwaitWaiters(other.gate, 1));
  const uint64_t before = kernel::WakeCount();
  ASSERT_TRUE(PostThreadMessageW(inputId, WM_USER, 0, 0));
  EXPECT_EQ(kernel::WakeCount() - before, 1u);
  ASSERT_EQ(WaitForSingleObject(t1, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(input.result, WAIT_OBJECT_0 + 1);
  EXPECT_EQ(kernel::WaiterCount(other.gate), 1u);
  ASSERT_TRUE(SetEvent(other.gate));
  ASSERT_EQ(WaitForSingleObject(t2, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(other.result, WAIT_OBJECT_0);
  CloseHandle(t1);
  CloseHandle(t2);
}

TEST(WakeTargeting, ArmingATimerWakesItsWaitersToTakeTheNewDueTime) {
  HANDLE timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  Events other(1, TRUE);
  std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(timer, INFINITE), WAIT_OBJECT_0); });
  std::thread bystander([&] { EXPECT_EQ(WaitForSingleObject(other.handles[0], INFINITE), WAIT_OBJECT_0); });
  ASSERT_TRUE(AwaitWaiters(timer, 1));
  ASSERT_TRUE(AwaitWaiters(other.handles[0], 1));
  const uint64_t before = kernel::WakeCount();
  const LONGLONG now = 0;
  ASSERT_TRUE(SetWaitableTimer(timer, &now, 0, nullptr, nullptr, FALSE));
  waiter.join();
  EXPECT_EQ(kernel::WakeCount() - before, 1u);
  EXPECT_EQ(kernel::WaiterCount(other.handles[0]), 1u);
  SetEvent(other.handles[0]);
  bystander.join();
  CloseHandle(timer);
}

// A token passed round a ring of auto-reset events (wait-any with a stop
// event), a second ring whose every step needs two events at once
// (wait-all, set one by one by the predecessor), and a thread that pumps
// messages posted to it: every pass arrives, none twice.
TEST(WakeTargetingThreaded, RingsOfWaitsPassEveryToken) {
  constexpr int kRing = 6, kRounds = 300;
  Events anyRing(kRing, FALSE), allFirst(kRing, FALSE), allSecond(kRing, FALSE), stop(1, TRUE);
  std::atomic<int> anyPasses{0}, allPasses{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRing; ++i) {
    threads.emplace_back([&, i] {
      const HANDLE h[2] = {anyRing.handles[i], stop.handles[0]};
      while (WaitForMultipleObjects(2, h, FALSE, INFINITE) == WAIT_OBJECT_0) {
        if (anyPasses.fetch_add(1) + 1 < kRing * kRounds) SetEvent(anyRing.handles[(i + 1) % kRing]);
      }
    });
    threads.emplace_back([&, i] {
      const HANDLE pair[2] = {allFirst.handles[i], allSecond.handles[i]};
      for (int r = 0; r < kRounds; ++r) {
        ASSERT_EQ(WaitForMultipleObjects(2, pair, TRUE, INFINITE), WAIT_OBJECT_0);
        // Both taken together: neither is left set for the next round.
        EXPECT_EQ(WaitForSingleObject(pair[0], 0), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(pair[1], 0), WAIT_TIMEOUT);
        allPasses.fetch_add(1);
        const int next = (i + 1) % kRing;
        if (next != 0 || r + 1 < kRounds) {
          SetEvent(allFirst.handles[next]);
          SetEvent(allSecond.handles[next]);
        }
      }
    });
  }
  std::atomic<int> messages{0};
  DWORD pumpId = 0;
  HANDLE pumpReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread pump([&] {
    pumpId = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(pumpReady);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) messages.fetch_add(1);
  });
  ASSERT_EQ(WaitForSingleObject(pumpReady, 60000), WAIT_OBJECT_0);
  SetEvent(anyRing.handles[0]);
  SetEvent(allSecond.handles[0]);
  SetEvent(allFirst.handles[0]);
  for (int m = 0; m < 500; ++m) ASSERT_TRUE(PostThreadMessageW(pumpId, WM_USER, 0, 0));
  ASSERT_TRUE(PostThreadMessageW(pumpId, WM_QUIT, 0, 0));
  pump.join();
  // The wait-all ring ends by itself; the wait-any ring once the count is in.
  for (int i = 1; i < 2 * kRing; i += 2) threads[i].join();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (anyPasses.load() < kRing * kRounds && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  SetEvent(stop.handles[0]);
  for (int i = 0; i < 2 * kRing; i += 2) threads[i].join();
  EXPECT_EQ(anyPasses.load(), kRing * kRounds);
  EXPECT_EQ(allPasses.load(), kRing * kRounds);
  EXPECT_EQ(messages.load(), 500);
  CloseHandle(pumpReady);
}

}  // namespace
