// The render window's intake: the rules by which a frame enters the render
// queue (downscale for a small host, field reduction, skip and drop,
// display format, conversion).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "convert/frame_geometry.h"
#include "convert/picture_placement.h"
#include "convert/picture_planes.h"
#include "convert/rgb_yuv_image.h"
#include "convert/v210_routines.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "preview/d3d_preview.h"
#include "preview/render_frame_intake.h"
#include "primitives/audio/signal_group.h"
#include "primitives/pixel/pixel_conversions.h"
#include "platform/window/window.h"

using namespace XMLParse;

namespace {

// Deeper window trees than this are taken for a loop in the tree.
constexpr int kMostAncestors = 1024;

// Pixels per 32-bit unit of the formats whose columns are decimated as
// 32-bit units: 1 for 4-byte RGB, 2 for 8-bit packed 4:2:2; 0 for the
// others, whose units are not whole pixels (1-, 2- and 3-byte RGB, v210,
// planes), decimated pixel by pixel.
int32_t PixelsPerUnit(eZTCC fcc) {
  switch (fcc) {
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
    case eZTCC_r210:
      return 1;
    case eZTCC_UYVY:
    case eZTCC_YUY2:
    case eZTCC_YVYU:
    case eZTCC_HDYC:
      return 2;
    default:
      return 0;
  }
}

// Rows of one buffer that a view may step over: packed pictures only, as
// the chroma of a planar picture lies in planes after the luma.
bool IsPackedFourCC(eZTCC fcc) { return IsSupportedFourCC(fcc) && !IsPlanarFourCC(fcc); }

bool IsInterlaced(const K_AV_PROPS& props) { return VideoFieldOrder(&props.vidProps) != 0; }

bool HasFlags(const K_TIME& time, int32_t flags) { return (static_cast<int32_t>(time.eFFlags) & flags) == flags; }

// The display shows every fy-th row of the same buffer.
bool ViewEveryRow(K_AV_PROPS* props, int32_t fy) {
  const int64_t step = static_cast<int64_t>(props->vidProps.nRowBytes) * fy;
  if (step > std::numeric_limits<int32_t>::max() || step < std::numeric_limits<int32_t>::min()) return false;
  props->vidProps.nHeight /= fy;
  props->vidProps.nRowBytes = static_cast<int32_t>(step);
  props->vidProps.eInterlace = eKI_Progressive;
  props->vidProps.eVideoFormat = eKVF_Custom;
  return true;
}

// A new frame of the core module for a picture of props, its bytes
// zeroed by the module; null when none can be made.
ComPtr<IKFrameInternal> NewPictureFrame(const K_VID_PROPS& props, uint8_t** bytes) {
  const int64_t imageBytes = VideoImageBytes(&props);
  if (imageBytes <= 0 || imageBytes > std::numeric_limits<int32_t>::max()) return {};
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return {};
  ComPtr<IKFrameInternal> made;
  if (FAILED(CreateClearedFrame(service, static_cast<int32_t>(imageBytes), nullptr, made.Put())) || !made) return {};
  int32_t size = 0;
  int64_t address = 0;
  if (FAILED(made->VideoGetBytes(&size, &address)) || !address || size < imageBytes) return {};
  *bytes = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
  return made;
}

// The source's bytes, when span bytes of picture lie inside them.
const uint8_t* PictureBytesOf(IKFrameInternal* source, int64_t span) {
  int32_t size = 0;
  int64_t address = 0;
  if (FAILED(source->VideoGetBytes(&size, &address)) || !address) return nullptr;
  if (span <= 0 || span > size) return nullptr;
  return reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
}

// Bytes from a packed picture's first stored row to the end of its last
// pixel.
int64_t PackedSpan(const K_VID_PROPS& p, int64_t rowPixelsBytes) {
  const int64_t rows = std::abs(static_cast<int64_t>(p.nHeight));
  return (rows - 1) * std::abs(static_cast<int64_t>(p.nRowBytes)) + rowPixelsBytes;
}

// Every fx-th column and every fy-th row of the planes of from, into the
// planes of to: whole pixels for RGB; for subsampled luma every fx-th
// group of pixels that share a chroma sample, the chroma with it.
void DecimatePlanes(const PicturePlanes& from, const PicturePlanes& to, int32_t fx, int32_t fy) {
  for (int32_t i = 0; i < to.count; ++i) {
    const PicturePlane& a = from.planes[i];
    const PicturePlane& b = to.planes[i];
    const int32_t xs = i == 0 ? from.xShift : 0, ys = i == 0 ? 0 : from.yShift;
    const int32_t group = 1 << xs;
    const size_t e = static_cast<size_t>(a.elementBytes);
    for (int32_t y = 0; y < b.height; ++y) {
      const int64_t sy = ((static_cast<int64_t>(y) << ys) * fy) >> ys;
      if (sy >= a.height) break;
      const uint8_t* in = a.data + a.step * sy;
      uint8_t* out = b.data + b.step * y;
      for (int32_t x = 0; x < b.width; ++x) {
        const int64_t sx = ((static_cast<int64_t>(x >> xs) * fx) << xs) + (x & (group - 1));
        if (sx >= a.width) break;
        std::memcpy(out + x * e, in + sx * static_cast<int64_t>(e), e);
      }
    }
  }
}

// The picture of props made fx times narrower and fy times lower into a
// new frame (null: the format has no such step here, the source is shorter
// than props says, or no frame was made). props becomes the new picture.
ComPtr<IKFrameInternal> DecimatePictureBytes(IKFrameInternal* source, K_VID_PROPS* props, int32_t fx, int32_t fy) {
  const K_VID_PROPS& src = *props;
  const eZTCC fcc = src.fccType;
  K_VID_PROPS target = src;
  target.eVideoFormat = eKVF_Custom;
  target.nWidth = src.nWidth / fx;
  target.nHeight = src.nHeight / fy;
  if (target.nWidth <= 0 || target.nHeight == 0) return {};
  if (fy > 1) target.eInterlace = eKI_Progressive;
  // 16-bit RGB has no row rule of the records: its rows are padded to 4 bytes.
  const int32_t rowBytes = RowBytesOfProps(&target) ? RowBytesOfProps(&target) : RowBytesOfFourCC(fcc, target.nWidth);
  target.nRowBytes = (rowBytes + 7) & ~7;
  if (target.nRowBytes <= 0) return {};

  PicturePlanes from{}, to{};
  uint8_t* out = nullptr;
  ComPtr<IKFrameInternal> made;
  if (fcc == eZTCC_v210) {
    // Every fx-th pair of pixels at the samples' 10 bits.
    if (fy != 1 || src.nWidth < 2) return {};
    const int32_t sourceRow = V210RowBytes(src.nWidth);
    if (std::abs(src.nRowBytes) < sourceRow) return {};
    const uint8_t* in = PictureBytesOf(source, PackedSpan(src, sourceRow));
    if (!in || !(made = NewPictureFrame(target, &out))) return {};
    const int32_t pairs = (target.nWidth + 1) / 2, sourcePairs = (src.nWidth + 1) / 2;
    std::vector<uint16_t> row(static_cast<size_t>(4) * sourcePairs), kept(static_cast<size_t>(4) * pairs);
    for (int64_t y = 0; y < std::abs(static_cast<int64_t>(src.nHeight)); ++y) {
      UnpackV210Samples(in + y * src.nRowBytes, row.data(), src.nWidth);
      for (int32_t k = 0; k < pairs; ++k) {
        const int64_t from = std::min<int64_t>(static_cast<int64_t>(k) * fx, sourcePairs - 1);
        std::memcpy(&kept[static_cast<size_t>(k) * 4], &row[static_cast<size_t>(from) * 4], 4 * sizeof(uint16_t));
      }
      PackV210Samples(kept.data(), out + y * target.nRowBytes, target.nWidth);
    }
  } else if (IsPlanarFourCC(fcc)) {
    const uint8_t* in = PictureBytesOf(source, VideoImageBytes(&src));
    if (!in || !PlanarPlanesOf(const_cast<uint8_t*>(in), src, &from)) return {};
    if (!(made = NewPictureFrame(target, &out)) || !PlanarPlanesOf(out, target, &to)) return {};
    DecimatePlanes(from, to, fx, fy);
  } else {
    // Packed RGB of 1, 2 or 3 bytes a pixel (4-byte units take the 32-bit
    // step); rows too for 16-bit RGB, which has no view of its rows.
    const int32_t bits = BitsPerPixelOfFourCC(fcc);
    if (!IsRgbFourCC(fcc) || bits < 8) return {};
    const uint8_t* in = PictureBytesOf(source, PackedSpan(src, static_cast<int64_t>(src.nWidth) * (bits / 8)));
    if (!in || !PackedRgbPlaneOf(const_cast<uint8_t*>(in), src, &from)) return {};
    if (!(made = NewPictureFrame(target, &out)) || !PackedRgbPlaneOf(out, target, &to)) return {};
    // Rows in their stored order, as a view of every fy-th row keeps them.
    from.planes[0].data = const_cast<uint8_t*>(in);
    from.planes[0].step = std::abs(src.nRowBytes);
    to.planes[0].data = out;
    to.planes[0].step = target.nRowBytes;
    DecimatePlanes(from, to, fx, fy);
  }
  *props = target;
  return made;
}

}  // namespace

