#pragma once
// The Direct3D 9 side of the preview's render window: the library, object
// and device of one preview, the video surface that receives uploads (the
// two fields of an interlaced picture stacked, the first in time on top,
// each in its own rows) and the texture that is drawn. Everything here runs on the render thread; only
// PictureFormatOf may be called from any thread.
#include <atomic>
#include <vector>

#include "core/media/media_records.h"
#include "core/threads/rw_lock.h"
#include "device_stand_ins/d3d9/d3d9.h"
#include "platform/loader/loader.h"

struct D3DDeviceState {
  HMODULE hLibrary = nullptr;
  IDirect3D9* pD3D = nullptr;
  IDirect3DDevice9* pDevice = nullptr;
  // Those of the device's creation, kept for Reset; zero without a device.
  D3DPRESENT_PARAMETERS params{};
  // Usable video surface formats in probe order, zero-terminated; probed
  // once, on the first device.
  D3DFORMAT surfaceFormats[16]{};

  D3DFORMAT DefaultFormat() const { return params.BackBufferFormat; }
};

struct PreviewSurface {
  PreviewSurface() : lock(kLockSpinCount, true) {}
  PreviewSurface(const PreviewSurface&) = delete;
  PreviewSurface& operator=(const PreviewSurface&) = delete;

  K_TIME time{};
  K_VID_PROPS props{};  // the frame's format (frame size, not field size)
  IDirect3DSurface9* surface = nullptr;
  D3DSURFACE_DESC desc{};
  CRWSynchroLiteRW lock;  // uploads write, readers of the surface read
  std::vector<uint8_t> staging;
  std::atomic<int32_t> fieldsLeft{0};
  // Uploads that converted the picture into another pixel format.
  std::atomic<int64_t> conversions{0};
};

struct PreviewTexture {
  IDirect3DTexture9* texture = nullptr;
  D3DSURFACE_DESC desc{};
  PreviewSurface surface;
};

// Creation flags of the two attempts.
inline constexpr DWORD kDeviceFlagsHardware =
    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
inline constexpr DWORD kDeviceFlagsSoftware =
    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;

// S_FALSE with a device; else loads "D3D9.DLL" and makes the object when
// missing (E_UNEXPECTED without "Direct3DCreate9", E_FAIL for no object),
// reads the display mode and creates the device for the window.
HRESULT CreateDeviceWithFlags(D3DDeviceState* state, UINT adapter, HWND focusWindow, DWORD flags, UINT interval);
// S_FALSE with a device; hardware vertex processing, then software; then
// probes the surface formats when none are known yet.
HRESULT CreateD3DDevice(D3DDeviceState* state, HWND window);
// S_OK when the adapter can hold and convert surfaces of that format.
HRESULT CheckSurfaceFormat(D3DDeviceState* state, D3DFORMAT format);
// The device; with all also the object and the library.
void ReleaseDevice(D3DDeviceState* state, bool all);
HRESULT ResetDevice(D3DDeviceState* state);

// The surface format of a pixel format (the back-buffer format when the
// mapped one is not usable), and the pixel format of a surface format.
D3DFORMAT SurfaceFormatFor(const D3DDeviceState* state, eZTCC fcc);
eZTCC PixelFormatOfSurface(D3DFORMAT format);
// The pixel format an upload writes a picture of fcc in: that of its surface.
eZTCC UploadPixelFormatFor(const D3DDeviceState* state, eZTCC fcc);

// The upload pixel format of each display format (ARGB32, RGB32, YUY2,
// UYVY) on the device last opened, for the frame intake on the caller's
// thread: it converts a picture straight into the format the render thread
// uploads, so that no picture is converted twice. Published by the render
// thread each time it opens a device; eZTCC 0 while none was opened.
class UploadFormats {
 public:
  void Publish(const D3DDeviceState* state);
  eZTCC For(eZTCC display) const;

 private:
  static constexpr eZTCC kDisplayFormats[4] = {eZTCC_ARGB32, eZTCC_RGB32, eZTCC_YUY2, eZTCC_UYVY};
  std::atomic<int32_t> m_formats[4] = {};
};

// Clears the surface under its write lock; the texture also releases its own.
void FrameSlotReset(PreviewSurface* slot);
void ResetTexture(PreviewTexture* texture);

HRESULT EnsureSurface(PreviewSurface* slot, D3DDeviceState* state, const K_VID_PROPS& props);
// Converts the picture into the surface (retries below 0: the lock waits
// while the device draws; else D3DLOCK_DONOTWAIT, retried every 1 ms at
// most that many times); the event, when given, is set before the unlock.
// pictureBytes: the frame's bytes from picture on; packed 4:2:2 of an odd
// width is copied in whole pairs of pixels when they lie inside them.
HRESULT UploadFrameToSurface(PreviewSurface* slot, D3DDeviceState* state, const K_AV_PROPS& props,
                             const uint8_t* picture, int64_t pictureBytes, const K_TIME& time, int32_t retries,
                             HANDLE event);
// The texture holding what is to be drawn now (no reference added), or
// null; the outputs are written only when the copy succeeded. field: -1
// progressive, 0 the first field (two left), 1 the second.
IDirect3DTexture9* GetDrawTexture(PreviewTexture* texture, D3DDeviceState* state, K_VID_PROPS* props, K_TIME* time,
                                  int32_t* field);
// The held picture's format, read under the surface's read lock (zeroed
// when there is none).
K_VID_PROPS PictureFormatOf(PreviewSurface* slot);
