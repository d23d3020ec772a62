// The one entry of a picture conversion: both views of a stereo target,
// the split of stereo pictures into one view, NTSC-family pictures aligned
// on their bottom rows with black above, then the conversion path.
#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/conversion_workspace.h"
#include "convert/field_video_props.h"
#include "convert/picture_planes.h"
#include "convert/placed_conversion.h"
#include "convert/scaling_quality.h"
#include "convert/v210_routines.h"
#include "core/media/video_format.h"
#include "primitives/dispatch/processor_tier.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kStereoBits = eK3D_SideBySide | eK3D_TopAndBottom;

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

bool IsPacked422(eZTCC f) { return f == eZTCC_YUY2 || f == eZTCC_UYVY || f == eZTCC_YVYU || f == eZTCC_HDYC; }

// One view of a stereo picture; offset receives the bytes to its first
// row, x and y its first pixel (the second view of a side-by-side picture
// starts in the middle column, of a top-and-bottom one in the middle row).
// E_INVALIDARG for a packed side-by-side view that cannot be moved by
// whole bytes: 8-bit 4:2:2 of odd width, whose last pair of pixels (one
// chroma sample) would lie in both views, or a view past its row. Planar
// and v210 views are staged by their own rules.
HRESULT SplitStereo(K_VID_PROPS& p, int32_t view, ptrdiff_t* offset, int32_t* x, int32_t* y) {
  *offset = 0;
  *x = *y = 0;
  const int32_t bits = p.e3DFormat & kStereoBits;
  if (!bits) return S_OK;
  const int32_t width = p.nWidth, height = Abs(p.nHeight);
  if (bits & eK3D_SideBySide) p.nWidth /= 2;
  if (bits & eK3D_TopAndBottom) p.nHeight /= 2;
  const int64_t pixelBits = BitsPerPixelOfFourCC(p.fccType);
  const bool packedSideBySide = (bits & eK3D_SideBySide) && !IsPlanarFourCC(p.fccType) && p.fccType != eZTCC_v210;
  if (packedSideBySide && IsPacked422(p.fccType) && (p.nWidth & 1)) return E_INVALIDARG;
  if (view > 0) {
    // Side by side: each row holds both views, read with the full row
    // step; the second starts at the pixel after the first view's, which
    // is half the row only when rows are not padded.
    *offset = (bits & eK3D_SideBySide) ? static_cast<ptrdiff_t>(width / 2 * pixelBits / 8)
                                       : static_cast<ptrdiff_t>(VideoImageBytes(&p));
    if (bits & eK3D_SideBySide)
      *x = width / 2;
    else
      *y = height / 2;
  }
  if (packedSideBySide && *offset + p.nWidth * pixelBits / 8 > Abs(p.nRowBytes)) return E_INVALIDARG;
  p.eVideoFormat = eKVF_Custom;
  p.e3DFormat = eK3D_None;
  return S_OK;
}

// A part of a picture held in a compact picture of its own, copied in,
// and for a target copied back after the conversion. Planar: the
// conversion paths find every plane from one pointer and the luma row
// step, so a part whose chroma rows lie elsewhere than that rule says (a
// stereo view, rows below others) is staged. v210 side by side: the second
// view may start inside a 6-pixel group or away from half the padded row,
// and the paths write (and copy) whole groups, which would reach into the
// other view.
struct PartStage {
  std::vector<uint8_t> bytes;
  PicturePlanes part;
  PicturePlanes compact;
  bool writeBack;
  bool v210 = false;
  // v210: the whole picture's rows, and the view's first pixel and row in them.
  uint8_t* rows = nullptr;
  ptrdiff_t step = 0;
  int32_t width = 0, x = 0, y = 0;
  K_VID_PROPS view{};
};

using PartStages = std::vector<std::unique_ptr<PartStage>>;

