// The X11 back-end. A window handle is the window's XID, so a host passes
// its own windows. Two connections: the event connection makes our windows
// (so the window manager's messages reach it) and is read by one reader
// thread that posts X events as window messages; the control connection
// makes every other request, from any thread, under its lock. X errors on
// our connections make the call fail instead of ending the process, and a
// lost server makes every later call fail. So does a server that is alive
// but does not answer within a bound: every wait on it is bounded.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/base/last_error.h"
#include "platform/text/utf_convert.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_testing.h"

namespace {

using window_layer::WindowBackend;

// Errors of our connections, by display: the handler is process-wide.
struct ErrorSlot {
  std::atomic<int> count{0};
  std::atomic<int> lastCode{0};
};

std::mutex g_errorMutex;
std::unordered_map<Display*, ErrorSlot*> g_slots;
XErrorHandler g_previousHandler = nullptr;
bool g_handlerInstalled = false;

int OnXError(Display* display, XErrorEvent* error) {
  XErrorHandler previous;
  {
    std::lock_guard<std::mutex> guard(g_errorMutex);
    auto it = g_slots.find(display);
    if (it != g_slots.end()) {
      it->second->count.fetch_add(1);
      it->second->lastCode.store(error->error_code);
      return 0;
    }
    previous = g_previousHandler;
  }
  // Another connection of the host: its own handler decides.
  return previous ? previous(display, error) : 0;
}

XIOErrorHandler g_previousIoHandler = nullptr;

// A lost server: for our connections the call fails (the exit handler
// marks it); others keep what the host chose.
int OnXIoError(Display* display) {
  XIOErrorHandler previous;
  {
    std::lock_guard<std::mutex> guard(g_errorMutex);
    if (g_slots.count(display)) return 0;
    previous = g_previousIoHandler;
  }
  return previous ? previous(display) : 0;
}

void OnIoErrorExit(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }

HWND ToHwnd(Window w) { return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(w))); }
Window ToWindow(HWND h) { return static_cast<Window>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }

// Pictures put through shared memory and through the plain request.
std::atomic<uint64_t> g_sharedPuts{0};
std::atomic<uint64_t> g_plainPuts{0};

// ZT_X11_SHM=0 keeps pictures off shared memory even where the server
// offers it (a server that says so but cannot reach our segments).
bool SharedMemoryRefusedByUser() {
  const char* value = std::getenv("ZT_X11_SHM");
  return value && std::strcmp(value, "0") == 0;
}

// Virtual keys for the keysyms that have one; others keep only their code.
WORD VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<WORD>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<WORD>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<WORD>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<WORD>(0x70 + (sym - XK_F1));
  switch (sym) {
    case XK_BackSpace:
      return 0x08;
    case XK_Tab:
      return 0x09;
    case XK_Return:
      return 0x0D;
    case XK_Escape:
      return 0x1B;
    case XK_space:
      return 0x20;
    case XK_Left:
      return 0x25;
    case XK_Up:
      return 0x26;
    case XK_Right:
      return 0x27;
    case XK_Down:
      return 0x28;
    case XK_Delete:
      return 0x2E;
    default:
      return 0;
  }
}

KeySym KeySymOf(WORD vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 0x70 && vk <= 0x7B) return XK_F1 + (vk - 0x70);
  switch (vk) {
    case 0x08:
      return XK_BackSpace;
    case 0x09:
      return XK_Tab;
    case 0x0D:
      return XK_Return;
    case 0x1B:
      return XK_Escape;
    case 0x20:
      return XK_space;
    case 0x25:
      return XK_Left;
    case 0x26:
      return XK_Up;
    case 0x27:
      return XK_Right;
    case 0x28:
      return XK_Down;
    case 0x2E:
      return XK_Delete;
    default:
      return NoSymbol;
  }
}

unsigned int CursorShapeOf(uintptr_t id) {
  switch (id) {
    case 32513:
      return XC_xterm;
    case 32514:
      return XC_watch;
    case 32515:
      return XC_crosshair;
    case 32516:
      return XC_center_ptr;
    case 32640:
      return XC_fleur;
    case 32641:
      return XC_icon;
    case 32642:
      return XC_bottom_right_corner;
    case 32643:
      return XC_bottom_left_corner;
    case 32644:
      return XC_sb_h_double_arrow;
    case 32645:
      return XC_sb_v_double_arrow;
    case 32646:
      return XC_fleur;
    case 32648:
      return XC_X_cursor;
    case 32649:
      return XC_hand2;
    case 32650:
      return XC_watch;
    default:
      return XC_left_ptr;
  }
}

