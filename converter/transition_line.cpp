/*
 * Builds one output frame from two input frames at a position between 0 and 1, picture and sound
 * together. The main call fits the first frame to the second's video format, picks a plain
 * cross-fade, a fade through a still picture or an image transform from the transition text, and
 * then mixes the sound. The choice and its pictures are kept between frames and rebuilt when the
 * text changes. The first frames' sound runs through one continuous resampling stream, so the
 * calls should follow the order of the line. One lock covers the main call; a second, which the
 * worker's entry also takes, guards the transition setup and the transform.
 */
#include "converter/transition_line.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "converter/converter_interfaces.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "platform/com/bstr.h"
#include "platform/text/case_fold.h"

namespace {

// Asks the core module for the file's frame and then for its IZTFrame interface. Null strings are
// passed on as empty ones, and the output is null on a failure before the last query.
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

// Null means that the core module does the loading. It is atomic because the setter takes no lock.
std::atomic<TransitionPictureLoader> g_pictureLoader{nullptr};

// COM promises a stable pointer for one object only when IUnknown is asked for, so two different
// interface pointers are compared through that. A null equals only another null.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  ComPtr<IUnknown> x, y;
  a->QueryInterface(IID_IUnknown, x.PutVoid());
  b->QueryInterface(IID_IUnknown, y.PutVoid());
  return x.Get() == y.Get();
}

// Copies the picture without the sound. A failed clone shows only as a null result, which
// MakeTransition turns into an error once the mixing is done.
ComPtr<IZTFrame> VideoClone(IZTFrame* frame) {
  ComPtr<IZTFrame> clone;
  if (frame) frame->ZTClone(clone.Put(), eKFC_Video, eZTCC_Default);
  return clone;
}

// A picture the overlay could not blend is the caller's failure, not a frame left as it came.
HRESULT Overlay(IZTFrame* target, IZTFrame* overlay, double alpha) {
  // A missing frame counts as nothing to draw. A clone that failed therefore passes through here
  // and is caught by the caller's own null check.
  if (!target || !overlay) return S_OK;
  const ScopedBstr props(SysAllocString(u"audio=false"));
  return target->ZTOverlay(overlay, nullptr, 0, 0, alpha, props.Get(), nullptr);
}

// The picture's opacity rises to full at the middle and falls again: 0.25 gives 0.5, 0.5 gives 1
// and 0.75 gives 0.5.
double PictureAlpha(double p) { return p <= 0.5 ? 2.0 * p : 2.0 * (1.0 - p); }

// The picture of a frame, refused when it is smaller than its format says.
HRESULT PictureOf(IZTFrame* frame, const K_VID_PROPS& props, uint8_t** picture) {
  int32_t bytes = 0;
  int64_t address = 0;
  const HRESULT hr = frame->ZTVideoGetBytes(&bytes, &address);
  if (FAILED(hr)) return hr;
  const int64_t needed = VideoImageBytes(&props);
  // The transform code gets a bare pointer with no length, so the size has to be proved here,
  // before any pixel is touched.
  if (!address || needed <= 0 || bytes < needed) return E_INVALIDARG;
  *picture = reinterpret_cast<uint8_t*>(address);
  return S_OK;
}

// Calls the converter back when a frame makes its video asynchronously.
class AsyncTransitionCaller : public ComObjectRoot, public IKAsyncTransitionCaller {
 public:
  using Interfaces = InterfaceMap<IKAsyncTransitionCaller>;
  explicit AsyncTransitionCaller(IZTTransition* owner) : m_owner(owner) {}

  // Passes the call on unchanged, so the late call runs the same road as a direct one.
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
  // The swap hands back whichever caller was registered before. It has to be put back after the
  // transition call, or later asynchronous frames of others would reach this converter.
  callers->AsyncCallerSwap(caller.Get(), previous.Put());
  // The call takes the second frame by address, so it gets a local pointer and the parameter stays
  // as it was.
  IZTFrame* holder = second;
  const ScopedBstr marker(SysAllocString(u"_async_call_"));
  output->ZTTransition(fitted, &holder, p, transition, marker.Get(), line);
  callers->AsyncCallerSwap(previous.Get(), nullptr);
}

// The latest input of a channel kept for the prediction of what follows.
constexpr size_t kRecentInput = 1024;
// PredictorOf needs more than twice this many samples, so at least 65, before it predicts anything
// but silence.
constexpr int32_t kPredictionOrder = 32;

