// The placed, field-aware path: the picture placed in the target, then
// each wanted target (whole frame, first field, second field) scaled by
// the layout conversion on the resize context of its field mode, so the
// weight tables of one field mode are kept from frame to frame.
#include <algorithm>
#include <cstring>

#include "convert/colour_adjust.h"
#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/conversion_workspace.h"
#include "convert/placed_conversion.h"
#include "convert/picture_placement.h"
#include "convert/rgb_yuv_image.h"
#include "convert/scaling_quality.h"
#include "core/media/video_format.h"
#include "primitives/dispatch/processor_tier.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

bool HasRoute(eZTCC f) {
  switch (f) {
    case eZTCC_RGB8:
    case eZTCC_RGB24:
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
    case eZTCC_YUY2:
    case eZTCC_UYVY:
    case eZTCC_HDYC:
    case eZTCC_YVYU:
    case eZTCC_I420:
    case eZTCC_YV12:
      return true;
    default:
      return false;
  }
}

// The bytes of a packed row the target's own pixels take, in whole
// 4:2:2 pairs.
int64_t OwnRowBytes(const K_VID_PROPS& t) {
  const int64_t w = t.nWidth;
  if (t.fccType == eZTCC_YUY2 || t.fccType == eZTCC_UYVY || t.fccType == eZTCC_HDYC || t.fccType == eZTCC_YVYU)
    return (w + 1) / 2 * 4;
  return (w * BitsPerPixelOfFourCC(t.fccType) + 7) / 8;
}

// Black in every part of a target the picture does not cover. The packed
// layouts take the background fill; I420 and YV12 their planes' black,
// 8-bit RGB zero bytes.
void FillBlack(const K_VID_PROPS& t, uint8_t* picture) {
  const int64_t bytes = VideoImageBytes(&t);
  if (bytes <= 0) return;
  if (t.fccType == eZTCC_I420 || t.fccType == eZTCC_YV12) {
    // Each plane by the packed rows' rule below: a row step of at least
    // twice the plane's own bytes holds another picture's pixels beside
    // them (a picture inside a wider canvas), so only the own bytes of each
    // row take black; a shorter step is this picture's alone.
    const int64_t step = Abs(t.nRowBytes), rows = Abs(t.nHeight), luma = std::min(step * rows, bytes);
    const int64_t ownLuma = std::min<int64_t>(step, t.nWidth);
    if (ownLuma < 1 || step < 2 * ownLuma)
      std::memset(picture, 16, static_cast<size_t>(luma));
    else
      for (int64_t r = 0; r < rows; ++r) std::memset(picture + r * step, 16, static_cast<size_t>(ownLuma));
    // The two chroma planes: half rows, a row for every pair of rows and
    // one of its own for an odd last row.
    const int64_t chromaStep = step / 2, chromaRows = Chroma420Rows(t.nHeight);
    const int64_t ownChroma = std::min<int64_t>(chromaStep, t.nWidth / 2);
    if (ownChroma < 1 || chromaStep < 2 * ownChroma || luma + 2 * chromaStep * chromaRows > bytes) {
      // Every byte after the luma rows is chroma.
      if (bytes > luma) std::memset(picture + luma, 128, static_cast<size_t>(bytes - luma));
      return;
    }
    for (int64_t r = 0; r < 2 * chromaRows; ++r)
      std::memset(picture + luma + r * chromaStep, 128, static_cast<size_t>(ownChroma));
    return;
  }
  // YVYU black is YUY2's: Y 16 and chroma 128 in turn.
  const eZTCC fill = t.fccType == eZTCC_YVYU ? eZTCC_YUY2 : t.fccType;
  auto run = [&](uint8_t* p, int64_t count) {
    if (fill == eZTCC_RGB8)
      std::memset(p, 0, static_cast<size_t>(count));
    else
      FillBackground(fill, p, static_cast<uint32_t>(count), 0);
  };
  // A field (every other row of a picture) or a side-by-side view (half of
  // every row) has a row step at least twice its own pixels: the rest of
  // the step is the other field's or view's, which may be converted
  // already, and past the part's last row it lies outside the picture.
  // Such rows take black in their own pixels alone; a row step shorter
  // than that holds nothing but this target's pixels and padding.
  const int64_t step = Abs(t.nRowBytes), rows = Abs(t.nHeight), own = std::min(step, OwnRowBytes(t));
  if (step < 2 * own) {
    run(picture, bytes);
    return;
  }
  if (own <= 0) return;
  for (int64_t r = 0; r < rows; ++r) run(picture + r * step, own);
}

