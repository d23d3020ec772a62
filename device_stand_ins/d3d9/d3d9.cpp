#include "device_stand_ins/d3d9/d3d9.h"

#include <emmintrin.h>
#include <tmmintrin.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/com/object_base.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

// One lock for every object: devices are made for multithreaded use, and a
// surface may be filled on one thread while another draws from it.
std::recursive_mutex& Lock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

d3d9_test::Faults g_faults;
d3d9_test::DeviceRecord g_record;
uint64_t g_lastDevice = 0;
uint64_t g_nextDevice = 1;

// A back buffer and what is known of its pixels: outside `dirty` every one
// holds `fill` (the last clear's colour, black in a new buffer). When a
// write moves to another buffer, only where the two may differ is copied.
struct BackBuffer {
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  uint32_t fill = 0;
  RECT dirty{};  // empty: every pixel is `fill`
};

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The smallest rectangle holding both.
RECT Bound(const RECT& a, const RECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The pixels of `area` that lie outside `hole`, from one buffer of a size
// into another.
void CopyAround(const uint32_t* from, uint32_t* to, int32_t width, const RECT& area, const RECT& hole) {
  const size_t w = static_cast<size_t>(width);
  auto span = [&](int32_t y, int32_t x0, int32_t x1) {
    if (x0 < x1)
      std::memcpy(to + static_cast<size_t>(y) * w + x0, from + static_cast<size_t>(y) * w + x0,
                  static_cast<size_t>(x1 - x0) * 4);
  };
  for (int32_t y = area.top; y < area.bottom; ++y) {
    if (y < hole.top || y >= hole.bottom) {
      span(y, area.left, area.right);
    } else {
      span(y, area.left, std::min(area.right, hole.left));
      span(y, std::max(area.left, hole.right), area.right);
    }
  }
}

// One Present as the test hooks see it; the picture is shared between the
// log, the last picture of its window and the window it was handed to.
struct Shown {
  HWND window = nullptr;
  uint64_t index = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::shared_ptr<const BackBuffer> buffer;

  d3d9_test::Presented ToPresented() const {
    d3d9_test::Presented p;
    p.window = window;
    p.index = index;
    p.image.width = width;
    p.image.height = height;
    if (buffer) p.image.pixels = buffer->pixels;
    return p;
  }
};

struct PresentState {
  uint64_t count = 0;
  std::deque<Shown> log;
  std::vector<Shown> last;  // one per window
  std::vector<std::pair<HWND, uint64_t>> counts;
  std::shared_ptr<BackBuffer> spare;
};
PresentState g_presents;
// The pictures the log keeps: the buffer of the one before them is the next
// draw's, so a few buffers take turns and stay in the cache.
constexpr size_t kImagesKept = 4;
constexpr size_t kLogKept = 4096;
// The windows whose last picture is kept: a host that makes one window
// after another (a preview each) would otherwise keep a picture of every
// window it ever had.
constexpr size_t kWindowsKept = 16;
constexpr UINT kLargestSide = 16384;

// Takes one from a fault count; true when the call is to fail.
bool Consume(int& count) {
  if (count <= 0) return false;
  --count;
  return true;
}

bool IsRgb32(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }
bool IsYuv(D3DFORMAT f) { return f == D3DFMT_UYVY || f == D3DFMT_YUY2; }

// One reference for the creator; QueryInterface answers IUnknown only.
template <class I>
class ComBase : public ComHeapObject<ComBase<I>, I, InterfaceMap<IdentityOnly<I>>> {};

class Surface final : public ComBase<IDirect3DSurface9> {
 public:
  Surface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool) {
    desc_ = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    const size_t row = IsYuv(format) ? (static_cast<size_t>(width) + 1) / 2 * 4 : static_cast<size_t>(width) * 4;
    // Rows are wider than the picture, as a driver's would be.
    pitch_ = static_cast<INT>(((row + 63) & ~static_cast<size_t>(63)) + 64);
    bits_.assign(static_cast<size_t>(pitch_) * height, 0);
  }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
  }
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!locked || locked_) return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_DONOTWAIT) && Consume(g_faults.stillDrawingLocks)) return D3DERR_WASSTILLDRAWING;
    if (Consume(g_faults.failLock)) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
      if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(desc_.Width) ||
          rect->bottom > static_cast<LONG>(desc_.Height) || rect->left >= rect->right || rect->top >= rect->bottom)
        return D3DERR_INVALIDCALL;
      offset =
          static_cast<size_t>(rect->top) * pitch_ + static_cast<size_t>(rect->left) * (IsYuv(desc_.Format) ? 2 : 4);
    }
    locked->Pitch = pitch_;
    locked->pBits = bits_.data() + offset;
    locked_ = true;
    return S_OK;
  }
  HRESULT UnlockRect() override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return S_OK;
  }

  const D3DSURFACE_DESC& Desc() const { return desc_; }
  INT Pitch() const { return pitch_; }
  uint8_t* Row(LONG y) { return bits_.data() + static_cast<ptrdiff_t>(y) * pitch_; }

 private:
  D3DSURFACE_DESC desc_{};
  INT pitch_ = 0;
  std::vector<uint8_t> bits_;
  bool locked_ = false;
};

