#include "converter/line_output.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "converter/line_audio.h"
#include "converter/rate_conversion.h"
#include "convert/conversion_status.h"
#include "convert/frame_geometry.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/props_typed.h"
#include "platform/com/bstr.h"

namespace {

const OLECHAR* const kRotateChoices[] = {u"right", u"left", nullptr};

bool HasText(XMLParse::XMLNodeImpl* props, const OLECHAR* name) {
  if (!props) return false;
  ScopedBstr text;
  XMLParse::PropsGetText(props, text.Put(), name);
  return text && text.Get()[0];
}

// The core module writes the picture of a new frame of the target's size
// later (for this system's stand-in: at once, through the converter that
// names itself for the call).
HRESULT ConvertAsync(KConverterRC_AV& line, const K_AV_PROPS& target, ConverterQueueEntry& entry,
                     XMLParse::XMLNodeImpl* props, BSTR lineName, ComPtr<IKFrameInternal>* picture, bool* more) {
  const int64_t size = VideoImageBytes(&target.vidProps);
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  if (size < 1 || size > INT32_MAX) return E_INVALIDARG;
  // A record every conversion refuses (a row step past the limit, sides out
  // of range) is refused here as the conversion would refuse it, before a
  // target picture is made that the record may make gigabytes large.
  if (FAILED(CheckPictureProps(&target.vidProps))) return E_INVALIDARG;
  ComPtr<IKFrameInternal> made;
  HRESULT hr = CreateClearedFrame(service, static_cast<int32_t>(size), nullptr, made.Put());
  if (FAILED(hr)) return hr;
  if (!made) return E_UNEXPECTED;
  ComPtr<IZTFrame> madeZt;
  if (SUCCEEDED(made->QueryInterface(IID_IZTFrame, madeZt.PutVoid()))) {
    K_AV_PROPS p{};
    p.vidProps = target.vidProps;
    made->AVPropsSet(&p);
    ComPtr<IKFrameInternal> prepared;
    hr = line.processor.ApplyCropRotate(service, entry.pFrame.Get(), entry.pFrame2.Get(), &target.vidProps,
                                        prepared.Put(), props);
    ComPtr<IZTFrame> preparedZt;
    if (SUCCEEDED(hr) && !(prepared && SUCCEEDED(prepared->QueryInterface(IID_IZTFrame, preparedZt.PutVoid()))))
      hr = E_NOINTERFACE;
    if (SUCCEEDED(hr)) {
      const int32_t requested = props ? XMLParse::PropsGetInt(props, u"scaling_quality", 4) : 4;
      // Chosen for the picture that is scaled, as on the synchronous road:
      // a crop or a quarter turn changes its size against the target's.
      K_AV_PROPS scaled{};
      prepared->AVPropsGet(&scaled);
      const int32_t q = ChooseScalingQuality(requested, &scaled.vidProps, &target.vidProps);
      const int32_t word =
          static_cast<int32_t>((static_cast<uint32_t>(q) & 0xFFFFu) | (static_cast<uint32_t>(entry.nKind) << 16));
      const ScopedBstr call(SysAllocString(u"_async_call_"));
      IZTFrame* source = preparedZt.Get();
      // A module that completes the picture later answers at once; one that
      // has already failed to make it leaves a frame that must not go out.
      hr = madeZt->ZTConvert(nullptr, &source, word, call.Get(), lineName);
    }
    *more = true;
  }
  if (SUCCEEDED(hr)) *picture = made;
  return hr;
}

// Until the core module has finished writing the frame's picture (an
// asynchronous conversion still under way); at once for a frame without such
// work or one that cannot tell. Its result is that of the work, which a
// video copy does not look at either.
void WaitForPicture(IKFrameInternal* frame) {
  ComPtr<IZTFrame> zt;
  if (SUCCEEDED(frame->QueryInterface(IID_IZTFrame, zt.PutVoid())) && zt) zt->ZTWaitAsync();
}

// A copy of a frame's picture with its rows as they are laid out, its props
// and its time, once the picture is complete. The core module's video copy
// may compact padded rows to the picture's width, while the output states
// the line's row step.
HRESULT CopyPictureAsLaidOut(IKFrameInternal* frame, IKFrameInternal** out) {
  WaitForPicture(frame);
  K_TIME time{};
  K_AV_PROPS props{};
  int32_t bytes = 0;
  int64_t address = 0;
  HRESULT hr = frame->FrameInfoGet(&time, &props, nullptr, nullptr, &bytes, &address);
  if (FAILED(hr)) return hr;
  if (!address || bytes < 1) return E_UNEXPECTED;
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  ComPtr<IKFrameInternal> made;
  hr = service->FrameCreate(bytes, 0, 0, made.Put());
  if (FAILED(hr)) return hr;
  if (!made) return E_UNEXPECTED;
  int32_t room = 0;
  int64_t target = 0;
  made->VideoGetBytes(&room, &target);
  if (!target || room < bytes) return E_UNEXPECTED;
  std::memcpy(reinterpret_cast<uint8_t*>(target), reinterpret_cast<const uint8_t*>(address),
              static_cast<size_t>(bytes));
  made->AVPropsSet(&props);
  made->TimeSet(&time);
  *out = made.Detach();
  return S_OK;
}

// The row step the core module's video copy gives a picture of these
// props: packed rows compacted to the width's bytes, 4:2:0 planes to the
// width; 0 when it keeps the picture's bytes as they are.
int32_t VideoCopyRowBytes(const K_VID_PROPS& v) {
  if (v.nWidth <= 0 || v.nHeight == 0) return 0;
  if (IsSupportedFourCC(v.fccType) && !IsPlanarFourCC(v.fccType)) return RowBytesOfFourCC(v.fccType, v.nWidth);
  if (v.fccType == eZTCC_I420 || v.fccType == eZTCC_YV12 || v.fccType == eZTCC_NV12) return v.nWidth;
  return 0;
}

// A video copy of the picture for an output that states rowBytes (0: none).
// When the module's copy would put the rows at another step, the rows are
// copied as they are laid out instead (laidOut), so the pixels are copied once.
HRESULT CopyPictureForOutput(IKFrameInternal* picture, int32_t rowBytes, IKFrameInternal** out, bool* laidOut) {
  if (rowBytes != 0) {
    K_AV_PROPS props{};
    int32_t bytes = 0;
    int64_t address = 0;
    if (SUCCEEDED(picture->AVPropsGet(&props)) && SUCCEEDED(picture->VideoGetBytes(&bytes, &address)) && address &&
        bytes > 0) {
      const int32_t copied = VideoCopyRowBytes(props.vidProps);
      if (copied != 0 && copied != std::abs(int64_t{rowBytes})) {
        *laidOut = true;
        return CopyPictureAsLaidOut(picture, out);
      }
    }
  }
  return CloneFrameInternal(picture, out, eKFC_Video, static_cast<eZTCC>(0));
}

}  // namespace

