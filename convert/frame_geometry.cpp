// A frame's road through a frame processor: crop, turn or weave of the
// source, then a clone when it already has the target format, else a new
// frame converted on the caller's thread or one field per lane thread,
// and the mirror last.
#include "convert/frame_geometry.h"

#include <climits>
#include <cstring>
#include <vector>

#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/field_video_props.h"
#include "convert/frame_processor.h"
#include "convert/frame_rotation.h"
#include "convert/picture_planes.h"
#include "convert/v210_routines.h"
#include "core/media/core_module_client.h"
#include "core/media/crop_geometry.h"
#include "core/media/video_format.h"
#include "core/props/props_typed.h"
#include "core/text/string_list.h"
#include "platform/com/bstr.h"
#include "platform/threads/event.h"
#include "platform/threads/wait.h"
#include "primitives/image/image_operations.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

eZTCC PassThroughFourCC(eZTCC f) {
  if (f == eZTCC_HDYC) return eZTCC_UYVY;
  if (f == eZTCC_RGB32) return eZTCC_ARGB32;
  return f;
}

// Bytes from a picture's first stored row to the end of its last.
int64_t PictureSpan(const K_VID_PROPS& completed) {
  if (IsPlanarFourCC(completed.fccType)) return VideoImageBytes(&completed);
  const int64_t rows = Abs(completed.nHeight);
  int64_t last = RowBytesOfFourCC(completed.fccType, completed.nWidth);
  if (completed.fccType != eZTCC_v210)
    last = (static_cast<int64_t>(completed.nWidth) * BitsPerPixelOfFourCC(completed.fccType) + 7) / 8;
  return (rows - 1) * Abs(completed.nRowBytes) + last;
}

// Moves each plane by one of its own rows: up (the last row kept) for
// direction > 0, down (the first row kept) for direction < 0.
void MovePlanesOneRow(uint8_t* picture, const K_VID_PROPS& props, int32_t direction) {
  K_VID_PROPS p = props;
  CompleteVideoProps(&p, false);
  const ptrdiff_t r = Abs(p.nRowBytes);
  const ptrdiff_t h = Abs(p.nHeight);
  struct Plane {
    ptrdiff_t offset, row, rows;
  } planes[3] = {{0, r, h}, {0, 0, 0}, {0, 0, 0}};
  const ptrdiff_t ch = Chroma420Rows(p.nHeight);
  if (p.fccType == eZTCC_NV12) {
    planes[1] = {r * h, r, ch};
  } else if (p.fccType == eZTCC_I420 || p.fccType == eZTCC_YV12) {
    planes[1] = {r * h, r / 2, ch};
    planes[2] = {r * h + (r / 2) * ch, r / 2, ch};
  }
  for (const Plane& plane : planes) {
    if (plane.rows < 2 || plane.row < 1) continue;
    uint8_t* start = picture + plane.offset;
    const size_t bytes = static_cast<size_t>(plane.row * (plane.rows - 1));
    if (direction > 0)
      std::memmove(start, start + plane.row, bytes);
    else
      std::memmove(start + plane.row, start, bytes);
  }
}

// Whether the lanes convert a field each (the whole picture of an
// interlaced source below the field-aware qualities); field becomes 0 for
// an interlaced source into a target marked progressive.
bool FieldsOnLanes(const K_VID_PROPS& source, const K_VID_PROPS& target, int32_t quality, int32_t* field) {
  const int32_t sourceOrder = VideoFieldOrder(&source);
  // An interlaced source into a target marked progressive: the first
  // field only. Other targets without a field order (a progressive
  // standard format by default, inverse, one field) keep both fields.
  if (*field != 0 && *field != 1 && target.eInterlace == eKI_Progressive && sourceOrder != 0) *field = 0;
  // 4:2:0 fields go to the lanes as compact pictures of their rows
  // (the lane work copies them); other planar layouts go whole on
  // this thread.
  auto offLanes = [](eZTCC f) { return IsPlanarFourCC(f) && f != eZTCC_I420 && f != eZTCC_YV12 && f != eZTCC_NV12; };
  const bool planar = offLanes(source.fccType) || offLanes(target.fccType);
  return *field != 0 && *field != 1 && sourceOrder != 0 && quality < 10 && !planar;
}

