/*
 * Copies a rectangle of one picture into another without scaling, changing between packed RGB,
 * packed 4:2:2 and planar 4:2:0 layouts and between top-down and bottom-up row order.
 * ConvertRgbYuvImage fits the two rectangles, turns geometry into plane pointers and steps,
 * mirrors the rows when the orders differ and then picks a primitive by source and target kind. An
 * odd last row between 4:2:0 and a packed layout is split off to ConvertLast420Row, which calls
 * back in with a two-row picture. The layout helpers agree on plane order and on row steps padded
 * to four bytes; changing one of them means changing the others.
 */
#include "convert/rgb_yuv_image.h"

#include <cstring>
#include <utility>
#include <vector>

#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "convert/resize_context.h"
#include "core/media/video_format.h"
#include "primitives/image/image_operations.h"
#include "primitives/pixel/pixel_conversions.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

int32_t Nearest(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

// Moves the left and right edges inwards to even columns, because two neighbouring pixels share
// their chroma: 3..7 becomes 4..6. A single column such as 3..4 becomes empty. Rows are left
// alone.
void EvenEdges(PictureRect& r) {
  r.left = (r.left + 1) & ~1;
  r.right &= ~1;
}

// Formats with the same byte order share a kind, which keeps the switch in ConvertRgbYuvImage
// small. What differs inside a kind, such as plane order in YV12 or alpha in ARGB32, has to be
// decided from the format code.
enum class Kind { None, Planar420, Yuy2, Uyvy, Yvyu, Rgb32, Rgb24, Rgb8 };

Kind KindOf(eZTCC f) {
  switch (f) {
    case eZTCC_I420:
    case eZTCC_YV12:
      return Kind::Planar420;
    case eZTCC_YUY2:
      return Kind::Yuy2;
    case eZTCC_UYVY:
    case eZTCC_HDYC:
      return Kind::Uyvy;
    case eZTCC_YVYU:
      return Kind::Yvyu;
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      return Kind::Rgb32;
    case eZTCC_RGB24:
      return Kind::Rgb24;
    case eZTCC_RGB8:
      return Kind::Rgb8;
    default:
      return Kind::None;
  }
}

int32_t RowPixels(const PlaneGeometry& g) { return g.nRowPixels ? g.nRowPixels : g.nWidth; }

// Rgb8 doesn't count as RGB here; it has its own rules for row step and row order.
bool IsRgbKind(Kind k) { return k == Kind::Rgb32 || k == Kind::Rgb24; }
bool IsPackedYuvKind(Kind k) { return k == Kind::Yuy2 || k == Kind::Uyvy || k == Kind::Yvyu; }

// Bytes of one row of w pixels of a packed layout.
size_t PackedRowBytes(Kind k, int32_t w) {
  return static_cast<size_t>(w) * (k == Kind::Rgb32 ? 4 : (k == Kind::Rgb24 ? 3 : 2));
}

// Storage row of display row y.
int32_t StorageRow(const PlaneGeometry& g, bool bottomUp, int32_t y) { return bottomUp ? Abs(g.nHeight) - 1 - y : y; }

// The 4:2:0 primitives convert pairs of rows: the last row of an odd
// rectangle between a 4:2:0 and a packed picture is converted from that
// row alone, through two-row pictures of their own in which it is written
// twice. A chroma row of its own exists only inside a taller picture;
// converting from 4:2:0, the picture's last chroma row stands in for a
// missing one, and a picture without chroma rows reads as grey.
HRESULT ConvertLast420Row(ResizeContext* context, const uint8_t* source, uint8_t* target, const PlaneGeometry* sg,
                          const PlaneGeometry* tg, const PictureRect& rs, const PictureRect& rd) {
  const int32_t w = rs.right - rs.left, w2 = w / 2;
  if (w < 1) return S_OK;
  const bool from420 = KindOf(sg->fccType) == Kind::Planar420;
  const PlaneGeometry& planar = from420 ? *sg : *tg;
  const PlaneGeometry& packed = from420 ? *tg : *sg;
  const Kind packedKind = KindOf(packed.fccType);
  // Two-row pictures: the packed one top-down.
  const PlaneGeometry twoPacked{packed.fccType, w, IsRgbKind(packedKind) ? -2 : 2, 0};
  // Two rows are the smallest picture with a complete pair, and so with a chroma row to read or
  // write.
  const PlaneGeometry twoPlanar{planar.fccType, w, 2, 0};
  std::vector<uint8_t> packedRows(PlaneImageBytes(&twoPacked), 0), planarRows(PlaneImageBytes(&twoPlanar), 0);
  int64_t po[3] = {0, 0, 0}, qo[3] = {0, 0, 0};
  int32_t ps[3] = {0, 0, 0}, qs[3] = {0, 0, 0};
  // Has to start as false: GetPlaneLayout sets it for a bottom-up picture and otherwise leaves it
  // as it was.
  bool packedUp = false, ignored = false;
  if (!GetPlaneLayout(&packed, po, ps, &packedUp) || !GetPlaneLayout(&twoPlanar, qo, qs, &ignored)) return E_INVALIDARG;
  int64_t pl[3] = {0, 0, 0};
  int32_t pls[3] = {0, 0, 0};
  if (!GetPlaneLayout(&planar, pl, pls, &ignored)) return E_INVALIDARG;
  const PictureRect& packedRect = from420 ? rd : rs;
  const PictureRect& planarRect = from420 ? rs : rd;
  // In a bottom-up picture of 5 rows the display row 4 is stored as row 0.
  const int32_t packedRow = StorageRow(packed, packedUp, packedRect.bottom - 1);
  const int32_t planarRow = planarRect.bottom - 1;
  const int32_t chromaRows = Chroma420Rows(planar.nHeight);
  // Chroma is addressed separately from luma because this row may not exist in the picture; the
  // two directions treat that case differently below.
  int32_t chromaRow = planarRow / 2;
  int64_t pp[3], pq[3];
  if (!GetPixelOffsets(&packed, packedRect.left, packedRow, pp) ||
      !GetPixelOffsets(&planar, planarRect.left, planarRow, pq))
    return E_FAIL;
  // Pixel bytes only. The step of the two-row buffer can be larger: 6 pixels of RGB24 are 18 bytes
  // in a step of 20.
  const size_t rowBytes = PackedRowBytes(packedKind, w);
  uint8_t* packedBase = from420 ? target : const_cast<uint8_t*>(source);
  uint8_t* planarBase = from420 ? const_cast<uint8_t*>(source) : target;
  uint8_t* packedAt = packedBase + po[0] + pp[0];
  const int32_t twoStep = static_cast<int32_t>(PlaneRowBytes(&twoPacked));
  if (!from420) {
    // With both rows equal, the chroma comes from this row alone, whichever row of the pair the
    // primitive samples.
    for (int r = 0; r < 2; ++r) std::memcpy(packedRows.data() + r * twoStep, packedAt, rowBytes);
    // The height of two is even, so the nested call takes the normal path and doesn't return to
    // this function. It locks the context again on the same thread, which the recursive lock
    // allows.
    HRESULT hr =
        ConvertRgbYuvImage(context, packedRows.data(), planarRows.data(), &twoPacked, &twoPlanar, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    // The second luma row is a duplicate and is dropped; writing it would touch a row outside the
    // rectangle.
    std::memcpy(planarBase + pl[0] + pq[0], planarRows.data() + qo[0], static_cast<size_t>(w));
    // A picture without this chroma row gets luma only, since a write there would land beyond the
    // plane.
    if (chromaRow < chromaRows && w2 > 0) {
      for (int i = 1; i < 3; ++i) {
        const int64_t at = static_cast<int64_t>(chromaRow) * pls[i] + planarRect.left / 2;
        std::memcpy(planarBase + pl[i] + at, planarRows.data() + qo[i], static_cast<size_t>(w2));
      }
    }
    return S_OK;
  }
  for (int r = 0; r < 2; ++r)
    std::memcpy(planarRows.data() + qo[0] + r * qs[0], planarBase + pl[0] + pq[0], static_cast<size_t>(w));
  if (chromaRow >= chromaRows) chromaRow = chromaRows - 1;
  for (int i = 1; i < 3; ++i) {
    if (w2 < 1) break;
    // With no chroma rows the clamp above gives -1; 128 is the neutral value for both chroma
    // planes.
    if (chromaRow < 0) {
      std::memset(planarRows.data() + qo[i], 128, static_cast<size_t>(w2));
    } else {
      const int64_t at = static_cast<int64_t>(chromaRow) * pls[i] + planarRect.left / 2;
      std::memcpy(planarRows.data() + qo[i], planarBase + pl[i] + at, static_cast<size_t>(w2));
    }
  }
  HRESULT hr =
      ConvertRgbYuvImage(context, planarRows.data(), packedRows.data(), &twoPlanar, &twoPacked, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  // One of the two equal rows goes out, without its padding, so pixels beside the rectangle keep
  // their values.
  std::memcpy(packedAt, packedRows.data(), rowBytes);
  return S_OK;
}

}  // namespace

// Clips both rectangles to their pictures while keeping them matched: what is cut from one side is
// cut from the other, converted by the scale factors. The results are stored for S_FALSE as well,
// but not when E_INVALIDARG is returned.
HRESULT FitConversionRects(const PlaneGeometry* sg, const PlaneGeometry* tg, PictureRect* sourceRectOut,
                           PictureRect* targetRectOut, bool scaling, const PictureRect* sourceRect,
                           const PictureRect* targetRect) {
  if (!sg || !tg) return E_INVALIDARG;
  PictureRect rs = sourceRect ? *sourceRect : PictureRect{0, 0, sg->nWidth, Abs(sg->nHeight)};
  PictureRect rd = targetRect ? *targetRect : PictureRect{0, 0, tg->nWidth, Abs(tg->nHeight)};
  if (rs.left >= rs.right || rs.top >= rs.bottom || rd.left >= rd.right || rd.top >= rd.bottom) return E_INVALIDARG;
  const bool bothRgb = IsRgbFourCC(sg->fccType) && IsRgbFourCC(tg->fccType);
  // Between two RGB formats any column will do; as soon as one side isn't RGB, both rectangles go
  // to even columns so that they stay aligned.
  if (!bothRgb) {
    EvenEdges(rs);
    EvenEdges(rd);
  }
  // Target pixels per source pixel, taken before clipping so that the cuts below don't change the
  // scale.
  double fx = 1.0, fy = 1.0;
  if (scaling) {
    fx = static_cast<double>(rd.right - rd.left) / (rs.right - rs.left);
    fy = static_cast<double>(rd.bottom - rd.top) / (rs.bottom - rs.top);
  } else {
    // Without scaling both take the smaller width and height and keep their own top left corner.
    const int32_t w = std::min(rs.right - rs.left, rd.right - rd.left);
    const int32_t h = std::min(rs.bottom - rs.top, rd.bottom - rd.top);
    rs.right = rs.left + w;
    rd.right = rd.left + w;
    rs.bottom = rs.top + h;
    rd.bottom = rd.top + h;
  }
  // With fy = 2 a source top of -10 moves the target top down by 20. Each correction moves an edge
  // inwards, so a later one can't push an edge back outside its picture.
  if (rs.top < 0) {
    rd.top -= Nearest(rs.top * fy);
    rs.top = 0;
  }
  // The opposite direction divides: with fy = 2 a target top of -10 moves the source top down by
  // 5.
  if (rd.top < 0) {
    rs.top -= Nearest(rd.top / fy);
    rd.top = 0;
  }
  if (rs.left < 0) {
    rd.left -= Nearest(rs.left * fx);
    rs.left = 0;
  }
  if (rd.left < 0) {
    rs.left -= Nearest(rd.left / fx);
    rd.left = 0;
  }
  // Right and bottom edges work on the excess: 8 source columns too many at fx = 0.5 take 4
  // columns off the target.
  if (rs.right - sg->nWidth > 0) {
    rd.right -= Nearest((rs.right - sg->nWidth) * fx);
    rs.right = sg->nWidth;
  }
  if (rd.right - tg->nWidth > 0) {
    rs.right -= Nearest((rd.right - tg->nWidth) / fx);
    rd.right = tg->nWidth;
  }
  if (rs.bottom - Abs(sg->nHeight) > 0) {
    rd.bottom -= Nearest((rs.bottom - Abs(sg->nHeight)) * fy);
    rs.bottom = Abs(sg->nHeight);
  }
  if (rd.bottom - Abs(tg->nHeight) > 0) {
    rs.bottom -= Nearest((rd.bottom - Abs(tg->nHeight)) / fy);
    rd.bottom = Abs(tg->nHeight);
  }
  // Clipping can produce odd columns again: a source left of -2 at fx = 1.5 moves the target left
  // by 3.
  if (!bothRgb) {
    EvenEdges(rs);
    EvenEdges(rd);
  }
  if (sourceRectOut) *sourceRectOut = rs;
  if (targetRectOut) *targetRectOut = rd;
  // A rectangle wholly outside shows up here with an edge beyond its picture: a target of -20..-10
  // has its left set to 0 but its right is still -10.
  if (rs.right < 0 || rs.left >= sg->nWidth || rs.bottom < 0 || rs.top >= Abs(sg->nHeight) || rd.right < 0 ||
      rd.left >= tg->nWidth || rd.bottom < 0 || rd.top >= Abs(tg->nHeight))
    return S_FALSE;
  return S_OK;
}

// Decides whether a geometry can be handled at all; the offset helpers below go through it first.
// The outputs are optional and stay untouched when it returns false.
bool ClassifyPictureLayout(const PlaneGeometry* g, bool* isYuv, bool* isPlanar, int32_t* bitsPerPixel) {
  if (!g) return false;
  const Kind k = KindOf(g->fccType);
  if (k == Kind::None) return false;
  // A pitch of 0 stands for the width; any other pitch has to hold a whole row.
  if (g->nRowPixels != 0 && g->nRowPixels < g->nWidth) return false;
  const bool yuv = k == Kind::Planar420 || k == Kind::Yuy2 || k == Kind::Uyvy || k == Kind::Yvyu;
  // Two pixels share one chroma pair in these layouts, so an odd width or pitch would leave half a
  // pair.
  if (yuv && ((g->nWidth & 1) || (g->nRowPixels & 1))) return false;
  const int32_t bits = k == Kind::Planar420 ? 12 : (yuv ? 16 : (k == Kind::Rgb32 ? 32 : (k == Kind::Rgb24 ? 24 : 8)));
  if (isYuv) *isYuv = yuv;
  if (isPlanar) *isPlanar = k == Kind::Planar420;
  if (bitsPerPixel) *bitsPerPixel = bits;
  return true;
}

// Gives plane starts and row steps in bytes. Packed formats fill entry 0 only and bottomUp is only
// ever set to true, so callers clear the arrays and the flag first.
bool GetPlaneLayout(const PlaneGeometry* g, int64_t* planeOffsets, int32_t* rowSteps, bool* bottomUp) {
  bool yuv = false, planar = false;
  int32_t bits = 0;
  if (!ClassifyPictureLayout(g, &yuv, &planar, &bits)) return false;
  const int64_t p = RowPixels(*g), h = Abs(g->nHeight);
  if (planar) {
    // Each chroma plane holds a row of p / 2 samples for every pair of
    // rows and an odd last one, as a frame lays it out.
    const int64_t luma = p * h, chroma = (p / 2) * Chroma420Rows(g->nHeight);
    // Entry 1 is U and entry 2 is V for both formats, whatever their order in memory. For 8x4
    // pixels luma takes 32 bytes and each chroma plane 8: I420 gives 0, 32, 40 and YV12 gives 0,
    // 40, 32.
    const bool yv12 = g->fccType == eZTCC_YV12;
    planeOffsets[0] = 0;
    planeOffsets[1] = yv12 ? luma + chroma : luma;
    planeOffsets[2] = yv12 ? luma : luma + chroma;
    rowSteps[0] = static_cast<int32_t>(p);
    rowSteps[1] = rowSteps[2] = static_cast<int32_t>(p / 2);
  } else {
    planeOffsets[0] = 0;
    // Packed rows are padded to four bytes: 5 pixels of RGB24 are 15 bytes in a step of 16. RGB8
    // rows aren't padded.
    rowSteps[0] = g->fccType == eZTCC_RGB8 ? static_cast<int32_t>(p) : static_cast<int32_t>((p * bits / 8 + 3) / 4 * 4);
  }
  // RGB8 planes are always top-down.
  if (bottomUp && !yuv && g->fccType != eZTCC_RGB8 && g->nHeight > 0) *bottomUp = true;
  return true;
}

// Byte offsets of a pixel from the start of each plane, to be added to those of GetPlaneLayout.
// Here y is a row as stored, so the caller has already turned a display row round for a bottom-up
// picture.
bool GetPixelOffsets(const PlaneGeometry* g, int32_t x, int32_t y, int64_t* offsets) {
  bool yuv = false, planar = false;
  int32_t bits = 0;
  if (!ClassifyPictureLayout(g, &yuv, &planar, &bits)) return false;
  const int64_t p = RowPixels(*g);
  if (planar) {
    offsets[0] = y * p + x;
    // Four pixels in a square share one sample: x = 6, y = 3 at a pitch of 8 gives luma 30 and
    // chroma 1 * 4 + 3 = 7.
    offsets[1] = offsets[2] = (y / 2) * (p / 2) + x / 2;
  } else if (g->fccType == eZTCC_RGB8) {
    offsets[0] = y * p + x;
    offsets[1] = offsets[2] = 0;
  } else {
    // Has to be the same formula as the row step in GetPlaneLayout, or rows after the first would
    // be addressed wrongly.
    const int64_t step = (p * bits / 8 + 3) / 4 * 4;
    offsets[0] = y * step + static_cast<int64_t>(x) * bits / 8;
    offsets[1] = offsets[2] = 0;
  }
  return true;
}

// Turns U Y0 V Y1 into Y0 V Y1 U by moving each byte one place down and the first to the end. All
// four bytes are read before any is written, so a row can be rotated in place. A rest of fewer
// than four bytes is left alone.
void RotateUyvyToYvyuRow(const uint8_t* s, uint8_t* t, int32_t byteCount) {
  for (int32_t i = 0; i + 4 <= byteCount; i += 4) {
    const uint8_t b0 = s[i], b1 = s[i + 1], b2 = s[i + 2], b3 = s[i + 3];
    t[i] = b1;
    t[i + 1] = b2;
    t[i + 2] = b3;
    t[i + 3] = b0;
  }
}

// The inverse rotation: Y0 V Y1 U becomes U Y0 V Y1, again reading the whole group before writing.
void RotateYvyuToUyvyRow(const uint8_t* s, uint8_t* t, int32_t byteCount) {
  for (int32_t i = 0; i + 4 <= byteCount; i += 4) {
    const uint8_t b0 = s[i], b1 = s[i + 1], b2 = s[i + 2], b3 = s[i + 3];
    t[i] = b3;
    t[i + 1] = b0;
    t[i + 2] = b1;
    t[i + 3] = b2;
  }
}

void RotateUyvyToYvyuRows(const uint8_t* s, uint8_t* t, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t sourceStep, int32_t targetStep) {
  // The pixel bytes of each row are rotated and the padding up to the step isn't touched; the
  // offset is widened first so that large pictures don't overflow it.
  for (int32_t r = 0; r < height; ++r)
    RotateUyvyToYvyuRow(s + static_cast<ptrdiff_t>(r) * sourceStep, t + static_cast<ptrdiff_t>(r) * targetStep,
                        width * bytesPerPixel);
}

void RotateYvyuToUyvyRows(const uint8_t* s, uint8_t* t, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t sourceStep, int32_t targetStep) {
  for (int32_t r = 0; r < height; ++r)
    RotateYvyuToUyvyRow(s + static_cast<ptrdiff_t>(r) * sourceStep, t + static_cast<ptrdiff_t>(r) * targetStep,
                        width * bytesPerPixel);
}

// Works in storage order: rectangles are given in display rows, translated once into stored rows,
// and a mirror pass is added when just one side is bottom-up. The body runs inside RunGuarded
// because its temporary buffers can throw.
HRESULT ConvertRgbYuvImage(ResizeContext* context, const uint8_t* source, uint8_t* target, const PlaneGeometry* sg,
                           const PlaneGeometry* tg, const PictureRect* sourceRect, const PictureRect* targetRect) {
  if (!context || !sg || !tg || !source || !target) return E_INVALIDARG;
  return RunGuarded([&]() -> HRESULT {
    // Held for the whole conversion, including the nested calls for an odd height.
    CriticalSectionLock guard(context->lock);
    PictureRect rs{}, rd{};
    HRESULT hr = FitConversionRects(sg, tg, &rs, &rd, false, sourceRect, targetRect);
    // S_FALSE leaves here too: nothing overlaps, so nothing is written.
    if (hr != S_OK) return hr;
    const int32_t w = rs.right - rs.left, h = rs.bottom - rs.top, w2 = w / 2, h2 = h / 2;
    int64_t so[3] = {0, 0, 0}, to[3] = {0, 0, 0};
    int32_t ss[3] = {0, 0, 0}, ts[3] = {0, 0, 0};
    bool sUp = false, tUp = false;
    if (!GetPlaneLayout(sg, so, ss, &sUp) || !GetPlaneLayout(tg, to, ts, &tUp)) return E_INVALIDARG;
    const Kind sk = KindOf(sg->fccType), tk = KindOf(tg->fccType);
    // 8-bit RGB has no colour model to convert to or from: only its own
    // rows are copied.
    if ((sk == Kind::Rgb8) != (tk == Kind::Rgb8)) return kNoConversionRouteHr;
    const bool packedSide = IsRgbKind(sk) || IsPackedYuvKind(sk) || IsRgbKind(tk) || IsPackedYuvKind(tk);
    // A rectangle of 5 rows is converted as 4 rows and then 1. Between two 4:2:0 pictures no split
    // is needed, because their planes are copied one by one.
    if ((h & 1) && packedSide && (sk == Kind::Planar420) != (tk == Kind::Planar420)) {
      // The pairs of rows first, then the last row alone.
      if (h > 1) {
        const PictureRect top{rs.left, rs.top, rs.right, rs.bottom - 1};
        const PictureRect topTarget{rd.left, rd.top, rd.right, rd.bottom - 1};
        // The height is even now, so this call passes the split and does the actual conversion.
        hr = ConvertRgbYuvImage(context, source, target, sg, tg, &top, &topTarget);
        if (FAILED(hr)) return hr;
      }
      return ConvertLast420Row(context, source, target, sg, tg, rs, rd);
    }
    int64_t sp[3], tp[3];
    // The first stored row of a bottom-up rectangle is its last display row: rows 10..30 of a
    // picture of 100 rows start at stored row 70.
    if (!GetPixelOffsets(sg, rs.left, sUp ? Abs(sg->nHeight) - rs.bottom : rs.top, sp) ||
        !GetPixelOffsets(tg, rd.left, tUp ? Abs(tg->nHeight) - rd.bottom : rd.top, tp))
      return E_FAIL;
    const uint8_t* sPlane[3];
    uint8_t* tPlane[3];
    for (int i = 0; i < 3; ++i) {
      sPlane[i] = source + so[i] + sp[i];
      tPlane[i] = target + to[i] + tp[i];
    }

    std::vector<uint8_t> flipped;
    // When both sides have the same order, stored rows match one to one even if both are
    // bottom-up, so only a difference needs a mirror pass.
    if (sUp != tUp) {
      const bool sameLayout =
          sg->fccType == tg->fccType || (sk == Kind::Rgb32 && tk == Kind::Rgb32 && sg->fccType == tg->fccType);
      uint8_t* out[3];
      int32_t outStep[3];
      // With equal formats the mirror pass is the whole job and writes straight into the target;
      // otherwise it goes to a buffer that the conversion then reads.
      if (sameLayout) {
        for (int i = 0; i < 3; ++i) {
          out[i] = tPlane[i];
          outStep[i] = ts[i];
        }
      } else {
        // Sized for the whole source picture, not the rectangle, so that the source's offsets and
        // steps stay valid in it.
        flipped.resize(PlaneImageBytes(sg));
        for (int i = 0; i < 3; ++i) {
          out[i] = flipped.data() + so[i] + sp[i];
          outStep[i] = ss[i];
        }
      }
      PrimitiveStatus st = 0;
      if (h == 1) {
        // One row reads the same in either order.
        // A 4:2:0 row is its luma alone: its pictures have no chroma row.
        const size_t bytes = sk == Kind::Planar420 ? static_cast<size_t>(w) : PackedRowBytes(sk, w);
        std::memmove(out[0], sPlane[0], bytes);
      } else if (sk == Kind::Rgb32) {
        st = MirrorImage32(sPlane[0], ss[0], out[0], outStep[0], w, h, 0);
      } else if (sk == Kind::Rgb24) {
        st = MirrorImage24(sPlane[0], ss[0], out[0], outStep[0], w, h, 0);
      } else if (sk == Kind::Planar420) {
        st = MirrorImage8(sPlane[0], ss[0], out[0], outStep[0], w, h, 0);
        // Chroma has half the rows, so 2 or 3 luma rows leave a single chroma row, which is copied
        // rather than mirrored.
        for (int i = 1; i < 3 && st >= 0 && h2 > 0; ++i) {
          if (h2 > 1)
            st = MirrorImage8(sPlane[i], ss[i], out[i], outStep[i], w2, h2, 0);
          else
            std::memmove(out[i], sPlane[i], static_cast<size_t>(w2));
        }
      } else {
        st = MirrorImage16(sPlane[0], ss[0], out[0], outStep[0], w, h, 0);
      }
      if (st < 0) return E_FAIL;
      if (sameLayout) return S_OK;
      // From here on the mirrored copy takes the place of the source; its steps are the same, so
      // ss still applies.
      for (int i = 0; i < 3; ++i) sPlane[i] = out[i];
    } else if (source == target) {
      return S_OK;
    }

    const uint8_t* S = sPlane[0];
    uint8_t* T = tPlane[0];
    const int32_t sStep = ss[0], tStep = ts[0];
    // Planes by role, with U and V exchanged for the primitives that read U from plane 2.
    const uint8_t* sRoles[3] = {sPlane[0], sPlane[1], sPlane[2]};
    const uint8_t* sSwapped[3] = {sPlane[0], sPlane[2], sPlane[1]};
    const int32_t sSwappedSteps[3] = {ss[0], ss[2], ss[1]};
    PrimitiveStatus st = 0;
    std::vector<uint8_t> temp;
    // Holds the rectangle's rows at the source step, for a first pass that keeps the source's
    // bytes per pixel.
    auto tempA = [&]() -> uint8_t* {
      temp.assign(static_cast<size_t>(h) * Abs(sStep), 0);
      return temp.data();
    };
    // Holds an intermediate picture at the target step. Both helpers share one vector, so a
    // conversion can use just one of them, once.
    auto tempB = [&]() -> uint8_t* {
      temp.assign(PlaneImageBytes(tg), 0);
      return temp.data();
    };
    switch (sk) {
      case Kind::Rgb8:
        st = CopyImage8(S, sStep, T, tStep, w, h);
        break;
      case Kind::Planar420:
        switch (tk) {
          case Kind::Planar420: {
            // An odd last row of rows that start on a pair takes its own chroma row.
            const int32_t c2 = (h & 1) && !(rs.top & 1) && !(rd.top & 1) ? h2 + 1 : h2;
            // Copying by role also exchanges the chroma planes between I420 and YV12, since the
            // pointers already account for their order in memory.
            CopyImage8(sPlane[0], ss[0], tPlane[0], ts[0], w, h);
            CopyImage8(sPlane[1], ss[1], tPlane[1], ts[1], w2, c2);
            st = CopyImage8(sPlane[2], ss[2], tPlane[2], ts[2], w2, c2);
            break;
          }
          case Kind::Yuy2:
            st = ConvertPlanar420ToYuy2(sSwapped, sSwappedSteps, T, tStep, w, h);
            break;
          case Kind::Yvyu:
            // YVYU is YUY2 with U and V exchanged, so the same primitive serves with the planes in
            // the other order.
            st = ConvertPlanar420ToYuy2(sRoles, ss, T, tStep, w, h);
            break;
          case Kind::Uyvy:
            st = ConvertPlanar420ToUyvy(sSwapped, sSwappedSteps, T, tStep, w, h);
            break;
          case Kind::Rgb24:
            st = ConvertPlanar420ToRgb24(sRoles, ss, T, tStep, w, h);
            break;
          case Kind::Rgb32:
            st = ConvertPlanar420ToRgb32(sRoles, ss, T, tStep, w, h, 255);
            break;
          default:
            break;
        }
        break;
      case Kind::Yuy2:
      case Kind::Uyvy:
      case Kind::Yvyu: {
        const bool u = sk == Kind::Uyvy, v = sk == Kind::Yvyu;
        switch (tk) {
          case Kind::Planar420:
            // YVYU carries V where YUY2 carries U, so it needs the variant that stores chroma the
            // other way round to reach the right planes.
            st = u ? ConvertUyvyToPlanar420(S, sStep, tPlane, ts, w, h)
                   : (v ? ConvertYuy2ToPlanar420Yv12(S, sStep, tPlane, ts, w, h)
                        : ConvertYuy2ToPlanar420(S, sStep, tPlane, ts, w, h));
            break;
          case Kind::Yuy2:
            // Going between YUY2 and UYVY exchanges the two bytes of each pair, which is its own
            // inverse; the direction in the primitive's name therefore doesn't matter.
            st = u ? SwapYuy2ToUyvy(S, sStep, T, tStep, w, h)
                   : (v ? SwapYuy2Chroma(S, sStep, T, tStep, w, h) : CopyImage16(S, sStep, T, tStep, w, h));
            break;
          case Kind::Uyvy:
            if (u)
              st = CopyImage16(S, sStep, T, tStep, w, h);
            else if (v)
              RotateYvyuToUyvyRows(S, T, w, h, 2, sStep, tStep);
            else
              st = SwapUyvyToYuy2(S, sStep, T, tStep, w, h);
            break;
          // From UYVY both the byte pairs and the chroma have to change places, which the rotation
          // does in one pass. It reports no status, so st stays 0.
          case Kind::Yvyu:
            if (u)
              RotateUyvyToYvyuRows(S, T, w, h, 2, sStep, tStep);
            else if (v)
              st = CopyImage16(S, sStep, T, tStep, w, h);
            else
              st = SwapYuy2Chroma(S, sStep, T, tStep, w, h);
            break;
          case Kind::Rgb32:
            if (u) {
              st = ConvertUyvyToRgb32(S, sStep, T, tStep, w, h, 255);
            } else if (v) {
              // Two passes: the chroma is exchanged into the buffer to make YUY2, then converted.
              // The buffer uses the source step because both layouts take two bytes a pixel.
              uint8_t* a = tempA();
              SwapYuy2Chroma(S, sStep, a, sStep, w, h);
              st = ConvertYuy2ToRgb32(a, sStep, T, tStep, w, h, 255);
            } else {
              st = ConvertYuy2ToRgb32(S, sStep, T, tStep, w, h, 255);
            }
            break;
          case Kind::Rgb24:
            // UYVY and YVYU are both brought to YUY2 first, so that one primitive makes the RGB24.
            if (u || v) {
              uint8_t* a = tempA();
              if (u)
                SwapYuy2ToUyvy(S, sStep, a, sStep, w, h);
              else
                SwapYuy2Chroma(S, sStep, a, sStep, w, h);
              st = ConvertYuy2ToRgb24(a, sStep, T, tStep, w, h);
            } else {
              st = ConvertYuy2ToRgb24(S, sStep, T, tStep, w, h);
            }
            break;
          default:
            break;
        }
        break;
      }
      case Kind::Rgb32:
      case Kind::Rgb24: {
        const bool r32 = sk == Kind::Rgb32;
        switch (tk) {
          case Kind::Planar420:
            st = r32 ? ConvertRgb32ToPlanar420(S, sStep, tPlane, ts, w, h)
                     : ConvertRgb24ToPlanar420(S, sStep, tPlane, ts, w, h);
            break;
          case Kind::Yuy2:
            st = r32 ? ConvertRgb32ToYuy2(S, sStep, T, tStep, w, h) : ConvertRgb24ToYuy2(S, sStep, T, tStep, w, h);
            break;
          case Kind::Uyvy:
            if (r32) {
              st = ConvertRgb32ToUyvy(S, sStep, T, tStep, w, h);
            } else {
              // Goes through YUY2 in the buffer and then exchanges the bytes of each pair. YUY2
              // and UYVY rows are equally long, so the target step fits both.
              uint8_t* b = tempB();
              ConvertRgb24ToYuy2(S, sStep, b, tStep, w, h);
              st = SwapUyvyToYuy2(b, tStep, T, tStep, w, h);
            }
            break;
          case Kind::Yvyu: {
            // Both RGB kinds go through YUY2 here, after which only the chroma has to be
            // exchanged.
            uint8_t* b = tempB();
            if (r32)
              ConvertRgb32ToYuy2(S, sStep, b, tStep, w, h);
            else
              ConvertRgb24ToYuy2(S, sStep, b, tStep, w, h);
            st = SwapYuy2Chroma(b, tStep, T, tStep, w, h);
            break;
          }
          case Kind::Rgb32:
            if (r32) {
              st = CopyImage32(S, sStep, T, tStep, w, h);
              // The fourth byte of RGB32 carries no alpha, so it is made opaque for an ARGB32
              // target. The other pairs of 32-bit formats keep the byte as copied.
              if (sg->fccType == eZTCC_RGB32 && tg->fccType == eZTCC_ARGB32) FillChannel32(255, T + 3, tStep, w, h);
            } else {
              st = ConvertRgb24ToRgb32(S, sStep, T, tStep, w, h);
              // The source has no fourth byte, so it is filled for RGB32 and ARGB32 targets alike.
              FillChannel32(255, T + 3, tStep, w, h);
            }
            break;
          case Kind::Rgb24:
            st = r32 ? ConvertRgb32ToRgb24(S, sStep, T, tStep, w, h) : CopyImage24(S, sStep, T, tStep, w, h);
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
    return HResultOfStatus(st);
  });
}