// A v210 view of part's size from pixel (x, y) of full; part's row step
// becomes the compact picture's. Null when x or the view's width is odd:
// a pair of pixels, which shares its chroma, would lie in both views.
uint8_t* StageV210View(PartStages& stages, const uint8_t* picture, const K_VID_PROPS& full, int32_t x, int32_t y,
                       K_VID_PROPS* part, bool writeBack) {
  if ((x & 1) || (part->nWidth & 1)) return nullptr;
  part->nRowBytes = RowBytesOfFourCC(eZTCC_v210, part->nWidth);
  auto stage = std::make_unique<PartStage>();
  stage->v210 = true;
  stage->writeBack = writeBack;
  stage->rows = const_cast<uint8_t*>(picture);
  stage->step = Abs(full.nRowBytes);
  stage->width = full.nWidth;
  stage->x = x;
  stage->y = y;
  stage->view = *part;
  const int32_t height = Abs(part->nHeight);
  stage->bytes.assign(static_cast<size_t>(part->nRowBytes) * static_cast<size_t>(height), 0);
  // Samples in stored order, 4 a pair of pixels: the view's start at 2 x.
  std::vector<uint16_t> samples(static_cast<size_t>(4 * ((full.nWidth + 1) / 2)));
  for (int32_t r = 0; r < height; ++r) {
    UnpackV210Samples(picture + (y + r) * stage->step, samples.data(), full.nWidth);
    PackV210Samples(samples.data() + 2 * x, stage->bytes.data() + static_cast<ptrdiff_t>(r) * part->nRowBytes,
                    part->nWidth);
  }
  stages.push_back(std::move(stage));
  return stages.back()->bytes.data();
}

// The view's samples back into their rows; the other view's stay.
void WriteBackV210View(const PartStage& stage) {
  const int32_t w = stage.view.nWidth;
  std::vector<uint16_t> samples(static_cast<size_t>(4 * ((stage.width + 1) / 2)));
  std::vector<uint16_t> view(static_cast<size_t>(2 * w));
  for (int32_t r = 0; r < Abs(stage.view.nHeight); ++r) {
    uint8_t* row = stage.rows + (stage.y + r) * stage.step;
    UnpackV210Samples(row, samples.data(), stage.width);
    UnpackV210Samples(stage.bytes.data() + static_cast<ptrdiff_t>(r) * stage.view.nRowBytes, view.data(), w);
    std::copy(view.begin(), view.end(), samples.begin() + 2 * stage.x);
    PackV210Samples(samples.data(), row, stage.width);
  }
}

// full describes the picture, part the size of the part that starts at
// luma pixel (x, y); part's row step becomes the compact picture's. Null
// for a format without a plane layout.
uint8_t* StagePlanarPart(PartStages& stages, const uint8_t* picture, const K_VID_PROPS& full, int32_t x, int32_t y,
                         K_VID_PROPS* part, bool writeBack) {
  PicturePlanes planes{};
  if (!PlanarPlanesOf(const_cast<uint8_t*>(picture), full, &planes)) return nullptr;
  part->nRowBytes = RowBytesOfFourCC(part->fccType, part->nWidth);
  auto stage = std::make_unique<PartStage>();
  stage->bytes.assign(static_cast<size_t>(VideoImageBytes(part)), 0);
  if (!PlanarPlanesOf(stage->bytes.data(), *part, &stage->compact)) return nullptr;
  stage->part = PlanesView(planes, x, y, part->nWidth, Abs(part->nHeight));
  stage->writeBack = writeBack;
  CopyPlanes(stage->part, stage->compact);
  stages.push_back(std::move(stage));
  return stages.back()->bytes.data();
}