const OLECHAR* const kMirrorChoices[] = {u"", u"horz", u"vert", u"both", nullptr};
const OLECHAR* const kRotateChoices[] = {u"right", u"left", nullptr};

HRESULT FrameVideo(IKFrameInternal* frame, K_AV_PROPS* props, uint8_t** picture, int32_t* bytes) {
  int64_t address = 0;
  int32_t size = 0;
  const HRESULT hr = frame->FrameInfoGet(nullptr, props, nullptr, nullptr, &size, &address);
  if (FAILED(hr)) return hr;
  if (picture) *picture = reinterpret_cast<uint8_t*>(address);
  if (bytes) *bytes = size;
  return address ? S_OK : E_POINTER;
}

}  // namespace

HRESULT CheckFramePicture(const K_VID_PROPS* props, int64_t bytes) {
  HRESULT hr = CheckPictureProps(props);
  if (FAILED(hr)) return hr;
  K_VID_PROPS c = *props;
  CompleteVideoProps(&c, false);
  if (props->nRowBytes != 0) c.nRowBytes = props->nRowBytes;
  return PictureSpan(c) <= bytes ? S_OK : E_INVALIDARG;
}

HRESULT ParseCropRect(const OLECHAR* text, int32_t margins[4]) {
  if (!text || !*text || !margins) return E_INVALIDARG;
  // The integer list's walk, but a leading zero stays decimal ("08" is 8):
  // a margin written with it is never meant as octal.
  IntList values;
  ParseIntListWithBase(text, values, IntListBase::HexOrDecimal);
  if (values.empty()) values.push_back(0);
  const CropSides sides = CropSideSources(values.size());
  for (int i = 0; i < 4; ++i) margins[i] = values[sides[i]];
  return S_OK;
}

HRESULT WeaveFrameFields(const uint8_t* firstPicture, const K_VID_PROPS* firstProps, const uint8_t* secondPicture,
                         const K_VID_PROPS* secondProps, uint8_t* targetPicture, const K_VID_PROPS* targetProps,
                         bool oddLastRow) {
  if (!firstPicture || !firstProps || !secondPicture || !secondProps || !targetPicture || !targetProps)
    return E_POINTER;
  K_VID_PROPS fa = *firstProps, sb = *secondProps, tg = *targetProps;
  int32_t shared[2] = {0, 0};
  uint8_t* a = const_cast<uint8_t*>(firstPicture);
  uint8_t* b = const_cast<uint8_t*>(secondPicture);
  uint8_t* t = targetPicture;
  // A layout without a row step (planar 4:2:0) has no weave.
  if (FAILED(PrepareImageRows(&a, &fa, shared)) || FAILED(PrepareImageRows(&b, &sb, shared)) ||
      FAILED(PrepareImageRows(&t, &tg, shared)))
    return kNoConversionRouteHr;
  if (fa.fccType != sb.fccType) return kNoConversionRouteHr;
  const ConversionMatrixEntry* entry = GetConversionEntry(sb.fccType, tg.fccType);
  if (!entry) return kNoConversionRouteHr;
  // The rows are display rows (a bottom-up picture's from its top row), so
  // the first picture gives the target's first field in time at every
  // height and row order: display rows 0, 2, 4 ... unless the second field
  // comes first.
  const int32_t order = targetProps->eInterlace == eKI_Field2First ? -1 : 1;
  ptrdiff_t aStep = fa.nRowBytes, bStep = sb.nRowBytes;
  if (order == -1) {
    std::swap(a, b);
    std::swap(aStep, bStep);
  }
  const int32_t width = shared[0] * Abs(entry->k);
  // Rows of each field by the module's one rule; without oddLastRow the
  // first field stops at the second's count.
  const int32_t rows = FieldRowCount(shared[1], 1);
  const ptrdiff_t tStep = tg.nRowBytes;
  auto run = [&](const uint8_t* src, ptrdiff_t srcStep, uint8_t* dst, int32_t count) {
    if (entry->k < 0)
      entry->routineAlpha(src, static_cast<int32_t>(2 * srcStep), dst, static_cast<int32_t>(2 * tStep), width, count,
                          255);
    else
      entry->routine(src, static_cast<int32_t>(2 * srcStep), dst, static_cast<int32_t>(2 * tStep), width, count);
  };
  // The last row of an odd count is a row of the rows 0, 2, 4 ... field.
  run(a, aStep, t, oddLastRow ? FieldRowCount(shared[1], 0) : rows);
  run(b + bStep, bStep, t + tStep, rows);
  return S_OK;
}

