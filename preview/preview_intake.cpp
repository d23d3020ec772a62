// The road of one frame through the preview on the caller's thread: open
// when closed, arrival rate, crop, audio to WASAPI or DirectSound, video to
// the render window, and the clock that holds the caller.
#include <cstdlib>

#include "audio/audio_format.h"
#include "convert/conversion_status.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "core/props/props_typed.h"
#include "preview/crop_margins.h"
#include "preview/ztpreview.h"

using namespace XMLParse;

namespace {

constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
// No time: a reading this far away re-anchors the clock at the next paced frame.
constexpr int64_t kPacingNoTime = INT64_MIN;

bool HasAllFlags(eKFrameFlags flags, eKFrameFlags bits) { return (flags & bits) == bits; }

// The drift PaceFrame allows before it places a frame afresh.
constexpr int64_t kPacingDrift = 100'000;

// A frame that claims more than its rate's interval (a source that stamps
// the frame after a gap so that it covers the gap) would hold the next put
// for the whole gap, and the frames lost meanwhile make the next gap as
// large. Such a frame is paced for one interval of its rate; the next
// frame's time then lies beyond the drift and is placed afresh.
void BoundPacedSpan(K_TIME* t, const K_VID_PROPS& props) {
  if (!(props.dblRate > 0)) return;
  const double interval = FrameDurationFromRate(props.dblRate, 0.0);
  const __int128 span = static_cast<__int128>(t->rtEndTime) - t->rtStartTime;
  if (interval > 0 && static_cast<double>(span) > interval + kPacingDrift) t->rtEndTime = t->rtStartTime;
}

}  // namespace

HRESULT CCoZTPreview::ReceiverFramePut(IZTFrame* _pFrame, int64_t _rtMaxWait, BSTR) {
  if (!_pFrame) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    _pFrame->ZTWaitAsync();
    ComPtr<IKFrameInternal> local;
    const HRESULT hr = MakeFrameLocalExt(_pFrame, local.Put(), true);
    if (FAILED(hr)) return hr;
    return PreviewFramePut(_rtMaxWait, local.Get());
  });
}

HRESULT CCoZTPreview::PreviewFramePut(int64_t maxWait, IUnknown* frame) {
  if (!frame) return E_NOINTERFACE;
  ComPtr<IKFrameInternal> working;
  if (FAILED(frame->QueryInterface(IID_IKFrameInternal, working.PutVoid())) || !working) return E_NOINTERFACE;

  CriticalSectionLock frameLock(m_frameLock);
  if (!m_bRunning.load()) {
    const HRESULT hr = ObjectOpen(0);
    if (FAILED(hr)) return hr;
  }
  CoXMLNode* root = m_root;
  CoXMLNode* stat = m_stats;

  m_meterIn.AddSample(128);
  PropsSetDouble(stat, u"fps_in", m_meterIn.Rate());

  bool audioMaster = false;

  // Crop: a view of the picture, made by the core module.
  {
    ScopedBstr crop;
    PropsGetText(root, crop.Put(), u"preview.crop");
    if (crop && crop.Get()[0]) {
      K_AV_PROPS props{};
      working->AVPropsGet(&props);
      // A record may be any a host relabelled its frame with: sides beyond
      // any picture's are not cropped (and not shown).
      const int32_t width = props.vidProps.nWidth;
      const int64_t rows = std::abs(int64_t{props.vidProps.nHeight});
      const int32_t height = rows <= kMaxPictureSide ? static_cast<int32_t>(rows) : 0;
      double margins[4] = {0, 0, 0, 0};
      const double size[2] = {static_cast<double>(width), static_cast<double>(height)};
      if (FAILED(ParseCropMargins(crop.Get(), margins, size))) margins[0] = margins[1] = margins[2] = margins[3] = 0;
      RECT rect{};
      if (width <= kMaxPictureSide && height > 0 && CropRectangle(margins, width, height, &rect)) {
        IKFrameInternal* view = nullptr;
        if (SUCCEEDED(working->Cut(-1, &rect, &view)) && view && view != working.Get()) {
          ComPtr<IKFrameInternal> cut;
          if (SUCCEEDED(view->QueryInterface(IID_IKFrameInternal, cut.PutVoid())) && cut) working = cut;
        }
        if (view) view->Release();
      }
    }
  }

  K_TIME time{};
  K_AV_PROPS props{};
  int32_t audioBytes = 0, videoBytes = 0;
  int64_t audio = 0, video = 0;
  working->AllGet(&time, &props, &audioBytes, &audio, &videoBytes, &video);

  // Audio.
  if (IsAudioPropsValid(&props.audProps, true) && audioBytes > 1 && m_bAudioEnabled.load()) {
    audioMaster = !PropsGetBool(root, u"preview.drop_frames", false) && props.bLocked == 0;
    // Host text: a length of 0 or below takes the output's default.
    const int32_t ms = PropsGetInt(root, u"audio.buffer_size_msec", 0);
    m_sound.SetBufferLength(ms > 0 ? static_cast<uint32_t>(ms) : 0u);
    m_sound.SetBlockingWrite(audioMaster && maxWait != 0);
    if (HasAllFlags(time.eFFlags, eKFF_Pause)) audio = 0;
    if (!PropsGetBool(root, u"audio.direct_sound", false)) {
      ScopedBstr renderer;
      PropsGetText(root, renderer.Put(), u"audio_renderer");
      const int64_t wait = audioMaster ? maxWait : 10'000;
      const HRESULT hr =
          m_wasapi ? m_wasapi->StartAudioOutput(renderer.Get(), working.Get(), wait, root) : E_UNEXPECTED;
      // Any failure but a time-out sends every later frame to DirectSound.
      if (FAILED(hr) && hr != kTimeout) PropsSetBool(root, u"audio.direct_sound", true);
    }
    if (PropsGetBool(root, u"audio.direct_sound", false)) {
      m_sound.PreviewAudioIntake(&props.audProps, reinterpret_cast<const void*>(static_cast<intptr_t>(audio)),
                                 audioBytes, stat);
    }
  } else {
    m_sound.StopPlayback();
    if (m_wasapi) m_wasapi->Close(false);
  }

  // Video.
  if (video != 0 && videoBytes > 4 && IsVideoPropsValid(&props.vidProps)) {
    m_render.PreviewRenderFrame(working.Get(), !audioMaster && maxWait != 0 ? -1 : 0);
  }

  // Pacing.
  if (!audioMaster && PropsGetBool(root, u"rate_control", false)) {
    K_TIME paced = time;
    if (time.eFFlags & eKFF_Last) SetBreak(&paced);
    BoundPacedSpan(&paced, props.vidProps);
    PaceFrame(&m_pacing, &props.vidProps, &paced, nullptr, 0);
  } else {
    m_pacing.SetTime(kPacingNoTime);
  }

  PropsSetBool(stat, u"audio_master", audioMaster);
  return audioMaster ? S_OK : kPreviewNotAudioMaster;
}
