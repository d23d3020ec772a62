#include "convert/planar_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/convert_memory.h"
#include "convert/field_video_props.h"
#include "convert/plane_helper.h"
#include "convert/scaling_quality.h"
#include "core/media/video_format.h"
#include "primitives/image/image_operations.h"
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/resize/resize_with_shift.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// A failed primitive as the conversion's result; warnings (35) are success.
HRESULT Checked(PrimitiveStatus s) { return s < 0 ? HResultOfStatus(s) : S_OK; }

uint8_t* PlaneAt(const PlanarImage& im, int32_t p, int32_t x, int32_t y) {
  return im.planes[p] + static_cast<ptrdiff_t>(y) * im.steps[p] +
         static_cast<ptrdiff_t>(x) * (im.kind == kPlanarImagePlanes ? 1 : im.kind);
}

void Layout422(PlanarImage* im, uint8_t* buffer, int32_t w, int32_t h) {
  const int32_t cw = w / 2;
  im->planes[0] = buffer;
  im->planes[1] = buffer + static_cast<ptrdiff_t>(w) * h;
  im->planes[2] = im->planes[1] + static_cast<ptrdiff_t>(cw) * h;
  im->steps[0] = w;
  im->steps[1] = im->steps[2] = cw;
  im->sizes[0] = {w, h};
  im->sizes[1] = im->sizes[2] = {cw, h};
  im->totalBytes = w * h + 2 * cw * h;
}

// Y, then the chroma plane stored second, then the one stored third.
void Layout420(PlanarImage* im, uint8_t* base, int32_t w, int32_t h, int32_t step, bool vFirst) {
  const int32_t cw = w / 2, ch = Chroma420Rows(h), cs = step / 2;
  uint8_t* second = base + static_cast<ptrdiff_t>(step) * h;
  uint8_t* third = second + static_cast<ptrdiff_t>(cs) * ch;
  im->planes[0] = base;
  im->planes[1] = vFirst ? third : second;
  im->planes[2] = vFirst ? second : third;
  im->steps[0] = step;
  im->steps[1] = im->steps[2] = cs;
  im->sizes[0] = {w, h};
  im->sizes[1] = im->sizes[2] = {cw, ch};
  im->totalBytes = step * h + 2 * cs * ch;
}

void WholeRects(PlanarImage* im) {
  for (int p = 0; p < 3; ++p) im->rects[p] = {0, 0, im->sizes[p].width, im->sizes[p].height};
}

// An RGB image's pixels from its top display row.
const uint8_t* RgbTop(const uint8_t* pixels, const K_VID_PROPS& props, int32_t* step) {
  const int32_t rb = Abs(props.nRowBytes), h = Abs(props.nHeight);
  if (IsBottomUpProps(props)) {
    *step = -rb;
    return pixels + static_cast<ptrdiff_t>(h - 1) * rb;
  }
  *step = rb;
  return pixels;
}

bool SameRectSize(const ImageRect& a, const ImageRect& b) { return a.width == b.width && a.height == b.height; }

HRESULT ResizeOnePlane(const PlanarImage& s, const PlanarImage& t, int p, int32_t mode, bool border) {
  ImageRect sr = s.rects[p];
  const ImageRect& tr = t.rects[p];
  if (border)
    FillImage8(static_cast<uint8_t>(t.blackLevels[p]), t.planes[p], t.steps[p], t.sizes[p].width, t.sizes[p].height);
  if (tr.width < 1 || tr.height < 1) return S_OK;
  uint8_t* dst = PlaneAt(t, p, tr.x, tr.y);
  if (s.sizes[p].height < 1 || s.sizes[p].width < 1) {
    // A plane without rows (a 4:2:0 field that holds no chroma row) reads as grey.
    return Checked(FillImage8(128, dst, t.steps[p], tr.width, tr.height));
  }
  // A rectangle of one luma row or column covers no whole subsampled row or
  // column, nor a field of it a whole row: it reads the one it lies in.
  if (sr.width < 1) {
    sr.width = 1;
    sr.x = std::min(sr.x, s.sizes[p].width - 1);
  }
  if (sr.height < 1) {
    sr.height = 1;
    sr.y = std::min(sr.y, s.sizes[p].height - 1);
  }
  if (mode == 8 && (tr.width > sr.width || tr.height > sr.height)) mode = 4;
  PrimitiveStatus status;
  if (SameRectSize(sr, tr)) {
    status = CopyImage8(PlaneAt(s, p, sr.x, sr.y), s.steps[p], dst, t.steps[p], tr.width, tr.height);
  } else {
    status = ResizeByFactor8(s.planes[p], s.sizes[p], s.steps[p], sr, dst, t.steps[p], {tr.width, tr.height},
                             static_cast<double>(tr.width) / sr.width, static_cast<double>(tr.height) / sr.height,
                             MapScalingQuality(mode, nullptr, true));
  }
  return status < 0 ? HResultOfStatus(status) : S_OK;
}

