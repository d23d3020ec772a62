#include "converter/transition_line.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "converter/converter_interfaces.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "platform/com/bstr.h"
#include "platform/text/case_fold.h"

namespace {

HRESULT LoadWithCoreModule(const OLECHAR* fileName, IZTFrame** out, const OLECHAR* propsText) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  const ScopedBstr name(SysAllocString(fileName ? fileName : u""));
  const ScopedBstr props(SysAllocString(propsText ? propsText : u""));
  ComPtr<IUnknown> object;
  HRESULT hr = service->FrameFromFile(name.Get(), object.Put(), props.Get());
  if (FAILED(hr)) return hr;
  if (!object) return E_UNEXPECTED;
  return object->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
}

std::atomic<TransitionPictureLoader> g_pictureLoader{nullptr};

bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  ComPtr<IUnknown> x, y;
  a->QueryInterface(IID_IUnknown, x.PutVoid());
  b->QueryInterface(IID_IUnknown, y.PutVoid());
  return x.Get() == y.Get();
}

ComPtr<IZTFrame> VideoClone(IZTFrame* frame) {
  ComPtr<IZTFrame> clone;
  if (frame) frame->ZTClone(clone.Put(), eKFC_Video, eZTCC_Default);
  return clone;
}

// A picture the overlay could not blend is the caller's failure, not a frame left as it came.
HRESULT Overlay(IZTFrame* target, IZTFrame* overlay, double alpha) {
  if (!target || !overlay) return S_OK;
  const ScopedBstr props(SysAllocString(u"audio=false"));
  return target->ZTOverlay(overlay, nullptr, 0, 0, alpha, props.Get(), nullptr);
}

double PictureAlpha(double p) { return p <= 0.5 ? 2.0 * p : 2.0 * (1.0 - p); }

// The picture of a frame, refused when it is smaller than its format says.
HRESULT PictureOf(IZTFrame* frame, const K_VID_PROPS& props, uint8_t** picture) {
  int32_t bytes = 0;
  int64_t address = 0;
  const HRESULT hr = frame->ZTVideoGetBytes(&bytes, &address);
  if (FAILED(hr)) return hr;
  const int64_t needed = VideoImageBytes(&props);
  if (!address || needed <= 0 || bytes < needed) return E_INVALIDARG;
  *picture = reinterpret_cast<uint8_t*>(address);
  return S_OK;
}

// Calls the converter back when a frame makes its video asynchronously.
class AsyncTransitionCaller : public ComObjectRoot, public IKAsyncTransitionCaller {
 public:
  using Interfaces = InterfaceMap<IKAsyncTransitionCaller>;
  explicit AsyncTransitionCaller(IZTTransition* owner) : m_owner(owner) {}

  HRESULT AsyncTransitionMake(BSTR line, IZTFrame* from, IZTFrame* to, double position, IZTFrame** output,
                              BSTR transition, BSTR props) override {
    return m_owner->TransitionMake(line, from, to, position, output, transition, props);
  }

 private:
  // Held: the core module may call back after the hand-off has returned.
  ComPtr<IZTTransition> m_owner;
};

// The asynchronous hand-off: the converter names itself to the core module for the call.
void HandOffAsync(IUnknown* owner, IZTFrame* output, IZTFrame* fitted, IZTFrame* second, double p, BSTR transition,
                  BSTR line) {
  ComPtr<IZTTransition> converter;
  if (!owner || FAILED(owner->QueryInterface(IID_IZTTransition, converter.PutVoid()))) return;
  IKFrameService* service = GetCoreServiceObject();
  ComPtr<IKCoreAsyncCallers> callers;
  if (!service || FAILED(service->QueryInterface(IID_IKCoreAsyncCallers, callers.PutVoid()))) return;
  ComObject<AsyncTransitionCaller>* made = nullptr;
  if (FAILED(ComObject<AsyncTransitionCaller>::CreateInstance(&made, converter.Get()))) return;
  ComPtr<IUnknown> caller(static_cast<IKAsyncTransitionCaller*>(made));
  ComPtr<IUnknown> previous;
  callers->AsyncCallerSwap(caller.Get(), previous.Put());
  IZTFrame* holder = second;
  const ScopedBstr marker(SysAllocString(u"_async_call_"));
  output->ZTTransition(fitted, &holder, p, transition, marker.Get(), line);
  callers->AsyncCallerSwap(previous.Get(), nullptr);
}

}  // namespace