// How long the server may take over one wait (a round trip, a flush of
// our requests) before it counts as lost. Xlib itself waits for ever, so a
// server that is stopped or wedged, but has not hung up, would hold the
// calling thread, and with it the host's release of its windows, for good.
constexpr auto kAnswerBound = std::chrono::seconds(3);

// Bounds every wait on the server. A wait that outlasts the bound cuts both
// connections (shutdown of their sockets): Xlib's blocked read or write
// fails at once, our I/O handlers mark the server lost and return, and the
// call returns failed. The cut goes through descriptors of our own, so a
// descriptor Xlib has already closed, and the system may have given out
// again, is never touched.
class AnswerWatch {
 public:
  AnswerWatch() = default;
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;
  ~AnswerWatch() { Stop(); }

  void Start(Display* a, Display* b, std::atomic<bool>* lost) {
    lost_ = lost;
    fds_[0] = fcntl(ConnectionNumber(a), F_DUPFD_CLOEXEC, 0);
    fds_[1] = fcntl(ConnectionNumber(b), F_DUPFD_CLOEXEC, 0);
    thread_ = std::thread([this] { Watch(); });
  }

  // Ends the watch; no wait may be under way.
  void Stop() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
      }
      wake_.notify_one();
      thread_.join();
    }
    for (int& fd : fds_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

  // Both connections end here: nothing sent or awaited on them can block.
  void Cut() {
    std::lock_guard<std::mutex> guard(mutex_);
    CutLocked();
  }

  // One wait on the server, bounded from its start.
  class Bounded {
   public:
    explicit Bounded(AnswerWatch& watch) : watch_(watch), id_(watch.Arm()) {}
    ~Bounded() { watch_.Disarm(id_); }
    Bounded(const Bounded&) = delete;
    Bounded& operator=(const Bounded&) = delete;

   private:
    AnswerWatch& watch_;
    uint64_t id_;
  };

 private:
  using Clock = std::chrono::steady_clock;

  uint64_t Arm() {
    std::lock_guard<std::mutex> guard(mutex_);
    const uint64_t id = nextId_++;
    const bool idle = armed_.empty();
    armed_.emplace(id, Clock::now() + kAnswerBound);
    if (idle) wake_.notify_one();
    return id;
  }

  void Disarm(uint64_t id) {
    std::lock_guard<std::mutex> guard(mutex_);
    armed_.erase(id);
  }

  void CutLocked() {
    if (!cut_) {
      cut_ = true;
      for (int fd : fds_)
        if (fd >= 0) shutdown(fd, SHUT_RDWR);
    }
    if (lost_) lost_->store(true);
  }

  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (armed_.empty() || cut_) {
        wake_.wait(lock);
        continue;
      }
      // One bound for every wait: the oldest wait ends first.
      const Clock::time_point deadline = armed_.begin()->second;
      if (Clock::now() >= deadline) {
        CutLocked();
        continue;
      }
      wake_.wait_until(lock, deadline);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<uint64_t, Clock::time_point> armed_;
  uint64_t nextId_ = 0;
  bool stop_ = false;
  bool cut_ = false;
  int fds_[2] = {-1, -1};
  std::atomic<bool>* lost_ = nullptr;
  std::thread thread_;
};

// What a lost server's connection keeps (the connection itself, its GC).
void KeepLostConnection(const void* kept) {
#if defined(__SANITIZE_ADDRESS__)
  if (kept) __lsan_ignore_object(kept);
#else
  (void)kept;
#endif
}

constexpr long kOwnEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | StructureNotifyMask;

