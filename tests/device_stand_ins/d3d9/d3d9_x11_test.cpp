/*
 * Draws one frame with the software Direct3D 9 device on a private Xvfb display and checks it
 * twice: against the source colours through the picture LastPresented records, then against what
 * the X server holds. A host window made on the test's own connection is the parent of the
 * device's window, so the pixels have to reach the server to be read back. The x11 backend is
 * chosen before a window exists, and the null backend is put back at the end for the tests that
 * follow.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device_stand_ins/d3d9/d3d9.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_image.h"
#include "platform/window/window_testing.h"
#include "platform/window/xvfb_server.h"

// Xlib's macros come after every other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The X11 presenter: what Present puts into a window inside a host of the
// test's own connection reads back by XGetImage as the memory presenter's
// picture.
TEST(SoftwareD3DOnX11, PresentPutsTheBackBufferIntoTheWindow) {
  window_test::XvfbServer server({"320x240x24"});
  if (!server.Started()) GTEST_SKIP() << server.Reason();
  ASSERT_TRUE(ResetWindowBackend("x11", server.Display().c_str()));
  d3d9_test::SetFaults({});
  d3d9_test::ResetPresents();
  Display* dpy = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(dpy, nullptr);
  const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 48, 0, 0, 0);
  // XGetImage needs a viewable window, so the host has to be mapped as well as its child.
  XMapWindow(dpy, host);
  // Xlib buffers requests. Without this round trip the server might not know the host yet when the
  // window below is created under it.
  XSync(dpy, False);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = u"D3D X11 window";
  RegisterClassExW(&wc);
  // The X window id itself serves as the HWND value; the XGetImage call below makes the same cast
  // the other way.
  const HWND hostHwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(host));
  HWND w = CreateWindowExW(0, u"D3D X11 window", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, hostHwnd, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  // The back buffer size stays zero, which for a windowed device means the window's client size:
  // the 64 x 48 asserted below.
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, w, 0x46, &p, &device), S_OK);

  // A 2 x 2 texture of four colours over the whole window, point sampled.
  IDirect3DSurface9* src = nullptr;
  device->CreateOffscreenPlainSurface(2, 2, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &src, nullptr);
  D3DLOCKED_RECT locked{};
  src->LockRect(&locked, nullptr, 0);
  const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // Each row of two pixels is 8 bytes, but the next row starts at Pitch, which may be larger, so
  // the rows are copied one by one.
  std::memcpy(locked.pBits, colours, 8);
  std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, colours + 2, 8);
  src->UnlockRect();
  IDirect3DTexture9* tex = nullptr;
  device->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &tex, nullptr);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device->StretchRect(src, nullptr, level, nullptr, D3DTEXF_NONE), S_OK);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  // Each vertex is x, y, z, u, v: five floats, hence the stride of 20. The fan starts at the
  // bottom left with v = 1 and ends at the top left with (0, 0), so the texture stands upright.
  const float v[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0, -1, 1, 0, 0, 0};
  device->BeginScene();
  device->SetTexture(0, tex);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20), S_OK);
  device->EndScene();
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

  d3d9_test::Presented shown;
  ASSERT_TRUE(d3d9_test::LastPresented(w, &shown));
  ASSERT_EQ(shown.image.width, 64);
  ASSERT_EQ(shown.image.height, 48);
  EXPECT_EQ(shown.image.pixels[0], 0xFF0000u);
  // Index 47 * 64 + 63 is the bottom right pixel, taken from the fourth texel, white.
  EXPECT_EQ(shown.image.pixels[47 * 64 + 63], 0xFFFFFFu);
  XImage* image = XGetImage(dpy, static_cast<Window>(reinterpret_cast<uintptr_t>(w)), 0, 0, 64, 48, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int differing = 0;
  // The mask drops whatever lies above the 24 colour bits. Counting gives one failure instead of
  // up to 3072.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) differing += (XGetPixel(image, x, y) & 0xFFFFFF) != shown.image.pixels[y * 64 + x];
  EXPECT_EQ(differing, 0);
  XDestroyImage(image);

  level->Release();
  tex->Release();
  src->Release();
  device->Release();
  d3d->Release();
  DestroyWindow(w);
  XDestroyWindow(dpy, host);
  XCloseDisplay(dpy);
  EXPECT_TRUE(ResetWindowBackend("null", nullptr));
}

}  // namespace
