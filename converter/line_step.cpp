#include "converter/line_step.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/audio_format.h"
#include "converter/line_audio.h"
#include "converter/line_output.h"
#include "converter/rate_conversion.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/props_typed.h"
#include "core/text/string_list.h"
#include "core/threads/rate_clock.h"
#include "platform/com/bstr.h"
#include "platform/com/var_bstr_cmp.h"

namespace {

bool IsAudioValid(const K_AUD_PROPS& f) { return f.nChannels > 0 && f.nSamplesPerSec > 0 && f.nBitsPerSample != 0; }
bool AudioEqual(const K_AUD_PROPS& a, const K_AUD_PROPS& b) {
  return a.nChannels == b.nChannels && a.nBitsPerSample == b.nBitsPerSample && a.nSamplesPerSec == b.nSamplesPerSec;
}

// The audio-only grid when neither the target nor the input gives a rate: 20 ms.
constexpr double kAudioGridFallback = 200000.0;

// The rectangle within the picture; empty when less than a pixel is left.
RECT ClipToPicture(const RECT& r, const K_VID_PROPS& v) {
  const int64_t w = v.nWidth > 0 ? v.nWidth : 0;
  const int64_t h = std::llabs(static_cast<int64_t>(v.nHeight));
  const int64_t left = r.left < 0 ? 0 : r.left, top = r.top < 0 ? 0 : r.top;
  const int64_t right = r.right > w ? w : r.right, bottom = r.bottom > h ? h : r.bottom;
  if (right - left < 1 || bottom - top < 1) return RECT{0, 0, 0, 0};
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

int64_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v); }

// The drain call (no input, or no usable target).
HRESULT DrainLine(KConverterRC_AV& line, const K_AV_PROPS* target, IKFrameInternal** out, XMLParse::XMLNodeImpl* props,
                  BSTR lineName) {
  if (target && IsVideoPropsValid(&target->vidProps) &&
      std::fabs(line.lastOutProps.vidProps.dblRate - target->vidProps.dblRate) >= 0.01) {
    line.readyQueue.clear();
    return kFormatChanged;
  }
  if (line.readyQueue.empty()) return HRESULT_FROM_WIN32(ERROR_EMPTY);
  const bool more = line.readyQueue.size() > 1;
  ConverterQueueEntry& front = line.readyQueue.front();
  HRESULT hr;
  if (line.lastOutputKind == front.nKind) {
    hr = ConvertLineGeometry(line, front.tmOutput, line.lastOutProps, nullptr, props, out, lineName, more);
  } else {
    const int32_t kind = front.nKind;
    hr = ConvertLineGeometry(line, front.tmOutput, line.lastOutProps, &front, props, out, lineName, more);
    line.lastOutputKind = kind;
  }
  line.readyQueue.pop_front();
  return hr;
}

// What the line must be able to hold for a frame (100-ns units): the
// frame's own sound and, for sound alone, the span of its output, which is
// taken before the frame's own sound when it waited for it. The span is
// counted up to the frame's own sound, so made-up times hold no more.
int64_t FrameSoundNeed(const K_AUD_PROPS& f, int32_t bytes, bool hasVideo, const K_TIME& t, const K_AV_PROPS& tgt) {
  const int64_t frameBytes = int64_t{StorageBytesPerSample(f.nBitsPerSample, false)} * f.nChannels;
  if (!IsAudioValid(f) || bytes <= 0 || frameBytes <= 0) return 0;
  const double sound = double(bytes / frameBytes) * 1e7 / f.nSamplesPerSec;
  double span = 0.0;
  if (!hasVideo)
    span = IsVideoPropsValid(&tgt.vidProps) ? AudioGridDuration(tgt, false, kAudioGridFallback)
                                            : static_cast<double>(t.rtEndTime) - static_cast<double>(t.rtStartTime);
  return RoundTime(sound + std::clamp(span, 0.0, sound));
}