namespace {

// One plane mirrored in place: axis 0 rows reversed, 1 columns, 2 both.
void MirrorPlaneInPlace(const PicturePlane& p, int32_t axis) {
  const size_t e = static_cast<size_t>(p.elementBytes);
  if (axis != 0) {
    uint8_t t[4];
    for (int32_t y = 0; y < p.height; ++y) {
      uint8_t* row = p.data + p.step * y;
      for (int32_t a = 0, b = p.width - 1; a < b; ++a, --b) {
        std::memcpy(t, row + a * e, e);
        std::memcpy(row + a * e, row + b * e, e);
        std::memcpy(row + b * e, t, e);
      }
    }
  }
  if (axis != 1) {
    const size_t bytes = static_cast<size_t>(p.width) * e;
    std::vector<uint8_t> t(bytes);
    for (int32_t a = 0, b = p.height - 1; a < b; ++a, --b) {
      uint8_t* ra = p.data + p.step * a;
      uint8_t* rb = p.data + p.step * b;
      std::memcpy(t.data(), ra, bytes);
      std::memcpy(ra, rb, bytes);
      std::memcpy(rb, t.data(), bytes);
    }
  }
}

// v210 at its 10 bits: each result pixel is the mirrored source pixel; a
// pair's chroma is the mean of its two pixels' (their own pair's when the
// width is even).
void MirrorV210InPlace(uint8_t* picture, ptrdiff_t step, int32_t width, int32_t height, int32_t axis) {
  if (axis != 0) {
    const int32_t count = 4 * ((width + 1) / 2);
    std::vector<uint16_t> in(static_cast<size_t>(count)), out(static_cast<size_t>(count));
    auto luma = [&](int32_t x) { return in[(x / 2) * 4 + (x & 1 ? 3 : 1)]; };
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = picture + step * y;
      UnpackV210Samples(row, in.data(), width);
      for (int32_t x = 0; x < width; x += 2) {
        const int32_t a = width - 1 - x, b = x + 1 < width ? width - 2 - x : a;
        uint16_t* pair = out.data() + (x / 2) * 4;
        pair[1] = luma(a);
        pair[3] = luma(b);
        for (int32_t c : {0, 2}) pair[c] = static_cast<uint16_t>((in[(a / 2) * 4 + c] + in[(b / 2) * 4 + c] + 1) / 2);
      }
      PackV210Samples(out.data(), row, width);
    }
  }
  if (axis != 1) {
    const size_t bytes = static_cast<size_t>(step < 0 ? -step : step);
    std::vector<uint8_t> t(bytes);
    for (int32_t a = 0, b = height - 1; a < b; ++a, --b) {
      std::memcpy(t.data(), picture + step * a, bytes);
      std::memcpy(picture + step * a, picture + step * b, bytes);
      std::memcpy(picture + step * b, t.data(), bytes);
    }
  }
}

}  // namespace