double CrossFadeGainDb(double linear) {
  if (std::isnan(linear)) linear = 0.0;
  linear = std::clamp(linear, 0.0, 1.0);
  return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

void SetTransitionPictureLoader(TransitionPictureLoader loader) { g_pictureLoader.store(loader); }

HRESULT LoadTransitionPicture(const OLECHAR* fileName, IZTFrame** out, const OLECHAR* propsText) {
  if (TransitionPictureLoader loader = g_pictureLoader.load()) return loader(fileName, out, propsText);
  return LoadWithCoreModule(fileName, out, propsText);
}

KTransition::~KTransition() { ResetState(); }

void KTransition::ResetState() {
  CriticalSectionLock guard(m_callLock);
  m_processor.Stop();
  m_dx.Reset();
  m_pFadePicture.Reset();
  m_pFadeConverted.Reset();
  SysFreeString(m_bsTransition);
  m_bsTransition = nullptr;
  m_audio.FlushAndShrink();
}

HRESULT KTransition::ConvertFrameForTransition(IKFrameService* service, IZTFrame* a, IZTFrame* b,
                                               const K_AV_PROPS* target, IZTFrame** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!target) return E_POINTER;
  ComPtr<IKFrameInternal> ia, ib;
  const bool hasA = a && SUCCEEDED(a->QueryInterface(IID_IKFrameInternal, ia.PutVoid()));
  const bool hasB = b && SUCCEEDED(b->QueryInterface(IID_IKFrameInternal, ib.PutVoid()));
  if (!hasA && !hasB) return E_NOINTERFACE;
  if (!service) return E_UNEXPECTED;
  ComPtr<IKFrameInternal> result;
  const HRESULT hr =
      m_processor.FrameGeometryProcess(service, ia.Get(), ib.Get(), &target->vidProps, -1, result.Put(), nullptr);
  if (FAILED(hr)) return hr;
  if (!result) return E_UNEXPECTED;
  return result->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
}

bool KTransition::SetupFadeTransition(BSTR transition, const K_AV_PROPS* secondProps, bool* dxMode,
                                      ComPtr<IZTFrame>* fade) {
  CriticalSectionLock setup(m_setupLock);
  const OLECHAR* t = transition && transition[0] ? transition : u"fade";
  const std::u16string_view text(t, transition && transition[0] ? SysStringLen(transition) : 4);
  bool changed = false;
  if (!m_bsTransition || std::u16string_view(m_bsTransition, SysStringLen(m_bsTransition)) != text) {
    SysFreeString(m_bsTransition);
    m_bsTransition = nullptr;
    m_pFadePicture.Reset();
    m_pFadeConverted.Reset();
    m_bDxMode = false;
    constexpr std::u16string_view kPicturePrefix = u"fade(";
    if (text.size() >= kPicturePrefix.size() && EqualNoCase(text.substr(0, kPicturePrefix.size()), kPicturePrefix)) {
      std::u16string_view name = text.substr(kPicturePrefix.size());
      if (const size_t close = name.rfind(u')'); close != std::u16string_view::npos) name = name.substr(0, close);
      auto isQuote = [](OLECHAR c) { return c == u'\'' || c == u'"'; };
      if (!name.empty() && isQuote(name.front())) name.remove_prefix(1);
      if (!name.empty() && isQuote(name.back())) name.remove_suffix(1);
      const std::u16string file(name);
      ComPtr<IZTFrame> picture;
      if (SUCCEEDED(LoadTransitionPicture(file.c_str(), picture.Put(), u"")) && picture) {
        K_AV_PROPS props{};
        picture->ZTAVPropsGet(&props, nullptr);
        props.vidProps.eScaleType = eKST_IgnoreAR;
        picture->ZTAVPropsSet(&props, nullptr);
        m_pFadePicture = picture;
      }
    } else if (!EqualNoCase(text, std::u16string_view(u"fade"))) {
      m_bDxMode = true;
    }
    m_bsTransition = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    changed = true;
  }
  if (m_pFadePicture && secondProps) {
    K_AV_PROPS converted{};
    if (m_pFadeConverted) m_pFadeConverted->ZTAVPropsGet(&converted, nullptr);
    if (!m_pFadeConverted || !CompareVideoProps(&converted.vidProps, &secondProps->vidProps, 0)) {
      ComPtr<IZTFrame> made;
      if (SUCCEEDED(ConvertFrameForTransition(GetCoreServiceObject(), m_pFadePicture.Get(), nullptr, secondProps,
                                              made.Put())) &&
          made)
        m_pFadeConverted = made;
    }
  }
  if (dxMode) *dxMode = m_bDxMode;
  if (fade) *fade = m_pFadeConverted;
  return changed;
}

