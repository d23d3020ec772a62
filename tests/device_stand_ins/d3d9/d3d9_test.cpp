/*
 * Drives a software Direct3D 9 device through its public interfaces and compares the pictures it
 * presents with pictures worked out here by independent arithmetic. A fixture makes a 128 x 96
 * window, the Direct3D object and, on request, a device. Tests then fill surfaces, copy them into
 * textures with StretchRect, draw textured quads, present, and read the result back through the
 * d3d9_test functions. Injected faults, the log of presents and the kernel switches live outside
 * the fixture, so they are cleared or put back around the tests that use them. Expected pixels
 * come from the dispatched conversion primitives, from a floating-point BT.601 formula, from a
 * per-pixel reference sampler or from a painted model of the window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "device_stand_ins/d3d9/d3d9.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_image.h"
#include "platform/window/window_testing.h"
#include "primitives/dispatch/processor_tier.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

// Hands each message to the default procedure; the window exists only to be drawn into and read
// back.
LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// The result of RegisterClassExW is left unchecked because the same class name is registered on
// each call, and one test calls this twenty times. A failure shows as a null window, which the
// callers assert on. The presented pictures are expected to have exactly the width and height
// passed here.
HWND MakeHostWindow(int width, int height) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = u"D3D test window";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, u"D3D test window", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

// The back buffer is described with the size of the display mode, not of the window, yet presented
// pictures have the size of the client area. The mode query counts as a call for the
// failDisplayMode fault, so a test that arms that fault must not build its parameters in between.
D3DPRESENT_PARAMETERS PreviewParams(IDirect3D9* d3d) {
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(0, &mode);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = mode.Width;
  p.BackBufferHeight = mode.Height;
  p.BackBufferFormat = mode.Format;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.Windowed = TRUE;
  p.Flags = D3DPRESENTFLAG_VIDEO;
  return p;
}

// A Direct3D object and a device for a 128 x 96 window on the null display.
class SoftwareD3D : public ::testing::Test {
 protected:
  // The window back-end has to be chosen before the window is made, and the window has to exist
  // before a device can be created for it.
  void SetUp() override {
    ASSERT_TRUE(ResetWindowBackend("null", nullptr));
    // Cleared before Direct3DCreate9, which one of the faults can make return null.
    d3d9_test::SetFaults({});
    // Several tests compare the present count and the length of the log with exact numbers, so
    // both must start from nothing.
    d3d9_test::ResetPresents();
    window_ = MakeHostWindow(128, 96);
    ASSERT_NE(window_, nullptr);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }
  // Runs even when an assertion in SetUp failed, hence the null checks. The device goes before the
  // object that made it, and the window goes last because the device presents into it.
  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
    d3d9_test::SetFaults({});
  }
  // Not part of SetUp, because some tests need to arm faults or try other flags before the first
  // device exists.
  void MakeDevice(DWORD flags = 0x46) {
    D3DPRESENT_PARAMETERS p = PreviewParams(d3d_);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, flags, &p, &device_), S_OK);
  }
  // A surface of the given format filled row by row by fill(row pointer, y).
  template <class Fill>
  IDirect3DSurface9* Surface(UINT w, UINT h, D3DFORMAT f, Fill fill) {
    // The caller owns the returned surface and must release it. The checks are EXPECT and not
    // ASSERT, since gtest's fatal assertions work only in functions returning void.
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(w, h, f, D3DPOOL_DEFAULT, &s, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    // Discarding is fine here because the fill writes the picture anew; nothing from before the
    // lock may be relied on.
    EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_DISCARD), S_OK);
    // Rows are found through the pitch, which is wider than the picture for the video formats.
    // Stepping by the picture's own row size would shear it.
    for (UINT y = 0; y < h; ++y)
      fill(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch, y);
    s->UnlockRect();
    return s;
  }
  // One level with render target usage, which Direct3D 9 asks of a texture that StretchRect copies
  // into. The caller owns the result.
  IDirect3DTexture9* Texture(UINT w, UINT h) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
              S_OK);
    return t;
  }
  // Returns the pixels packed without the padding at the row ends, so that they compare directly
  // with a plain array. Four bytes per pixel are assumed, so it suits the RGB32 surfaces and not
  // the video ones. The lock passes no discard flag, as the contents are what is wanted.
  static std::vector<uint32_t> Read(IDirect3DSurface9* s) {
    D3DSURFACE_DESC d{};
    s->GetDesc(&d);
    D3DLOCKED_RECT locked{};
    s->LockRect(&locked, nullptr, 0);
    std::vector<uint32_t> out(static_cast<size_t>(d.Width) * d.Height);
    for (UINT y = 0; y < d.Height; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * d.Width],
                  static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch, d.Width * 4);
    s->UnlockRect();
    return out;
  }
  // Draws the texture on a quad spanning x0..x1, y0..y1 and presents.
  HRESULT DrawQuad(IDirect3DTexture9* t, float x0, float x1, float y0, float y1, DWORD filter, bool fromBuffer) {
    // Both filters are set alike, so the requested sampling applies whether the quad magnifies or
    // shrinks the texture.
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // Four vertices of five floats each: x, y, z, u, v, so 20 bytes per vertex and 80 in all. The
    // y axis points up while v points down, so the y0 edge carries v = 1 and the y1 edge v = 0.
    // With y0 below y1 the picture stands upright.
    const float v[20] = {x0, y0, 0, 0, 1, x1, y0, 0, 1, 1, x1, y1, 0, 1, 0, x0, y1, 0, 0, 0};
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    device_->SetTexture(0, t);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    HRESULT hr;
    if (fromBuffer) {
      IDirect3DVertexBuffer9* vb = nullptr;
      device_->CreateVertexBuffer(80, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_DEFAULT,
                                  &vb, nullptr);
      void* data = nullptr;
      vb->Lock(0, 80, &data, D3DLOCK_DISCARD);
      std::memcpy(data, v, 80);
      vb->Unlock();
      device_->SetStreamSource(0, vb, 0, 20);
      // A fan of two triangles uses the four vertices in order, which gives the rectangle.
      hr = device_->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
      // The draw is done, so the helper drops its own reference; the buffer is still set as stream
      // 0 at this point.
      vb->Release();
    } else {
      hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20);
    }
    device_->EndScene();
    // Unbinding lets the caller's Release be the one that ends the texture, since a bound texture
    // is also referenced by the device.
    device_->SetTexture(0, nullptr);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    // The result of the draw alone; a failed present shows up when the test reads the last
    // picture.
    return hr;
  }
  // Fetches what the window last showed. With no present so far the expectation fails and an empty
  // picture comes back, so tests that index the pixels check the size first.
  d3d9_test::Presented Last() {
    d3d9_test::Presented p;
    EXPECT_TRUE(d3d9_test::LastPresented(window_, &p));
    return p;
  }

  // Owned by the fixture and released in TearDown. A test may also pass &device_ to CreateDevice
  // itself, which hands the new device to the same clean-up.
  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

TEST_F(SoftwareD3D, TheObjectTheDisplayModeAndTheUsableFormats) {
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), S_OK);
  EXPECT_EQ(mode.Width, 1920u);
  EXPECT_EQ(mode.Height, 1080u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d_->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);

  // A format counts as usable only if surfaces of it can be made and it can be converted to the
  // display's format. The conversion check is the one that the noYuvConversion fault is meant to
  // turn down.
  auto usable = [&](D3DFORMAT f) {
    return SUCCEEDED(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE, f)) &&
           SUCCEEDED(d3d_->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, f, D3DFMT_X8R8G8B8));
  };
  EXPECT_TRUE(usable(D3DFMT_UYVY));
  EXPECT_TRUE(usable(D3DFMT_YUY2));
  EXPECT_TRUE(usable(D3DFMT_A8R8G8B8));
  EXPECT_TRUE(usable(D3DFMT_X8R8G8B8));
  EXPECT_FALSE(usable(D3DFMT_R8G8B8));
  // Two kinds of fault: noYuvConversion holds as long as it is set, while failDisplayMode counts
  // calls. With the value 1 the first mode query below fails and the second succeeds.
  d3d9_test::Faults f;
  f.noYuvConversion = true;
  f.failDisplayMode = 1;
  d3d9_test::SetFaults(f);
  EXPECT_FALSE(usable(D3DFMT_UYVY));
  EXPECT_FALSE(usable(D3DFMT_YUY2));
  EXPECT_TRUE(usable(D3DFMT_X8R8G8B8));
  EXPECT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), S_OK);
  // Start again from an empty set, so that only the null return is in force. The object made in
  // SetUp is not touched by it.
  f = {};
  f.createReturnsNull = true;
  d3d9_test::SetFaults(f);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

TEST_F(SoftwareD3D, DeviceCreationFlagsAndRefusals) {
  // Taken before the faults are set, so that the parameters come from a plain mode query.
  D3DPRESENT_PARAMETERS p = PreviewParams(d3d_);
  d3d9_test::Faults f;
  // Plays the usual fallback: the first attempt with 0x46 is turned down once, the caller tries
  // 0x26 and gets a device. The out pointer must still be null after the refusal.
  f.refuseHardwareVertexProcessing = 1;
  d3d9_test::SetFaults(f);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x46, &p, &device_), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device_, nullptr);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x26, &p, &device_), S_OK);
  auto record = d3d9_test::LastDevice();
  // Refused attempts are recorded too, in the order they were made.
  EXPECT_EQ(record.creationFlagsTried, (std::vector<DWORD>{0x46, 0x26}));
  EXPECT_EQ(record.window, window_);
  EXPECT_EQ(record.params.SwapEffect, D3DSWAPEFFECT_COPY);

  IDirect3DDevice9* other = nullptr;
  // A handle that no window creation returned. This call and the three after it each spoil one
  // argument: the window, the flags, the parameters, the out pointer.
  const HWND madeUp = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7654320));
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, madeUp, 0x46, &p, &other), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x06, &p, &other), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x46, nullptr, &other), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x46, &p, nullptr), D3DERR_INVALIDCALL);
  f = {};
  // The count of 2 covers both attempts of a caller that falls back, so 0x46 and 0x26 fail alike
  // and no device is handed out.
  f.failCreateDevice = 2;
  d3d9_test::SetFaults(f);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x46, &p, &other), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x26, &p, &other), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(other, nullptr);
}

// BT.601 studio range, independent of the primitives.
uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
// Works from the published coefficients in floating point, so it shares no rounding or tables with
// the code under test. Black is y = 16 with u = v = 128, giving 0; y = 235 gives 1.164383 * 219,
// which rounds to 255. The top byte stays 0.
uint32_t Bt601(int y, int u, int v) {
  const double c = 1.164383 * (y - 16);
  const uint8_t r = Clamp(c + 1.596027 * (v - 128));
  const uint8_t g = Clamp(c - 0.391762 * (u - 128) - 0.812968 * (v - 128));
  const uint8_t b = Clamp(c + 2.017232 * (u - 128));
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}
// Compares the three colour bytes and skips the top one, which Bt601 leaves 0. A difference of one
// step is allowed because a converter may round differently from the double arithmetic.
bool Near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 1) return false;
  return true;
}

TEST_F(SoftwareD3D, StretchRectConvertsVideoSurfacesUnscaled) {
  MakeDevice();
  // A fixed seed keeps the picture the same from run to run, so a failure can be repeated.
  std::mt19937 rng(7);
  const UINT w = 34, h = 10;
  std::vector<uint8_t> picture(static_cast<size_t>(w) * 2 * h);
  // Bytes from 16 to 235, the studio range of luma; some colours still leave 0 to 255 and so
  // exercise the clamping.
  for (auto& b : picture) b = static_cast<uint8_t>(16 + rng() % 220);
  for (D3DFORMAT format : {D3DFMT_UYVY, D3DFMT_YUY2}) {
    IDirect3DSurface9* src = Surface(
        w, h, format, [&](uint8_t* row, UINT y) { std::memcpy(row, &picture[static_cast<size_t>(y) * w * 2], w * 2); });
    D3DSURFACE_DESC desc{};
    src->GetDesc(&desc);
    EXPECT_EQ(desc.Format, format);
    D3DLOCKED_RECT locked{};
    // A row of 34 pixels takes 68 bytes. The pitch must exceed that, or the test would not notice
    // a copy that takes the rows to be packed.
    src->LockRect(&locked, nullptr, 0);
    EXPECT_GT(locked.Pitch, static_cast<INT>(w * 2));  // rows wider than the picture
    src->UnlockRect();
    IDirect3DTexture9* tex = Texture(w, h);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &level), S_OK);
    ASSERT_EQ(device_->StretchRect(src, nullptr, level, nullptr, D3DTEXF_NONE), S_OK);
    const auto out = Read(level);
    // The dispatched primitive's picture, and BT.601 within one step.
    std::vector<uint32_t> expected(static_cast<size_t>(w) * h);
    (format == D3DFMT_UYVY ? ConvertUyvyToRgb32 : ConvertYuy2ToRgb32)(
        picture.data(), static_cast<int32_t>(w * 2), reinterpret_cast<uint8_t*>(expected.data()),
        static_cast<int32_t>(w * 4), static_cast<int32_t>(w), static_cast<int32_t>(h), 0xFF);
    // Exact, with no tolerance: the device has to give just what the primitive gives. The loop
    // below then checks that shared result against the formula.
    EXPECT_EQ(out, expected);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        // Two neighbouring pixels share four bytes with one U and one V, so the column is rounded
        // down to even. For x = 5 the group starts at byte 8 of the row, and the pixel's luma is
        // pair[3] in UYVY and pair[2] in YUY2.
        const uint8_t* pair = &picture[static_cast<size_t>(y) * w * 2 + (x & ~1u) * 2];
        const int Y = format == D3DFMT_UYVY ? pair[1 + (x & 1) * 2] : pair[(x & 1) * 2];
        const int U = format == D3DFMT_UYVY ? pair[0] : pair[1];
        const int V = format == D3DFMT_UYVY ? pair[2] : pair[3];
        ASSERT_TRUE(Near(out[y * w + x], Bt601(Y, U, V))) << x << "," << y << " " << std::hex << out[y * w + x];
      }
    // One field: the bottom half of the surface into a half-height texture.
    IDirect3DTexture9* half = Texture(w, h / 2);
    IDirect3DSurface9* halfLevel = nullptr;
    half->GetSurfaceLevel(0, &halfLevel);
    // The right and bottom edges are exclusive: rows 5 to 9 of the ten. They must equal the full
    // conversion from pixel 34 * 5 = 170 onwards.
    const RECT bottom{0, static_cast<LONG>(h / 2), static_cast<LONG>(w), static_cast<LONG>(h)};
    ASSERT_EQ(device_->StretchRect(src, &bottom, halfLevel, nullptr, D3DTEXF_NONE), S_OK);
    EXPECT_EQ(Read(halfLevel), std::vector<uint32_t>(expected.begin() + w * (h / 2), expected.end()));
    // Scaling and copies out of bounds are refused.
    EXPECT_EQ(device_->StretchRect(src, nullptr, halfLevel, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // Two columns past the 34 of the surface. Source and destination have equal size, so it is the
    // bounds and not scaling that is refused.
    const RECT outside{0, 0, static_cast<LONG>(w) + 2, 2};
    EXPECT_EQ(device_->StretchRect(src, &outside, level, &outside, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // The other direction, from RGB into a video surface, is refused as well.
    EXPECT_EQ(device_->StretchRect(level, nullptr, src, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    halfLevel->Release();
    half->Release();
    level->Release();
    tex->Release();
    src->Release();
  }
}

TEST_F(SoftwareD3D, TheQuadIsDrawnWherePixelCentresFallWithPointOrLinearSampling) {
  MakeDevice();
  // A 64 x 36 texture of distinct pixels, drawn letter-boxed into 128 x 96.
  const UINT tw = 64, th = 36;
  // Red is x * 4 (up to 252) and green y * 7 (up to 245), so neither overflows its byte and each
  // pixel names its own position. The red step of 4 is what makes the quarter weights of the
  // linear check come out as whole numbers.
  IDirect3DSurface9* picture = Surface(tw, th, D3DFMT_X8R8G8B8, [&](uint8_t* row, UINT y) {
    for (UINT x = 0; x < tw; ++x) {
      const uint32_t v = 0xFF000000u | (x * 4) << 16 | (y * 7) << 8 | ((x + y) & 0xFF);
      std::memcpy(row + x * 4, &v, 4);
    }
  });
  IDirect3DTexture9* tex = Texture(tw, th);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device_->StretchRect(picture, nullptr, level, nullptr, D3DTEXF_NONE), S_OK);
  const auto texels = Read(level);
  // The vertex buffer and the user-pointer draw must give the same picture.
  for (bool fromBuffer : {true, false}) {
    ASSERT_EQ(DrawQuad(tex, -1, 1, -0.75f, 0.75f, D3DTEXF_POINT, fromBuffer), S_OK);
    const auto shown = Last();
    ASSERT_EQ(shown.image.width, 128);
    ASSERT_EQ(shown.image.height, 96);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) {
        // The quad spans y from -0.75 to 0.75, which is rows (1 - 0.75) * 48 = 12 up to 84, with
        // black bars outside. Inside, each texel covers 2 x 2 pixels, so halving the coordinates
        // finds it. The mask is there because presented pixels have a top byte of 0.
        const uint32_t expected = y < 12 || y >= 84 ? 0 : texels[(y - 12) / 2 * tw + x / 2] & 0xFFFFFF;
        ASSERT_EQ(shown.image.pixels[y * 128 + x], expected) << x << "," << y << " buffer " << fromBuffer;
      }
  }
  // Linear: between two texels at 2x, the pixel centres fall a quarter in.
  ASSERT_EQ(DrawQuad(tex, -1, 1, -0.75f, 0.75f, D3DTEXF_LINEAR, true), S_OK);
  const auto shown = Last();
  auto red = [](uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
  // Texel red values step by 4: at x = 2k+1 the centre is at texel k + 0.25.
  EXPECT_EQ(red(shown.image.pixels[40 * 128 + 21]), 10 * 4 + 1);
  // Column 21 has its centre at 21.5 / 2 - 0.5 = 10.25 texels, so red is 40 * 0.75 + 44 * 0.25 =
  // 41. Column 22 lies at 10.75 and gives 43.
  EXPECT_EQ(red(shown.image.pixels[40 * 128 + 22]), 11 * 4 - 1);
  // Clamped at the edges.
  EXPECT_EQ(red(shown.image.pixels[40 * 128 + 0]), 0);
  // The last centre lies at 127.5 / 2 - 0.5 = 63.25. Its second texel would be 64, which clamps to
  // 63, so the edge texel shows unmixed.
  EXPECT_EQ(red(shown.image.pixels[40 * 128 + 127]), 63 * 4);

  // Only the axis-aligned fan is drawn.
  device_->BeginScene();
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  // The second vertex sits at y = -0.5 and the first at -1, so the lower edge is slanted.
  const float skewed[20] = {-1, -1, 0, 0, 1, 1, -0.5f, 0, 1, 1, 1, 1, 0, 1, 0, -1, 1, 0, 0, 0};
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, skewed, 20), D3DERR_INVALIDCALL);
  // A proper rectangle. The calls that follow each depart from the accepted form in one respect:
  // the primitive type, a stride of 24 in place of 20, then a vertex format without texture
  // coordinates.
  const float square[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0, -1, 1, 0, 0, 0};
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, square, 20), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, 24), D3DERR_INVALIDCALL);
  device_->SetFVF(D3DFVF_XYZ);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, 20), D3DERR_INVALIDCALL);
  device_->EndScene();
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, 20), D3DERR_INVALIDCALL);  // outside a scene
  level->Release();
  tex->Release();
  picture->Release();
}

// The textured quad by the definition, one pixel at a time: pixels whose
// centres fall inside, sampled at their centres with texture coordinates
// that follow x and y, clamped at the edges; linear sampling weighs the
// four texels by 7-bit fractions and rounds the exact sum once.
std::vector<uint32_t> ReferenceQuad(const std::vector<uint32_t>& texels, int32_t tw, int32_t th, int32_t W, int32_t H,
                                    const float q[4][2], const float uv[4][2], bool linear) {
  // Starts at 0, the presented form of black, so pixels outside the quad need no further work.
  std::vector<uint32_t> out(static_cast<size_t>(W) * H, 0);
  // Maps -1..1 to pixel edges: for a width of 128, -1 becomes 0 and 1 becomes 128. For y the sign
  // turns, as window rows count downwards. Corners 0 and 1 give the x edges, corners 0 and 2 the y
  // edges, so q and uv must be in the fan's vertex order.
  const double xa = (static_cast<double>(q[0][0]) + 1.0) * W / 2.0, xb = (static_cast<double>(q[1][0]) + 1.0) * W / 2.0;
  const double ya = (1.0 - static_cast<double>(q[0][1])) * H / 2.0, yb = (1.0 - static_cast<double>(q[2][1])) * H / 2.0;
  const double ua = uv[0][0], ub = uv[1][0], va = uv[0][1], vb = uv[2][1];
  // The two texels to mix along one axis and the share of the second in 128ths.
  struct Tap {
    int32_t first, second;
    uint64_t weight;
  };
  auto tap = [linear](double t, int32_t size) {
    if (!linear) {
      // The clamp also covers t = 1 exactly, which would give index size, and coordinates outside
      // 0..1.
      const int32_t i = std::clamp(static_cast<int32_t>(std::floor(t * size)), 0, size - 1);
      return Tap{i, i, 0};
    }
    // Texel centres lie at half positions, hence the 0.5. For t * size = 10.75 the position is
    // 10.25: texels 10 and 11 with weight 32. Using floor keeps the fraction positive left of the
    // first centre. The weight may round up to 128, which simply takes the second texel whole.
    const double position = t * size - 0.5, base = std::floor(position);
    return Tap{std::clamp(static_cast<int32_t>(base), 0, size - 1),
               std::clamp(static_cast<int32_t>(base) + 1, 0, size - 1),
               static_cast<uint64_t>(std::lround((position - base) * 128.0))};
  };
  for (int32_t py = 0; py < H; ++py)
    for (int32_t px = 0; px < W; ++px) {
      const double cx = px + 0.5, cy = py + 0.5;
      // Edges are half open: a centre on the left or top edge is in, one on the right or bottom
      // edge is out, so adjoining quads neither overlap nor leave a gap. The min and max allow for
      // quads given right to left. A quad of no width or height is skipped here, before the
      // divisions below.
      if (cx < std::min(xa, xb) || cx >= std::max(xa, xb) || cy < std::min(ya, yb) || cy >= std::max(ya, yb)) continue;
      const Tap c = tap(ua + (cx - xa) / (xb - xa) * (ub - ua), tw);
      const Tap r = tap(va + (cy - ya) / (yb - ya) * (vb - va), th);
      uint32_t v = 0;
      // Each byte of the pixel is filtered on its own; the top byte is dropped at the end.
      for (int k = 0; k < 4; ++k) {
        auto at = [&](int32_t x, int32_t y) {
          return uint64_t{(texels[static_cast<size_t>(y) * tw + x] >> (8 * k)) & 0xFF};
        };
        const uint64_t top = at(c.first, r.first) * (128 - c.weight) + at(c.second, r.first) * c.weight;
        const uint64_t bottom = at(c.first, r.second) * (128 - c.weight) + at(c.second, r.second) * c.weight;
        // Both axes weigh in 128ths, so the sum is scaled by 128 * 128 = 2^14. Adding 2^13 before
        // the shift rounds to nearest. Texels 40 and 44 with weight 32 in identical rows give 5248
        // * 128 = 671744, and shifted that is 41.
        const uint64_t sum = top * (128 - r.weight) + bottom * r.weight;
        v |= static_cast<uint32_t>(linear ? (sum + (uint64_t{1} << 13)) >> 14 : at(c.first, r.first)) << (8 * k);
      }
      out[static_cast<size_t>(py) * W + px] = v & 0xFFFFFF;
    }
  return out;
}

// Quads that magnify, shrink, mirror, leave the window and reach beyond the
// texture, drawn from a texture of odd size with random texels, read back
// as the reference draws them, by the SSSE3 kernels and the SSE2 ones.
TEST_F(SoftwareD3D, EveryQuadPixelIsTheReferenceSample) {
  MakeDevice();
  const UINT tw = 37, th = 23;
  std::mt19937 random(4511);
  std::vector<uint32_t> texels(static_cast<size_t>(tw) * th);
  for (uint32_t& t : texels) t = static_cast<uint32_t>(random()) | 0xFF000000u;
  IDirect3DSurface9* picture = Surface(tw, th, D3DFMT_X8R8G8B8, [&](uint8_t* row, UINT y) {
    std::memcpy(row, &texels[static_cast<size_t>(y) * tw], tw * 4);
  });
  IDirect3DTexture9* tex = Texture(tw, th);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device_->StretchRect(picture, nullptr, level, nullptr, D3DTEXF_NONE), S_OK);
  struct Case {
    // Window edges in -1..1 and the texture coordinates at them; v0 belongs to the y1 edge and v1
    // to the y0 edge.
    float x0, x1, y0, y1, u0, u1, v0, v1;
  };
  const Case cases[] = {
      {-1, 1, -1, 1, 0, 1, 0, 1},                            // 128 x 96 from 37 x 23
      {-0.9f, 0.3f, -0.2f, 0.7f, 0.1f, 0.6f, 0.9f, 0.2f},    // part, mirrored in v
      {-1.3f, 1.2f, -1.1f, 1.4f, 1, 0, 0, 1},                // beyond the window, mirrored in u
      {-0.5f, 0.5f, -0.5f, 0.5f, -0.4f, 1.3f, -0.2f, 1.5f},  // clamped texels
      {-1, 1, -1, 1, 0.2f, 0.2004f, 0.3f, 0.31f},            // nearly one texel over the whole window
      {-1, -0.95f, -1, -0.97f, 0, 1, 0, 1},                  // a few pixels from the whole texture
  };
  for (const Case& c : cases) {
    // Round 0 is linear with the SSSE3 kernels allowed, round 1 linear without them, round 2 point
    // sampling.
    for (int kernels = 0; kernels < 3; ++kernels) {
      const bool linear = kernels < 2, ssse3 = kernels == 0;
      SCOPED_TRACE(testing::Message() << c.x0 << " " << c.x1 << " " << c.y0 << " " << c.y1 << " linear " << linear
                                      << " ssse3 " << ssse3);
      d3d9_test::AllowSsse3Filtering(ssse3);
      const float q[4][2] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
      const float uv[4][2] = {{c.u0, c.v1}, {c.u1, c.v1}, {c.u1, c.v0}, {c.u0, c.v0}};
      // The same corners and coordinates as q and uv, interleaved with z = 0 in the five-float
      // layout. The device and the reference must be given identical floats, or their edges could
      // part by a pixel.
      const float v[20] = {q[0][0], q[0][1], 0, uv[0][0], uv[0][1], q[1][0], q[1][1], 0, uv[1][0], uv[1][1],
                           q[2][0], q[2][1], 0, uv[2][0], uv[2][1], q[3][0], q[3][1], 0, uv[3][0], uv[3][1]};
      const DWORD filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
      device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
      device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
      // Needed for the cases that cover only part of the window, as the previous picture would
      // otherwise remain around them.
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      device_->BeginScene();
      device_->SetTexture(0, tex);
      device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20), S_OK);
      device_->EndScene();
      device_->Present(nullptr, nullptr, nullptr, nullptr);
      const auto shown = Last();
      const auto want = ReferenceQuad(texels, tw, th, 128, 96, q, uv, linear);
      ASSERT_EQ(shown.image.pixels.size(), want.size());
      // Counting the differences gives one short message where comparing the vectors could print
      // 12288 pixels.
      int differing = 0;
      for (size_t i = 0; i < want.size(); ++i) differing += shown.image.pixels[i] != want[i];
      EXPECT_EQ(differing, 0);
    }
  }
  // The switch outlasts this test, so SSSE3 filtering is allowed again for those that follow.
  d3d9_test::AllowSsse3Filtering(true);
  device_->SetTexture(0, nullptr);
  level->Release();
  tex->Release();
  picture->Release();
}

// A texture filled from a video surface draws as the reference samples the
// conversion of the picture it was filled from (the dispatched primitive,
// at every tier), whatever is written into the surface after the copy;
// every width 2 to 64, odd heights, whole surfaces and rectangles of them.
TEST_F(SoftwareD3D, QuadsFromAConvertedVideoSurfaceShowThePictureOfTheCopy) {
  MakeDevice();
  // The tier is shared by the whole program; it is remembered here and stored back at the end.
  const int32_t tierBefore = CurrentProcessorTier();
  std::mt19937 random(90210);
  auto bytes = [&](size_t n) {
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = static_cast<uint8_t>(random());
    return b;
  };
  // Corners and coordinates for the reference; v below holds the same quad as vertices, and the
  // two must be changed together.
  const float q[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const float v[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0, -1, 1, 0, 0, 0};
  // No clear is needed, because the quad covers the whole window and replaces each pixel.
  auto draw = [&](IDirect3DTexture9* t, DWORD filter) {
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device_->BeginScene();
    device_->SetTexture(0, t);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20), S_OK);
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    return Last().image.pixels;
  };
  // The lowest and the highest tier. It is set before the expected picture is converted and the
  // copy is made, so both run on the same one.
  for (int32_t tier : {0, kProcessorTierCount - 1}) {
    ProcessorTier.store(tier);
    for (D3DFORMAT format : {D3DFMT_UYVY, D3DFMT_YUY2}) {
      for (UINT w = 2; w <= 64; ++w) {
        // Heights from 1 to 13 that change with the width: w = 2 gives 2, w = 3 gives 9.
        const UINT h = 1 + (w * 7) % 13;
        SCOPED_TRACE(testing::Message() << "tier " << tier << " format " << format << " " << w << " x " << h);
        // An odd width still stores a full group of four bytes for its last pixel: w = 5 takes 12
        // bytes.
        const size_t rowBytes = (w + 1) / 2 * 4;
        const auto picture = bytes(rowBytes * h), later = bytes(rowBytes * h);
        IDirect3DSurface9* src =
            Surface(w, h, format, [&](uint8_t* row, UINT y) { std::memcpy(row, &picture[y * rowBytes], rowBytes); });
        // The whole surface, or a rectangle of it from an even column.
        const bool whole = w % 3 != 0;
        // Applies to widths divisible by 3. For w = 9, h = 12 it takes columns 2 to 7 and rows 1
        // to 11. The left edge stays even because a chroma pair cannot be split, while the right
        // edge may fall inside a pair, as with w = 6, where columns 2 to 4 are taken.
        const RECT part{static_cast<LONG>(w >= 6 ? 2 : 0), static_cast<LONG>(h > 2 ? 1 : 0),
                        static_cast<LONG>(w - (w >= 6 ? 1 : 0)), static_cast<LONG>(h)};
        const RECT from = whole ? RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)} : part;
        const int32_t tw = from.right - from.left, th = from.bottom - from.top;
        std::vector<uint32_t> texels(static_cast<size_t>(tw) * th);
        // The expected texels are converted straight from the picture's bytes, starting at the
        // rectangle's first row and pair, and so do not depend on the surface.
        ASSERT_GE((format == D3DFMT_UYVY ? ConvertUyvyToRgb32 : ConvertYuy2ToRgb32)(
                      picture.data() + from.top * rowBytes + from.left * 2, static_cast<int32_t>(rowBytes),
                      reinterpret_cast<uint8_t*>(texels.data()), tw * 4, tw, th, 0xFF),
                  0);
        IDirect3DTexture9* tex = Texture(tw, th);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(tex->GetSurfaceLevel(0, &level), S_OK);
        ASSERT_EQ(device_->StretchRect(src, &from, level, nullptr, D3DTEXF_NONE), S_OK);
        // Both references come from the bytes present at the copy. If the device puts the
        // conversion off until a draw, it must still use those bytes and not the later ones.
        const auto linear = ReferenceQuad(texels, tw, th, 128, 96, q, uv, true);
        const auto point = ReferenceQuad(texels, tw, th, 128, 96, q, uv, false);
        EXPECT_EQ(draw(tex, D3DTEXF_LINEAR), linear);
        // New bytes in the surface, discarding and then keeping its contents.
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(src->LockRect(&locked, nullptr, D3DLOCK_DISCARD), S_OK);
        for (UINT y = 0; y < h; ++y)
          std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                      &later[y * rowBytes], rowBytes);
        src->UnlockRect();
        EXPECT_EQ(draw(tex, D3DTEXF_LINEAR), linear);
        // A lock without discard has to show the newly written bytes, so keeping the old picture
        // for the texture must not bring it back into the surface.
        ASSERT_EQ(src->LockRect(&locked, nullptr, 0), S_OK);
        for (UINT y = 0; y < h; ++y)
          ASSERT_EQ(std::memcmp(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                                &later[y * rowBytes], rowBytes),
                    0);
        src->UnlockRect();
        EXPECT_EQ(draw(tex, D3DTEXF_POINT), point);
        // Reading the texture directly must agree with what the draws showed.
        EXPECT_EQ(Read(level), texels);
        level->Release();
        tex->Release();
        src->Release();
      }
    }
  }
  ProcessorTier.store(tierBefore);
}

// A presented picture stays as it was shown while the back buffer is drawn
// over and cleared afterwards; pixels a draw leaves alone carry over.
TEST_F(SoftwareD3D, PresentedPicturesKeepWhatTheyShowed) {
  MakeDevice();
  const uint32_t texel = 0xFF123456u;
  IDirect3DSurface9* picture = Surface(4, 4, D3DFMT_X8R8G8B8, [&](uint8_t* row, UINT) {
    for (int x = 0; x < 4; ++x) std::memcpy(row + x * 4, &texel, 4);
  });
  IDirect3DTexture9* tex = Texture(4, 4);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device_->StretchRect(picture, nullptr, level, nullptr, D3DTEXF_NONE), S_OK);
  // Whole window, then the left half over a grey clear, then the right
  // half over that without a clear, then a present of nothing new.
  const float halves[3][2] = {{-1, 1}, {-1, 0}, {0, 1}};
  // The first round draws over everything, the second clears to grey and draws the left half, and
  // the third adds the right half without a clear.
  for (int step = 0; step < 3; ++step) {
    if (step == 1) device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    const float x0 = halves[step][0], x1 = halves[step][1];
    const float v[20] = {x0, 1, 0, 0, 0, x1, 1, 0, 1, 0, x1, -1, 0, 1, 1, x0, -1, 0, 0, 1};
    device_->BeginScene();
    device_->SetTexture(0, tex);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20), S_OK);
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  }
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  const auto log = d3d9_test::PresentLog();
  ASSERT_EQ(log.size(), 4u);
  const uint32_t colour = texel & 0xFFFFFF, grey = 0x808080;
  for (int step = 0; step < 4; ++step) {
    const auto& image = log[static_cast<size_t>(step)].image;
    ASSERT_EQ(image.pixels.size(), 128u * 96u);
    int wrong = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) {
        // The third present is all colour, because its left half carries over from the second. The
        // fourth follows a clear to black, and the second shows grey from column 64 on.
        const uint32_t want = step == 3 ? 0 : step == 1 && x >= 64 ? grey : colour;
        wrong += image.pixels[static_cast<size_t>(y) * 128 + x] != want;
      }
    EXPECT_EQ(wrong, 0) << "present " << step;
  }
  level->Release();
  tex->Release();
  picture->Release();
}

// Presented pictures stay what they were while later scenes are drawn and
// presented (the device's buffers take turns), and a scene drawn but not
// yet presented does not show. Each picture is checked against a model of
// the window painted here: clears fill it, a quad on whole pixels fills
// its rectangle with its texture's single colour, and
// whatever a scene does not draw keeps the previous scene's pixels.
TEST_F(SoftwareD3D, PresentedPicturesStayAsPresentedWhileLaterScenesAreDrawn) {
  MakeDevice();
  constexpr int W = 128, H = 96;
  const uint32_t colours[] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00123456u, 0x00FFFFFFu};
  std::vector<IDirect3DTexture9*> textures;
  for (uint32_t c : colours) {
    IDirect3DSurface9* solid = Surface(2, 2, D3DFMT_X8R8G8B8, [&](uint8_t* row, UINT) {
      const uint32_t texel = c | 0xFF000000u;
      std::memcpy(row, &texel, 4);
      std::memcpy(row + 4, &texel, 4);
    });
    textures.push_back(Texture(2, 2));
    IDirect3DSurface9* level = nullptr;
    textures.back()->GetSurfaceLevel(0, &level);
    EXPECT_EQ(device_->StretchRect(solid, nullptr, level, nullptr, D3DTEXF_NONE), S_OK);
    // The texture stays alive through the vector, so its level and the source surface can go once
    // the copy is made.
    level->Release();
    solid->Release();
  }
  // Set once; the draws in all the steps below rely on it staying in force.
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);

  // Black, as a new back buffer is. The model is never reset between steps, which is how undrawn
  // pixels carry over.
  std::vector<uint32_t> model(W * H, 0);
  std::vector<std::vector<uint32_t>> presented;  // the model at each present
  std::mt19937 random(90210);
  // A number from 0 to n - 1.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    // Clears of two colours only, so that buffers often share their fill.
    if (pick(4) == 0) {
      // The model holds colours with a top byte of 0, the form in which presented pixels are read;
      // the opaque byte is added only for the call to Clear.
      const uint32_t grey = pick(2) ? 0x00404040u : 0;
      ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, grey | 0xFF000000u, 1.0f, 0), S_OK);
      std::fill(model.begin(), model.end(), grey);
    }
    const int draws = pick(3);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    for (int d = 0; d < draws; ++d) {
      // Whole pixels, now and then reaching past the window's edges: the
      // same placement repeated, or a new one.
      int x0 = pick(W + 20) - 10, x1 = pick(W + 20) - 10, y0 = pick(H + 20) - 10, y1 = pick(H + 20) - 10;
      // Three steps in five use one fixed placement, so the same rectangle is drawn again and
      // again over different buffers. The edges are picked at random first in any case, so the
      // random sequence advances by the same amount.
      if (step % 5 < 3) x0 = -10, x1 = W + 10, y0 = 12, y1 = H - 12;  // a letterboxed picture
      if (x0 > x1) std::swap(x0, x1);
      if (y0 > y1) std::swap(y0, y1);
      // An empty rectangle would paint nothing in the model, so it is not drawn either.
      if (x0 == x1 || y0 == y1) continue;
      const size_t colour = static_cast<size_t>(pick(static_cast<int>(std::size(colours))));
      // The inverse of the device's mapping: row 12 of 96 becomes 1 - 24 / 96 = 0.75. Pixel
      // centres lie half a pixel from these edges, so the rounding of the floats cannot move a
      // pixel in or out.
      const float fx0 = -1.0f + 2.0f * static_cast<float>(x0) / W, fx1 = -1.0f + 2.0f * static_cast<float>(x1) / W;
      const float fy0 = 1.0f - 2.0f * static_cast<float>(y0) / H, fy1 = 1.0f - 2.0f * static_cast<float>(y1) / H;
      const float v[20] = {fx0, fy0, 0, 0, 0, fx1, fy0, 0, 1, 0, fx1, fy1, 0, 1, 1, fx0, fy1, 0, 0, 1};
      // Either filter gives a single colour's texel, with the X byte 0.
      const DWORD filter = pick(2) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
      device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
      device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
      ASSERT_EQ(device_->SetTexture(0, textures[colour]), S_OK);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20), S_OK);
      // The model clips to the window, as the edges may lie up to 10 pixels outside it.
      for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, W); ++x) model[static_cast<size_t>(y) * W + x] = colours[colour];
    }
    ASSERT_EQ(device_->EndScene(), S_OK);
    // Drawn, not presented: the window and the log still show the last present.
    if (!presented.empty()) {
      WindowImage onScreen;
      ASSERT_TRUE(CaptureWindowImage(window_, &onScreen));
      // Compared inside EXPECT_TRUE so that a failure prints the message and not two whole
      // pictures.
      EXPECT_TRUE(onScreen.pixels == presented.back()) << "the window shows an unpresented scene";
      EXPECT_TRUE(Last().image.pixels == presented.back());
    }
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    presented.push_back(model);
    // Every picture the log keeps, the older ones presented before several
    // later scenes were drawn, is what was presented then.
    const std::vector<d3d9_test::Presented> log = d3d9_test::PresentLog();
    // Each present keeps its entry in the log even after its pixels have been dropped, so the
    // indices of the log and of the model's list match.
    ASSERT_EQ(log.size(), presented.size());
    size_t kept = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].image.pixels.empty()) continue;
      ++kept;
      EXPECT_TRUE(log[i].image.pixels == presented[i]) << "present " << i << " changed after it was shown";
    }
    // Only the latest four presents keep their pixels: after the first there is 1, and from the
    // fourth on there are 4.
    EXPECT_EQ(kept, std::min<size_t>(log.size(), 4));
    EXPECT_FALSE(log.back().image.pixels.empty());
    WindowImage onScreen;
    ASSERT_TRUE(CaptureWindowImage(window_, &onScreen));
    EXPECT_TRUE(onScreen.pixels == model);
  }
  for (IDirect3DTexture9* t : textures) t->Release();
}

TEST_F(SoftwareD3D, TheBackBufferFollowsTheClientAreaAndPresentsReachTheWindow) {
  MakeDevice();
  IDirect3DTexture9* tex = Texture(2, 2);
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  IDirect3DSurface9* white = Surface(2, 2, D3DFMT_X8R8G8B8, [](uint8_t* row, UINT) { std::memset(row, 0xFF, 8); });
  device_->StretchRect(white, nullptr, level, nullptr, D3DTEXF_NONE);
  DrawQuad(tex, -0.5f, 0.5f, -1, 1, D3DTEXF_POINT, true);
  auto shown = Last();
  // The quad spans x from -0.5 to 0.5, which is columns 32 to 95. Both sides of each edge are
  // checked.
  EXPECT_EQ(shown.image.pixels[10 * 128 + 31], 0u);
  EXPECT_EQ(shown.image.pixels[10 * 128 + 32], 0xFFFFFFu);
  EXPECT_EQ(shown.image.pixels[10 * 128 + 95], 0xFFFFFFu);
  EXPECT_EQ(shown.image.pixels[10 * 128 + 96], 0u);
  WindowImage onScreen;
  ASSERT_TRUE(CaptureWindowImage(window_, &onScreen));
  EXPECT_EQ(onScreen.pixels, shown.image.pixels);

  // The device is not reset or told of the new size; it has to notice it from the window.
  SetWindowPos(window_, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
  device_->BeginScene();  // a new, black back buffer of the new size
  device_->EndScene();
  device_->Present(nullptr, nullptr, nullptr, nullptr);
  shown = Last();
  EXPECT_EQ(shown.image.width, 40);
  EXPECT_EQ(shown.image.height, 30);
  EXPECT_EQ(shown.image.pixels, std::vector<uint32_t>(40 * 30, 0));
  // One present from DrawQuad and one after the resize.
  EXPECT_EQ(d3d9_test::PresentCount(window_), 2u);
  EXPECT_EQ(d3d9_test::PresentLog().size(), 2u);
  white->Release();
  level->Release();
  tex->Release();
}

// A host that makes one window after another: the last pictures of the
// latest 16 windows are kept, not one of every window ever presented to
// (a long run grew by a picture per window); every window's count stays.
TEST_F(SoftwareD3D, TheLastPicturesOfTheLatestWindowsAreKept) {
  std::vector<HWND> windows;
  for (int i = 0; i < 20; ++i) {
    const HWND w = MakeHostWindow(64, 48);
    ASSERT_NE(w, nullptr);
    windows.push_back(w);
    D3DPRESENT_PARAMETERS p = PreviewParams(d3d_);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, w, 0x46, &p, &device), S_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    // The device is gone before the pictures are looked up, so they must be kept apart from it, by
    // window.
    device->Release();
  }
  // The first window again: it is the latest now, and the second goes.
  {
    D3DPRESENT_PARAMETERS p = PreviewParams(d3d_);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, windows[0], 0x46, &p, &device), S_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    device->Release();
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    d3d9_test::Presented shown;
    // After twenty windows the kept ones are 4 to 19. Presenting to window 0 again brings it back
    // and pushes out window 4, which leaves 0 and 5 to 19, sixteen in all.
    const bool kept = i == 0 || i >= 5;
    EXPECT_EQ(d3d9_test::LastPresented(windows[i], &shown), kept) << "window " << i;
    if (kept) {
      EXPECT_EQ(shown.image.width, 64);
    }
    // The counts are not subject to that limit: two for window 0 and one for each other window.
    EXPECT_EQ(d3d9_test::PresentCount(windows[i]), i == 0 ? 2u : 1u) << "window " << i;
  }
  for (HWND w : windows) DestroyWindow(w);
}

TEST_F(SoftwareD3D, LostAndNotResetDevicesAndBusyOrFailingResources) {
  MakeDevice();
  d3d9_test::Faults f;
  // Each number is how many calls of its kind will fail before they succeed again. All are armed
  // at once and used up one after another by the calls below, so the order of those calls matters.
  f.lostChecks = 2;
  f.notReset = true;
  f.failReset = 1;
  f.stillDrawingLocks = 2;
  f.failSurface = 1;
  f.failTexture = 1;
  f.failVertexBuffer = 1;
  f.failGetSurfaceLevel = 1;
  d3d9_test::SetFaults(f);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // A present on a lost device fails without using up one of the two lost checks: the next check
  // still reports lost, and only the third reports that a reset is needed.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS p = PreviewParams(d3d_);
  // A failed reset leaves the device waiting for another one. Only the successful reset is
  // counted, hence the 1 below.
  EXPECT_EQ(device_->Reset(&p), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Reset(&p), S_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), S_OK);
  EXPECT_EQ(d3d9_test::LastDevice().resets, 1);
  EXPECT_EQ(d3d9_test::PresentCount(nullptr), 0u);

  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_UYVY, D3DPOOL_DEFAULT, &s, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_UYVY, D3DPOOL_DEFAULT, &s, nullptr), S_OK);
  D3DLOCKED_RECT locked{};
  const DWORD flags = D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
  // The two busy answers go only to locks that refuse to wait. This takes the first; the waiting
  // lock succeeds without using one, so the second is still there for the later attempt, and the
  // one after that gets through.
  EXPECT_EQ(s->LockRect(&locked, nullptr, flags | D3DLOCK_DONOTWAIT), D3DERR_WASSTILLDRAWING);
  EXPECT_EQ(s->LockRect(&locked, nullptr, flags), S_OK);                // waits instead
  EXPECT_EQ(s->LockRect(&locked, nullptr, flags), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(s->UnlockRect(), S_OK);
  EXPECT_EQ(s->LockRect(&locked, nullptr, flags | D3DLOCK_DONOTWAIT), D3DERR_WASSTILLDRAWING);
  EXPECT_EQ(s->LockRect(&locked, nullptr, flags | D3DLOCK_DONOTWAIT), S_OK);
  s->UnlockRect();
  s->Release();
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
            S_OK);
  IDirect3DSurface9* level = nullptr;
  EXPECT_EQ(t->GetSurfaceLevel(0, &level), D3DERR_NOTAVAILABLE);
  // The fault is used up, so this refusal is for the level itself: the texture was made with one,
  // and its index is 0.
  EXPECT_EQ(t->GetSurfaceLevel(1, &level), D3DERR_INVALIDCALL);
  t->Release();
  IDirect3DVertexBuffer9* vb = nullptr;
  EXPECT_EQ(device_->CreateVertexBuffer(80, D3DUSAGE_DYNAMIC, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_DEFAULT, &vb, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  // The surface fault was spent earlier, so these three fail for their arguments: no width, too
  // great a width, and a format that cannot be used. The error code differs from the one for lack
  // of memory.
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(0, 8, D3DFMT_UYVY, D3DPOOL_DEFAULT, &s, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(100000, 8, D3DFMT_UYVY, D3DPOOL_DEFAULT, &s, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_R8G8B8, D3DPOOL_DEFAULT, &s, nullptr),
            D3DERR_INVALIDCALL);
}

TEST_F(SoftwareD3D, StatesAreRecordedAndASlowPresentStillPresents) {
  MakeDevice();
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Fetched after the states are set, so that the record includes them.
  auto record = d3d9_test::LastDevice();
  EXPECT_EQ(record.renderStates[D3DRS_LIGHTING], 0u);
  EXPECT_EQ(record.samplerStates[D3DSAMP_MAGFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(record.textureStageStates[D3DTSS_COLOROP], D3DTOP_MODULATE);
  // Sampler 0 is accepted above, sampler 1 is refused.
  EXPECT_EQ(device_->SetSamplerState(1, D3DSAMP_MAGFILTER, 1), D3DERR_INVALIDCALL);
  d3d9_test::Faults f;
  // The delay must hold the present up without failing or dropping it; the time itself is not
  // measured.
  f.presentDelayMs = 30;
  d3d9_test::SetFaults(f);
  device_->BeginScene();
  device_->EndScene();
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(d3d9_test::PresentCount(window_), 1u);
}

}  // namespace
