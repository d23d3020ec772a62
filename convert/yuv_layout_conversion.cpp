// Scaled layout conversion on a resize context: RGB pictures are scaled in
// RGB (a YUV source converted to the target's RGB layout first, a YUV
// target converted from the scaled RGB afterwards); YUV pictures as 4:2:0
// planes when either side is planar, as packed rows when only the height
// changes, else as 4:2:2 planes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/conversion_status.h"
#include "convert/convert_memory.h"
#include "convert/plane_resize_job.h"
#include "convert/plane_helper.h"
#include "convert/resize_context.h"
#include "convert/rgb_yuv_image.h"
#include "core/media/video_format.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
int32_t Sign(int32_t v) { return v >= 0 ? 1 : -1; }

double SoftnessOfMode(int32_t code) {
  switch (code) {
    case 1:
      return -1.0;
    case 2:
      return 0.5;
    case 4:
      return 0.75;
    case 5:
    case 6:
    case 7:
      return 0.8 + 0.05 * (code - 5);
    default:
      return 1.0;
  }
}

bool IsBottomUp(const PlaneGeometry& g) { return IsRgbFourCC(g.fccType) && g.fccType != eZTCC_RGB8 && g.nHeight > 0; }

// HDYC has UYVY's bytes; only the matrix conversions give it other coefficients.
eZTCC PackedOrder(eZTCC f) { return f == eZTCC_HDYC ? eZTCC_UYVY : f; }

// Negative statuses fail; the odd-size warning is success.
HRESULT Checked(PrimitiveStatus status) { return status < 0 ? HResultOfStatus(status) : S_OK; }

HRESULT Unpack420(eZTCC f, bool interlaced, const uint8_t* src, int32_t step, uint8_t* const* planes,
                  const int32_t* steps, int32_t w, int32_t h) {
  switch (f) {
    case eZTCC_UYVY:
    case eZTCC_HDYC:
      return Checked(interlaced ? ConvertUyvyToPlanar420Interlaced(src, step, planes, steps, w, h)
                                : ConvertUyvyToPlanar420(src, step, planes, steps, w, h));
    case eZTCC_YUY2:
    case eZTCC_YVYU:
      if (interlaced) {
        // Each field's chroma rows from its own rows, as for UYVY: the rows
        // in UYVY order first.
        std::vector<uint8_t> uyvy(static_cast<size_t>(2 * w) * static_cast<size_t>(h));
        if (f == eZTCC_YUY2)
          SwapUyvyToYuy2(src, step, uyvy.data(), 2 * w, w, h);
        else
          RotateYvyuToUyvyRows(src, uyvy.data(), w, h, 2, step, 2 * w);
        return Checked(ConvertUyvyToPlanar420Interlaced(uyvy.data(), 2 * w, planes, steps, w, h));
      }
      if (f == eZTCC_YUY2) return Checked(ConvertYuy2ToPlanar420(src, step, planes, steps, w, h));
      // Its first chroma byte (V) goes to plane 2, so U lands in plane 1.
      return Checked(ConvertYuy2ToPlanar420Yv12(src, step, planes, steps, w, h));
    default:
      return E_INVALIDARG;
  }
}

