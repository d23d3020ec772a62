// IKPreview: video and audio on or off, the window the preview draws into,
// full screen, the audio level per channel and the cursor. Every method
// ignores the channel identifier.
#include <algorithm>
#include <cmath>

#include "core/props/props_typed.h"
#include "preview/ztpreview.h"

using namespace XMLParse;

HRESULT CCoZTPreview::PreviewEnable(BSTR, int32_t _bEnableAudio, int32_t _bEnableVideo) {
  RWLockGuard guard(&m_objectLock, true);
  const bool audio = _bEnableAudio != 0, video = _bEnableVideo != 0;
  m_bVideoEnabled.store(video);
  // PreviewFramePut reads this flag under m_frameLock, not m_objectLock, hence the atomic store.
  // Once it is false, the next frame put there stops DirectSound playback and closes WASAPI.
  m_bAudioEnabled.store(audio);
  // While closed the flags are only recorded: opening applies them.
  if (!m_bRunning.load()) return S_OK;
  return HResultBarrier([&] {
    m_render.PreviewShowVideo(audio, video);
    m_sound.SetEnabled(audio);
    return S_OK;
  });
}

// The upper half of the handle is discarded and refilled from bit 31: 0x180000000 reaches the
// window as 0xFFFFFFFF80000000, and 0x100000010 as 0x10.
HRESULT CCoZTPreview::PreviewWindowSet(BSTR _bsChannelID, int64_t _hWndParent) {
  RWLockGuard guard(&m_objectLock, true);
  // Only the low 32 bits are a handle; sign-extended as the 32-bit form passes it.
  const int64_t host = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(_hWndParent)));
  return HResultBarrier([&] {
    m_render.PreviewAttachWindow(_bsChannelID, host, 0);
    return S_OK;
  });
}

HRESULT CCoZTPreview::PreviewWindowSetVB6(BSTR _bsChannelID, int32_t _hWndParent) {
  // The lock is taken by the method called here, so none is taken before it.
  return PreviewTable()->PreviewWindowSet(_bsChannelID, static_cast<int64_t>(_hWndParent));
}

HRESULT CCoZTPreview::PreviewFullScreen(BSTR _bsChannelID, int32_t _bFullScreen, int32_t _nDisplay) {
  CoXMLNode* root = m_root;
  return HResultBarrier([&] {
    // Stored directly: the property hook does not run.
    PropsSetBool(root, u"full_screen", _bFullScreen != 0);
    // The number is stored as passed, before the window looks for the monitor, and
    // PreviewIsFullScreen answers from this setting.
    PropsSetInt(root, u"full_screen_monitor", _nDisplay);
    m_render.FindDisplayMonitor(_bsChannelID, _bFullScreen != 0, _nDisplay);
    return S_OK;
  });
}

HRESULT CCoZTPreview::PreviewIsFullScreen(BSTR, int32_t* _pbFullScreen, int32_t* _pnDisplay) {
  CoXMLNode* root = m_root;
  // Either pointer may be null when the caller wants only the other value.
  if (_pbFullScreen) *_pbFullScreen = PropsGetBool(root, u"full_screen", false) ? 1 : 0;
  if (_pnDisplay) *_pnDisplay = PropsGetInt(root, u"full_screen_monitor", 0);
  return S_OK;
}

HRESULT CCoZTPreview::PreviewAudioVolumeSet(BSTR, int32_t _nChannel, double _dblAttenuationdB) {
  RWLockGuard guard(&m_objectLock, true);
  // DirectSound and WASAPI both receive the level, whichever is playing, because PreviewFramePut
  // can switch to DirectSound between two frames. Here 150 dB becomes 100.
  m_sound.SetGain(_nChannel, std::clamp(_dblAttenuationdB, -100.0, 100.0));
  m_sound.ApplyVolume();
  if (m_wasapi) m_wasapi->SetVolume(_nChannel, _dblAttenuationdB);
  return S_OK;
}

HRESULT CCoZTPreview::PreviewAudioVolumeGet(BSTR, int32_t _nChannel, double* _pdblAttenuationdB) {
  if (!_pdblAttenuationdB) return E_POINTER;
  if (_nChannel < 0 || _nChannel >= kPlayGainCount) {
    *_pdblAttenuationdB = -1.0;
    return S_OK;
  }
  // The same setting routes the audio in PreviewFramePut, so the level comes from the output in
  // use. The WASAPI gain is a linear factor converted to decibels: 1.0 gives 0 dB, 0.5 about -6.02
  // dB, and 0 minus infinity.
  if (PropsGetBool(m_root, u"audio.direct_sound", false)) {
    *_pdblAttenuationdB = m_sound.Gain(_nChannel);
  } else {
    *_pdblAttenuationdB = m_wasapi ? 20.0 * std::log10(static_cast<double>(m_wasapi->Gain(_nChannel))) : 0.0;
  }
  return S_OK;
}

HRESULT CCoZTPreview::PreviewSetCursor(BSTR _bsChannelID, eKCursorType _eCursor) {
  return HResultBarrier([&] {
    m_render.SetCursor(_bsChannelID, _eCursor);
    return S_OK;
  });
}

HRESULT CCoZTPreview::PreviewIsEnabled(BSTR, int32_t* _pbEnabledAudio, int32_t* _pbEnabledVideo) {
  const bool audio = m_bAudioEnabled.load(), video = m_bVideoEnabled.load();
  if (_pbEnabledAudio) *_pbEnabledAudio = audio ? 1 : 0;
  if (_pbEnabledVideo) *_pbEnabledVideo = video ? 1 : 0;
  // S_FALSE also passes SUCCEEDED, so a caller has to compare with S_OK.
  return audio || video ? S_OK : S_FALSE;
}