HRESULT KTransition::VideoMix(IZTFrame* fitted, IZTFrame* second, const K_AV_PROPS& fittedProps,
                              const K_AV_PROPS& secondProps, double p, bool toNewFrame, XMLParse::XMLNodeImpl* props,
                              BSTR transition, BSTR line, IUnknown* owner, bool dxMode, IZTFrame* fade,
                              ComPtr<IZTFrame>* output) {
  if (dxMode) {
    K_AV_PROPS outProps{};
    outProps.vidProps = secondProps.vidProps;
    if (toNewFrame) {
      const int64_t bytes = VideoImageBytes(&outProps.vidProps);
      if (bytes <= 0 || bytes > INT32_MAX) return E_INVALIDARG;
      CreatePlainFrame(static_cast<int32_t>(bytes), output->Put());
    } else {
      *output = second;
    }
    if (!*output) return E_OUTOFMEMORY;
    uint8_t *a = nullptr, *b = nullptr, *o = nullptr;
    HRESULT hr = PictureOf(fitted, fittedProps.vidProps, &a);
    if (SUCCEEDED(hr)) hr = PictureOf(second, secondProps.vidProps, &b);
    if (SUCCEEDED(hr)) hr = PictureOf(output->Get(), outProps.vidProps, &o);
    if (FAILED(hr)) return hr;
    (*output)->ZTAVPropsSet(&outProps, nullptr);
    if (XMLParse::PropsGetBool(props, u"async", false) && line && line[0]) {
      HandOffAsync(owner, output->Get(), fitted, second, p, transition, line);
      return S_OK;
    }
    CriticalSectionLock setup(m_setupLock);
    return m_dx.MakeVideoTransition(a, &fittedProps.vidProps, b, &secondProps.vidProps, o, &outProps.vidProps, p,
                                    transition);
  }
  if (fade) {
    *output = toNewFrame ? VideoClone(p < 0.5 ? fitted : second) : ComPtr<IZTFrame>(second);
    // Below the middle the first frame shows under the picture, fitted as on every other road.
    if (!toNewFrame && p < 0.5) {
      const HRESULT hr = Overlay(second, fitted, 1.0);
      if (FAILED(hr)) return hr;
    }
    return Overlay(output->Get(), fade, PictureAlpha(p));
  }
  *output = toNewFrame ? VideoClone(second) : ComPtr<IZTFrame>(second);
  return Overlay(output->Get(), fitted, 1.0 - p);
}

ComPtr<IZTFrame> KTransition::SoundAtOutputRate(IZTFrame* first, IZTFrame* output) {
  ComPtr<IZTFrame> same(first);
  ZT_FRAME_INFO info{};
  K_AV_PROPS outProps{};
  int32_t outSamples = 0;
  if (FAILED(first->ZTAllGet(&info)) || FAILED(output->ZTAVPropsGet(&outProps, &outSamples))) return same;
  const K_AUD_PROPS from = info.avProps.audProps;
  const int32_t rate = outProps.audProps.nSamplesPerSec;
  if (from.nSamplesPerSec <= 0 || rate <= 0 || from.nSamplesPerSec == rate || outSamples <= 0 || !info.cbAudio ||
      !info.lpAudio || !IsLineFormatSupported(&from))
    return same;
  // Each frame is converted on its own, its end pushed out by silence: a
  // frame's sound then starts and ends where the frame does, whatever the
  // caller hands next, and the filter's edges stay within a few samples.
  K_AUD_PROPS converted = from;
  converted.nSamplesPerSec = rate;
  m_audio.Reset();
  if (FAILED(m_audio.SetFormat(&converted, 0))) return same;
  constexpr int64_t kTailSamples = 64;  // more than the filter's right-hand context
  if (FAILED(m_audio.PutAudio(&from, reinterpret_cast<const void*>(info.lpAudio), info.cbAudio, false, false)) ||
      FAILED(m_audio.PutAudio(&from, nullptr, AudioBytesFromSamples(&from, kTailSamples), false, false)))
    return same;
  void* samples = nullptr;
  const int32_t read = m_audio.ReadAudioAlloc(nullptr, &samples, outSamples, 0, 0, false);
  ComPtr<IZTFrame> sound;
  if (read <= 0 || !samples || FAILED(CreatePlainFrame(0, sound.Put())) || !sound) return same;
  const int64_t bytes = m_audio.GetReadSize(nullptr, outSamples);
  if (bytes <= 0 || bytes > INT32_MAX ||
      FAILED(sound->ZTAudioSet(&converted, static_cast<int32_t>(bytes), reinterpret_cast<int64_t>(samples))))
    return same;
  m_audio.Flush();
  return sound;
}