class X11Backend final : public WindowBackend {
 public:
  bool Open(const char* name) {
    ctrl_ = XOpenDisplay(name);
    if (!ctrl_) return false;
    evt_ = XOpenDisplay(name);
    if (!evt_) {
      XCloseDisplay(ctrl_);
      ctrl_ = nullptr;
      return false;
    }
    {
      std::lock_guard<std::mutex> guard(g_errorMutex);
      if (!g_handlerInstalled) {
        g_previousHandler = XSetErrorHandler(OnXError);
        g_previousIoHandler = XSetIOErrorHandler(OnXIoError);
        g_handlerInstalled = true;
      }
      g_slots[ctrl_] = &ctrlErrors_;
      g_slots[evt_] = &evtErrors_;
    }
    XSetIOErrorExitHandler(ctrl_, OnIoErrorExit, &lost_);
    XSetIOErrorExitHandler(evt_, OnIoErrorExit, &lost_);
    watch_.Start(ctrl_, evt_, &lost_);
    AnswerWatch::Bounded bounded(watch_);
    root_ = DefaultRootWindow(ctrl_);
    screen_ = DefaultScreen(ctrl_);
    wmProtocols_ = XInternAtom(evt_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(evt_, "WM_DELETE_WINDOW", False);
    wmState_ = XInternAtom(ctrl_, "WM_STATE", False);
    netState_ = XInternAtom(ctrl_, "_NET_WM_STATE", False);
    netAbove_ = XInternAtom(ctrl_, "_NET_WM_STATE_ABOVE", False);
    netName_ = XInternAtom(ctrl_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(ctrl_, "UTF8_STRING", False);
    gc_ = XCreateGC(ctrl_, root_, 0, nullptr);
    shmInfo_.shmid = -1;
    shmOffered_ = XShmQueryExtension(ctrl_);
    if (lost_.load()) return false;
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    reader_ = std::thread([this] { ReadEvents(); });
    return true;
  }

  ~X11Backend() override { Shutdown(); }

  // Bounded whatever the server does: a lost server's sockets are shut
  // first, so nothing below can wait on it, and a server that stops
  // answering on the way is cut when its bound runs out. Either way Xlib's
  // I/O then fails at once and its handlers return.
  void Shutdown() override {
    if (reader_.joinable()) {
      stop_.store(true);
      Wake();
      reader_.join();
    }
    {
      std::lock_guard<std::mutex> guard(ctrlMutex_);
      // A server that died since the last call is found before anything is
      // sent.
      if (!lost_.load()) {
        if (ctrl_) Alive(ctrl_);
        if (evt_) Alive(evt_);
      }
      if (lost_.load()) watch_.Cut();
      if (ctrl_) {
        AnswerWatch::Bounded bounded(watch_);
        FreeShared();  // with a lost server, only our side
        if (!lost_.load()) {
          for (auto& [id, cursor] : cursors_) XFreeCursor(ctrl_, cursor);
          if (gc_) XFreeGC(ctrl_, gc_);
          XCloseDisplay(ctrl_);
        } else {
          KeepLostConnection(gc_);
          KeepLostConnection(ctrl_);
        }
        cursors_.clear();
        gc_ = nullptr;
      }
    }
    // A lost server's connections are left open and their memory kept: a
    // call that met the cut connection can leave Xlib's own display lock
    // unbalanced, and closing would then wait on it for good.
    if (evt_ && !lost_.load()) {
      std::lock_guard<std::mutex> guard(evtMutex_);
      AnswerWatch::Bounded bounded(watch_);
      XCloseDisplay(evt_);
    } else {
      KeepLostConnection(evt_);
    }
    watch_.Stop();
    {
      std::lock_guard<std::mutex> guard(g_errorMutex);
      g_slots.erase(ctrl_);
      g_slots.erase(evt_);
    }
    ctrl_ = evt_ = nullptr;
    for (int& fd : wake_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

  const char* Name() const override { return "x11"; }

  HWND Create(HWND parent, const RECT& rect, LPCWSTR title) override {
    Window w = 0;
    {
      std::lock_guard<std::mutex> guard(evtMutex_);
      if (lost_.load() || !Alive(evt_)) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
      AnswerWatch::Bounded bounded(watch_);
      const int before = evtErrors_.count.load();
      const unsigned width = static_cast<unsigned>(std::max(rect.right - rect.left, 1));
      const unsigned height = static_cast<unsigned>(std::max(rect.bottom - rect.top, 1));
      w = XCreateSimpleWindow(evt_, parent ? ToWindow(parent) : DefaultRootWindow(evt_), rect.left, rect.top, width,
                              height, 0, BlackPixel(evt_, DefaultScreen(evt_)), BlackPixel(evt_, DefaultScreen(evt_)));
      XSelectInput(evt_, w, kOwnEvents);
      XSetWMProtocols(evt_, w, &wmDelete_, 1);
      const std::string name = title && reinterpret_cast<uintptr_t>(title) > 0xFFFF ? Utf16ToUtf8(title) : "";
      XStoreName(evt_, w, name.c_str());
      XChangeProperty(evt_, w, netName_, utf8_, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()),
                      static_cast<int>(name.size()));
      XSync(evt_, False);
      const bool failed = evtErrors_.count.load() != before || lost_.load();
      if (failed && !lost_.load()) {
        XDestroyWindow(evt_, w);
        XSync(evt_, False);
      }
      Wake();
      if (failed) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    }
    std::lock_guard<std::mutex> guard(stateMutex_);
    parents_[ToHwnd(w)] = parent;
    return ToHwnd(w);
  }

  void Destroy(HWND hwnd) override {
    {
      std::lock_guard<std::mutex> guard(stateMutex_);
      parents_.erase(hwnd);
    }
    Call([&] { XDestroyWindow(ctrl_, ToWindow(hwnd)); });
  }

  bool Exists(HWND hwnd) override {
    XWindowAttributes a;
    return Attributes(hwnd, &a);
  }

  bool SetParent(HWND hwnd, HWND parent) override {
    XWindowAttributes a;
    if (!Attributes(hwnd, &a)) return false;
    if (!Call([&] { XReparentWindow(ctrl_, ToWindow(hwnd), parent ? ToWindow(parent) : root_, a.x, a.y); }))
      return Fail(ERROR_INVALID_WINDOW_HANDLE);
    std::lock_guard<std::mutex> guard(stateMutex_);
    parents_[hwnd] = parent;
    return true;
  }

  bool GetParent(HWND hwnd, HWND* parent) override {
    {
      std::lock_guard<std::mutex> guard(stateMutex_);
      auto it = parents_.find(hwnd);
      if (it != parents_.end()) {
        *parent = it->second;
        return true;
      }
    }
    Window rootOut = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Status ok = 0;
    if (!Call([&] { ok = XQueryTree(ctrl_, ToWindow(hwnd), &rootOut, &parentOut, &children, &count); }) || !ok)
      return false;
    if (children) XFree(children);
    *parent = parentOut == rootOut ? nullptr : ToHwnd(parentOut);
    return true;
  }

  bool Place(HWND hwnd, HWND insertAfter, const RECT* rect, bool zorder) override {
    const Window w = ToWindow(hwnd);
    return Call([&] {
             if (rect)
               XMoveResizeWindow(ctrl_, w, rect->left, rect->top,
                                 static_cast<unsigned>(std::max(rect->right - rect->left, 1)),
                                 static_cast<unsigned>(std::max(rect->bottom - rect->top, 1)));
             if (!zorder) return;
             if (insertAfter == HWND_TOPMOST) {
               SetAbove(w, true);
               XRaiseWindow(ctrl_, w);
             } else if (insertAfter == HWND_NOTOPMOST) {
               SetAbove(w, false);
             } else if (insertAfter == HWND_TOP) {
               XRaiseWindow(ctrl_, w);
             } else if (insertAfter == HWND_BOTTOM) {
               SetAbove(w, false);
               XLowerWindow(ctrl_, w);
             } else {
               XWindowChanges changes{};
               changes.sibling = ToWindow(insertAfter);
               changes.stack_mode = Below;
               XConfigureWindow(ctrl_, w, CWSibling | CWStackMode, &changes);
             }
           }) ||
           Fail(ERROR_INVALID_WINDOW_HANDLE);
  }

  bool Show(HWND hwnd, bool shown) override {
    return Call([&] {
      if (shown)
        XMapWindow(ctrl_, ToWindow(hwnd));
      else
        XUnmapWindow(ctrl_, ToWindow(hwnd));
    });
  }

  bool IsShown(HWND hwnd, bool* own, bool* viewable) override {
    XWindowAttributes a;
    if (!Attributes(hwnd, &a)) return false;
    *own = a.map_state != IsUnmapped;
    *viewable = a.map_state == IsViewable;
    return true;
  }

  bool IsMinimised(HWND hwnd) override {
    unsigned char* data = nullptr;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    int status = 1;
    if (!Call([&] {
          status = XGetWindowProperty(ctrl_, ToWindow(hwnd), wmState_, 0, 2, False, AnyPropertyType, &type, &format,
                                      &items, &after, &data);
        }) ||
        status != Success)
      return false;
    const bool iconic = data && format == 32 && items >= 1 && reinterpret_cast<long*>(data)[0] == IconicState;
    if (data) XFree(data);
    return iconic;
  }

  bool SetMinimised(HWND hwnd, bool minimised) override {
    return Call([&] {
      if (minimised)
        XIconifyWindow(ctrl_, ToWindow(hwnd), screen_);
      else
        XMapWindow(ctrl_, ToWindow(hwnd));
    });
  }

  bool GetScreenRect(HWND hwnd, RECT* rect) override {
    XWindowAttributes a;
    if (!Attributes(hwnd, &a)) return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!Call([&] { XTranslateCoordinates(ctrl_, ToWindow(hwnd), root_, 0, 0, &x, &y, &child); })) return false;
    *rect = {x, y, x + a.width, y + a.height};
    return true;
  }

  bool SetFocus(HWND hwnd) override {
    return Call([&] { XSetInputFocus(ctrl_, hwnd ? ToWindow(hwnd) : PointerRoot, RevertToParent, CurrentTime); });
  }

  HWND GetFocus() override {
    Window focus = 0;
    int revert = 0;
    if (!Call([&] { XGetInputFocus(ctrl_, &focus, &revert); })) return nullptr;
    if (focus == None || focus == PointerRoot) return nullptr;
    return ToHwnd(focus);
  }

  void SetCursor(HWND hwnd, HCURSOR cursor) override {
    Call([&] { XDefineCursor(ctrl_, ToWindow(hwnd), CursorFor(reinterpret_cast<uintptr_t>(cursor))); });
  }

  std::vector<RECT> Monitors() override {
    std::vector<RECT> out;
    Call([&] {
      int count = 0;
      if (XineramaIsActive(ctrl_)) {
        if (XineramaScreenInfo* screens = XineramaQueryScreens(ctrl_, &count)) {
          for (int i = 0; i < count; ++i)
            out.push_back({screens[i].x_org, screens[i].y_org, screens[i].x_org + screens[i].width,
                           screens[i].y_org + screens[i].height});
          XFree(screens);
        }
      }
      if (out.empty()) out.push_back({0, 0, DisplayWidth(ctrl_, screen_), DisplayHeight(ctrl_, screen_)});
    });
    return out;
  }

  bool PutImage(HWND hwnd, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) override {
    XWindowAttributes a;
    if (!Attributes(hwnd, &a)) return false;
    if (a.depth != 24 && a.depth != 32) return Fail(ERROR_NOT_SUPPORTED);
    if (a.depth == DefaultDepth(ctrl_, screen_) && PutShared(hwnd, pixels, pitch, width, height)) return true;
    const bool put = Call([&] {
      XImage image{};
      image.width = width;
      image.height = height;
      image.format = ZPixmap;
      image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
      image.byte_order = LSBFirst;
      image.bitmap_unit = 32;
      image.bitmap_bit_order = LSBFirst;
      image.bitmap_pad = 32;
      image.depth = a.depth;
      image.bytes_per_line = pitch;
      image.bits_per_pixel = 32;
      image.red_mask = 0xFF0000;
      image.green_mask = 0x00FF00;
      image.blue_mask = 0x0000FF;
      if (!XInitImage(&image)) return;
      // Counted before the request goes out, so whoever reads the picture
      // back from the server also sees the count.
      g_plainPuts.fetch_add(1);
      XPutImage(ctrl_, ToWindow(hwnd), gc_, &image, 0, 0, 0, 0, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
    });
    return put;
  }

  bool CaptureImage(HWND hwnd, WindowImage* out) override {
    XWindowAttributes a;
    if (!Attributes(hwnd, &a)) return false;
    XImage* image = nullptr;
    if (!Call([&] {
          image = XGetImage(ctrl_, ToWindow(hwnd), 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        }) ||
        !image) {
      if (image) XDestroyImage(image);
      return Fail(ERROR_INVALID_WINDOW_HANDLE);
    }
    out->width = a.width;
    out->height = a.height;
    out->pixels.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        out->pixels[static_cast<size_t>(y) * a.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return true;
  }

  bool PostForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    const Window w = ToWindow(hwnd);
    XEvent e{};
    long mask = 0;
    const int x = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam)));
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
      e.xkey.type = message == WM_KEYDOWN ? KeyPress : KeyRelease;
      mask = message == WM_KEYDOWN ? KeyPressMask : KeyReleaseMask;
      unsigned code = (static_cast<uint32_t>(lParam) >> 16) & 0xFF;
      std::lock_guard<std::mutex> guard(ctrlMutex_);
      if (lost_.load() || !Alive(ctrl_)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
      AnswerWatch::Bounded bounded(watch_);
      if (!code) code = XKeysymToKeycode(ctrl_, KeySymOf(static_cast<WORD>(wParam)));
      e.xkey.keycode = code;
    } else if (message == WM_MOUSEMOVE) {
      e.xmotion.type = MotionNotify;
      e.xmotion.x = x;
      e.xmotion.y = y;
      mask = PointerMotionMask;
    } else if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONUP) {
      const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
      e.xbutton.type = down ? ButtonPress : ButtonRelease;
      e.xbutton.button = message <= WM_LBUTTONUP ? Button1 : message <= WM_RBUTTONUP ? Button3 : Button2;
      e.xbutton.x = x;
      e.xbutton.y = y;
      mask = down ? ButtonPressMask : ButtonReleaseMask;
    } else if (message == WM_CLOSE) {
      e.xclient.type = ClientMessage;
      e.xclient.message_type = wmProtocols_;
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(wmDelete_);
      e.xclient.data.l[1] = CurrentTime;
    } else {
      return Fail(ERROR_NOT_SUPPORTED);
    }
    e.xany.window = w;
    if (e.type == KeyPress || e.type == KeyRelease) {
      e.xkey.root = root_;
      e.xkey.same_screen = True;
    }
    Status sent = 0;
    if (!Call([&] { sent = XSendEvent(ctrl_, w, True, mask, &e); }) || !sent) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return true;
  }

