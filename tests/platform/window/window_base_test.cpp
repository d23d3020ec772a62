/*
 * Drives KWindowBase on the "null" back-end, where a window lives on a thread of its own and the
 * test thread looks on. EnsureWindow starts that thread and window; the tests then steer it
 * through the object's atomics and injected input, and read the outcome from null_window. Because
 * messages are handled on the other thread, a check on their effect first waits with Eventually or
 * Handled.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/window/window_testing.h"
#include "platform/window/window_base.h"

namespace {

// Each N is a separate KWindowBase instantiation, which gives the registration test a class that
// no other test has registered.
template <int N>
struct TestWindow : KWindowBase<TestWindow<N>> {
  // Stopping here, with no time limit, ends the thread while the derived object is still whole; by
  // the time the base destructor ran, this part would be gone.
  ~TestWindow() override { this->StopWindowThread(INFINITE, false); }
};

// Waits (generously) for a condition another thread makes true.
template <class Fn>
bool Eventually(Fn fn) {
  // 5000 sleeps of at least 1 ms allow five seconds or more, but a condition that holds early
  // returns at once.
  for (int i = 0; i < 5000; ++i) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fn();
}

null_window::WindowState State(HWND hwnd) {
  null_window::WindowState s;
  EXPECT_TRUE(null_window::GetState(hwnd, &s));
  return s;
}

// Returns once the window thread has handled everything posted before: a
// WM_SETCURSOR that shows a cursor of the test's choice comes last.
template <class W>
bool Handled(W& w, WORD cursorId) {
  const HWND hwnd = w.m_hWnd.load();
  const HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(cursorId));
  w.m_hCursor.store(cursor);
  w.m_bCursorShown.store(true);
  PostMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  // The cursor must differ from the one already showing, or this holds at once and proves nothing.
  // That is why one test passes IDC_WAIT first and IDC_CROSS second.
  return Eventually([&] { return State(hwnd).cursor == cursor; });
}

class KWindowBaseThreaded : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ResetWindowBackend("null", nullptr)); }
};

TEST_F(KWindowBaseThreaded, TheWindowLivesOnItsOwnThreadUntilItIsClosed) {
  TestWindow<0> w;
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  const HWND hwnd = w.m_hWnd.load();
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), w.m_thread.m_dwThreadId);
  const auto s = State(hwnd);
  EXPECT_EQ(s.title, u"Holvane Window");
  EXPECT_EQ(s.rect.right, 64);
  EXPECT_EQ(s.rect.bottom, 64);
  EXPECT_FALSE(s.shown);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  EXPECT_EQ(w.m_hWnd.load(), hwnd);

  // Another thread ends the window by posting WM_CLOSE; the thread ends too.
  EXPECT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
  // Waiting for the thread's end first keeps the next two checks from racing with its cleanup.
  EXPECT_TRUE(Eventually([&] { return WorkerThreadState(&w.m_thread) == 0; }));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(w.m_hWnd.load(), nullptr);
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  EXPECT_NE(w.m_hWnd.load(), hwnd);
}

TEST_F(KWindowBaseThreaded, InputGoesToTheForwardWindowOrNowhere) {
  TestWindow<0> w;
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  const HWND hwnd = w.m_hWnd.load();
  HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  EXPECT_TRUE(null_window::InjectKey(hwnd, 0x41));
  EXPECT_TRUE(null_window::InjectPointer(hwnd, 3, 4));
  // Key 0x41 must be dealt with before the forward window is stored; still queued, it could reach
  // the host and upset the count of three below.
  ASSERT_TRUE(Handled(w, IDC_WAIT));
  EXPECT_TRUE(null_window::TakeForeignMessages(host).empty());
  w.m_hWndForward.store(host);
  EXPECT_TRUE(null_window::InjectKey(hwnd, 0x42));
  EXPECT_TRUE(null_window::InjectPointer(hwnd, 7, 8));
  ASSERT_TRUE(Handled(w, IDC_CROSS));
  const std::vector<MSG> got = null_window::TakeForeignMessages(host);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_KEYDOWN);
  EXPECT_EQ(got[0].wParam, 0x42u);
  EXPECT_EQ(got[1].message, WM_KEYUP);
  EXPECT_EQ(got[2].message, WM_MOUSEMOVE);
  // x is in the low word and y in the high word, so (7, 8) packs to 0x00080007.
  EXPECT_EQ(got[2].lParam, MAKELPARAM(7, 8));
  null_window::DestroyForeignWindow(host);
}

TEST_F(KWindowBaseThreaded, TheCursorOverTheClientAreaIsShownOrHidden) {
  TestWindow<0> w;
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  const HWND hwnd = w.m_hWnd.load();
  const HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  const HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_HAND));
  auto pointed = [&](HCURSOR expected) {
    null_window::InjectPointer(hwnd, 1, 1);
    // cursorSet tells a cursor set to null, the hidden case, from one that was not set yet.
    return Eventually([&] { return State(hwnd).cursorSet && State(hwnd).cursor == expected; });
  };
  // Nothing stored: the class's arrow.
  EXPECT_TRUE(pointed(arrow));
  // Hidden: no cursor, and the one that was active is kept.
  w.m_bCursorShown.store(false);
  EXPECT_TRUE(pointed(nullptr));
  EXPECT_EQ(w.m_hCursor.load(), arrow);
  w.m_hCursor.store(hand);
  w.m_bCursorShown.store(true);
  EXPECT_TRUE(pointed(hand));
  w.m_bCursorShown.store(false);
  EXPECT_TRUE(pointed(nullptr));
  EXPECT_EQ(w.m_hCursor.load(), hand);
}

TEST_F(KWindowBaseThreaded, AWindowThatWentWithItsHostEndsItsThread) {
  TestWindow<0> w;
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  const HWND hwnd = w.m_hWnd.load();
  HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  // Null is the previous parent of a top-level window, but SetParent also returns it on failure;
  // the window vanishing with the host is what proves the move.
  ASSERT_EQ(SetParent(hwnd, host), nullptr);
  ASSERT_TRUE(null_window::DestroyForeignWindow(host));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(Eventually([&] { return WorkerThreadState(&w.m_thread) == 0; }));
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  EXPECT_TRUE(IsWindow(w.m_hWnd.load()));
}

TEST_F(KWindowBaseThreaded, StoppingTheThreadEndsALoopWaitingForMessages) {
  TestWindow<0> w;
  ASSERT_EQ(w.EnsureWindow(), S_OK);
  const HWND hwnd = w.m_hWnd.load();
  EXPECT_EQ(w.StopWindowThread(5000, false), S_OK);
  EXPECT_FALSE(IsWindow(hwnd));
  // With no thread left to stop, the answer is S_FALSE, so a second stop does no harm.
  EXPECT_EQ(w.StopWindowThread(5000, false), S_FALSE);
}

TEST_F(KWindowBaseThreaded, FailedRegistrationOrCreationGivesNoWindow) {
  {
    TestWindow<1> w;  // a class of its own, not registered yet
    null_window::FailRegistrations(1);
    EXPECT_EQ(w.EnsureWindow(), E_UNEXPECTED);
    EXPECT_EQ(w.m_hWnd.load(), nullptr);
    // Only one registration was told to fail, so the same object can simply try again.
    EXPECT_EQ(w.EnsureWindow(), S_OK);
  }
  TestWindow<0> v;
  // Creation is a later step than registration, so this failure shows even if the class is already
  // registered.
  null_window::FailCreations(1);
  EXPECT_EQ(v.EnsureWindow(), E_UNEXPECTED);
  EXPECT_EQ(v.EnsureWindow(), S_OK);
}

TEST_F(KWindowBaseThreaded, DestructionEndsTheWindowAndItsThread) {
  HWND hwnd = nullptr;
  {
    TestWindow<0> w;
    ASSERT_EQ(w.EnsureWindow(), S_OK);
    hwnd = w.m_hWnd.load();
  }
  EXPECT_FALSE(IsWindow(hwnd));
  // No top-level window at all may remain, not just the one whose handle was kept.
  EXPECT_TRUE(null_window::Children(nullptr).empty());
}

}  // namespace
