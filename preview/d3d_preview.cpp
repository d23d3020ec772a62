/*
 * Moves frames from producer threads through a bounded queue to one render thread, which uploads
 * each new picture and draws it with Direct3D 9. PushFrame queues and wakes; PreviewRenderLoop
 * keeps window and device usable, pops one frame per turn and hands it to RenderOneFrame, which
 * ends in DrawPreviewPicture. Host threads talk to the render thread through atomics such as the
 * window handles and the remake flag, while m_drawLock keeps full-screen changes and drawing
 * apart. Vertex buffers and texture go before the device whenever it is released or reset.
 */
#include "preview/d3d_preview.h"

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/media/video_format.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "platform/threads/event.h"
#include "platform/threads/wait.h"
#include "platform/win.h"

using namespace XMLParse;

// ---------------------------------------------------------------- RenderQueue

RenderQueue::RenderQueue() { m_hSpace = CreateEventW(nullptr, TRUE, TRUE, nullptr); }

// Clear signals m_hSpace, so the handle may be closed only afterwards.
RenderQueue::~RenderQueue() {
  Clear();
  if (m_hSpace) CloseHandle(m_hSpace);
}

HRESULT RenderQueue::Push(IKFrameInternal* frame) {
  if (!frame) return E_POINTER;
  CriticalSectionLock lock(m_lock);
  if (m_frames.size() >= kMostFrames) return E_OUTOFMEMORY;
  // The queue takes its reference after push_back has succeeded, so a failed insertion leaves the
  // count untouched. The lock is still held, so Pop cannot hand the frame out before AddRef.
  m_frames.push_back(frame);
  frame->AddRef();
  // The event closes at two frames although three fit. With one frame queued, two producers may
  // both have passed the wait; their pushes make two and then three, and a further one gets
  // E_OUTOFMEMORY.
  if (m_frames.size() >= 2) ResetEvent(m_hSpace);
  return S_OK;
}

// The queue's own reference passes to the caller, hence no AddRef here; the caller must Release
// the frame.
IKFrameInternal* RenderQueue::Pop(size_t* left) {
  CriticalSectionLock lock(m_lock);
  IKFrameInternal* frame = nullptr;
  if (!m_frames.empty()) {
    frame = m_frames.front();
    m_frames.pop_front();
    if (m_frames.size() < 2) SetEvent(m_hSpace);
  }
  if (left) *left = m_frames.size();
  return frame;
}

void RenderQueue::Clear() {
  std::deque<IKFrameInternal*> frames;
  {
    // The frames are swapped out under the lock and released after it, so no frame's Release runs
    // while producers or the render thread are kept waiting.
    CriticalSectionLock lock(m_lock);
    frames.swap(m_frames);
    SetEvent(m_hSpace);
  }
  for (IKFrameInternal* f : frames) f->Release();
}

// The count can be out of date as soon as the lock is left; use it for information, not to decide
// whether Push will succeed.
size_t RenderQueue::Size() {
  CriticalSectionLock lock(m_lock);
  return m_frames.size();
}

// -------------------------------------------------------------- D3DPreviewEx2

namespace {

// The position in this list is the mode number used below: "letter-box" is 2 and "crop" is 3.
// Reordering the names means changing kModeLetterBox and kModeCrop too.
constexpr const OLECHAR* kAspectModes[] = {u"default",  u"ignore-ar", u"letter-box", u"crop",
                                           u"no-scale", u"none",      nullptr};
constexpr int32_t kModeLetterBox = 2;
constexpr int32_t kModeCrop = 3;
constexpr LONG kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr LONG kTopLevelStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

// On a 64-bit build 0xFFFF0010 becomes 0xFFFFFFFFFFFF0010, and whatever stands in the upper half
// of the argument is ignored.
HWND HostHandle(int64_t value) {
  // The low 32 bits carry the handle, sign-extended.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(value))));
}

// A value outside the list counts as mode 1. Mode 1 is then read again as a boolean, so a setting
// that reads as true selects letter box, and otherwise the picture fills the window.
int32_t AspectMode(XMLNodeImpl* settings) {
  int32_t mode = PropsGetChoiceIndex(settings, u"maintain_ar", kAspectModes);
  if (mode < 0) mode = 1;
  if (mode == 1) {
    bool isTrue = false;
    PropsReadValue(settings, u"maintain_ar", [&](PropValue& v) { isTrue = PropValueAsBool(v); });
    if (isTrue) mode = kModeLetterBox;
  }
  return mode;
}

// Time the thread spends blocked is not counted. 2 s and 5 ns give 2,000,000,005. Readings are
// comparable only within one thread.
int64_t ThreadCpuNs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Adds the thread CPU time since the last mark to one stage's sum; reads
// no clock while the measuring is off.
class StageClock {
 public:
  explicit StageClock(bool on) : m_on(on), m_mark(on ? ThreadCpuNs() : 0) {}
  bool On() const { return m_on; }
  // One reading both ends this stage and starts the next, so no time falls between them: with the
  // mark at 100, calls at 130 and 150 add 30 and 20.
  void Add(std::atomic<int64_t>& sum) {
    if (!m_on) return;
    const int64_t now = ThreadCpuNs();
    sum.fetch_add(now - m_mark, std::memory_order_relaxed);
    m_mark = now;
  }

