#include "preview/ztpreview.h"

#include <string>
#include <vector>

#include "audio/device_list.h"
#include "core/media/core_module_client.h"
#include "platform/com/bstr.h"
#include "core/props/props_declared.h"
#include "core/props/props_path.h"
#include "core/props/props_registry.h"
#include "core/props/props_typed.h"
#include "platform/text/case_fold.h"

using namespace XMLParse;

CCoZTPreview::CCoZTPreview() : m_render(PropsRoot()) {
  m_root = PropsRoot();
  if (!m_root) ThrowHr(E_OUTOFMEMORY);
  CoXMLNode* root = m_root;
  PropsSetBool(root, u"rate_control", true);
  PropsSetInt(root, u"preview.downscale", 1);
  PropsSetString(root, u"preview.drop_frames", u"false");
  PropsSetString(root, u"preview.crop", u"0.0%,0.0%,0.0%,0.0%");
  PropsSetString(root, u"deinterlace", u"true");
  PropsSetString(root, u"maintain_ar", u"true");
  PropsSetString(root, u"direct3d.pixel_format", u"auto");
  PropsSetInt(root, u"direct3d.scale_filter", 2);
  PropsSetInt(root, u"preview.skip_fields", 0);
  PropsSetInt(root, u"audio.buffer_size_msec", 100);
  PropsSetBool(root, u"audio.correct_rate", true);
  PropsSetBool(root, u"audio.enabled", true);
  PropsSetBool(root, u"video.enabled", true);
  PropsSetBool(root, u"on_frame.sync", false);
  PropsSetBool(root, u"on_frame.data", false);
  PropsSetBool(root, u"on_event.sync", false);
  PropsSetBool(root, u"events.use_window", true);
  PropsSetString(root, u"audio_renderer", u"");
  PropsSetString(root, u"debug.test_tone", u"");
  PropsSetBool(root, u"audio.direct_sound", false);
  PropsSetBool(root, u"overlay_rms", false);
  PropsSetDouble(root, u"overlay_rms.pos", 0.05);
  PropsSetString(root, u"overlay_rms.color", u"green");
  PropsSetBool(root, u"overlay_waveform", false);
  PropsSetDouble(root, u"overlay_waveform.pos", 0.3);
  PropsSetString(root, u"overlay_waveform.color", u"");
  m_stats = FindChildByPath(root, u"stat", true);
  if (!m_stats) ThrowHr(E_OUTOFMEMORY);
}

CCoZTPreview::~CCoZTPreview() = default;

HRESULT CCoZTPreview::FinalConstruct() {
  CoXMLNode* root = m_root;
  // A missing or unreadable key leaves the defaults.
  LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kPreviewSettingsKey, true, false);
  m_sound.SetBlockingWrite(PropsGetBool(root, u"rate_control", false));
  PreviewTable()->PreviewEnable(nullptr, PropsGetBool(root, u"audio.enabled", false) ? 1 : 0,
                                PropsGetBool(root, u"video.enabled", false) ? 1 : 0);
  HRESULT hr = KPlayWASAPI::Create(&m_wasapi);
  if (FAILED(hr)) return hr;

  // The renderer names, fixed for the object's life.
  std::vector<std::u16string> names;
  if (!PropsGetBool(root, u"audio.direct_sound", false)) {
    AudioDeviceMap map;
    EnumAudioOutputDevices(0, map);
    for (size_t i = 0; i < map.Count(); ++i) names.push_back(map.NameAt(i));
  } else {
    XMLNodePtr devices;
    if (SUCCEEDED(CreatePropsNode(&devices, u"devices", nullptr, nullptr)) && devices) {
      EnumDirectSoundDevices(devices);
      const int32_t n = NodeGetChildCount(devices);
      for (int32_t i = 0; i < n; ++i) {
        XMLNodePtr child = NodeGetChildAt(devices, i);
        if (!child) continue;
        ScopedBstr name;
        PropsGetText(child, name.Put(), u"name");
        if (name) names.emplace_back(name.Get());
      }
    }
  }
  std::vector<const OLECHAR*> list;
  for (const std::u16string& n : names) list.push_back(n.c_str());
  list.push_back(nullptr);
  PropsOptionInfo(root, u"audio_renderer", list.data(), nullptr, true, nullptr);

  return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), &m_marshaler);
}

void CCoZTPreview::FinalRelease() {
  StopThread(&m_spareWorker, INFINITE, false, false);
  PreviewStop();
  m_sound.CloseDirectSound(true);
  StopThread(&m_sound.PumpThread(), INFINITE, false, false);
  if (KPlayWASAPI* wasapi = m_wasapi) {
    m_wasapi = nullptr;
    wasapi->Release();
  }
  m_render.StopPreviewRendering(true);
  if (IUnknown* marshaler = m_marshaler) {
    m_marshaler = nullptr;
    marshaler->Release();
  }
}

