#include <gtest/gtest.h>

#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_image.h"
#include "platform/window/window_testing.h"
#include "window_support.h"
#include "xvfb_server.h"

// Xlib's macros (None, Status, Bool) come after every other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#if defined(__SANITIZE_THREAD__)
// Xlib's I/O error path, taken when the connection of a lost or stopped
// server is cut under a waiting call, lets go of the display's lock once more
// than it took it. The back-end uses each connection from one thread at a
// time, so that extra release frees no other thread's hold; the thread
// checker is told to look past it.
extern "C" const char* __tsan_default_suppressions() { return "mutex:libX11.so\n"; }
#endif

namespace {

using namespace window_test;

template <class Fn>
bool Eventually(Fn fn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fn();
}

Window Xid(HWND h) { return static_cast<Window>(reinterpret_cast<uintptr_t>(h)); }
HWND Hwnd(Window w) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(w)); }

// Tests run their windows on a loop thread and look at them through a
// connection of their own, as a host would.
class X11WindowsThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<XvfbServer>(std::vector<std::string>{"320x240x24", "400x300x24"});
    if (!server_->Started()) GTEST_SKIP() << server_->Reason();
    ASSERT_TRUE(ResetWindowBackend("x11", server_->Display().c_str()));
    ASSERT_STREQ(WindowBackendName(), "x11");
    dpy_ = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(dpy_, nullptr);
    RegisterRecorder();
    TakeLog();
    loop_ = std::make_unique<LoopThread>();
  }
  void TearDown() override {
    loop_.reset();
    if (server_ && server_->Started()) {
      EXPECT_TRUE(ResetWindowBackend("null", nullptr));
    }
    if (dpy_) XCloseDisplay(dpy_);
  }

  HWND Make(HWND parent, RECT r, LONG style = 0) {
    HWND h = nullptr;
    loop_->Run([&] { h = MakeWindow(parent, r, style); });
    return h;
  }
  void Destroy(HWND h) {
    loop_->Run([&] { DestroyWindow(h); });
  }
  Window Host(int w, int h) {
    Window host = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, w, h, 0, 0, 0);
    XSelectInput(dpy_, host, KeyPressMask | KeyReleaseMask);
    XMapWindow(dpy_, host);
    XSync(dpy_, False);
    return host;
  }
  Window ParentOf(Window w) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy_, w, &root, &parent, &children, &n);
    if (children) XFree(children);
    return parent;
  }
  bool InTree(Window parent, Window w) {
    Window root, up, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy_, parent, &root, &up, &children, &n);
    bool found = false;
    for (unsigned i = 0; i < n; ++i) found = found || children[i] == w;
    if (children) XFree(children);
    return found;
  }
  // Collected log entries of one window, waiting until one is there.
  bool LogHas(HWND h, UINT message) {
    return Eventually([&] {
      std::lock_guard<std::mutex> guard(LogMutex());
      for (const Seen& s : Log())
        if (s.hwnd == h && s.message == message) return true;
      return false;
    });
  }

  std::unique_ptr<XvfbServer> server_;
  Display* dpy_ = nullptr;
  std::unique_ptr<LoopThread> loop_;
};