ComPtr<IKFrameInternal> DecimatePictureColumns(IKFrameInternal* source, K_AV_PROPS* props, const K_TIME& time,
                                               int32_t fx) {
  if (!source || !props || fx < 1) return {};
  const K_VID_PROPS& src = props->vidProps;
  const int32_t perUnit = PixelsPerUnit(src.fccType);
  if (src.nWidth <= 0) return {};
  if (perUnit == 0) {
    K_VID_PROPS narrowed = src;
    ComPtr<IKFrameInternal> made = DecimatePictureBytes(source, &narrowed, fx, 1);
    if (!made) return {};
    K_AV_PROPS next = *props;
    next.vidProps = narrowed;
    next.audProps = K_AUD_PROPS{};
    if (FAILED(made->AVPropsSet(&next)) || FAILED(made->TimeSet(&time))) return {};
    *props = next;
    return made;
  }
  K_VID_PROPS target = src;
  target.eVideoFormat = eKVF_Custom;
  target.nWidth = src.nWidth / fx;
  if (target.nWidth <= 0) return {};
  target.nRowBytes = (RowBytesOfProps(&target) + 7) & ~7;
  const int32_t units = (target.nWidth + perUnit - 1) / perUnit;
  const int32_t sourceUnits = (src.nWidth + perUnit - 1) / perUnit;
  // Units 0, fx, 2 fx, ... up to the target's last.
  const int64_t span = static_cast<int64_t>(units - 1) * fx + 1;
  if (span > sourceUnits) return {};
  const int64_t rows = std::abs(static_cast<int64_t>(src.nHeight));
  const int64_t imageBytes = VideoImageBytes(&target);
  if (rows == 0 || imageBytes <= 0 || imageBytes > std::numeric_limits<int32_t>::max()) return {};

  int32_t sourceBytes = 0;
  int64_t sourceAddress = 0;
  if (FAILED(source->VideoGetBytes(&sourceBytes, &sourceAddress)) || !sourceAddress) return {};
  const int64_t sourceStep = src.nRowBytes;
  // The last row the loop reads ends inside the source's buffer.
  const int64_t lastRow = (rows - 1) * sourceStep;
  if (sourceStep < span * 4 || lastRow + span * 4 > sourceBytes) return {};

  IKFrameService* service = GetCoreServiceObject();
  if (!service) return {};
  ComPtr<IKFrameInternal> made;
  if (FAILED(CreateClearedFrame(service, static_cast<int32_t>(imageBytes), nullptr, made.Put())) || !made) return {};
  int32_t targetBytes = 0;
  int64_t targetAddress = 0;
  if (FAILED(made->VideoGetBytes(&targetBytes, &targetAddress)) || !targetAddress || targetBytes < imageBytes)
    return {};

  const auto* from = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(sourceAddress));
  auto* to = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(targetAddress));
  for (int64_t y = 0; y < rows; ++y) {
    int32_t written = 0, phase = 0;
    const auto* row = reinterpret_cast<const uint32_t*>(from + y * sourceStep);
    auto* out = reinterpret_cast<uint32_t*>(to + y * static_cast<int64_t>(target.nRowBytes));
    if (DecimateSamples32(row, static_cast<int32_t>(span), out, &written, fx, &phase) != StatusOk) return {};
  }
  props->vidProps = target;
  props->audProps = K_AUD_PROPS{};
  if (FAILED(made->AVPropsSet(props)) || FAILED(made->TimeSet(&time))) return {};
  return made;
}