// The rows [top, bottom) of a packed 4:2:2 target that the scaled picture
// fills from edge to edge, or false when the whole target is to be filled:
// then the black goes only above and below them, and those rows take the
// picture alone. A row step with padding, or one that would start the fill
// pattern off its phase, fills everything.
bool PictureRowsCoverWidth(const K_VID_PROPS& t, const PictureRect& rd, int32_t* top, int32_t* bottom) {
  if (t.fccType != eZTCC_UYVY && t.fccType != eZTCC_HDYC && t.fccType != eZTCC_YUY2) return false;
  const int32_t rows = Abs(t.nHeight);
  if (rd.left != 0 || rd.right != t.nWidth || rd.top < 0 || rd.bottom > rows || rd.top >= rd.bottom) return false;
  if (t.nRowBytes != 2 * t.nWidth || t.nRowBytes % 4 != 0) return false;
  *top = rd.top;
  *bottom = rd.bottom;
  return true;
}

// Black in the rows of a packed 4:2:2 target outside [top, bottom), with
// every byte past the last row as a whole fill would give it.
void FillBlackAround(const K_VID_PROPS& t, uint8_t* picture, int32_t top, int32_t bottom) {
  const int64_t bytes = VideoImageBytes(&t), step = t.nRowBytes;
  if (bytes <= 0) return;
  const int64_t head = std::min<int64_t>(step * top, bytes), tail = std::min<int64_t>(step * bottom, bytes);
  if (head > 0) FillBackground(t.fccType, picture, static_cast<uint32_t>(head), 0);
  if (bytes > tail) FillBackground(t.fccType, picture + tail, static_cast<uint32_t>(bytes - tail), 0);
}

// Every target here is a whole picture: the column over all its rows.
void ClearUnpairedColumn(const K_VID_PROPS& s, const K_VID_PROPS& t, uint8_t* picture) {
  if (HasUnpairedColumn(s.fccType, t)) ClearLastColumn(t.fccType, picture, t.nRowBytes, t.nWidth, Abs(t.nHeight));
}

struct FieldMode {
  int32_t mode;
  uint32_t flags;
};

}  // namespace

int32_t WidthFromRowBytes(eZTCC fcc, int32_t rowBytes) {
  if (fcc == eZTCC_Default) return 0;
  if (fcc == eZTCC_v210) return rowBytes / 128 * 48;
  if (fcc == eZTCC_r210) return rowBytes / 256 * 64;
  if (IsPlanarFourCC(fcc)) return rowBytes;
  const int32_t bits = BitsPerPixelOfFourCC(fcc);
  return bits > 0 ? static_cast<int32_t>(static_cast<int64_t>(rowBytes) * 8 / bits) : 0;
}

uint32_t PictureBytesOfGeometry(const PlaneGeometry* g) {
  if (!g || !IsSupportedFourCC(g->fccType) || IsPlanarFourCC(g->fccType)) return 0;
  const int64_t w = g->nRowPixels ? g->nRowPixels : g->nWidth;
  const int64_t h = Abs(g->nHeight);
  if (g->fccType == eZTCC_v210) return static_cast<uint32_t>((w + 47) / 48 * 128 * h);
  if (g->fccType == eZTCC_r210) return static_cast<uint32_t>((w + 63) / 64 * 256 * h);
  const int64_t bits = BitsPerPixelOfFourCC(g->fccType);
  return static_cast<uint32_t>((bits * w / 8 + 3) / 4 * 4 * h);
}

PlaneGeometry GeometryOfProps(const K_VID_PROPS& p) {
  return PlaneGeometry{p.fccType, p.nWidth, p.nHeight, WidthFromRowBytes(p.fccType, p.nRowBytes)};
}

bool PlacedPathExpresses(const K_VID_PROPS& props) {
  if (!HasRoute(props.fccType)) return false;
  K_VID_PROPS p = props;
  // The record's own step is the one its picture is stored with.
  if (p.nRowBytes == 0) CompleteVideoProps(&p, false);
  const PlaneGeometry g = GeometryOfProps(p);
  // The geometry carries a pitch in pixels: a row step it rebuilds
  // differently (an RGB24 step not a multiple of 4) would shear the picture,
  // and a YUV pitch of an odd number of pixels it cannot address at all.
  return PlaneRowBytes(&g) == static_cast<uint32_t>(Abs(p.nRowBytes)) &&
         ClassifyPictureLayout(&g, nullptr, nullptr, nullptr);
}

