// The live source's frame getters (IZTSource, IZTSourceVB6) and the output
// side of the frame road: conversion to the requested format through the
// internal converter, then the output settings (geometry, channels, gain).
#include <cstdlib>

#include "audio/audio_format.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/node_attr_exists.h"
#include "core/props/props_copy.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "live/live_source.h"
#include "live/output_conversion.h"
#include "platform/text/format_text.h"

using namespace XMLParse;

namespace {

// Returned by SourceAVPropsGet when neither the computed output format nor a frame taken without
// waiting can give properties.
constexpr HRESULT kEmpty = HRESULT_FROM_WIN32(ERROR_EMPTY);

// The converter's property text: the hints as name=value pairs, the rate
// sign and, with a line name, the asynchronous road.
HRESULT ConverterText(XMLNodeImpl* hints, bool async, BSTR* out) {
  *out = nullptr;
  // NodeAttributesToText may leave the list null for a node without attributes; that becomes an
  // empty string, so the rate is still appended. Each addition starts with a space to stay apart
  // from the pairs before it: with reverse set and an async_id present, the text ends in "
  // rate='-1.0' async=true".
  ScopedBstr list;
  const HRESULT hr = NodeAttributesToText(hints, list.Put(), false);
  if (FAILED(hr)) return hr;
  std::u16string text = list ? std::u16string(list.Get()) : std::u16string();
  list.Reset();
  text += PropsGetBool(hints, u"reverse", false) ? u" rate='-1.0'" : u" rate='1.0'";
  if (async) text += u" async=true";
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // SysAllocStringLen reports failure only by returning null, so a null text here means memory ran
  // out.
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The hints text of "async_id"; *present says whether the hint exists.
BSTR AsyncId(XMLNodeImpl* hints, bool* present) {
  // The returned string belongs to the caller, and both callers hand it straight to a ScopedBstr.
  // Presence is reported apart from the text, because the asynchronous road depends on the hint
  // being there and not on what it says.
  BSTR id = nullptr;
  *present = false;
  PropsGetText(hints, &id, u"async_id", nullptr, present);
  return id;
}

}  // namespace

// Returns a counted copy taken under the lock, so a caller can go on using the converter after the
// lock is gone. Conversions must run on such a copy and not under m_sourceLock.
ComPtr<IZTConverter> CCoZTLive::SourceConverter() {
  CriticalSectionLock lock(m_sourceLock);
  return m_converter;
}

// A snapshot only: another thread's ConvertSourceFrame can create the converter right after this
// returns false.
bool CCoZTLive::HasConverter() { return static_cast<bool>(SourceConverter()); }

ComPtr<IZTFrame> CCoZTLive::LastFrame() {
  CriticalSectionLock lock(m_sourceLock);
  return m_lastFrame;
}

void CCoZTLive::SetLastFrame(IZTFrame* frame) {
  // Declared before the lock on purpose: locals are destroyed in reverse order, so the lock is
  // released first and the old frame's last Release, which may run its destructor, happens outside
  // it.
  ComPtr<IZTFrame> keep(frame);
  CriticalSectionLock lock(m_sourceLock);
  std::swap(keep, m_lastFrame);  // the old one goes after the lock
}

// On success the caller owns the one reference in *out. ConvertSourceFrame either attaches it to
// m_converter or releases it.
HRESULT CCoZTLive::CreateSourceConverter(IZTConverter** out, IUnknown* outer) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return HResultBarrier(
      [&] { return CreateComInstance<CCoZTConverter>(outer, IID_IZTConverter, reinterpret_cast<void**>(out)); });
}

HRESULT CCoZTLive::SourceAVPropsGet(K_AV_PROPS* _pAVProps) {
  if (!_pAVProps) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    K_AV_PROPS props{};
    // The computed output format is preferred because it costs no frame. Only when it is not valid
    // is a frame pulled, with a wait of 0, and that frame then also becomes the last frame, as
    // with any other call of the getter.
    Formats().ComputeOutputAVProps(&props);
    if (AVPropsValidity(&props, true) != 0) {
      *_pAVProps = props;
      return S_OK;
    }
    IZTFrame* frame = nullptr;
    static_cast<IZTSource*>(this)->SourceFrameGet(0, &frame, nullptr);
    if (!frame) return kEmpty;
    frame->ZTAVPropsGet(_pAVProps, nullptr);
    frame->Release();
    return S_OK;
  });
}