ComPtr<IKFrameInternal> DecimatePictureRows(IKFrameInternal* source, K_AV_PROPS* props, const K_TIME& time,
                                            int32_t fy) {
  if (!source || !props || fy < 1) return {};
  K_VID_PROPS lower = props->vidProps;
  ComPtr<IKFrameInternal> made = DecimatePictureBytes(source, &lower, 1, fy);
  if (!made) return {};
  K_AV_PROPS next = *props;
  next.vidProps = lower;
  next.audProps = K_AUD_PROPS{};
  if (FAILED(made->AVPropsSet(&next)) || FAILED(made->TimeSet(&time))) return {};
  *props = next;
  return made;
}

namespace {

// The format the window uploads: ARGB32 and YUY2 as they are, other RGB
// as RGB32, everything else as UYVY.
K_VID_PROPS DisplayFormat(const K_VID_PROPS& props) {
  K_VID_PROPS display = props;
  const eZTCC fcc = props.fccType;
  if (fcc == eZTCC_ARGB32 || fcc == eZTCC_YUY2)
    display.fccType = fcc;
  else if (IsRgbFourCC(fcc))
    display.fccType = eZTCC_RGB32;
  else
    display.fccType = eZTCC_UYVY;
  display.nRowBytes = RowBytesOfFourCC(display.fccType, display.nWidth);
  return display;
}

}  // namespace