// Audio-only output on the target's grid.
HRESULT AudioOnlyOutput(KConverterRC_AV& line, const K_TIME& inputTime, const K_AV_PROPS& tgt, IKFrameInternal** out,
                        int32_t* rest) {
  K_TIME t = inputTime;
  const bool pause = (inputTime.eFFlags & 0x21) == 0x21;
  if (IsVideoPropsValid(&tgt.vidProps)) {
    const double d = AudioGridDuration(tgt, false, kAudioGridFallback);
    const double base = static_cast<double>(line.audioBaseTime.rtStartTime);
    t.rtStartTime = RoundTime(base + std::round(static_cast<double>(line.audioFrameCount) * d));
    t.rtEndTime = RoundTime(base + std::round(static_cast<double>(line.audioFrameCount + 1) * d));
  }
  const int64_t span = t.rtEndTime - t.rtStartTime;
  if (line.lineAudio.GetDuration() < span && !pause) {
    line.lastOutProps = tgt;
    return S_FALSE;
  }
  ++line.audioFrameCount;
  ComPtr<IKFrameInternal> output;
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  HRESULT hr;
  if (IsVideoPropsValid(&tgt.vidProps)) {
    if (line.blankFrame) {
      K_AV_PROPS p{};
      line.blankFrame->AVPropsGet(&p);
      if (!CompareVideoProps(&p.vidProps, &tgt.vidProps, 2)) {
        line.blankFrame.Reset();
      } else {
        p.vidProps = tgt.vidProps;
        line.blankFrame->AVPropsSet(&p);
      }
    }
    if (!line.blankFrame) {
      hr = service->FrameCreateFromProps(&tgt, 0, 0, line.blankFrame.Put(), nullptr);
      if (FAILED(hr)) return hr;
      if (!line.blankFrame) return E_UNEXPECTED;
    }
    hr = line.blankFrame->Clone(eKFC_Video, static_cast<eZTCC>(0), output.Put());
  } else {
    hr = service->FramePlainCreate(0, 0, output.Put());
  }
  if (FAILED(hr)) return hr;
  if (!output) return E_UNEXPECTED;
  output->TimeSet(&t);
  hr = ConvertLineAudio(line, output.Get(), !pause);
  if (FAILED(hr)) return hr;
  *out = output.Detach();
  if (rest) *rest = span > 0 ? static_cast<int32_t>(Clamp32(line.lineAudio.GetDuration() / span)) : 0;
  line.lastOutProps = tgt;
  return hr;
}

}  // namespace

RECT ParseSourceRect(const OLECHAR* text) {
  IntList numbers;
  if (!text || !text[0] || FAILED(ParseIntList(text, numbers)) || numbers.size() < 4) return RECT{0, 0, 0, 0};
  // In 64 bits: the numbers are the caller's.
  const int64_t a = numbers[0], b = numbers[1], c = std::llabs(numbers[2]), d = std::llabs(numbers[3]);
  return RECT{static_cast<LONG>(a), static_cast<LONG>(b), static_cast<LONG>(Clamp32(a + c)),
              static_cast<LONG>(Clamp32(b + d))};
}

int64_t OutputFrameDuration(const K_VID_PROPS* v) {
  if (!v) return 0;
  const int64_t d = SnappedFrameDuration(IsUsableRate(v->dblRate) ? v->dblRate : 0.0, 0);
  return VideoFieldOrder(v) != 0 ? d / 2 : d;
}

double AudioGridDuration(const K_AV_PROPS& v, bool perField, double fallback) {
  double d = FrameDurationFromRate(IsUsableRate(v.vidProps.dblRate) ? v.vidProps.dblRate : 0.0, 0.0);
  if (perField && VideoFieldOrder(&v.vidProps) != 0) d /= 2;
  return d > 0 ? d : fallback;
}

ConverterQueueEntry MakeFrameEntry(const K_TIME& inputTime) {
  ConverterQueueEntry e;
  e.nKind = kEntryWhole;
  e.tmSource = e.tmOutput = inputTime;
  return e;
}

