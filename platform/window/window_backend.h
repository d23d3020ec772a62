#pragma once
// What a window back-end does for the window layer: the display side of
// the windows made here, and what can be asked of other programs' windows.
// The layer keeps classes, procedures, owner threads and styles itself.
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window_image.h"

namespace window_layer {

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual const char* Name() const = 0;

  // A new display window (hidden); parent null makes a top-level window.
  // Null with the last error set on failure.
  virtual HWND Create(HWND parent, const RECT& rect, LPCWSTR title) = 0;
  // Ends a display window and its subtree; windows of this process in the
  // subtree are reported through NativeWindowGone.
  virtual void Destroy(HWND hwnd) = 0;
  // Any window of the display, ours or not.
  virtual bool Exists(HWND hwnd) = 0;
  // Our windows: null parent = top-level.
  virtual bool SetParent(HWND hwnd, HWND parent) = 0;
  virtual bool GetParent(HWND hwnd, HWND* parent) = 0;
  // Position relative to the parent, size; insertAfter as SetWindowPos
  // (HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a sibling).
  virtual bool Place(HWND hwnd, HWND insertAfter, const RECT* rect, bool zorder) = 0;
  virtual bool Show(HWND hwnd, bool shown) = 0;
  // The window's own shown state, and whether it and its ancestors are.
  virtual bool IsShown(HWND hwnd, bool* own, bool* viewable) = 0;
  virtual bool IsMinimised(HWND hwnd) = 0;
  virtual bool SetMinimised(HWND hwnd, bool minimised) = 0;
  virtual bool GetScreenRect(HWND hwnd, RECT* rect) = 0;
  virtual bool SetFocus(HWND hwnd) = 0;
  virtual HWND GetFocus() = 0;
  // Cursor over the window; null hides it.
  virtual void SetCursor(HWND hwnd, HCURSOR cursor) = 0;
  virtual std::vector<RECT> Monitors() = 0;
  virtual bool PutImage(HWND hwnd, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) = 0;
  // A picture handed over (see PutWindowImageShared); by default it is put
  // as any other.
  virtual bool PutSharedImage(HWND hwnd, std::shared_ptr<const std::vector<uint32_t>> pixels, int32_t width,
                              int32_t height) {
    return PutImage(hwnd, reinterpret_cast<const uint8_t*>(pixels->data()), width * 4, width, height);
  }
  virtual bool CaptureImage(HWND hwnd, WindowImage* image) = 0;
  // A message posted to another program's window.
  virtual bool PostForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Called by the layer when it starts and stops using the back-end.
  virtual void Activate() {}
  virtual void Shutdown() {}
};

std::unique_ptr<WindowBackend> MakeNullBackend();
// Null when the display cannot be opened (name null: $DISPLAY).
std::unique_ptr<WindowBackend> MakeX11Backend(const char* displayName);

// Calls of the back-ends into the layer (any thread, no back-end lock held).
// A message for one of our windows, queued for its thread.
bool PostToWindowThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Our window lost its display window (its host went): it is destroyed on its
// own thread.
void NativeWindowGone(HWND hwnd);
// True for a window made here.
bool IsOwnWindow(HWND hwnd);
// The back-end in use (chosen now when there is none yet).
std::shared_ptr<WindowBackend> CurrentBackend();

}  // namespace window_layer