// A stable linear predictor of the samples (Burg's method): a[0] is 1 and
// x[i] is about -(a[1] x[i-1] + ... + a[p] x[i-p]).
std::vector<double> PredictorOf(const std::vector<float>& x, int32_t order) {
  // With a[0] at 1 and the rest at 0 the prediction is 0, which is what a channel with too little
  // input gets.
  std::vector<double> a(size_t(order) + 1, 0.0);
  a[0] = 1.0;
  const int64_t last = int64_t(x.size()) - 1;
  if (last < 2 * order) return a;
  // f holds the forward and b the backward prediction errors. Both start as the signal itself and
  // shrink with each order.
  std::vector<double> f(x.begin(), x.end()), b(f);
  double d = 0.0;
  for (int64_t j = 0; j <= last; ++j) d += 2.0 * f[size_t(j)] * f[size_t(j)];
  // The denominator covers the overlapping parts alone: f without its first sample and b without
  // its last.
  d -= f[0] * f[0] + b[size_t(last)] * b[size_t(last)];
  // Stopping at a tiny error energy avoids dividing by zero on silence or on a signal already
  // predicted fully. For 65 samples of 1.0, d is 128 and mu is -1, so a[1] becomes -1, the errors
  // become 0 and the loop ends with "repeat the last sample".
  for (int32_t k = 0; k < order && d > 1e-30; ++k) {
    double mu = 0.0;
    for (int64_t i = 0; i <= last - k - 1; ++i) mu += f[size_t(i + k + 1)] * b[size_t(i)];
    mu *= -2.0 / d;
    // Updates the coefficients in mirrored pairs, reading both old values before writing either.
    // For k = 2 the pairs are 0 with 3 and 1 with 2; for k = 1 the middle one pairs with itself
    // and gets the same value twice.
    for (int32_t i = 0; i <= (k + 1) / 2; ++i) {
      const double lo = a[size_t(i)] + mu * a[size_t(k + 1 - i)];
      const double hi = a[size_t(k + 1 - i)] + mu * a[size_t(i)];
      a[size_t(i)] = lo;
      a[size_t(k + 1 - i)] = hi;
    }
    for (int64_t i = 0; i <= last - k - 1; ++i) {
      // Both new errors need the old f and b, so neither may be stored before the other is
      // computed.
      const double fi = f[size_t(i + k + 1)] + mu * b[size_t(i)];
      const double bi = b[size_t(i)] + mu * f[size_t(i + k + 1)];
      f[size_t(i + k + 1)] = fi;
      b[size_t(i)] = bi;
    }
    // Derives the next order's denominator from this one instead of summing again. The two samples
    // that drop out of the overlap are taken off, using their updated values, so this must follow
    // the loop above.
    d = (1.0 - mu * mu) * d - f[size_t(k + 1)] * f[size_t(k + 1)] - b[size_t(last - k - 1)] * b[size_t(last - k - 1)];
  }
  return a;
}

// count samples predicted to follow x (silence when x is too short to tell).
std::vector<float> PredictAfter(const std::vector<float>& x, int64_t count) {
  const std::vector<double> a = PredictorOf(x, kPredictionOrder);
  // The history starts as silence and the newest known samples go at its end, so an input shorter
  // than the order is preceded by zeros.
  std::vector<double> h(size_t(kPredictionOrder), 0.0);
  const size_t known = std::min(x.size(), h.size());
  std::copy(x.end() - ptrdiff_t(known), x.end(), h.end() - ptrdiff_t(known));
  std::vector<float> out(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    double v = 0.0;
    for (int32_t k = 1; k <= kPredictionOrder; ++k) v -= a[size_t(k)] * h[h.size() - size_t(k)];
    // Each predicted sample feeds the next ones, so the clamp keeps a growing prediction within
    // bounds. The clamped value is the one that goes back into the history.
    v = std::clamp(v, -2.0, 2.0);
    out[size_t(i)] = float(v);
    h.push_back(v);
  }
  return out;
}

}  // namespace