bool IsRepeatedInput(KConverterRC_AV& line, IUnknown* frame, const K_AV_PROPS* target, XMLParse::XMLNodeImpl* props) {
  ComPtr<IKFrameInternal> f;
  if (!frame || !target || FAILED(frame->QueryInterface(IID_IKFrameInternal, f.PutVoid())) || !f) return false;
  RepeatDetector& r = line.repeat;
  bool same = false;
  if (r.frame && CompareVideoProps(&r.target, &target->vidProps, 0)) {
    int64_t held = 0, now = 0;
    if (SUCCEEDED(r.frame->VideoIdGet(&held)) && SUCCEEDED(f->VideoIdGet(&now)) && held == now) {
      K_AV_PROPS a{}, b{};
      r.frame->AVPropsGet(&a);
      f->AVPropsGet(&b);
      same = CompareVideoProps(&a.vidProps, &b.vidProps, 0);
    }
  }
  if (!same) {
    if (r.frame.Get() != f.Get()) r.frame = f;
    r.target = target->vidProps;
  }
  bool unchanged = true;
  const struct {
    const OLECHAR* name;
    BSTR* stored;
  } keys[] = {{u"crop", &r.crop}, {u"mirror", &r.mirror}, {u"rotate", &r.rotate}};
  for (const auto& k : keys) {
    ScopedBstr text;
    if (props) XMLParse::PropsGetText(props, text.Put(), k.name);
    if (VarBstrCmp(text.Get(), *k.stored, LOCALE_USER_DEFAULT, 0) != VARCMP_EQ) {
      SysFreeString(*k.stored);
      *k.stored = text.Detach();
      unchanged = false;
    }
  }
  return same && unchanged;
}