 private:
  bool m_on;
  int64_t m_mark;
};

// The software Direct3D 9 is linked in; the loader finds it by its name.
void RegisterDirect3DModule() {
  // Static storage keeps the table valid after the return, and call_once makes the registration
  // happen once however many previews are constructed.
  static const BuiltInModuleEntry entries[] = {{"Direct3DCreate9", reinterpret_cast<FARPROC>(&Direct3DCreate9)}};
  static std::once_flag once;
  std::call_once(once, [] { RegisterBuiltInModule(u"D3D9.DLL", entries, 1); });
}

}  // namespace

D3DPreviewEx2::D3DPreviewEx2(CoXMLNode* settings) : m_settings(settings) {
  RegisterDirect3DModule();
  // Without settings m_stats stays null, and the code that writes statistics tests for that.
  if (m_settings) m_stats = FindChildByPath(m_settings, u"stat", true);
}

// The render thread must have ended before the device objects are touched from here. Its loop
// releases the same objects on exit; the releases here also cover a thread that never ran.
D3DPreviewEx2::~D3DPreviewEx2() {
  StopPreviewRendering(true);
  StopThread(&m_renderThread, INFINITE, false, false);
  ReleaseVertexBuffers();
  m_queue.Clear();
  if (m_pLastFrame) m_pLastFrame->Release();
  m_pLastFrame = nullptr;
  ResetTexture(&m_texture);
  ReleaseDevice(&m_state, true);
  // The window thread calls this object: it ends before the members go.
  if (FAILED(StopWindowThread(10'000, true))) StopWindowThread(INFINITE, false);
}

HRESULT D3DPreviewEx2::GetFullScreen(BSTR, bool* fullScreen, int32_t* monitor) {
  // Read once, so the flag handed out and the return code agree even if another thread changes the
  // mode meanwhile.
  const bool full = m_bFullScreen.load();
  if (fullScreen) *fullScreen = full;
  if (monitor) *monitor = m_nMonitor.load();
  return full ? S_OK : S_FALSE;
}

HRESULT D3DPreviewEx2::SetCursor(BSTR, eKCursorType cursor) {
  if (cursor == eKCT_NOCURSOR) {
    m_bCursorShown.store(false);
    return S_OK;
  }
  const HCURSOR loaded = LoadCursorW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(static_cast<uint32_t>(cursor))));
  // The identifier is cut to 16 bits for the load, so the range test is needed as well: 0x17F00
  // would be cut to 0x7F00 and load the arrow cursor.
  if (loaded && static_cast<uint32_t>(cursor) <= 0xFFFF) {
    // The cursor is stored before the flag, so a thread that sees the flag set finds the new
    // cursor.
    m_hCursor.store(loaded);
    m_bCursorShown.store(true);
  } else {
    m_bCursorShown.store(false);
  }
  return S_OK;
}

void D3DPreviewEx2::StopPreviewRendering(bool closeWindow) {
  if (closeWindow) {
    // Rendering stops before the window is asked to close. WM_CLOSE is posted, not sent, so the
    // caller does not wait for the window thread to handle it.
    StopThread(&m_renderThread, INFINITE, false, true);
    if (const HWND hwnd = m_hWnd.load()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  // Emptying the queue also signals its event, which lets a producer blocked in WaitForQueueSpace
  // continue.
  m_queue.Clear();
  m_processor.Stop();
  m_nFrameCounter.store(0);
}

bool D3DPreviewEx2::EnsureRenderThread() {
  if (WorkerThreadState(&m_renderThread) == 0) StartWorkerThread(&m_renderThread, this, &PreviewRenderLoop, 0);
  // The result of the start is not looked at; the state read afterwards tells whether the thread
  // runs.
  return WorkerThreadState(&m_renderThread) == 1;
}

bool D3DPreviewEx2::WaitForQueueSpace(bool dropFrames) {
  const bool running = WorkerThreadState(&m_renderThread) == 1;
  const DWORD timeout = dropFrames || !running ? 0 : INFINITE;
  // A timeout of 0 only tests the event. Success reserves no place: another producer may fill the
  // queue first, so the result of PushFrame still counts.
  const DWORD wait = WaitForSingleObject(m_queue.SpaceEvent(), timeout);
  // An event that cannot be waited on does not hold the producer.
  return wait != WAIT_TIMEOUT;
}

HRESULT D3DPreviewEx2::PushFrame(IKFrameInternal* frame) {
  const HRESULT hr = m_queue.Push(frame);
  if (FAILED(hr)) return hr;
  // The wake follows the push, so the render thread finds the frame. After a failed push the queue
  // holds no reference.
  WakeWorkerThread(&m_renderThread, nullptr);
  return S_OK;
}

void D3DPreviewEx2::MeasurePass(bool on) {
  if (on) {
    // The sums are cleared before the flag goes on. Switching off leaves them in place for
    // PassTimes.
    for (auto& ns : m_passNs) ns.store(0, std::memory_order_relaxed);
    m_passes.store(0, std::memory_order_relaxed);
    m_uploads.store(0, std::memory_order_relaxed);
    m_draws.store(0, std::memory_order_relaxed);
  }
  m_bMeasurePass.store(on);
}

PreviewPassTimes D3DPreviewEx2::PassTimes() const {
  // Nanoseconds to seconds: 2,500,000 gives 0.0025. The values are loaded one by one, so reading
  // during a pass can mix finished and unfinished stages.
  auto seconds = [this](PassStage stage) {
    return static_cast<double>(m_passNs[stage].load(std::memory_order_relaxed)) * 1e-9;
  };
  PreviewPassTimes out;
  out.passes = m_passes.load(std::memory_order_relaxed);
  out.uploads = m_uploads.load(std::memory_order_relaxed);
  out.draws = m_draws.load(std::memory_order_relaxed);
  out.upload = seconds(kStageUpload);
  out.stretch = seconds(kStageStretch);
  out.draw = seconds(kStageDraw);
  out.present = seconds(kStagePresent);
  out.other = seconds(kStageOther);
  return out;
}

// ------------------------------------------------------------ window control

void D3DPreviewEx2::PreviewShowVideo(bool, bool video) {
  // While m_bEnabled is false, OpenDevice and DrawPreviewPicture return S_FALSE without doing
  // anything.
  if (video) {
    m_bEnabled.store(true);
    if (const HWND hwnd = m_hWnd.load()) {
      PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(m_hWndHost.load()), 0);
      ShowWindow(hwnd, SW_SHOW);
    }
    return;
  }
  m_bEnabled.store(false);
  if (const HWND hwnd = m_hWnd.load()) {
    ShowWindow(hwnd, SW_HIDE);
    // Destroying a parent window destroys its children, so the hidden window is detached.
    // m_hWndHost keeps the host, and showing the video again attaches to it.
    SetParent(hwnd, nullptr);
  }
  StopPreviewRendering(false);
}

HRESULT D3DPreviewEx2::PreviewAttachWindow(BSTR, int64_t hostValue, int64_t) {
  const HWND host = HostHandle(hostValue);
  const HWND hwnd = m_hWnd.load();
  const bool full = m_bFullScreen.load();
  // The recorded host applied again (leaving full screen, a new device)
  // after it was destroyed is no place to show: the window waits hidden at
  // its top-level place, not topmost, until another host comes, instead of
  // staying on the screen by itself. A handle that is new and not a window
  // leaves the window where it is.
  const bool hostGone = host && host == m_hWndHost.load() && !IsWindow(host);
  if (hwnd && !full && hostGone) {
    ShowWindow(hwnd, SW_HIDE);
    SetParent(hwnd, nullptr);
    // WS_VISIBLE is masked out because writing it through GWL_STYLE would mark the window just
    // hidden as visible again.
    SetWindowLongW(hwnd, GWL_STYLE, kTopLevelStyle & ~WS_VISIBLE);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 64, 64, 720, 549, SWP_NOACTIVATE);
  } else if (hwnd && !full) {
    // Parent and style change only when the host differs; attaching the same host again just
    // refits the size.
    if (GetParent(hwnd) != host) {
      SetParent(hwnd, host);
      SetWindowLongW(hwnd, GWL_STYLE, host ? kChildStyle : kTopLevelStyle);
    }
    if (host) {
      RECT r{};
      // A child's position counts from its parent's client area, so 0, 0 is the host's corner. A
      // host from (100, 50) to (740, 530) gives 640 x 480.
      if (GetWindowRect(host, &r)) SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
    } else {
      // The size of the picture held, read from its format alone: the
      // device and its textures belong to the render thread.
      const K_VID_PROPS props = PictureFormatOf(&m_texture.surface);
      int width = 720, height = 549;
      if (IsVideoPropsValid(&props)) {
        width = props.nWidth;
        // The height can be negative, and the window needs its magnitude: -1080 gives 1080.
        height = std::abs(props.nHeight);
      }
      SetWindowPos(hwnd, nullptr, 64, 64, width, height, SWP_NOZORDER);
    }
  }
  if (hwnd && (full || !hostGone)) ShowWindow(hwnd, SW_SHOW);
  // Stored only now because hostGone compares the new handle with the one recorded before. In full
  // screen the host is just recorded, to be applied on leaving.
  m_hWndHost.store(host);
  m_hWndForward.store(host);
  // (Before the render thread runs, its start makes the window anyway.)
  if (!IsWindow(hwnd) && !hostGone && WorkerThreadState(&m_renderThread) == 1) {
    // The flag is set before the wake, so the loop sees the request when it comes round.
    m_bRemakeWindow.store(true);
    WakeWorkerThread(&m_renderThread, nullptr);
  }
  return S_OK;
}

BOOL D3DPreviewEx2::MonitorListAdd(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  auto* self = reinterpret_cast<D3DPreviewEx2*>(data);
  if (self && rect) {
    // An exception must not travel through the system's enumeration code; returning FALSE ends the
    // enumeration instead.
    try {
      self->m_monitors.push_back(*rect);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
  }
  return TRUE;
}

HRESULT D3DPreviewEx2::FindDisplayMonitor(BSTR channel, bool fullScreen, int32_t monitor) {
  if (const HWND hwnd = m_hWnd.load()) {
    // Drawing holds the same lock, so the window is not moved between screens in the middle of a
    // draw.
    CriticalSectionLock lock(m_drawLock);
    if (!fullScreen || !m_bEnabled.load()) {
      // Cleared before the call, since PreviewAttachWindow places the window only when this flag
      // is off.
      m_bFullScreen.store(false);
      PreviewAttachWindow(channel, reinterpret_cast<intptr_t>(m_hWndHost.load()), 0);
    } else {
      RECT target{};
      if (monitor >= 0) {
        // The monitor list is filled on first need and kept for later calls.
        if (m_monitors.empty()) {
          m_monitors.clear();
          EnumDisplayMonitors(nullptr, nullptr, &MonitorListAdd, reinterpret_cast<LPARAM>(this));
        }
        if (static_cast<size_t>(monitor) < m_monitors.size()) target = m_monitors[static_cast<size_t>(monitor)];
      }
      // The rectangle is still empty for a negative index, or one past the list such as 2 with two
      // monitors; the monitor nearest the window is used then.
      if (target.right <= target.left || target.bottom <= target.top) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) target = info.rcMonitor;
      }
      ShowWindow(hwnd, SW_HIDE);
      // The window becomes top-level first, so the position that follows is in screen coordinates:
      // a second monitor may start at x = 1920.
      SetParent(hwnd, nullptr);
      SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
      SetWindowPos(hwnd, HWND_TOPMOST, target.left, target.top, target.right - target.left, target.bottom - target.top,
                   0);
      ShowWindow(hwnd, SW_SHOW);
      SetFocus(hwnd);
    }
  }
  // The request is recorded even without a window or with video disabled, and GetFullScreen
  // reports it.
  m_bFullScreen.store(fullScreen);
  m_nMonitor.store(monitor);
  return S_OK;
}