// Steps 4 on of a conversion: the stereo split (a planar view staged with
// its chroma), the shared size, the NTSC-family alignment, the path.
HRESULT ConvertStaged(ConversionWorkspace& ws, PartStages& stages, const uint8_t* source, uint8_t* firstFieldTarget,
                      uint8_t* secondFieldTarget, uint8_t* target, K_VID_PROPS s, K_VID_PROPS t, int32_t quality,
                      int32_t view, bool bothInterlaced) {
  const K_VID_PROPS sourceFull = s, targetFull = t;
  ptrdiff_t offset = 0;
  int32_t viewX = 0, viewY = 0;
  const bool sourcePlanes = (s.e3DFormat & kStereoBits) && IsPlanarFourCC(s.fccType);
  const bool sourceV210 = (s.e3DFormat & eK3D_SideBySide) && s.fccType == eZTCC_v210;
  HRESULT hr = SplitStereo(s, view, &offset, &viewX, &viewY);
  if (FAILED(hr)) return hr;
  if (sourcePlanes) {
    // The view's chroma planes are offset with its luma.
    source = StagePlanarPart(stages, source, sourceFull, viewX, viewY, &s, false);
    if (!source) return E_INVALIDARG;
  } else if (sourceV210) {
    source = StageV210View(stages, source, sourceFull, viewX, viewY, &s, false);
    if (!source) return E_INVALIDARG;
  } else {
    source += offset;
  }
  const bool targetPlanes = (t.e3DFormat & kStereoBits) && IsPlanarFourCC(t.fccType);
  const bool targetV210 = (t.e3DFormat & eK3D_SideBySide) && t.fccType == eZTCC_v210;
  hr = SplitStereo(t, view, &offset, &viewX, &viewY);
  if (FAILED(hr)) return hr;
  uint8_t* targets[3] = {firstFieldTarget, secondFieldTarget, target};
  for (uint8_t*& p : targets) {
    if (!p) continue;
    if (targetPlanes || targetV210) {
      K_VID_PROPS part = t;
      p = targetPlanes ? StagePlanarPart(stages, p, targetFull, viewX, viewY, &part, true)
                       : StageV210View(stages, p, targetFull, viewX, viewY, &part, true);
      if (!p) return E_INVALIDARG;
    } else {
      p += offset;
    }
  }
  if (targetPlanes || targetV210) t.nRowBytes = RowBytesOfFourCC(t.fccType, t.nWidth);

  // Row steps as stored (negative for bottom-up) and the shared height.
  int32_t shared[2] = {0, 0};
  {
    uint8_t* probe = const_cast<uint8_t*>(source);
    PrepareImageRows(&probe, &s, shared);
    for (uint8_t* p : targets) {
      if (!p) continue;
      uint8_t* copy = p;
      K_VID_PROPS tc = t;
      PrepareImageRows(&copy, &tc, shared);
      t.nRowBytes = tc.nRowBytes;
    }
    if (!targets[0] && !targets[1] && !targets[2]) CompleteVideoProps(&t, false);
  }

  // Aligned on their bottom rows, unless the taller one is interlaced and
  // taller by an odd count: then both are scaled whole.
  const int32_t difference = Abs(t.nHeight) - Abs(s.nHeight);
  if (IsNtscFormat(s.eVideoFormat) && IsNtscFormat(t.eVideoFormat) &&
      !TrimMovesFieldRows(difference < 0 ? s : t, Abs(difference))) {
    const K_VID_PROPS sourceAll = s, targetAll = t;
    s.nHeight = s.nHeight < 0 ? -shared[1] : shared[1];
    t.nHeight = t.nHeight < 0 ? -shared[1] : shared[1];
    if (difference < 0) {
      if (IsPlanarFourCC(s.fccType)) {
        // The chroma rows of the dropped lines go with them.
        const uint8_t* staged = StagePlanarPart(stages, source, sourceAll, 0, -difference, &s, false);
        if (staged) source = staged;
      } else if (s.nRowBytes >= 1) {
        source += static_cast<ptrdiff_t>(s.nRowBytes) * -difference;
      }
    } else if (difference > 0) {
      const ptrdiff_t step = t.nRowBytes;
      const uint32_t bytes = static_cast<uint32_t>((step < 0 ? -step : step) * difference);
      const bool planar = IsPlanarFourCC(t.fccType);
      K_VID_PROPS part = t;
      for (uint8_t*& p : targets) {
        if (!p) continue;
        PicturePlanes planes{};
        if (planar && PlanarPlanesOf(p, targetAll, &planes)) {
          // Black above, in every plane; the picture below is converted
          // into a compact picture and copied into its rows.
          FillPlanesBlackAbove(planes, difference);
          part = t;
          if (uint8_t* staged = StagePlanarPart(stages, p, targetAll, 0, difference, &part, true)) p = staged;
        } else if (step >= 1) {
          FillBackground(t.fccType, p, bytes, 0);
          p += step * difference;
        } else {
          // Bottom-up: the top display rows are the last in memory; the
          // picture keeps its start.
          FillBackground(t.fccType, p + static_cast<ptrdiff_t>(shared[1]) * -step, bytes, 0);
        }
      }
      if (planar) t.nRowBytes = part.nRowBytes;
    }
  }
  s.nRowBytes = Abs(s.nRowBytes);
  t.nRowBytes = Abs(t.nRowBytes);

  uint8_t fieldAware = 0;
  const int32_t method = MapScalingQuality(quality, &fieldAware, false);
  // Field-aware scaling, or an interlaced picture made smaller into an
  // interlaced target with a cubic or finer filter, takes the placed path;
  // records it cannot address (v210, r210, NV12, RGB24 steps off 4 bytes)
  // stay on the general path. 8-bit RGB, which the general path has no
  // route for, is always placed.
  const bool rgb8 = s.fccType == eZTCC_RGB8 || t.fccType == eZTCC_RGB8;
  const bool placed = fieldAware || rgb8 || (Abs(s.nHeight) > Abs(t.nHeight) && method >= 5 && bothInterlaced);
  if (placed && PlacedPathExpresses(s) && PlacedPathExpresses(t)) {
    // Pictures of a few rows or pixels the placed kernels refuse go the
    // general path, which writes every target byte again.
    const HRESULT r = ws.ConvertPictureEx(source, targets[2], targets[0], targets[1], &s, &t, method);
    if (SUCCEEDED(r) || r == E_OUTOFMEMORY) return r;
  }
  return ws.ConvertByFactor(source, targets[2], targets[0], targets[1], &s, &t, method);
}

}  // namespace

