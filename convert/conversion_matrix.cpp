/*
 * Converts a picture between pixel formats by looking up a routine in a table indexed by source
 * and target format. Both pictures are first normalised to a top-row pointer and a signed row
 * step, and the area converted is the part common to both sizes. When the field orders differ, the
 * rows are moved by one line and the row left uncovered is filled from its neighbour. The caller's
 * records are never modified by a pass, which works on copies.
 */
#include "convert/conversion_matrix.h"

#include <cstdlib>
#include <cstring>

#include "convert/conversion_status.h"
#include "convert/hd_routines.h"
#include "convert/two_step_routines.h"
#include "convert/v210_routines.h"
#include "core/media/video_format.h"
#include "primitives/dispatch/processor_tier.h"
#include "primitives/image/image_operations.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

// The sign of k tells which pointer is set: 1 for a plain routine, -1 for one that also takes an
// alpha value. Its magnitude multiplies the width.
constexpr ConversionMatrixEntry Cell(ConversionRoutine* r) { return {r, 1, nullptr}; }
constexpr ConversionMatrixEntry AlphaCell(ConversionRoutineAlpha* r) { return {nullptr, -1, r}; }

// Rows and columns: RGB32/ARGB32, RGB24, UYVY, HDYC, YUY2, v210.
const ConversionMatrixEntry kMatrix[6][6] = {
    {Cell(CopyImage32), Cell(ConvertRgb32ToRgb24), Cell(ConvertRgb32ToUyvy), Cell(ConvertRgb32ToHdyc),
     Cell(ConvertRgb32ToYuy2), Cell(ConvertNotSupported)},
    {Cell(ConvertRgb24ToRgb32), Cell(CopyImage24), Cell(ConvertRgb24ToUyvy), Cell(ConvertRgb24ToHdyc),
     Cell(ConvertRgb24ToYuy2), Cell(ConvertNotSupported)},
    {AlphaCell(ConvertUyvyToRgb32), Cell(ConvertUyvyToRgb24), Cell(CopyImage16), Cell(CopyImage16),
     Cell(SwapYuy2ToUyvy), Cell(ConvertUyvyToV210)},
    {Cell(ConvertHdycToRgb), Cell(ConvertHdycToRgb24), Cell(CopyImage16), Cell(CopyImage16), Cell(SwapYuy2ToUyvy),
     Cell(ConvertUyvyToV210)},
    {AlphaCell(ConvertYuy2ToRgb32), Cell(ConvertYuy2ToRgb24), Cell(SwapUyvyToYuy2), Cell(SwapUyvyToYuy2),
     Cell(CopyImage16), Cell(ConvertYuy2ToV210)},
    {Cell(ConvertV210ToRgb32), Cell(ConvertV210ToRgb24), Cell(ConvertV210ToUyvy), Cell(ConvertV210ToUyvy),
     Cell(ConvertV210ToYuy2), Cell(CopyImageV210)},
};

int32_t Magnitude(int32_t v) { return v < 0 ? -v : v; }

// Bytes of a row of width pixels (v210 in whole groups of six), at most step.
size_t ViewRowBytes(eZTCC fcc, int32_t width, int32_t step) {
  // For 1280 pixels, v210 gives 214 groups x 16 = 3424 bytes. The 64-bit arithmetic keeps wide
  // rows from overflowing.
  const int64_t bytes = fcc == eZTCC_v210 ? (static_cast<int64_t>(width) + 5) / 6 * 16
                                          : (static_cast<int64_t>(width) * BitsPerPixelOfFourCC(fcc) + 7) / 8;
  return static_cast<size_t>(bytes < step ? bytes : step);
}

}  // namespace

// The numbers are positions in kMatrix, so a change here must be matched in its rows and columns.
int32_t ConversionMatrixIndex(eZTCC fcc) {
  switch (fcc) {
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      return 0;
    case eZTCC_RGB24:
      return 1;
    case eZTCC_UYVY:
      return 2;
    case eZTCC_HDYC:
      return 3;
    case eZTCC_YUY2:
      return 4;
    case eZTCC_v210:
      return 5;
    default:
      return -1;
  }
}

// Null means a format outside the table. Pairs held by ConvertNotSupported, such as RGB24 to v210,
// still return a cell and fail only when run.
const ConversionMatrixEntry* GetConversionEntry(eZTCC sourceFourCC, eZTCC targetFourCC) {
  const int32_t s = ConversionMatrixIndex(sourceFourCC), t = ConversionMatrixIndex(targetFourCC);
  if (s < 0 || t < 0) return nullptr;
  const ConversionMatrixEntry* cell = &kMatrix[s][t];
  if (!cell->routine && !cell->routineAlpha) return nullptr;
  return cell;
}

// Any negative status becomes E_FAIL in RunConversionPass, unlike an unknown format, which gives
// kNoConversionRouteHr.
PrimitiveStatus ConvertNotSupported(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t) { return -9999; }

bool CopyBytesGuarded(void* target, const void* source, size_t count) {
  if (count > 0) std::memmove(target, source, count);
  return true;
}