HRESULT EmitLineOutput(KConverterRC_AV& line, IKFrameInternal* picture, IKFrameInternal** out, bool more) {
  if (!out) return E_POINTER;
  ComPtr<IKFrameInternal> f;
  HRESULT hr = S_OK;
  const int32_t stated = line.lastOutput.vidProps.nRowBytes;
  bool laidOut = false;
  if (picture) {
    if (more)
      f = ComPtr<IKFrameInternal>(picture);
    else
      hr = CopyPictureForOutput(picture, stated, f.Put(), &laidOut);
  } else {
    if (!line.lastOutput.pFrame) return E_UNEXPECTED;
    if (more)
      hr = CloneFrameInternal(line.lastOutput.pFrame.Get(), f.Put(), eKFC_VideoRef, static_cast<eZTCC>(0));
    else
      hr = CopyPictureForOutput(line.lastOutput.pFrame.Get(), stated, f.Put(), &laidOut);
  }
  if (FAILED(hr)) return hr;
  if (!f) return E_UNEXPECTED;
  K_AV_PROPS p{};
  f->AVPropsGet(&p);
  if (!laidOut && stated != 0 && p.vidProps.nRowBytes != 0 &&
      std::abs(int64_t{p.vidProps.nRowBytes}) != std::abs(int64_t{stated})) {
    // The copy's rows are still not at the step the output states (a shared
    // picture, or a copy the module laid out otherwise): copy the picture as
    // it is laid out instead.
    IKFrameInternal* from = picture ? picture : line.lastOutput.pFrame.Get();
    ComPtr<IKFrameInternal> copy;
    hr = CopyPictureAsLaidOut(from, copy.Put());
    if (FAILED(hr)) return hr;
    f = copy;
    f->AVPropsGet(&p);
  }
  p.vidProps = line.lastOutput.vidProps;
  f->AVPropsSet(&p);
  f->TimeSet(&line.lastOutput.tmOutput);
  ConvertLineAudio(line, f.Get(), false);
  line.sideData.Apply(f.Get(), true);
  static_assert(sizeof(K_TIME) == 48);
  f->DataSet(kFourCC_SRMT, reinterpret_cast<const BYTE*>(&line.lastOutput.tmSource), sizeof(K_TIME));
  *out = f.Detach();
  return S_OK;
}