// Turns a linear gain into decibels: 1 gives 0, 0.5 about -6.02, and 0 or less minus infinity.
// Not-a-number is replaced first because clamp would let it through.
double CrossFadeGainDb(double linear) {
  if (std::isnan(linear)) linear = 0.0;
  linear = std::clamp(linear, 0.0, 1.0);
  return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

// A null loader brings back loading through the core module. Pictures a transition already holds
// are not loaded again.
void SetTransitionPictureLoader(TransitionPictureLoader loader) { g_pictureLoader.store(loader); }

HRESULT LoadTransitionPicture(const OLECHAR* fileName, IZTFrame** out, const OLECHAR* propsText) {
  // The pointer is read once into a local, so a change between the test and the call cannot lead
  // to a null call.
  if (TransitionPictureLoader loader = g_pictureLoader.load()) return loader(fileName, out, propsText);
  return LoadWithCoreModule(fileName, out, propsText);
}

KTransition::~KTransition() { ResetState(); }

// Waits for a running MakeTransition, then drops the kept state. With the transition text null,
// the next setup counts as a change and chooses the mode and pictures afresh.
void KTransition::ResetState() {
  CriticalSectionLock guard(m_callLock);
  m_processor.Stop();
  m_dx.Reset();
  m_pFadePicture.Reset();
  m_pFadeConverted.Reset();
  SysFreeString(m_bsTransition);
  m_bsTransition = nullptr;
  m_audio.FlushAndShrink();
  m_first.Reset();
}

// Runs one or both frames through the geometry processor to the target's video format; the
// target's audio format plays no part. The caller owns the reference it receives.
HRESULT KTransition::ConvertFrameForTransition(IKFrameService* service, IZTFrame* a, IZTFrame* b,
                                               const K_AV_PROPS* target, IZTFrame** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!target) return E_POINTER;
  ComPtr<IKFrameInternal> ia, ib;
  const bool hasA = a && SUCCEEDED(a->QueryInterface(IID_IKFrameInternal, ia.PutVoid()));
  const bool hasB = b && SUCCEEDED(b->QueryInterface(IID_IKFrameInternal, ib.PutVoid()));
  // A frame without the internal interface is passed on as null, which is accepted as long as the
  // other one has it.
  if (!hasA && !hasB) return E_NOINTERFACE;
  if (!service) return E_UNEXPECTED;
  ComPtr<IKFrameInternal> result;
  const HRESULT hr =
      m_processor.FrameGeometryProcess(service, ia.Get(), ib.Get(), &target->vidProps, -1, result.Put(), nullptr);
  if (FAILED(hr)) return hr;
  // Success without a frame is reported as a failure, so callers can rely on a frame after a good
  // result.
  if (!result) return E_UNEXPECTED;
  return result->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
}