HRESULT MirrorFrameInPlace(uint8_t* picture, const K_VID_PROPS* props, int32_t mode) {
  if (!picture || !props) return E_POINTER;
  if (mode < 1 || mode > 3) return E_INVALIDARG;
  const int32_t axis = mode == 1 ? 1 : (mode == 2 ? 0 : 2);
  K_VID_PROPS c = *props;
  CompleteVideoProps(&c, false);
  const int32_t width = c.nWidth, height = Abs(c.nHeight), step = props->nRowBytes ? props->nRowBytes : c.nRowBytes;
  const eZTCC fcc = c.fccType;
  PicturePlanes planes{};
  if (IsPlanarFourCC(fcc)) {
    if (!PlanarPlanesOf(picture, c, &planes)) return E_NOTIMPL;
    for (int32_t i = 0; i < planes.count; ++i) MirrorPlaneInPlace(planes.planes[i], axis);
    // Each plane keeps its own rows: the field order is kept plane by plane.
    if ((mode == 2 || mode == 3) && VideoFieldOrder(&c) != 0) MovePlanesOneRow(picture, c, 1);
    return S_OK;
  }
  if (fcc == eZTCC_v210) {
    if (Abs(step) < V210RowBytes(width)) return E_INVALIDARG;
    MirrorV210InPlace(picture, Abs(step), width, height, axis);
  } else if (fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32 || fcc == eZTCC_r210) {
    MirrorImage32InPlace(picture, step, width, height, axis);
  } else if (fcc == eZTCC_RGB24) {
    MirrorImage24InPlace(picture, step, width, height, axis);
  } else if (fcc == eZTCC_RGB8) {
    // No in-place 8-bit mirror: through a copy.
    std::vector<uint8_t> copy(static_cast<size_t>(Abs(step)) * height);
    std::memcpy(copy.data(), picture, copy.size());
    MirrorImage8(copy.data(), Abs(step), picture, Abs(step), width, height, axis);
  } else if (fcc == eZTCC_RGB565 || fcc == eZTCC_RGB555) {
    MirrorImage16InPlace(picture, step, width, height, axis);
  } else {
    MirrorImage16InPlace(picture, step, width, height, axis);
    if (mode == 1 || mode == 3) {
      // Y C Y C layouts keep their chroma in bytes 1 and 3, C Y C Y in 0 and 2.
      static const int32_t yFirst[4] = {0, 3, 2, 1}, cFirst[4] = {2, 1, 0, 3};
      const bool lumaFirst = fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU;
      ReorderChannels32InPlace(picture, step, width / 2, height, lumaFirst ? yFirst : cFirst);
    }
  }
  if ((mode == 2 || mode == 3) && VideoFieldOrder(&c) != 0 && height > 1) {
    const size_t rowBytes = static_cast<size_t>(Abs(step));
    std::memmove(picture, picture + rowBytes, rowBytes * (height - 1));
  }
  return S_OK;
}

int32_t ChooseScalingQuality(int32_t requested, const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps) {
  if (requested > 0) return requested;
  if (!sourceProps || !targetProps) return 8;
  const int32_t sourceOrder = VideoFieldOrder(sourceProps), targetOrder = VideoFieldOrder(targetProps);
  const int32_t hs = Abs(sourceProps->nHeight), ht = Abs(targetProps->nHeight);
  if (sourceOrder != 0 && targetOrder != 0) {
    if (hs > 1.8 * ht) return 18;
    if (ht < hs) return 16;
  } else if (sourceOrder != 0 && targetOrder == 0) {
    if (1.7 * sourceProps->dblRate <= targetProps->dblRate) return 16;
  }
  return 8;
}