TEST_F(X11WindowsThreaded, OurWindowsAreWindowsOfTheDisplay) {
  HWND w = Make(nullptr, {10, 20, 110, 70});
  ASSERT_NE(w, nullptr);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy_, Xid(w), &a));
  EXPECT_EQ(a.width, 100);
  EXPECT_EQ(a.height, 50);
  EXPECT_EQ(a.map_state, IsUnmapped);
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(dpy_, Xid(w), &name));
  EXPECT_STREQ(name, "test");
  XFree(name);
  RECT r{};
  EXPECT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 70);
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  XGetWindowAttributes(dpy_, Xid(w), &a);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetParent(w), nullptr);

  // Topmost: the window manager's state and a raise.
  EXPECT_TRUE(SetWindowPos(w, HWND_TOPMOST, 5, 6, 200, 100, 0));
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy_, Xid(w), XInternAtom(dpy_, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM, &type, &format, &n,
                     &after, &data);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(reinterpret_cast<Atom*>(data)[0], XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False));
  XFree(data);
  XGetWindowAttributes(dpy_, Xid(w), &a);
  EXPECT_EQ(a.x, 5);
  EXPECT_EQ(a.width, 200);

  Destroy(w);
  EXPECT_FALSE(InTree(DefaultRootWindow(dpy_), Xid(w)));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(X11WindowsThreaded, AHostWindowOfAnotherConnectionTakesOurWindow) {
  const Window host = Host(128, 96);
  EXPECT_TRUE(IsWindow(Hwnd(host)));
  HWND w = Make(nullptr, {0, 0, 64, 64});
  EXPECT_EQ(SetParent(w, Hwnd(host)), nullptr);
  EXPECT_EQ(ParentOf(Xid(w)), host);
  EXPECT_EQ(GetParent(w), Hwnd(host));
  EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, 128, 96, SWP_NOZORDER));
  SetWindowLongW(w, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  EXPECT_TRUE(IsWindowVisible(w));
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 128);

  // A made-up host ends nothing and leaves the window where it was.
  const HWND madeUp = Hwnd(0x3FFFFF1);
  EXPECT_FALSE(IsWindow(madeUp));
  EXPECT_EQ(SetParent(w, madeUp), nullptr);
  EXPECT_EQ(ParentOf(Xid(w)), host);
  EXPECT_FALSE(PostMessageW(madeUp, WM_KEYDOWN, 'A', 1));
  RECT none{};
  EXPECT_FALSE(GetWindowRect(madeUp, &none));
  Destroy(w);
  XDestroyWindow(dpy_, host);
  XSync(dpy_, False);
}

TEST_F(X11WindowsThreaded, KeysArriveAsMessagesAndArePostedOnToForeignWindows) {
  const Window host = Host(128, 96);
  HWND w = Make(nullptr, {0, 0, 64, 64});
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.window = Xid(w);
  e.xkey.root = DefaultRootWindow(dpy_);
  e.xkey.keycode = XKeysymToKeycode(dpy_, XK_a);
  e.xkey.same_screen = True;
  XSendEvent(dpy_, Xid(w), True, KeyPressMask, &e);
  XSync(dpy_, False);
  ASSERT_TRUE(LogHas(w, WM_KEYDOWN));
  for (const Seen& s : TakeLog()) {
    if (s.message == WM_KEYDOWN) {
      EXPECT_EQ(s.wParam, static_cast<WPARAM>('A'));
      EXPECT_EQ(s.thread, loop_->Id());
    }
  }

  EXPECT_TRUE(PostMessageW(Hwnd(host), WM_KEYDOWN, 'B', 1));
  XEvent got{};
  ASSERT_TRUE(Eventually([&] { return XPending(dpy_) > 0; }));
  XNextEvent(dpy_, &got);
  EXPECT_EQ(got.type, KeyPress);
  EXPECT_EQ(got.xkey.window, host);
  EXPECT_EQ(got.xkey.keycode, XKeysymToKeycode(dpy_, XK_b));
  Destroy(w);
  XDestroyWindow(dpy_, host);
  XSync(dpy_, False);
}

TEST_F(X11WindowsThreaded, TheWindowManagersCloseAndALostHostReachTheWindowThread) {
  HWND w = Make(nullptr, {0, 0, 64, 64});
  TakeLog();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Xid(w);
  e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  XSendEvent(dpy_, Xid(w), False, 0, &e);
  XSync(dpy_, False);
  ASSERT_TRUE(LogHas(w, WM_NCDESTROY));
  EXPECT_EQ(Messages(TakeLog(), w), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(w));

  const Window host = Host(128, 96);
  HWND child = Make(Hwnd(host), {0, 0, 128, 96}, WS_CHILD);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(ParentOf(Xid(child)), host);
  TakeLog();
  XDestroyWindow(dpy_, host);
  XSync(dpy_, False);
  ASSERT_TRUE(LogHas(child, WM_NCDESTROY));
  EXPECT_EQ(Messages(TakeLog(), child), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(X11WindowsThreaded, MonitorsAreTheXineramaScreens) {
  std::vector<RECT> listed;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT r, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&listed));
  // Xvfb puts every screen at the origin; the sizes tell them apart.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].right, 320);
  EXPECT_EQ(listed[0].bottom, 240);
  EXPECT_EQ(listed[1].right, 400);
  EXPECT_EQ(listed[1].bottom, 300);
  HWND w = Make(nullptr, {330, 250, 380, 290});
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcMonitor.right, 400);
  EXPECT_EQ(mi.dwFlags, 0u);
  Destroy(w);
}