struct LumaTask {
  const PlanarImage* s;
  const PlanarImage* t;
  int32_t mode;
  bool border;
};

HRESULT RunLumaTask(void* context) {
  const auto* task = static_cast<const LumaTask*>(context);
  return ResizeOnePlane(*task->s, *task->t, 0, task->mode, task->border);
}

// Below this many target luma pixels a hand-over costs more than it saves.
constexpr int64_t kHelperMinimumPixels = 64 * 1024;

HRESULT ResizePlanes(const PlanarImage& s, const PlanarImage& t, int32_t lumaMode, int32_t chromaMode,
                     PlaneHelper* helper) {
  const bool border = RectsLeaveBorder(t);
  // Each plane reads and writes only its own memory: the luma plane on the
  // helper, the chroma planes here, the same bytes as one after the other.
  const int64_t lumaPixels = static_cast<int64_t>(t.rects[0].width) * t.rects[0].height;
  LumaTask luma{&s, &t, lumaMode, border};
  if (helper && lumaPixels >= kHelperMinimumPixels && helper->Start(RunLumaTask, &luma)) {
    HRESULT chroma = ResizeOnePlane(s, t, 1, chromaMode, border);
    if (SUCCEEDED(chroma)) chroma = ResizeOnePlane(s, t, 2, chromaMode, border);
    const HRESULT first = helper->Join();
    return FAILED(first) ? first : chroma;
  }
  for (int p = 0; p < 3; ++p) {
    const HRESULT hr = ResizeOnePlane(s, t, p, p == 0 ? lumaMode : chromaMode, border);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void FillRgbBlack(const PlanarImage& t) {
  // Bars of RGB pictures are 0 bytes.
  const uint8_t zero[4] = {0, 0, 0, 0};
  if (t.kind == kPlanarImageRgb24)
    FillImage24(zero, t.planes[0], t.steps[0], t.sizes[0].width, t.sizes[0].height);
  else
    FillImage32Bytes(zero, t.planes[0], t.steps[0], t.sizes[0].width, t.sizes[0].height);
}

PlanarImage SimilarRgb32(const PlanarImage& im, uint8_t* memory) {
  PlanarImage twin = im;
  twin.kind = kPlanarImageRgb32;
  twin.fccType = static_cast<uint32_t>(eZTCC_ARGB32);
  twin.planes[0] = memory;
  twin.steps[0] = im.sizes[0].width * 4;
  twin.totalBytes = twin.steps[0] * im.sizes[0].height;
  return twin;
}

HRESULT ResizePackedRgb(const PlanarImage& s, const PlanarImage& t, int32_t mode, CHeapBlob& block) {
  const ImageRect& sr = s.rects[0];
  const ImageRect& tr = t.rects[0];
  // Nothing to move (a field without rows, of a one-row picture): the
  // target's rows are bars.
  if (tr.width < 1 || tr.height < 1 || sr.width < 1 || sr.height < 1) {
    FillRgbBlack(t);
    return S_OK;
  }
  if (SameRectSize(sr, tr)) {
    if (RectsLeaveBorder(t)) FillRgbBlack(t);
    // Only the rectangles take part: a larger source never writes past the target.
    const uint8_t* from = PlaneAt(s, 0, sr.x, sr.y);
    uint8_t* to = PlaneAt(t, 0, tr.x, tr.y);
    PrimitiveStatus status;
    if (s.kind == 4 && t.kind == 4)
      status = CopyImage32(from, s.steps[0], to, t.steps[0], tr.width, tr.height);
    else if (s.kind == 3 && t.kind == 3)
      status = CopyImage24(from, s.steps[0], to, t.steps[0], tr.width, tr.height);
    else if (s.kind == 4)
      status = ConvertRgb32ToRgb24(from, s.steps[0], to, t.steps[0], tr.width, tr.height);
    else {
      status = ConvertRgb24ToRgb32(from, s.steps[0], to, t.steps[0], tr.width, tr.height);
      if (status == 0) status = FillChannel32(255, to + 3, t.steps[0], tr.width, tr.height);
    }
    return Checked(status);
  }
  if (mode == 8 && (tr.width > sr.width || tr.height > sr.height)) mode = 4;
  if (s.kind != t.kind) {
    const PlanarImage& shape = s.kind == 3 ? s : t;
    const int64_t bytes = static_cast<int64_t>(shape.sizes[0].width) * 4 * shape.sizes[0].height;
    if (bytes > 0x7FFFFFFF) return E_OUTOFMEMORY;
    CHeapBlob twinBlock;
    HRESULT hr = ConvertBlobAlloc(twinBlock, static_cast<uint32_t>(bytes));
    if (FAILED(hr)) return hr;
    const PlanarImage twin = SimilarRgb32(shape, twinBlock.m_pData);
    if (s.kind == 3) {
      hr = ResizePackedRgb(s, twin, 2, block);
      return SUCCEEDED(hr) ? ResizePackedRgb(twin, t, mode, block) : hr;
    }
    hr = ResizePackedRgb(s, twin, mode, block);
    return SUCCEEDED(hr) ? ResizePackedRgb(twin, t, 2, block) : hr;
  }
  if (RectsLeaveBorder(t)) FillRgbBlack(t);
  const int32_t m = MapScalingQuality(mode, nullptr, true);
  const double xf = static_cast<double>(tr.width) / sr.width, yf = static_cast<double>(tr.height) / sr.height;
  uint8_t* to = PlaneAt(t, 0, tr.x, tr.y);
  const PrimitiveStatus status =
      s.kind == 3
          ? ResizeByFactor24(s.planes[0], s.sizes[0], s.steps[0], sr, to, t.steps[0], {tr.width, tr.height}, xf, yf, m)
          : ResizeByFactor32(s.planes[0], s.sizes[0], s.steps[0], sr, to, t.steps[0], {tr.width, tr.height}, xf, yf, m);
  return Checked(status);
}

}  // namespace

void ResetPlanarImage(PlanarImage* image) {
  std::memset(image, 0, sizeof(*image));
  image->blackLevels[0] = 16;
  image->blackLevels[1] = image->blackLevels[2] = 128;
}

int64_t PlanarLayoutBytes(const K_VID_PROPS& props) {
  const int64_t w = props.nWidth, h = Abs(props.nHeight);
  if (IsChroma420FourCC(props.fccType)) return w * h + 2 * (w / 2) * Chroma420Rows(props.nHeight);
  return w * h + 2 * (w / 2) * h;
}

HRESULT InitRgbImage(PlanarImage* image, uint8_t* pixels, const K_VID_PROPS& props) {
  ResetPlanarImage(image);
  if (!pixels) return E_POINTER;
  const bool rgb24 = props.fccType == eZTCC_RGB24;
  if (!rgb24 && props.fccType != eZTCC_RGB32 && props.fccType != eZTCC_ARGB32) return kNoConversionRouteHr;
  image->fccType = static_cast<uint32_t>(props.fccType);
  image->kind = rgb24 ? kPlanarImageRgb24 : kPlanarImageRgb32;
  int32_t step;
  image->planes[0] = const_cast<uint8_t*>(RgbTop(pixels, props, &step));
  image->steps[0] = step;
  image->sizes[0] = {props.nWidth, Abs(props.nHeight)};
  image->totalBytes = Abs(props.nRowBytes) * Abs(props.nHeight);
  WholeRects(image);
  return S_OK;
}

HRESULT InitPlanarImage(PlanarImage* image, const uint8_t* pixels, const K_VID_PROPS& props, uint8_t* buffer,
                        PlaneHelper* helper) {
  ResetPlanarImage(image);
  const int32_t w = props.nWidth, h = Abs(props.nHeight), rb = Abs(props.nRowBytes);
  const eZTCC fcc = props.fccType;
  PrimitiveStatus status = 0;
  switch (fcc) {
    case eZTCC_RGB24:
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
    case eZTCC_YUY2:
    case eZTCC_UYVY:
    case eZTCC_HDYC:
    case eZTCC_YVYU: {
      if (!buffer) return E_OUTOFMEMORY;
      Layout422(image, buffer, w, h);
      if (!pixels) break;
      uint8_t* const* planes = image->planes;
      if (fcc == eZTCC_RGB24 || fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32) {
        int32_t step;
        const uint8_t* top = RgbTop(pixels, props, &step);
        status = fcc == eZTCC_RGB24 ? ConvertRgb24ToPlanar422(top, step, planes, image->steps, w, h)
                                    : ConvertRgb32ToPlanar422(top, step, planes, image->steps, w, h);
      } else if (fcc == eZTCC_YUY2) {
        status = UnpackRows422(helper, ConvertYuy2ToPlanar422, pixels, rb, planes, image->steps, w, h);
      } else if (fcc == eZTCC_YVYU) {
        // Y V Y U: the exchanged form puts U in plane 1.
        status = UnpackRows422(helper, ConvertYuy2ToPlanar422Yv16, pixels, rb, planes, image->steps, w, h);
      } else {
        status = UnpackRows422(helper, ConvertUyvyToPlanar422, pixels, rb, planes, image->steps, w, h);
      }
      break;
    }
    case eZTCC_NV12:
      if (!buffer) return E_OUTOFMEMORY;
      Layout420(image, buffer, w, h, w, false);
      if (pixels) {
        // A picture of one row or column has no chroma: its luma is taken below.
        if (w >= 2 && h >= 2)
          status = ConvertNv12ToPlanar420(pixels, rb, pixels + static_cast<ptrdiff_t>(rb) * h, rb, image->planes,
                                          image->steps, w, h);
        // The routine moves whole sample pairs only: an odd last luma row or
        // column is taken here, or the resize would read what the work
        // buffer held from an earlier picture.
        if (status >= 0 && (h & 1)) {
          std::memcpy(image->planes[0] + static_cast<ptrdiff_t>(image->steps[0]) * (h - 1),
                      pixels + static_cast<ptrdiff_t>(rb) * (h - 1), static_cast<size_t>(w));
          // ... and so is the chroma row of its own.
          const int32_t c = h / 2;
          const uint8_t* pairs = pixels + static_cast<ptrdiff_t>(rb) * (h + c);
          uint8_t* u = image->planes[1] + static_cast<ptrdiff_t>(image->steps[1]) * c;
          uint8_t* v = image->planes[2] + static_cast<ptrdiff_t>(image->steps[2]) * c;
          for (int32_t x = 0; x < w / 2; ++x) {
            u[x] = pairs[2 * x];
            v[x] = pairs[2 * x + 1];
          }
        }
        if (status >= 0 && (w & 1)) {
          for (int32_t r = 0; r < (h & ~1); ++r)
            image->planes[0][static_cast<ptrdiff_t>(image->steps[0]) * r + w - 1] =
                pixels[static_cast<ptrdiff_t>(rb) * r + w - 1];
        }
      }
      break;
    case eZTCC_I420:
    case eZTCC_YV12: {
      uint8_t* base = pixels ? const_cast<uint8_t*>(pixels) : buffer;
      if (!base) return E_OUTOFMEMORY;
      Layout420(image, base, w, h, pixels ? rb : w, fcc == eZTCC_YV12);
      break;
    }
    default:
      return kNoConversionRouteHr;
  }
  image->kind = kPlanarImagePlanes;
  WholeRects(image);
  return Checked(status);
}

void SetImageRect(PlanarImage* image, const PictureRect* rect) {
  if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
    WholeRects(image);
    return;
  }
  // Placement may reach outside the picture (an unscaled source of half
  // the height starts above it): only the part inside is read or written.
  const int32_t left = rect->left < 0 ? 0 : rect->left, top = rect->top < 0 ? 0 : rect->top;
  const int32_t right = rect->right > image->sizes[0].width ? image->sizes[0].width : rect->right;
  const int32_t bottom = rect->bottom > image->sizes[0].height ? image->sizes[0].height : rect->bottom;
  if (right <= left || bottom <= top) {
    WholeRects(image);
    return;
  }
  const ImageRect r0{left, top, right - left, bottom - top};
  image->rects[0] = r0;
  if (image->kind != kPlanarImagePlanes) return;
  for (int p = 1; p < 3; ++p) {
    const int32_t sx = image->sizes[p].width > 0 ? image->sizes[0].width / image->sizes[p].width : 1;
    // 4:2:0 chroma rows: a pair of rows each, and one for an odd last row.
    const bool halfRows = image->sizes[p].height > 0 && image->sizes[p].height < image->sizes[0].height;
    const int32_t rows = halfRows ? Chroma420RowsOf(r0.y, r0.height, image->sizes[0].height) : r0.height;
    image->rects[p] = {r0.x / sx, halfRows ? r0.y / 2 : r0.y, r0.width / sx, rows};
  }
}