class Texture final : public ComBase<IDirect3DTexture9> {
 public:
  Texture(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool)
      : level_(new Surface(width, height, format, usage, pool)) {}
  ~Texture() override { level_->Release(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level != 0) return D3DERR_INVALIDCALL;
    return level_->GetDesc(desc);
  }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level != 0) return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failGetSurfaceLevel)) return D3DERR_NOTAVAILABLE;
    level_->AddRef();
    *surface = level_;
    return S_OK;
  }
  Surface* Level() { return level_; }

 private:
  Surface* level_;
};

class VertexBuffer final : public ComBase<IDirect3DVertexBuffer9> {
 public:
  explicit VertexBuffer(UINT length) : bytes_(length, 0) {}
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
    std::lock_guard<std::recursive_mutex> guard(::Lock());
    if (!data || locked_) return D3DERR_INVALIDCALL;
    if (size == 0) size = static_cast<UINT>(bytes_.size()) - std::min<UINT>(offset, static_cast<UINT>(bytes_.size()));
    if (static_cast<size_t>(offset) + size > bytes_.size()) return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    locked_ = true;
    return S_OK;
  }
  HRESULT Unlock() override {
    std::lock_guard<std::recursive_mutex> guard(::Lock());
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return S_OK;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  bool locked_ = false;
};

struct Vertex {
  float x, y, z, u, v;
};

std::atomic<bool> g_ssse3Filtering{true};

// The linear filter's SSSE3 kernels run where the processor has SSSE3; they
// give the SSE2 kernels' bytes.
bool UseSsse3Filtering() {
  static const bool present = __builtin_cpu_supports("ssse3");
  return present && g_ssse3Filtering.load(std::memory_order_relaxed);
}

std::atomic<int> g_tickMode{static_cast<int>(d3d9_test::DisplayTick::ByBackend)};

