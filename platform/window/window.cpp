/*
 * Implements the Win32-style window calls on top of a replaceable display back-end. Class and
 * window records live in one shared table under a single mutex, while geometry, Z-order, focus and
 * pictures are asked of the back-end. Messages travel through the owning thread's queue to a
 * dispatcher registered here, which finds the record and calls its procedure. Window procedures
 * run without the table's mutex held, because they call back into these same functions. Windows
 * with no record here, such as another program's, are passed to the back-end where that makes
 * sense and refused elsewhere.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/text/case_fold.h"
#include "platform/threads/thread.h"
#include "platform/threads/thread_queue_registry.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_testing.h"

namespace {

using window_layer::WindowBackend;

// Posted to a window's own thread when its display window went away with
// its host: the dispatch there destroys it. Never reaches a procedure.
constexpr UINT kNativeGoneMessage = 0x03FE;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;

// A registered class. The windows count covers windows being created as well as finished ones, and
// UnregisterClassW refuses while it is above zero.
struct ClassRecord {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
  int windows = 0;
};

// What the layer knows of one of its own windows. Procedure, name and cursor are copied from the
// class at creation. Holders of the shared pointer can go on using a record after it has left the
// table.
struct WindowRecord {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  WNDPROC proc = nullptr;
  std::u16string className;
  HCURSOR classCursor = nullptr;
  LONG style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  bool messageOnly = false;
  RECT messageRect{};
  // Set once the display window has vanished by itself. Atomic because many readers test it
  // without holding the mutex.
  std::atomic<bool> nativeGone{false};
  // Set under the mutex when destruction begins, so that it runs once per window.
  bool destroying = false;
};

// Shared state of the whole layer; the mutex guards the table, the class list and the counters.
struct Layer {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<WindowRecord>> windows;
  std::vector<ClassRecord> classes;
  ATOM nextAtom = 0xC000;
  // Message-only windows have no display window, so their handles are made here, counting up by
  // four. Seen as a signed 32-bit number the start is negative, which keeps them away from the
  // null back-end's small positive handles.
  uint32_t nextMessageOnly = 0xE0000010u;
  std::shared_ptr<WindowBackend> backend;
  int failRegistrations = 0;
  int failCreations = 0;
};

// Allocated on first use and not freed, so it stays usable for code that runs while the process
// shuts down.
Layer& L() {
  static auto* layer = new Layer;
  return *layer;
}

std::atomic<HCURSOR> g_cursor{nullptr};
// The window that last received WM_SETCURSOR; SetCursor calls made outside such a message apply to
// it.
std::atomic<HWND> g_cursorWindow{nullptr};
std::atomic<DWORD> g_executionState{ES_CONTINUOUS};
// The window whose WM_SETCURSOR this thread is handling right now, or null.
thread_local HWND t_setCursorWindow = nullptr;

LRESULT DispatchWindowMessage(const MSG* msg);

// The environment variable can force the null back-end. Otherwise X11 is tried, and the null one
// steps in when no X11 back-end can be made.
std::shared_ptr<WindowBackend> ChooseBackend() {
  const char* forced = std::getenv("ZT_WINDOW_BACKEND");
  if (forced && std::strcmp(forced, "null") == 0) return window_layer::MakeNullBackend();
  if (auto x11 = window_layer::MakeX11Backend(nullptr)) return x11;
  return window_layer::MakeNullBackend();
}

// The back-end, chosen at the first call; callers keep their copy for the
// call so a test's replacement never pulls it from under them.
std::shared_ptr<WindowBackend> Backend() {
  // The lock is held through the choice and the activation, so two threads calling first get the
  // same back-end. It also means this must not be called with the mutex already held.
  std::lock_guard<std::mutex> guard(L().mutex);
  if (!L().backend) {
    L().backend = ChooseBackend();
    L().backend->Activate();
    SetWindowMessageDispatcher(DispatchWindowMessage);
  }
  return L().backend;
}

std::shared_ptr<WindowRecord> FindRecord(HWND hwnd) {
  std::lock_guard<std::mutex> guard(L().mutex);
  auto it = L().windows.find(hwnd);
  return it == L().windows.end() ? nullptr : it->second;
}

// Our window with a display window (not message-only, not lost).
std::shared_ptr<WindowRecord> DisplayRecord(HWND hwnd) {
  auto record = FindRecord(hwnd);
  if (!record || record->messageOnly || record->nativeGone) return nullptr;
  return record;
}

// Win32 passes small numbers in place of string pointers; such a value must not be read as text.
// Null counts as one too.
bool IsResourceId(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

// Finds a class by atom or, ignoring case, by name. Call it with the mutex held; the pointer goes
// stale as soon as the class list changes.
ClassRecord* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  for (auto& cls : L().classes) {
    if (IsResourceId(name) ? cls.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                           : EqualNoCase(std::u16string_view(cls.name), std::u16string_view(name)))
      return &cls;
  }
  return nullptr;
}

// Destroys one of our windows on its own thread: WM_DESTROY, the children
// of this thread, the display window, WM_NCDESTROY, the record.
BOOL DestroyOwn(const std::shared_ptr<WindowRecord>& record) {
  {
    std::lock_guard<std::mutex> guard(L().mutex);
    // A DestroyWindow call from inside WM_DESTROY or WM_NCDESTROY ends here and reports success
    // instead of starting over.
    if (record->destroying) return TRUE;
    record->destroying = true;
  }
  const HWND hwnd = record->hwnd;
  CallWindowProcW(record->proc, hwnd, WM_DESTROY, 0, 0);
  auto backend = Backend();
  if (!record->messageOnly) {
    // The candidates are copied out first, because destroying a child takes the mutex and removes
    // entries from the table being walked.
    std::vector<std::shared_ptr<WindowRecord>> candidates;
    {
      std::lock_guard<std::mutex> guard(L().mutex);
      for (auto& [h, r] : L().windows)
        if (r != record && !r->messageOnly && !r->nativeGone && r->thread == record->thread) candidates.push_back(r);
    }
    for (auto& child : candidates) {
      HWND parent = nullptr;
      // The parent is asked for at each child's turn, since procedures run in between may have
      // moved windows. Deeper levels are handled by the recursive call.
      if (backend->GetParent(child->hwnd, &parent) && parent == hwnd) DestroyOwn(child);
    }
    // Children belonging to other threads are still there at this point; the back-end takes them
    // down with the parent and reports them through NativeWindowGone.
    if (!record->nativeGone) backend->Destroy(hwnd);
  }
  // The record is still in the table during this last message, so the procedure can read its user
  // data.
  CallWindowProcW(record->proc, hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> guard(L().mutex);
  L().windows.erase(hwnd);
  if (ClassRecord* cls = FindClass(record->className.c_str())) --cls->windows;
  // Forgets the cursor window if it is this one; a window that took over in the meantime is left
  // alone.
  HWND expected = hwnd;
  g_cursorWindow.compare_exchange_strong(expected, nullptr);
  return TRUE;
}

// Called for messages taken from a thread's queue. Messages for a window that is gone, or that
// belongs to another thread, are dropped with result 0.
LRESULT DispatchWindowMessage(const MSG* msg) {
  auto record = FindRecord(msg->hwnd);
  if (!record || record->thread != GetCurrentThreadId()) return 0;
  if (msg->message == kNativeGoneMessage) {
    // The flag is checked as well as the number, so the same message posted by anyone else
    // destroys nothing.
    if (record->nativeGone) DestroyOwn(record);
    return 0;
  }
  // Messages still queued when the display window vanished are swallowed until the destroy message
  // is reached.
  if (record->nativeGone) return 0;
  WNDPROC proc;
  {
    // SetWindowLongPtrW can swap the procedure, so it is read under the mutex and called after the
    // mutex is released.
    std::lock_guard<std::mutex> guard(L().mutex);
    proc = record->proc;
  }
  if (msg->message != WM_SETCURSOR) return CallWindowProcW(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // SetCursor while WM_SETCURSOR is handled applies to this window.
  const HWND saved = t_setCursorWindow;
  t_setCursorWindow = msg->hwnd;
  g_cursorWindow.store(msg->hwnd);
  const LRESULT result = CallWindowProcW(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  t_setCursorWindow = saved;
  return result;
}

// {0, 0, 10, 10} and {5, 5, 20, 20} share 5 * 5 = 25. Rectangles that merely touch give 0.
LONG AreaOfOverlap(const RECT& a, const RECT& b) {
  const LONG w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const LONG h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squares the gap on each axis, taking 0 where the ranges overlap: gaps of 3 and 4 give 25. Values
// are widened to 64 bits before subtracting, so far-apart coordinates do not overflow.
int64_t DistanceSquared(const RECT& a, const RECT& b) {
  const int64_t dx = std::max<int64_t>({0, int64_t{b.left} - a.right, int64_t{a.left} - b.right});
  const int64_t dy = std::max<int64_t>({0, int64_t{b.top} - a.bottom, int64_t{a.top} - b.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

namespace window_layer {

// Works for windows with a record here; a foreign or unknown handle gives false.
bool PostToWindowThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto record = FindRecord(hwnd);
  if (!record) return false;
  return PostQueueMessage(record->thread, hwnd, message, wParam, lParam) != FALSE;
}

// Told by a back-end that a window vanished without DestroyWindow. It may run on any thread, so it
// marks the record and leaves the destruction to the owning thread. A second report, or one during
// destruction, does nothing.
void NativeWindowGone(HWND hwnd) {
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> guard(L().mutex);
    auto it = L().windows.find(hwnd);
    if (it == L().windows.end() || it->second->destroying || it->second->nativeGone) return;
    it->second->nativeGone = true;
    thread = it->second->thread;
  }
  // A thread that has ended has no queue: its window goes without messages.
  if (!PostQueueMessage(thread, hwnd, kNativeGoneMessage, 0, 0)) {
    std::lock_guard<std::mutex> guard(L().mutex);
    // Looked up again because the mutex was released for the post and the entry may have been
    // removed since.
    auto it = L().windows.find(hwnd);
    if (it == L().windows.end()) return;
    if (ClassRecord* cls = FindClass(it->second->className.c_str())) --cls->windows;
    L().windows.erase(it);
  }
}

bool IsOwnWindow(HWND hwnd) { return FindRecord(hwnd) != nullptr; }

std::shared_ptr<WindowBackend> CurrentBackend() { return Backend(); }

}  // namespace window_layer

// Swaps the back-end, which works only while no window exists: handles from the old one would mean
// nothing to the new one. An unknown name, or a back-end that cannot be made, leaves the current
// one in place.
bool ResetWindowBackend(const char* name, const char* displayName) {
  std::shared_ptr<WindowBackend> fresh;
  if (name && std::strcmp(name, "null") == 0)
    fresh = window_layer::MakeNullBackend();
  else if (name && std::strcmp(name, "x11") == 0)
    fresh = window_layer::MakeX11Backend(displayName);
  if (!fresh) return false;
  std::shared_ptr<WindowBackend> old;
  {
    std::lock_guard<std::mutex> guard(L().mutex);
    if (!L().windows.empty()) return false;
    old = std::move(L().backend);
    L().backend = fresh;
    L().failCreations = 0;
    L().failRegistrations = 0;
  }
  // Done after the mutex is released. Calls still running on the old back-end hold their own
  // pointer to it, so the object outlives them.
  if (old) old->Shutdown();
  fresh->Activate();
  SetWindowMessageDispatcher(DispatchWindowMessage);
  g_cursorWindow.store(nullptr);
  g_cursor.store(nullptr);
  return true;
}

namespace null_window {
// The next n otherwise valid registrations fail as if memory had run out.
void FailRegistrations(int n) {
  std::lock_guard<std::mutex> guard(L().mutex);
  L().failRegistrations = n;
}
void FailCreations(int n) {
  std::lock_guard<std::mutex> guard(L().mutex);
  L().failCreations = n;
}
}  // namespace null_window

const char* WindowBackendName() { return Backend()->Name(); }

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpfnWndProc || !wc->lpszClassName ||
      (!IsResourceId(wc->lpszClassName) && wc->lpszClassName[0] == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Makes sure a back-end exists. It has to come before the lock below, as it takes the same
  // mutex.
  Backend();
  std::lock_guard<std::mutex> guard(L().mutex);
  if (L().failRegistrations > 0) {
    --L().failRegistrations;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // A numeric name cannot be registered and is answered like a name already taken. Names are
  // compared without regard to case, so "Main" and "MAIN" collide.
  if (IsResourceId(wc->lpszClassName) || FindClass(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassRecord cls;
  cls.name = wc->lpszClassName;
  cls.atom = L().nextAtom++;
  cls.style = wc->style;
  cls.proc = wc->lpfnWndProc;
  cls.cursor = wc->hCursor;
  L().classes.push_back(cls);
  return cls.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::lock_guard<std::mutex> guard(L().mutex);
  ClassRecord* cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // The pointer difference is the class's index in the list; cls must not be used after the erase.
  L().classes.erase(L().classes.begin() + (cls - L().classes.data()));
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, LONG style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  auto backend = Backend();
  const bool messageOnly = parent == HWND_MESSAGE;
  // The parent may be another program's window, as IsWindow also asks the back-end.
  if (parent && !messageOnly && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto record = std::make_shared<WindowRecord>();
  {
    std::lock_guard<std::mutex> guard(L().mutex);
    ClassRecord* cls = FindClass(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // Comes after the class lookup, so a call with an unknown class does not use up one of the
    // planned failures.
    if (L().failCreations > 0) {
      --L().failCreations;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    record->proc = cls->proc;
    record->className = cls->name;
    record->classCursor = cls->cursor;
    // Counted before the window exists, so the class cannot be unregistered halfway through. A
    // failure below gives the count back.
    ++cls->windows;
  }
  // A default x replaces y as well, and a default width replaces the height, whatever was passed
  // for them.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  const RECT rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  record->thread = GetCurrentThreadId();
  // A thread that makes a window has a message queue from then on: posts
  // from other threads must not fail before its first message call.
  thread_queues::Create(record->thread);
  // The window starts out marked hidden, even if the caller asked for a visible one; ShowWindow at
  // the end sets the bit together with the display.
  record->style = style & ~WS_VISIBLE;
  record->exStyle = exStyle;
  record->messageOnly = messageOnly;
  HWND hwnd;
  if (messageOnly) {
    record->messageRect = rect;
    std::lock_guard<std::mutex> guard(L().mutex);
    // Going through a signed 32-bit value extends the sign, so on 64-bit systems the upper half of
    // the handle is all ones.
    hwnd = reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(L().nextMessageOnly)));
    L().nextMessageOnly += 4;
  } else {
    hwnd = backend->Create(parent, rect, title);
  }
  if (!hwnd) {
    std::lock_guard<std::mutex> guard(L().mutex);
    if (ClassRecord* cls = FindClass(record->className.c_str())) --cls->windows;
    return nullptr;
  }
  record->hwnd = hwnd;
  {
    // The record must be in the table before WM_CREATE, because the procedure may already use its
    // handle in other calls.
    std::lock_guard<std::mutex> guard(L().mutex);
    L().windows[hwnd] = record;
  }
  if (!messageOnly && (exStyle & WS_EX_TOPMOST)) backend->Place(hwnd, HWND_TOPMOST, nullptr, true);
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, style, title, className, exStyle};
  // A result of -1 rejects the window. It then gets the full destruction with its messages, and
  // the error is set last because the procedure may change it.
  if (CallWindowProcW(record->proc, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyOwn(record);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The procedure may have destroyed the window while handling WM_CREATE, hence the check.
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// A window can be destroyed only from the thread that created it, since its procedure has to run
// there.
BOOL DestroyWindow(HWND hwnd) {
  auto record = FindRecord(hwnd);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (record->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return DestroyOwn(record);
}

// For an own window the record decides, so a lost one counts as gone even before its destruction
// has run. For the rest the back-end is asked.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  auto backend = Backend();
  if (auto record = FindRecord(hwnd)) return record->nativeGone ? FALSE : TRUE;
  return backend->Exists(hwnd) ? TRUE : FALSE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETCURSOR:
      // The low word is the hit-test result. Over the client area the class cursor is set and TRUE
      // stops further handling; without a class cursor the answer is FALSE.
      if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
        if (auto record = FindRecord(hwnd); record && record->classCursor) {
          SetCursor(record->classCursor);
          return TRUE;
        }
      }
      return FALSE;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

// A null window posts to the calling thread. Own windows go to their thread's queue, other
// existing windows to the back-end, and lost or unknown ones fail.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
  auto backend = Backend();
  if (auto record = FindRecord(hwnd)) {
    if (record->nativeGone) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    return PostQueueMessage(record->thread, hwnd, message, wParam, lParam);
  }
  if (backend->Exists(hwnd)) {
    if (backend->PostForeign(hwnd, message, wParam, lParam)) return TRUE;
    return FALSE;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  if (processId) *processId = 0;
  auto record = FindRecord(hwnd);
  return record ? record->thread : 0;
}

HWND SetParent(HWND hwnd, HWND parent) {
  auto backend = Backend();
  auto record = DisplayRecord(hwnd);
  if (!record || parent == HWND_MESSAGE || parent == hwnd || (parent && !IsWindow(parent))) {
    SetLastError(record && parent == HWND_MESSAGE ? ERROR_NOT_SUPPORTED : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = nullptr;
  backend->GetParent(hwnd, &previous);
  if (!backend->SetParent(hwnd, parent)) return nullptr;
  // Null is also the correct result for a window that was top-level, so a cleared error code is
  // what tells success from failure.
  SetLastError(0);
  return previous;
}

HWND GetParent(HWND hwnd) {
  auto backend = Backend();
  if (auto record = FindRecord(hwnd); record && (record->messageOnly || record->nativeGone)) return nullptr;
  HWND parent = nullptr;
  if (!backend->GetParent(hwnd, &parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return parent;
}

// The value is cut to 32 bits, so pointers need the Ptr form of the call.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto backend = Backend();
  auto record = FindRecord(hwnd);
  if (!record) {
    // Another program's window: what the display tells of it.
    if (index != GWL_STYLE || !backend->Exists(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Just two style bits can be told for a foreign window: visible from its own shown state, and
    // child if it has a parent.
    bool own = false, viewable = false;
    HWND parent = nullptr;
    backend->IsShown(hwnd, &own, &viewable);
    backend->GetParent(hwnd, &parent);
    return (own ? WS_VISIBLE : 0) | (parent ? WS_CHILD : 0);
  }
  std::lock_guard<std::mutex> guard(L().mutex);
  switch (index) {
    case GWL_STYLE:
      return record->style;
    case GWL_EXSTYLE:
      return static_cast<LONG>(record->exStyle);
    case GWLP_USERDATA:
      return record->userData;
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(record->proc);
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Updates the record under the mutex and tells the display afterwards, with the mutex released. As
// in SetParent, the error is cleared because a previous value of 0 is valid.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto backend = Backend();
  auto record = FindRecord(hwnd);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR previous = 0;
  bool showChange = false, shown = false, topChange = false, topmost = false;
  {
    std::lock_guard<std::mutex> guard(L().mutex);
    switch (index) {
      case GWL_STYLE: {
        previous = record->style;
        const LONG style = static_cast<LONG>(value);
        // XOR leaves the bits that differ, so the display is told only when visibility really
        // changes.
        showChange = ((style ^ record->style) & WS_VISIBLE) != 0;
        shown = (style & WS_VISIBLE) != 0;
        record->style = style;
        break;
      }
      case GWL_EXSTYLE: {
        previous = static_cast<LONG>(record->exStyle);
        const DWORD ex = static_cast<DWORD>(value);
        topChange = ((ex ^ record->exStyle) & WS_EX_TOPMOST) != 0;
        topmost = (ex & WS_EX_TOPMOST) != 0;
        record->exStyle = ex;
        break;
      }
      case GWLP_USERDATA:
        previous = record->userData;
        record->userData = value;
        break;
      case GWL_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(record->proc);
        record->proc = reinterpret_cast<WNDPROC>(value);
        break;
      default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  }
  if (!record->messageOnly && !record->nativeGone) {
    if (showChange) backend->Show(hwnd, shown);
    if (topChange) backend->Place(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, nullptr, true);
  }
  SetLastError(0);
  return previous;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  auto backend = Backend();
  auto record = FindRecord(hwnd);
  if (!record || record->nativeGone) {
    // A window that exists on the display but has no record here belongs to someone else, hence
    // access denied rather than an invalid handle.
    SetLastError(record ? ERROR_INVALID_WINDOW_HANDLE
                        : (backend->Exists(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE));
    return FALSE;
  }
  if (record->messageOnly) {
    std::lock_guard<std::mutex> guard(L().mutex);
    RECT& r = record->messageRect;
    // Moving keeps the size: {0, 0, 10, 10} moved to (5, 5) becomes {5, 5, 15, 15}. The next line
    // then applies a new size at that position.
    if (!(flags & SWP_NOMOVE)) r = {x, y, x + r.right - r.left, y + r.bottom - r.top};
    if (!(flags & SWP_NOSIZE)) r = {r.left, r.top, r.left + std::max(width, 0), r.top + std::max(height, 0)};
    return TRUE;
  }
  RECT screen{}, parentScreen{};
  if (!backend->GetScreenRect(hwnd, &screen)) return FALSE;
  HWND parent = nullptr;
  backend->GetParent(hwnd, &parent);
  if (parent) backend->GetScreenRect(parent, &parentScreen);
  // Place wants coordinates relative to the parent, so the current ones are derived from two
  // screen rectangles: a child at (110, 210) under a parent at (100, 200) is at (10, 10). Without
  // a parent the subtracted origin is zero.
  RECT rect{screen.left - parentScreen.left, screen.top - parentScreen.top, 0, 0};
  rect.right = rect.left + (screen.right - screen.left);
  rect.bottom = rect.top + (screen.bottom - screen.top);
  // True if the position, the size or both are to change. Otherwise Place gets no rectangle and
  // leaves the geometry as it is.
  const bool resize = (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE);
  if (!(flags & SWP_NOMOVE)) rect = {x, y, x + rect.right - rect.left, y + rect.bottom - rect.top};
  if (!(flags & SWP_NOSIZE))
    rect = {rect.left, rect.top, rect.left + std::max(width, 0), rect.top + std::max(height, 0)};
  const bool zorder = !(flags & SWP_NOZORDER);
  if (!backend->Place(hwnd, insertAfter, resize ? &rect : nullptr, zorder)) return FALSE;
  // Keeps the topmost style bit in step with the order. Other values of insertAfter leave the bit
  // alone.
  if (zorder && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM)) {
    std::lock_guard<std::mutex> guard(L().mutex);
    if (insertAfter == HWND_TOPMOST)
      record->exStyle |= WS_EX_TOPMOST;
    else
      record->exStyle &= ~WS_EX_TOPMOST;
  }
  // Visibility comes last, so a window being shown appears at its new place and size.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

// Returns whether the window was visible before, not whether the call worked; FALSE is normal for
// a window shown for the first time.
BOOL ShowWindow(HWND hwnd, int command) {
  auto backend = Backend();
  auto record = DisplayRecord(hwnd);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasShown;
  const bool show = command != SW_HIDE;
  {
    std::lock_guard<std::mutex> guard(L().mutex);
    wasShown = (record->style & WS_VISIBLE) != 0;
    record->style = show ? (record->style | WS_VISIBLE) : (record->style & ~WS_VISIBLE);
  }
  switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      backend->SetMinimised(hwnd, true);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWMAXIMIZED:
      backend->SetMinimised(hwnd, false);
      break;
    // Other commands, such as SW_SHOW and SW_HIDE, leave the minimised state as it is.
    default:
      break;
  }
  backend->Show(hwnd, show);
  return wasShown ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto backend = Backend();
  if (auto record = FindRecord(hwnd); record && (record->messageOnly || record->nativeGone)) return FALSE;
  bool own = false, viewable = false;
  // Needs the ancestors shown too, so a window with WS_VISIBLE set under a hidden parent gives
  // FALSE.
  return backend->IsShown(hwnd, &own, &viewable) && viewable ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  auto backend = Backend();
  if (auto record = FindRecord(hwnd); record && (record->messageOnly || record->nativeGone)) return FALSE;
  return backend->IsMinimised(hwnd) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto backend = Backend();
  // Message-only windows answer from their record; own display windows and foreign ones both go to
  // the back-end.
  if (auto record = FindRecord(hwnd)) {
    if (record->nativeGone) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (record->messageOnly) {
      std::lock_guard<std::mutex> guard(L().mutex);
      *rect = record->messageRect;
      return TRUE;
    }
  }
  if (!backend->GetScreenRect(hwnd, rect)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  RECT screen{};
  // Windows here have no frame, so the client area is the whole window moved to the origin.
  if (!GetWindowRect(hwnd, &screen)) return FALSE;
  *rect = {0, 0, screen.right - screen.left, screen.bottom - screen.top};
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  auto backend = Backend();
  // Read before the change, since it is the return value. A null window clears the focus; foreign
  // windows are refused.
  const HWND previous = backend->GetFocus();
  if (hwnd) {
    auto record = DisplayRecord(hwnd);
    if (!record) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  if (!backend->SetFocus(hwnd)) return nullptr;
  return previous;
}

HWND GetFocus() { return Backend()->GetFocus(); }

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  static constexpr WORD kSystem[] = {IDC_ARROW,  IDC_IBEAM,   IDC_WAIT,     IDC_CROSS,    IDC_UPARROW,
                                     IDC_SIZE,   IDC_ICON,    IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
                                     IDC_SIZENS, IDC_SIZEALL, IDC_NO,       IDC_HAND,     IDC_APPSTARTING};
  // No picture is loaded: the handle of a system cursor is its own number, and cursors from a
  // module's resources are reported as not found.
  if (!instance && id <= 0xFFFF) {
    for (WORD known : kSystem)
      if (known == id) return reinterpret_cast<HCURSOR>(id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = g_cursor.exchange(cursor);
  // Inside WM_SETCURSOR the cursor goes to the window handling it, otherwise to the last one that
  // got that message. The record check below skips a window that has gone since.
  const HWND target = t_setCursorWindow ? t_setCursorWindow : g_cursorWindow.load();
  if (target && DisplayRecord(target)) Backend()->SetCursor(target, cursor);
  return previous;
}

HCURSOR GetCursor() { return g_cursor.load(); }

BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC callback, LPARAM data) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<RECT> monitors = Backend()->Monitors();
  for (size_t i = 0; i < monitors.size(); ++i) {
    RECT rect = monitors[i];
    if (clip && AreaOfOverlap(rect, *clip) == 0) continue;
    // Handles are the list index plus one, so that null can mean no monitor. The callback gets a
    // copy of the rectangle and ends the walk by returning FALSE; the call still reports success.
    if (!callback(reinterpret_cast<HMONITOR>(i + 1), nullptr, &rect, data)) break;
  }
  return TRUE;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  const std::vector<RECT> monitors = Backend()->Monitors();
  RECT rect{};
  if (monitors.empty()) return nullptr;
  // Without a usable rectangle there is nothing to compare, so both other flags give the first
  // monitor.
  if (!GetWindowRect(hwnd, &rect)) return flags == MONITOR_DEFAULTTONULL ? nullptr : reinterpret_cast<HMONITOR>(1);
  size_t best = 0;
  LONG bestArea = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const LONG area = AreaOfOverlap(monitors[i], rect);
    // The largest overlap wins, and on a tie the earlier monitor. With two 1920x1080 monitors side
    // by side, {1800, 0, 2100, 100} covers 12000 pixels of the first and 18000 of the second,
    // giving handle 2.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  if (bestArea > 0) return reinterpret_cast<HMONITOR>(best + 1);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return reinterpret_cast<HMONITOR>(1);
  // The window lies outside all monitors and the nearest one is wanted.
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const int64_t d = DistanceSquared(monitors[i], rect);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return reinterpret_cast<HMONITOR>(best + 1);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  const std::vector<RECT> monitors = Backend()->Monitors();
  const uintptr_t index = reinterpret_cast<uintptr_t>(monitor);
  // Handles run from 1 to the number of monitors; one kept from before the list shrank is refused
  // here.
  if (!info || info->cbSize < sizeof(MONITORINFO) || index == 0 || index > monitors.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = monitors[index - 1];
  // The work area equals the whole monitor, and the first monitor is the primary one.
  info->rcWork = monitors[index - 1];
  info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

// Records the flags and returns the previous ones, with ES_CONTINUOUS set in both; nothing else is
// told of the change.
DWORD SetThreadExecutionState(DWORD flags) { return g_executionState.exchange(flags | ES_CONTINUOUS); }

BOOL PutWindowImage(HWND hwnd, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
  auto backend = Backend();
  // Pitch is in bytes and may exceed the four per pixel that a row needs, but may not fall short
  // of it; this also refuses negative pitches.
  if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An own window must still have its display window; a foreign one just has to exist. The two
  // functions below use the same test.
  if (auto record = FindRecord(hwnd); !record ? !backend->Exists(hwnd) : (record->messageOnly || record->nativeGone)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return backend->PutImage(hwnd, pixels, pitch, width, height) ? TRUE : FALSE;
}

BOOL PutWindowImageShared(HWND hwnd, std::shared_ptr<const std::vector<uint32_t>> pixels, int32_t width,
                          int32_t height) {
  auto backend = Backend();
  // The vector must hold exactly width * height pixels. A back-end may keep it instead of copying,
  // so the caller must not change the pixels afterwards, and their X bytes should be 0.
  if (!pixels || width <= 0 || height <= 0 ||
      pixels->size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (auto record = FindRecord(hwnd); !record ? !backend->Exists(hwnd) : (record->messageOnly || record->nativeGone)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return backend->PutSharedImage(hwnd, std::move(pixels), width, height) ? TRUE : FALSE;
}

BOOL CaptureWindowImage(HWND hwnd, WindowImage* image) {
  auto backend = Backend();
  if (!image) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (auto record = FindRecord(hwnd); !record ? !backend->Exists(hwnd) : (record->messageOnly || record->nativeGone)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return backend->CaptureImage(hwnd, image) ? TRUE : FALSE;
}
