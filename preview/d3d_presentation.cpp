/*
 * Carries pictures from memory into a texture that can be drawn. Device creation comes first,
 * because the surface formats it finds usable decide the pixel format an upload writes.
 * UploadFrameToSurface converts a picture into an offscreen surface under the slot's write lock,
 * and GetDrawTexture copies the whole picture, or one field of it, into a render-target texture
 * under the read lock. The slot's fieldsLeft links the two: an upload sets it to 2 or 1, and the
 * draw side reads it to choose the field without lowering it.
 */
#include "preview/d3d_presentation.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include "convert/field_video_props.h"
#include "convert/sliced_conversion.h"
#include "core/media/video_format.h"
#include "platform/threads/event.h"
#include "platform/win.h"

namespace {

// Every preview makes its own Direct3D object, one at a time.
std::mutex& Direct3DCreationLock() {
  // Allocated once and not deleted, so the mutex stays valid for a thread that still uses it while
  // static objects are being destroyed.
  static auto* m = new std::mutex;
  return *m;
}

using Direct3DCreate9Proc = IDirect3D9* (*)(UINT);

template <class I>
void ReleaseAndNull(I*& p) {
  if (p) p->Release();
  p = nullptr;
}

class ReadLock {
 public:
  explicit ReadLock(CRWSynchroLiteRW& lock) : m_lock(lock) { m_lock.LockRead(true); }
  ~ReadLock() { m_lock.UnlockRead(); }

 private:
  CRWSynchroLiteRW& m_lock;
};

class WriteLock {
 public:
  explicit WriteLock(CRWSynchroLiteRW& lock) : m_lock(lock) { m_lock.LockWrite(true); }
  ~WriteLock() { m_lock.UnlockWrite(); }

 private:
  CRWSynchroLiteRW& m_lock;
};

// Gives a locked surface rectangle back when it goes, also when an exception passes.
class RectUnlock {
 public:
  explicit RectUnlock(IDirect3DSurface9* surface) : m_surface(surface) {}
  ~RectUnlock() { Unlock(); }
  RectUnlock(const RectUnlock&) = delete;
  RectUnlock& operator=(const RectUnlock&) = delete;
  // Clearing the pointer makes a second call do nothing, so an early Unlock followed by the
  // destructor unlocks once. No reference is held: the surface must outlive this object.
  void Unlock() {
    if (m_surface) m_surface->UnlockRect();
    m_surface = nullptr;
  }