HRESULT Pack420(eZTCC f, bool interlaced, uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t step,
                int32_t w, int32_t h) {
  const uint8_t* const roles[3] = {planes[0], planes[1], planes[2]};
  // The progressive packers read U from plane 2.
  const uint8_t* const swapped[3] = {planes[0], planes[2], planes[1]};
  const int32_t swappedSteps[3] = {steps[0], steps[2], steps[1]};
  if (interlaced && (f == eZTCC_YUY2 || f == eZTCC_YVYU)) {
    // Each field's rows from its own chroma rows, as for UYVY, then in the
    // target's byte order: the whole groups of four rows the packer writes.
    const int32_t rows = h & ~3;
    std::vector<uint8_t> uyvy(static_cast<size_t>(2 * w) * static_cast<size_t>(h));
    const HRESULT hr = Checked(ConvertPlanar420InterlacedToUyvy(roles, steps, uyvy.data(), 2 * w, w, h));
    if (FAILED(hr)) return hr;
    if (f == eZTCC_YVYU) {
      RotateUyvyToYvyuRows(uyvy.data(), dst, w, rows, 2, 2 * w, step);
      return S_OK;
    }
    return Checked(SwapYuy2ToUyvy(uyvy.data(), 2 * w, dst, step, w, rows));
  }
  switch (f) {
    case eZTCC_UYVY:
    case eZTCC_HDYC:
      return Checked(interlaced ? ConvertPlanar420InterlacedToUyvy(roles, steps, dst, step, w, h)
                                : ConvertPlanar420ToUyvy(swapped, swappedSteps, dst, step, w, h));
    case eZTCC_YUY2:
      return Checked(ConvertPlanar420ToYuy2(swapped, swappedSteps, dst, step, w, h));
    case eZTCC_YVYU:
      // V from plane 2 lands where YUY2 keeps U.
      return Checked(ConvertPlanar420ToYuy2(roles, steps, dst, step, w, h));
    default:
      return E_INVALIDARG;
  }
}

// The 4:2:0 packers and unpackers convert pairs of rows (progressive) or
// groups of four (interlaced, from four rows up); the rows they leave are
// converted here one at a time.
int32_t Rows420Done(bool interlaced, int32_t h) {
  if (interlaced) return h >= 4 ? h & ~3 : 0;
  return h >= 2 ? h & ~1 : 0;
}

// The chroma row of luma row row: an interlaced chroma row belongs to the
// field of its parity.
int32_t ChromaRowOf(bool interlaced, int32_t row) { return interlaced ? 2 * (row / 4) + (row & 1) : row / 2; }

// One row packed on its own: its luma row written twice into a two-row
// picture of its own, with its chroma row (the nearest one of its field
// when the planes end before it, else the last one, grey without any), and
// the first of the two packed rows copied.
HRESULT PackOne420Row(eZTCC f, bool interlaced, uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t step, int32_t w, int32_t h, int32_t row, int32_t planeRows) {
  if (w < 2) return S_OK;
  const int32_t w2 = w / 2;
  int32_t chromaRow = ChromaRowOf(interlaced, row);
  const int32_t chromaRows = planeRows > 0 ? planeRows : Chroma420Rows(h);
  while (chromaRow >= chromaRows) chromaRow -= interlaced ? 2 : 1;
  // Without one of its field, the nearest of the other.
  if (chromaRow < 0) chromaRow = chromaRows - 1;
  std::vector<uint8_t> rows(static_cast<size_t>(2 * w + 2 * w2 + 4 * w), 128);
  uint8_t* y = rows.data();
  uint8_t* u = y + 2 * w;
  uint8_t* v = u + w2;
  uint8_t* packed = v + w2;
  for (int r = 0; r < 2; ++r)
    std::memcpy(y + r * w, planes[0] + static_cast<ptrdiff_t>(steps[0]) * row, static_cast<size_t>(w));
  if (chromaRow >= 0) {
    std::memcpy(u, planes[1] + static_cast<ptrdiff_t>(steps[1]) * chromaRow, static_cast<size_t>(w2));
    std::memcpy(v, planes[2] + static_cast<ptrdiff_t>(steps[2]) * chromaRow, static_cast<size_t>(w2));
  }
  uint8_t* const two[3] = {y, u, v};
  const int32_t twoSteps[3] = {w, w2, w2};
  const HRESULT hr = Pack420(f, false, two, twoSteps, packed, 2 * w, w, 2);
  if (FAILED(hr)) return hr;
  std::memcpy(dst + static_cast<ptrdiff_t>(step) * row, packed, static_cast<size_t>(2 * w));
  return S_OK;
}

// planeRows: the chroma rows the planes hold from their first (0: those of
// a picture of h rows).
HRESULT PackRows420(eZTCC f, bool interlaced, uint8_t* const* planes, const int32_t* steps, uint8_t* dst, int32_t step,
                    int32_t w, int32_t h, int32_t planeRows = 0) {
  const int32_t done = Rows420Done(interlaced, h);
  HRESULT hr = done > 0 ? Pack420(f, interlaced, planes, steps, dst, step, w, h) : S_OK;
  for (int32_t row = done; row < h && SUCCEEDED(hr); ++row)
    hr = PackOne420Row(f, interlaced, planes, steps, dst, step, w, h, row, planeRows);
  return hr;
}

