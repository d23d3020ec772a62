/*
 * Cuts a pixel-format conversion into parts that can be converted independently, and decides when
 * cutting is allowed. There are two cuts: MakeConversionSlice takes every n-th row by widening the
 * row step, while MakeConversionBlock takes a band of neighbouring rows and keeps the step.
 * ConvertPixelFormatSliced checks and completes the properties, then gives the whole request to
 * the slice pool, whose slices cut their own blocks from it. RunSlicesOnThreadPool runs the
 * interleaved slices one after another on the calling thread, or the whole picture in one pass.
 */
#include "convert/sliced_conversion.h"

#include <algorithm>
#include <cstring>

#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/conversion_workspace.h"
#include "core/media/video_format.h"
#include "platform/threads/event.h"
#include "primitives/dispatch/processor_tier.h"

namespace {

// Formats that count as equal when deciding whether to slice; the conversion itself still gets the
// real codes.
eZTCC DecisionFourCC(eZTCC fcc) {
  if (fcc == eZTCC_HDYC) return eZTCC_UYVY;
  if (fcc == eZTCC_RGB32) return eZTCC_ARGB32;
  return fcc;
}

// Slice i holds display rows i, i + n, i + 2n and so on. In a bottom-up picture of 10 rows with n
// = 4, display row 0 is buffer row 9, so slice 0 starts at (3 - 0 + 2) % 4 = 1 and covers buffer
// rows 1, 5 and 9. The sign of the height is kept, so the slice has the same row order as the
// picture.
void SliceSide(K_VID_PROPS& props, const uint8_t*& base, int32_t i, int32_t n) {
  const bool negative = props.nHeight < 0;
  const int32_t h = negative ? -props.nHeight : props.nHeight;
  const ptrdiff_t r = props.nRowBytes;
  const int32_t rem = h % n;
  const bool bottomUp = IsBottomUpProps(props);
  const int32_t first = bottomUp ? (n - 1 - i + rem) % n : i;
  const int32_t rows = h / n + (first < rem ? 1 : 0);
  props.nHeight = negative ? -rows : rows;
  props.eInterlace = eKI_Progressive;
  // A slice is a picture of its own size: completing it must not take a
  // standard format's height back.
  props.eVideoFormat = eKVF_Custom;
  props.nRowBytes = static_cast<int32_t>(r * n);
  base += first * r;
}

int64_t RowsOf(const K_VID_PROPS& props) {
  return props.nHeight < 0 ? -static_cast<int64_t>(props.nHeight) : props.nHeight;
}

// Block i of n of the rows both sides share: the one pass converts display
// row y of the target from display row y of the source, for the rows of the
// lower picture, so both sides are cut at the same display rows whatever
// their own heights; the taller picture's rows below are not touched.
void BlockSide(K_VID_PROPS& props, const uint8_t*& base, int64_t shared, int32_t i, int32_t n) {
  const bool negative = props.nHeight < 0;
  const int64_t h = RowsOf(props);
  // Neighbouring blocks share a boundary, so no row is lost or converted twice. 10 shared rows in
  // 4 blocks are cut at 0, 2, 5, 7 and 10, giving 2, 3, 2 and 3 rows. The 64-bit product cannot
  // overflow.
  const int64_t a = shared * i / n, b = shared * (i + 1) / n;
  // A bottom-up picture stores display rows a to b - 1 at buffer rows h - b to h - 1 - a. It needs
  // its own height h, not the shared one: with h = 12, display rows 0 and 1 start at buffer row
  // 10.
  const int64_t firstBufferRow = IsBottomUpProps(props) ? h - b : a;
  const int32_t rows = static_cast<int32_t>(b - a);
  props.nHeight = negative ? -rows : rows;
  props.eInterlace = eKI_Progressive;
  props.eVideoFormat = eKVF_Custom;
  base += firstBufferRow * props.nRowBytes;
}

}  // namespace

ConversionRequest MakeConversionBlock(const ConversionRequest* request, int32_t i, int32_t n) {
  ConversionRequest block;
  std::memset(&block, 0, sizeof(block));
  // Bad arguments give an all-zero request, whose heights of 0 make the callers skip it.
  if (!request || n < 1 || i < 0 || i >= n) return block;
  block = *request;
  const uint8_t* src = block.source;
  const uint8_t* dst = block.target;
  const int64_t shared = std::min(RowsOf(block.sourceProps), RowsOf(block.targetProps));
  BlockSide(block.sourceProps, src, shared, i, n);
  BlockSide(block.targetProps, dst, shared, i, n);
  block.source = src;
  block.target = const_cast<uint8_t*>(dst);
  return block;
}

// Pairs of equal layout, such as UYVY and HDYC, are not sliced, nor are pictures whose field
// orders have opposite signs (a negative product). An order of 0 on either side does not prevent
// slicing.
bool ShouldSliceConversion(const K_VID_PROPS& s, const K_VID_PROPS& t) {
  return DecisionFourCC(s.fccType) != DecisionFourCC(t.fccType) && VideoFieldOrder(&s) * VideoFieldOrder(&t) >= 0;
}

