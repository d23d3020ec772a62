#pragma once
// The preview's host interfaces: IKPreview (what is shown and played, and
// where) and IZTReceiver (the frame input). Hosts include them through the
// type library header module/zentrim_lib.h.
#include "core/media/core_module_interfaces.h"
#include "core/media/media_records.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

// {0AC60BA6-F577-405E-97ED-F7937F55A8EE}; published: never change it.
inline constexpr IID IID_IKPreview = {0x0AC60BA6, 0xF577, 0x405E, {0x97, 0xED, 0xF7, 0x93, 0x7F, 0x55, 0xA8, 0xEE}};
// {E0721B7C-B1A8-42EC-B939-04916743D885}; published: never change it.
inline constexpr IID IID_IZTReceiver = {0xE0721B7C, 0xB1A8, 0x42EC, {0xB9, 0x39, 0x04, 0x91, 0x67, 0x43, 0xD8, 0x85}};

// Every method ignores the channel identifier. Window handles are the
// windows of the display the process uses (X11: the window's XID).
struct IKPreview : IUnknown {
  virtual HRESULT PreviewEnable(BSTR _bsChannelID, int32_t _bEnableAudio, int32_t _bEnableVideo) = 0;
  // 0: the preview becomes a top-level window of its own.
  virtual HRESULT PreviewWindowSet(BSTR _bsChannelID, int64_t _hWndParent) = 0;
  // _nDisplay: a monitor number; below 0 or past the monitors, the one nearest to the window.
  virtual HRESULT PreviewFullScreen(BSTR _bsChannelID, int32_t _bFullScreen, int32_t _nDisplay) = 0;
  virtual HRESULT PreviewIsFullScreen(BSTR _bsChannelID, int32_t* _pbFullScreen, int32_t* _pnDisplay) = 0;
  // A channel from 0 to 31, any other number for all of them.
  virtual HRESULT PreviewAudioVolumeSet(BSTR _bsChannelID, int32_t _nChannel, double _dblAttenuationdB) = 0;
  // -1.0 for a channel outside 0 to 31.
  virtual HRESULT PreviewAudioVolumeGet(BSTR _bsChannelID, int32_t _nChannel, double* _pdblAttenuationdB) = 0;
  virtual HRESULT PreviewSetCursor(BSTR _bsChannelID, eKCursorType _eCursor) = 0;
  // S_OK when audio or video is enabled, S_FALSE when neither.
  virtual HRESULT PreviewIsEnabled(BSTR _bsChannelID, int32_t* _pbEnabledAudio, int32_t* _pbEnabledVideo) = 0;
  // The 32-bit handle, sign-extended.
  virtual HRESULT PreviewWindowSetVB6(BSTR _bsChannelID, int32_t _hWndParent) = 0;

 protected:
  ~IKPreview() = default;
};

struct IZTReceiver : IUnknown {
  // _rtMaxWait: how long (100-ns units) the call may hold the caller for room;
  // _bsProps is not read. S_OK when the frame's audio paced the call.
  virtual HRESULT ReceiverFramePut(IZTFrame* _pFrame, int64_t _rtMaxWait, BSTR _bsProps) = 0;

 protected:
  ~IZTReceiver() = default;
};

template <>
struct InterfaceId<IKPreview> {
  static constexpr const IID& value = IID_IKPreview;
};
template <>
struct InterfaceId<IZTReceiver> {
  static constexpr const IID& value = IID_IZTReceiver;
};