HRESULT KTransition::MakeTransition(IZTFrame* first, IZTFrame* second, double position, IZTFrame** output,
                                    BSTR transition, XMLParse::XMLNodeImpl* props, BSTR line, IUnknown* owner) {
  if (!first || !second) return E_POINTER;
  // A position that is not a number counts as 0, as the transform's clamp does.
  const double p = std::isnan(position) ? 0.0 : position;
  K_AV_PROPS firstProps{}, secondProps{};
  K_TIME secondTime{};
  first->ZTAVPropsGet(&firstProps, nullptr);
  second->ZTAVPropsGet(&secondProps, nullptr);
  second->ZTTimeGet(&secondTime);
  CriticalSectionLock guard(m_callLock);
  bool dxMode = false;
  ComPtr<IZTFrame> fade;
  SetupFadeTransition(transition, &secondProps, &dxMode, &fade);

  // The first frame in the second's size. A frame of that size keeps its
  // pixel format: the overlay and the transform surfaces convert it.
  ComPtr<IZTFrame> fitted(first);
  K_AV_PROPS fittedProps = firstProps;
  if (!CompareVideoProps(&firstProps.vidProps, &secondProps.vidProps, 1)) {
    ComPtr<IZTFrame> converted;
    if (SUCCEEDED(ConvertFrameForTransition(GetCoreServiceObject(), first, nullptr, &secondProps, converted.Put())) &&
        converted) {
      fitted = converted;
      fitted->ZTAVPropsGet(&fittedProps, nullptr);
    }
  }

  const bool toNewFrame = output != nullptr;
  ComPtr<IZTFrame> out;
  if (p <= 0.0 || p >= 1.0 || !XMLParse::PropsGetBool(props, u"video", true)) {
    if (toNewFrame) {
      out = VideoClone(p <= 0.0 ? fitted.Get() : second);
    } else {
      out = second;
      const HRESULT hr = p <= 0.0 ? Overlay(second, fitted.Get(), 1.0) : S_OK;
      if (FAILED(hr)) return hr;
    }
  } else {
    const HRESULT hr = VideoMix(fitted.Get(), second, fittedProps, secondProps, p, toNewFrame, props, transition, line,
                                owner, dxMode, fade.Get(), &out);
    if (FAILED(hr)) return hr;
  }
  if (!out) return E_NOINTERFACE;
  out->ZTTimeSet(&secondTime);

  if (XMLParse::PropsGetBool(props, u"audio", true)) {
    const bool outIsSecond = SameObject(out.Get(), second);
    if (p <= 0.0) {
      first->ZTAudioCopyTo(nullptr, out.Get());
    } else if (p >= 1.0) {
      if (!outIsSecond) second->ZTAudioCopyTo(nullptr, out.Get());
    } else {
      if (!outIsSecond) second->ZTAudioCopyTo(nullptr, out.Get());
      const double a = XMLParse::PropsGetDouble(props, u"audio_pos", p);
      const double s = XMLParse::PropsGetDouble(props, u"step", 0.0);
      const ScopedBstr buffer(SysAllocString(u"__ztcnv"));
      const ComPtr<IZTFrame> sound = SoundAtOutputRate(first, out.Get());
      out->ZTAudioMix(sound.Get(), CrossFadeGainDb(1.0 - a), CrossFadeGainDb(1.0 - a - s), 1, buffer.Get());
    }
  }
  if (toNewFrame) return out->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(output));
  return S_OK;
}

HRESULT KTransition::TransitionAsyncCall(IZTFrame* first, IZTFrame* second, double position, IZTFrame* output,
                                         BSTR transition) {
  if (!first || !second || !output) return E_OUTOFMEMORY;
  const double p = std::isnan(position) ? 0.0 : position;
  K_AV_PROPS firstProps{}, secondProps{};
  first->ZTAVPropsGet(&firstProps, nullptr);
  second->ZTAVPropsGet(&secondProps, nullptr);
  // Held through the work: on the worker, waits for pending work return at
  // once, so nothing here waits for the caller.
  CriticalSectionLock setup(m_setupLock);
  SetupFadeTransition(transition, &secondProps);
  if (m_bDxMode) {
    uint8_t *a = nullptr, *b = nullptr, *o = nullptr;
    HRESULT hr = PictureOf(first, firstProps.vidProps, &a);
    if (SUCCEEDED(hr)) hr = PictureOf(second, secondProps.vidProps, &b);
    if (SUCCEEDED(hr)) hr = PictureOf(output, secondProps.vidProps, &o);
    if (FAILED(hr)) return hr;
    return m_dx.MakeVideoTransition(a, &firstProps.vidProps, b, &secondProps.vidProps, o, &secondProps.vidProps, p,
                                    transition);
  }
  if (m_pFadeConverted) return Overlay(output, m_pFadeConverted.Get(), PictureAlpha(p));
  return Overlay(output, first, 1.0 - p);
}
