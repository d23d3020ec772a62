#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/window/window_testing.h"
#include "platform/window/xvfb_server.h"
#include "platform/window/window_base.h"

// Xlib's macros come after every other header.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

struct X11Window : KWindowBase<X11Window> {
  ~X11Window() override { StopWindowThread(INFINITE, false); }
};

// A key sent to the window reaches the host it forwards to, through the
// window thread, under a display of the test's own.
TEST(KWindowBaseOnX11Threaded, AKeySentToTheWindowReachesTheHost) {
  window_test::XvfbServer server({"320x240x24"});
  if (!server.Started()) GTEST_SKIP() << server.Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", server.Display().c_str()));
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(dpy, nullptr);
  const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 128, 96, 0, 0, 0);
  XSelectInput(dpy, host, KeyPressMask);
  XMapWindow(dpy, host);
  XSync(dpy, False);
  {
    X11Window w;
    ASSERT_EQ(w.EnsureWindow(), S_OK);
    const HWND hwnd = w.m_hWnd.load();
    const HWND hostHwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(host));
    SetParent(hwnd, hostHwnd);
    SetWindowLongW(hwnd, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    // A made-up forward window first: the key goes nowhere and ends nothing.
    w.m_hWndForward.store(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x3FFFFF3)));
    auto sendKey = [&](KeySym sym) {
      XEvent e{};
      e.xkey.type = KeyPress;
      e.xkey.window = static_cast<Window>(reinterpret_cast<uintptr_t>(hwnd));
      e.xkey.root = DefaultRootWindow(dpy);
      e.xkey.keycode = XKeysymToKeycode(dpy, sym);
      e.xkey.same_screen = True;
      XSendEvent(dpy, e.xkey.window, True, KeyPressMask, &e);
      XSync(dpy, False);
    };
    sendKey(XK_z);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(IsWindow(hwnd));
    w.m_hWndForward.store(hostHwnd);
    sendKey(XK_a);
    bool arrived = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!arrived && std::chrono::steady_clock::now() < deadline) {
      while (XPending(dpy) > 0) {
        XEvent got;
        XNextEvent(dpy, &got);
        // The first key may still be on its way when the forward changes.
        if (got.type == KeyPress && got.xkey.window == host && got.xkey.keycode == XKeysymToKeycode(dpy, XK_a))
          arrived = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(arrived);
  }
  XDestroyWindow(dpy, host);
  XCloseDisplay(dpy);
  EXPECT_TRUE(ResetWindowBackend("null", nullptr));
}

}  // namespace