// The getters all end in GetSourceFrame. A null format asks for the frame without a format
// request, and -1 as number or -1.0 as time marks the position that is not given.
HRESULT CCoZTLive::SourceFrameGet(int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) {
  return SourceFrameConvertedGetByNumber(nullptr, -1, _rtMaxWait, _ppFrame, _bsHints);
}

HRESULT CCoZTLive::SourceFrameConvertedGet(K_AV_PROPS* _pAVPropsOut, int64_t _rtMaxWait, IZTFrame** _ppFrame,
                                           BSTR _bsHints) {
  return SourceFrameConvertedGetByNumber(_pAVPropsOut, -1, _rtMaxWait, _ppFrame, _bsHints);
}

HRESULT CCoZTLive::SourceFrameGetByTime(double _dblTimeSec, int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) {
  return SourceFrameConvertedGetByTime(nullptr, _dblTimeSec, _rtMaxWait, _ppFrame, _bsHints);
}

HRESULT CCoZTLive::SourceFrameGetByNumber(int32_t _nFrameNo, int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) {
  return SourceFrameConvertedGetByNumber(nullptr, _nFrameNo, _rtMaxWait, _ppFrame, _bsHints);
}

HRESULT CCoZTLive::SourceFrameConvertedGetByTime(K_AV_PROPS* _pAVPropsOut, double _dblTimeSec, int64_t _rtMaxWait,
                                                 IZTFrame** _ppFrame, BSTR _bsHints) {
  return HResultBarrier([&] { return GetSourceFrame(_dblTimeSec, -1, _pAVPropsOut, _rtMaxWait, _ppFrame, _bsHints); });
}

HRESULT CCoZTLive::SourceFrameConvertedGetByNumber(K_AV_PROPS* _pAVPropsOut, int32_t _nFrameNo, int64_t _rtMaxWait,
                                                   IZTFrame** _ppFrame, BSTR _bsHints) {
  return HResultBarrier([&] { return GetSourceFrame(-1.0, _nFrameNo, _pAVPropsOut, _rtMaxWait, _ppFrame, _bsHints); });
}

HRESULT CCoZTLive::SourceFrameConvertedGetByTimeVB6(K_AV_PROPS* _pAVPropsOut, double _dblTimeSec, int32_t _nMaxWaitMsec,
                                                    IZTFrame** _ppFrame, BSTR _bsHints) {
  // Milliseconds become 100-ns units; a negative wait keeps its meaning as it is.
  const int64_t wait = _nMaxWaitMsec >= 0 ? static_cast<int64_t>(_nMaxWaitMsec) * 10'000 : _nMaxWaitMsec;
  // The widening in the line above comes before the multiplication, since 32 bits would overflow
  // from 214,749 ms on. So 40 ms becomes 400,000 units, while -1 stays -1 and does not become
  // -10,000.
  return static_cast<IZTSource*>(this)->SourceFrameConvertedGetByTime(_pAVPropsOut, _dblTimeSec, wait, _ppFrame,
                                                                      _bsHints);
}

