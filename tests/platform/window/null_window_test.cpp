/*
 * Exercises the "null" window backend through Win32-style calls such as CreateWindowExW,
 * SetWindowPos and PeekMessageW, checking return values, last-error codes and the messages that
 * reach the window procedure. Tests select the backend, register a recording window class and
 * empty its log; after that TakeLog hands over what was recorded since the last take, and Messages
 * narrows it to one window. The null_window functions work beside the API: they expose backend
 * state, inject input and failures, and make windows that belong to another program. The threaded
 * tests put window owners on a second thread and drain or join it before reading its messages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/window/window_image.h"
#include "platform/window/window_testing.h"
#include "window_support.h"

namespace {

using namespace window_test;

class NullWindows : public ::testing::Test {
 protected:
  // Resetting the backend comes first because the recorder class is registered with the backend in
  // use. A fatal failure here keeps the test body from running. The closing TakeLog empties the
  // log, so tests can compare exact message lists.
  void SetUp() override {
    ASSERT_TRUE(ResetWindowBackend("null", nullptr));
    ASSERT_STREQ(WindowBackendName(), "null");
    RegisterRecorder();
    TakeLog();
  }
};

// Uses EXPECT and not ASSERT because gtest's fatal assertions need a function returning void. A
// failed lookup is therefore recorded and the test carries on.
null_window::WindowState State(HWND hwnd) {
  null_window::WindowState s;
  EXPECT_TRUE(null_window::GetState(hwnd, &s));
  return s;
}

TEST_F(NullWindows, ClassesAreNamedWithoutRegardToCaseAndStayWhileWindowsUseThem) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = u"recorder";
  // SetUp has already registered the recorder's class, so this spelling of its name collides with
  // it.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // The name is still a duplicate here, yet the error changes to ERROR_INVALID_PARAMETER: the
  // structure size is checked before the name.
  wc.cbSize = 0;
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  wc.cbSize = sizeof(wc);
  wc.lpszClassName = u"Short lived";
  // The argument is how many registrations are to fail. The first attempt returns 0 and the
  // second, with the same structure, succeeds, so a failed registration must leave no class behind
  // under that name.
  null_window::FailRegistrations(1);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  const ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  HWND hwnd = CreateWindowExW(0, u"SHORT LIVED", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // The live window pins its class. Once it is destroyed, the same request succeeds under yet
  // another spelling of the name, and creating a window from that name then fails.
  EXPECT_FALSE(UnregisterClassW(u"Short lived", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassW(u"short LIVED", nullptr));
  EXPECT_EQ(CreateWindowExW(0, u"Short lived", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(NullWindows, CreationSendsCreateAndAFailedCreateEndsTheWindow) {
  // The address of token travels as the creation parameter and arrives in the CREATESTRUCTW that
  // WM_CREATE carries. Compare refuse below, whose value of -1 makes the creation fail.
  int token = 7;
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, kRecorder, u"Holvane Window", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                              nullptr, nullptr, &token);
  ASSERT_NE(hwnd, nullptr);
  auto log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].message, WM_CREATE);
  auto* cs = reinterpret_cast<CREATESTRUCTW*>(log[0].lParam);
  (void)cs;  // only valid during the call; the parameter was checked there
  const auto s = State(hwnd);
  EXPECT_EQ(s.title, u"Holvane Window");
  EXPECT_EQ(s.parent, nullptr);
  // WS_OVERLAPPEDWINDOW does not include WS_VISIBLE, so the new window starts hidden.
  EXPECT_FALSE(s.shown);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), WS_EX_APPWINDOW);
  RECT r{};
  EXPECT_TRUE(GetWindowRect(hwnd, &r));
  EXPECT_EQ(r.right, 64);
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(Messages(TakeLog(), hwnd), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(hwnd));
  // The handle is dead after the first destroy, so a second one must fail with an error and not
  // send the messages again.
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  int refuse = -1;
  EXPECT_EQ(MakeWindow(nullptr, {0, 0, 5, 5}, 0, &refuse), nullptr);
  log = TakeLog();
  // No handle comes back from a refused creation, so the window is identified by the one logged
  // with WM_CREATE. The window did exist for a moment, which is why it also gets the two
  // destruction messages.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(Messages(log, log[0].hwnd), (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(log[0].hwnd));

  // An injected failure strikes before the window procedure is called, so the log stays empty,
  // unlike the refusal above with its three messages.
  null_window::FailCreations(1);
  EXPECT_EQ(MakeWindow(nullptr, {0, 0, 5, 5}), nullptr);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(MakeWindow(reinterpret_cast<HWND>(0x7777000), {0, 0, 5, 5}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(NullWindows, ChildrenFollowTheirParentAndDieWithIt) {
  HWND top = MakeWindow(nullptr, {100, 50, 740, 410});
  HWND child = MakeWindow(top, {10, 20, 110, 70}, WS_CHILD | WS_VISIBLE);
  ASSERT_TRUE(top && child);
  EXPECT_EQ(GetParent(child), top);
  RECT r{};
  // Child positions are relative to the parent, while GetWindowRect answers in screen coordinates:
  // 100 + 10 = 110 and 50 + 20 = 70. GetClientRect starts at 0, 0 and so gives just the size, 100
  // by 50.
  EXPECT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
  // Visible means shown with every ancestor shown.
  EXPECT_FALSE(IsWindowVisible(child));
  // ShowWindow returns whether the window was visible before the call, not whether it worked:
  // false the first time, true the second.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));

  HWND other = MakeWindow(nullptr, {0, 0, 10, 10});
  // SetParent returns the former parent, so nullptr can mean either failure or that there was
  // none. Making a window its own parent is refused; the later move back to top succeeds although
  // it returns nullptr as well, and GetParent is what tells the two apart.
  EXPECT_EQ(SetParent(child, other), top);
  EXPECT_EQ(GetParent(child), other);
  EXPECT_EQ(SetParent(child, nullptr), other);
  EXPECT_EQ(GetParent(child), nullptr);
  EXPECT_EQ(SetParent(child, child), nullptr);
  EXPECT_EQ(SetParent(child, top), nullptr);
  EXPECT_EQ(GetParent(child), top);

  // Drops the creation messages so that the child's list holds just its own destruction.
  TakeLog();
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_EQ(Messages(TakeLog(), child), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(DestroyWindow(other));
}

TEST_F(NullWindows, PlacementZOrderAndTopmost) {
  HWND a = MakeWindow(nullptr, {0, 0, 10, 10});
  HWND b = MakeWindow(nullptr, {0, 0, 10, 10});
  HWND c = MakeWindow(nullptr, {0, 0, 10, 10});
  // Children lists windows from front to back, and a new window goes in front of its siblings,
  // hence the reverse of the creation order.
  EXPECT_EQ(null_window::Children(nullptr), (std::vector<HWND>{c, b, a}));
  EXPECT_TRUE(SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE));
  EXPECT_EQ(null_window::Children(nullptr), (std::vector<HWND>{b, a, c}));
  EXPECT_TRUE(SetWindowPos(c, HWND_TOPMOST, 64, 32, 300, 200, 0));
  EXPECT_TRUE(State(c).topmost);
  EXPECT_TRUE(GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // A raised ordinary window stays under the topmost one.
  EXPECT_TRUE(SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE));
  // HWND_TOP lifts a over b, but c keeps its place in front because it is topmost.
  EXPECT_EQ(null_window::Children(nullptr), (std::vector<HWND>{c, a, b}));
  RECT r{};
  GetWindowRect(c, &r);
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.top, 32);
  EXPECT_EQ(r.right, 364);
  EXPECT_EQ(r.bottom, 232);
  // SWP_NOZORDER and SWP_NOMOVE leave order and place; the size changes.
  EXPECT_TRUE(SetWindowPos(c, HWND_BOTTOM, 0, 0, 640, 360, SWP_NOMOVE | SWP_NOZORDER));
  // The left edge stays at 64, so the new width of 640 puts the right edge at 704. HWND_BOTTOM was
  // ignored because of SWP_NOZORDER, which leaves c at index 0, the front.
  GetWindowRect(c, &r);
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.right, 704);
  EXPECT_EQ(State(c).zIndex, 0);
  EXPECT_TRUE(SetWindowPos(c, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE));
  EXPECT_FALSE(State(c).topmost);
  // A foreign window stands for one owned by another program: the API can see it but is denied
  // permission to move it.
  HWND foreign = null_window::CreateForeignWindow(nullptr, {0, 0, 50, 50});
  EXPECT_FALSE(SetWindowPos(foreign, HWND_TOP, 0, 0, 1, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  for (HWND h : {a, b, c}) DestroyWindow(h);
  null_window::DestroyForeignWindow(foreign);
}

TEST_F(NullWindows, ShowingStylesMinimisedAndFocus) {
  HWND w = MakeWindow(nullptr, {0, 0, 10, 10});
  EXPECT_FALSE(IsWindowVisible(w));
  // The return value is the previous style, 0 for this window. Visibility and the WS_VISIBLE bit
  // are one state seen two ways: setting the bit shows the window, and hiding the window below
  // clears the bit.
  EXPECT_EQ(SetWindowLongW(w, GWL_STYLE, WS_CHILD | WS_VISIBLE), 0);
  EXPECT_TRUE(State(w).shown);
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsIconic(w));
  // Minimising can come from the user, injected here, or from the program through ShowWindow.
  // IsIconic must report both alike.
  EXPECT_TRUE(null_window::InjectMinimise(w, true));
  EXPECT_TRUE(IsIconic(w));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));

  HWND v = MakeWindow(nullptr, {0, 0, 10, 10});
  EXPECT_EQ(SetFocus(w), nullptr);
  EXPECT_EQ(GetFocus(), w);
  // SetFocus returns the window that had the focus before. Destroying the focused window leaves
  // the focus empty; it does not go back to w.
  EXPECT_EQ(SetFocus(v), w);
  DestroyWindow(v);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 42);
  // An unknown index also returns 0, which is a valid stored value too, so the last error is what
  // marks the failure.
  EXPECT_EQ(GetWindowLongPtrW(w, 12345), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  DestroyWindow(w);
}

TEST_F(NullWindows, CursorsBySystemIdentifierOverTheClientArea) {
  for (WORD id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEALL, IDC_HAND, IDC_APPSTARTING})
    EXPECT_NE(LoadCursorW(nullptr, MAKEINTRESOURCEW(id)), nullptr) << id;
  // Three ways to miss: an identifier that names no system cursor, a zero identifier, and a valid
  // identifier looked up in a module instead of the system (null instance).
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(0)), nullptr);
  EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEW(IDC_ARROW)), nullptr);

  const HCURSOR cross = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CROSS));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecorderProc;
  wc.hCursor = cross;
  wc.lpszClassName = u"Cross class";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"Cross class", nullptr, 0, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // One injected pointer move yields two queued messages, WM_SETCURSOR before WM_MOUSEMOVE. The
  // loop must dispatch them as well as collect them, since the cursor changes while WM_SETCURSOR
  // is being handled.
  EXPECT_TRUE(null_window::InjectPointer(w, 5, 6));
  MSG msg;
  std::vector<UINT> seen;
  while (PeekMessageW(&msg, w, 0, 0, PM_REMOVE)) {
    seen.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(seen, (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
  // The class cursor is shown by the default procedure.
  EXPECT_TRUE(State(w).cursorSet);
  EXPECT_EQ(State(w).cursor, cross);
  EXPECT_EQ(GetCursor(), cross);
  // SetCursor returns the cursor it replaces. A null cursor is a valid setting, and the window's
  // recorded state follows it.
  EXPECT_EQ(SetCursor(nullptr), cross);
  EXPECT_EQ(State(w).cursor, nullptr);
  DestroyWindow(w);
}

TEST_F(NullWindows, MonitorsInOrderAndTheNearestOne) {
  // Two monitors side by side: the second begins where the first ends, at x = 1920, and is 1280 by
  // 720.
  null_window::SetMonitors({{0, 0, 1920, 1080}, {1920, 0, 3200, 720}});
  std::vector<RECT> listed;
  // The callback has to be a plain function pointer, so the lambda captures nothing and the vector
  // reaches it through the LPARAM. Returning TRUE keeps the enumeration going.
  EXPECT_TRUE(EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT r, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&listed)));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].left, 1920);
  EXPECT_EQ(listed[1].right, 3200);

  // The left edge is enough to tell the monitors apart, 0 or 1920. In the second case the window
  // spans x from 1800 to 2400, with 120 pixels on the first monitor and 480 on the second, so the
  // second wins.
  struct Case {
    RECT window;
    LONG monitorLeft;
  } cases[] = {
      {{100, 100, 200, 200}, 0},       // inside the first
      {{1800, 10, 2400, 300}, 1920},   // mostly on the second
      {{3500, 100, 3600, 200}, 1920},  // off to the right: the nearest
      {{-500, -500, -400, -400}, 0},   // off to the top-left
  };
  HWND w = MakeWindow(nullptr, {0, 0, 1, 1});
  for (const Case& c : cases) {
    // The cases hold edges but SetWindowPos takes a width and height, hence the subtractions.
    SetWindowPos(w, nullptr, c.window.left, c.window.top, c.window.right - c.window.left,
                 c.window.bottom - c.window.top, SWP_NOZORDER);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi));
    EXPECT_EQ(mi.rcMonitor.left, c.monitorLeft) << c.window.left;
    EXPECT_EQ(mi.dwFlags, c.monitorLeft == 0 ? MONITORINFOF_PRIMARY : 0u);
  }
  // The window still stands where the last case put it, off both monitors, so without the
  // nearest-monitor fallback there is none to return.
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), nullptr);
  MONITORINFO small{};
  // A cbSize too small for the structure is refused. The second failure has a correct size, but
  // the handle value 3 names neither of the two monitors.
  small.cbSize = 8;
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(1), &small));
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(3), &mi));
  DestroyWindow(w);
}

TEST_F(NullWindows, MessageOnlyWindowsAreNeverOnTheDisplay) {
  HWND w = MakeWindow(HWND_MESSAGE, {64, 64, 256, 256}, 0x06CF0000);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindow(w));
  null_window::WindowState s;
  // The handle is valid, yet the window has no display state, is missing from the top-level list
  // and stays invisible even after ShowWindow. Its message queue works as usual, as the post below
  // shows.
  EXPECT_FALSE(null_window::GetState(w, &s));
  EXPECT_TRUE(null_window::Children(nullptr).empty());
  EXPECT_EQ(GetParent(w), nullptr);
  ShowWindow(w, SW_SHOW);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_TRUE(PostMessageW(w, 0x1423, 1, 2));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, w, 0, 0, PM_REMOVE));
  // Clears WM_CREATE and anything else logged so far, so the single entry expected below can come
  // from nothing but the dispatch.
  TakeLog();
  DispatchMessageW(&msg);
  auto log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].message, 0x1423u);
  EXPECT_EQ(log[0].lParam, 2);
  EXPECT_TRUE(DestroyWindow(w));
}

TEST_F(NullWindows, OtherProgramsWindowsGetPostedInputAndMadeUpHandlesAreNone) {
  HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  EXPECT_TRUE(IsWindow(host));
  EXPECT_TRUE(IsWindowVisible(host));
  EXPECT_TRUE(PostMessageW(host, WM_KEYDOWN, 0x41, 1));
  // Messages posted to a foreign window do not pass through this program's queue or the recorder;
  // they are collected for the test to take by handle.
  auto got = null_window::TakeForeignMessages(host);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_KEYDOWN);
  EXPECT_EQ(got[0].wParam, 0x41u);
  const HWND madeUp = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5123457));
  EXPECT_FALSE(IsWindow(madeUp));
  EXPECT_FALSE(PostMessageW(madeUp, WM_KEYDOWN, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  HWND w = MakeWindow(nullptr, {0, 0, 10, 10});
  // A handle that names no window is refused as a parent, and w stays a top-level window.
  EXPECT_EQ(SetParent(w, madeUp), nullptr);
  EXPECT_EQ(GetParent(w), nullptr);
  DestroyWindow(w);
  EXPECT_TRUE(null_window::DestroyForeignWindow(host));
  EXPECT_FALSE(IsWindow(host));
}

TEST_F(NullWindows, PicturesAreClippedToTheClientAreaAndReadBack) {
  HWND w = MakeWindow(nullptr, {0, 0, 3, 2});
  const uint32_t pixels[] = {0xFF010203, 0x00040506, 0x11070809, 0x220A0B0C,  // row 0 of 4
                             0x330D0E0F, 0x44101112, 0x55131415, 0x66161718,
                             0x77191A1B, 0x881C1D1E, 0x991F2021, 0xAA222324};
  // The source is 4 by 3 pixels with a row length of 4 * 4 = 16 bytes, and the client area is 3 by
  // 2. The last column and the last row are cut off, and the top byte of each pixel is cleared, so
  // 0xFF010203 reads back as 0x010203.
  EXPECT_TRUE(PutWindowImage(w, reinterpret_cast<const uint8_t*>(pixels), 16, 4, 3));
  WindowImage image;
  EXPECT_TRUE(CaptureWindowImage(w, &image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x010203, 0x040506, 0x070809, 0x0D0E0F, 0x101112, 0x131415}));
  EXPECT_EQ(State(w).imagesPut, 1);
  // A row length of 8 bytes cannot hold four 4-byte pixels, so the picture is refused.
  // HWND_MESSAGE is a parent marker and not a window that can show one.
  EXPECT_FALSE(PutWindowImage(w, reinterpret_cast<const uint8_t*>(pixels), 8, 4, 3));
  EXPECT_FALSE(PutWindowImage(HWND_MESSAGE, reinterpret_cast<const uint8_t*>(pixels), 16, 4, 3));
  DestroyWindow(w);
}

// A picture handed over is shown as it is when it fits the client area,
// clipped and padded like a lent one when it does not; the window never
// writes into it, and a lent picture is copied, so later writes by its
// owner do not show.
TEST_F(NullWindows, HandedOverPicturesAreShownAndNeverWritten) {
  HWND w = MakeWindow(nullptr, {0, 0, 3, 2});
  const std::vector<uint32_t> first{0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  auto handed = std::make_shared<const std::vector<uint32_t>>(first);
  EXPECT_TRUE(PutWindowImageShared(w, handed, 3, 2));
  WindowImage image;
  EXPECT_TRUE(CaptureWindowImage(w, &image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, first);
  EXPECT_EQ(State(w).imagesPut, 1);

  // A lent picture after it: copied, and the handed one stays as it was.
  uint32_t lent[] = {0xFF202122, 0x00232425, 0x11262728, 0x22292A2B, 0x332C2D2E, 0x442F3031};
  EXPECT_TRUE(PutWindowImage(w, reinterpret_cast<const uint8_t*>(lent), 12, 3, 2));
  // Overwrites the caller's buffer after the call. The read-back must still give 0x202122 for that
  // pixel, which proves the copy.
  lent[0] = 0xFFFFFFFF;
  EXPECT_TRUE(CaptureWindowImage(w, &image));
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x202122, 0x232425, 0x262728, 0x292A2B, 0x2C2D2E, 0x2F3031}));
  EXPECT_EQ(*handed, first);

  // Two pictures handed over in turn, then one of another size: clipped
  // at the right, black below.
  auto second = std::make_shared<const std::vector<uint32_t>>(std::vector<uint32_t>{1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(PutWindowImageShared(w, second, 3, 2));
  EXPECT_TRUE(PutWindowImageShared(w, handed, 3, 2));
  EXPECT_TRUE(CaptureWindowImage(w, &image));
  EXPECT_EQ(image.pixels, first);
  auto wide = std::make_shared<const std::vector<uint32_t>>(std::vector<uint32_t>{7, 8, 9, 10});
  EXPECT_TRUE(PutWindowImageShared(w, wide, 4, 1));
  EXPECT_TRUE(CaptureWindowImage(w, &image));
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{7, 8, 9, 0, 0, 0}));
  EXPECT_EQ(*handed, first);
  EXPECT_EQ(*second, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // Lent and handed-over pictures share one counter: handed, lent, second, handed again and wide
  // make five.
  EXPECT_EQ(State(w).imagesPut, 5);

  // The window resized after a handed-over picture: it stays at the
  // top-left corner.
  EXPECT_TRUE(PutWindowImageShared(w, handed, 3, 2));
  SetWindowPos(w, nullptr, 0, 0, 2, 3, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(CaptureWindowImage(w, &image));
  // The client area is now 2 wide and 3 high, while the picture keeps its own row length of 3. Row
  // 1 therefore starts at its fourth pixel, 0x0A0B0C, the third column is cut off, and the row
  // below the picture is black.
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x010203, 0x040506, 0x0A0B0C, 0x0D0E0F, 0, 0}));

  // No pixels, or fewer than the size says: refused.
  EXPECT_FALSE(PutWindowImageShared(w, nullptr, 3, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A size of 3 by 3 needs nine pixels and the vector has six.
  EXPECT_FALSE(PutWindowImageShared(w, handed, 3, 3));
  EXPECT_FALSE(PutWindowImageShared(HWND_MESSAGE, handed, 3, 2));
  // Five puts before, plus the one ahead of the resize. The refused ones are not counted.
  EXPECT_EQ(State(w).imagesPut, 6);
  DestroyWindow(w);
}

TEST_F(NullWindows, ExecutionStateIsRecordedOnly) {
  // The earlier state is not known here, so this first result goes unchecked and the call just
  // sets a baseline.
  SetThreadExecutionState(ES_CONTINUOUS);
  EXPECT_EQ(SetThreadExecutionState(ES_DISPLAY_REQUIRED), ES_CONTINUOUS);
  // The return value is the state before the call. A request without ES_CONTINUOUS is added to the
  // continuous state, so both flags come back.
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
}

// Uses a plain TEST, so it repeats the fixture's setup itself. The window is made on the owner
// thread and then driven from the test thread.
TEST(NullWindowsThreaded, MessagesReachTheOwningThreadAndOnlyItMayDestroy) {
  ASSERT_TRUE(ResetWindowBackend("null", nullptr));
  RegisterRecorder();
  TakeLog();
  LoopThread owner;
  HWND w = nullptr;
  owner.Run([&] { w = MakeWindow(nullptr, {0, 0, 10, 10}); });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(w, nullptr), owner.Id());
  EXPECT_TRUE(PostMessageW(w, WM_USER + 5, 9, 10));
  owner.Drain();
  auto log = TakeLog();
  // The first entry is the WM_CREATE from MakeWindow, the second the posted message. The post came
  // from the test thread, but the procedure must run on the owner's.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].message, WM_USER + 5);
  EXPECT_EQ(log[1].thread, owner.Id());
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Moving and showing work from any thread.
  EXPECT_TRUE(SetWindowPos(w, nullptr, 5, 5, 20, 20, SWP_NOZORDER));
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  // The user's close reaches the default procedure, which destroys it.
  EXPECT_TRUE(null_window::InjectUserClose(w));
  owner.Drain();
  // The move and the show since the last TakeLog leave no entries, so the list starts with
  // WM_CLOSE.
  EXPECT_EQ(Messages(TakeLog(), w), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(w));
}

// A thread of its own (not made by CreateThread) that makes a window can be
// posted to before it first asks for a message.
TEST(NullWindowsThreaded, MakingAWindowGivesTheThreadItsQueue) {
  ASSERT_TRUE(ResetWindowBackend("null", nullptr));
  RegisterRecorder();
  TakeLog();
  std::promise<HWND> made;
  // Holds the owner back until the post is done. Without it the thread could ask for a message
  // first, and the test would no longer show that making the window was enough to create the
  // queue.
  std::promise<void> posted;
  std::thread owner([&] {
    HWND w = MakeWindow(HWND_MESSAGE, {64, 64, 256, 256});
    made.set_value(w);
    posted.get_future().wait();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    DestroyWindow(w);
  });
  const HWND w = made.get_future().get();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(PostMessageW(w, 0x1423, 3, 4));
  posted.set_value();
  // Joining before the log is read makes sure the dispatch and the destruction on the owner thread
  // are already in it.
  owner.join();
  const auto log = TakeLog();
  EXPECT_EQ(Messages(log, w), (std::vector<UINT>{WM_CREATE, 0x1423, WM_DESTROY, WM_NCDESTROY}));
}

TEST(NullWindowsThreaded, AHostDestroyedWithItsChildrenEndsThemOnTheirOwnThread) {
  ASSERT_TRUE(ResetWindowBackend("null", nullptr));
  RegisterRecorder();
  TakeLog();
  HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  HWND ownHost = MakeWindow(nullptr, {0, 0, 128, 96});
  LoopThread owner;
  HWND a = nullptr, b = nullptr;
  // Both children belong to the owner thread, while one host is foreign and the other belongs to
  // the test thread. Neither host's destruction therefore starts on the children's own thread.
  owner.Run([&] {
    a = MakeWindow(host, {0, 0, 128, 96}, WS_CHILD);
    b = MakeWindow(ownHost, {0, 0, 128, 96}, WS_CHILD);
  });
  ASSERT_TRUE(a && b);
  TakeLog();
  EXPECT_TRUE(null_window::DestroyForeignWindow(host));
  EXPECT_FALSE(IsWindow(a));  // at once, before its thread has run
  EXPECT_TRUE(DestroyWindow(ownHost));
  EXPECT_FALSE(IsWindow(b));
  // The handles are already invalid, but the destruction messages wait for the owning thread to
  // run. Draining delivers them there, and the loop below checks the thread that handled each one.
  owner.Drain();
  auto log = TakeLog();
  EXPECT_EQ(Messages(log, a), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(Messages(log, b), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  for (const Seen& s : log)
    if (s.hwnd == a || s.hwnd == b) {
      EXPECT_EQ(s.thread, owner.Id());
    }
  EXPECT_TRUE(null_window::Children(nullptr).empty());
}

}  // namespace
