/*
 * Keeps DirectDraw surfaces as plain heap memory and counts what callers do with them.
 * DirectDrawCreate hands out a DirectDraw object, its SetCooperativeLevel must succeed before
 * CreateSurface makes a Surface, and Lock then exposes that surface's pixels until Unlock. One
 * mutex guards the fault counts, the counters, the list of live surfaces and the per-object flags.
 * The ddraw_test functions at the end read and set that same state, so a test sees the effect of
 * calls made on any thread.
 */
#include "device_stand_ins/ddraw/ddraw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/object_base.h"
#include "device_stand_ins/ddraw/ddraw_testing.h"
#include "platform/loader/loader.h"

namespace {

constexpr DWORD kMaxSide = 16384;
constexpr uint8_t kGuardByte = 0xA5;
// Bytes past four a pixel at the end of every row.
constexpr LONG kRowPadding = 32;

// Allocated once and never destroyed, so a surface released while static objects are being torn
// down can still take the lock. The mutex is not recursive: code holding it must not create or
// destroy a Surface or DirectDraw, whose constructors and destructors take it too.
std::mutex& StateLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Guarded by StateLock().
ddraw_test::Faults g_faults;
ddraw_test::Record g_counts;  // counters and live counts; surfaces listed on demand

// Call with StateLock() held. A count of 2 makes two calls fail and lets the third through; zero
// or less fails nothing.
bool Consume(int& count) {
  if (count <= 0) return false;
  --count;
  return true;
}

class Surface;
// Plain pointers that hold no reference: the Surface constructor adds itself and the destructor
// takes itself out, both under StateLock().
std::vector<Surface*>& LiveSurfaces() {
  static std::vector<Surface*>* list = new std::vector<Surface*>;
  return *list;
}

class Surface : public ComObjectRoot, public IDirectDrawSurface {
 public:
  using Interfaces = InterfaceMap<IDirectDrawSurface>;

  Surface(DWORD width, DWORD height) : m_width(width), m_height(height) {
    // Rows are rounded up to 16 bytes, then padded: a width of 5 needs 20 bytes, rounds to 32 and
    // gives a pitch of 64, leaving 44 guard bytes. The pitch stays a multiple of 16, so every row
    // starts aligned and the total meets aligned_alloc's rule that the size be a multiple of the
    // alignment.
    m_pitch = static_cast<LONG>(((width * 4 + 15) & ~DWORD{15}) + kRowPadding);
    const size_t bytes = static_cast<size_t>(m_pitch) * height;
    m_pixels = static_cast<uint8_t*>(std::aligned_alloc(16, bytes));
    // Thrown before the surface is listed or counted, so a failed allocation does not show in the
    // record.
    if (!m_pixels) throw std::bad_alloc();
    for (DWORD y = 0; y < height; ++y) {
      uint8_t* row = m_pixels + static_cast<ptrdiff_t>(y) * m_pitch;
      std::memset(row, 0, size_t{width} * 4);
      std::memset(row + size_t{width} * 4, kGuardByte, static_cast<size_t>(m_pitch) - size_t{width} * 4);
    }
    std::lock_guard<std::mutex> guard(StateLock());
    LiveSurfaces().push_back(this);
    ++g_counts.liveSurfaces;
    ++g_counts.surfacesCreated;
  }
  ~Surface() {
    {
      // Leaving the list under the lock, before the pixels are freed, keeps Snapshot from reading
      // the guard bytes of freed memory.
      std::lock_guard<std::mutex> guard(StateLock());
      auto& list = LiveSurfaces();
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      --g_counts.liveSurfaces;
    }
    std::free(m_pixels);
  }

  // The flags are ignored and nothing waits: even with DDLOCK_WAIT a locked surface answers busy
  // at once. Invalid arguments are turned away before the fault count is touched, so they do not
  // use up a fault.
  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE) override {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    if (rect) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> guard(StateLock());
    if (Consume(g_faults.failLock)) return DDERR_SURFACEBUSY;
    if (m_locked) return DDERR_SURFACEBUSY;
    m_locked = true;
    ++g_counts.locks;
    // Wipes whatever the caller had in the description, so dwSize has to be written again.
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = sizeof(DDSURFACEDESC);
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
    desc->dwHeight = m_height;
    desc->dwWidth = m_width;
    desc->lPitch = m_pitch;
    desc->lpSurface = m_pixels;
    desc->ddpfPixelFormat = ArgbFormat();
    desc->ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    return DD_OK;
  }

  HRESULT Unlock(void*) override {
    std::lock_guard<std::mutex> guard(StateLock());
    // Tested before the fault, so unlocking an unlocked surface does not use up a failUnlock. When
    // the fault does strike, m_locked stays true and the caller can try again.
    if (!m_locked) return DDERR_NOTLOCKED;
    if (Consume(g_faults.failUnlock)) return DDERR_GENERIC;
    m_locked = false;
    ++g_counts.unlocks;
    return DD_OK;
  }

  static DDPIXELFORMAT ArgbFormat() {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS | DDPF_ALPHAPREMULT;
    f.dwRGBBitCount = 32;
    f.dwRBitMask = 0x00FF0000;
    f.dwGBitMask = 0x0000FF00;
    f.dwBBitMask = 0x000000FF;
    f.dwRGBAlphaBitMask = 0xFF000000;
    return f;
  }