 private:
  IDirect3DSurface9* m_surface;
};

bool HasFormat(const D3DDeviceState* state, D3DFORMAT format) {
  for (D3DFORMAT f : state->surfaceFormats) {
    // D3DFMT_UNKNOWN is zero and ends the list; entries after it are unused.
    if (f == D3DFMT_UNKNOWN) break;
    if (f == format) return true;
  }
  return false;
}

// One part of the picture (the whole, or one field) into the locked rows.
// wholePairs: an odd width of packed 4:2:2 is copied in whole pairs of
// pixels, so that the unpaired last pixel takes the chroma its pair holds
// after it.
HRESULT ConvertPart(PreviewSurface* slot, const uint8_t* source, const K_VID_PROPS& sourceProps, uint8_t* target,
                    const K_VID_PROPS& targetProps, bool wholePairs) {
  if (sourceProps.fccType == targetProps.fccType) {
    // A width of 5 is passed as 6 on both sides, so the third pair is copied complete. Only local
    // copies are widened; the caller's formats keep the true width.
    if (wholePairs && (sourceProps.nWidth & 1) && sourceProps.nWidth == targetProps.nWidth) {
      K_VID_PROPS from = sourceProps, to = targetProps;
      ++from.nWidth;
      ++to.nWidth;
      return RunSlicesOnThreadPool(source, target, &from, &to, 1);
    }
    return RunSlicesOnThreadPool(source, target, &sourceProps, &targetProps, 1);
  }
  const int64_t bytes = VideoImageBytes(&targetProps);
  if (bytes <= 0) return E_INVALIDARG;
  // The buffer only grows, so smaller pictures reuse it. A failed resize throws through the
  // caller's guards, which give the rectangle and the lock back.
  if (slot->staging.size() < static_cast<size_t>(bytes)) slot->staging.resize(static_cast<size_t>(bytes));
  const HRESULT hr = RunSlicesOnThreadPool(source, slot->staging.data(), &sourceProps, &targetProps, 1);
  if (FAILED(hr)) return hr;
  // One block copy is enough because the conversion into staging used targetProps too, so both
  // buffers share the same row layout.
  std::memcpy(target, slot->staging.data(), static_cast<size_t>(bytes));
  return hr;
}

// A packed 4:2:2 picture of odd width whose every row, the last one's
// unpaired pixel's pair included, lies in the frame's bytes. Its rows (and
// a surface's) are wide enough for the pair; only the frame's bytes may end
// inside the last one.
bool HoldsWholePairs(const K_VID_PROPS& props, int64_t pictureBytes) {
  if ((props.fccType != eZTCC_UYVY && props.fccType != eZTCC_YUY2) || !(props.nWidth & 1)) return false;
  const int64_t rows = std::abs(static_cast<int64_t>(props.nHeight));
  const int64_t step = props.nRowBytes != 0 ? std::abs(static_cast<int64_t>(props.nRowBytes))
                                            : RowBytesOfFourCC(props.fccType, props.nWidth);
  // Width 5 needs 3 pairs of 4 bytes, 12 in all. With 3 rows at a step of 16, the frame must hold
  // 2 * 16 + 12 = 44 bytes; with 42 the answer is false and the odd width is copied as it is.
  const int64_t pairs = (static_cast<int64_t>(props.nWidth) + 1) / 2 * 4;
  return rows > 0 && step >= pairs && (rows - 1) * step + pairs <= pictureBytes;
}

}  // namespace

// What was loaded before a failure stays in the state, so a second attempt with other flags reuses
// the library and the object. ReleaseDevice with all set frees them.
HRESULT CreateDeviceWithFlags(D3DDeviceState* state, UINT adapter, HWND focusWindow, DWORD flags, UINT interval) {
  if (state->pDevice) return S_FALSE;
  if (!state->pD3D) {
    if (!state->hLibrary) state->hLibrary = LoadLibraryW(u"D3D9.DLL");
    std::lock_guard<std::mutex> guard(Direct3DCreationLock());
    if (!state->pD3D) {
      auto create = reinterpret_cast<Direct3DCreate9Proc>(
          state->hLibrary ? GetProcAddress(state->hLibrary, "Direct3DCreate9") : nullptr);
      if (!create) return E_UNEXPECTED;
      state->pD3D = create(D3D_SDK_VERSION);
      if (!state->pD3D) return E_FAIL;
    }
  }
  D3DDISPLAYMODE mode{};
  HRESULT hr = state->pD3D->GetAdapterDisplayMode(adapter, &mode);
  if (FAILED(hr)) return hr;
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = mode.Width;
  params.BackBufferHeight = mode.Height;
  params.BackBufferFormat = mode.Format;
  params.BackBufferCount = 0;
  params.MultiSampleType = D3DMULTISAMPLE_NONE;
  params.SwapEffect = D3DSWAPEFFECT_COPY;
  params.hDeviceWindow = nullptr;
  params.Windowed = TRUE;
  params.EnableAutoDepthStencil = FALSE;
  params.Flags = D3DPRESENTFLAG_VIDEO;
  params.FullScreen_RefreshRateInHz = 0;
  params.PresentationInterval = interval;
  hr = state->pD3D->CreateDevice(adapter, D3DDEVTYPE_HAL, focusWindow, flags, &params, &state->pDevice);
  if (SUCCEEDED(hr)) {
    // Saved after the call because CreateDevice may adjust the structure, such as a back buffer
    // count of 0 becoming 1. DefaultFormat reads this copy, so it is meaningful only once a device
    // exists.
    state->params = params;
  } else {
    state->pDevice = nullptr;
  }
  return hr;
}

