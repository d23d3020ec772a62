/*
 * Describes a picture held in one buffer as up to three planes with their own row steps, and cuts,
 * copies or blackens pictures through that description. PlanarPlanesOf or PackedRgbPlaneOf builds
 * the description, PlanesView may narrow it, and CopyPlanes and FillPlanesBlackAbove then work row
 * by row on the result. The descriptions point into the caller's buffer and own nothing, so they
 * are usable only while that buffer lives.
 */
#include "convert/picture_planes.h"

#include <cstring>

#include "convert/conversion_status.h"
#include "core/media/video_format.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

bool PlanarPlanesOf(uint8_t* picture, const K_VID_PROPS& props, PicturePlanes* out) {
  K_VID_PROPS p = props;
  CompleteVideoProps(&p, false);
  const eZTCC fcc = p.fccType;
  // The caller's row step wins and the completed one only stands in for zero; dropping the sign
  // makes planar rows run top-down from the buffer's start.
  const ptrdiff_t r = Abs(props.nRowBytes ? props.nRowBytes : p.nRowBytes);
  // The record's own width: a turned 4:2:x picture may end in half a pair.
  const int32_t w = props.nWidth ? props.nWidth : p.nWidth, h = Abs(p.nHeight);
  if (!out || w < 1 || h < 1 || r < w) return false;
  PicturePlanes planes{};
  planes.planes[0] = {picture, r, w, h, 1};
  uint8_t* chroma = picture + r * h;
  // An odd last row has a chroma row of its own.
  const int32_t ch = Chroma420Rows(h);
  // Chroma planes are listed in stored order, with no swap between I420 and YV12. A 6 by 5 I420
  // picture with step 8 has 3 chroma rows, so its chroma planes start at bytes 40 and 52.
  switch (static_cast<int32_t>(fcc)) {
    case eZTCC_I420:
    case eZTCC_YV12:
      planes.count = 3;
      planes.xShift = planes.yShift = 1;
      planes.planes[1] = {chroma, r / 2, w / 2, ch, 1};
      planes.planes[2] = {chroma + (r / 2) * ch, r / 2, w / 2, ch, 1};
      break;
    case eZTCC_NV12:
      // Cb and Cr side by side: one plane of 2-byte elements.
      planes.count = 2;
      planes.xShift = planes.yShift = 1;
      planes.planes[1] = {chroma, r, w / 2, ch, 2};
      break;
    case eZTCC_Y422:
      planes.count = 3;
      planes.xShift = 1;
      planes.planes[1] = {chroma, r / 2, w / 2, h, 1};
      planes.planes[2] = {chroma + (r / 2) * h, r / 2, w / 2, h, 1};
      break;
    case eZTCC_Y444:
      planes.count = 3;
      planes.planes[1] = {chroma, r, w, h, 1};
      planes.planes[2] = {chroma + r * h, r, w, h, 1};
      break;
    default:
      return false;
  }
  *out = planes;
  return true;
}

bool PackedRgbPlaneOf(uint8_t* picture, const K_VID_PROPS& props, PicturePlanes* out) {
  K_VID_PROPS p = props;
  CompleteVideoProps(&p, false);
  int32_t bytes = 0;
  switch (static_cast<int32_t>(p.fccType)) {
    case eZTCC_RGB8:
      bytes = 1;
      break;
    case eZTCC_RGB565:
    case eZTCC_RGB555:
      bytes = 2;
      break;
    case eZTCC_RGB24:
      bytes = 3;
      break;
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
    case eZTCC_r210:
      bytes = 4;
      break;
    default:
      return false;
  }
  const ptrdiff_t r = Abs(props.nRowBytes ? props.nRowBytes : p.nRowBytes);
  const int32_t w = p.nWidth, h = Abs(p.nHeight);
  if (!out || w < 1 || h < 1 || r < static_cast<ptrdiff_t>(w) * bytes) return false;
  PicturePlanes planes{};
  planes.count = 1;
  // Bottom-up storage starts at the last stored row and steps backwards: with 4 rows of 12 bytes,
  // the top display row is at byte 36.
  planes.planes[0] =
      IsBottomUpProps(p) ? PicturePlane{picture + r * (h - 1), -r, w, h, bytes} : PicturePlane{picture, r, w, h, bytes};
  *out = planes;
  return true;
}

PicturePlanes PlanesView(const PicturePlanes& planes, int32_t x, int32_t y, int32_t width, int32_t height) {
  PicturePlanes view = planes;
  for (int32_t i = 0; i < planes.count; ++i) {
    const int32_t sx = i == 0 ? 0 : planes.xShift, sy = i == 0 ? 0 : planes.yShift;
    const PicturePlane& p = planes.planes[i];
    PicturePlane& v = view.planes[i];
    // An odd start rounds down to the chroma sample its pair shares: x = 5 gives column 2, as x =
    // 4 does.
    const int32_t px = Min(x >> sx, p.width), py = Min(y >> sy, p.height);
    v.data = p.data + p.step * py + static_cast<ptrdiff_t>(px) * p.elementBytes;
    v.width = Min(width >> sx, p.width - px);
    // A view down to the odd last luma row keeps the chroma rows to the
    // plane's end: that row has one of its own.
    const int32_t rows = sy ? Chroma420RowsOf(y, height, planes.planes[0].height) : height;
    v.height = Min(rows, p.height - py);
  }
  return view;
}

void CopyPlanes(const PicturePlanes& from, const PicturePlanes& to) {
  const int32_t count = Min(from.count, to.count);
  for (int32_t i = 0; i < count; ++i) {
    const PicturePlane& a = from.planes[i];
    const PicturePlane& b = to.planes[i];
    // Planes of unlike element size, such as NV12's paired chroma against a single chroma plane,
    // are left uncopied.
    if (a.elementBytes != b.elementBytes) continue;
    const size_t bytes = static_cast<size_t>(Min(a.width, b.width)) * a.elementBytes;
    const int32_t rows = Min(a.height, b.height);
    for (int32_t y = 0; y < rows; ++y) std::memmove(b.data + b.step * y, a.data + a.step * y, bytes);
  }
}

void FillPlanesBlackAbove(const PicturePlanes& planes, int32_t lumaRows) {
  for (int32_t i = 0; i < planes.count; ++i) {
    const PicturePlane& p = planes.planes[i];
    // Chroma rows round down, so a row shared with the picture below stays untouched: 5 luma rows
    // in 4:2:0 blacken chroma rows 0 and 1, not row 2.
    const int32_t rows = Min(i == 0 ? lumaRows : lumaRows >> planes.yShift, p.height);
    const uint8_t level = i == 0 ? 16 : 128;
    for (int32_t y = 0; y < rows; ++y)
      std::memset(p.data + p.step * y, level, static_cast<size_t>(p.width) * p.elementBytes);
  }
}
