#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/threads/handle_holder.h"
#include "platform/threads/worker_thread.h"
#include "platform/base/last_error.h"
#include "platform/com/apartment.h"
#include "platform/threads/event.h"
#include "platform/threads/message_queue.h"
#include "support/blocked_threads.h"
#include "support/watchdog.h"

namespace {

using namespace std::chrono_literals;

// An owner with the common thread-procedure shape: enter the apartment, wait
// for the wake event, leave when the run flag is clear, do one pass.
struct Owner {
  WorkerThread worker;
  WorkerThread* record = &worker;  // the record whose run flag and wake event the body uses
  std::atomic<int> passes{0};
  std::atomic<int> ended{0};
  std::atomic<int> startedAfterEnd{-1};
  Owner* previous = nullptr;
  HANDLE block = nullptr;  // when set, a pass waits for it (a thread that does not stop in time)
};

DWORD OwnerProc(void* p) {
  auto* o = static_cast<Owner*>(p);
  if (o->previous) o->startedAfterEnd.store(o->previous->ended.load());
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  while (o->record->m_bRun.load()) {
    WaitForSingleObject(o->record->m_hWake, INFINITE);
    if (!o->record->m_bRun.load()) break;
    o->passes.fetch_add(1);
    if (o->block) WaitForSingleObject(o->block, INFINITE);
  }
  CoUninitialize();
  o->ended.fetch_add(1);
  return 0;
}

// Polls with a bound only a hang reaches (the machine may be loaded).
void WaitFor(const std::atomic<int>& value, int atLeast) {
  const auto deadline = std::chrono::steady_clock::now() + test_support::kHangBound;
  while (value.load() < atLeast && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
}

TEST(WorkerThreadThreaded, StopWithoutThreadIsFalseAtOnce) {
  WorkerThread record;
  EXPECT_EQ(WorkerThreadState(&record), 0);
  EXPECT_EQ(StopThread(&record, INFINITE, false, false), S_FALSE);
  EXPECT_FALSE(WakeWorkerThread(&record, nullptr));
  Owner o;
  EXPECT_EQ(StartWorkerThread(&o.worker, nullptr, OwnerProc, 0), E_INVALIDARG);
  EXPECT_EQ(StartWorkerThread(&o.worker, &o, nullptr, 0), E_INVALIDARG);
}

TEST(WorkerThreadThreaded, WakesRunOnePassEachAndStopEnds) {
  Owner o;
  ASSERT_EQ(StartWorkerThread(&o.worker, &o, OwnerProc, 0), S_OK);
  EXPECT_NE(o.worker.m_dwThreadId, 0u);
  EXPECT_EQ(WorkerThreadState(&o.worker), 1);
  HANDLE thread = nullptr;
  EXPECT_TRUE(WakeWorkerThread(&o.worker, &thread));
  EXPECT_EQ(thread, o.worker.m_hThread);
  WaitFor(o.passes, 1);
  EXPECT_EQ(o.passes.load(), 1);
  EXPECT_EQ(StopThread(&o.worker, INFINITE, false, false), S_OK);
  EXPECT_EQ(o.ended.load(), 1);
  EXPECT_EQ(WorkerThreadState(&o.worker), 0);
  EXPECT_EQ(o.worker.m_hThread, nullptr);
  EXPECT_EQ(o.worker.m_hWake, nullptr);
  EXPECT_EQ(o.worker.m_dwThreadId, 0u);
  // A record can be started again. Stopped at once, the new thread may see the
  // cleared run flag and end before its first wait: the stop still ended it.
  ASSERT_EQ(StartWorkerThread(&o.worker, &o, OwnerProc, 0), S_OK);
  EXPECT_EQ(StopThread(&o.worker, 5000, false, false), S_OK);
  EXPECT_EQ(o.ended.load(), 2);
  EXPECT_EQ(WorkerThreadState(&o.worker), 0);
}

TEST(WorkerThreadThreaded, SecondStartStopsTheFirstThread) {
  Owner first;
  ASSERT_EQ(StartWorkerThread(&first.worker, &first, OwnerProc, 0), S_OK);
  // The same record started for another owner: the first thread ends first.
  Owner second;
  second.previous = &first;
  second.record = &first.worker;
  ASSERT_EQ(StartWorkerThread(&first.worker, &second, OwnerProc, 0), S_OK);
  WaitFor(second.startedAfterEnd, 0);
  EXPECT_EQ(second.startedAfterEnd.load(), 1);
  EXPECT_EQ(StopThread(&first.worker, INFINITE, false, false), S_OK);
}

TEST(WorkerThreadThreaded, TimedOutStopKeepsTheThreadUntilItEnds) {
  Owner o;
  o.block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(StartWorkerThread(&o.worker, &o, OwnerProc, 0), S_OK);
  WakeWorkerThread(&o.worker, nullptr);
  WaitFor(o.passes, 1);
  // Asked to terminate, the stop still only waits: the thread is never killed.
  EXPECT_EQ(StopThread(&o.worker, 30, true, false), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_EQ(WorkerThreadState(&o.worker), 2);
  EXPECT_EQ(o.ended.load(), 0);
  SetEvent(o.block);
  WaitFor(o.ended, 1);
  // The next query finds the thread ended and forgets it.
  const auto deadline = std::chrono::steady_clock::now() + test_support::kHangBound;
  while (WorkerThreadState(&o.worker) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(WorkerThreadState(&o.worker), 0);
  EXPECT_EQ(StopThread(&o.worker, INFINITE, false, false), S_FALSE);
  CloseHandle(o.block);
}

// A stop held up at the record (its lock taken here) while a start, made
// by the lock's owner, replaces the thread: the stop then stops the new
// thread and ends. Had it cleared the run flag before the start set it
// again, it would wait for good on the new thread, which runs on.
TEST(WorkerThreadThreaded, StopMetByAStartStillEnds) {
  Owner first;
  ASSERT_EQ(StartWorkerThread(&first.worker, &first, OwnerProc, 0), S_OK);
  WorkerThread& record = first.worker;
  Owner second;
  second.record = &record;
  std::atomic<pid_t> stopper{0};
  HRESULT stopped = E_FAIL;
  EnterCriticalSection(&record.m_cs);
  std::thread stop([&] {
    stopper = test_support::ThisThreadId();
    stopped = StopThread(&record, INFINITE, false, false);
  });
  while (stopper.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(test_support::AwaitThreadsBlocked({stopper.load()}));
  EXPECT_EQ(StartWorkerThread(&record, &second, OwnerProc, 0), S_OK);
  LeaveCriticalSection(&record.m_cs);
  {
    // Should the stop wait for good, the watchdog ends the thread it waits for.
    test_support::Watchdog watchdog(
        [&] {
          CriticalSectionLock lock(&record.m_cs);
          record.m_bRun.store(0);
          if (record.m_hWake) SetEvent(record.m_hWake);
        },
        std::chrono::seconds(30));
    stop.join();
    EXPECT_FALSE(watchdog.Disarm());
  }
  // The new thread ran when the stop came: however soon it then saw the
  // cleared flag, this stop ended it.
  EXPECT_EQ(stopped, S_OK);
  EXPECT_EQ(first.ended.load(), 1);
  EXPECT_EQ(second.ended.load(), 1);
  EXPECT_EQ(WorkerThreadState(&record), 0);
}

// A thread that ends by itself, on the test's word and whatever its run
// flag, or one that ends the moment its run flag clears, without waiting
// for a wake.
struct EndingOwner {
  WorkerThread worker;
  HANDLE release = nullptr;  // when set, the thread ends once it is signalled
  std::atomic<int> ended{0};
};

DWORD EndingProc(void* p) {
  auto* o = static_cast<EndingOwner*>(p);
  if (o->release)
    WaitForSingleObject(o->release, INFINITE);
  else
    while (o->worker.m_bRun.load()) std::this_thread::yield();
  o->ended.fetch_add(1);
  return 0;
}

// A thread that had ended before the stop came leaves nothing to stop.
TEST(WorkerThreadThreaded, StopAfterTheThreadEndedIsFalse) {
  EndingOwner o;
  o.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(StartWorkerThread(&o.worker, &o, EndingProc, 0), S_OK);
  HANDLE thread = nullptr;
  ASSERT_TRUE(WakeWorkerThread(&o.worker, &thread));
  SetEvent(o.release);
  ASSERT_EQ(WaitForSingleObject(thread, static_cast<DWORD>(test_support::kHangBound.count() * 1000)), WAIT_OBJECT_0);
  EXPECT_EQ(o.ended.load(), 1);
  EXPECT_EQ(StopThread(&o.worker, INFINITE, false, false), S_FALSE);
  EXPECT_EQ(WorkerThreadState(&o.worker), 0);
  CloseHandle(o.release);
}

// A thread that ran when the stop came and ends as soon as the stop clears
// its run flag, before the stop's next step, was ended by this stop: S_OK,
// never the S_FALSE of a record without a thread. The record's lock is made
// one that the kernel hands to its next waiter, so that the order of the
// waiters is the order in which they take it: the stop first (held at its
// turn by the test), then a helper, which keeps the lock from the stop's
// turn until the stop waits for it again. Should the run flag be clear by
// then, the helper lets go only once the thread has ended.
TEST(WorkerThreadThreaded, StopThatEndedTheThreadBeforeItLookedAgainIsOk) {
  EndingOwner o;
  WorkerThread& record = o.worker;
  pthread_mutex_destroy(&record.m_cs.mutex);
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  ASSERT_EQ(pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT), 0);
  ASSERT_EQ(pthread_mutex_init(&record.m_cs.mutex, &attr), 0);
  pthread_mutexattr_destroy(&attr);

  ASSERT_EQ(StartWorkerThread(&record, &o, EndingProc, 0), S_OK);
  HANDLE thread = nullptr;
  ASSERT_TRUE(WakeWorkerThread(&record, &thread));
  std::atomic<pid_t> stopper{0}, helper{0};
  std::atomic<int> flagClearedFirst{-1};
  HRESULT stopped = E_FAIL;
  EnterCriticalSection(&record.m_cs);
  std::thread stop([&] {
    stopper = test_support::ThisThreadId();
    stopped = StopThread(&record, INFINITE, false, false);
  });
  while (stopper.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(test_support::AwaitThreadsBlocked({stopper.load()}));
  std::thread hold([&] {
    helper = test_support::ThisThreadId();
    CriticalSectionLock lock(&record.m_cs);
    // Taken as the stop's turn let go; the stop now waits for the lock.
    EXPECT_TRUE(test_support::AwaitThreadsBlocked({stopper.load()}));
    flagClearedFirst = record.m_bRun.load() == 0;
    if (flagClearedFirst.load()) {
      EXPECT_EQ(WaitForSingleObject(thread, static_cast<DWORD>(test_support::kHangBound.count() * 1000)),
                WAIT_OBJECT_0);
    }
  });
  while (helper.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(test_support::AwaitThreadsBlocked({helper.load()}));
  LeaveCriticalSection(&record.m_cs);
  stop.join();
  hold.join();
  EXPECT_NE(flagClearedFirst.load(), -1);
  EXPECT_EQ(stopped, S_OK);
  EXPECT_EQ(o.ended.load(), 1);
  EXPECT_EQ(WorkerThreadState(&record), 0);
}

// A start while another thread's stop waits for its thread comes after the
// stop: the stop reports its own thread ended (not the time-out a new
// running thread would give), and the new thread runs on.
TEST(WorkerThreadThreaded, StartWaitsForAStopInProgress) {
  Owner first;
  first.block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(StartWorkerThread(&first.worker, &first, OwnerProc, 0), S_OK);
  WakeWorkerThread(&first.worker, nullptr);
  WaitFor(first.passes, 1);  // the thread is held in its pass
  Owner second;
  second.record = &first.worker;
  second.previous = &first;
  std::atomic<pid_t> stopper{0}, starter{0};
  HRESULT stopped = E_FAIL, started = E_FAIL;
  std::thread stop([&] {
    stopper = test_support::ThisThreadId();
    stopped = StopThread(&first.worker, INFINITE, false, false);
  });
  while (stopper.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(test_support::AwaitThreadsBlocked({stopper.load()}));
  std::thread start([&] {
    starter = test_support::ThisThreadId();
    started = StartWorkerThread(&first.worker, &second, OwnerProc, 0);
  });
  while (starter.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(test_support::AwaitThreadsBlocked({starter.load()}));
  SetEvent(first.block);
  stop.join();
  start.join();
  EXPECT_EQ(stopped, S_OK);
  EXPECT_EQ(started, S_OK);
  WaitFor(second.startedAfterEnd, 0);
  EXPECT_EQ(second.startedAfterEnd.load(), 1);
  EXPECT_EQ(WorkerThreadState(&first.worker), 1);
  EXPECT_EQ(StopThread(&first.worker, INFINITE, false, false), S_OK);
  EXPECT_EQ(second.ended.load(), 1);
  CloseHandle(first.block);
}

// A timed stop that meets another thread's start or stop of the record,
// itself held on a thread that does not end, keeps its limit: it reports
// the time-out while the held thread is still held and the other call still
// waits, and leaves the record to that call, which ends as it would alone.
struct TimedStopCase {
  const char* name;
  bool otherStarts;  // the other call is a start (which stops the thread first), else a stop
  DWORD limitMs;
  bool pump;
};

void PrintTo(const TimedStopCase& c, std::ostream* os) { *os << c.name; }

class TimedStopThreaded : public ::testing::TestWithParam<TimedStopCase> {};

TEST_P(TimedStopThreaded, ReturnsTheTimeOutWhileAnotherStopWaits) {
  const TimedStopCase& c = GetParam();
  Owner first;
  first.block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(StartWorkerThread(&first.worker, &first, OwnerProc, 0), S_OK);
  WorkerThread& record = first.worker;
  WakeWorkerThread(&record, nullptr);
  WaitFor(first.passes, 1);  // the thread is held in its pass until block is set
  Owner second;
  second.record = &record;
  second.previous = &first;
  std::atomic<int> otherDone{0};
  HRESULT other = E_FAIL;
  std::thread otherCall([&] {
    other =
        c.otherStarts ? StartWorkerThread(&record, &second, OwnerProc, 0) : StopThread(&record, INFINITE, false, false);
    otherDone.store(1);
  });
  // The run flag is cleared within the other call's turn, which it keeps
  // until the held thread ends.
  const auto deadline = std::chrono::steady_clock::now() + test_support::kHangBound;
  while (WorkerThreadState(&record) != 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(WorkerThreadState(&record), 2);

  HRESULT timed = E_FAIL;
  {
    // Should the timed stop wait for the held thread, the watchdog lets it go.
    test_support::Watchdog watchdog([&] { SetEvent(first.block); }, std::chrono::seconds(30));
    timed = StopThread(&record, c.limitMs, true, c.pump);
    EXPECT_FALSE(watchdog.Disarm()) << "the timed stop waited for the held thread";
  }
  EXPECT_EQ(timed, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_EQ(first.ended.load(), 0);
  EXPECT_EQ(otherDone.load(), 0);
  EXPECT_EQ(WorkerThreadState(&record), 2);

  SetEvent(first.block);
  otherCall.join();
  EXPECT_EQ(other, S_OK);
  EXPECT_EQ(first.ended.load(), 1);
  if (c.otherStarts) {
    // The start that had the turn ran its new thread after the first ended.
    WaitFor(second.startedAfterEnd, 0);
    EXPECT_EQ(second.startedAfterEnd.load(), 1);
    EXPECT_EQ(WorkerThreadState(&record), 1);
    EXPECT_EQ(StopThread(&record, INFINITE, false, false), S_OK);
    EXPECT_EQ(second.ended.load(), 1);
  }
  EXPECT_EQ(WorkerThreadState(&record), 0);
  CloseHandle(first.block);
}

INSTANTIATE_TEST_SUITE_P(, TimedStopThreaded,
                         ::testing::Values(TimedStopCase{"MetByAStop", false, 200, false},
                                           TimedStopCase{"MetByAStopPumping", false, 200, true},
                                           TimedStopCase{"MetByAStopNoWait", false, 0, false},
                                           TimedStopCase{"MetByAStart", true, 200, false},
                                           TimedStopCase{"MetByAStartPumping", true, 200, true},
                                           TimedStopCase{"MetByAStartNoWait", true, 0, true}),
                         [](const ::testing::TestParamInfo<TimedStopCase>& info) { return info.param.name; });

LRESULT CountDispatch(const MSG* msg) {
  reinterpret_cast<std::atomic<int>*>(msg->lParam)->fetch_add(1);
  return 0;
}

TEST(WorkerThreadThreaded, PumpingStopDispatchesMessagesUntilTheThreadEnds) {
  SetWindowMessageDispatcher(CountDispatch);
  std::atomic<int> dispatched{0};
  Owner o;
  o.block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(StartWorkerThread(&o.worker, &o, OwnerProc, 0), S_OK);
  WakeWorkerThread(&o.worker, nullptr);
  WaitFor(o.passes, 1);
  const DWORD stopper = GetCurrentThreadId();
  HWND window = reinterpret_cast<HWND>(0x10);
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the stopping thread's queue exists before anyone posts
  std::thread helper([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(5ms);
      PostQueueMessage(stopper, window, WM_USER, 0, reinterpret_cast<LPARAM>(&dispatched));
    }
    WaitFor(dispatched, 3);
    SetEvent(o.block);
  });
  EXPECT_EQ(StopThread(&o.worker, 5000, false, true), S_OK);
  helper.join();
  EXPECT_EQ(dispatched.load(), 3);
  SetWindowMessageDispatcher(nullptr);
  CloseHandle(o.block);
}

TEST(WorkerThreadThreaded, QuitWhileStoppingEndsThePumpedWaitAtOnce) {
  Owner o;
  o.block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(StartWorkerThread(&o.worker, &o, OwnerProc, 0), S_OK);
  WakeWorkerThread(&o.worker, nullptr);
  WaitFor(o.passes, 1);
  PostQuitMessage(4);
  // The stop gives up at the quit and the thread, never terminated, keeps running.
  // Without a time-out only the quit can end the wait; should it not, the
  // watchdog lets the thread end, which gives S_OK instead of the time-out.
  test_support::Watchdog watchdog([&] { SetEvent(o.block); });
  EXPECT_EQ(StopThread(&o.worker, INFINITE, true, true), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_FALSE(watchdog.Disarm());
  EXPECT_EQ(WorkerThreadState(&o.worker), 2);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  SetEvent(o.block);
  StopThread(&o.worker, INFINITE, false, false);
  EXPECT_EQ(WorkerThreadState(&o.worker), 0);
  CloseHandle(o.block);
}

TEST(WorkerThreadThreaded, QuitWhilePumpingIsRepostedAndEndsTheWait) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  PostQuitMessage(9);
  {
    // Without a time-out only the quit can end the wait (S_FALSE); should it
    // not, the watchdog sets the handle, which gives S_OK.
    test_support::Watchdog watchdog([&] { SetEvent(never); });
    EXPECT_EQ(WaitWithMessagePump(never, INFINITE, true), S_FALSE);
    EXPECT_FALSE(watchdog.Disarm());
  }
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_EQ(WaitWithMessagePump(never, 20, true), S_FALSE);
  SetEvent(never);
  EXPECT_EQ(WaitWithMessagePump(never, 20, true), S_OK);
  EXPECT_EQ(WaitWithMessagePump(nullptr, 20, true), E_INVALIDARG);
  CloseHandle(never);
}

TEST(HandleHolder, AssignAndClose) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HandleHolder holder;
  EXPECT_EQ(HandleHolderAssign(&holder, nullptr), S_OK);
  EXPECT_EQ(HandleHolderAssign(&holder, INVALID_HANDLE_VALUE), S_OK);
  EXPECT_EQ(HandleHolderAssign(&holder, a), S_OK);
  // Its own handle again: refused, and nothing is closed.
  EXPECT_EQ(HandleHolderAssign(&holder, a), E_INVALIDARG);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(HandleHolderAssign(&holder, b), S_OK);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);  // closed
  EXPECT_EQ(holder.Get(), b);
  EXPECT_EQ(CloseHandleHolder(&holder), S_OK);
  EXPECT_EQ(holder.Get(), nullptr);
  EXPECT_EQ(CloseHandleHolder(&holder), S_OK);
  // A handle that fails to close reports the error and still leaves the holder null.
  HandleHolder stale(b);
  EXPECT_EQ(CloseHandleHolder(&stale), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
  EXPECT_EQ(stale.Get(), nullptr);
}

}  // namespace

namespace {

// The hang guard used by the tests above: with no bound it fires at once,
// and its unblock action ends the wait it guards.
TEST(WatchdogThreaded, AFiredWatchdogUnblocksTheCall) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  test_support::Watchdog watchdog([&] { SetEvent(never); }, std::chrono::seconds(0));
  EXPECT_EQ(WaitForSingleObject(never, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(watchdog.Disarm());
  CloseHandle(never);
}

TEST(WatchdogThreaded, ADisarmedWatchdogNeverActs) {
  std::atomic<int> acted{0};
  {
    test_support::Watchdog watchdog([&] { acted.fetch_add(1); });
    EXPECT_FALSE(watchdog.Disarm());
    EXPECT_FALSE(watchdog.Disarm());  // a second disarm is harmless
  }
  EXPECT_EQ(acted.load(), 0);
}

}  // namespace