// ------------------------------------------------------------------- device

HRESULT D3DPreviewEx2::OpenDevice() {
  // S_FALSE is a success code, so the render loop keeps taking frames while video is disabled and
  // drops them for want of a device.
  if (!m_bEnabled.load()) return S_FALSE;
  if (m_state.pDevice) return S_OK;
  ReleaseDevice(&m_state, false);
  HRESULT hr = CreateD3DDevice(&m_state, m_hWnd.load());
  if (FAILED(hr)) return hr;
  m_uploadFormats.Publish(&m_state);
  PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(m_hWndHost.load()), 0);
  return CreateRenderResources();
}

void D3DPreviewEx2::ReleaseVertexBuffers() {
  for (IDirect3DVertexBuffer9*& vb : m_vertexBuffers) {
    if (vb) vb->Release();
    // Nulling the pointers makes repeated calls harmless. These buffers live in D3DPOOL_DEFAULT,
    // which must be emptied before a device reset.
    vb = nullptr;
  }
}

HRESULT D3DPreviewEx2::CreateRenderResources() {
  IDirect3DDevice9* device = m_state.pDevice;
  if (!device) return E_UNEXPECTED;
  for (IDirect3DVertexBuffer9*& vb : m_vertexBuffers) {
    if (vb) vb->Release();
    vb = nullptr;
    // 80 bytes hold four vertices of five floats, 20 bytes each: x, y, z, u, v. There is one
    // buffer per field; one that cannot be created stays null and the draw passes its vertices
    // directly.
    if (FAILED(device->CreateVertexBuffer(80, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1,
                                          D3DPOOL_DEFAULT, &vb, nullptr)))
      vb = nullptr;
  }
  // A real placement is never all zeros, because its right texture edge is at least 0.5. Zeroed
  // caches therefore make the next draw fill the new buffers.
  std::memset(m_vertexCaches, 0, sizeof(m_vertexCaches));
  const int32_t linear = static_cast<int32_t>(D3DTEXF_LINEAR);
  const DWORD filter =
      static_cast<DWORD>(m_settings ? PropsGetInt(m_settings, u"direct3d.scale_filter", linear) : linear);
  // Clamping keeps linear filtering from mixing in texels of the opposite edge at the picture's
  // border.
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  // With blending and alpha test off, the factors and reference values set beside them have no
  // effect until something enables them.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHAREF, 0x10);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  // The vertices carry no diffuse colour, which Direct3D then takes as opaque white, so the
  // multiplication leaves the picture unchanged.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  return S_OK;
}