// The rows the unpackers leave: each luma row taken, each chroma row left
// the mean of the rows of its own that there are. planeRows as for
// PackRows420.
HRESULT UnpackRows420(eZTCC f, bool interlaced, const uint8_t* src, int32_t step, uint8_t* const* planes,
                      const int32_t* steps, int32_t w, int32_t h, int32_t planeRows = 0) {
  const int32_t done = Rows420Done(interlaced, h);
  if (done > 0) {
    const HRESULT hr = Unpack420(f, interlaced, src, step, planes, steps, w, h);
    if (FAILED(hr)) return hr;
  }
  if (done == h) return S_OK;
  // Byte of Y, of the first and of the second chroma sample in a pair of pixels.
  const bool uyvy = f == eZTCC_UYVY || f == eZTCC_HDYC;
  const int32_t yAt = uyvy ? 1 : 0, firstAt = uyvy ? 0 : 1, secondAt = uyvy ? 2 : 3;
  // YVYU holds V first: U goes to plane 1 whatever the order.
  const int32_t uAt = f == eZTCC_YVYU ? secondAt : firstAt, vAt = f == eZTCC_YVYU ? firstAt : secondAt;
  const int32_t w2 = w / 2;
  std::vector<int32_t> sums(static_cast<size_t>(2 * w2) + 1, 0);
  const int32_t chromaRows = planeRows > 0 ? planeRows : Chroma420Rows(h);
  for (int32_t c = ChromaRowOf(interlaced, done); c < chromaRows; ++c) {
    std::fill(sums.begin(), sums.end(), 0);
    int32_t count = 0;
    for (int32_t row = done; row < h; ++row) {
      if (ChromaRowOf(interlaced, row) != c) continue;
      const uint8_t* in = src + static_cast<ptrdiff_t>(step) * row;
      for (int32_t x = 0; x < w2; ++x) {
        sums[2 * x] += in[4 * x + uAt];
        sums[2 * x + 1] += in[4 * x + vAt];
      }
      ++count;
    }
    if (count == 0) continue;
    uint8_t* u = planes[1] + static_cast<ptrdiff_t>(steps[1]) * c;
    uint8_t* v = planes[2] + static_cast<ptrdiff_t>(steps[2]) * c;
    for (int32_t x = 0; x < w2; ++x) {
      u[x] = static_cast<uint8_t>((sums[2 * x] + count / 2) / count);
      v[x] = static_cast<uint8_t>((sums[2 * x + 1] + count / 2) / count);
    }
  }
  for (int32_t row = done; row < h; ++row) {
    const uint8_t* in = src + static_cast<ptrdiff_t>(step) * row;
    uint8_t* luma = planes[0] + static_cast<ptrdiff_t>(steps[0]) * row;
    for (int32_t x = 0; x < w; ++x) luma[x] = in[2 * x + yAt];
  }
  return S_OK;
}

bool IsPlanar420(eZTCC f) { return f == eZTCC_I420 || f == eZTCC_YV12; }

