#pragma once
// D3DPreviewEx2: the video side of the preview. It owns the preview window
// (on its window thread), a render queue of at most three prepared frames
// and a render thread that uploads each queued frame's picture to a video
// surface and draws it into the window through Direct3D 9, placed by the
// preview's aspect setting. Host threads move the window (host window,
// top-level place, full screen) and set its cursor.
#include <atomic>
#include <deque>
#include <vector>

#include "convert/frame_processor.h"
#include "core/media/core_module_interfaces.h"
#include "core/memory/auto_obj_base.h"
#include "core/props/props_node.h"
#include "preview/d3d_presentation.h"
#include "preview/frame_rate_meter.h"
#include "platform/window/window_base.h"

// The prepared frames, oldest first, their lock and the queue-space event
// (manual reset, signalled while a producer may push).
class RenderQueue {
 public:
  static constexpr size_t kMostFrames = 3;

  RenderQueue();
  ~RenderQueue();
  RenderQueue(const RenderQueue&) = delete;
  RenderQueue& operator=(const RenderQueue&) = delete;

  // E_OUTOFMEMORY with three frames queued; the event is reset when two or
  // more are queued afterwards.
  HRESULT Push(IKFrameInternal* frame);
  // The front frame (the caller's reference now) or null; the event is set
  // when fewer than two remain. *left: frames still queued.
  IKFrameInternal* Pop(size_t* left);
  // Releases every frame and sets the event.
  void Clear();
  size_t Size();
  HANDLE SpaceEvent() const { return m_hSpace; }

 private:
  CriticalSection m_lock;
  std::deque<IKFrameInternal*> m_frames;
  HANDLE m_hSpace = nullptr;
};

// Where the render thread's passes spent their CPU time, summed since the
// measuring was switched on (thread CPU time, seconds): the upload into the
// video surface, the copy into the texture, the draw (clear, scene, quad),
// the present, and the rest of each pass (statistics, placement).
struct PreviewPassTimes {
  int64_t passes = 0;
  int64_t uploads = 0;
  int64_t draws = 0;
  double upload = 0;
  double stretch = 0;
  double draw = 0;
  double present = 0;
  double other = 0;
};

// The window is minimised, or one of its ancestors is minimised or
// invisible; its own visibility is not tested. False for no window.
bool IsWindowHidden(HWND window);

class D3DPreviewEx2 : public KWindowBase<D3DPreviewEx2>, public AutoObjBase<D3DPreviewEx2, IUnknown> {
 public:
  // settings: the preview's root property node (may be null); its "stat"
  // child receives "video_rendered" and "fps_out".
  explicit D3DPreviewEx2(XMLParse::CoXMLNode* settings);
  ~D3DPreviewEx2() override;

  // Slot 4: the full-screen flag and monitor; S_OK while full screen.
  virtual HRESULT GetFullScreen(BSTR channel, bool* fullScreen, int32_t* monitor);
  // Slot 5: eKCT_NOCURSOR hides the cursor over the client area; another
  // identifier shows that system cursor (hidden when it cannot be loaded).
  virtual HRESULT SetCursor(BSTR channel, eKCursorType cursor);

  HRESULT EnsurePreviewWindow() { return EnsureWindow(); }
  // closeWindow: the render thread is stopped and the window closed. Always:
  // the queue emptied, producers released, the processor's lanes stopped,
  // the frame counter cleared.
  void StopPreviewRendering(bool closeWindow);

  // The render window's intake of one video frame, on the caller's thread
  // under the preview's frame lock: counts it, downscales for a small host
  // window, reduces it to one field when asked, skips or drops it, converts
  // it to a format the window uploads and queues it. drop below 0: the
  // settings decide; 0: never wait for queue space; above 0: wait.
  // S_OK queued, S_FALSE skipped or dropped, E_UNEXPECTED without a "stat"
  // node, E_OUTOFMEMORY with the queue full.
  HRESULT PreviewRenderFrame(IKFrameInternal* frame, int32_t drop);