bool IsWindowHidden(HWND window) {
  if (!window) return false;
  if (IsIconic(window)) return true;
  HWND ancestor = GetParent(window);
  for (int depth = 0; ancestor && depth < kMostAncestors; ++depth) {
    if (IsIconic(ancestor) || !(GetWindowLongW(ancestor, GWL_STYLE) & WS_VISIBLE)) return true;
    ancestor = GetParent(ancestor);
  }
  return false;
}

namespace {

// One frame on its way into the queue: the working frame (the frame handed
// in, or a reference, view or copy of it), its format and its time.
struct IntakeFrame {
  ComPtr<IKFrameInternal> work;
  K_AV_PROPS props{};
  K_TIME time{};
};

// The aspect a picture without one is shown at; labelled is false when the
// picture had its own aspect or its format gives none.
struct AspectLabel {
  bool labelled = false;
  int16_t x = 0, y = 0;
};

// The host window's size; zero without a host, or when its place cannot
// be read.
struct HostSize {
  int64_t width = 0, height = 0;
};

// What the field step leaves for the rest of the intake.
struct FieldChoice {
  int32_t skipFields = 0;  // frames to skip between two shown, halved when a field is shown
  bool deinterlace = true;
};

// A picture without an aspect is shown at its format's shape, else its
// own: the thinned rows and columns and the fields below would change that
// shape. The label goes on a reference of the frame, not the host's.
AspectLabel LabelPictureAspect(IKFrameInternal* frame, IntakeFrame* in) {
  const bool hadAspect = in->props.vidProps.nAspectX > 0 && in->props.vidProps.nAspectY > 0;
  const K_VID_PROPS shaped = WithPictureAspect(in->props.vidProps);
  AspectLabel label;
  label.labelled = !hadAspect && shaped.nAspectX > 0 && shaped.nAspectY > 0;
  label.x = shaped.nAspectX;
  label.y = shaped.nAspectY;
  if (label.labelled) {
    ComPtr<IKFrameInternal> reference;
    if (SUCCEEDED(frame->Clone(eKFC_Reference, static_cast<eZTCC>(0), reference.Put())) && reference) {
      in->props.vidProps.nAspectX = label.x;
      in->props.vidProps.nAspectY = label.y;
      reference->AVPropsSet(&in->props);
      in->work = reference;
    }
  }
  return label;
}

HostSize HostSizeOf(HWND host) {
  RECT r{};
  if (host && !GetWindowRect(host, &r)) r = RECT{};
  return HostSize{static_cast<int64_t>(r.right) - r.left, static_cast<int64_t>(r.bottom) - r.top};
}

// Downscale for a host window much smaller than the picture: every fy-th
// row (a view of packed rows, a copy of the others), then every fx-th
// column; a frame that cannot be made leaves the picture as it was.
void DownscaleForHost(IntakeFrame* in, const HostSize& host, CoXMLNode* settings, CoXMLNode* stats) {
  const int32_t downscale = PropsGetInt(settings, u"preview.downscale", 0);
  if (downscale <= 0 || host.height <= 0) return;
  K_AV_PROPS& props = in->props;
  int64_t fy = std::abs(static_cast<int64_t>(props.vidProps.nHeight)) / host.height;
  int64_t fx = host.width > 0 ? std::abs(static_cast<int64_t>(props.vidProps.nWidth)) / host.width : 0;
  if (IsInterlaced(props) && fy > 1) fy &= ~int64_t{1};
  if (!IsRgbFourCC(props.vidProps.fccType) && fx > 1) fx = 2;
  bool smaller = false;
  if (fy > 1 && (downscale & 1)) {
    if (IsPackedFourCC(props.vidProps.fccType)) {
      if (ViewEveryRow(&props, static_cast<int32_t>(fy))) {
        in->work->AVPropsSet(&props);
        smaller = true;
      }
    } else if (ComPtr<IKFrameInternal> made =
                   DecimatePictureRows(in->work.Get(), &props, in->time, static_cast<int32_t>(fy))) {
      in->work = made;
      smaller = true;
    }
  }
  if (fx > 1 && (downscale & 2)) {
    K_AV_PROPS narrowed = props;
    if (ComPtr<IKFrameInternal> made =
            DecimatePictureColumns(in->work.Get(), &narrowed, in->time, static_cast<int32_t>(fx))) {
      in->work = made;
      props = narrowed;
      smaller = true;
    }
  }
  if (smaller) {
    OLECHAR text[kVideoPropsDescriptionChars];
    PropsSetString(stats, u"downscale", DescribeVideoProps(&props.vidProps, text));
  }
}

// Fields: one field of the frame as handed in, when field skipping on a
// deinterlaced picture or a repeated or paused interlaced frame asks for it.
FieldChoice ReduceToOneField(IKFrameInternal* frame, IntakeFrame* in, const AspectLabel& label, CoXMLNode* settings) {
  FieldChoice choice;
  choice.skipFields = PropsGetInt(settings, u"preview.skip_fields", 0);
  choice.deinterlace = PropsGetBool(settings, u"deinterlace", true);
  bool split = false;
  if (choice.skipFields > 0 && IsInterlaced(in->props) && choice.deinterlace) {
    split = true;
    choice.skipFields /= 2;
  }
  if ((HasFlags(in->time, eKFF_Dup) || HasFlags(in->time, eKFF_Pause)) && IsInterlaced(in->props)) split = true;
  if (!split) return choice;
  ComPtr<IKFrameInternal> field;
  if (SUCCEEDED(frame->Cut(2, nullptr, field.Put())) && field) {
    K_AV_PROPS fieldProps{};
    if (SUCCEEDED(field->AVPropsGet(&fieldProps))) {
      if (label.labelled && !(fieldProps.vidProps.nAspectX > 0 && fieldProps.vidProps.nAspectY > 0)) {
        fieldProps.vidProps.nAspectX = label.x;
        fieldProps.vidProps.nAspectY = label.y;
      }
      in->work = field;
      in->props = fieldProps;
    }
  }
  return choice;
}

// The drop-frames flag for this frame (the caller's argument over the
// frame's lock and the setting), kept on the window and published.
bool DecideDropFrames(D3DPreviewEx2& window, const K_AV_PROPS& props, int32_t drop, CoXMLNode* settings,
                      CoXMLNode* stats) {
  bool dropFrames = props.bLocked != 0 || PropsGetBool(settings, u"preview.drop_frames", false);
  if (drop >= 0) dropFrames = drop == 0;
  window.DropFrames().store(dropFrames);
  PropsSetBool(stats, u"video_master", !dropFrames);
  return dropFrames;
}

// Skipped (S_FALSE, counted in "video_skip"), dropped for want of room in
// the queue (S_FALSE, "video_drop"), or S_OK: the frame goes on to the queue.
HRESULT AdmitFrame(D3DPreviewEx2& window, const IntakeFrame& in, HWND host, const HostSize& hostSize,
                   int32_t skipFields, bool dropFrames, CoXMLNode* stats) {
  const uint32_t counter = window.FrameCounter().load();
  const bool skipped =
      !window.Enabled() || (host && hostSize.height <= 0) || IsWindowHidden(window.Window()) ||
      (skipFields > 0 && counter % (static_cast<uint32_t>(skipFields) + 1) != 0 && !HasFlags(in.time, eKFF_Break));
  window.FrameCounter().fetch_add(1);
  if (skipped) {
    PropsStepInt(stats, u"video_skip", 1);
    return S_FALSE;
  }
  SetThreadExecutionState(ES_DISPLAY_REQUIRED);
  // Without a render thread nobody makes room in the queue.
  if (!window.EnsureRenderThread() || !window.WaitForQueueSpace(dropFrames)) {
    PropsStepInt(stats, u"video_drop", 1);
    return S_FALSE;
  }
  return S_OK;
}

// The target of a conversion the intake makes anyway: the format the
// device uploads the display format in, once a device has said so. The
// render thread then copies the picture as it is instead of converting it
// a second time (a device without YUV surfaces would take a v210 picture
// through UYVY into RGB32). Before the first device opens, the display
// format as it is.
K_VID_PROPS ConversionTarget(const K_VID_PROPS& display, const UploadFormats& uploads) {
  const eZTCC upload = uploads.For(display.fccType);
  if (upload == static_cast<eZTCC>(0) || upload == display.fccType) return display;
  K_VID_PROPS target = display;
  target.fccType = upload;
  target.nRowBytes = RowBytesOfFourCC(upload, target.nWidth);
  return target;
}

// The bytes of a frame's picture and their count; false without them.
bool FrameBytes(IKFrameInternal* frame, uint8_t** bytes, int64_t* size) {
  int32_t count = 0;
  int64_t address = 0;
  if (FAILED(frame->VideoGetBytes(&count, &address)) || !address || count <= 0) return false;
  *bytes = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
  *size = count;
  return true;
}

// The unpaired last pixel of display row y of an odd-width picture as a
// UYVY pair: its luma for both pixels, the chroma of its own column (a
// 4:2:0 chroma row too short to hold that column gives the column before,
// the nearest it holds). False when a byte it takes lies outside the
// picture's bytes, or for a format this has no reading of.
bool LastPixelAsUyvyPair(const uint8_t* bytes, int64_t size, const K_VID_PROPS& p, int32_t y, uint8_t pair[4]) {
  const int64_t step = std::abs(static_cast<int64_t>(p.nRowBytes));
  const int32_t k = (p.nWidth - 1) / 2;
  auto inside = [&](const uint8_t* at, int64_t count) {
    return at >= bytes && count <= size && at - bytes <= size - count;
  };
  switch (static_cast<int32_t>(p.fccType)) {
    case eZTCC_YVYU: {
      const uint8_t* at = bytes + y * step + 4 * static_cast<int64_t>(k);
      if (step < 4 * static_cast<int64_t>(k) + 4 || !inside(at, 4)) return false;
      RotateYvyuToUyvyRow(at, pair, 4);
      break;
    }
    case eZTCC_v210: {
      // Three pairs a group of 16 bytes.
      const int64_t group = static_cast<int64_t>(k / 3) * 16;
      const uint8_t* at = bytes + y * step + group;
      if (step < group + 16 || !inside(at, 16)) return false;
      uint8_t uyvy[12];
      UnpackV210Group(at, uyvy);
      std::memcpy(pair, uyvy + (k % 3) * 4, 4);
      break;
    }
    case eZTCC_I420:
    case eZTCC_YV12:
    case eZTCC_NV12: {
      PicturePlanes planes{};
      if (!PlanarPlanesOf(const_cast<uint8_t*>(bytes), p, &planes) || y >= planes.planes[0].height) return false;
      const PicturePlane& luma = planes.planes[0];
      const uint8_t* yAt = luma.data + luma.step * y + (p.nWidth - 1);
      // The chroma row display row y lies in (of an even height the
      // conversion blends it with its neighbour for every other row).
      const int32_t row = std::min(y / 2, planes.planes[1].height - 1);
      auto chromaAt = [&](const PicturePlane& plane) -> const uint8_t* {
        const int64_t columns = plane.step / plane.elementBytes;
        if (columns < 1 || row < 0) return nullptr;
        return plane.data + plane.step * row + std::min<int64_t>(k, columns - 1) * plane.elementBytes;
      };
      const uint8_t* first = chromaAt(planes.planes[1]);
      // NV12: Cb and Cr side by side; YV12 stores its Cr plane first.
      const uint8_t* second = planes.count == 2 ? (first ? first + 1 : nullptr) : chromaAt(planes.planes[2]);
      if (!first || !second || !inside(yAt, 1) || !inside(first, 1) || !inside(second, 1)) return false;
      const bool crFirst = p.fccType == eZTCC_YV12;
      pair[0] = crFirst ? *second : *first;
      pair[2] = crFirst ? *first : *second;
      pair[1] = *yAt;
      break;
    }
    default:
      return false;
  }
  pair[3] = pair[1];
  return true;
}

// The conversion into packed 4:2:2 converts whole pixel pairs only: of an
// odd width, each row's last pair, which the upload copies whole, is
// written here from the source's unpaired last pixel.
void CompleteUnpairedColumn(IKFrameInternal* source, const K_VID_PROPS& from, IKFrameInternal* made) {
  if (!(from.nWidth & 1) || from.nWidth < 1 || source == made) return;
  K_AV_PROPS madeProps{};
  if (FAILED(made->AVPropsGet(&madeProps))) return;
  const K_VID_PROPS& to = madeProps.vidProps;
  if ((to.fccType != eZTCC_UYVY && to.fccType != eZTCC_YUY2) || to.nWidth != from.nWidth) return;
  uint8_t *in = nullptr, *out = nullptr;
  int64_t inSize = 0, outSize = 0;
  if (!FrameBytes(source, &in, &inSize) || !FrameBytes(made, &out, &outSize)) return;
  const int64_t rows =
      std::min(std::abs(static_cast<int64_t>(from.nHeight)), std::abs(static_cast<int64_t>(to.nHeight)));
  const int64_t step = std::abs(static_cast<int64_t>(to.nRowBytes));
  const int64_t at = static_cast<int64_t>((from.nWidth - 1) / 2) * 4;
  if (rows < 1 || step < at + 4 || (rows - 1) * step + at + 4 > outSize) return;
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t pair[4];
    if (!LastPixelAsUyvyPair(in, inSize, from, y, pair)) return;
    uint8_t* target = out + y * step + at;
    if (to.fccType == eZTCC_YUY2)
      SwapUyvyToYuy2(pair, 4, target, 4, 2, 1);
    else
      std::memcpy(target, pair, 4);
  }
}