HRESULT CreateD3DDevice(D3DDeviceState* state, HWND window) {
  if (state->pDevice) return S_FALSE;
  HRESULT hr = CreateDeviceWithFlags(state, 0, window, kDeviceFlagsHardware, D3DPRESENT_INTERVAL_DEFAULT);
  if (FAILED(hr)) hr = CreateDeviceWithFlags(state, 0, window, kDeviceFlagsSoftware, D3DPRESENT_INTERVAL_DEFAULT);
  if (FAILED(hr)) return hr;
  // The list survives ReleaseDevice, so a later device skips the probing unless nothing was found
  // before. The four candidates leave room in the 16 entries for the terminating zero.
  if (state->surfaceFormats[0] == D3DFMT_UNKNOWN) {
    size_t n = 0;
    for (D3DFORMAT f : {D3DFMT_UYVY, D3DFMT_YUY2, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
      if (SUCCEEDED(CheckSurfaceFormat(state, f))) state->surfaceFormats[n++] = f;
  }
  return hr;
}

HRESULT CheckSurfaceFormat(D3DDeviceState* state, D3DFORMAT format) {
  if (!state->pD3D || !state->pDevice) return E_UNEXPECTED;
  const D3DFORMAT back = state->DefaultFormat();
  // Holding a surface of the format is not enough: GetDrawTexture stretches it into a texture of
  // the back-buffer format, so the adapter must also convert between the two. Both checks ask
  // adapter 0, the one CreateD3DDevice opens.
  HRESULT hr = state->pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, back, 0, D3DRTYPE_SURFACE, format);
  if (SUCCEEDED(hr)) hr = state->pD3D->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, format, back);
  return hr;
}

// The order matters: the device and the object run code from the library, so it is freed last.
// Zeroed params make DefaultFormat return D3DFMT_UNKNOWN until the next device.
void ReleaseDevice(D3DDeviceState* state, bool all) {
  ReleaseAndNull(state->pDevice);
  if (all) {
    ReleaseAndNull(state->pD3D);
    if (state->hLibrary) FreeLibrary(state->hLibrary);
    state->hLibrary = nullptr;
  }
  state->params = {};
}

HRESULT ResetDevice(D3DDeviceState* state) {
  if (!state->pDevice) return E_UNEXPECTED;
  // Reset may write to the structure, so it gets a copy and the stored parameters stay as created.
  // The video surface and the texture live in D3DPOOL_DEFAULT and must be released before this, or
  // Reset fails.
  D3DPRESENT_PARAMETERS params = state->params;
  return state->pDevice->Reset(&params);
}

D3DFORMAT SurfaceFormatFor(const D3DDeviceState* state, eZTCC fcc) {
  if (fcc == eZTCC_Default) return state->DefaultFormat();
  D3DFORMAT mapped = D3DFMT_X8R8G8B8;
  if (fcc == eZTCC_HDYC || fcc == eZTCC_UYVY)
    mapped = D3DFMT_UYVY;
  else if (fcc == eZTCC_YUY2)
    mapped = D3DFMT_YUY2;
  else if (fcc == eZTCC_RGB24)
    mapped = D3DFMT_R8G8B8;
  // With YUY2 missing from the probed list and an X8R8G8B8 desktop, a YUY2 picture gets an
  // X8R8G8B8 surface, and its upload converts to RGB32.
  return HasFormat(state, mapped) ? mapped : state->DefaultFormat();
}

eZTCC PixelFormatOfSurface(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
      return eZTCC_RGB24;
    case D3DFMT_YUY2:
      return eZTCC_YUY2;
    case D3DFMT_UYVY:
      return eZTCC_UYVY;
    default:
      return eZTCC_RGB32;
  }
}