ConversionRequest MakeConversionSlice(const ConversionRequest* request, int32_t i, int32_t n) {
  ConversionRequest slice;
  std::memset(&slice, 0, sizeof(slice));
  if (!request || n < 1 || i < 0 || i >= n) return slice;
  slice = *request;
  const uint8_t* src = slice.source;
  const uint8_t* dst = slice.target;
  SliceSide(slice.sourceProps, src, i, n);
  SliceSide(slice.targetProps, dst, i, n);
  slice.source = src;
  slice.target = const_cast<uint8_t*>(dst);
  return slice;
}

HRESULT RunSlicesOnThreadPool(const uint8_t* source, uint8_t* target, const K_VID_PROPS* sourceProps,
                              const K_VID_PROPS* targetProps, int32_t sliceCount) {
  if (sliceCount <= 1 || !sourceProps || !targetProps || !ShouldSliceConversion(*sourceProps, *targetProps))
    return RunConversionPass(source, target, sourceProps, targetProps);
  if (!source || !target) return E_POINTER;
  InitPrimitivesOnce();
  HRESULT hr = CheckPictureProps(sourceProps);
  if (SUCCEEDED(hr)) hr = CheckPictureProps(targetProps);
  if (FAILED(hr)) return hr;
  ConversionRequest whole;
  std::memset(&whole, 0, sizeof(whole));
  whole.sourceProps = *sourceProps;
  whole.targetProps = *targetProps;
  // Completed before cutting, because the cut computes addresses from the row step and height, and
  // a slice's own height must not be completed again from a standard format.
  CompleteVideoProps(&whole.sourceProps, false);
  CompleteVideoProps(&whole.targetProps, false);
  whole.source = source;
  whole.target = target;
  // The system pool's slices run here in turn: the same rows, the same
  // results, and the first failure is reported instead of lost.
  HRESULT first = S_OK;
  for (int32_t i = 0; i < sliceCount; ++i) {
    ConversionRequest part = MakeConversionSlice(&whole, i, sliceCount);
    if (part.sourceProps.nHeight == 0 || part.targetProps.nHeight == 0) continue;
    const HRESULT r = RunConversionPass(part.source, part.target, &part.sourceProps, &part.targetProps);
    // Keeps the first failure, but later slices still run, so the rest of the target is written.
    if (FAILED(r) && SUCCEEDED(first)) first = r;
  }
  return first;
}

HRESULT ConvertSliceWorkItem(ConversionRequest* request) {
  if (!request) return E_POINTER;
  const HRESULT hr =
      RunSlicesOnThreadPool(request->source, request->target, &request->sourceProps, &request->targetProps, 1);
  // Signalled on failure too, or a waiter would hang. The request is not touched afterwards, so
  // the waiter may release it.
  if (request->doneEvent) SetEvent(request->doneEvent);
  return hr;
}

HRESULT ConversionWorkspace::ConvertPixelFormatSliced(const uint8_t* source, uint8_t* target,
                                                      const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps) {
  if (!source || !target || !sourceProps || !targetProps) return E_POINTER;
  return RunGuarded([&]() -> HRESULT {
    WorkspaceGuard guard(*this);
    InitPrimitivesOnce();
    HRESULT hr = CheckPictureProps(sourceProps);
    if (SUCCEEDED(hr)) hr = CheckPictureProps(targetProps);
    if (FAILED(hr)) return hr;
    if (!ShouldSliceConversion(*sourceProps, *targetProps))
      return RunSlicesOnThreadPool(source, target, sourceProps, targetProps, 1);
    // Checked before the pool is used, so a pair without a route wakes no worker.
    if (!GetConversionEntry(sourceProps->fccType, targetProps->fccType)) return kNoConversionRouteHr;
    ConversionRequest request;
    std::memset(&request, 0, sizeof(request));
    request.sourceProps = *sourceProps;
    request.targetProps = *targetProps;
    CompleteVideoProps(&request.sourceProps, false);
    CompleteVideoProps(&request.targetProps, false);
    request.source = source;
    request.target = target;
    // Must match the 0 and 4 passed to CreateSlicePool, which works out the count again: 4 on 8
    // processors, 2 on 2.
    const int32_t count = AutomaticSliceCount(4);
    const int32_t rows = request.targetProps.nHeight < 0 ? -request.targetProps.nHeight : request.targetProps.nHeight;
    const int32_t srcRows =
        request.sourceProps.nHeight < 0 ? -request.sourceProps.nHeight : request.sourceProps.nHeight;
    // A picture with fewer rows than slices converts in one pass.
    if (count <= 1 || rows < count || srcRows < count)
      return RunSlicesOnThreadPool(source, target, sourceProps, targetProps, 1);
    // The request lives on this stack frame, which is valid because a synchronous run does not
    // return before every slice has finished with it. The guard is held throughout, as the pool
    // stores one job at a time.
    return m_slicePool.CreateSlicePool(SliceWorkerKind::Conversion, &request, false, 0, 4);
  });
}
