// The one entry of a picture conversion: both views of a stereo target,
// the split of stereo pictures into one view, NTSC-family pictures aligned
// on their bottom rows with black above, then the conversion path.
#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/conversion_workspace.h"
#include "convert/placed_conversion.h"
#include "convert/scaling_quality.h"
#include "core/media/video_format.h"
#include "primitives/dispatch/processor_tier.h"

namespace {

constexpr int32_t kStereoBits = eK3D_SideBySide | eK3D_TopAndBottom;

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// One view of a stereo picture; offset receives the bytes to its first row.
void SplitStereo(K_VID_PROPS& p, int32_t view, ptrdiff_t* offset) {
  *offset = 0;
  const int32_t bits = p.e3DFormat & kStereoBits;
  if (!bits) return;
  if (bits & eK3D_SideBySide) p.nWidth /= 2;
  if (bits & eK3D_TopAndBottom) p.nHeight /= 2;
  if (view > 0) {
    // Side by side: each row holds both views, read with the full row step.
    *offset = (bits & eK3D_SideBySide) ? static_cast<ptrdiff_t>(p.nRowBytes / 2)
                                       : static_cast<ptrdiff_t>(VideoImageBytes(&p));
  }
  p.eVideoFormat = eKVF_Custom;
  p.e3DFormat = eK3D_None;
}

}  // namespace

HRESULT ConversionWorkspace::ConvertPictureGuarded(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                                                   uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps,
                                                   const K_VID_PROPS* targetProps, int32_t quality, int32_t view) {
  return RunGuarded([&] {
    return ConvertPicture(source, target, firstFieldTarget, secondFieldTarget, sourceProps, targetProps, quality,
                          view);
  });
}

HRESULT ConversionWorkspace::ConvertPicture(const uint8_t* source, uint8_t* target, uint8_t* firstFieldTarget,
                                            uint8_t* secondFieldTarget, const K_VID_PROPS* sourceProps,
                                            const K_VID_PROPS* targetProps, int32_t quality, int32_t view) {
  if (!source || (!target && !firstFieldTarget && !secondFieldTarget) || !sourceProps || !targetProps)
    return E_POINTER;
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
    return ConvertPictureGuarded(source, target, firstFieldTarget, secondFieldTarget, sourceProps, targetProps,
                                 quality, 1);
  }

  // A view of a planar picture would need its chroma planes split too.
  if (((s.e3DFormat & kStereoBits) && IsPlanarFourCC(s.fccType)) ||
      ((t.e3DFormat & kStereoBits) && IsPlanarFourCC(t.fccType)))
    return E_NOTIMPL;
  ptrdiff_t offset = 0;
  SplitStereo(s, view, &offset);
  source += offset;
  SplitStereo(t, view, &offset);
  uint8_t* targets[3] = {firstFieldTarget, secondFieldTarget, target};
  for (uint8_t*& p : targets)
    if (p) p += offset;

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

  if (IsNtscFormat(s.eVideoFormat) && IsNtscFormat(t.eVideoFormat)) {
    const int32_t difference = Abs(t.nHeight) - Abs(s.nHeight);
    s.nHeight = s.nHeight < 0 ? -shared[1] : shared[1];
    t.nHeight = t.nHeight < 0 ? -shared[1] : shared[1];
    if (difference < 0) {
      if (s.nRowBytes >= 1) source += static_cast<ptrdiff_t>(s.nRowBytes) * -difference;
    } else if (difference > 0) {
      const ptrdiff_t step = t.nRowBytes;
      const uint32_t bytes = static_cast<uint32_t>((step < 0 ? -step : step) * difference);
      for (uint8_t*& p : targets) {
        if (!p) continue;
        if (step >= 1) {
          FillBackground(t.fccType, p, bytes, 0);
          p += step * difference;
        } else {
          // Bottom-up: the top display rows are the last in memory; the
          // picture keeps its start.
          FillBackground(t.fccType, p + static_cast<ptrdiff_t>(shared[1]) * -step, bytes, 0);
        }
      }
    }
  }
  s.nRowBytes = Abs(s.nRowBytes);
  t.nRowBytes = Abs(t.nRowBytes);

  uint8_t fieldAware = 0;
  const int32_t method = MapScalingQuality(quality, &fieldAware, false);
  // Field-aware scaling, or an interlaced picture made smaller into an
  // interlaced target with a cubic or finer filter, takes the placed path;
  // records it cannot address (v210, r210, NV12, RGB24 steps off 4 bytes)
  // stay on the general path.
  const bool placed = fieldAware || (Abs(s.nHeight) > Abs(t.nHeight) && method >= 5 &&
                                     VideoFieldOrder(sourceProps) != 0 && VideoFieldOrder(targetProps) != 0);
  if (placed && PlacedPathExpresses(s) && PlacedPathExpresses(t)) {
    // Pictures of a few rows or pixels the placed kernels refuse go the
    // general path, which writes every target byte again.
    const HRESULT r = ConvertPictureEx(source, targets[2], targets[0], targets[1], &s, &t, method);
    if (SUCCEEDED(r) || r == E_OUTOFMEMORY) return r;
  }
  return ConvertByFactor(source, targets[2], targets[0], targets[1], &s, &t, method);
}