HRESULT CCoZTPreview::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMarshal && m_marshaler) return m_marshaler->QueryInterface(riid, ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// ---- slots 16 to 24 -----------------------------------------------------

HRESULT CCoZTPreview::ObjectOpen(int32_t) {
  RWLockGuard guard(&m_objectLock, true);
  return HResultBarrier([&] { return PreviewOpen(); });
}

HRESULT CCoZTPreview::ObjectSurfaceGet(int64_t* surface) {
  // The render window never makes an offscreen target: the address is 0.
  if (surface) *surface = static_cast<int64_t>(reinterpret_cast<intptr_t>(m_render.RenderTarget()));
  return S_OK;
}

HRESULT CCoZTPreview::ObjectClose() {
  RWLockGuard guard(&m_objectLock, true);
  return HResultBarrier([&] {
    PreviewStop();
    return S_OK;
  });
}

HRESULT CCoZTPreview::ObjectNotImpl(int32_t, int32_t) {
  RWLockGuard guard(&m_objectLock, true);
  return E_NOTIMPL;
}

HRESULT CCoZTPreview::ObjectFramePut(int32_t, int32_t, IUnknown* frame) {
  if (!frame) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    ComPtr<IKFrameInternal> local;
    const HRESULT hr = MakeFrameLocalExt(frame, local.Put(), true);
    if (FAILED(hr)) return hr;
    return PreviewFramePut(10'000'000, local.Get());
  });
}

HRESULT CCoZTPreview::ObjectStop(int32_t, int32_t, int32_t) {
  m_sound.CloseDirectSound(true);
  StopThread(&m_sound.PumpThread(), INFINITE, false, false);
  return S_OK;
}

// ---- open and stop ------------------------------------------------------

HRESULT CCoZTPreview::PreviewOpen() {
  CoXMLNode* root = m_root;
  ScopedBstr renderer;
  PropsGetText(root, renderer.Put(), u"audio_renderer");
  m_sound.SelectDevice(renderer.Get());

  CoXMLNode* stat = m_stats;
  NodeRemoveAttributes(stat);
  PropsSetDouble(stat, u"fps_in", 0.0);
  PropsSetDouble(stat, u"fps_out", 0.0);
  PropsSetBool(stat, u"audio_master", false);
  PropsSetDouble(stat, u"audio_drop", 0.0);
  PropsSetDouble(stat, u"audio_dup", 0.0);
  PropsSetDouble(stat, u"audio_played", 0.0);
  PropsSetDouble(stat, u"audio_received", 0.0);
  PropsSetBool(stat, u"video_master", false);
  PropsSetInt(stat, u"video_drop", 0);
  PropsSetInt(stat, u"video_skip", 0);
  PropsSetInt64(stat, u"video_rendered", 0);
  PropsSetInt64(stat, u"video_received", 0);

  m_bRunning.store(true);
  PreviewTable()->PreviewEnable(nullptr, m_bAudioEnabled.load() ? 1 : 0, m_bVideoEnabled.load() ? 1 : 0);
  return S_OK;
}

void CCoZTPreview::PreviewStop() {
  m_bRunning.store(false);
  m_render.StopPreviewRendering(true);
  m_sound.CloseDirectSound(true);
  StopThread(&m_sound.PumpThread(), INFINITE, false, false);
  if (m_wasapi) m_wasapi->Close(false);
}

// ---- the property hook --------------------------------------------------

HRESULT CCoZTPreview::PropsSetHook(const OLECHAR* name, BSTR value) {
  if (!name) return S_OK;
  CoXMLNode* root = m_root;
  if (EqualNoCase(name, u"rate_control")) {
    m_sound.SetBlockingWrite(PropsGetBool(root, u"rate_control", false));
  } else if (EqualNoCase(name, u"preview.pull")) {
    const ScopedBstr key(SysAllocString(u"pull_mode"));
    if (key) PropsSet(key.Get(), value);
  } else if (EqualNoCase(name, u"full_screen")) {
    m_render.FindDisplayMonitor(nullptr, PropsGetBool(root, u"full_screen", false),
                                PropsGetInt(root, u"full_screen_monitor", -1));
  } else if (EqualNoCase(name, u"audio_renderer")) {
    ScopedBstr renderer;
    PropsGetText(root, renderer.Put(), u"audio_renderer");
    m_sound.SelectDevice(renderer.Get());
  }
  return S_OK;
}

HRESULT CreateZTPreview(IUnknown* outer, REFIID riid, void** ppv) {
  return CreateComInstance<CCoZTPreview>(outer, riid, ppv);
}
