#pragma once
// A DirectDraw with the calls the transitions make: an object for the
// default device, the normal cooperative level, system-memory surfaces of
// 32-bit premultiplied ARGB, and locking them for their pixels. Rows are
// padded past four bytes a pixel, so callers must step by the locked pitch.
// The memory is the real back-end; ddraw_testing.h reads back what it did
// and injects faults. Any object may be used from any thread.
#include "platform/base/hresult.h"
#include "platform/base/rect.h"
#include "platform/com/unknown.h"
#include "platform/threads/message_queue.h"

inline constexpr IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDrawSurface = {
    0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

inline constexpr HRESULT DD_OK = S_OK;
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_INVALIDCAPS = MakeHr(0x88760064u);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeHr(0x88760091u);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeHr(0x887600D4u);
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeHr(0x887601AEu);
inline constexpr HRESULT DDERR_NOTLOCKED = MakeHr(0x88760248u);

inline constexpr DWORD DDSCL_NORMAL = 0x00000008;

inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;

inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;

inline constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
inline constexpr DWORD DDPF_RGB = 0x00000040;
inline constexpr DWORD DDPF_ALPHAPREMULT = 0x00008000;

inline constexpr DWORD DDLOCK_WAIT = 0x00000001;

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS {
  DWORD dwCaps;
};

// The surface description: the 32-bit layout's fields (108 bytes there)
// in x86-64's natural layout, the surface pointer on an 8-byte boundary.
struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  void* lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};
static_assert(offsetof(DDSURFACEDESC, lpSurface) == 40 && offsetof(DDSURFACEDESC, ddpfPixelFormat) == 80 &&
              offsetof(DDSURFACEDESC, ddsCaps) == 112 && sizeof(DDSURFACEDESC) == 120);

struct IDirectDrawSurface : IUnknown {
  // The whole surface (rect must be null): its size, pitch, pixel format and
  // pixels in desc (whose dwSize must be sizeof(DDSURFACEDESC)).
  // DDERR_SURFACEBUSY while it is locked already.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
  // DDERR_NOTLOCKED when it is not locked.
  virtual HRESULT Unlock(void* surfaceData) = 0;

 protected:
  ~IDirectDrawSurface() = default;
};
template <>
struct InterfaceId<IDirectDrawSurface> {
  static constexpr const IID& value = IID_IDirectDrawSurface;
};

struct IDirectDraw : IUnknown {
  // desc: DDSD_CAPS with DDSCAPS_SYSTEMMEMORY, DDSD_WIDTH and DDSD_HEIGHT
  // (1 to 16384 each); a pixel format marked valid must be 32-bit ARGB.
  // DDERR_NOCOOPERATIVELEVELSET before SetCooperativeLevel.
  virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
  // DDSCL_NORMAL only.
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;

 protected:
  ~IDirectDraw() = default;
};
template <>
struct InterfaceId<IDirectDraw> {
  static constexpr const IID& value = IID_IDirectDraw;
};

// guid null (the default device) only; no aggregation.
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** directDraw, IUnknown* outer);

// Puts "DDRAW.DLL" with its DirectDrawCreate in the loader's table of
// linked-in modules (once; later calls do nothing).
void RegisterDirectDrawModule();