// Modifies both the pointer and the record, so it must be applied once per picture; a bottom-up
// picture comes out with a negative row step.
HRESULT PrepareImageRows(uint8_t** picture, K_VID_PROPS* props, int32_t* sharedSize) {
  if (!picture || !*picture || !props) return E_POINTER;
  CompleteVideoProps(props, false);
  if (props->nRowBytes == 0) return E_UNEXPECTED;
  if (IsBottomUpProps(*props)) {
    const int32_t rowBytes = Magnitude(props->nRowBytes);
    *picture += static_cast<ptrdiff_t>(props->nHeight - 1) * rowBytes;
    props->nRowBytes = -rowBytes;
  }
  if (sharedSize) {
    const int32_t h = Magnitude(props->nHeight);
    // A value below 1 means not yet set. Starting from 0, a 1920-wide source sets 1920, then a
    // 1280-wide target lowers it to 1280.
    sharedSize[0] = sharedSize[0] < 1 ? props->nWidth : (sharedSize[0] < props->nWidth ? sharedSize[0] : props->nWidth);
    sharedSize[1] = sharedSize[1] < 1 ? h : (sharedSize[1] < h ? sharedSize[1] : h);
  }
  return S_OK;
}

HRESULT RunConversionPass(const uint8_t* source, uint8_t* target, const K_VID_PROPS* sourceProps,
                          const K_VID_PROPS* targetProps) {
  if (!source || !target || !sourceProps || !targetProps) return E_POINTER;
  InitPrimitivesOnce();
  HRESULT hr = CheckPictureProps(sourceProps);
  if (SUCCEEDED(hr)) hr = CheckPictureProps(targetProps);
  if (FAILED(hr)) return hr;

  K_VID_PROPS src = *sourceProps, dst = *targetProps;
  // The cast only lets the pointer be moved by PrepareImageRows; the source is passed on as const.
  uint8_t* srcRow = const_cast<uint8_t*>(source);
  uint8_t* dstRow = target;
  int32_t shared[2] = {0, 0};
  PrepareImageRows(&srcRow, &src, shared);
  PrepareImageRows(&dstRow, &dst, shared);

  const ConversionMatrixEntry* cell = GetConversionEntry(src.fccType, dst.fccType);
  if (!cell) return kNoConversionRouteHr;
  const int32_t width = shared[0] * Magnitude(cell->k);
  int32_t height = shared[1];
  if (width < 1 || height < 1) return E_INVALIDARG;

  const int32_t direction = IsBottomUpProps(*targetProps) ? -1 : 1;
  const int32_t sourceOrder = VideoFieldOrder(sourceProps), targetOrder = VideoFieldOrder(targetProps);
  const ptrdiff_t srcStep = src.nRowBytes, dstStep = dst.nRowBytes;
  // The one-row shift moves each field onto the other field's lines.
  int32_t shift = 0;
  // An order of 0 on either side means no shift. With source order 1, target order 2 and a
  // top-down target, d is -1 and the output starts one row lower.
  if (sourceOrder != 0 && targetOrder != 0) {
    const int32_t d = (sourceOrder - targetOrder) * direction;
    shift = d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  const uint8_t* readFrom = srcRow;
  uint8_t* writeTo = dstRow;
  // A single row has no neighbour to copy from, and shifting would leave no rows to convert.
  if (shift != 0 && height < 2) shift = 0;
  if (shift < 0) {
    writeTo += dstStep;
    --height;
  } else if (shift > 0) {
    readFrom += srcStep;
    --height;
  }

  PrimitiveStatus status;
  if (cell->k > 0) {
    status = cell->routine(readFrom, src.nRowBytes, writeTo, dst.nRowBytes, width, height);
    // RGB24 carries no alpha, so the fourth byte is set to 255 over the whole shared area,
    // starting from dstRow rather than the shifted writeTo.
    if (src.fccType == eZTCC_RGB24 && (dst.fccType == eZTCC_RGB32 || dst.fccType == eZTCC_ARGB32))
      FillChannel32(255, dstRow + 3, dst.nRowBytes, shared[0], shared[1]);
  } else {
    status = cell->routineAlpha(readFrom, src.nRowBytes, writeTo, dst.nRowBytes, width, height, 255);
  }

  // A view (a placed or cropped target) shares its parent's row step: the
  // copy covers the view's own row, never the step from its first pixel.
  const size_t rowCopy = ViewRowBytes(dst.fccType, shared[0], Magnitude(dst.nRowBytes));
  if (shift < 0) {
    // With 1080 shared rows, 1079 were written from row 1 on, so row 0 repeats row 1.
    CopyBytesGuarded(dstRow, dstRow + dstStep, rowCopy);
  } else if (shift > 0) {
    // The last converted row takes a copy of the row above it.
    uint8_t* last = dstRow + static_cast<ptrdiff_t>(shared[1] - 1) * dstStep;
    CopyBytesGuarded(last, last - dstStep, rowCopy);
  }
  // Positive statuses count as success.
  return status < 0 ? E_FAIL : S_OK;
}