HRESULT ConversionWorkspace::ConvertPictureEx(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                                              uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps,
                                              const K_VID_PROPS* targetProps, int32_t quality) {
  if (!source || (!target && !firstFieldTarget && !secondFieldTarget) || !sourceProps || !targetProps) return E_POINTER;
  HRESULT hr = CheckPictureProps(sourceProps);
  if (SUCCEEDED(hr)) hr = CheckPictureProps(targetProps);
  if (FAILED(hr)) return hr;
  const int32_t method = MapScalingQuality(quality, nullptr, false);
  InitPrimitivesOnce();
  K_VID_PROPS s = *sourceProps, t = *targetProps;
  CompleteVideoProps(&s, false);
  CompleteVideoProps(&t, false);

  const int32_t sourceOrder = VideoFieldOrder(&s), targetOrder = VideoFieldOrder(&t);
  const int32_t direction = IsBottomUpFourCC(t.fccType, t.nHeight) ? -1 : 1;
  PictureRect rs{}, rd{};
  ComputePlacement(&s, &t, &rs, &rd);
  // 8-bit RGB is resized only into 8-bit RGB: it has no colour model to
  // convert through, and nothing is written for such a pair.
  if ((s.fccType == eZTCC_RGB8) != (t.fccType == eZTCC_RGB8)) return kNoConversionRouteHr;
  const bool expressed = PlacedPathExpresses(s) && PlacedPathExpresses(t);

  if (!firstFieldTarget && !secondFieldTarget && rs.right - rs.left == rd.right - rd.left &&
      rs.bottom - rs.top == rd.bottom - rd.top && (sourceOrder == 0 || Abs(sourceOrder) == Abs(targetOrder))) {
    uint8_t* sp = const_cast<uint8_t*>(source);
    uint8_t* tp = target;
    const K_VID_PROPS sc = CropVideoProps(&s, &rs, &sp);
    const K_VID_PROPS tc = CropVideoProps(&t, &rd, &tp);
    // Nothing is written for a record the general path could not finish.
    if (expressed || GetConversionEntry(sc.fccType, tc.fccType)) {
      if (tc.nWidth < t.nWidth || Abs(tc.nHeight) < Abs(t.nHeight)) AdjustImageConstant(&t, target, 0xFF000000u, 1.0);
      const HRESULT r = ConvertPixelFormatSliced(sp, tp, &sc, &tc);
      if (r >= 0) {
        ClearUnpairedColumn(s, t, target);
        return r;
      }
    }
  }
  if (!expressed) return E_INVALIDARG;

  const PlaneGeometry sg = GeometryOfProps(s), tg = GeometryOfProps(t);
  uint32_t shift = 0;
  if (sourceOrder != 0 && targetOrder != 0) {
    const int32_t d = (sourceOrder - targetOrder) * direction;
    shift = d > 0 ? 0x20u : (d < 0 ? 0x40u : 0u);
  }
  const bool placedSmaller = rd.right - rd.left < t.nWidth || rd.bottom - rd.top < Abs(t.nHeight);
  int32_t coveredTop = 0, coveredBottom = 0;
  // Rows the picture covers from edge to edge are not filled first only to
  // be written again.
  const bool around = placedSmaller && PictureRowsCoverWidth(t, rd, &coveredTop, &coveredBottom);
  if (placedSmaller) {
    for (uint8_t* p : {target, firstFieldTarget, secondFieldTarget}) {
      if (!p) continue;
      if (around)
        FillBlackAround(t, p, coveredTop, coveredBottom);
      else
        FillBlack(t, p);
    }
  }

  const bool firstFirst = sourceOrder > 0;
  FieldMode whole{0, shift}, first{0, shift}, second{0, shift};
  if (sourceOrder != 0) {
    whole.mode = targetOrder != 0 ? 1 : (firstFirst ? 2 : 3);
    first.mode = firstFirst ? 2 : 3;
    second.mode = firstFirst ? 3 : 2;
  }
  // Modes 0 and 1 carry only the shift; a one-field mode names its field.
  for (FieldMode* m : {&whole, &first, &second}) m->flags = (m->mode == 2 ? 1u : m->mode == 3 ? 2u : 0u) | shift;

  HRESULT result = S_OK;
  auto convert = [&](uint8_t* picture, const FieldMode& m) {
    const HRESULT r =
        resizeContexts[m.mode].ConvertYuvLayouts(source, picture, &sg, &tg, m.mode != 0, &rs, &rd, method, 0, m.flags);
    if (FAILED(r) && SUCCEEDED(result)) result = r;
    // Nothing written, or a failure part of the way: the rows left out of
    // the fill take their black now, so no earlier bytes show.
    if ((r == S_FALSE || FAILED(r)) && around) {
      const int64_t step = t.nRowBytes;
      FillBackground(t.fccType, picture + step * coveredTop, static_cast<uint32_t>(step * (coveredBottom - coveredTop)),
                     0);
    }
  };
  if (target) convert(target, whole);
  const bool makeFirst = firstFieldTarget && (!target || first.mode != whole.mode);
  const bool makeSecond =
      secondFieldTarget && (!target || second.mode != whole.mode) && (!firstFieldTarget || second.mode != first.mode);
  if (makeFirst) convert(firstFieldTarget, first);
  if (makeSecond) convert(secondFieldTarget, second);
  if (FAILED(result)) return result;

  // Field targets whose picture equals one already made are copies of it.
  const size_t bytes = static_cast<size_t>(VideoImageBytes(&t));
  if (firstFieldTarget && !makeFirst) std::memcpy(firstFieldTarget, target, bytes);
  if (secondFieldTarget && !makeSecond) std::memcpy(secondFieldTarget, target ? target : firstFieldTarget, bytes);
  for (uint8_t* p : {target, firstFieldTarget, secondFieldTarget}) ClearUnpairedColumn(s, t, p);
  return S_OK;
}