PlanarImage FieldView(const PlanarImage& image, int32_t lumaField, int32_t chromaField, bool interlacedChroma) {
  PlanarImage view = image;
  const int32_t planes = image.kind == kPlanarImagePlanes ? 3 : 1;
  // Even heights keep the halved rectangles they always had.
  const bool oddHeight = (image.sizes[0].height & 1) != 0;
  for (int p = 0; p < planes; ++p) {
    const int32_t field = p == 0 ? lumaField : chromaField;
    if (field < 0) continue;
    // An odd count of interlaced 4:2:0 chroma rows (of an even height)
    // alternates fields like an odd luma height: the field of rows 0, 2,
    // 4 ... holds the extra row.
    const bool oddRows = oddHeight || (interlacedChroma && (image.sizes[p].height & 1) != 0);
    view.planes[p] = image.planes[p] + static_cast<ptrdiff_t>(field) * image.steps[p];
    view.steps[p] = image.steps[p] * 2;
    view.sizes[p].height = FieldRowCount(image.sizes[p].height, field);
    const ImageRect& r = image.rects[p];
    if (oddRows) {
      // The field's own rows of the rectangle, the last row of the field
      // of rows 0, 2, 4 ... included.
      view.rects[p].y = FieldRowCount(r.y, field);
      view.rects[p].height = FieldRowCount(r.y + r.height, field) - view.rects[p].y;
    } else {
      view.rects[p].y = r.y / 2;
      view.rects[p].height = r.height / 2;
    }
    if (view.rects[p].y + view.rects[p].height > view.sizes[p].height)
      view.rects[p].height = view.sizes[p].height - view.rects[p].y;
  }
  return view;
}