  // The producer's side of the queue. Starts the render thread when it is
  // not running (false when it cannot start).
  bool EnsureRenderThread();
  // Waits for room: without limit, or not at all with dropFrames. False
  // when the frame is to be dropped; never waits while the render thread
  // is not running, since nobody would make room.
  bool WaitForQueueSpace(bool dropFrames);
  // Queues the frame and wakes the render thread; E_OUTOFMEMORY when full.
  HRESULT PushFrame(IKFrameInternal* frame);

  // The window operations of the host's interface.
  void PreviewShowVideo(bool audio, bool video);
  HRESULT PreviewAttachWindow(BSTR channel, int64_t host, int64_t reserved);
  HRESULT FindDisplayMonitor(BSTR channel, bool fullScreen, int32_t monitor);
  static BOOL MonitorListAdd(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);

  // Draws the current picture or field; S_OK while a field of it remains.
  HRESULT DrawPreviewPicture();

  // Read by the preview object and by tests.
  RenderQueue& Queue() { return m_queue; }
  WorkerThread& RenderThread() { return m_renderThread; }
  HWND Window() const { return m_hWnd.load(); }
  HWND HostWindow() const { return m_hWndHost.load(); }
  bool Enabled() const { return m_bEnabled.load(); }
  FrameProcessor& Processor() { return m_processor; }
  std::atomic<uint32_t>& FrameCounter() { return m_nFrameCounter; }
  std::atomic<bool>& DropFrames() { return m_bDropFrames; }
  IDirect3DSurface9* RenderTarget() const { return nullptr; }
  // For benches: on starts the sums of PassTimes from zero; off stops
  // adding to them (the render thread reads the clock only while on).
  void MeasurePass(bool on);
  PreviewPassTimes PassTimes() const;
  // The format of the picture last uploaded (zeroed when none).
  K_VID_PROPS PictureFormat() { return PictureFormatOf(&m_texture.surface); }
  // Uploads that had to convert the picture's pixel format.
  int64_t UploadConversions() const { return m_texture.surface.conversions.load(); }

 private:
  static DWORD PreviewRenderLoop(void* owner);
  HRESULT OpenDevice();
  HRESULT CreateRenderResources();
  void ReleaseVertexBuffers();
  void RenderOneFrame(IKFrameInternal* frame);

  std::atomic<HWND> m_hWndHost{nullptr};
  std::atomic<bool> m_bFullScreen{false};
  // A window setting came while there was no window (it went with its
  // host): the render thread makes a new one. A window the user closed is
  // not made again by itself.
  std::atomic<bool> m_bRemakeWindow{false};
  std::atomic<int32_t> m_nMonitor{-1};
  std::atomic<bool> m_bEnabled{false};
  std::atomic<bool> m_bDropFrames{false};
  std::atomic<uint32_t> m_nFrameCounter{0};
  D3DDeviceState m_state;
  UploadFormats m_uploadFormats;
  PreviewTexture m_texture;
  FrameProcessor m_processor;
  IKFrameInternal* m_pLastFrame = nullptr;
  std::vector<RECT> m_monitors;
  WorkerThread m_renderThread;
  CriticalSection m_drawLock;
  XMLParse::XMLNodePtr m_settings;
  XMLParse::XMLNodePtr m_stats;
  FrameRateMeter m_rateOut;
  RenderQueue m_queue;
  IDirect3DVertexBuffer9* m_vertexBuffers[2] = {nullptr, nullptr};
  // The pass's stage sums, in nanoseconds of the render thread's CPU time.
  enum PassStage { kStageUpload, kStageStretch, kStageDraw, kStagePresent, kStageOther, kStageCount };
  std::atomic<bool> m_bMeasurePass{false};
  std::atomic<int64_t> m_passNs[kStageCount] = {};
  std::atomic<int64_t> m_passes{0}, m_uploads{0}, m_draws{0};
  float m_vertexCaches[2][20] = {};
};