HRESULT FrameProcessor::ApplyCropRotate(IKFrameService* service, IKFrameInternal* source, IKFrameInternal* secondSource,
                                        const K_VID_PROPS* targetProps, IKFrameInternal** output,
                                        XMLParse::XMLNodeImpl* options) {
  if (!service || !source || !targetProps || !output) return E_POINTER;
  ComPtr<IKFrameInternal> frame(source), second(secondSource);
  if (options) {
    int32_t margins[4] = {0, 0, 0, 0};
    ScopedBstr text;
    XMLParse::PropsGetText(options, text.Put(), u"crop");
    ParseCropRect(text.Get(), margins);
    text.Reset();
    if (margins[0] || margins[1] || margins[2] || margins[3]) {
      K_AV_PROPS props{};
      frame->AVPropsGet(&props);
      const RECT rect{margins[0], margins[1], props.vidProps.nWidth - margins[2],
                      Abs(props.vidProps.nHeight) - margins[3]};
      ComPtr<IKFrameInternal> view;
      if (SUCCEEDED(frame->Cut(-1, &rect, view.Put())) && view && view.Get() != frame.Get()) frame = view;
      if (second) {
        ComPtr<IKFrameInternal> secondView;
        if (SUCCEEDED(second->Cut(-1, &rect, secondView.Put())) && secondView) second = secondView;
      }
    }
    const int32_t rotate = XMLParse::PropsGetChoiceIndex(options, u"rotate", kRotateChoices);
    if (rotate >= 0) {
      ComPtr<IKFrameInternal> turned;
      if (SUCCEEDED(RotateFrame90(service, frame.Get(), rotate == 1, turned.Put())) && turned) frame = turned;
      if (second) {
        ComPtr<IKFrameInternal> secondTurned;
        if (SUCCEEDED(RotateFrame90(service, second.Get(), rotate == 1, secondTurned.Put())) && secondTurned)
          second = secondTurned;
      }
    }
  }
  if (frame && second) {
    K_TIME time{};
    K_AV_PROPS a{}, b{};
    uint8_t *first = nullptr, *secondPicture = nullptr;
    int32_t firstBytes = 0, secondBytes = 0;
    frame->TimeGet(&time);
    if (SUCCEEDED(FrameVideo(frame.Get(), &a, &first, &firstBytes)) &&
        SUCCEEDED(FrameVideo(second.Get(), &b, &secondPicture, &secondBytes)) &&
        CompareVideoProps(&a.vidProps, &b.vidProps, 0) && SUCCEEDED(CheckFramePicture(&a.vidProps, firstBytes)) &&
        SUCCEEDED(CheckFramePicture(&b.vidProps, secondBytes))) {
      ComPtr<IKFrameInternal> woven;
      const int64_t bytes = VideoImageBytes(&a.vidProps);
      if (bytes < 1 || bytes > INT32_MAX) return E_INVALIDARG;
      HRESULT hr = CreateClearedFrame(service, static_cast<int32_t>(bytes), nullptr, woven.Put());
      if (FAILED(hr)) return hr;
      if (!woven) return E_UNEXPECTED;
      // The woven frame is interlaced as the target is.
      K_AV_PROPS w = a;
      w.vidProps.eInterlace = targetProps->eInterlace;
      w.vidProps.nRowBytes = RowBytesOfProps(&w.vidProps);
      woven->AVPropsSet(&w);
      woven->TimeSet(&time);
      // Each frame is read with its own row step (a padded frame's, a cut
      // view's parent's) and the woven one written with its own record's.
      K_AV_PROPS made{};
      uint8_t* wovenPicture = nullptr;
      FrameVideo(woven.Get(), &made, &wovenPicture, nullptr);
      // A frame of its own: every row is written, an odd count's last too.
      // A pair the weave has no road for (4:2:0) is not woven: the first
      // frame goes on, as for frames whose records differ.
      if (wovenPicture &&
          SUCCEEDED(WeaveFrameFields(first, &a.vidProps, secondPicture, &b.vidProps, wovenPicture, &w.vidProps, true)))
        frame = woven;
    }
  }
  *output = frame.Detach();
  return S_OK;
}

HRESULT FrameProcessor::WaitLaneResults(DWORD timeoutMs, IKFrameInternal** output) {
  CriticalSectionLock guard(m_lock);
  if (!m_jobTarget) return HRESULT_FROM_WIN32(ERROR_EMPTY);
  if (!m_laneDone[0] || !m_laneDone[1]) return E_UNEXPECTED;
  const HANDLE done[2] = {m_laneDone[0].Get(), m_laneDone[1].Get()};
  const DWORD wait = WaitForMultipleObjects(2, done, TRUE, timeoutMs);
  if (wait == WAIT_TIMEOUT) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  m_jobSource.Reset();
  m_jobSourceChecked = nullptr;
  if (wait >= 2) return E_UNEXPECTED;
  if (FAILED(m_laneResult[0])) return m_laneResult[0];
  if (FAILED(m_laneResult[1])) return m_laneResult[1];
  if (output) {
    m_jobTarget->AddRef();
    *output = m_jobTarget.Get();
  }
  return S_OK;
}