bool RectsLeaveBorder(const PlanarImage& image) {
  const int32_t planes = image.kind == kPlanarImagePlanes ? 3 : 1;
  for (int p = 0; p < planes; ++p) {
    const ImageRect& r = image.rects[p];
    if (r.x != 0 || r.y != 0 || r.width != image.sizes[p].width || r.height != image.sizes[p].height) return true;
  }
  return false;
}

namespace {

// The writers that go through a packed 4:2:2 temporary (planes to YUY2,
// then YUY2 to the target) take their rows a few at a time: each strip's
// temporary rows are written and read while they are still in cache, and
// a band's strips reuse the temporary rows at the band's start. Every row
// is independent, so the bytes are those of the two whole passes.
struct TwoPassRows {
  const uint8_t* planes[3];
  const int32_t* steps;
  uint8_t* target;
  int32_t step;
  uint8_t* temporary;
  int32_t width;
  bool rgb32;
};

constexpr int32_t kTwoPassStripRows = 8;

int32_t WriteTwoPassRows(void* context, int32_t firstRow, int32_t endRow, int32_t) {
  const auto* w = static_cast<const TwoPassRows*>(context);
  const int32_t tempStep = w->width * 2;
  uint8_t* temp = w->temporary + static_cast<ptrdiff_t>(firstRow) * tempStep;
  for (int32_t y = firstRow; y < endRow; y += kTwoPassStripRows) {
    const int32_t rows = endRow - y < kTwoPassStripRows ? endRow - y : kTwoPassStripRows;
    const uint8_t* planes[3];
    for (int i = 0; i < 3; ++i) planes[i] = w->planes[i] + static_cast<ptrdiff_t>(y) * w->steps[i];
    uint8_t* to = w->target + static_cast<ptrdiff_t>(y) * w->step;
    const PrimitiveStatus s = ConvertPlanar422ToYuy2(planes, w->steps, temp, tempStep, w->width, rows);
    if (s < 0) return s;
    const PrimitiveStatus t = w->rgb32 ? ConvertYuy2ToRgb32(temp, tempStep, to, w->step, w->width, rows, 255)
                                       : SwapUyvyToYuy2(temp, tempStep, to, w->step, w->width, rows);
    if (t < 0) return t;
  }
  return 0;
}

// Both passes over rows [0, h), in two bands when a helper is given.
HRESULT WriteTwoPass(const PlanarImage& im, uint8_t* target, int32_t step, uint8_t* temporary, bool rgb32,
                     PlaneHelper* helper) {
  const int32_t w = im.sizes[0].width, h = im.sizes[0].height;
  const uint8_t* const planes[3] = {im.planes[0], im.planes[1], im.planes[2]};
  const int32_t tempStep = w * 2;
  if (w < 1 || h < 1 || (w & 1)) {
    // Nothing to cut into strips, or an odd width, whose packed rows run a
    // pair past the temporary's row step into the next row (written over
    // by it before the second pass reads): the passes as they are.
    const PrimitiveStatus s = ConvertPlanar422ToYuy2(planes, im.steps, temporary, tempStep, w, h);
    return Checked(s < 0   ? s
                   : rgb32 ? ConvertYuy2ToRgb32(temporary, tempStep, target, step, w, h, 255)
                           : SwapUyvyToYuy2(temporary, tempStep, target, step, w, h));
  }
  TwoPassRows rows{{planes[0], planes[1], planes[2]}, im.steps, target, step, temporary, w, rgb32};
  const int64_t bytes = static_cast<int64_t>(w) * h;
  return Checked(RunRowBands(helper, WriteTwoPassRows, &rows, h, bytes));
}

// 4:2:0 of an odd row count into as many rows that carry chroma on every
// row (4:2:2 planes): the source with a chroma row per luma row, display row
// y taking chroma row y / 2 (the last one for the last row, grey for a
// picture without one), as on the placed path; a resize of h / 2 chroma rows
// onto h would take a neighbour for some rows. Anything else, an even row
// count, scaled rows or a field (whose rows are every other one of its
// picture's, the chroma rows pairing with them differently), is the source
// as it is. `chroma` holds the rows.
PlanarImage ChromaOnEveryRow(const PlanarImage& source, const PlanarImage& target, bool oneField,
                             std::vector<uint8_t>& chroma) {
  const int32_t lumaRows = source.sizes[0].height, chromaRows = source.sizes[1].height;
  PlanarImage rowsKept = source;
  const bool everyRow =
      target.sizes[1].height == target.sizes[0].height && target.rects[1].height == target.rects[0].height;
  if (oneField || !everyRow || source.rects[0].height != target.rects[0].height || chromaRows >= lumaRows ||
      lumaRows == 2 * chromaRows)
    return rowsKept;
  const int32_t cw = source.sizes[1].width;
  chroma.resize(2 * static_cast<size_t>(cw) * static_cast<size_t>(lumaRows));
  for (int p = 1; p < 3; ++p) {
    uint8_t* plane = chroma.data() + static_cast<ptrdiff_t>(p - 1) * cw * lumaRows;
    for (int32_t y = 0; y < lumaRows; ++y) {
      uint8_t* row = plane + static_cast<ptrdiff_t>(y) * cw;
      const int32_t c = std::min(y / 2, chromaRows - 1);
      if (c < 0)
        std::memset(row, 128, static_cast<size_t>(cw));
      else
        std::memcpy(row, source.planes[p] + static_cast<ptrdiff_t>(c) * source.steps[p], static_cast<size_t>(cw));
    }
    rowsKept.planes[p] = plane;
    rowsKept.steps[p] = cw;
    rowsKept.sizes[p] = {cw, lumaRows};
    rowsKept.rects[p] = {source.rects[p].x, source.rects[0].y, source.rects[p].width, source.rects[0].height};
  }
  return rowsKept;
}

}  // namespace

