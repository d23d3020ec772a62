#pragma once
// Pictures in windows: what a presenter shows in a window's client area and
// what the window shows now. Pixels are X8R8G8B8 (bytes B, G, R, X), rows
// top-down.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/window.h"

struct WindowImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, row after row
};

// Shows the picture from the client area's top-left corner; the window
// clips what does not fit. pitch is the byte step between rows.
BOOL PutWindowImage(HWND hwnd, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height);
// The same for a picture the caller hands over instead of lending: width x
// height pixels, rows without padding, X bytes 0, never written again while
// anyone holds them. A back-end may keep them as what the window shows
// rather than copy them.
BOOL PutWindowImageShared(HWND hwnd, std::shared_ptr<const std::vector<uint32_t>> pixels, int32_t width,
                          int32_t height);
// Reads the whole client area back. The X byte of each pixel reads as 0.
BOOL CaptureWindowImage(HWND hwnd, WindowImage* image);

// "null" or "x11": the back-end chosen at the first window call, by
// ZT_WINDOW_BACKEND (null, x11), else X11 when $DISPLAY opens, else null.
const char* WindowBackendName();