eZTCC UploadPixelFormatFor(const D3DDeviceState* state, eZTCC fcc) {
  return PixelFormatOfSurface(SurfaceFormatFor(state, fcc));
}

// The entries are stored one by one, so a reader on another thread may meet new values beside old
// ones; each lookup depends on a single entry.
void UploadFormats::Publish(const D3DDeviceState* state) {
  for (size_t i = 0; i < std::size(kDisplayFormats); ++i)
    m_formats[i].store(static_cast<int32_t>(UploadPixelFormatFor(state, kDisplayFormats[i])),
                       std::memory_order_release);
}

eZTCC UploadFormats::For(eZTCC display) const {
  for (size_t i = 0; i < std::size(kDisplayFormats); ++i)
    if (kDisplayFormats[i] == display) return static_cast<eZTCC>(m_formats[i].load(std::memory_order_acquire));
  // Also the answer for a format outside the table, so a caller can't tell that case from a device
  // not opened yet.
  return static_cast<eZTCC>(0);
}

// The zeroed desc matches no picture, so the next upload creates a new surface. The staging buffer
// and the conversion count are kept.
void FrameSlotReset(PreviewSurface* slot) {
  WriteLock lock(slot->lock);
  slot->fieldsLeft.store(0);
  ReleaseAndNull(slot->surface);
  slot->props = {};
  slot->time = {};
  slot->desc = {};
}

void ResetTexture(PreviewTexture* texture) {
  ReleaseAndNull(texture->texture);
  texture->desc = {};
  FrameSlotReset(&texture->surface);
}

// Called with the slot's write lock held. S_FALSE means the present surface fits and is reused.
// Otherwise the old one is released before anything can fail, so after an error the slot has no
// surface and GetDrawTexture returns null.
HRESULT EnsureSurface(PreviewSurface* slot, D3DDeviceState* state, const K_VID_PROPS& props) {
  const D3DFORMAT format = SurfaceFormatFor(state, props.fccType);
  const UINT width = static_cast<UINT>(props.nWidth);
  const UINT height = static_cast<UINT>(std::abs(props.nHeight));
  if (slot->surface && slot->desc.Width == width && slot->desc.Height == height && slot->desc.Format == format)
    return S_FALSE;
  ReleaseAndNull(slot->surface);
  slot->desc = {};
  if (!state->pDevice) return E_UNEXPECTED;
  if (props.nWidth <= 0 || props.nHeight == 0) return E_INVALIDARG;
  HRESULT hr =
      state->pDevice->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_DEFAULT, &slot->surface, nullptr);
  if (FAILED(hr)) {
    slot->surface = nullptr;
    return hr;
  }
  slot->surface->GetDesc(&slot->desc);
  return S_OK;
}