TEST_F(X11WindowsThreaded, PicturesAndStatesReadBackThroughTheDisplay) {
  HWND w = Make(nullptr, {0, 0, 4, 3});
  ShowWindow(w, SW_SHOW);
  std::vector<uint32_t> pixels(12);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x00102030u * static_cast<uint32_t>(i + 1) & 0xFFFFFFu;
  EXPECT_TRUE(PutWindowImage(w, reinterpret_cast<const uint8_t*>(pixels.data()), 16, 4, 3));
  XImage* image = XGetImage(dpy_, Xid(w), 0, 0, 4, 3, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(XGetPixel(image, x, y) & 0xFFFFFF, pixels[y * 4 + x]) << x << "," << y;
  XDestroyImage(image);
  WindowImage captured;
  EXPECT_TRUE(CaptureWindowImage(w, &captured));
  EXPECT_EQ(captured.pixels, pixels);

  // Minimised is what the window manager says in WM_STATE.
  const Window host = Host(20, 20);
  const Atom wmState = XInternAtom(dpy_, "WM_STATE", False);
  long state[2] = {IconicState, 0};
  XChangeProperty(dpy_, host, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
  XSync(dpy_, False);
  EXPECT_TRUE(IsIconic(Hwnd(host)));
  state[0] = NormalState;
  XChangeProperty(dpy_, host, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
  XSync(dpy_, False);
  EXPECT_FALSE(IsIconic(Hwnd(host)));
  XDestroyWindow(dpy_, host);
  XSync(dpy_, False);
  Destroy(w);
}

TEST(X11LostServerThreaded, ALostServerMakesCallsFailAndEndsNothing) {
  XvfbServer server({"320x240x24"});
  if (!server.Started()) GTEST_SKIP() << server.Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", server.Display().c_str()));
  RegisterRecorder();
  HWND w = MakeWindow(nullptr, {0, 0, 10, 10});
  ASSERT_NE(w, nullptr);
  server.Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  RECT r{};
  EXPECT_FALSE(GetWindowRect(w, &r));
  EXPECT_EQ(MakeWindow(nullptr, {0, 0, 10, 10}), nullptr);
  EXPECT_FALSE(IsWindow(Hwnd(0x200001)));
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_TRUE(ResetWindowBackend("null", nullptr));
}

// The server dies under an open window and the back-end is shut down at
// once, before any call finds the connection gone: closing frees nothing on
// the dead server (no sync that could hang, no fatal error path) and returns.
TEST(X11LostServerThreaded, ShutdownRightAfterTheServerDiedReturns) {
  for (int round = 0; round < 3; ++round) {
    XvfbServer server({"320x240x24"});
    if (!server.Started()) GTEST_SKIP() << server.Reason();
    std::unique_ptr<window_layer::WindowBackend> backend = window_layer::MakeX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    const HWND w = backend->Create(nullptr, RECT{0, 0, 16, 8}, u"doomed");
    ASSERT_NE(w, nullptr);
    // A cursor and a shared image of the server's, for the shutdown to let go of.
    backend->SetCursor(w, nullptr);
    std::vector<uint8_t> pixels(16 * 8 * 4, 0x80);
    EXPECT_TRUE(backend->PutImage(w, pixels.data(), 16 * 4, 16, 8));
    server.Kill();
    backend->Shutdown();
    backend.reset();
  }
}

// Shared memory segments this process made, as the kernel lists them.
struct Segment {
  int id;
  unsigned mode;  // with SHM_DEST once removal is asked
  int attached;
};
std::vector<Segment> OwnSegments() {
  std::vector<Segment> out;
  std::ifstream list("/proc/sysvipc/shm");
  std::string line;
  std::getline(list, line);  // the heading
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    long long key = 0, size = 0;
    int id = 0, cpid = 0, lpid = 0, attached = 0;
    unsigned mode = 0;
    if (fields >> key >> id >> std::oct >> mode >> std::dec >> size >> cpid >> lpid >> attached && cpid == getpid())
      out.push_back({id, mode, attached});
  }
  return out;
}

// Waits generously for work done against a stopped server. A wait that
// runs out wakes the server, so the work can end and the test with it.
template <class T>
bool Returned(std::future<T>& done, XvfbServer& server) {
  if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return true;
  server.Continue();
  return false;
}

// A server that is alive and connected but answers nothing (stopped, not
// dead): shutting the back-end down still returns, and lets go of the
// shared picture memory on our side.
TEST(X11StoppedServerThreaded, ShutdownAgainstAStoppedServerReturns) {
  XvfbServer server({"320x240x24"});
  if (!server.Started()) GTEST_SKIP() << server.Reason();
  std::unique_ptr<window_layer::WindowBackend> backend = window_layer::MakeX11Backend(server.Display().c_str());
  ASSERT_TRUE(backend);
  const HWND w = backend->Create(nullptr, RECT{0, 0, 32, 16}, u"stopped");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(backend->Show(w, true));
  backend->SetCursor(w, nullptr);
  const std::vector<Segment> before = OwnSegments();
  const uint64_t shared = x11_window::Puts().shared;
  std::vector<uint8_t> pixels(32 * 16 * 4, 0x40);
  ASSERT_TRUE(backend->PutImage(w, pixels.data(), 32 * 4, 32, 16));
  const bool throughSharedMemory = x11_window::Puts().shared > shared;
  std::vector<Segment> ours;
  for (const Segment& s : OwnSegments()) {
    bool old = false;
    for (const Segment& b : before) old = old || b.id == s.id;
    if (!old) ours.push_back(s);
  }
  if (throughSharedMemory) {
    // Removal is asked as soon as both sides hold it.
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].attached, 2);
    EXPECT_TRUE(ours[0].mode & SHM_DEST);
  }

  ASSERT_TRUE(server.Stop());
  std::future<void> done = std::async(std::launch::async, [&] { backend->Shutdown(); });
  ASSERT_TRUE(Returned(done, server));
  done.get();
  // Only the stopped server holds the segment now.
  for (const Segment& s : OwnSegments())
    for (const Segment& o : ours) {
      if (s.id == o.id) {
        EXPECT_EQ(s.attached, 1);
      }
    }
  backend.reset();
  server.Kill();
  // Gone with the server's hold.
  for (const Segment& s : OwnSegments())
    for (const Segment& o : ours) {
      EXPECT_NE(s.id, o.id);
    }
}