  // Under StateLock().
  ddraw_test::SurfaceInfo Info() const {
    ddraw_test::SurfaceInfo info;
    info.width = m_width;
    info.height = m_height;
    info.pitch = m_pitch;
    info.locked = m_locked;
    // The outer condition ends the scan at the first damaged row; the break only leaves the inner
    // loop.
    for (DWORD y = 0; y < m_height && info.guardsIntact; ++y) {
      const uint8_t* pad = m_pixels + static_cast<ptrdiff_t>(y) * m_pitch + size_t{m_width} * 4;
      for (size_t i = 0; i < static_cast<size_t>(m_pitch) - size_t{m_width} * 4; ++i)
        if (pad[i] != kGuardByte) {
          info.guardsIntact = false;
          break;
        }
    }
    return info;
  }

 private:
  DWORD m_width;
  DWORD m_height;
  LONG m_pitch = 0;
  uint8_t* m_pixels = nullptr;
  bool m_locked = false;  // under StateLock()
};

class DirectDraw : public ComObjectRoot, public IDirectDraw {
 public:
  using Interfaces = InterfaceMap<IDirectDraw>;

  DirectDraw() {
    std::lock_guard<std::mutex> guard(StateLock());
    ++g_counts.liveObjects;
  }
  ~DirectDraw() {
    std::lock_guard<std::mutex> guard(StateLock());
    --g_counts.liveObjects;
  }

  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) override {
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    {
      // The lock covers only these two tests and is dropped before the Surface constructor takes
      // it again; holding it throughout would deadlock. A fault is used up here even if the
      // description is refused below.
      std::lock_guard<std::mutex> guard(StateLock());
      if (!m_levelSet) return DDERR_NOCOOPERATIVELEVELSET;
      if (Consume(g_faults.failCreateSurface)) return DDERR_OUTOFMEMORY;
    }
    const DWORD needed = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    if ((desc->dwFlags & needed) != needed) return DDERR_INVALIDPARAMS;
    // System memory is required and only DDSCAPS_OFFSCREENPLAIN may join it: 0x800 and 0x840 pass,
    // 0x40 alone does not.
    if (!(desc->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) ||
        (desc->ddsCaps.dwCaps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN)))
      return DDERR_INVALIDCAPS;
    if (desc->dwWidth < 1 || desc->dwWidth > kMaxSide || desc->dwHeight < 1 || desc->dwHeight > kMaxSide)
      return DDERR_INVALIDPARAMS;
    // Without this flag the format fields are not read. With it, the bit count and the four masks
    // must match; the format's own flags are not compared.
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
      const DDPIXELFORMAT& f = desc->ddpfPixelFormat;
      const DDPIXELFORMAT argb = Surface::ArgbFormat();
      if (f.dwRGBBitCount != 32 || f.dwRBitMask != argb.dwRBitMask || f.dwGBitMask != argb.dwGBitMask ||
          f.dwBBitMask != argb.dwBBitMask || f.dwRGBAlphaBitMask != argb.dwRGBAlphaBitMask)
        return DDERR_INVALIDPIXELFORMAT;
    }
    return HResultBarrier([&] {
      ComObject<Surface>* made = nullptr;
      HRESULT hr = ComObject<Surface>::CreateInstance(&made, desc->dwWidth, desc->dwHeight);
      if (FAILED(hr)) return hr;
      // This reference belongs to the caller.
      made->AddRef();
      *surface = made;
      return DD_OK;
    });
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    if (flags != DDSCL_NORMAL) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> guard(StateLock());
    // Comes before any change, so a failed call leaves an earlier successful level in force.
    if (Consume(g_faults.failCooperativeLevel)) return DDERR_GENERIC;
    m_levelSet = true;
    g_counts.cooperativeWindow = window;
    g_counts.cooperativeFlags = flags;
    return DD_OK;
  }

 private:
  bool m_levelSet = false;  // under StateLock()
};

}  // namespace

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** directDraw, IUnknown* outer) {
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (guid) return DDERR_INVALIDPARAMS;
  {
    // Released before CreateInstance, because the DirectDraw constructor takes the same lock.
    std::lock_guard<std::mutex> guard(StateLock());
    if (Consume(g_faults.failCreate)) return DDERR_GENERIC;
  }
  ComObject<DirectDraw>* made = nullptr;
  const HRESULT hr = ComObject<DirectDraw>::CreateInstance(&made);
  if (FAILED(hr)) return hr;
  made->AddRef();
  *directDraw = made;
  return DD_OK;
}

void RegisterDirectDrawModule() {
  static const BuiltInModuleEntry entries[] = {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)}};
  static std::once_flag once;
  std::call_once(once, [] { RegisterBuiltInModule(u"DDRAW.DLL", entries, 1); });
}

namespace ddraw_test {

// Copies the counters, then builds the surface list afresh; g_counts.surfaces itself is never
// filled. Every guard byte is checked with the lock held, so other calls wait meanwhile.
Record Snapshot() {
  std::lock_guard<std::mutex> guard(StateLock());
  Record r = g_counts;
  r.surfaces.clear();
  for (const Surface* s : LiveSurfaces()) r.surfaces.push_back(s->Info());
  return r;
}

void ResetCounters() {
  std::lock_guard<std::mutex> guard(StateLock());
  // The live counts are left alone because destructors still have to bring them back down.
  g_counts.surfacesCreated = g_counts.locks = g_counts.unlocks = 0;
  g_counts.cooperativeWindow = nullptr;
  g_counts.cooperativeFlags = 0;
}

void SetFaults(const Faults& faults) {
  std::lock_guard<std::mutex> guard(StateLock());
  g_faults = faults;
}

// Returns what is left, not what was set: after failLock = 2 and one failed Lock it reads 1.
Faults GetFaults() {
  std::lock_guard<std::mutex> guard(StateLock());
  return g_faults;
}

}  // namespace ddraw_test