HRESULT ConversionWorkspace::ConvertPictureGuarded(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                                                   uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps,
                                                   const K_VID_PROPS* targetProps, int32_t quality, int32_t view) {
  return ResultOfEntry(RunGuarded([&] {
    return ConvertPicture(source, target, firstFieldTarget, secondFieldTarget, sourceProps, targetProps, quality, view);
  }));
}

HRESULT ConversionWorkspace::ConvertPicture(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                                            uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps,
                                            const K_VID_PROPS* targetProps, int32_t quality, int32_t view) {
  if (!source || (!target && !firstFieldTarget && !secondFieldTarget) || !sourceProps || !targetProps) return E_POINTER;
  InitPrimitivesOnce();
  HRESULT hr = CheckPictureProps(sourceProps);
  if (SUCCEEDED(hr)) hr = CheckPictureProps(targetProps);
  if (FAILED(hr)) return hr;
  WorkspaceGuard guard(*this);

  K_VID_PROPS s = *sourceProps, t = *targetProps;
  CompleteVideoProps(&s, false);
  CompleteVideoProps(&t, false);

  if (view == -1 && (t.e3DFormat & kStereoBits)) {
    hr = ConvertPictureGuarded(source, target, firstFieldTarget, secondFieldTarget, sourceProps, targetProps, quality,
                               0);
    if (FAILED(hr)) return hr;
    return ConvertPictureGuarded(source, target, firstFieldTarget, secondFieldTarget, sourceProps, targetProps, quality,
                                 1);
  }

  PartStages stages;
  hr = ConvertStaged(*this, stages, source, firstFieldTarget, secondFieldTarget, target, s, t, quality, view,
                     VideoFieldOrder(sourceProps) != 0 && VideoFieldOrder(targetProps) != 0);
  // What the conversion wrote into a staged target goes to its place.
  for (auto it = stages.rbegin(); it != stages.rend(); ++it)
    if ((*it)->writeBack) {
      if ((*it)->v210)
        WriteBackV210View(**it);
      else
        CopyPlanes((*it)->compact, (*it)->part);
    }
  return hr;
}