HRESULT ConvertLineGeometry(KConverterRC_AV& line, const K_TIME& outTime, const K_AV_PROPS& target,
                            ConverterQueueEntry* entry, XMLParse::XMLNodeImpl* props, IKFrameInternal** out,
                            BSTR lineName, bool more) {
  if (!out) return E_POINTER;
  if (!entry || !entry->pFrame) {
    if (entry) line.lastOutput.tmSource = entry->tmSource;
    line.lastOutput.tmOutput = outTime;
    return EmitLineOutput(line, nullptr, out, more);
  }
  if (!IsVideoPropsLooseValid(entry->vidProps) || !IsVideoPropsLooseValid(target.vidProps))
    return EmitLineOutput(line, nullptr, out, more);
  K_VID_PROPS o = target.vidProps;
  o.dblRate = entry->vidProps.dblRate;
  if (entry->vidProps.eInterlace == eKI_Progressive) {
    o.eInterlace = eKI_Progressive;
    o.eVideoFormat = entry->vidProps.eVideoFormat;
  }
  const bool geometry = HasText(props, u"crop") || HasText(props, u"mirror") ||
                        (props && XMLParse::PropsGetChoiceIndex(props, u"rotate", kRotateChoices) >= 0);
  ComPtr<IKFrameInternal> picture;
  // A target that names a row step other than the entry's is converted:
  // sharing the picture would hand out rows at a step the frame does not state.
  const bool otherStep = target.vidProps.nRowBytes != 0 && entry->vidProps.nRowBytes != 0 &&
                         std::abs(int64_t{target.vidProps.nRowBytes}) != std::abs(int64_t{entry->vidProps.nRowBytes});
  if (!entry->pFrame2 && entry->nKind == kEntryWhole && CompareVideoProps(&entry->vidProps, &o, 0) && !geometry &&
      !otherStep) {
    // The source's picture is shared; its own props stay as they are: the
    // target's go on a reference clone.
    HRESULT hr = CloneFrameInternal(entry->pFrame.Get(), picture.Put(), eKFC_VideoRef, static_cast<eZTCC>(0));
    if (FAILED(hr)) return hr;
    if (!picture) return E_UNEXPECTED;
    K_AV_PROPS p{};
    picture->AVPropsGet(&p);
    p.vidProps = target.vidProps;
    picture->AVPropsSet(&p);
    const int32_t rowBytes = entry->vidProps.nRowBytes;
    line.lastOutput = *entry;
    line.lastOutput.pFrame = picture;
    line.lastOutput.vidProps = target.vidProps;
    line.lastOutput.vidProps.nRowBytes = rowBytes;
    line.lastOutput.tmOutput = outTime;
    return EmitLineOutput(line, nullptr, out, more);
  }
  HRESULT hr;
  if (!(props && XMLParse::PropsGetBool(props, u"async", false))) {
    IKFrameService* service = GetCoreServiceObject();
    if (!service) return E_UNEXPECTED;
    hr = line.processor.FrameGeometryProcess(service, entry->pFrame.Get(), entry->pFrame2.Get(), &target.vidProps,
                                             entry->nKind, picture.Put(), props);
  } else {
    hr = ConvertAsync(line, target, *entry, props, lineName, &picture, &more);
  }
  if (FAILED(hr)) return hr;
  if (!picture) return E_UNEXPECTED;
  entry->pFrame = picture;
  entry->pFrame2.Reset();
  line.lastOutput = *entry;
  line.lastOutput.vidProps = target.vidProps;
  line.lastOutput.tmOutput = outTime;
  return EmitLineOutput(line, picture.Get(), out, more);
}