// -------------------------------------------------------------------- draw

HRESULT D3DPreviewEx2::DrawPreviewPicture() {
  if (!m_bEnabled.load()) return S_FALSE;
  CriticalSectionLock lock(m_drawLock);
  StageClock clock(m_bMeasurePass.load(std::memory_order_relaxed));
  K_VID_PROPS props{};
  int32_t field = -1;
  IDirect3DTexture9* texture = GetDrawTexture(&m_texture, &m_state, &props, nullptr, &field);
  clock.Add(m_passNs[kStageStretch]);
  if (!texture) return S_FALSE;
  // A negative field means no separate field was chosen; the first vertex buffer and cache serve
  // for that case.
  if (field < 0) field = 0;
  const HWND hwnd = m_hWnd.load();
  float halfWidth = 1.0f, halfHeight = 1.0f, visibleWidth = 1.0f, visibleHeight = 1.0f;
  const int32_t rows = std::abs(props.nHeight);
  if (m_settings) {
    if (!m_hWndHost.load() && PropsGetBool(m_settings, u"auto_size", false))
      SetWindowPos(hwnd, nullptr, 0, 0, props.nWidth, rows, SWP_NOMOVE | SWP_NOZORDER);
    const int32_t mode = AspectMode(m_settings);
    if (mode == kModeLetterBox || mode == kModeCrop) {
      // The picture fills the client area (windows have no frame of ours).
      RECT r{};
      GetClientRect(hwnd, &r);
      const LONG w = r.right - r.left, h = r.bottom - r.top;
      if (w > 0 && h > 0) {
        // For an 800 x 600 window (1.333) and a 16:9 picture (1.778) the ratio is 0.75. Letter box
        // draws the full width at 0.75 of the height, 450 pixels; crop fills the window and shows
        // the middle 0.75 of the picture's width.
        const double windowAspect = static_cast<double>(w) / static_cast<double>(h);
        const double pictureAspect = PictureAspectOfProps(&props);
        if (mode == kModeLetterBox) {
          if (windowAspect < pictureAspect)
            halfHeight = static_cast<float>(windowAspect / pictureAspect);
          else
            halfWidth = static_cast<float>(pictureAspect / windowAspect);
        } else {
          if (windowAspect < pictureAspect)
            visibleWidth = static_cast<float>(windowAspect / pictureAspect);
          else
            visibleHeight = static_cast<float>(pictureAspect / windowAspect);
        }
      }
    }
  }
  IDirect3DDevice9* device = m_state.pDevice;
  if (!device) return E_UNEXPECTED;
  float d = 0.0f;
  const int32_t order = VideoFieldOrder(&props);
  if (order != 0 && rows > 0) {
    // The full height spans 2 * halfHeight, so d is half a picture row: 1/480 for 480 rows at full
    // height. The two fields move in opposite directions, one row apart, and the field order
    // decides which goes up.
    d = halfHeight / static_cast<float>(rows);
    if (order < 0) d = -d;
  }
  const float s = field == 0 ? d : -d;
  // The visible part is centred: a visible width of 0.75 gives texture edges 0.125 and 0.875.
  const float left = (1.0f - visibleWidth) / 2.0f, right = 1.0f - left;
  const float top = (1.0f - visibleHeight) / 2.0f, bottom = 1.0f - top;
  const float vertices[20] = {-halfWidth, -halfHeight + s, 0.0f, left,  bottom,  //
                              halfWidth,  -halfHeight + s, 0.0f, right, bottom,  //
                              halfWidth,  halfHeight + s,  0.0f, right, top,     //
                              -halfWidth, halfHeight + s,  0.0f, left,  top};
  IDirect3DVertexBuffer9* buffer = m_vertexBuffers[field];
  // Each field has its own cache, as its shift differs. An unchanged placement skips both the
  // buffer write and the clear.
  if (std::memcmp(vertices, m_vertexCaches[field], sizeof(vertices)) != 0) {
    std::memcpy(m_vertexCaches[field], vertices, sizeof(vertices));
    void* data = nullptr;
    if (buffer && SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) && data) {
      std::memcpy(data, vertices, sizeof(vertices));
      buffer->Unlock();
    }
    // The bars of a changed placement are black.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  }
  device->BeginScene();
  device->SetTexture(0, texture);
  if (buffer) {
    device->SetStreamSource(0, buffer, 0, 20);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    // A fan of two triangles covers the four corners in the order listed; 20 is the stride of one
    // vertex.
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
  } else {
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, 20);
  }
  device->EndScene();
  clock.Add(m_passNs[kStageDraw]);
  device->Present(nullptr, nullptr, nullptr, nullptr);
  if (clock.On()) {
    clock.Add(m_passNs[kStagePresent]);
    m_draws.fetch_add(1, std::memory_order_relaxed);
  }
  int32_t left_ = m_texture.surface.fieldsLeft.load();
  // With 2 fields left the first draw stores 1 and returns S_OK; the next stores 0 and returns
  // S_FALSE.
  if (left_ > 0) m_texture.surface.fieldsLeft.store(--left_);
  return left_ > 0 ? S_OK : S_FALSE;
}