HRESULT FrameProcessor::FrameGeometryProcess(IKFrameService* service, IKFrameInternal* source,
                                             IKFrameInternal* secondSource, const K_VID_PROPS* targetProps,
                                             int32_t field, IKFrameInternal** output, XMLParse::XMLNodeImpl* options) {
  if (!service || !source || !targetProps || !output) return E_POINTER;
  return RunGuarded([&]() -> HRESULT {
    HRESULT hr = CheckPictureProps(targetProps);
    if (FAILED(hr)) return hr;
    {
      K_AV_PROPS sp{};
      int32_t bytes = 0;
      hr = FrameVideo(source, &sp, nullptr, &bytes);
      if (FAILED(hr)) return hr;
      hr = CheckFramePicture(&sp.vidProps, bytes);
      if (FAILED(hr)) return hr;
    }
    ComPtr<IKFrameInternal> prepared;
    hr = ApplyCropRotate(service, source, secondSource, targetProps, prepared.Put(), options);
    if (FAILED(hr)) return hr;
    if (!prepared) return E_UNEXPECTED;
    K_TIME sourceTime{};
    K_AV_PROPS sourceProps{};
    int32_t preparedBytes = 0;
    uint8_t* preparedPicture = nullptr;
    prepared->TimeGet(&sourceTime);
    hr = FrameVideo(prepared.Get(), &sourceProps, &preparedPicture, &preparedBytes);
    if (FAILED(hr)) return hr;
    hr = CheckFramePicture(&sourceProps.vidProps, preparedBytes);
    if (FAILED(hr)) return hr;
    const int32_t mirror = options ? XMLParse::PropsGetChoiceIndex(options, u"mirror", kMirrorChoices) : -1;
    const bool oneField = field == 0 || field == 1;

    ComPtr<IKFrameInternal> result;
    {
      CriticalSectionLock guard(m_lock);
      m_jobSource = prepared;
      m_jobSourceChecked = prepared.Get();
      m_jobSourceProps = sourceProps.vidProps;
      m_jobSourcePicture = reinterpret_cast<intptr_t>(preparedPicture);
      K_VID_PROPS copy = sourceProps.vidProps;
      copy.dblRate = targetProps->dblRate;
      const int32_t requested = options ? XMLParse::PropsGetInt(options, u"scaling_quality", 4) : 4;
      m_nQuality = ChooseScalingQuality(requested, &sourceProps.vidProps, targetProps);

      if (PassThroughFourCC(copy.fccType) == PassThroughFourCC(targetProps->fccType))
        copy.fccType = targetProps->fccType;
      // Equal row steps too: a padded or cut source is converted, never shared under another stride.
      K_VID_PROPS a = copy, b = *targetProps;
      CompleteVideoProps(&a, false);
      CompleteVideoProps(&b, false);
      const bool passThrough = CompareVideoProps(&copy, targetProps, 0) && Abs(a.nRowBytes) == Abs(b.nRowBytes);
      if (passThrough && !oneField) {
        ComPtr<IUnknown> clone;
        hr = service->FrameClone(prepared.Get(), clone.Put(), mirror > 0 ? eKFC_Full : eKFC_VideoRef_Audio,
                                 static_cast<eZTCC>(0));
        if (FAILED(hr)) return hr;
        if (!clone) return E_UNEXPECTED;
        hr = clone->QueryInterface(IID_IKFrameInternal, result.PutVoid());
        if (FAILED(hr)) return hr;
        K_AV_PROPS props{};
        result->AVPropsGet(&props);
        props.vidProps = *targetProps;
        result->AVPropsSet(&props);
      } else {
        // Nothing is made for a target no conversion could write.
        hr = CheckTargetBeforeMaking(&sourceProps.vidProps, targetProps);
        if (FAILED(hr)) return hr;
        m_jobTarget.Reset();
        const int64_t bytes = VideoImageBytes(targetProps);
        if (bytes < 1 || bytes > INT32_MAX) return E_INVALIDARG;
        // The conversion writes every whole pixel pair of the target's rows.
        hr = CreateClearedFrame(service, static_cast<int32_t>(bytes), targetProps, m_jobTarget.Put());
        if (FAILED(hr)) return hr;
        if (!m_jobTarget) return E_UNEXPECTED;
        K_AV_PROPS props{};
        props.vidProps = *targetProps;
        props.ancData = sourceProps.ancData;
        m_jobTarget->AVPropsSet(&props);
        m_jobTarget->TimeSet(&sourceTime);

        const int32_t sourceOrder = VideoFieldOrder(&sourceProps.vidProps);
        const int32_t targetOrder = VideoFieldOrder(targetProps);
        if (FieldsOnLanes(sourceProps.vidProps, *targetProps, m_nQuality, &field)) {
          for (int32_t i = 0; i < 2; ++i) {
            if (WorkerThreadState(&m_laneThreads[i]) == 0) {
              hr = StartConvertThread(i);
              if (FAILED(hr)) return hr;
            }
            if (!m_laneDone[i]) m_laneDone[i].Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
          }
          // Without both done events nobody could wait for the lanes: none is woken.
          if (!m_laneDone[0] || !m_laneDone[1]) return E_UNEXPECTED;
          for (const ScopedHandle& done : m_laneDone)
            if (done) ResetEvent(done.Get());
          WakeWorkerThread(&m_laneThreads[0], nullptr);
          WakeWorkerThread(&m_laneThreads[1], nullptr);
          hr = WaitLaneResults(INFINITE, nullptr);
          if (FAILED(hr)) return hr;
          if (sourceOrder != targetOrder && targetOrder != 0) {
            int64_t address = 0;
            m_jobTarget->VideoGetBytes(nullptr, &address);
            if (address) MovePlanesOneRow(reinterpret_cast<uint8_t*>(address), *targetProps, targetOrder);
          }
        } else {
          hr = FrameProcessorLaneWork(field, false, m_nQuality);
          if (FAILED(hr)) return hr;
        }
        result = m_jobTarget;
        m_jobSource.Reset();
        m_jobSourceChecked = nullptr;
        m_jobTarget.Reset();
      }
    }
    if (mirror > 0) {
      int64_t address = 0;
      result->VideoGetBytes(nullptr, &address);
      if (address) MirrorFrameInPlace(reinterpret_cast<uint8_t*>(address), targetProps, mirror);
    }
    *output = result.Detach();
    return S_OK;
  });
}