void SleepUntilNextTick() {
  // The display refreshes at 60 Hz: a picture is put at the next refresh.
  constexpr int64_t kTick = 1'000'000'000 / 60;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t ns = static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  const int64_t next = (ns / kTick + 1) * kTick;
  timespec due{static_cast<time_t>(next / 1'000'000'000), static_cast<long>(next % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}

// A presented picture shows at the display's next refresh: the X11
// display's, or a 60 Hz refresh chosen for the memory display.
void WaitForDisplayTick() {
  const auto mode = static_cast<d3d9_test::DisplayTick>(g_tickMode.load());
  if (mode == d3d9_test::DisplayTick::Always60Hz ||
      (mode == d3d9_test::DisplayTick::ByBackend && std::strcmp(WindowBackendName(), "x11") == 0))
    SleepUntilNextTick();
}

class Device final : public ComBase<IDirect3DDevice9> {
 public:
  Device(HWND window, DWORD flags, const D3DPRESENT_PARAMETERS& params)
      : window_(window), flags_(flags), params_(params), id_(g_nextDevice++) {}
  ~Device() override {
    if (texture_) texture_->Release();
    if (stream_) stream_->Release();
  }

  HRESULT TestCooperativeLevel() override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (Consume(g_faults.lostChecks)) return D3DERR_DEVICELOST;
    if (g_faults.notReset) return D3DERR_DEVICENOTRESET;
    return S_OK;
  }

  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!params) return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failReset)) return D3DERR_NOTAVAILABLE;
    g_faults.notReset = false;
    params_ = *params;
    back_ = std::make_shared<BackBuffer>();
    bbWidth_ = bbHeight_ = 0;
    renderStates_.clear();
    samplerStates_.clear();
    stageStates_.clear();
    if (Record()) {
      ++g_record.resets;
      g_record.renderStates.clear();
      g_record.samplerStates.clear();
      g_record.textureStageStates.clear();
    }
    return S_OK;
  }

  HRESULT Present(const RECT*, const RECT*, HWND overrideWindow, const RGNDATA*) override {
    Shown shown;
    int delay = 0;
    {
      std::lock_guard<std::recursive_mutex> guard(Lock());
      if (inScene_) return D3DERR_INVALIDCALL;
      if (g_faults.lostChecks > 0 || g_faults.notReset) return D3DERR_DEVICELOST;
      EnsureBackBuffer();
      shown.window = overrideWindow ? overrideWindow : window_;
      shown.index = ++g_presents.count;
      shown.width = bbWidth_;
      shown.height = bbHeight_;
      // The back buffer itself, its X bytes already 0: the next write to
      // it moves to another buffer (WritableBackBuffer).
      shown.buffer = back_;
      g_presents.log.push_back(shown);
      if (g_presents.log.size() > kImagesKept) {
        // A picture nobody holds any more is the next one's buffer.
        auto& old = g_presents.log[g_presents.log.size() - kImagesKept - 1].buffer;
        if (old && old.use_count() == 1) g_presents.spare = std::const_pointer_cast<BackBuffer>(old);
        old.reset();
      }
      if (g_presents.log.size() > kLogKept) g_presents.log.pop_front();
      auto counted = std::find_if(g_presents.counts.begin(), g_presents.counts.end(),
                                  [&](const auto& c) { return c.first == shown.window; });
      if (counted == g_presents.counts.end())
        g_presents.counts.emplace_back(shown.window, 1);
      else
        ++counted->second;
      auto it = std::find_if(g_presents.last.begin(), g_presents.last.end(),
                             [&](const Shown& p) { return p.window == shown.window; });
      if (it == g_presents.last.end())
        g_presents.last.push_back(shown);
      else
        *it = shown;
      if (g_presents.last.size() > kWindowsKept) {
        // The window presented to longest ago goes; its count stays.
        g_presents.last.erase(std::min_element(g_presents.last.begin(), g_presents.last.end(),
                                               [](const Shown& a, const Shown& b) { return a.index < b.index; }));
      }
      delay = g_faults.presentDelayMs;
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (shown.width > 0 && shown.height > 0) {
      WaitForDisplayTick();
      // Handed over, not lent: no write reaches a buffer the window holds.
      std::shared_ptr<const std::vector<uint32_t>> pixels(shown.buffer, &shown.buffer->pixels);
      PutWindowImageShared(shown.window, std::move(pixels), shown.width, shown.height);
    }
    return S_OK;
  }

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE*) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide || levels > 1 ||
        !(usage & D3DUSAGE_RENDERTARGET) || !IsRgb32(format) || pool != D3DPOOL_DEFAULT)
      return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failTexture)) return D3DERR_OUTOFVIDEOMEMORY;
    try {
      *texture = new Texture(width, height, format, usage, pool);
    } catch (const std::bad_alloc&) {
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    return S_OK;
  }

  HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9** buffer, HANDLE*) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > (1u << 24)) return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failVertexBuffer)) return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new VertexBuffer(length);
    return S_OK;
  }

  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,
                      D3DTEXTUREFILTERTYPE) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    auto* src = static_cast<Surface*>(source);
    auto* dst = static_cast<Surface*>(dest);
    if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
    const RECT whole[2] = {{0, 0, static_cast<LONG>(src->Desc().Width), static_cast<LONG>(src->Desc().Height)},
                           {0, 0, static_cast<LONG>(dst->Desc().Width), static_cast<LONG>(dst->Desc().Height)}};
    const RECT s = sourceRect ? *sourceRect : whole[0];
    const RECT d = destRect ? *destRect : whole[1];
    auto inside = [](const RECT& r, const RECT& bounds) {
      return r.left >= 0 && r.top >= 0 && r.right <= bounds.right && r.bottom <= bounds.bottom && r.left < r.right &&
             r.top < r.bottom;
    };
    // Only unscaled copies into render targets: the preview never scales here.
    if (!inside(s, whole[0]) || !inside(d, whole[1]) || s.right - s.left != d.right - d.left ||
        s.bottom - s.top != d.bottom - d.top || !(dst->Desc().Usage & D3DUSAGE_RENDERTARGET) ||
        !IsRgb32(dst->Desc().Format))
      return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failStretchRect)) return D3DERR_INVALIDCALL;
    const int32_t w = s.right - s.left, h = s.bottom - s.top;
    uint8_t* out = dst->Row(d.top) + static_cast<ptrdiff_t>(d.left) * 4;
    const D3DFORMAT format = src->Desc().Format;
    if (IsYuv(format)) {
      if (g_faults.noYuvConversion || (s.left & 1)) return D3DERR_INVALIDCALL;
      const uint8_t* in = src->Row(s.top) + static_cast<ptrdiff_t>(s.left) * 2;
      const PrimitiveStatus status = format == D3DFMT_UYVY
                                         ? ConvertUyvyToRgb32(in, src->Pitch(), out, dst->Pitch(), w, h, 0xFF)
                                         : ConvertYuy2ToRgb32(in, src->Pitch(), out, dst->Pitch(), w, h, 0xFF);
      return status < 0 ? D3DERR_INVALIDCALL : S_OK;
    }
    if (!IsRgb32(format)) return D3DERR_INVALIDCALL;
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(dst->Row(d.top + y) + static_cast<ptrdiff_t>(d.left) * 4,
                  src->Row(s.top + y) + static_cast<ptrdiff_t>(s.left) * 4, static_cast<size_t>(w) * 4);
    return S_OK;
  }

  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE*) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return D3DERR_INVALIDCALL;
    if (!IsRgb32(format) && !(IsYuv(format) && !g_faults.noYuvConversion)) return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failSurface)) return D3DERR_OUTOFVIDEOMEMORY;
    try {
      *surface = new Surface(width, height, format, 0, pool);
    } catch (const std::bad_alloc&) {
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    return S_OK;
  }

  HRESULT BeginScene() override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    EnsureBackBuffer();
    return S_OK;
  }

  HRESULT EndScene() override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return S_OK;
  }

  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, DWORD color, float, DWORD) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (count != 0 || rects) return D3DERR_INVALIDCALL;  // the whole target only
    EnsureBackBuffer();
    if (flags & D3DCLEAR_TARGET) {
      uint32_t* pixels = WritableBackBuffer(0, 0, bbWidth_, bbHeight_);
      std::fill(pixels, pixels + back_->pixels.size(), color & 0x00FFFFFFu);
      back_->fill = color & 0x00FFFFFFu;
      back_->dirty = RECT{};
    }
    if (Record()) ++g_record.clears;
    return S_OK;
  }

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    renderStates_[state] = value;
    if (Record()) g_record.renderStates[state] = value;
    return S_OK;
  }

  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (stage != 0) return D3DERR_INVALIDCALL;
    if (texture) texture->AddRef();
    if (texture_) texture_->Release();
    texture_ = static_cast<Texture*>(texture);
    return S_OK;
  }

  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (stage != 0) return D3DERR_INVALIDCALL;
    stageStates_[type] = value;
    if (Record()) g_record.textureStageStates[type] = value;
    return S_OK;
  }

  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (sampler != 0) return D3DERR_INVALIDCALL;
    samplerStates_[type] = value;
    if (Record()) g_record.samplerStates[type] = value;
    return S_OK;
  }

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!stream_) return D3DERR_INVALIDCALL;
    const size_t begin = static_cast<size_t>(streamOffset_) + static_cast<size_t>(startVertex) * streamStride_;
    if (begin + static_cast<size_t>(streamStride_) * 4 > stream_->Bytes().size()) return D3DERR_INVALIDCALL;
    return Draw(type, primitiveCount, stream_->Bytes().data() + begin, streamStride_);
  }

  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!vertices) return D3DERR_INVALIDCALL;
    return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride);
  }

  HRESULT SetFVF(DWORD fvf) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    fvf_ = fvf;
    return S_OK;
  }

  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (stream != 0) return D3DERR_INVALIDCALL;
    if (buffer) buffer->AddRef();
    if (stream_) stream_->Release();
    stream_ = static_cast<VertexBuffer*>(buffer);
    streamOffset_ = offset;
    streamStride_ = stride;
    return S_OK;
  }

  uint64_t Id() const { return id_; }

 private:
  bool Record() const { return id_ == g_lastDevice; }

  // The back buffer follows the window's client size; a new one is black.
  // Its X bytes are kept 0, as Present shows them.
  void EnsureBackBuffer() {
    RECT client{};
    if (!GetClientRect(window_, &client)) return;
    const int32_t w = std::clamp<int32_t>(client.right, 0, static_cast<int32_t>(kLargestSide));
    const int32_t h = std::clamp<int32_t>(client.bottom, 0, static_cast<int32_t>(kLargestSide));
    if (w == bbWidth_ && h == bbHeight_) return;
    bbWidth_ = w;
    bbHeight_ = h;
    auto made = std::make_shared<BackBuffer>();
    made->pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    made->width = w;
    made->height = h;
    back_ = std::move(made);
  }

  // The back buffer for a write of the rectangle [x0, x1) x [y0, y1), which
  // the caller covers whole. While presented pictures share it, the write
  // goes to another buffer, which takes over the pixels outside the
  // rectangle: all of them into a buffer of unknown content, else only
  // those either buffer holds apart from their common fill (the letterbox
  // of a picture drawn again in the same place needs no copy).
  uint32_t* WritableBackBuffer(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const RECT written{x0, y0, x1, y1};
    if (back_.use_count() == 1 || back_->pixels.empty()) {
      back_->dirty = Bound(back_->dirty, written);
      return back_->pixels.data();
    }
    std::shared_ptr<BackBuffer> fresh = std::move(g_presents.spare);
    if (!fresh || fresh.use_count() != 1) fresh = std::make_shared<BackBuffer>();
    const BackBuffer& back = *back_;
    RECT differ{0, 0, back.width, back.height};
    if (fresh->width == back.width && fresh->height == back.height && fresh->fill == back.fill &&
        fresh->pixels.size() == back.pixels.size())
      differ = Bound(fresh->dirty, back.dirty);
    fresh->pixels.resize(back.pixels.size());
    CopyAround(back.pixels.data(), fresh->pixels.data(), back.width, differ, written);
    fresh->width = back.width;
    fresh->height = back.height;
    fresh->fill = back.fill;
    fresh->dirty = Bound(back.dirty, written);
    back_ = std::move(fresh);
    return back_->pixels.data();
  }

  DWORD Filter(D3DSAMPLERSTATETYPE which) const {
    auto it = samplerStates_.find(which);
    return it == samplerStates_.end() ? D3DTEXF_POINT : it->second;
  }

  // One axis-aligned textured quad as a fan: (x0,y0) (x1,y0) (x1,y1) (x0,y1)
  // with u and v that follow x and y. Pixels whose centres lie inside are
  // drawn, sampled at their centres, clamped to the texture.
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* data, UINT stride) {
    if (!inScene_ || type != D3DPT_TRIANGLEFAN || primitiveCount != 2 || fvf_ != (D3DFVF_XYZ | D3DFVF_TEX1) ||
        stride != sizeof(Vertex))
      return D3DERR_INVALIDCALL;
    Vertex q[4];
    std::memcpy(q, data, sizeof(q));
    if (q[0].y != q[1].y || q[1].x != q[2].x || q[2].y != q[3].y || q[3].x != q[0].x || q[0].v != q[1].v ||
        q[1].u != q[2].u || q[2].v != q[3].v || q[3].u != q[0].u)
      return D3DERR_INVALIDCALL;
    if (Record()) ++g_record.draws;
    if (!texture_ || bbWidth_ == 0 || bbHeight_ == 0) return S_OK;
    Surface* tex = texture_->Level();
    const int32_t tw = static_cast<int32_t>(tex->Desc().Width), th = static_cast<int32_t>(tex->Desc().Height);
    const double W = bbWidth_, H = bbHeight_;
    // Screen positions of the quad's edges: x from -1 (left) to 1, y from 1 (top) to -1.
    const double xa = (static_cast<double>(q[0].x) + 1.0) * W / 2.0, xb = (static_cast<double>(q[1].x) + 1.0) * W / 2.0;
    const double ya = (1.0 - static_cast<double>(q[0].y)) * H / 2.0, yb = (1.0 - static_cast<double>(q[2].y)) * H / 2.0;
    if (xa == xb || ya == yb) return S_OK;
    const double ua = q[0].u, ub = q[1].u, va = q[0].v, vb = q[2].v;
    const double texelsPerPixel = std::max(std::abs((ub - ua) * tw / (xb - xa)), std::abs((vb - va) * th / (yb - ya)));
    const bool linear = Filter(texelsPerPixel > 1.0 ? D3DSAMP_MINFILTER : D3DSAMP_MAGFILTER) == D3DTEXF_LINEAR;
    const double left = std::min(xa, xb), right = std::max(xa, xb), top = std::min(ya, yb), bottom = std::max(ya, yb);
    const int32_t px0 = std::max<int32_t>(0, static_cast<int32_t>(std::ceil(left - 0.5)));
    const int32_t px1 = std::min<int32_t>(bbWidth_, static_cast<int32_t>(std::ceil(right - 0.5)));
    const int32_t py0 = std::max<int32_t>(0, static_cast<int32_t>(std::ceil(top - 0.5)));
    const int32_t py1 = std::min<int32_t>(bbHeight_, static_cast<int32_t>(std::ceil(bottom - 0.5)));
    if (px0 >= px1 || py0 >= py1) return S_OK;
    // Where each column and row samples, worked out once per draw.
    const size_t count = static_cast<size_t>(px1 - px0);
    uint32_t* const pixels = WritableBackBuffer(px0, py0, px1, py1);
    if (!linear) {
      taps_.resize(count);
      for (int32_t px = px0; px < px1; ++px)
        taps_[static_cast<size_t>(px - px0)] = MakeTap(ua + (px + 0.5 - xa) / (xb - xa) * (ub - ua), tw, false);
      for (int32_t py = py0; py < py1; ++py) {
        const uint8_t* r0 = tex->Row(MakeTap(va + (py + 0.5 - ya) / (yb - ya) * (vb - va), th, false).first);
        uint32_t* out = pixels + static_cast<size_t>(py) * static_cast<size_t>(bbWidth_) + px0;
        for (const Tap& c : taps_) {
          uint32_t texel;
          std::memcpy(&texel, r0 + static_cast<ptrdiff_t>(c.first) * 4, 4);
          *out++ = texel & 0x00FFFFFFu;
        }
      }
      return S_OK;
    }
    columns_.resize(count);
    int32_t spanFirst = tw, spanEnd = 0;
    for (int32_t px = px0; px < px1; ++px) {
      ColumnTap& c = columns_[static_cast<size_t>(px - px0)];
      c = MakeColumnTap(MakeTap(ua + (px + 0.5 - xa) / (xb - xa) * (ub - ua), tw, true));
      spanFirst = std::min(spanFirst, c.first);
      spanEnd = std::max(spanEnd, c.first + 2);
    }
    // A column's second texel may be one past the texture's last, with a
    // weight of 0: it reads a blended texel left at 0.
    blended_.assign(static_cast<size_t>(tw + 1) * 4 + 8, 0);
    const int32_t blendEnd = std::min(spanEnd, tw);
    auto rowTap = [&](int32_t py) {
      Tap row = MakeTap(va + (py + 0.5 - ya) / (yb - ya) * (vb - va), th, true);
      if (row.weight == kWhole) row.first = row.second;
      if (row.weight == kWhole || row.first == row.second) row.weight = 0;
      return row;
    };
    const size_t spanBytes = static_cast<size_t>(blendEnd - spanFirst) * 4;
    const bool ssse3 = UseSsse3Filtering();
    auto blendTexelRows = [&](const Tap& r, int16_t* out) {
      if (r.weight == 0)
        BlendColumnsSingle(tex->Row(r.first), spanFirst, blendEnd, out);
      else if (ssse3)
        BlendColumnsPairSsse3(tex->Row(r.first), tex->Row(r.second), r.weight, spanFirst, blendEnd, out);
      else
        BlendColumnsPair(tex->Row(r.first), tex->Row(r.second), r.weight, spanFirst, blendEnd, out);
    };
    auto spanOf = [&](int32_t y) { return tex->Row(y) + static_cast<ptrdiff_t>(spanFirst) * 4; };
    if (ssse3) blendedPair_.assign(blended_.size(), 0);
    Tap row = rowTap(py0);
    for (int32_t py = py0; py < py1;) {
      blendTexelRows(row, blended_.data());
      uint32_t* out = pixels + static_cast<size_t>(py) * static_cast<size_t>(bbWidth_) + px0;
      if (ssse3 && py + 1 < py1) {
        // Two output rows at a time share each column's loads.
        const Tap second = rowTap(py + 1);
        blendTexelRows(second, blendedPair_.data());
        const Tap next = py + 2 < py1 ? rowTap(py + 2) : second;
        const Tap after = py + 3 < py1 ? rowTap(py + 3) : next;
        const uint8_t* ahead[4] = {spanOf(next.first), spanOf(next.second), spanOf(after.first), spanOf(after.second)};
        BlendRowsSsse3(blended_.data(), blendedPair_.data(), columns_.data(), count, out,
                       out + static_cast<ptrdiff_t>(bbWidth_), ahead, spanBytes);
        row = next;
        py += 2;
        continue;
      }
      // The next row's texels are fetched while this row's columns blend.
      const Tap next = py + 1 < py1 ? rowTap(py + 1) : row;
      const uint8_t* ahead[2] = {spanOf(next.first), spanOf(next.second)};
      if (ssse3)
        BlendRowSsse3(blended_.data(), columns_.data(), count, out, ahead, next.weight == 0 ? 1 : 2, spanBytes);
      else
        BlendRow(blended_.data(), columns_.data(), count, out, ahead, next.weight == 0 ? 1 : 2, spanBytes);
      row = next;
      ++py;
    }
    return S_OK;
  }

  // Linear weights have 7 fraction bits: a whole texel is 128.
  static constexpr uint32_t kWhole = 128;

  // A sampling position along one axis: point sampling takes first; linear
  // blends first and second by weight (of kWhole).
  struct Tap {
    int32_t first = 0;
    int32_t second = 0;
    uint32_t weight = 0;
  };

  static Tap MakeTap(double t, int32_t size, bool linear) {
    Tap tap;
    if (!linear) {
      tap.first = tap.second = std::clamp(static_cast<int32_t>(std::floor(t * size)), 0, size - 1);
      return tap;
    }
    const double position = t * size - 0.5;
    const double base = std::floor(position);
    tap.first = std::clamp(static_cast<int32_t>(base), 0, size - 1);
    tap.second = std::clamp(static_cast<int32_t>(base) + 1, 0, size - 1);
    tap.weight = static_cast<uint32_t>(std::lround((position - base) * kWhole));
    return tap;
  }

  // The linear blend is exact integer arithmetic: for texels a, b (one row)
  // and c, d (the next), horizontal weights x' = 128 - x, x and vertical
  // y' = 128 - y, y, a colour channel is
  //   ((a y' + c y) x' + (b y' + d y) x + 2^13) >> 14.
  // Being exact, the order of the passes is free; the vertical one goes
  // first since a shrinking draw (the preview's) then blends fewest texels.
  // Each output row's two texel rows are blended in 16-bit lanes (at most
  // 255 x 128); each column then blends its two texels with pmaddwd, and
  // the rounding is pavgw's: ((s >> 13) + 1) >> 1 is (s + 2^13) >> 14. The
  // X channel has weights of 0 throughout, so it comes out 0 as presented.
  struct alignas(16) ColumnTap {
    __m128i weights;    // x', x in each 32-bit lane
    int32_t first = 0;  // the second texel is the next one
  };

  // A whole weight moves to the next texel; one texel taken twice is that
  // texel and the next at a weight of 0. So second is always first + 1,
  // at most one past the texture's last texel.
  static ColumnTap MakeColumnTap(Tap tap) {
    if (tap.weight == kWhole) {
      tap.first = tap.second;
      tap.weight = 0;
    }
    if (tap.first == tap.second) {
      tap.second = tap.first + 1;
      tap.weight = 0;
    }
    ColumnTap c;
    c.first = tap.first;
    c.weights = _mm_set1_epi32(static_cast<int32_t>((kWhole - tap.weight) | (tap.weight << 16)));
    return c;
  }

  // Texels [from, to) of two texture rows blended into 16-bit channels.
  static void BlendColumnsPair(const uint8_t* top, const uint8_t* bottom, uint32_t weight, int32_t from, int32_t to,
                               int16_t* out) {
    const auto keep = static_cast<int16_t>(kWhole - weight), take = static_cast<int16_t>(weight);
    const __m128i keeps = _mm_set_epi16(0, keep, keep, keep, 0, keep, keep, keep);
    const __m128i takes = _mm_set_epi16(0, take, take, take, 0, take, take, take);
    const __m128i zero = _mm_setzero_si128();
    int32_t x = from;
    for (; x + 4 <= to; x += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + static_cast<ptrdiff_t>(x) * 4));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + static_cast<ptrdiff_t>(x) * 4));
      const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), keeps),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), takes));
      const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), keeps),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), takes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(x) * 4), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(x) * 4 + 8), high);
    }
    for (; x < to; ++x)
      for (int k = 0; k < 3; ++k)
        out[x * 4 + k] = static_cast<int16_t>(top[x * 4 + k] * keep + bottom[x * 4 + k] * take);
  }

  // The same with pmaddubsw on the two rows' bytes side by side; a weight
  // of 0 never comes here, so both weights fit its signed bytes.
  __attribute__((target("ssse3"))) static void BlendColumnsPairSsse3(const uint8_t* top, const uint8_t* bottom,
                                                                     uint32_t weight, int32_t from, int32_t to,
                                                                     int16_t* out) {
    const auto keep = static_cast<int16_t>(kWhole - weight), take = static_cast<int16_t>(weight);
    const auto both = static_cast<int16_t>(keep | take << 8);
    const __m128i weights = _mm_set_epi16(0, both, both, both, 0, both, both, both);
    int32_t x = from;
    for (; x + 4 <= to; x += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + static_cast<ptrdiff_t>(x) * 4));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + static_cast<ptrdiff_t>(x) * 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(x) * 4),
                       _mm_maddubs_epi16(_mm_unpacklo_epi8(a, c), weights));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(x) * 4 + 8),
                       _mm_maddubs_epi16(_mm_unpackhi_epi8(a, c), weights));
    }
    for (; x < to; ++x)
      for (int k = 0; k < 3; ++k)
        out[x * 4 + k] = static_cast<int16_t>(top[x * 4 + k] * keep + bottom[x * 4 + k] * take);
  }

  static void BlendColumnsSingle(const uint8_t* row, int32_t from, int32_t to, int16_t* out) {
    const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i zero = _mm_setzero_si128();
    int32_t x = from;
    for (; x + 4 <= to; x += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + static_cast<ptrdiff_t>(x) * 4));
      const __m128i low = _mm_and_si128(_mm_slli_epi16(_mm_unpacklo_epi8(a, zero), 7), colour);
      const __m128i high = _mm_and_si128(_mm_slli_epi16(_mm_unpackhi_epi8(a, zero), 7), colour);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(x) * 4), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<ptrdiff_t>(x) * 4 + 8), high);
    }
    for (; x < to; ++x)
      for (int k = 0; k < 3; ++k) out[x * 4 + k] = static_cast<int16_t>(row[x * 4 + k] * 128);
  }

  // The column's two blended texels are neighbours: one load, then their
  // channels side by side for pmaddwd.
  static __m128i BlendColumn(const int16_t* blended, const ColumnTap& c) {
    const __m128i both =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + static_cast<ptrdiff_t>(c.first) * 4));
    return _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(both, _mm_srli_si128(both, 8)), c.weights), 13);
  }

  // The cache lines of the next output row's texel rows, asked for one at a
  // time while a row's columns blend: a new row's stream would wait for them.
  struct Ahead {
    Ahead(const uint8_t* const rows[2], int count, size_t bytes)
        : at{reinterpret_cast<const char*>(rows[0]), reinterpret_cast<const char*>(rows[1])},
          end{at[0] + bytes, at[1] + (count > 1 ? bytes : 0)} {}
    // Every other step for each of the two rows.
    void Fetch(size_t step) {
      const int r = (step & 4) ? 1 : 0;
      if (at[r] < end[r]) {
        _mm_prefetch(at[r], _MM_HINT_T0);
        at[r] += 64;
      }
    }
    void FetchBoth() {
      for (int r = 0; r < 2; ++r)
        if (at[r] < end[r]) {
          _mm_prefetch(at[r], _MM_HINT_T0);
          at[r] += 64;
        }
    }
    const char* at[2];
    const char* end[2];
  };

  static void BlendRow(const int16_t* blended, const ColumnTap* columns, size_t count, uint32_t* out,
                       const uint8_t* const ahead[2], int aheadRows, size_t aheadBytes) {
    Ahead next(ahead, aheadRows, aheadBytes);
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      next.Fetch(i);
      const __m128i p01 = _mm_packs_epi32(BlendColumn(blended, columns[i]), BlendColumn(blended, columns[i + 1]));
      const __m128i p23 = _mm_packs_epi32(BlendColumn(blended, columns[i + 2]), BlendColumn(blended, columns[i + 3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(_mm_avg_epu16(p01, zero), _mm_avg_epu16(p23, zero)));
    }
    for (; i < count; ++i) {
      const __m128i p = _mm_avg_epu16(_mm_packs_epi32(BlendColumn(blended, columns[i]), zero), zero);
      out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
    }
  }

  __attribute__((target("ssse3"))) static __m128i BlendColumnSsse3(const int16_t* blended, const ColumnTap& c) {
    const __m128i sideBySide = _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m128i both =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(blended + static_cast<ptrdiff_t>(c.first) * 4));
    return _mm_srli_epi32(_mm_madd_epi16(_mm_shuffle_epi8(both, sideBySide), c.weights), 13);
  }

  __attribute__((target("ssse3"))) static void BlendRowSsse3(const int16_t* blended, const ColumnTap* columns,
                                                             size_t count, uint32_t* out, const uint8_t* const ahead[2],
                                                             int aheadRows, size_t aheadBytes) {
    Ahead next(ahead, aheadRows, aheadBytes);
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      next.Fetch(i);
      const __m128i p01 =
          _mm_packs_epi32(BlendColumnSsse3(blended, columns[i]), BlendColumnSsse3(blended, columns[i + 1]));
      const __m128i p23 =
          _mm_packs_epi32(BlendColumnSsse3(blended, columns[i + 2]), BlendColumnSsse3(blended, columns[i + 3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(_mm_avg_epu16(p01, zero), _mm_avg_epu16(p23, zero)));
    }
    for (; i < count; ++i) {
      const __m128i p = _mm_avg_epu16(_mm_packs_epi32(BlendColumnSsse3(blended, columns[i]), zero), zero);
      out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
    }
  }

  // BlendRowSsse3 for two output rows, each column's taps loaded once; the
  // four texel rows of the next two output rows are fetched on the way.
  __attribute__((target("ssse3"))) static void BlendRowsSsse3(const int16_t* upper, const int16_t* lower,
                                                              const ColumnTap* columns, size_t count,
                                                              uint32_t* upperOut, uint32_t* lowerOut,
                                                              const uint8_t* const ahead[4], size_t aheadBytes) {
    // The first two rows on one step, the other two on the next.
    Ahead first(ahead, 2, aheadBytes), second(ahead + 2, 2, aheadBytes);
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      if (i & 4)
        second.FetchBoth();
      else
        first.FetchBoth();
      const ColumnTap& c0 = columns[i];
      const ColumnTap& c1 = columns[i + 1];
      const ColumnTap& c2 = columns[i + 2];
      const ColumnTap& c3 = columns[i + 3];
      const __m128i u01 = _mm_packs_epi32(BlendColumnSsse3(upper, c0), BlendColumnSsse3(upper, c1));
      const __m128i u23 = _mm_packs_epi32(BlendColumnSsse3(upper, c2), BlendColumnSsse3(upper, c3));
      const __m128i l01 = _mm_packs_epi32(BlendColumnSsse3(lower, c0), BlendColumnSsse3(lower, c1));
      const __m128i l23 = _mm_packs_epi32(BlendColumnSsse3(lower, c2), BlendColumnSsse3(lower, c3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(upperOut + i),
                       _mm_packus_epi16(_mm_avg_epu16(u01, zero), _mm_avg_epu16(u23, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lowerOut + i),
                       _mm_packus_epi16(_mm_avg_epu16(l01, zero), _mm_avg_epu16(l23, zero)));
    }
    for (; i < count; ++i) {
      const __m128i u = _mm_avg_epu16(_mm_packs_epi32(BlendColumnSsse3(upper, columns[i]), zero), zero);
      const __m128i l = _mm_avg_epu16(_mm_packs_epi32(BlendColumnSsse3(lower, columns[i]), zero), zero);
      upperOut[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(u, u)));
      lowerOut[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(l, l)));
    }
  }

  HWND window_;
  DWORD flags_;
  D3DPRESENT_PARAMETERS params_;
  uint64_t id_;
  bool inScene_ = false;
  std::shared_ptr<BackBuffer> back_ = std::make_shared<BackBuffer>();
  int32_t bbWidth_ = 0, bbHeight_ = 0;
  std::map<DWORD, DWORD> renderStates_, samplerStates_, stageStates_;
  Texture* texture_ = nullptr;
  VertexBuffer* stream_ = nullptr;
  UINT streamOffset_ = 0, streamStride_ = 0;
  DWORD fvf_ = 0;
  // Scratch of the draw, kept between draws.
  std::vector<Tap> taps_;
  std::vector<ColumnTap> columns_;
  std::vector<int16_t> blended_, blendedPair_;
};