// An unscaled conversion between an interlaced I420 or YV12 picture and a
// packed YUV or RGB one. The 4:2:0 chroma row c of an interlaced picture
// belongs to the field of parity c % 2, as the scaled conversions read and
// write it; the same-size routines pair rows 2k and 2k + 1 of both fields.
// So the rectangle goes through a UYVY picture of its own size, converted
// to or from the 4:2:0 planes field by field. A 4:2:0 rectangle is taken
// from the start of its group of four rows; a target rectangle that starts
// at an odd row, whose fields trade places anyway, keeps the conversion of
// a progressive picture.
HRESULT ConvertFieldImage(ResizeContext* context, bool sourceFields, bool targetFields, const uint8_t* source,
                          uint8_t* target, const PlaneGeometry* sg, const PlaneGeometry* tg,
                          const PictureRect* sourceRect, const PictureRect* targetRect) {
  auto progressive = [&] { return ConvertRgbYuvImage(context, source, target, sg, tg, sourceRect, targetRect); };
  if (!sg || !tg || !source || !target) return progressive();
  const bool from420 = IsPlanar420(sg->fccType), into420 = IsPlanar420(tg->fccType);
  const eZTCC other = from420 ? tg->fccType : sg->fccType;
  if (!(from420 ? sourceFields : targetFields) || from420 == into420 || IsPlanarFourCC(other) || other == eZTCC_RGB8)
    return progressive();
  PictureRect rs{}, rd{};
  if (FitConversionRects(sg, tg, &rs, &rd, false, sourceRect, targetRect) != S_OK) return progressive();
  const PictureRect& planarRect = from420 ? rs : rd;
  const int32_t lead = planarRect.top & 3;
  const int32_t w = rs.right - rs.left, h = rs.bottom - rs.top;
  if (w < 2 || h < 1 || (!from420 && (lead & 1 || h < lead))) return progressive();
  const PlaneGeometry& planar = from420 ? *sg : *tg;
  int64_t offsets[3] = {0, 0, 0};
  int32_t steps[3] = {0, 0, 0};
  bool ignored = false;
  if (!GetPlaneLayout(&planar, offsets, steps, &ignored)) return progressive();
  const int32_t top = planarRect.top - lead, rows = h + lead;
  // A rectangle above the picture's last rows shares chroma rows with the
  // rows below it: those the planes hold from its first row on.
  const int32_t planeRows = Chroma420Rows(planar.nHeight) - top / 2;
  uint8_t* base = const_cast<uint8_t*>(from420 ? source : target);
  uint8_t* planes[3];
  planes[0] = base + offsets[0] + static_cast<int64_t>(top) * steps[0] + planarRect.left;
  for (int i = 1; i < 3; ++i)
    planes[i] = base + offsets[i] + static_cast<int64_t>(top / 2) * steps[i] + planarRect.left / 2;
  const int32_t uyvyStep = 2 * w;
  std::vector<uint8_t> uyvy(static_cast<size_t>(uyvyStep) * static_cast<size_t>(rows));
  const PlaneGeometry rect{eZTCC_UYVY, w, h, 0};
  if (from420) {
    const HRESULT hr = PackRows420(eZTCC_UYVY, true, planes, steps, uyvy.data(), uyvyStep, w, rows, planeRows);
    if (FAILED(hr)) return hr;
    return ConvertRgbYuvImage(context, uyvy.data() + static_cast<ptrdiff_t>(lead) * uyvyStep, target, &rect, tg,
                              nullptr, &rd);
  }
  const HRESULT hr = ConvertRgbYuvImage(context, source, uyvy.data() + static_cast<ptrdiff_t>(lead) * uyvyStep, sg,
                                        &rect, &rs, nullptr);
  if (FAILED(hr)) return hr;
  // The two rows above a rectangle that starts halfway into a group share
  // its chroma rows: they keep their luma and take, in each field, the
  // chroma of the rectangle's first row of that field.
  for (int32_t r = 0; r < lead; ++r) {
    uint8_t* row = uyvy.data() + static_cast<ptrdiff_t>(r) * uyvyStep;
    const uint8_t* luma = planes[0] + static_cast<ptrdiff_t>(r) * steps[0];
    for (int32_t x = 0; x < w / 2; ++x) {
      row[4 * x] = row[4 * x + 2 * uyvyStep];
      row[4 * x + 1] = luma[2 * x];
      row[4 * x + 2] = row[4 * x + 2 + 2 * uyvyStep];
      row[4 * x + 3] = luma[2 * x + 1];
    }
  }
  return UnpackRows420(eZTCC_UYVY, true, uyvy.data(), uyvyStep, planes, steps, w, rows, planeRows);
}

}  // namespace