HRESULT WritePlanarImage(const PlanarImage& im, uint8_t* target, eZTCC fcc, int32_t step, uint8_t* temporary,
                         PlaneHelper* helper) {
  if (!target) return E_POINTER;
  const int32_t w = im.sizes[0].width, h = im.sizes[0].height;
  const uint8_t* const planes[3] = {im.planes[0], im.planes[1], im.planes[2]};
  switch (fcc) {
    case eZTCC_YUY2:
      return Checked(ConvertPlanar422ToYuy2(planes, im.steps, target, step, w, h));
    case eZTCC_UYVY:
    case eZTCC_HDYC:
      if (!temporary) return E_OUTOFMEMORY;
      return WriteTwoPass(im, target, step, temporary, false, helper);
    case eZTCC_YVYU:
      return Checked(ConvertPlanar422ToYuy2Yv16(planes, im.steps, target, step, w, h));
    case eZTCC_RGB24:
      return Checked(ConvertPlanar422ToRgb24(planes, im.steps, target, step, w, h));
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      if (!temporary) return E_OUTOFMEMORY;
      return WriteTwoPass(im, target, step, temporary, true, helper);
    case eZTCC_NV12: {
      PrimitiveStatus s = 0;
      if (w >= 2 && h >= 2)
        s = ConvertPlanar420ToNv12(planes, im.steps, target, step, target + static_cast<ptrdiff_t>(step) * h, step, w,
                                   h);
      if (s < 0) return Checked(s);
      // The routine moves whole sample pairs: the luma of an odd last row
      // or column (all of a one-row or one-column picture) is copied here,
      // never left as the target held it.
      const int32_t pairedRows = w >= 2 ? (h & ~1) : 0;
      if (w & 1)
        for (int32_t r = 0; r < pairedRows; ++r)
          target[static_cast<ptrdiff_t>(step) * r + w - 1] = planes[0][static_cast<ptrdiff_t>(im.steps[0]) * r + w - 1];
      for (int32_t r = pairedRows; r < h; ++r)
        std::memcpy(target + static_cast<ptrdiff_t>(step) * r, planes[0] + static_cast<ptrdiff_t>(im.steps[0]) * r,
                    static_cast<size_t>(w));
      // An odd last row's chroma row of its own, interleaved here; a field
      // that holds none takes the one before (grey without any).
      const int32_t c = h / 2;
      uint8_t* pairs = target + static_cast<ptrdiff_t>(step) * (h + c);
      if ((h & 1) && c < im.sizes[1].height) {
        const uint8_t* u = planes[1] + static_cast<ptrdiff_t>(im.steps[1]) * c;
        const uint8_t* v = planes[2] + static_cast<ptrdiff_t>(im.steps[2]) * c;
        for (int32_t x = 0; x < std::min(w / 2, im.sizes[1].width); ++x) {
          pairs[2 * x] = u[x];
          pairs[2 * x + 1] = v[x];
        }
      } else if (h & 1) {
        if (c > 0)
          std::memcpy(pairs, pairs - step, static_cast<size_t>(w / 2) * 2);
        else
          std::memset(pairs, 128, static_cast<size_t>(w / 2) * 2);
      }
      return S_OK;
    }
    case eZTCC_I420:
    case eZTCC_YV12: {
      // The target's planes as a picture of h rows; a field's image may
      // hold a chroma row fewer, whose place takes the row before.
      const int32_t cs = step / 2, rows = Chroma420Rows(h), cw = im.sizes[1].width;
      const int32_t ch = std::min(im.sizes[1].height, rows);
      uint8_t* second = target + static_cast<ptrdiff_t>(step) * h;
      uint8_t* third = second + static_cast<ptrdiff_t>(cs) * rows;
      uint8_t* u = fcc == eZTCC_I420 ? second : third;
      uint8_t* v = fcc == eZTCC_I420 ? third : second;
      PrimitiveStatus s = CopyImage8(planes[0], im.steps[0], target, step, w, h);
      if (s >= 0 && cw > 0 && ch > 0) s = CopyImage8(planes[1], im.steps[1], u, cs, cw, ch);
      if (s >= 0 && cw > 0 && ch > 0) s = CopyImage8(planes[2], im.steps[2], v, cs, cw, ch);
      for (int32_t r = ch; s >= 0 && cw > 0 && r < rows; ++r)
        for (uint8_t* plane : {u, v}) {
          uint8_t* row = plane + static_cast<ptrdiff_t>(cs) * r;
          if (r > 0)
            std::memcpy(row, row - cs, static_cast<size_t>(cw));
          else
            std::memset(row, 128, static_cast<size_t>(cw));
        }
      return Checked(s);
    }
    default:
      return kNoConversionRouteHr;
  }
}

