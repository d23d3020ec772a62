#pragma once
// CCoZTPreview, the preview object ZTPreview: a host attaches it to a
// window, sets its properties and pushes frames; it shows their pictures
// through the render window and plays their audio through WASAPI or
// DirectSound. Free-threaded and aggregatable.
#include <atomic>

#include "audio/direct_sound_out.h"
#include "audio/play_wasapi.h"
#include "core/threads/rate_clock.h"
#include "core/threads/rw_lock.h"
#include "platform/threads/worker_thread.h"
#include "live/props_impl.h"
#include "platform/com/aggregation.h"
#include "platform/com/free_threaded_marshaler.h"
#include "preview/d3d_preview.h"
#include "preview/frame_rate_meter.h"
#include "preview/preview_interfaces.h"

class CCoZTPreview;

// The table of the preview's IZTProps part: the ten property methods, then
// the object's own operations in slots 13 to 25, offered to components
// that hold the object's IKDeviceProps. The arguments these operations
// ignore keep their count and width.
class KPreviewObjectTable : public IKPropsImpl<CCoZTPreview> {
 public:
  virtual IUnknown* GetControllingUnknown() = 0;                          // 13
  virtual void ObjectNoOp(int32_t, int32_t, int32_t) = 0;                 // 14
  virtual void ObjectNoOpSecond(int32_t, int32_t, int32_t) = 0;           // 15
  virtual HRESULT ObjectOpen(int32_t) = 0;                                // 16
  virtual HRESULT ObjectSurfaceGet(int64_t* surface) = 0;                 // 17
  virtual HRESULT ObjectClose() = 0;                                      // 18
  virtual HRESULT ObjectNotImpl(int32_t, int32_t) = 0;                    // 19
  virtual HRESULT ObjectUnnamed20(int32_t, int32_t) = 0;                  // 20
  virtual HRESULT ObjectUnnamed21(int32_t, int32_t) = 0;                  // 21
  virtual HRESULT ObjectUnnamed22(int32_t, int32_t) = 0;                  // 22
  virtual HRESULT ObjectFramePut(int32_t, int32_t, IUnknown* frame) = 0;  // 23
  virtual HRESULT ObjectStop(int32_t, int32_t, int32_t) = 0;              // 24
  virtual HRESULT ObjectNoOpOk(int32_t, int32_t, int32_t) = 0;            // 25

 protected:
  KPreviewObjectTable() = default;
  ~KPreviewObjectTable() = default;
};

// The success code of an intake whose audio did not hold the caller.
inline constexpr HRESULT kPreviewNotAudioMaster = 0x00040258;
// The settings' key under HKEY_CURRENT_USER.
inline constexpr const OLECHAR* kPreviewSettingsKey = u"Software\\Vantrell\\Zentrim\\ZTPreview";

class CCoZTPreview : public ComObjectRoot, public KPreviewObjectTable, public IKPreview, public IZTReceiver {
 public:
  using Interfaces = InterfaceMap<IKPreview, IZTReceiver, IKDeviceProps, IZTProps>;

  CCoZTPreview();
  ~CCoZTPreview();
  HRESULT FinalConstruct();
  void FinalRelease();

  // Slots 13 to 25.
  IUnknown* GetControllingUnknown() override { return ComObjectRoot::GetControllingUnknown(); }
  void ObjectNoOp(int32_t, int32_t, int32_t) override {}
  void ObjectNoOpSecond(int32_t, int32_t, int32_t) override {}
  HRESULT ObjectOpen(int32_t) override;
  HRESULT ObjectSurfaceGet(int64_t* surface) override;
  HRESULT ObjectClose() override;
  HRESULT ObjectNotImpl(int32_t, int32_t) override;
  HRESULT ObjectUnnamed20(int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT ObjectUnnamed21(int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT ObjectUnnamed22(int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT ObjectFramePut(int32_t, int32_t, IUnknown* frame) override;
  HRESULT ObjectStop(int32_t, int32_t, int32_t) override;
  HRESULT ObjectNoOpOk(int32_t, int32_t, int32_t) override { return S_OK; }

  // IKPreview (preview_window_control.cpp)
  HRESULT PreviewEnable(BSTR _bsChannelID, int32_t _bEnableAudio, int32_t _bEnableVideo) override;
  HRESULT PreviewWindowSet(BSTR _bsChannelID, int64_t _hWndParent) override;
  HRESULT PreviewFullScreen(BSTR _bsChannelID, int32_t _bFullScreen, int32_t _nDisplay) override;
  HRESULT PreviewIsFullScreen(BSTR _bsChannelID, int32_t* _pbFullScreen, int32_t* _pnDisplay) override;
  HRESULT PreviewAudioVolumeSet(BSTR _bsChannelID, int32_t _nChannel, double _dblAttenuationdB) override;
  HRESULT PreviewAudioVolumeGet(BSTR _bsChannelID, int32_t _nChannel, double* _pdblAttenuationdB) override;
  HRESULT PreviewSetCursor(BSTR _bsChannelID, eKCursorType _eCursor) override;
  HRESULT PreviewIsEnabled(BSTR _bsChannelID, int32_t* _pbEnabledAudio, int32_t* _pbEnabledVideo) override;
  HRESULT PreviewWindowSetVB6(BSTR _bsChannelID, int32_t _hWndParent) override;

  // IZTReceiver (preview_intake.cpp)
  HRESULT ReceiverFramePut(IZTFrame* _pFrame, int64_t _rtMaxWait, BSTR _bsProps) override;

  // The intake of one local frame on the caller's thread (preview_intake.cpp).
  HRESULT PreviewFramePut(int64_t maxWait, IUnknown* frame);

  // The property hook, under the store's write lock.
  HRESULT PropsSetHook(const OLECHAR* name, BSTR value);
  // IMarshal goes to the aggregated marshaler.
  HRESULT QueryExtraInterface(REFIID riid, void** ppv);

  // Read by tests and the demo.
  D3DPreviewEx2& RenderWindow() { return m_render; }
  D3DSound_Preview& SoundOutput() { return m_sound; }
  KPlayWASAPI* WasapiOutput() { return m_wasapi; }
  bool IsRunning() const { return m_bRunning.load(); }
  XMLParse::XMLNodePtr Root() { return m_root; }
  XMLParse::XMLNodePtr Stats() { return m_stats; }
  KRateTimer& PacingClock() { return m_pacing; }

 private:
  HRESULT PreviewOpen();
  void PreviewStop();
  IKPreview* PreviewTable() { return static_cast<IKPreview*>(this); }

  D3DSound_Preview m_sound;
  KPlayWASAPI* m_wasapi = nullptr;
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bVideoEnabled{false};
  std::atomic<bool> m_bAudioEnabled{false};
  KRateTimer m_pacing;
  CriticalSection m_frameLock;
  CRWSynchroLiteRW m_objectLock{kLockSpinCount, true};
  D3DPreviewEx2 m_render;
  WorkerThread m_spareWorker;
  XMLParse::XMLNodePtr m_stats;
  FrameRateMeter m_meterIn;
  XMLParse::XMLNodePtr m_root;
  IUnknown* m_marshaler = nullptr;
};

// Creates a preview for a class factory (plain or aggregated).
HRESULT CreateZTPreview(IUnknown* outer, REFIID riid, void** ppv);
