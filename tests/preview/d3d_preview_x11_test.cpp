/*
 * Runs the preview against an X server started for each test, and skips the test when that server
 * cannot start. Where a picture is checked, a synthetic UYVY frame goes through the preview's
 * queue to its render thread, the d3d9 test layer records what was presented, and the window is
 * read back over the test's own X connection and compared with that record. Presenting, drawing
 * and window changes happen at their own pace, so results are polled for rather than expected at
 * once. The window backend must be switched to x11 before a preview is made, and the preview must
 * be gone before the backend or the server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/props/props_typed.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_testing.h"
#include "platform/window/xvfb_server.h"
#include "preview/d3d_preview.h"
#include "support/core_module_fixture.h"
#include "support/props_test_nodes.h"

// Xlib's macros come after every other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

namespace {

using namespace XMLParse;

// Calls fn about once a millisecond until it holds. The limit counts rounds, not clock time, so a
// slow fn stretches the wait well past ms. The last call after the loop catches a change made
// during the final sleep. Callers also use fn to fill variables they read afterwards.
template <class Fn>
bool Eventually(Fn fn, int ms = 20000) {
  for (int i = 0; i < ms; ++i) {
    if (fn()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fn();
}

constexpr int kW = 64, kH = 36;

// Eight vertical bars, the lower half in reverse order.
ComPtr<IKFrameInternal> BarsFrame() {
  // Each triple is luma, then U, then V; the loop below reorders it to the U Y V Y bytes of the
  // format.
  static const uint8_t bars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                     {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * 2 * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; x += 2) {
      // Bars are 8 pixels wide. At x = 10 the upper half takes bar 1 and the lower half, from y =
      // 18, takes bar 6, so a picture that is flipped or mirrored differs from the right one.
      const int bar = y < kH / 2 ? x / 8 : 7 - x / 8;
      // Two pixels share four bytes, which is why x moves by two. At x = 10, y = 1 the offset is
      // 128 + 20 = 148.
      uint8_t* p = &pixels[static_cast<size_t>(y) * kW * 2 + static_cast<size_t>(x) * 2];
      p[0] = bars[bar][1];
      p[1] = bars[bar][0];
      p[2] = bars[bar][2];
      p[3] = bars[bar][0];
    }
  K_AV_PROPS props{};
  props.vidProps.fccType = eZTCC_UYVY;
  props.vidProps.nWidth = kW;
  props.vidProps.nHeight = kH;
  props.vidProps.nRowBytes = kW * 2;
  props.vidProps.eInterlace = eKI_Progressive;
  props.vidProps.nAspectX = 16;
  props.vidProps.nAspectY = 9;
  props.vidProps.dblRate = 25.0;
  ComPtr<IKFrameInternal> frame;
  // ASSERT_EQ would need a function that returns void, so a failure is recorded here and the frame
  // is returned whatever it holds.
  EXPECT_EQ(LinkedCoreService()->FrameCreateFromProps(&props, reinterpret_cast<intptr_t>(pixels.data()), 0, frame.Put(),
                                                      nullptr),
            S_OK);
  return frame;
}

// Starts the render thread before waiting for room. No room gives S_FALSE, which is a success
// code, so callers compare with S_OK exactly.
HRESULT Queue(D3DPreviewEx2& preview, IKFrameInternal* frame) {
  preview.EnsureRenderThread();
  if (!preview.WaitForQueueSpace(false)) return S_FALSE;
  return preview.PushFrame(frame);
}

// Counts the pixels of the window that differ from the wanted picture. An image that cannot be had
// gives -1, which is not 0, so a polling caller simply tries again.
int Differing(Display* dpy, HWND hwnd, const WindowImage& want) {
  XImage* image = XGetImage(dpy, static_cast<Window>(reinterpret_cast<uintptr_t>(hwnd)), 0, 0,
                            static_cast<unsigned>(want.width), static_cast<unsigned>(want.height), AllPlanes, ZPixmap);
  if (!image) return -1;
  int differing = 0;
  // Only the window's side is masked to 24 bits; a wanted pixel with anything in its top byte
  // would count as different.
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      differing += (XGetPixel(image, x, y) & 0xFFFFFF) != want.pixels[static_cast<size_t>(y) * want.width + x];
  XDestroyImage(image);
  return differing;
}

// Holds the server and the preview so that they are taken down in a fixed order, also when a
// failed ASSERT or a skip leaves the test body early.
class RenderWindowOnX11Threaded : public ::testing::Test {
 protected:
  // The window layer lets go of the display before the server ends.
  void TearDown() override {
    // The preview goes first, while the backend its window was made with is still in place.
    preview.reset();
    EXPECT_TRUE(ResetWindowBackend("null", nullptr));
    server.reset();
  }
  // The server object is kept even when it fails to start, because the skip message reads its
  // Reason().
  bool StartServer(const std::vector<std::string>& screens) {
    server = std::make_unique<window_test::XvfbServer>(screens);
    return server->Started();
  }
  std::unique_ptr<window_test::XvfbServer> server;
  std::unique_ptr<D3DPreviewEx2> preview;
};

// The frame in a host window of the test's own connection reads back as the
// memory presenter's picture; a key sent to the preview reaches the host; a
// made-up host ends nothing and leaves the window where it was.
TEST_F(RenderWindowOnX11Threaded, TheQueuedFrameShowsInTheHost) {
  if (!StartServer({"320x240x24"})) GTEST_SKIP() << server->Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", server->Display().c_str()));
  // The faults and the present records live outside the fixture, so what an earlier test left is
  // cleared.
  d3d9_test::SetFaults({});
  d3d9_test::ResetPresents();
  Display* dpy = XOpenDisplay(server->Display().c_str());
  ASSERT_NE(dpy, nullptr);
  // A 16:9 picture in this 128x96 host is 128x72, leaving 12 rows of bar above and below. That is
  // why row 0 is checked for black and row 20 for picture.
  const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 128, 96, 0, 0, 0);
  XSelectInput(dpy, host, KeyPressMask);
  XMapWindow(dpy, host);
  // The preview reaches the host by its id from another connection, so the server must have
  // handled the requests above first.
  XSync(dpy, False);
  const HWND hostHwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(host));

  XMLNodePtr settings = props_test::MakeNode(u"k-props");
  PropsSetInt(settings, u"direct3d.scale_filter", 1);
  PropsSetString(settings, u"maintain_ar", u"true");
  preview = std::make_unique<D3DPreviewEx2>(settings);
  preview->PreviewAttachWindow(nullptr, static_cast<int64_t>(host), 0);
  preview->PreviewShowVideo(true, true);
  auto frame = BarsFrame();
  ASSERT_EQ(Queue(*preview, frame.Get()), S_OK);
  ASSERT_TRUE(Eventually([&] { return preview->Window() && d3d9_test::PresentCount(preview->Window()) >= 1; }));
  const HWND hwnd = preview->Window();
  EXPECT_EQ(GetParent(hwnd), hostHwnd);
  d3d9_test::Presented shown;
  ASSERT_TRUE(d3d9_test::LastPresented(hwnd, &shown));
  ASSERT_EQ(shown.image.width, 128);
  ASSERT_EQ(shown.image.height, 96);
  EXPECT_EQ(shown.image.pixels[0], 0u) << "letter-box bar";
  EXPECT_NE(shown.image.pixels[20 * 128 + 2], 0u) << "picture";
  // The X11 presenter puts the picture on its next tick.
  EXPECT_TRUE(Eventually([&] { return Differing(dpy, hwnd, shown.image) == 0; }))
      << Differing(dpy, hwnd, shown.image) << " pixels differ";

  // A key sent to the preview window arrives at the host.
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.window = static_cast<Window>(reinterpret_cast<uintptr_t>(hwnd));
  e.xkey.root = DefaultRootWindow(dpy);
  e.xkey.keycode = XKeysymToKeycode(dpy, XK_a);
  e.xkey.same_screen = True;
  // XSendEvent with propagation may hand the event to an ancestor when nobody selects keys on the
  // target, but the server leaves the window field as it was sent.
  XSendEvent(dpy, e.xkey.window, True, KeyPressMask, &e);
  XSync(dpy, False);
  bool arrived = false;
  for (int i = 0; i < 3000 && !arrived; ++i) {
    // XNextEvent blocks on an empty queue, so it is called only while events are pending. A key
    // counts only if it names the host as its window; one that merely propagated would still name
    // the preview's window.
    while (XPending(dpy) > 0) {
      XEvent got;
      XNextEvent(dpy, &got);
      arrived |= got.type == KeyPress && got.xkey.window == host;
    }
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(arrived);

  // A made-up host: nothing ends, the window stays in the host.
  preview->PreviewAttachWindow(nullptr, 0x3FFFFF3, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetParent(hwnd), hostHwnd);
  auto again = BarsFrame();
  ASSERT_EQ(Queue(*preview, again.Get()), S_OK);
  EXPECT_TRUE(Eventually([&] { return d3d9_test::PresentCount(hwnd) >= 2; }));

  // Destroying the host also destroys its child windows, so the preview gives up its own window
  // first.
  preview.reset();
  XDestroyWindow(dpy, host);
  XCloseDisplay(dpy);
}

// The same frame shown through shared memory and, with ZT_X11_SHM=0,
// through the plain request reads back as the same picture, the one the
// device presented.
TEST_F(RenderWindowOnX11Threaded, SharedMemoryAndPlainPresentsShowTheSamePicture) {
  if (!StartServer({"320x240x24"})) GTEST_SKIP() << server->Reason();
  Display* dpy = XOpenDisplay(server->Display().c_str());
  ASSERT_NE(dpy, nullptr);
  const bool offered = XShmQueryExtension(dpy);
  // Index 0 is the shared memory round, index 1 the plain one.
  std::vector<uint32_t> pictures[2];
  for (int plain = 0; plain < 2; ++plain) {
    SCOPED_TRACE(plain ? "plain" : "shared memory");
    if (plain)
      setenv("ZT_X11_SHM", "0", 1);
    else
      unsetenv("ZT_X11_SHM");
    // The backend is made anew in each round, after the variable is set, so that it starts with
    // this round's choice.
    ASSERT_TRUE(ResetWindowBackend("x11", server->Display().c_str()));
    d3d9_test::SetFaults({});
    d3d9_test::ResetPresents();
    const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 128, 96, 0, 0, 0);
    XMapWindow(dpy, host);
    XSync(dpy, False);
    XMLNodePtr settings = props_test::MakeNode(u"k-props");
    PropsSetString(settings, u"maintain_ar", u"true");
    preview = std::make_unique<D3DPreviewEx2>(settings);
    preview->PreviewAttachWindow(nullptr, static_cast<int64_t>(host), 0);
    preview->PreviewShowVideo(true, true);
    // Only the change in the counters over the round is compared, so puts from before it do not
    // matter.
    const x11_window::PutCounts before = x11_window::Puts();
    auto frame = BarsFrame();
    ASSERT_EQ(Queue(*preview, frame.Get()), S_OK);
    ASSERT_TRUE(Eventually([&] { return preview->Window() && d3d9_test::PresentCount(preview->Window()) >= 1; }));
    const HWND hwnd = preview->Window();
    d3d9_test::Presented shown;
    ASSERT_TRUE(d3d9_test::LastPresented(hwnd, &shown));
    ASSERT_EQ(shown.image.width, 128);
    EXPECT_TRUE(Eventually([&] { return Differing(dpy, hwnd, shown.image) == 0; }))
        << Differing(dpy, hwnd, shown.image) << " pixels differ";
    const x11_window::PutCounts after = x11_window::Puts();
    // Without the extension on the server, the first round is expected to use plain requests too.
    if (plain || !offered) {
      EXPECT_EQ(after.shared, before.shared);
      EXPECT_GT(after.plain, before.plain);
    } else {
      EXPECT_GT(after.shared, before.shared);
      EXPECT_EQ(after.plain, before.plain);
    }
    pictures[plain] = shown.image.pixels;
    preview.reset();
    XDestroyWindow(dpy, host);
    XSync(dpy, False);
    ASSERT_TRUE(ResetWindowBackend("null", nullptr));
  }
  // The environment belongs to the whole process, so later tests must not inherit the setting.
  unsetenv("ZT_X11_SHM");
  EXPECT_EQ(pictures[0], pictures[1]);
  // Two black pictures would also be equal; this pixel, row 20 and column 2, shows that there was
  // something to compare.
  EXPECT_NE(pictures[0][20 * 128 + 2], 0u) << "picture";
  XCloseDisplay(dpy);
}

// Two Xinerama screens: full screen on monitor 1 fills the second; 5 and -1
// the one nearest to the window.
TEST_F(RenderWindowOnX11Threaded, FullScreenOnTwoScreens) {
  if (!StartServer({"320x240x24", "200x150x24"})) GTEST_SKIP() << server->Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", server->Display().c_str()));
  XMLNodePtr settings = props_test::MakeNode(u"k-props");
  preview = std::make_unique<D3DPreviewEx2>(settings);
  preview->PreviewShowVideo(true, true);
  ASSERT_EQ(preview->EnsurePreviewWindow(), S_OK);
  const HWND hwnd = preview->Window();
  preview->PreviewAttachWindow(nullptr, 0, 0);
  struct Case {
    // Monitor numbers start at 0, so 1 is the 200x150 screen. 5 and -1 name no screen and fall
    // back to the 320x240 one, where the window stands.
    int32_t n;
    RECT want;
  };
  // Xvfb puts every head at the origin: the second is told by its size.
  for (const Case& c : {Case{1, {0, 0, 200, 150}}, Case{5, {0, 0, 320, 240}}, Case{-1, {0, 0, 320, 240}}}) {
    SCOPED_TRACE(c.n);
    // From the top-level place at (64, 64), on the first screen.
    preview->FindDisplayMonitor(nullptr, false, 0);
    ASSERT_EQ(preview->FindDisplayMonitor(nullptr, true, c.n), S_OK);
    // Declared outside the lambda so that a failure prints the last rectangle seen.
    RECT r{};
    EXPECT_TRUE(Eventually(
        [&] {
          GetWindowRect(hwnd, &r);
          return r.left == c.want.left && r.top == c.want.top && r.right == c.want.right && r.bottom == c.want.bottom;
        },
        2000))
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

// The host window goes (with the preview's window inside it); another host
// window shows the following frames. Full screen outlives its host, and
// leaving it then leaves no screen-sized window mapped.
TEST_F(RenderWindowOnX11Threaded, ANewHostAfterTheFirstWasDestroyedAndFullScreenWithoutAHost) {
  if (!StartServer({"320x240x24"})) GTEST_SKIP() << server->Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", server->Display().c_str()));
  d3d9_test::SetFaults({});
  d3d9_test::ResetPresents();
  Display* dpy = XOpenDisplay(server->Display().c_str());
  ASSERT_NE(dpy, nullptr);
  auto makeHost = [&] {
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 128, 96, 0, 0, 0);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    return w;
  };
  auto handle = [](Window w) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(w)); };
  const Window first = makeHost();
  XMLNodePtr settings = props_test::MakeNode(u"k-props");
  preview = std::make_unique<D3DPreviewEx2>(settings);
  preview->PreviewAttachWindow(nullptr, static_cast<int64_t>(first), 0);
  preview->PreviewShowVideo(true, true);
  auto frame = BarsFrame();
  ASSERT_EQ(Queue(*preview, frame.Get()), S_OK);
  ASSERT_TRUE(Eventually([&] { return preview->Window() && d3d9_test::PresentCount(preview->Window()) >= 1; }));
  // Kept to tell the replacement window from this one once the host is gone.
  const HWND old = preview->Window();
  XDestroyWindow(dpy, first);
  XSync(dpy, False);
  // The server destroys the child along with the host, but the preview's side learns of it later,
  // hence the wait before a new host is attached.
  ASSERT_TRUE(Eventually([&] { return !IsWindow(old); }));

  const Window second = makeHost();
  preview->PreviewAttachWindow(nullptr, static_cast<int64_t>(second), 0);
  HWND now = nullptr;
  // Does not rely on a single frame reaching the new window: up to 100 are queued, with about 50
  // ms of polling after each. The result of each poll is ignored, as the ASSERT after the loop
  // decides.
  for (int i = 0; i < 100 && !(now && d3d9_test::PresentCount(now) >= 1); ++i) {
    ASSERT_EQ(Queue(*preview, frame.Get()), S_OK);
    Eventually(
        [&] {
          now = preview->Window();
          return now && now != old && d3d9_test::PresentCount(now) >= 1;
        },
        50);
  }
  ASSERT_TRUE(now && now != old && d3d9_test::PresentCount(now) >= 1);
  EXPECT_EQ(GetParent(now), handle(second));
  d3d9_test::Presented shown;
  ASSERT_TRUE(d3d9_test::LastPresented(now, &shown));
  EXPECT_TRUE(Eventually([&] { return Differing(dpy, now, shown.image) == 0; }))
      << Differing(dpy, now, shown.image) << " pixels differ";

  ASSERT_EQ(preview->FindDisplayMonitor(nullptr, true, 0), S_OK);
  XWindowAttributes a{};
  // Waits until the window is really full screen and viewable, so that the host is not destroyed
  // halfway through the change.
  ASSERT_TRUE(Eventually(
      [&] {
        XGetWindowAttributes(dpy, static_cast<Window>(reinterpret_cast<uintptr_t>(now)), &a);
        return a.width == 320 && a.height == 240 && a.map_state == IsViewable;
      },
      2000));
  XDestroyWindow(dpy, second);
  XSync(dpy, False);
  // The window can outlive this host only if it is no longer its child.
  ASSERT_TRUE(IsWindow(now));
  ASSERT_EQ(preview->FindDisplayMonitor(nullptr, false, 0), S_OK);
  XSync(dpy, False);
  // No window of the screen's size stays mapped at the top.
  EXPECT_TRUE(Eventually(
      [&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        bool screenSized = false;
        // Lists the direct children of the root, which is where a window without a host would be.
        // Unmapped ones may keep the screen's size; only viewable ones count.
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
          for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes c{};
            if (XGetWindowAttributes(dpy, children[i], &c) && c.map_state == IsViewable && c.width >= 320 &&
                c.height >= 240)
              screenSized = true;
          }
          // The list belongs to the caller, and it is null when the root has no children.
          if (children) XFree(children);
        }
        return !screenSized;
      },
      2000));
  preview.reset();
  XCloseDisplay(dpy);
}

}  // namespace