class Direct3D final : public ComBase<IDirect3D9> {
 public:
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failDisplayMode)) return D3DERR_NOTAVAILABLE;
    RECT primary{0, 0, 0, 0};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT r, LPARAM data) -> BOOL {
          *reinterpret_cast<RECT*>(data) = *r;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&primary));
    *mode = {static_cast<UINT>(primary.right - primary.left), static_cast<UINT>(primary.bottom - primary.top), 60,
             D3DFMT_X8R8G8B8};
    return S_OK;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                            D3DFORMAT checkFormat) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (IsRgb32(checkFormat)) return S_OK;
    if (resourceType == D3DRTYPE_SURFACE && usage == 0 && IsYuv(checkFormat) && !g_faults.noYuvConversion) return S_OK;
    return D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    if (!IsRgb32(target)) return D3DERR_NOTAVAILABLE;
    if (IsRgb32(source) || (IsYuv(source) && !g_faults.noYuvConversion)) return S_OK;
    return D3DERR_NOTAVAILABLE;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    const HWND window = params && params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    const bool isWindow = window && IsWindow(window);
    std::lock_guard<std::recursive_mutex> guard(Lock());
    const HRESULT hr = Check(adapter, type, flags, params, isWindow);
    g_record.creationFlagsTried.push_back(flags);
    g_record.creationResults.push_back(hr);
    if (FAILED(hr)) return hr;
    auto* made = new Device(window, flags, *params);
    g_lastDevice = made->Id();
    g_record.window = window;
    g_record.params = *params;
    g_record.renderStates.clear();
    g_record.samplerStates.clear();
    g_record.textureStageStates.clear();
    g_record.resets = g_record.clears = g_record.draws = 0;
    *device = made;
    return S_OK;
  }

 private:
  static HRESULT Check(UINT adapter, D3DDEVTYPE type, DWORD flags, const D3DPRESENT_PARAMETERS* params, bool isWindow) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !params || !isWindow) return D3DERR_INVALIDCALL;
    const DWORD processing = flags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    if (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING && processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING)
      return D3DERR_INVALIDCALL;
    if (params->BackBufferFormat != D3DFMT_UNKNOWN && !IsRgb32(params->BackBufferFormat)) return D3DERR_INVALIDCALL;
    if (Consume(g_faults.failCreateDevice)) return D3DERR_NOTAVAILABLE;
    if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && Consume(g_faults.refuseHardwareVertexProcessing))
      return D3DERR_NOTAVAILABLE;
    return S_OK;
  }
};

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (g_faults.createReturnsNull) return nullptr;
  }
  return new Direct3D;
}