// Through the window layer, as the preview's release goes: a call that
// waits on the stopped server fails once its bound runs out, every later
// call fails at once, and destroying the window and leaving the back-end
// both return.
TEST(X11StoppedServerThreaded, TheLayerLetsGoOfAStoppedServer) {
  XvfbServer server({"320x240x24"});
  if (!server.Started()) GTEST_SKIP() << server.Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", server.Display().c_str()));
  RegisterRecorder();
  std::promise<void> stopped;
  std::promise<HWND> made;
  std::future<HWND> window = made.get_future();
  struct Outcome {
    bool rect = true, made = true, destroyed = false, left = false;
  };
  std::future<Outcome> done = std::async(std::launch::async, [&] {
    Outcome out;
    const HWND w = MakeWindow(nullptr, {0, 0, 24, 24});
    made.set_value(w);
    if (!w) return out;
    stopped.get_future().wait();
    RECT r{};
    out.rect = GetWindowRect(w, &r) != FALSE;
    const HWND second = MakeWindow(nullptr, {0, 0, 8, 8});
    out.made = second != nullptr;
    if (second) DestroyWindow(second);
    out.destroyed = DestroyWindow(w) != FALSE;
    out.left = ResetWindowBackend("null", nullptr);
    return out;
  });
  ASSERT_EQ(window.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const bool madeOne = window.get() != nullptr;
  const bool halted = madeOne && server.Stop();
  stopped.set_value();
  ASSERT_TRUE(Returned(done, server));
  const Outcome out = done.get();
  ASSERT_TRUE(madeOne);
  ASSERT_TRUE(halted);
  EXPECT_FALSE(out.rect);
  EXPECT_FALSE(out.made);
  EXPECT_TRUE(out.destroyed);
  EXPECT_TRUE(out.left);
  server.Kill();
}

}  // namespace
