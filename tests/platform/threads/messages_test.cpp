/*
 * Exercises the per-thread message queues: messages are posted by thread id, taken out with
 * GetMessageW or PeekMessageW, and passed on by DispatchMessageW. One test runs a full loop on its
 * own thread, while the others use the queue of the test's thread. That queue outlives a single
 * test, so the tests that need it empty drain it first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/threads/event.h"
#include "platform/threads/message_queue.h"
#include "platform/threads/thread.h"

namespace {

// Shared by the test and its loop thread without a lock: the test reads seen and quitCode only
// after waiting for the thread to end.
struct Loop {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<UINT> seen;
  int quitCode = -1;
};

// A message loop as window threads run it: GetMessage until WM_QUIT.
DWORD RunLoop(void* p) {
  auto* loop = static_cast<Loop*>(p);
  MSG msg;
  SetEvent(loop->ready);
  // GetMessageW returns 0 for WM_QUIT, so the quit never enters seen, but msg still holds it and
  // its wParam gives the exit code below.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    loop->seen.push_back(msg.message);
    if (msg.message == WM_USER + 9) PostQuitMessage(static_cast<int>(msg.wParam));
    DispatchMessageW(&msg);
  }
  loop->quitCode = static_cast<int>(msg.wParam);
  return 0;
}

TEST(MessageQueue, ThreadLoopSeesPostsInOrderThenQuit) {
  Loop loop;
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, RunLoop, &loop, CREATE_SUSPENDED, &id);
  // The queue exists from creation: posting before the thread runs works.
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 1, 0, 0));
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 2, 0, 0));
  // The quit request posted while handling +9 comes after +3, already queued
  // (all four are queued before the thread runs, so that holds on a busy machine too).
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 9, 42, 0));
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 3, 0, 0));
  ResumeThread(t);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(loop.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 9, WM_USER + 3}));
  EXPECT_EQ(loop.quitCode, 42);
  // The ended thread has no queue any more.
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  CloseHandle(t);
  CloseHandle(loop.ready);
}

TEST(MessageQueue, PeekFiltersAndKeepsWithoutRemove) {
  MSG msg;
  // Drops whatever earlier tests left on this thread, which the peeks below would otherwise return
  // first.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  const DWORD self = GetCurrentThreadId();
  ASSERT_TRUE(PostThreadMessageW(self, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostThreadMessageW(self, WM_APP + 1, 2, 0));
  // The filter passes over the older WM_USER + 1, and PM_NOREMOVE leaves the match queued, so the
  // unfiltered peeks that follow still get both messages in posting order.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 10, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_APP + 1);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  PostQuitMessage(3);
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, MsgWaitEndsOnInputOrHandle) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  const DWORD self = GetCurrentThreadId();
  std::thread poster([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostThreadMessageW(self, WM_USER, 0, 0);
  });
  // Input is reported as the index just past the handles, so with one handle it is WAIT_OBJECT_0 +
  // 1.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // The peek above emptied the queue, so only the event can end the next wait.
  SetEvent(e);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  CloseHandle(e);
}

LRESULT g_dispatched = 0;
LRESULT RecordDispatch(const MSG* msg) {
  g_dispatched = static_cast<LRESULT>(msg->wParam);
  return 5;
}

TEST(MessageQueue, WindowMessagesGoToTheInstalledDispatcher) {
  SetWindowMessageDispatcher(RecordDispatch);
  HWND window = reinterpret_cast<HWND>(0x1000);
  // The window value is only a marker: RecordDispatch reads nothing but wParam.
  ASSERT_TRUE(PostQueueMessage(GetCurrentThreadId(), window, WM_USER, 77, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_FALSE(TranslateMessage(&msg));
  EXPECT_EQ(DispatchMessageW(&msg), 5);
  EXPECT_EQ(g_dispatched, 77);
  // Without a window the message does not reach the dispatcher, so the result is 0 and not its 5.
  msg.hwnd = nullptr;
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  SetWindowMessageDispatcher(nullptr);
}

}  // namespace
