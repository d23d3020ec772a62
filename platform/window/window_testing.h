#pragma once
// Test hooks of the window layer: choosing a back-end, and the null
// back-end's read-back and injections.
#include <string>
#include <vector>

#include "platform/window/window_image.h"

// Replaces the back-end ("null" or "x11"; displayName null means $DISPLAY).
// False, and nothing changes, while windows exist or X11 cannot open.
bool ResetWindowBackend(const char* name, const char* displayName);

namespace null_window {

struct WindowState {
  HWND parent = nullptr;  // null: top-level
  RECT rect{};            // relative to the parent
  RECT screenRect{};
  bool shown = false;  // its own shown state
  bool minimised = false;
  bool topmost = false;
  int zIndex = 0;            // 0 = top among its siblings
  bool cursorSet = false;    // a cursor was ever set over it
  HCURSOR cursor = nullptr;  // null with cursorSet: hidden
  bool foreign = false;
  std::u16string title;
  int imagesPut = 0;
};

// False for a handle the null back-end does not know.
bool GetState(HWND hwnd, WindowState* state);
// Children in Z order, top first; null parent: the top-level windows.
std::vector<HWND> Children(HWND parent);
// The monitors the display reports (one 1920 x 1080 monitor at first).
void SetMonitors(const std::vector<RECT>& monitors);
// A window of another program (a host); parent null: top-level.
HWND CreateForeignWindow(HWND parent, const RECT& rect);
// Destroys another program's window with its subtree, ours included.
bool DestroyForeignWindow(HWND hwnd);
// Messages posted to another program's window, oldest first; taken.
std::vector<MSG> TakeForeignMessages(HWND hwnd);

// Injections, delivered through the window's thread queue.
// The pointer moves over the client area: WM_SETCURSOR (HTCLIENT), then
// WM_MOUSEMOVE at the point.
bool InjectPointer(HWND hwnd, int x, int y);
// A key press and release: WM_KEYDOWN, WM_KEYUP with the virtual key.
bool InjectKey(HWND hwnd, WORD virtualKey);
// The user's close (the close box or the window manager): WM_CLOSE.
bool InjectUserClose(HWND hwnd);
// The user minimises or restores the window.
bool InjectMinimise(HWND hwnd, bool minimised);
// The next n class registrations or window creations fail.
void FailRegistrations(int n);
void FailCreations(int n);

}  // namespace null_window

namespace x11_window {

// Pictures the X11 back-end has put, in this process: through shared
// memory (MIT-SHM) and through the plain request.
struct PutCounts {
  uint64_t shared = 0;
  uint64_t plain = 0;
};
PutCounts Puts();

}  // namespace x11_window