// ------------------------------------------------------------- render loop

void D3DPreviewEx2::RenderOneFrame(IKFrameInternal* frame) {
  const bool measure = m_bMeasurePass.load(std::memory_order_relaxed);
  const int64_t start = measure ? ThreadCpuNs() : 0;
  // Holds the stage sums after the pass minus those before it. If they grow by 300 ns in a pass of
  // 350 ns, 50 ns go to kStageOther.
  int64_t staged = 0;
  if (measure)
    for (int i = kStageUpload; i < kStageOther; ++i) staged -= m_passNs[i].load(std::memory_order_relaxed);
  K_TIME time{};
  K_AV_PROPS props{};
  int64_t picture = 0;
  frame->AllGet(&time, &props, nullptr, nullptr, nullptr, &picture);
  int64_t lastPicture = 0;
  if (m_pLastFrame) m_pLastFrame->VideoGetBytes(nullptr, &lastPicture);
  if (m_stats) PropsStepInt64(m_stats, u"video_rendered", 1);
  // An unchanged picture address means a repeated picture, drawn again without an upload. A
  // missing texture forces the upload whatever the address.
  if (picture != lastPicture || !m_texture.texture) {
    const int64_t before = measure ? ThreadCpuNs() : 0;
    int32_t pictureBytes = 0;
    int64_t address = 0;
    // The size is used only if it belongs to the same address that AllGet returned; otherwise 0 is
    // passed on.
    if (FAILED(frame->VideoGetBytes(&pictureBytes, &address)) || address != picture) pictureBytes = 0;
    UploadFrameToSurface(&m_texture.surface, &m_state, props, reinterpret_cast<const uint8_t*>(picture), pictureBytes,
                         time, -1, nullptr);
    if (measure) {
      m_passNs[kStageUpload].fetch_add(ThreadCpuNs() - before, std::memory_order_relaxed);
      m_uploads.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // 128 stamps give a rate averaged over at most 127 intervals.
  m_rateOut.AddSample(128);
  if (m_stats) PropsSetDouble(m_stats, u"fps_out", m_rateOut.Rate());
  // Referenced before the old one is released, because both may be the same frame.
  frame->AddRef();
  if (m_pLastFrame) m_pLastFrame->Release();
  m_pLastFrame = frame;
  // S_OK says that one more field waits, so an interlaced picture gets its second draw here; a
  // frame is drawn at most twice.
  if (DrawPreviewPicture() == S_OK) DrawPreviewPicture();
  if (measure) {
    // Only this thread adds to the sums: the change since the start is this pass's.
    for (int i = kStageUpload; i < kStageOther; ++i) staged += m_passNs[i].load(std::memory_order_relaxed);
    m_passNs[kStageOther].fetch_add(ThreadCpuNs() - start - staged, std::memory_order_relaxed);
    m_passes.fetch_add(1, std::memory_order_relaxed);
  }
}

DWORD D3DPreviewEx2::PreviewRenderLoop(void* owner) {
  auto* self = static_cast<D3DPreviewEx2*>(owner);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  self->EnsurePreviewWindow();
  WorkerThread& thread = self->m_renderThread;
  while (thread.m_bRun.load()) {
    HRESULT status = S_OK;
    // exchange consumes the request, and the window is tested again because a usable one may exist
    // by now.
    if (self->m_bRemakeWindow.exchange(false) && !IsWindow(self->m_hWnd.load())) {
      // The window went with its host and the host gave another place: a
      // device would present into nothing. A new window and a device on it;
      // the host is applied when the device opens.
      if (self->m_state.pDevice) {
        self->ReleaseVertexBuffers();
        ResetTexture(&self->m_texture);
        ReleaseDevice(&self->m_state, false);
      }
      self->EnsurePreviewWindow();
    }
    if (!self->m_state.pDevice) {
      status = self->OpenDevice();
    } else {
      status = self->m_state.pDevice->TestCooperativeLevel();
      // A lost device cannot be reset yet, so its failure stands and is tested again on the next
      // turn. Other failures try a reset, which needs the default-pool objects released first.
      if (FAILED(status) && status != D3DERR_DEVICELOST) {
        self->ReleaseVertexBuffers();
        ResetTexture(&self->m_texture);
        status = ResetDevice(&self->m_state);
        if (SUCCEEDED(status)) status = self->CreateRenderResources();
      }
    }
    WaitForSingleObject(thread.m_hWake, INFINITE);
    // Stopping the thread also has to end this wait, so the run flag is tested before any work.
    if (!thread.m_bRun.load()) break;
    // Frames are discarded while the device is unusable, which also signals queue space so that
    // producers do not block.
    if (FAILED(status)) {
      self->m_queue.Clear();
      continue;
    }
    size_t left = 0;
    IKFrameInternal* frame = self->m_queue.Pop(&left);
    // A wake with an empty queue goes back to the top, where a window request or the device state
    // is handled.
    if (!frame) continue;
    // Several pushes can merge into one wake, so the thread wakes itself while frames remain;
    // otherwise they would wait for the next push.
    if (left > 0) SetEvent(thread.m_hWake);
    // Without a device a taken frame is dropped.
    if (self->m_state.pDevice) self->RenderOneFrame(frame);
    // Gives back the reference from Pop; RenderOneFrame took its own for m_pLastFrame.
    frame->Release();
  }
  // The device objects go on the thread that used them, children before the device.
  self->ReleaseVertexBuffers();
  ResetTexture(&self->m_texture);
  ReleaseDevice(&self->m_state, true);
  CoUninitialize();
  return S_OK;
}