// The picture in a format the window uploads: the working frame itself
// when it has it, else the frame processor's conversion (S_FALSE when that
// gives no frame).
HRESULT ConvertForDisplay(IntakeFrame* in, bool deinterlace, FrameProcessor& processor, const UploadFormats& uploads,
                          ComPtr<IKFrameInternal>* queued) {
  K_AV_PROPS& props = in->props;
  if (!deinterlace) props.vidProps.eInterlace = eKI_Progressive;
  const K_VID_PROPS display = DisplayFormat(props.vidProps);
  if (props.vidProps.fccType == eZTCC_HDYC) props.vidProps.fccType = eZTCC_UYVY;
  in->work->AVPropsSet(&props);
  if (CompareVideoProps(&display, &props.vidProps, 0)) {
    *queued = in->work;
    return S_OK;
  }
  const K_VID_PROPS target = ConversionTarget(display, uploads);
  const HRESULT hr = processor.FrameGeometryProcess(GetCoreServiceObject(), in->work.Get(), nullptr, &target, 2,
                                                    queued->Put(), nullptr);
  if (FAILED(hr)) return hr;
  if (!*queued) return S_FALSE;
  CompleteUnpairedColumn(in->work.Get(), props.vidProps, queued->Get());
  return S_OK;
}

}  // namespace