// Chooses the mode from the transition text, keeps it for the following frames and returns whether
// the text changed. TransitionAsyncCall enters with the setup lock already held, so that lock must
// allow the same thread in twice.
bool KTransition::SetupFadeTransition(BSTR transition, const K_AV_PROPS* secondProps, bool* dxMode,
                                      ComPtr<IZTFrame>* fade) {
  CriticalSectionLock setup(m_setupLock);
  const OLECHAR* t = transition && transition[0] ? transition : u"fade";
  const std::u16string_view text(t, transition && transition[0] ? SysStringLen(transition) : 4);
  bool changed = false;
  // The kept text is compared exactly, although the keywords below ignore case. Going from "fade"
  // to "Fade" therefore sets up again and ends in the same mode.
  if (!m_bsTransition || std::u16string_view(m_bsTransition, SysStringLen(m_bsTransition)) != text) {
    SysFreeString(m_bsTransition);
    m_bsTransition = nullptr;
    m_pFadePicture.Reset();
    m_pFadeConverted.Reset();
    m_bDxMode = false;
    constexpr std::u16string_view kPicturePrefix = u"fade(";
    if (text.size() >= kPicturePrefix.size() && EqualNoCase(text.substr(0, kPicturePrefix.size()), kPicturePrefix)) {
      std::u16string_view name = text.substr(kPicturePrefix.size());
      // Cuts at the last bracket, so brackets inside the name survive: fade('a(1).png') first
      // leaves 'a(1).png' and, without its quotes, a(1).png. A missing closing bracket is
      // tolerated.
      if (const size_t close = name.rfind(u')'); close != std::u16string_view::npos) name = name.substr(0, close);
      auto isQuote = [](OLECHAR c) { return c == u'\'' || c == u'"'; };
      if (!name.empty() && isQuote(name.front())) name.remove_prefix(1);
      if (!name.empty() && isQuote(name.back())) name.remove_suffix(1);
      // The view has no terminating zero of its own, so the name is copied before it is passed on
      // as a C string.
      const std::u16string file(name);
      ComPtr<IZTFrame> picture;
      if (SUCCEEDED(LoadTransitionPicture(file.c_str(), picture.Put(), u"")) && picture) {
        K_AV_PROPS props{};
        picture->ZTAVPropsGet(&props, nullptr);
        // Lets the picture be stretched over the whole frame, whatever its own proportions.
        props.vidProps.eScaleType = eKST_IgnoreAR;
        picture->ZTAVPropsSet(&props, nullptr);
        m_pFadePicture = picture;
      }
    } else if (!EqualNoCase(text, std::u16string_view(u"fade"))) {
      // Text that is neither "fade" nor a fade with a picture is taken as a transform's setup
      // string.
      m_bDxMode = true;
    }
    // Stored even when the picture did not load, so a missing file is not tried again for each
    // frame. The line then runs as a plain cross-fade.
    m_bsTransition = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    changed = true;
  }
  if (m_pFadePicture && secondProps) {
    K_AV_PROPS converted{};
    if (m_pFadeConverted) m_pFadeConverted->ZTAVPropsGet(&converted, nullptr);
    // The converted picture is reused until the second frame's video format differs, which saves a
    // conversion per frame.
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

// Mixes the pictures strictly between the two ends by one of three roads: the transform, the fade
// through a picture or the plain cross-fade. The result goes to a new frame or straight into the
// second one.
HRESULT KTransition::VideoMix(IZTFrame* fitted, IZTFrame* second, const K_AV_PROPS& fittedProps,
                              const K_AV_PROPS& secondProps, double p, bool toNewFrame, XMLParse::XMLNodeImpl* props,
                              BSTR transition, BSTR line, IUnknown* owner, bool dxMode, IZTFrame* fade,
                              ComPtr<IZTFrame>* output) {
  if (dxMode) {
    K_AV_PROPS outProps{};
    outProps.vidProps = secondProps.vidProps;
    if (toNewFrame) {
      const int64_t bytes = VideoImageBytes(&outProps.vidProps);
      // The frame is created with a 32-bit size, so a larger picture is refused before the cast
      // could cut it.
      if (bytes <= 0 || bytes > INT32_MAX) return E_INVALIDARG;
      CreatePlainFrame(static_cast<int32_t>(bytes), output->Put());
    } else {
      *output = second;
    }
    if (!*output) return E_OUTOFMEMORY;
    uint8_t *a = nullptr, *b = nullptr, *o = nullptr;
    // All three buffers are checked before the output's properties are set or the transform runs.
    HRESULT hr = PictureOf(fitted, fittedProps.vidProps, &a);
    if (SUCCEEDED(hr)) hr = PictureOf(second, secondProps.vidProps, &b);
    if (SUCCEEDED(hr)) hr = PictureOf(output->Get(), outProps.vidProps, &o);
    if (FAILED(hr)) return hr;
    (*output)->ZTAVPropsSet(&outProps, nullptr);
    // The asynchronous road also needs a line name. It runs before the setup lock is taken here,
    // because TransitionAsyncCall takes that lock itself.
    if (XMLParse::PropsGetBool(props, u"async", false) && line && line[0]) {
      HandOffAsync(owner, output->Get(), fitted, second, p, transition, line);
      return S_OK;
    }
    CriticalSectionLock setup(m_setupLock);
    return m_dx.MakeVideoTransition(a, &fittedProps.vidProps, b, &secondProps.vidProps, o, &outProps.vidProps, p,
                                    transition);
  }
  // At 0.25 the first frame lies under the picture at half opacity, at 0.5 the picture covers
  // everything, and at 0.75 the second frame lies under it at half opacity. The change of frames
  // is hidden behind the full picture.
  if (fade) {
    *output = toNewFrame ? VideoClone(p < 0.5 ? fitted : second) : ComPtr<IZTFrame>(second);
    // Below the middle the first frame shows under the picture, fitted as on every other road.
    if (!toNewFrame && p < 0.5) {
      // In place, the target is the second frame itself, so the first is drawn over it at full
      // opacity before the picture goes on top.
      const HRESULT hr = Overlay(second, fitted, 1.0);
      if (FAILED(hr)) return hr;
    }
    return Overlay(output->Get(), fade, PictureAlpha(p));
  }
  *output = toNewFrame ? VideoClone(second) : ComPtr<IZTFrame>(second);
  // The second frame is the base and the first lies over it with what is left of its weight: 0.75
  // at position 0.25.
  return Overlay(output->Get(), fitted, 1.0 - p);
}

// Gives the first frame's sound at the output's sample rate in a new frame without video. When no
// conversion is needed or one fails, the first frame itself comes back, so the mix still has a
// source.
ComPtr<IZTFrame> KTransition::SoundAtOutputRate(IZTFrame* first, IZTFrame* output) {
  ComPtr<IZTFrame> same(first);
  ZT_FRAME_INFO info{};
  K_AV_PROPS outProps{};
  int32_t outSamples = 0;
  if (FAILED(first->ZTAllGet(&info)) || FAILED(output->ZTAVPropsGet(&outProps, &outSamples))) return same;
  const K_AUD_PROPS from = info.avProps.audProps;
  const int32_t rate = outProps.audProps.nSamplesPerSec;
  if (from.nSamplesPerSec <= 0 || rate <= 0 || from.nSamplesPerSec == rate || outSamples <= 0 || !info.cbAudio ||
      !info.lpAudio || !IsLineFormatSupported(&from)) {
    // This frame bypasses the stream, so its kept samples would no longer join up with the next
    // converted frame.
    m_first.Reset();
    return same;
  }
  // The frame's sound as float planes at its own rate, then on through the
  // stream of the first frames' sound.
  K_AUD_PROPS planar = from;
  // Depth -32 selects the 32-bit float samples that StreamFirstSound reads from the channel
  // planes.
  planar.nBitsPerSample = -32;
  m_audio.Reset();
  std::vector<std::vector<float>> planes;
  if (FAILED(m_audio.SetFormat(&planar, 0)) ||
      FAILED(m_audio.PutAudio(&from, reinterpret_cast<const void*>(info.lpAudio), info.cbAudio, false, false)) ||
      !StreamFirstSound(from, rate, outSamples, planes)) {
    m_audio.Flush();
    m_first.Reset();
    return same;
  }
  // Back in the first frame's depth at the output's rate.
  K_AUD_PROPS streamed = planar, converted = from;
  streamed.nSamplesPerSec = converted.nSamplesPerSec = rate;
  const size_t channels = planes.size();
  // Puts the planes back into sample order; two channels become left 0, right 0, left 1, right 1.
  std::vector<float> interleaved(channels * size_t(outSamples));
  for (size_t c = 0; c < channels; ++c)
    for (size_t i = 0; i < size_t(outSamples); ++i) interleaved[i * channels + c] = planes[c][i];
  m_audio.Reset();
  void* samples = nullptr;
  ComPtr<IZTFrame> sound;
  // The chain stops at the first failure, so each step can count on the ones before it. The frame
  // is created with no video bytes because it carries sound alone.
  const bool made = SUCCEEDED(m_audio.SetFormat(&streamed, 0)) &&
                    SUCCEEDED(m_audio.PutAudio(&streamed, interleaved.data(),
                                               int64_t(interleaved.size() * sizeof(float)), false, false)) &&
                    m_audio.ReadAudioAlloc(&converted, &samples, outSamples, 0, 0, false) > 0 && samples &&
                    SUCCEEDED(CreatePlainFrame(0, sound.Put())) && sound;
  const int64_t bytes = made ? m_audio.GetReadSize(&converted, outSamples) : 0;
  if (!made || bytes <= 0 || bytes > INT32_MAX ||
      FAILED(sound->ZTAudioSet(&converted, static_cast<int32_t>(bytes), reinterpret_cast<int64_t>(samples)))) {
    m_audio.Flush();
    return same;
  }
  m_audio.Flush();
  return sound;
}

// Delivers exactly n samples per channel: converted ones first, then predicted ones for the end
// the resampler cannot reach yet, then silence. The predicted positions are remembered, and their
// real samples are dropped when they arrive in a later call.
bool KTransition::StreamFirstSound(const K_AUD_PROPS& from, int32_t rate, int64_t n,
                                   std::vector<std::vector<float>>& out) {
  FirstSoundStream& s = m_first;
  const int32_t channels = m_audio.ChannelCount();
  const int32_t in = from.nSamplesPerSec;
  if (channels < 1) return false;
  // A changed format, rate or channel count starts a new stream, since the kept resampler states
  // and samples belong to the old one.
  if (s.from.nChannels != from.nChannels || s.from.nBitsPerSample != from.nBitsPerSample ||
      s.from.nSamplesPerSec != in || s.outRate != rate || s.states.size() != size_t(channels)) {
    s.Reset();
    s.from = from;
    s.outRate = rate;
    ResizeRateStates(s.states, size_t(channels));
    s.recent.assign(size_t(channels), {});
    s.pending.assign(size_t(channels), {});
  }
  // No more converted samples than a channel's block holds, at any ratio.
  const int64_t got = m_audio.GetSampleCount();
  // Outputs per input sample, about 1.088 from 44100 to 48000.
  const double ratio = double(rate) / in;
  if ((double(got) + 4.0 * kRateHistory) * ratio + double(n) > double(kMaxChannelBytes) / sizeof(float)) return false;
  // The samples beyond a frame's end that its last outputs see: history
  // samples of context and the stretch the outputs cover.
  const int64_t predictable = int64_t(std::ceil((kRateHistory + 8) * ratio)) + 2;
  for (int32_t c = 0; c < channels; ++c) {
    RateStateF32& st = *s.states[size_t(c)];
    if (FAILED(ResamplerF32Prepare(st, in, rate, kRateHistory)) || !st.handle) return false;
    const auto* x = reinterpret_cast<const float*>(m_audio.ChannelData(c));
    if (got < 1 || !x) continue;
    // Counts the input the resampler can still advance over, from what it held, what arrives now,
    // its context and its read position. The result sizes the buffer at its upper bound, and the
    // real count trims it afterwards.
    const int64_t len = int64_t(st.held) + got - st.history - int64_t(st.position);
    const int64_t room = len >= 1 ? MaxResampleOutputs(st.handle, int32_t(len)) : 0;
    std::vector<float>& p = s.pending[size_t(c)];
    const size_t at = p.size();
    p.resize(at + size_t(room));
    int32_t written = 0;
    if (FAILED(ResampleChannelF32(st, in, x, int32_t(got), rate, p.data() + at, room, &written, kRateHistory)))
      return false;
    p.resize(at + size_t(written));
    std::vector<float>& r = s.recent[size_t(c)];
    // At most the newest 1024 samples of this frame are added, and the next line trims older ones
    // so that the total stays within the same limit.
    r.insert(r.end(), x + std::max<int64_t>(0, got - int64_t(kRecentInput)), x + got);
    if (r.size() > kRecentInput) r.erase(r.begin(), r.end() - ptrdiff_t(kRecentInput));
  }
  // What was handed out as predicted before is skipped now.
  const size_t skip = size_t(std::min<int64_t>(s.predicted, int64_t(s.pending[0].size())));
  s.predicted -= int64_t(skip);
  // With n at 1600, 1590 samples pending and 10 to skip, 1580 are taken and up to 20 are left to
  // predict.
  const size_t take = std::min(size_t(n), s.pending[0].size() - skip);
  const int64_t tail = std::min<int64_t>(n - int64_t(take), predictable);
  out.assign(size_t(channels), std::vector<float>(size_t(n), 0.0f));
  for (int32_t c = 0; c < channels; ++c) {
    std::vector<float>& p = s.pending[size_t(c)];
    std::copy(p.begin() + ptrdiff_t(skip), p.begin() + ptrdiff_t(skip + take), out[size_t(c)].begin());
    p.erase(p.begin(), p.begin() + ptrdiff_t(skip + take));
    // A stream that runs ahead of the outputs keeps no more than a frame.
    if (p.size() > size_t(n)) p.erase(p.begin(), p.end() - ptrdiff_t(n));
    if (tail < 1) continue;
    // The end of the output from a copy of the stream's state, fed with a
    // prediction of the samples still to come.
    RateStateF32 ahead;
    // The prediction runs through a copy, so guessed samples never enter the real stream that the
    // next frame continues.
    const RateStateF32& st = *s.states[size_t(c)];
    if (!ResamplerF32CopyState(st, ahead)) continue;
    // Enough input for the missing outputs plus the filter's context and a small margin. For a
    // tail of 20 at a ratio of 1.088 that is 19 samples, plus the context and 4.
    const int64_t extra = kRateHistory + int64_t(std::ceil(double(tail) / ratio)) + 4;
    const std::vector<float> guess = PredictAfter(s.recent[size_t(c)], extra);
    const int64_t len = int64_t(ahead.held) + extra - ahead.history - int64_t(ahead.position);
    if (len < 1) continue;
    std::vector<float> made(size_t(MaxResampleOutputs(ahead.handle, int32_t(len))));
    int32_t written = 0;
    if (FAILED(ResampleChannelF32(ahead, in, guess.data(), int32_t(extra), rate, made.data(), int64_t(made.size()),
                                  &written, kRateHistory)))
      continue;
    std::copy(made.begin(), made.begin() + std::min<int64_t>(tail, written), out[size_t(c)].begin() + ptrdiff_t(take));
  }
  // Adds the positions filled ahead of the stream to those still to be skipped. The cap keeps a
  // long shortage of input from making later calls throw away more than a prediction can cover.
  s.predicted = std::min(s.predicted + std::max<int64_t>(tail, 0), predictable);
  return true;
}

// Makes the frame at the given position. With an output pointer the result is a new frame and the
// inputs' pictures are left alone; without one, the second frame is changed in place.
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
  // If the conversion fails, the first frame goes on in its own size together with its own
  // properties, so the two still match.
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
  // At the ends, or with video switched off, no blend is needed. Position 0 or less shows the
  // first frame; otherwise the second is used as it is.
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
  // The result takes the second frame's time, even when it shows the first one's picture.
  out->ZTTimeSet(&secondTime);

  if (XMLParse::PropsGetBool(props, u"audio", true)) {
    // In place, the output already has the second frame's sound, and copying it onto itself is
    // skipped.
    const bool outIsSecond = SameObject(out.Get(), second);
    if (p <= 0.0) {
      first->ZTAudioCopyTo(nullptr, out.Get());
    } else if (p >= 1.0) {
      if (!outIsSecond) second->ZTAudioCopyTo(nullptr, out.Get());
    } else {
      if (!outIsSecond) second->ZTAudioCopyTo(nullptr, out.Get());
      // The sound may follow a position of its own, which defaults to the picture's.
      const double a = XMLParse::PropsGetDouble(props, u"audio_pos", p);
      const double s = XMLParse::PropsGetDouble(props, u"step", 0.0);
      const ScopedBstr buffer(SysAllocString(u"__ztcnv"));
      const ComPtr<IZTFrame> sound = SoundAtOutputRate(first, out.Get());
      // The first frame's sound is mixed into the second's with two gains, one step apart. At 0.25
      // with a step of 0.1 they are 0.75 and 0.65, about -2.5 and -3.7 dB; past the end the gain
      // is clamped to silence.
      out->ZTAudioMix(sound.Get(), CrossFadeGainDb(1.0 - a), CrossFadeGainDb(1.0 - a - s), 1, buffer.Get());
    }
  }
  if (toNewFrame) return out->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(output));
  return S_OK;
}

// Blends into a frame the caller already made and leaves sound and time alone. It takes the setup
// lock but not the call lock, which MakeTransition holds while it hands a frame off.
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
  // The mode and the converted picture are read straight from the members, which is sound only
  // while the setup lock is held.
  if (m_bDxMode) {
    uint8_t *a = nullptr, *b = nullptr, *o = nullptr;
    HRESULT hr = PictureOf(first, firstProps.vidProps, &a);
    if (SUCCEEDED(hr)) hr = PictureOf(second, secondProps.vidProps, &b);
    // The output is measured and written in the second frame's video format, so it must have been
    // made for that format, as VideoMix does.
    if (SUCCEEDED(hr)) hr = PictureOf(output, secondProps.vidProps, &o);
    if (FAILED(hr)) return hr;
    return m_dx.MakeVideoTransition(a, &firstProps.vidProps, b, &secondProps.vidProps, o, &secondProps.vidProps, p,
                                    transition);
  }
  // Both overlays draw onto the picture already in the output, with the same weights as in
  // VideoMix.
  if (m_pFadeConverted) return Overlay(output, m_pFadeConverted.Get(), PictureAlpha(p));
  return Overlay(output, first, 1.0 - p);
}
