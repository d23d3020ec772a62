#include "converter/frame_convert_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "converter/line_step.h"
#include "converter/rate_conversion.h"
#include "convert/conversion_status.h"
#include "convert/frame_geometry.h"
#include "convert/placed_conversion.h"
#include "convert/scaling_quality.h"
#include "core/media/video_format.h"

namespace {

int64_t Negate(int64_t v) { return v == INT64_MIN ? INT64_MAX : -v; }

// The picture a frame reports lies inside the bytes it holds.
HRESULT CheckGivenPicture(const ZT_FRAME_INFO& info) {
  if (!info.lpVideo) return E_INVALIDARG;
  return SUCCEEDED(CheckFramePicture(&info.avProps.vidProps, info.cbVideo)) ? S_OK : E_INVALIDARG;
}

}  // namespace

HRESULT ConvertIntoGivenFrame(FrameProcessor& processor, const uint8_t* source, uint8_t* target,
                              const K_VID_PROPS& sourceProps, const K_VID_PROPS& targetProps, int32_t q, int32_t f) {
  if (f == 0 || f == 1) {
    CriticalSectionLock lock(processor.FieldLock(f));
    return processor.Lane(f).workspace.ConvertPictureGuarded(
        source, nullptr, f == 0 ? target : nullptr, f == 1 ? target : nullptr, &sourceProps, &targetProps, q, -1);
  }
  CriticalSectionLock lock(processor.FieldLock(0));
  try {
    uint8_t fieldAware = 0;
    const int32_t m = MapScalingQuality(q, &fieldAware, false);
    ConversionWorkspace& w = processor.Lane(0).workspace;
    // The path is chosen, as on the synchronous road, for the completed
    // records (a YUV width even), with the callers' own field orders.
    K_VID_PROPS s = sourceProps, t = targetProps;
    CompleteVideoProps(&s, false);
    CompleteVideoProps(&t, false);
    const bool interlacedDown = std::abs(static_cast<int64_t>(s.nHeight)) > std::abs(static_cast<int64_t>(t.nHeight)) &&
                                m >= 5 && VideoFieldOrder(&sourceProps) != 0 && VideoFieldOrder(&targetProps) != 0;
    // As on the synchronous road: records the placed path cannot address
    // (NV12, v210) and pictures its kernels refuse take the general path.
    if ((fieldAware || interlacedDown) && PlacedPathExpresses(s) && PlacedPathExpresses(t)) {
      const HRESULT r = w.ConvertPictureEx(source, target, nullptr, nullptr, &s, &t, m < 5 ? 4 : m);
      if (SUCCEEDED(r) || r == E_OUTOFMEMORY) return ResultOfEntry(r);
    }
    return ResultOfEntry(w.ConvertByFactor(source, target, nullptr, nullptr, &s, &t, m));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return kExceptionInService;
  }
}

HRESULT ConvertReversible(KConverterRC_AV& line, IKFrameInternal* in, const K_AV_PROPS* target, IKFrameInternal** out,
                          int32_t* rest, double rate, XMLParse::XMLNodeImpl* props, BSTR lineName) {
  // Reversed time is read as mirrored; the caller's frame keeps its own time.
  K_TIME mirrored{};
  const K_TIME* inTime = nullptr;
  if (rate < 0 && in && SUCCEEDED(in->TimeGet(&mirrored))) {
    const int64_t start = mirrored.rtStartTime;
    mirrored.rtStartTime = Negate(mirrored.rtEndTime);
    mirrored.rtEndTime = Negate(start);
    inTime = &mirrored;
  }
  const HRESULT hr = ConvertLineFrame(line, in, inTime, target, out, rest, std::fabs(rate), props, lineName);
  if (FAILED(hr)) return hr;
  if (out && *out) {
    K_TIME t{};
    if (SUCCEEDED((*out)->TimeGet(&t)) && (t.rtEndTime < 0 || (t.rtEndTime == 0 && t.rtStartTime < 0))) {
      const int64_t start = t.rtStartTime;
      t.rtStartTime = Negate(t.rtEndTime);
      t.rtEndTime = Negate(start);
      if (t.rtStartTime < 0) t.rtStartTime = 0;
      if (t.rtEndTime < t.rtStartTime + 1) t.rtEndTime = t.rtStartTime + 1;
      (*out)->TimeSet(&t);
    }
  }
  return hr;
}