// Works in two stages. If a converter exists, it is first asked for a frame it already holds; if
// it has none, input frames are taken and converted until one comes out, a call fails or waiting
// is not wanted. A failed conversion in the first stage is not returned: it yields no held frame,
// so the second stage runs.
HRESULT CCoZTLive::GetSourceFrame(double t, int32_t n, const K_AV_PROPS* requested, int64_t maxWait, IZTFrame** out,
                                  BSTR hints) {
  if (!out) return E_POINTER;
  XMLNodePtr node;
  HRESULT hr = CreatePropsNode(&node, u"props", nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (!node) return E_OUTOFMEMORY;
  // The hints are parsed into a node made for this call, so attributes added later, such as
  // scaling_quality, never reach the caller's string. TakeInputFrame still gets the original text.
  if (hints) ParsePropsString(node, hints, nullptr, false, 1, false);

  // Work goes on in a copy, so the caller's structure is not written to. A valid video format is
  // completed at once; a partial one has to wait for a frame to supply the rest.
  K_AV_PROPS r = requested ? *requested : K_AV_PROPS{};
  if (IsVideoPropsValid(&r.vidProps)) CompleteVideoProps(&r.vidProps, true);

  bool hasAsync = false;
  const ScopedBstr asyncId(AsyncId(node, &hasAsync));

  if (ComPtr<IZTConverter> converter = SourceConverter()) {
    if (AVPropsValidity(&r, true) != 0 || VideoPropsRequested(&r.vidProps)) {
      // The frames a line holds were converted from the last frame taken.
      K_AV_PROPS lastProps{};
      ComPtr<IZTFrame> last = LastFrame();
      if (last) last->ZTAVPropsGet(&lastProps, nullptr);
      XMLNodePtr swapped;
      int32_t before = 0;
      hr = HintsForConversionOf(node, last ? &lastProps.vidProps : nullptr, &swapped, &before);
      if (FAILED(hr)) return hr;
      XMLNodeImpl* conversion = swapped ? swapped.get() : node.get();
      ScopedBstr text;
      hr = ConverterText(conversion, hasAsync, text.Put());
      if (FAILED(hr)) return hr;
      ComPtr<IZTFrame> held;
      // A null input frame asks for output the converter already holds, without feeding it
      // anything.
      converter->ConverterFrameConvert(asyncId.Get(), nullptr, &r, held.Put(), nullptr, text.Get());
      text.Reset();
      // If cutting or mirroring was done ahead of the conversion, the original hints go on
      // together with the mask of finished operations. Otherwise the output step must see the same
      // hints the conversion was given.
      if (held)
        return ApplyAudioChannelsAndGain(held.Get(), out, before ? node.get() : conversion, true, hasAsync, before);
    } else {
      // Only this getter's own line starts afresh: an empty name would
      // reset every line of the converter, those of other streams too.
      const ScopedBstr reset(SysAllocString(u"reset=true"));
      ComPtr<IZTFrame> none;
      converter->ConverterFrameConvert(asyncId.Get(), nullptr, nullptr, none.Put(), nullptr, reset.Get());
    }
  }

  // Both flags are read once, before the loop, so they hold for every round of it.
  const bool repeatLast = PropsGetBool(node, u"repeat_last", false);
  const bool noWait = PropsGetBool(node, u"convert.no_wait", false);
  while (true) {
    ComPtr<IZTFrame> frame;
    // With repeat_last but no last frame yet, an input frame is taken and stored. Should the
    // converter keep that one, the next round finds it here and repeats it.
    ComPtr<IZTFrame> last = repeatLast ? LastFrame() : ComPtr<IZTFrame>();
    const bool repeated = static_cast<bool>(last);
    if (repeated) {
      // The repeat travels as a clone, so the stored frame itself is not handed to the conversion.
      // If cloning yields nothing, ConvertSourceFrame answers E_NOINTERFACE for the null frame.
      CloneFrame(last.Get(), frame.Put(), eKFC_VideoRef, static_cast<eZTCC>(0));
    } else {
      hr = TakeInputFrame(t, n, maxWait, frame.Put(), hints);
      if (FAILED(hr)) return hr;
      SetLastFrame(frame.Get());
    }
    // A partial video request is filled in from the format of the frame just taken. Once r holds a
    // valid format, later rounds skip this step and keep to the same output format.
    if (!IsVideoPropsValid(&r.vidProps) && VideoPropsRequested(&r.vidProps) && frame) {
      K_AV_PROPS fp{};
      frame->ZTAVPropsGet(&fp, nullptr);
      r.vidProps = CompleteOutputVideoProps(&r.vidProps, &fp.vidProps);
    }
    hr = ConvertSourceFrame(&r, frame.Get(), out, node);
    // The converter took the frame but gave none back, so another input frame is needed. S_FALSE
    // counts as success for SUCCEEDED, so callers must look at the code itself to tell that no
    // frame came.
    if (hr == kConverterKeptFrame) {
      // A kept repeat would be followed by the same repeat for ever.
      if (noWait || repeated) return S_FALSE;
      continue;
    }
    return hr;
  }
}

// Converts only when the request differs from the frame, and in both cases ends in
// ApplyAudioChannelsAndGain, so the output settings also reach frames that needed no conversion.
// Returns kConverterKeptFrame when the converter took the frame without giving one back.
HRESULT CCoZTLive::ConvertSourceFrame(K_AV_PROPS* requested, IZTFrame* frame, IZTFrame** out, XMLNodeImpl* hints) {
  if (!frame) return E_NOINTERFACE;
  ComPtr<IZTFrame> local;
  HRESULT hr = MakeFrameLocal(frame, local.Put(), false);
  if (FAILED(hr)) return hr;
  if (!local) return E_NOINTERFACE;
  K_AV_PROPS fp{};
  local->ZTAVPropsGet(&fp, nullptr);
  // An invalid request becomes an empty one, which makes both checks below false, and the frame
  // goes on in its own format.
  K_AV_PROPS o = AVPropsValidity(requested, true) != 0 ? *requested : K_AV_PROPS{};
  // A requested row step is part of the format: rows at another step are converted.
  const bool otherStep = o.vidProps.nRowBytes != 0 && fp.vidProps.nRowBytes != 0 &&
                         std::abs(int64_t{o.vidProps.nRowBytes}) != std::abs(int64_t{fp.vidProps.nRowBytes});
  const bool videoNeeded =
      IsVideoPropsValid(&o.vidProps) && (!CompareVideoProps(&o.vidProps, &fp.vidProps, 0) || otherStep);
  // A difference in any one of the three audio fields is enough, such as 44100 Hz asked of a 48000
  // Hz frame.
  const bool audioNeeded =
      IsAudioPropsValid(&o.audProps, true) &&
      (o.audProps.nChannels != fp.audProps.nChannels || o.audProps.nBitsPerSample != fp.audProps.nBitsPerSample ||
       o.audProps.nSamplesPerSec != fp.audProps.nSamplesPerSec);
  bool converted = false;
  bool hasAsync = false;
  XMLNodePtr swapped;
  int32_t before = 0;
  if (videoNeeded || audioNeeded) {
    ComPtr<IZTConverter> converter = SourceConverter();
    if (!converter) {
      IZTConverter* created = nullptr;
      // The converter is created outside the lock, so two threads may each make one. The check
      // under the lock keeps the first, and the loser continues with the stored converter, so all
      // calls share its lines.
      if (SUCCEEDED(CreateSourceConverter(&created, nullptr)) && created) {
        CriticalSectionLock lock(m_sourceLock);
        if (!m_converter)
          m_converter = ComPtr<IZTConverter>::Attach(created);
        else
          created->Release();  // another caller was first
        converter = m_converter;
      }
    }
    if (converter) {
      XMLNodePtr root = PropsRoot();
      static constexpr const OLECHAR* kQuality[] = {u"scaling_quality", nullptr};
      // The source's own scaling_quality is added only where the call's hints lack one, so a hint
      // given with the call wins.
      CopyNodeAttributes(root, hints, eCopyMode_AddMissing, kQuality);
      hr = HintsForConversionOf(hints, &fp.vidProps, &swapped, &before);
      if (FAILED(hr)) return hr;
      if (before) {
        // Cut and mirrored here, in the output step's order, on a picture
        // of its own; the conversion turns it.
        ComPtr<IKFrameObject> object;
        ComPtr<IZTFrame> prepared;
        hr = ApplyCropMirrorRotate(GetCoreServiceObject(), local.Get(), object.Put(), hints, nullptr, before);
        if (SUCCEEDED(hr) && object) hr = object->QueryInterface(IID_IZTFrame, prepared.PutVoid());
        if (FAILED(hr)) return hr;
        if (!prepared) return E_NOINTERFACE;
        local = prepared;
      }
      ScopedBstr asyncId(AsyncId(hints, &hasAsync));
      ScopedBstr text;
      hr = ConverterText(swapped ? swapped.get() : hints, hasAsync, text.Put());
      if (FAILED(hr)) return hr;
      ComPtr<IZTFrame> c;
      hr = converter->ConverterFrameConvert(asyncId.Get(), local.Get(), &o, c.Put(), nullptr, text.Get());
      text.Reset();
      asyncId.Reset();
      if (FAILED(hr)) return hr;
      // Success without a picture is no error: the distinct code tells the loop in GetSourceFrame
      // to feed another frame.
      if (!c) return kConverterKeptFrame;
      local = c;
      converted = true;
    }
  }
  // The swapped hints go on only if the converter worked from them and nothing was cut or mirrored
  // beforehand. In the other cases the original hints go on, and the mask names what is already
  // done.
  return ApplyAudioChannelsAndGain(local.Get(), out, converted && swapped && !before ? swapped.get() : hints, converted,
                                   hasAsync, converted ? before : 0);
}

HRESULT CCoZTLive::ApplyAudioChannelsAndGain(IZTFrame* frame, IZTFrame** out, XMLNodeImpl* hints, bool converted,
                                             bool async, int32_t doneBefore) {
  if (!frame) return E_POINTER;
  if (!out) return E_POINTER;
  ComPtr<IZTFrame> f(frame);
  if (converted && async) {
    // The core module may still be writing the converter's picture; a
    // picture it could not make is the caller's failure, not a frame.
    const HRESULT made = f->ZTWaitAsync();
    if (FAILED(made)) return made;
  }
  // The three low bits stand for the geometry operations still to do. If the converter did 4 and
  // the step before it did 1, then 7 & ~5 leaves 2; an unconverted frame gets all of 7. Without
  // the mask a mirrored or turned picture would be processed twice.
  const int32_t operations = 7 & ~((converted ? GeometryDoneByConverter(hints, async) : 0) | doneBefore);
  ComPtr<IZTFrame> g;
  HRESULT hr = PostProcessOutputFrame(f.Get(), g.Put(), hints, operations);
  if (FAILED(hr)) return hr;
  if (g) f = g;

  XMLNodePtr root = PropsRoot();
  ScopedBstr channels;
  PropsGetText(root, channels.Put(), u"audio_channels");
  // A hint of the call replaces the source's setting as a whole; the two are not merged. The gain
  // below follows the same rule. A null or empty text leaves the channels as they are.
  if (hints && NodeAttrExists(hints, u"audio_channels")) PropsGetText(hints, channels.Put(), u"audio_channels");
  if (channels && *channels.Get()) f->ZTAVPropsSet(nullptr, channels.Get());
  channels.Reset();

  ScopedBstr gains;
  PropsGetText(root, gains.Put(), u"audio_gain");
  if (hints && NodeAttrExists(hints, u"audio_gain")) PropsGetText(hints, gains.Put(), u"audio_gain");
  std::vector<double> list;
  // A single number is applied with a null channel name. A longer list goes by position: three
  // numbers address channels "0", "1" and "2". Text that does not parse changes no gain.
  if (gains && *gains.Get() && SUCCEEDED(ParseNumberList(gains.Get(), list))) {
    if (list.size() == 1) {
      f->ZTAudioGain(nullptr, list[0], list[0]);
    } else {
      for (size_t i = 0; i < list.size(); ++i) {
        const std::u16string number = FormatTextString(u"%d", static_cast<int32_t>(i));
        const ScopedBstr channel(SysAllocString(number.c_str()));
        f->ZTAudioGain(channel.Get(), list[i], list[i]);
      }
    }
  }
  gains.Reset();
  // QueryInterface takes a reference of its own for the caller, which keeps the frame alive when f
  // lets go on return.
  return f->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
}

// Runs the geometry operations named in the mask. If ApplyCropMirrorRotate makes no new object,
// the input frame itself is returned with a further reference, so the result may be the same
// object as the input.
HRESULT CCoZTLive::PostProcessOutputFrame(IZTFrame* frame, IZTFrame** out, XMLNodeImpl* hints, int32_t operations) {
  if (!frame) return E_INVALIDARG;
  if (!out) return E_POINTER;
  ComPtr<IKFrameObject> object;
  if (FAILED(frame->QueryInterface(IID_IKFrameObject, object.PutVoid())) || !object) return E_NOINTERFACE;
  XMLNodePtr root = PropsRoot();
  ComPtr<IKFrameObject> g;
  ApplyCropMirrorRotate(GetCoreServiceObject(), object.Get(), g.Put(), hints, root, operations);
  if (g) object = g;
  return object->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
}