HRESULT D3DPreviewEx2::PreviewRenderFrame(IKFrameInternal* frame, int32_t drop) {
  if (!frame) return E_POINTER;
  try {
    IntakeFrame in;
    in.work = frame;
    if (FAILED(frame->AVPropsGet(&in.props)) || FAILED(frame->TimeGet(&in.time))) return E_INVALIDARG;

    if (!m_stats && m_settings) m_stats = FindChildByPath(m_settings, u"stat", true);
    if (!m_stats) return E_UNEXPECTED;
    CoXMLNode* settings = m_settings;
    CoXMLNode* stats = m_stats;
    PropsStepInt64(stats, u"video_received", 1);
    // The record is the host's (a frame may be relabelled with any): every
    // size below is computed from it, and every row read, only when it
    // describes a picture that lies inside the frame's bytes.
    int32_t videoBytes = 0;
    int64_t address = 0;
    if (FAILED(frame->VideoGetBytes(&videoBytes, &address)) || !address ||
        FAILED(CheckFramePicture(&in.props.vidProps, videoBytes)))
      return E_INVALIDARG;
    const AspectLabel label = LabelPictureAspect(frame, &in);

    const HWND host = m_hWndHost.load();
    const HostSize hostSize = HostSizeOf(host);
    DownscaleForHost(&in, hostSize, settings, stats);
    const FieldChoice fields = ReduceToOneField(frame, &in, label, settings);
    const bool dropFrames = DecideDropFrames(*this, in.props, drop, settings, stats);
    const HRESULT admitted = AdmitFrame(*this, in, host, hostSize, fields.skipFields, dropFrames, stats);
    if (admitted != S_OK) return admitted;

    ComPtr<IKFrameInternal> queued;
    const HRESULT converted = ConvertForDisplay(&in, fields.deinterlace, m_processor, m_uploadFormats, &queued);
    if (converted != S_OK) return converted;
    return PushFrame(queued.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