namespace {

HRESULT ConvertOnLine(KConverterRC_AV& line, IZTFrame* in, const K_AV_PROPS* target, IZTFrame** out, int32_t* rest,
                      double rate, XMLParse::XMLNodeImpl* props, BSTR lineName, bool lineRoad) {
  if (out && *out && rest) {
    // Given-frame form: only the caller's output picture is written.
    if (!in) return E_POINTER;
    ZT_FRAME_INFO source{}, dest{};
    HRESULT hr = in->ZTAllGet(&source);
    if (FAILED(hr)) return hr;
    hr = (*out)->ZTAllGet(&dest);
    if (FAILED(hr)) return hr;
    if (FAILED(CheckGivenPicture(source)) || FAILED(CheckGivenPicture(dest))) return E_INVALIDARG;
    const uint32_t word = static_cast<uint32_t>(*rest);
    const int32_t quality = static_cast<int32_t>(word & 0xFFFFu);
    const int32_t field = static_cast<int32_t>(word >> 16);
    // The line's own asynchronous picture: converted as the line's
    // synchronous road converts it, so that one request gives one picture.
    if (lineRoad)
      return line.processor.ConvertPreparedPicture(reinterpret_cast<const uint8_t*>(source.lpVideo),
                                                   source.avProps.vidProps, reinterpret_cast<uint8_t*>(dest.lpVideo),
                                                   dest.avProps.vidProps, field, quality);
    return ConvertIntoGivenFrame(line.processor, reinterpret_cast<const uint8_t*>(source.lpVideo),
                                 reinterpret_cast<uint8_t*>(dest.lpVideo), source.avProps.vidProps,
                                 dest.avProps.vidProps, quality, field);
  }
  ComPtr<IKFrameInternal> input;
  if (in) in->QueryInterface(IID_IKFrameInternal, input.PutVoid());
  ComPtr<IKFrameInternal> output;
  const HRESULT hr = ConvertReversible(line, input.Get(), target, output.Put(), rest, rate, props, lineName);
  if (FAILED(hr)) return hr;
  if (output) return output->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
  return hr;
}

// The picture bytes of the call's target (the given output's in the
// given-frame form), 0 when it has none.
int64_t TargetPictureBytes(const K_AV_PROPS* target, IZTFrame* given) {
  K_VID_PROPS v{};
  if (given) {
    ZT_FRAME_INFO info{};
    if (FAILED(given->ZTAllGet(&info))) return 0;
    v = info.avProps.vidProps;
  } else if (target) {
    v = target->vidProps;
  } else {
    return 0;
  }
  if (!IsVideoPropsLooseValid(v) || v.eVideoFormat == eKVF_Disabled) return 0;
  if (v.eVideoFormat != eKVF_Custom) CompleteVideoProps(&v, false);
  return std::max<int64_t>(0, VideoImageBytes(&v));
}

// Under the line lock, after a call: a failed given-frame call that found
// the line held counts as this call's failure.
void FinishLineCall(KConverterRC_AV& line, HRESULT result, int64_t bytes) {
  if (line.releaseAfterHeldFailure.exchange(false, std::memory_order_acq_rel)) result = E_FAIL;
  line.ReleaseWorkAfterCall(result, bytes);
}

}  // namespace

HRESULT ConverterLineConvert(KConverterRC_AV& line, IZTFrame* in, const K_AV_PROPS* target, IZTFrame** out,
                             int32_t* rest, double rate, XMLParse::XMLNodeImpl* props, BSTR lineName, bool lineRoad) {
  IZTFrame* given = out && *out && rest ? *out : nullptr;
  const HRESULT hr = ConvertOnLine(line, in, target, out, rest, rate, props, lineName, lineRoad);
  const int64_t bytes = TargetPictureBytes(target, given);
  // An empty queue and a changed rate are answers of a drain, not failures.
  const bool failed = FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_EMPTY) && hr != kFormatChanged;
  if (given) {
    // The given-frame form is how the core module's worker writes a picture
    // the line asked for; the line's own call may hold the line while it
    // waits for that picture. The bookkeeping is then left to the holder's
    // call, which lets the work go when it ends if this call failed.
    if (!line.lineLock.TryEnter()) {
      if (failed) line.releaseAfterHeldFailure.store(true, std::memory_order_release);
      return hr;
    }
    CriticalSectionLock held(line.lineLock, std::adopt_lock);
    FinishLineCall(line, failed ? hr : S_OK, bytes);
    return hr;
  }
  CriticalSectionLock lock(line.lineLock);
  FinishLineCall(line, failed ? hr : S_OK, bytes);
  return hr;
}