HRESULT UploadFrameToSurface(PreviewSurface* slot, D3DDeviceState* state, const K_AV_PROPS& avProps,
                             const uint8_t* picture, int64_t pictureBytes, const K_TIME& time, int32_t retries,
                             HANDLE event) {
  if (!picture) return E_POINTER;
  try {
    WriteLock lock(slot->lock);
    const K_VID_PROPS& props = avProps.vidProps;
    HRESULT hr = EnsureSurface(slot, state, props);
    if (FAILED(hr)) return hr;
    DWORD flags = D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    if (retries >= 0) flags |= D3DLOCK_DONOTWAIT;
    D3DLOCKED_RECT locked{};
    hr = slot->surface->LockRect(&locked, nullptr, flags);
    // With retries of 3 there are up to four attempts and three sleeps; with 0 there is a single
    // attempt. The slot's write lock is held throughout, so PictureFormatOf on another thread
    // waits as well.
    for (int32_t left = retries; hr == D3DERR_WASSTILLDRAWING && left > 0; --left) {
      Sleep(1);
      hr = slot->surface->LockRect(&locked, nullptr, flags);
    }
    if (FAILED(hr)) return hr;
    // Declared after the write lock, hence destroyed before it: the surface is unlocked while the
    // slot is still held, on early exits too.
    RectUnlock unlock(slot->surface);

    K_VID_PROPS target{};
    target.fccType = PixelFormatOfSurface(slot->desc.Format);
    target.nWidth = static_cast<int32_t>(slot->desc.Width);
    // Surface rows run downwards from pBits, which the negative height expresses.
    target.nHeight = -static_cast<int32_t>(slot->desc.Height);
    target.nRowBytes = locked.Pitch;
    K_VID_PROPS source = props;
    // Renamed before the calls below, so that HDYC on a UYVY surface is copied rather than
    // converted, can qualify for whole pairs and isn't counted as a conversion. The slot's props
    // still record HDYC.
    if (source.fccType == eZTCC_HDYC) source.fccType = eZTCC_UYVY;
    const bool wholePairs = HoldsWholePairs(source, pictureBytes);
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    const bool interlaced = VideoFieldOrder(&props) != 0;
    if (!interlaced) {
      target.eInterlace = source.eInterlace;
      hr = ConvertPart(slot, picture, source, bits, target, wholePairs);
    } else {
      // The fields in time order, stacked: the first from the top, each in
      // as many rows as it holds (of an odd height, the field of display
      // row 0 holds one more).
      uint8_t* to = bits;
      for (int32_t field = 0; field < 2 && SUCCEEDED(hr); ++field) {
        auto* from = const_cast<uint8_t*>(picture);
        const K_VID_PROPS fieldSource = FieldVideoProps(source, field, &from);
        const int32_t fieldRows = std::abs(fieldSource.nHeight);
        // The other field of a one-row picture has no rows.
        if (fieldRows == 0) continue;
        K_VID_PROPS fieldTarget = target;
        // Of 5 rows, a first field with 3 fills surface rows 0 to 2, and the second starts 3
        // pitches down with 2 rows. GetDrawTexture relies on this split.
        fieldTarget.nHeight = -fieldRows;
        fieldTarget.eInterlace = fieldSource.eInterlace;
        hr = ConvertPart(slot, from, fieldSource, to, fieldTarget, wholePairs);
        to += static_cast<ptrdiff_t>(fieldRows) * static_cast<ptrdiff_t>(locked.Pitch);
      }
    }
    if (SUCCEEDED(hr)) {
      // The caller's format is stored, not the surface's, and only once the pixels are written. A
      // thread woken by the event still waits in PictureFormatOf until the write lock is released.
      slot->props = props;
      slot->time = time;
      if (event) SetEvent(event);
    }
    unlock.Unlock();
    if (FAILED(hr)) return hr;
    if (source.fccType != target.fccType) slot->conversions.fetch_add(1);
    slot->fieldsLeft.store(interlaced ? 2 : 1);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

IDirect3DTexture9* GetDrawTexture(PreviewTexture* texture, D3DDeviceState* state, K_VID_PROPS* propsOut,
                                  K_TIME* timeOut, int32_t* fieldOut) {
  PreviewSurface& slot = texture->surface;
  D3DSURFACE_DESC desc{};
  K_VID_PROPS props{};
  {
    // Held just long enough to copy the format, so the texture can be created without the lock.
    // The surface is therefore tested again when the lock is retaken for the copy.
    ReadLock lock(slot.lock);
    if (!slot.surface) return nullptr;
    desc = slot.desc;
    props = slot.props;
  }
  if (!state->pDevice) return nullptr;
  const bool interlaced = VideoFieldOrder(&props) != 0;
  const UINT width = desc.Width;
  // Of an odd height, the rows of the larger field: both fields are drawn
  // from one texture size, at one scale.
  const UINT height = interlaced ? desc.Height - desc.Height / 2 : desc.Height;
  // Only the size is compared. The texture belongs to the device that made it, so ResetTexture has
  // to run before that device is replaced.
  if (!texture->texture || texture->desc.Width != width || texture->desc.Height != height) {
    ReleaseAndNull(texture->texture);
    texture->desc = {};
    // StretchRect writes into a texture only when it was created as a render target.
    if (FAILED(state->pDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, state->DefaultFormat(),
                                             D3DPOOL_DEFAULT, &texture->texture, nullptr))) {
      texture->texture = nullptr;
      return nullptr;
    }
    texture->texture->GetLevelDesc(0, &texture->desc);
  }
  // CopyFieldToTexture
  K_TIME time{};
  int32_t field = -1;
  {
    ReadLock lock(slot.lock);
    if (!slot.surface) return nullptr;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(texture->texture->GetSurfaceLevel(0, &level)) || !level) return nullptr;
    // Any value but 2 selects the second field, 0 included, so further draws repeat that field
    // until the next upload.
    const bool twoLeft = slot.fieldsLeft.load() == 2;
    HRESULT hr = S_OK;
    if (!interlaced) {
      const RECT source{0, 0, static_cast<LONG>(slot.desc.Width), static_cast<LONG>(slot.desc.Height)};
      hr = state->pDevice->StretchRect(slot.surface, &source, level, nullptr, D3DTEXF_NONE);
    } else {
      // The upload's stacking: the first field in time in the upper rows.
      const LONG rows = std::abs(slot.props.nHeight);
      // The split comes from the same FieldVideoProps as in the upload, so both agree on odd
      // heights: with 5 rows and an upper part of 3, the fields are rows 0 to 2 and 3 to 4.
      const LONG upper = std::abs(FieldVideoProps(slot.props, 0, nullptr).nHeight);
      const LONG w = slot.props.nWidth;
      RECT source = twoLeft ? RECT{0, 0, w, upper} : RECT{0, upper, w, rows};
      // A one-row picture's row serves as both fields.
      if (source.top == source.bottom) source = twoLeft ? RECT{0, upper, w, rows} : RECT{0, 0, w, upper};
      const LONG own = source.bottom - source.top;
      const RECT target{0, 0, w, own};
      hr = state->pDevice->StretchRect(slot.surface, &source, level, &target, D3DTEXF_NONE);
      // The smaller field's last row once more in the texture's last row,
      // so that no row of the other field or of a former picture shows.
      if (SUCCEEDED(hr) && own < static_cast<LONG>(texture->desc.Height)) {
        // In that example the second field has 2 rows for a texture of 3, so surface row 4 is
        // repeated in texture row 2. One row suffices, since the fields differ by at most one.
        const RECT lastRow{0, source.bottom - 1, w, source.bottom}, below{0, own, w, own + 1};
        hr = state->pDevice->StretchRect(slot.surface, &lastRow, level, &below, D3DTEXF_NONE);
      }
    }
    // GetSurfaceLevel added a reference; it is dropped before the result is tested, so the failure
    // path gives it back too.
    level->Release();
    if (FAILED(hr)) return nullptr;
    time = slot.time;
    if (interlaced) {
      // Each field gets half of the frame's time: a frame from 0 to 400 gives 0 to 200 for the
      // first and 200 to 400 for the second.
      const int64_t middle = (slot.time.rtStartTime + slot.time.rtEndTime) / 2;
      if (twoLeft)
        time.rtEndTime = middle;
      else
        time.rtStartTime = middle;
      field = twoLeft ? 0 : 1;
    }
  }
  if (propsOut) *propsOut = props;
  if (timeOut) *timeOut = time;
  if (fieldOut) *fieldOut = field;
  // The pointer is borrowed from the PreviewTexture: ResetTexture, or a later call that needs
  // another size, releases it.
  return texture->texture;
}

// The copy is made before the lock is released, so a caller on another thread gets one consistent
// format, not a mix of two uploads. It has the full frame height for interlaced pictures too.
K_VID_PROPS PictureFormatOf(PreviewSurface* slot) {
  ReadLock lock(slot->lock);
  return slot->props;
}