HRESULT ConvertLineFrame(KConverterRC_AV& line, IKFrameInternal* in, const K_TIME* inTime, const K_AV_PROPS* target,
                         IKFrameInternal** out, int32_t* rest, double speed, XMLParse::XMLNodeImpl* props,
                         BSTR lineName) {
  if (!out) return E_POINTER;
  CriticalSectionLock lock(line.lineLock);
  if (rest) *rest = 0;
  if (!line.readyQueue.empty() && in && static_cast<IUnknown*>(line.repeat.frame.Get()) == static_cast<IUnknown*>(in))
    in = nullptr;
  const bool usableTarget = target && (IsVideoPropsLooseValid(target->vidProps) || IsAudioValid(target->audProps));
  if (!in || !usableTarget) {
    const HRESULT hr = DrainLine(line, target, out, props, lineName);
    if (rest) *rest = std::max(*rest, static_cast<int32_t>(line.readyQueue.size()));
    return hr;
  }

  // Intake.
  ComPtr<IKFrameInternal> frame(in);
  ScopedBstr rectText;
  if (props) XMLParse::PropsGetText(props, rectText.Put(), u"src_rect");
  const RECT wanted = ParseSourceRect(rectText.Get());
  rectText.Reset();
  if (wanted.right > wanted.left && wanted.bottom > wanted.top) {
    K_AV_PROPS p{};
    frame->AVPropsGet(&p);
    const RECT r = ClipToPicture(wanted, p.vidProps);
    if (r.right > r.left) {
      ComPtr<IKFrameInternal> cut;
      const HRESULT hr = frame->Cut(-1, &r, cut.Put());
      if (FAILED(hr)) return hr;
      if (cut && cut.Get() != frame.Get()) frame = cut;
    }
  }
  K_TIME t{};
  K_AV_PROPS fp{};
  int32_t audioBytes = 0, videoBytes = 0;
  int64_t audio = 0, video = 0;
  HRESULT hr = frame->FrameInfoGet(&t, &fp, &audioBytes, &audio, &videoBytes, &video);
  if (FAILED(hr)) return hr;
  if (inTime) t = *inTime;
  K_AV_PROPS tgt = *target;
  if (tgt.vidProps.eVideoFormat != eKVF_Custom) CompleteVideoProps(&tgt.vidProps, false);

  // Nothing to convert: the input itself, untouched, as a reference clone.
  // A row step the target names is part of its format.
  const bool otherStep = tgt.vidProps.nRowBytes != 0 && fp.vidProps.nRowBytes != 0 &&
                         std::abs(int64_t{tgt.vidProps.nRowBytes}) != std::abs(int64_t{fp.vidProps.nRowBytes});
  const bool videoSame = !IsVideoPropsLooseValid(tgt.vidProps) || tgt.vidProps.eVideoFormat == eKVF_Disabled ||
                         (CompareVideoProps(&fp.vidProps, &tgt.vidProps, 0) && !otherStep);
  // A host may set the frame's sound between that look and the clone, so a
  // target sound is compared with the clone's own: another format takes
  // the converting road.
  bool soundChanged = false;
  if (videoSame && (!IsAudioValid(tgt.audProps) || AudioEqual(tgt.audProps, fp.audProps))) {
    ComPtr<IKFrameInternal> clone;
    hr = frame->Clone(tgt.vidProps.eVideoFormat == eKVF_Disabled ? eKFC_ObjData_Audio : eKFC_Reference,
                      static_cast<eZTCC>(0), clone.Put());
    if (FAILED(hr)) return hr;
    if (!clone) return E_UNEXPECTED;
    if (IsAudioValid(tgt.audProps)) {
      K_AV_PROPS cloned{};
      hr = clone->AVPropsGet(&cloned);
      if (FAILED(hr)) return hr;
      soundChanged = !AudioEqual(tgt.audProps, cloned.audProps);
    }
    if (!soundChanged) {
      if (inTime) clone->TimeSet(inTime);
      if (tgt.audProps.nChannels < 0) {
        ComPtr<IZTFrame> zt;
        if (SUCCEEDED(clone->QueryInterface(IID_IZTFrame, zt.PutVoid()))) zt->ZTAudioSet(nullptr, 0, 0);
      }
      *out = clone.Detach();
      return S_OK;
    }
  }

  // The sound is read from a copy of its own, taken with its record in one
  // step: a host may set or scale the frame's sound from another thread
  // while this reads it, which would free the bytes under the reader. The
  // pass-through above reads no sound bytes (its clone is the frame's own
  // work), so only the converting road takes the copy.
  ComPtr<IKFrameInternal> sound;
  if (audioBytes > 0 || soundChanged) {
    hr = frame->Clone(eKFC_Audio, static_cast<eZTCC>(0), sound.Put());
    if (FAILED(hr)) return hr;
    K_AV_PROPS soundProps{};
    if (!sound || FAILED(sound->FrameInfoGet(nullptr, &soundProps, &audioBytes, &audio, nullptr, nullptr)))
      return E_UNEXPECTED;
    fp.audProps = soundProps.audProps;
  }

  // Setup. Every double that becomes a time is checked before the line changes.
  if (!IsAudioValid(tgt.audProps) && tgt.audProps.nChannels >= 0) tgt.audProps = fp.audProps;
  if (!(tgt.vidProps.dblRate > 0)) tgt.vidProps.dblRate = IsUsableRate(fp.vidProps.dblRate) ? fp.vidProps.dblRate : 0.0;
  if (tgt.vidProps.dblRate != 0 && !IsUsableRate(tgt.vidProps.dblRate)) return E_INVALIDARG;
  if (std::fabs(line.lastOutProps.vidProps.dblRate - tgt.vidProps.dblRate) >= 0.01) SetBreak(&t);
  bool reset = false;
  if (!line.readyQueue.empty() || (t.eFFlags & 0x31) == 1 || (t.eFFlags & 0x21) == 0x21) {
    line.ResetStream(&t);
    reset = true;
  }
  // The line keeps what this frame still needs, however long: its own
  // sound and, for sound alone, the span it is to fill, which may wait for
  // the next frame (a rate filter holds back the end of each frame).
  const bool hasVideo = video && videoBytes > 4;
  line.lineAudio.HoldAtLeast(FrameSoundNeed(fp.audProps, audio ? audioBytes : 0, hasVideo, t, tgt));
  if (tgt.audProps.nChannels < 0) {
    line.lineAudio.Reset();
    line.lineAudio.Flush();
  } else {
    if (IsAudioValid(tgt.audProps))
      line.lineAudio.ChangeFormat(&tgt.audProps);
    else if (IsAudioValid(fp.audProps))
      line.lineAudio.ChangeFormat(&fp.audProps);
    if (IsAudioValid(fp.audProps) && audio && audioBytes >= 4) {
      if (reset && IsVideoPropsLooseValid(fp.vidProps)) {
        const int64_t d = OutputFrameDuration(&tgt.vidProps) - OutputFrameDuration(&fp.vidProps);
        if (d > 0) {
          const K_AUD_PROPS own = line.lineAudio.Format();
          line.lineAudio.PutAudio(&own, nullptr, AudioBytesFromTime(&own, 4 * d), false, true);
        }
      }
      line.lineAudio.PutAudio(&fp.audProps, reinterpret_cast<const void*>(audio), audioBytes, false, true);
    }
  }
  if (t.eFFlags & 1) line.sideData.Clear();
  line.sideData.Push(frame.Get(), 16);

  if (!hasVideo) {
    hr = AudioOnlyOutput(line, t, tgt, out, rest);
    if (rest) *rest = std::max(*rest, static_cast<int32_t>(line.readyQueue.size()));
    return hr;
  }

  // Video: re-timed onto the target's grid, bound to the input.
  const bool async = props && XMLParse::PropsGetBool(props, u"async", false);
  ComPtr<IKFrameInternal> bound = frame;
  if (IsRepeatedInput(line, frame.Get(), &tgt, props) && async) bound.Reset();
  if (!(tgt.vidProps.dblRate > 0) || t.rtStartTime == t.rtEndTime) {
    const bool afterCut = ResetRateTiming(line);
    line.rateQueue.clear();
    line.rateQueue.push_back(MakeFrameEntry(t));
    // The output times jump here from a run cut at the bound.
    if (afterCut) SetBreak(&line.rateQueue.back().tmOutput);
    hr = S_OK;
  } else {
    hr = FrameRateConvertStep(line, t, fp.vidProps, tgt.vidProps, line.rateQueue, speed);
  }
  if (hr == S_OK) {
    while (!line.rateQueue.empty()) {
      ConverterQueueEntry& e = line.rateQueue.front();
      if (line.rateQueue.size() == 1 && e.nKind == kEntrySecondFieldNext) {
        e.pFrame = bound;
        break;
      }
      if (!line.readyQueue.empty() && line.readyQueue.back().nKind == kEntrySecondFieldNext) {
        line.readyQueue.back().pFrame2 = bound;
        line.readyQueue.back().nKind = kEntryWhole;
      } else {
        ConverterQueueEntry r = e;
        if (!r.pFrame) r.pFrame = bound;
        r.vidProps = fp.vidProps;
        // The source time names the input (the field's half for one field).
        r.tmSource = MakeFieldTimeEntry(r.nKind, t, r.tmOutput).tmSource;
        line.readyQueue.push_back(r);
      }
      line.rateQueue.pop_front();
    }
  }
  if (line.readyQueue.empty()) return hr;
  line.lastOutputKind = static_cast<int32_t>(0x80000000u);
  const bool more = line.readyQueue.size() > 1;
  ConverterQueueEntry& front = line.readyQueue.front();
  const int32_t kind = front.nKind;
  hr = ConvertLineGeometry(line, front.tmOutput, tgt, &front, props, out, lineName, more);
  line.lastOutputKind = kind;
  line.readyQueue.pop_front();
  line.lastOutProps = tgt;
  if (rest) *rest = std::max(*rest, static_cast<int32_t>(line.readyQueue.size()));
  return hr;
}