HRESULT ResizeContext::AllocWorkPlanes(int32_t blockIndex, const ImageSize* sizes, uint8_t** planes, int32_t* steps) {
  if (blockIndex < 0 || blockIndex > 2 || !sizes || !planes || !steps) return E_INVALIDARG;
  const int64_t a = static_cast<int64_t>(sizes[0].width) * sizes[0].height;
  const int64_t b = static_cast<int64_t>(sizes[1].width) * sizes[1].height;
  const int64_t c = static_cast<int64_t>(sizes[2].width) * sizes[2].height;
  if (a < 0 || b < 0 || c < 0 || a + b + c > 0xFFFFFFFFll) return E_INVALIDARG;
  const HRESULT hr = ConvertBlobAlloc(workBlocks[blockIndex], static_cast<uint32_t>(a + b + c));
  if (FAILED(hr)) return hr;
  uint8_t* base = BlobGetData(workBlocks[blockIndex], 0);
  planes[0] = base;
  planes[1] = base ? base + a : nullptr;
  planes[2] = base ? base + a + b : nullptr;
  for (int i = 0; i < 3; ++i) steps[i] = sizes[i].width;
  return S_OK;
}

HRESULT ResizeContext::ResizeLanePlanes(const uint8_t* const* sourcePlanes, uint8_t* const* targetPlanes,
                                        const ImageSize* sourceSizes, const int32_t* sourceSteps,
                                        const ImageSize* targetSizes, const int32_t* targetSteps, bool interlaced,
                                        const ResizeSettings* settings) {
  ResizeSettings chroma = *settings;
  chroma.dblSoftness /= 2;
  chroma.nFilterAmount = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const PlaneGeometry src{eZTCC_RGB8, sourceSizes[i].width, sourceSizes[i].height, sourceSteps[i]};
    const PlaneGeometry dst{eZTCC_RGB8, targetSizes[i].width, targetSizes[i].height, targetSteps[i]};
    const HRESULT hr = ResizeVideoImageGuarded(&lanes[i], sourcePlanes[i], targetPlanes[i], &src, &dst, interlaced,
                                               i == 0 ? settings : &chroma, &rowHelper);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ResizeContext::ResizeLanePlanesPooled(const uint8_t* const* sourcePlanes, uint8_t* const* targetPlanes,
                                              const ImageSize* sourceSizes, const int32_t* sourceSteps,
                                              const ImageSize* targetSizes, const int32_t* targetSteps, bool interlaced,
                                              const ResizeSettings* settings) {
  PlaneResizeJob job{sourcePlanes,
                     targetPlanes,
                     sourceSizes,
                     sourceSteps,
                     targetSizes,
                     targetSteps,
                     static_cast<uint8_t>(interlaced ? 1 : 0),
                     *settings};
  const HRESULT hr = pool.CreateSlicePool(SliceWorkerKind::PlaneResize, &job, false, 2, 2);
  if (FAILED(hr)) return hr;
  // Both workers have finished; a plane that failed leaves its target unwritten.
  for (int32_t i = 0; pool.m_pResults && i < pool.m_nCount; ++i)
    if (FAILED(pool.m_pResults[i])) return pool.m_pResults[i];
  return S_OK;
}

HRESULT ResizeContext::ConvertYuvLayouts(const uint8_t* source, uint8_t* target, const PlaneGeometry* sg,
                                         const PlaneGeometry* tg, bool interlaced, const PictureRect* sourceRect,
                                         const PictureRect* targetRect, int32_t nMode, int32_t nFilterAmount,
                                         uint32_t nFieldFlags) {
  if (!sg || !tg || !source || !target) return E_INVALIDARG;
  PictureRect rs{}, rd{};
  HRESULT hr = FitConversionRects(sg, tg, &rs, &rd, true, sourceRect, targetRect);
  if (hr != S_OK) return hr;
  const double xScale = static_cast<double>(rd.right - rd.left) / (rs.right - rs.left);
  const double yScale = static_cast<double>(rd.bottom - rd.top) / (rs.bottom - rs.top);

  CriticalSectionLock guard(lock);
  if (xScale == 1.0 && yScale == 1.0 && nFilterAmount == 0 && nFieldFlags == 0)
    return ConvertFieldImage(this, interlaced, interlaced, source, target, sg, tg, sourceRect, targetRect);

  ResizeSettings settings{nMode == 8 && xScale > 1.0 ? 5 : nMode, SoftnessOfMode(nMode), nFieldFlags, nFilterAmount};
  if (nFilterAmount != 0) {
    if (settings.dblSoftness < 0) settings.dblSoftness = 0.5;
    if (settings.dblSoftness == 0) settings.dblSoftness = 0.8;
    if (nFilterAmount > 0)
      settings.dblSoftness /= 1.0 + nFilterAmount / 25.0;
    else
      settings.dblSoftness *= 1.0 - nFilterAmount / 25.0;
  }
  if (!interlaced) settings.nFieldFlags |= 3;
  // One field of the source makes every target row: the target's rows
  // are not in fields then.
  const bool fieldsInTarget = interlaced && (nFieldFlags & 3) == 0;

  int32_t k = 0;
  const uint8_t* S = source;
  PlaneGeometry SG = *sg;
  if (sg->fccType != tg->fccType && IsRgbFourCC(tg->fccType)) {
    // The source in the target's RGB layout at its own size; a YUV source
    // gives a top-down work picture.
    const int32_t s = IsRgbFourCC(sg->fccType) ? Sign(tg->nHeight) : -1;
    const PlaneGeometry W{tg->fccType, sg->nWidth, Abs(sg->nHeight) * s, sg->nRowPixels};
    hr = ConvertBlobAlloc(workBlocks[k], PlaneImageBytes(&W));
    if (FAILED(hr)) return hr;
    uint8_t* block = BlobGetData(workBlocks[k++], 0);
    if (!block) return E_OUTOFMEMORY;
    hr = ConvertFieldImage(this, interlaced, false, source, block, sg, &W, sourceRect, sourceRect);
    if (FAILED(hr)) return hr;
    S = block;
    SG = W;
  }
  FitConversionRects(&SG, tg, &rs, &rd, true, sourceRect, targetRect);

  int64_t so[3] = {0, 0, 0}, to[3] = {0, 0, 0}, sOff[3] = {0, 0, 0}, tOff[3] = {0, 0, 0};
  int32_t ss[3] = {0, 0, 0}, ts[3] = {0, 0, 0};
  bool sUp = false, tUp = false;
  if (!GetPlaneLayout(&SG, so, ss, &sUp) || !GetPlaneLayout(tg, to, ts, &tUp)) return E_INVALIDARG;
  if (!GetPixelOffsets(&SG, rs.left, sUp ? Abs(SG.nHeight) - rs.bottom : rs.top, sOff)) return E_INVALIDARG;
  const int32_t sw = rs.right - rs.left, sh = rs.bottom - rs.top, dw = rd.right - rd.left, dh = rd.bottom - rd.top;

  if (IsRgbFourCC(SG.fccType)) {
    const PlaneGeometry TG{SG.fccType, tg->nWidth, IsRgbFourCC(tg->fccType) ? tg->nHeight : -Abs(tg->nHeight),
                           tg->nRowPixels};
    uint8_t* O = target;
    const bool work = SG.fccType != tg->fccType;
    if (work) {
      hr = ConvertBlobAlloc(workBlocks[k], PlaneImageBytes(&TG));
      if (FAILED(hr)) return hr;
      O = BlobGetData(workBlocks[k++], 0);
      if (!O) return E_OUTOFMEMORY;
    }
    if (!GetPixelOffsets(&TG, rd.left, IsBottomUp(TG) ? Abs(tg->nHeight) - rd.bottom : rd.top, tOff))
      return E_INVALIDARG;
    const PlaneGeometry sRect{SG.fccType, sw, sh * Sign(SG.nHeight), SG.nRowPixels};
    const PlaneGeometry tRect{TG.fccType, dw, dh * Sign(TG.nHeight), TG.nRowPixels};
    hr = ResizeVideoImageGuarded(&lanes[0], S + so[0] + sOff[0], O + tOff[0], &sRect, &tRect, interlaced, &settings,
                                 &rowHelper);
    if (FAILED(hr)) return hr;
    if (work) {
      hr = ConvertFieldImage(this, false, fieldsInTarget, O, target, &TG, tg, targetRect, targetRect);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  if (!GetPixelOffsets(tg, rd.left, rd.top, tOff)) return E_INVALIDARG;
  const uint8_t* sPlanes[3];
  uint8_t* tPlanes[3];
  int32_t sSteps[3], tSteps[3];
  for (int i = 0; i < 3; ++i) {
    sPlanes[i] = S + so[i] + sOff[i];
    tPlanes[i] = target + to[i] + tOff[i];
    sSteps[i] = ss[i];
    tSteps[i] = ts[i];
  }
  auto resizePlanes = [&](const ImageSize* sSizes, const ImageSize* tSizes) {
    if (bPlaneSlicing)
      return ResizeLanePlanesPooled(sPlanes, tPlanes, sSizes, sSteps, tSizes, tSteps, interlaced, &settings);
    return ResizeLanePlanes(sPlanes, tPlanes, sSizes, sSteps, tSizes, tSteps, interlaced, &settings);
  };
  const bool sPlanar = IsPlanarFourCC(SG.fccType), tPlanar = IsPlanarFourCC(tg->fccType);
  uint8_t* const packedTarget = target + tOff[0];

  if (sPlanar || tPlanar) {
    // A planar side's rectangle holds the chroma rows of its rows (those to
    // the plane's end when it ends with the picture's odd last row); work
    // planes those of a picture of its rows.
    const int32_t sch = sPlanar ? Chroma420RowsOf(rs.top, sh, SG.nHeight) : Chroma420Rows(sh);
    const int32_t tch = tPlanar ? Chroma420RowsOf(rd.top, dh, tg->nHeight) : Chroma420Rows(dh);
    const ImageSize sSizes[3] = {{sw, sh}, {sw / 2, sch}, {sw / 2, sch}};
    const ImageSize tSizes[3] = {{dw, dh}, {dw / 2, tch}, {dw / 2, tch}};
    if (!sPlanar) {
      uint8_t* planes[3];
      hr = AllocWorkPlanes(k++, sSizes, planes, sSteps);
      if (FAILED(hr)) return hr;
      hr = UnpackRows420(SG.fccType, interlaced, S + sOff[0], ss[0], planes, sSteps, sw, sh);
      if (FAILED(hr)) return hr;
      for (int i = 0; i < 3; ++i) sPlanes[i] = planes[i];
    }
    if (!tPlanar) {
      hr = AllocWorkPlanes(k++, tSizes, tPlanes, tSteps);
      if (FAILED(hr)) return hr;
    }
    // Planes are addressed by role on both sides: U goes into U, V into V.
    hr = resizePlanes(sSizes, tSizes);
    if (FAILED(hr)) return hr;
    if (!tPlanar) {
      // A UYVY target is packed by fields also when one field makes it,
      // as it always was.
      const bool uyvy = tg->fccType == eZTCC_UYVY || tg->fccType == eZTCC_HDYC;
      return PackRows420(tg->fccType, uyvy ? interlaced : fieldsInTarget, tPlanes, tSteps, packedTarget, ts[0], dw, dh);
    }
    return S_OK;
  }

  const eZTCC sf = PackedOrder(SG.fccType), tf = PackedOrder(tg->fccType);
  if (sw == dw) {
    uint8_t* O = packedTarget;
    int32_t oStep = ts[0];
    if (sf != tf) {
      const PlaneGeometry WG{tg->fccType, tg->nWidth, tg->nHeight, sw};
      hr = ConvertBlobAlloc(workBlocks[k], PlaneImageBytes(&WG));
      if (FAILED(hr)) return hr;
      O = BlobGetData(workBlocks[k++], 0);
      if (!O) return E_OUTOFMEMORY;
      oStep = 2 * sw;
    }
    hr = ResizeVertical(&lanes[0].cache, S + sOff[0], O, sh, dh, 2 * sw, ss[0], oStep, settings.dblSoftness,
                        settings.nFieldFlags);
    if (FAILED(hr) || sf == tf) return FAILED(hr) ? hr : S_OK;
    PrimitiveStatus st = 0;
    if (sf == eZTCC_UYVY && tf == eZTCC_YUY2)
      st = SwapYuy2ToUyvy(O, oStep, packedTarget, ts[0], dw, dh);
    else if (sf == eZTCC_UYVY && tf == eZTCC_YVYU)
      RotateUyvyToYvyuRows(O, packedTarget, dw, dh, 2, oStep, ts[0]);
    else if (sf == eZTCC_YUY2 && tf == eZTCC_UYVY)
      st = SwapUyvyToYuy2(O, oStep, packedTarget, ts[0], dw, dh);
    else if (sf == eZTCC_YVYU && tf == eZTCC_UYVY)
      RotateYvyuToUyvyRows(O, packedTarget, dw, dh, 2, oStep, ts[0]);
    else
      st = SwapYuy2Chroma(O, oStep, packedTarget, ts[0], dw, dh);  // YUY2 and YVYU either way
    return Checked(st);
  }

  // Both packed 4:2:2 and the width changes: through 4:2:2 planes, U in plane 1.
  const ImageSize sSizes[3] = {{sw, sh}, {sw / 2, sh}, {sw / 2, sh}};
  const ImageSize tSizes[3] = {{dw, dh}, {dw / 2, dh}, {dw / 2, dh}};
  uint8_t* planes[3];
  hr = AllocWorkPlanes(k++, sSizes, planes, sSteps);
  if (FAILED(hr)) return hr;
  if (sf == eZTCC_UYVY) {
    hr = Checked(UnpackRows422(&rowHelper, ConvertUyvyToPlanar422, S + sOff[0], ss[0], planes, sSteps, sw, sh));
  } else if (sf == eZTCC_YUY2) {
    hr = Checked(UnpackRows422(&rowHelper, ConvertYuy2ToPlanar422, S + sOff[0], ss[0], planes, sSteps, sw, sh));
  } else {
    uint8_t* const swapped[3] = {planes[0], planes[2], planes[1]};
    const int32_t swappedSteps[3] = {sSteps[0], sSteps[2], sSteps[1]};
    hr = Checked(UnpackRows422(&rowHelper, ConvertYuy2ToPlanar422, S + sOff[0], ss[0], swapped, swappedSteps, sw, sh));
  }
  if (FAILED(hr)) return hr;
  for (int i = 0; i < 3; ++i) sPlanes[i] = planes[i];
  hr = AllocWorkPlanes(k++, tSizes, tPlanes, tSteps);
  if (FAILED(hr)) return hr;
  hr = resizePlanes(sSizes, tSizes);
  if (FAILED(hr)) return hr;
  const uint8_t* const roles[3] = {tPlanes[0], tPlanes[1], tPlanes[2]};
  const int32_t targetStep = 2 * (tg->nRowPixels ? tg->nRowPixels : tg->nWidth);
  if (tf == eZTCC_UYVY) {
    hr = ConvertBlobAlloc(workBlocks[k], static_cast<uint32_t>(2 * dw * dh));
    if (FAILED(hr)) return hr;
    uint8_t* block = BlobGetData(workBlocks[k++], 0);
    if (!block) return E_OUTOFMEMORY;
    hr = Checked(PackRows422(&rowHelper, ConvertPlanar422ToYuy2, roles, tSteps, block, 2 * dw, dw, dh));
    if (FAILED(hr)) return hr;
    return Checked(SwapUyvyToYuy2(block, 2 * dw, packedTarget, targetStep, dw, dh));
  }
  if (tf == eZTCC_YUY2)
    return Checked(PackRows422(&rowHelper, ConvertPlanar422ToYuy2, roles, tSteps, packedTarget, targetStep, dw, dh));
  const uint8_t* const swapped[3] = {tPlanes[0], tPlanes[2], tPlanes[1]};
  const int32_t swappedSteps[3] = {tSteps[0], tSteps[2], tSteps[1]};
  return Checked(
      PackRows422(&rowHelper, ConvertPlanar422ToYuy2, swapped, swappedSteps, packedTarget, targetStep, dw, dh));
}