 private:
  // Shared memory when the server offers it (a local server): the picture
  // is copied once into the segment instead of through the socket. Any
  // refusal turns it off for good and the plain request is used.
  bool PutShared(HWND hwnd, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    bool done = false;
    const bool ok = Call([&] {
      if (!shmAsked_) {
        shmAsked_ = true;
        if (SharedMemoryRefusedByUser()) shmOffered_ = false;
      }
      if (!shmOffered_) return;
      if (!shmImage_ || shmImage_->width < width || shmImage_->height < height) {
        // Grown to hold the largest picture so far.
        const int w = std::max(width, shmImage_ ? shmImage_->width : 0);
        const int h = std::max(height, shmImage_ ? shmImage_->height : 0);
        FreeShared();
        Visual* visual = DefaultVisual(ctrl_, screen_);
        if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
          shmOffered_ = false;
          return;
        }
        shmImage_ = XShmCreateImage(ctrl_, visual, static_cast<unsigned>(DefaultDepth(ctrl_, screen_)), ZPixmap,
                                    nullptr, &shmInfo_, static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (!shmImage_ || shmImage_->bits_per_pixel != 32) {
          FreeShared();
          shmOffered_ = false;
          return;
        }
        shmInfo_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(shmImage_->bytes_per_line) * h, IPC_CREAT | 0600);
        void* address = shmInfo_.shmid >= 0 ? shmat(shmInfo_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (address == reinterpret_cast<void*>(-1)) {
          if (shmInfo_.shmid >= 0) shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
          shmInfo_.shmid = -1;
          FreeShared();
          shmOffered_ = false;
          return;
        }
        shmInfo_.shmaddr = shmImage_->data = static_cast<char*>(address);
        shmInfo_.readOnly = False;
        const int before = ctrlErrors_.count.load();
        XShmAttach(ctrl_, &shmInfo_);
        XSync(ctrl_, False);
        // Gone from the system once both sides have let go.
        shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
        if (ctrlErrors_.count.load() != before) {
          shmAttached_ = false;
          FreeShared();
          shmOffered_ = false;
          ctrlErrors_.count.store(before);
          return;
        }
        shmAttached_ = true;
      }
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(shmImage_->data + static_cast<ptrdiff_t>(y) * shmImage_->bytes_per_line,
                    pixels + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(width) * 4);
      g_sharedPuts.fetch_add(1);
      XShmPutImage(ctrl_, ToWindow(hwnd), gc_, shmImage_, 0, 0, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), False);
      done = true;
    });
    return ok && done;
  }

  // Called with the control lock held; with a lost server only our side
  // lets go.
  void FreeShared() {
    if (shmAttached_ && !lost_.load()) {
      XShmDetach(ctrl_, &shmInfo_);
      XSync(ctrl_, False);
      shmAttached_ = false;
    }
    if (shmInfo_.shmaddr) shmdt(shmInfo_.shmaddr);
    if (shmImage_) {
      shmImage_->data = nullptr;
      XDestroyImage(shmImage_);
    }
    shmImage_ = nullptr;
    shmInfo_ = XShmSegmentInfo{};
    shmInfo_.shmid = -1;
  }

  static bool Fail(DWORD error) {
    SetLastError(error);
    return false;
  }

  // Runs requests on the control connection; false when one of them was
  // refused or the server is gone.
  template <class Fn>
  bool Call(Fn fn) {
    std::lock_guard<std::mutex> guard(ctrlMutex_);
    if (lost_.load() || !Alive(ctrl_)) return false;
    const int before = ctrlErrors_.count.load();
    {
      AnswerWatch::Bounded bounded(watch_);
      fn();
      XSync(ctrl_, False);
    }
    return ctrlErrors_.count.load() == before && !lost_.load();
  }

  // A closed connection is found before Xlib meets it: its error path
  // expects to end the process.
  bool Alive(Display* display) {
    pollfd p{ConnectionNumber(display), 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      lost_.store(true);
      return false;
    }
    return true;
  }

  bool Attributes(HWND hwnd, XWindowAttributes* a) {
    Status ok = 0;
    const Window w = ToWindow(hwnd);
    if (!w) return false;
    return Call([&] { ok = XGetWindowAttributes(ctrl_, w, a); }) && ok;
  }

  // Called with the control lock held.
  void SetAbove(Window w, bool above) {
    if (above)
      XChangeProperty(ctrl_, w, netState_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&netAbove_),
                      1);
    else
      XDeleteProperty(ctrl_, w, netState_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = netState_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = above ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(netAbove_);
    e.xclient.data.l[3] = 1;
    XSendEvent(ctrl_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  // Called with the control lock held; a null cursor is an empty one.
  Cursor CursorFor(uintptr_t id) {
    auto it = cursors_.find(id);
    if (it != cursors_.end()) return it->second;
    Cursor c;
    if (id == 0) {
      static const char empty[1] = {0};
      Pixmap bits = XCreateBitmapFromData(ctrl_, root_, empty, 1, 1);
      XColor black{};
      c = XCreatePixmapCursor(ctrl_, bits, bits, &black, &black, 0, 0);
      XFreePixmap(ctrl_, bits);
    } else {
      c = XCreateFontCursor(ctrl_, CursorShapeOf(id));
    }
    cursors_[id] = c;
    return c;
  }

  void Wake() {
    const char byte = 1;
    if (wake_[1] >= 0) (void)!write(wake_[1], &byte, 1);
  }

  void ReadEvents() {
    while (!stop_.load() && !lost_.load()) {
      {
        std::lock_guard<std::mutex> guard(evtMutex_);
        while (!lost_.load() && Alive(evt_) && Pending() > 0) {
          XEvent e;
          XNextEvent(evt_, &e);
          Deliver(e);
        }
      }
      if (lost_.load()) break;
      pollfd fds[2] = {{ConnectionNumber(evt_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      poll(fds, 2, 200);
      char drain[64];
      while (read(wake_[0], drain, sizeof(drain)) > 0) {
      }
    }
  }

  // Called with the event lock held. Flushes what was asked of the event
  // connection, which may wait on the server.
  int Pending() {
    AnswerWatch::Bounded bounded(watch_);
    return XPending(evt_);
  }

  void Deliver(const XEvent& e) {
    const HWND hwnd = ToHwnd(e.xany.window);
    switch (e.type) {
      case KeyPress:
      case KeyRelease: {
        XKeyEvent key = e.xkey;
        KeySym sym;
        {
          // The first lookup fetches the keyboard map from the server.
          AnswerWatch::Bounded bounded(watch_);
          sym = XLookupKeysym(&key, 0);
        }
        const LPARAM lp =
            static_cast<LPARAM>(1u | ((key.keycode & 0xFFu) << 16) | (e.type == KeyRelease ? 0xC0000000u : 0u));
        window_layer::PostToWindowThread(hwnd, e.type == KeyPress ? WM_KEYDOWN : WM_KEYUP, VirtualKeyOf(sym), lp);
        break;
      }
      case MotionNotify:
        PointerOver(hwnd);
        window_layer::PostToWindowThread(hwnd, WM_MOUSEMOVE, 0,
                                         MAKELPARAM(static_cast<WORD>(e.xmotion.x), static_cast<WORD>(e.xmotion.y)));
        break;
      case EnterNotify:
        PointerOver(hwnd);
        break;
      case ButtonPress:
      case ButtonRelease: {
        const bool down = e.type == ButtonPress;
        const LPARAM at = MAKELPARAM(static_cast<WORD>(e.xbutton.x), static_cast<WORD>(e.xbutton.y));
        UINT message = 0;
        WPARAM wp = 0;
        switch (e.xbutton.button) {
          case Button1:
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
          case Button2:
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
          case Button3:
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
          case Button4:
          case Button5:
            if (down) {
              message = WM_MOUSEWHEEL;
              wp = static_cast<WPARAM>(static_cast<uint32_t>(e.xbutton.button == Button4 ? 120 : -120) << 16);
            }
            break;
          default:
            break;
        }
        if (message) window_layer::PostToWindowThread(hwnd, message, wp, at);
        break;
      }
      case ClientMessage:
        if (e.xclient.message_type == wmProtocols_ && static_cast<Atom>(e.xclient.data.l[0]) == wmDelete_)
          window_layer::PostToWindowThread(hwnd, WM_CLOSE, 0, 0);
        break;
      case DestroyNotify:
        if (e.xdestroywindow.window == e.xdestroywindow.event) {
          const HWND gone = ToHwnd(e.xdestroywindow.window);
          {
            std::lock_guard<std::mutex> guard(stateMutex_);
            parents_.erase(gone);
          }
          window_layer::NativeWindowGone(gone);
        }
        break;
      default:
        break;
    }
  }

  void PointerOver(HWND hwnd) {
    window_layer::PostToWindowThread(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                     MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE)));
  }

  Display* ctrl_ = nullptr;
  Display* evt_ = nullptr;
  std::mutex ctrlMutex_;
  std::mutex evtMutex_;
  std::mutex stateMutex_;
  ErrorSlot ctrlErrors_;
  ErrorSlot evtErrors_;
  std::atomic<bool> lost_{false};
  std::atomic<bool> stop_{false};
  AnswerWatch watch_;
  int wake_[2] = {-1, -1};
  std::thread reader_;
  Window root_ = 0;
  int screen_ = 0;
  GC gc_ = nullptr;
  Atom wmProtocols_ = 0, wmDelete_ = 0, wmState_ = 0, netState_ = 0, netAbove_ = 0, netName_ = 0, utf8_ = 0;
  std::unordered_map<uintptr_t, Cursor> cursors_;
  std::unordered_map<HWND, HWND> parents_;  // our windows' parents (null: top-level)
  bool shmOffered_ = false;
  bool shmAsked_ = false;  // the user's choice read (at the first put)
  bool shmAttached_ = false;
  XShmSegmentInfo shmInfo_{};
  XImage* shmImage_ = nullptr;
};

}  // namespace

namespace window_layer {

std::unique_ptr<WindowBackend> MakeX11Backend(const char* displayName) {
  if (!displayName && !std::getenv("DISPLAY")) return nullptr;
  auto backend = std::make_unique<X11Backend>();
  if (!backend->Open(displayName)) return nullptr;
  return backend;
}

}  // namespace window_layer

namespace x11_window {

PutCounts Puts() { return {g_sharedPuts.load(), g_plainPuts.load()}; }

}  // namespace x11_window