HRESULT ResizePlanarImage(const PlanarImage& source, const PlanarImage& target, int32_t lumaMode, int32_t chromaMode,
                          CHeapBlob& block, PlaneHelper* helper, bool oneField) {
  const bool srcRgb = source.kind == kPlanarImageRgb24 || source.kind == kPlanarImageRgb32;
  const bool dstRgb = target.kind == kPlanarImageRgb24 || target.kind == kPlanarImageRgb32;
  if (srcRgb && dstRgb) return ResizePackedRgb(source, target, lumaMode, block);
  if (source.kind == kPlanarImagePlanes && target.kind == kPlanarImagePlanes) {
    std::vector<uint8_t> chroma;
    return ResizePlanes(ChromaOnEveryRow(source, target, oneField, chroma), target, lumaMode, chromaMode, helper);
  }
  if (source.kind != kPlanarImagePlanes || !dstRgb) return E_UNEXPECTED;
  // Planes into RGB: a 4:2:2 twin of the target, then the packed writer.
  const int32_t w = target.sizes[0].width, h = target.sizes[0].height;
  // A target field without rows (of a one-row picture) takes nothing.
  if (w < 1 || h < 1) return S_OK;
  const int64_t twinBytes = 2 * static_cast<int64_t>(w) * h;
  if (twinBytes * 2 > 0x7FFFFFFF) return E_OUTOFMEMORY;
  HRESULT hr = ConvertBlobAlloc(block, static_cast<uint32_t>(twinBytes * 2));
  if (FAILED(hr)) return hr;
  K_VID_PROPS uyvy{};
  uyvy.fccType = eZTCC_UYVY;
  uyvy.nWidth = w;
  uyvy.nHeight = h;
  PlanarImage twin;
  hr = InitPlanarImage(&twin, nullptr, uyvy, block.m_pData);
  if (FAILED(hr)) return hr;
  twin.rects[0] = target.rects[0];
  for (int p = 1; p < 3; ++p) {
    const ImageRect& r = target.rects[0];
    twin.rects[p] = {r.x / 2, r.y, r.width / 2, r.height};
  }
  std::vector<uint8_t> chroma;
  hr = ResizePlanes(ChromaOnEveryRow(source, twin, oneField, chroma), twin, lumaMode, chromaMode, helper);
  if (FAILED(hr)) return hr;
  return WritePlanarImage(twin, target.planes[0], static_cast<eZTCC>(target.fccType), target.steps[0],
                          block.m_pData + twinBytes, helper);
}