HRESULT FrameProcessor::ConvertPreparedPicture(const uint8_t* source, const K_VID_PROPS& sourceProps, uint8_t* target,
                                               const K_VID_PROPS& targetProps, int32_t field, int32_t quality) {
  if (!source || !target) return E_POINTER;
  // Both lanes' workspaces may convert: both field locks, in lane order.
  CriticalSectionLock first(m_fieldLocks[0]);
  CriticalSectionLock second(m_fieldLocks[1]);
  return RunGuarded([&]() -> HRESULT {
    HRESULT hr = CheckPictureProps(&targetProps);
    if (FAILED(hr)) return hr;
    uint8_t* from = const_cast<uint8_t*>(source);
    if (!FieldsOnLanes(sourceProps, targetProps, quality, &field))
      return LaneWorkOnPictures(from, sourceProps, target, targetProps, field, false, quality);
    // The lane threads' two fields, in lane order: each writes its own rows.
    for (int32_t lane = 0; lane < 2; ++lane) {
      hr = LaneWorkOnPictures(from, sourceProps, target, targetProps, lane, true, quality);
      if (FAILED(hr)) return hr;
    }
    const int32_t sourceOrder = VideoFieldOrder(&sourceProps), targetOrder = VideoFieldOrder(&targetProps);
    if (sourceOrder != targetOrder && targetOrder != 0) MovePlanesOneRow(target, targetProps, targetOrder);
    return S_OK;
  });
}