namespace d3d9_test {

bool LastPresented(HWND window, Presented* out) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (!out) return false;
  if (!window) {
    if (g_presents.log.empty()) return false;
    for (const Shown& p : g_presents.last)
      if (p.index == g_presents.log.back().index) *out = p.ToPresented();
    return true;
  }
  for (const Shown& p : g_presents.last)
    if (p.window == window) {
      *out = p.ToPresented();
      return true;
    }
  return false;
}

uint64_t PresentCount(HWND window) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  uint64_t total = 0;
  for (const auto& [w, n] : g_presents.counts)
    if (!window || w == window) total += n;
  return total;
}

std::vector<Presented> PresentLog() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  std::vector<Presented> out;
  out.reserve(g_presents.log.size());
  for (const Shown& p : g_presents.log) out.push_back(p.ToPresented());
  return out;
}

void SetDisplayTick(DisplayTick tick) { g_tickMode.store(static_cast<int>(tick)); }

void AllowSsse3Filtering(bool allowed) { g_ssse3Filtering.store(allowed); }

void ResetPresents() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  g_presents.log.clear();
  g_presents.last.clear();
  g_presents.counts.clear();
  g_record.creationFlagsTried.clear();
  g_record.creationResults.clear();
}

DeviceRecord LastDevice() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return g_record;
}

void SetFaults(const Faults& faults) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  g_faults = faults;
}

Faults GetFaults() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return g_faults;
}

}  // namespace d3d9_test
