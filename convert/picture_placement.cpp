#include "convert/picture_placement.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "convert/conversion_status.h"
#include "core/media/video_format.h"

namespace {

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Half away from zero, truncated as the processor does (NaN -> INT32_MIN).
int32_t RoundToInt(double v) { return _mm_cvttsd_si32(_mm_set_sd(v >= 0 ? v + 0.5 : v - 0.5)); }

PictureRect Whole(const K_VID_PROPS& p) { return {0, 0, p.nWidth, Abs(p.nHeight)}; }

void Centre(PictureRect& r, int32_t width, int32_t height, int32_t w, int32_t h) {
  r.left = ((width - w) / 2 + 1) & ~1;
  r.right = width - r.left;
  r.top = ((height - h) / 2 + 1) & ~1;
  r.bottom = height - r.top;
}

}  // namespace

int64_t GcdInt64(int64_t a, int64_t b) {
  if (a == 0 && b == 0) return 1;
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

K_VID_PROPS WithPictureAspect(const K_VID_PROPS& props) {
  K_VID_PROPS p = props;
  if (p.nAspectX > 0 && p.nAspectY > 0) return p;
  p.nAspectX = p.nAspectY = 0;
  // The format it names, else the one its geometry and rate match.
  const eKVideoFormat format = p.eVideoFormat != eKVF_Custom ? p.eVideoFormat : FindVideoFormat(&p, false);
  // Stereo layouts hold two pictures: their table aspect is not the whole's.
  if (format != eKVF_Custom && format != eKVF_Disabled && (format & 0x1600) == 0) {
    const VideoAspect a = VideoFormatAspect(format);
    if (a.nAspectX > 0 && a.nAspectY > 0) {
      p.nAspectX = a.nAspectX;
      p.nAspectY = a.nAspectY;
      return p;
    }
  }
  const int64_t w = p.nWidth, h = Abs(p.nHeight);
  if (w < 1 || h < 1) return p;
  const int64_t g = GcdInt64(w, h);
  if (w / g <= INT16_MAX && h / g <= INT16_MAX) {
    p.nAspectX = static_cast<int16_t>(w / g);
    p.nAspectY = static_cast<int16_t>(h / g);
  }
  return p;
}

void ComputePlacement(const K_VID_PROPS* sp, const K_VID_PROPS* tp, PictureRect* sr, PictureRect* tr) {
  if (!sp || !tp || !sr || !tr) return;
  const K_VID_PROPS s = WithPictureAspect(*sp);
  const K_VID_PROPS t = WithPictureAspect(*tp);
  *sr = Whole(s);
  *tr = Whole(t);
  const int32_t sh = Abs(s.nHeight), th = Abs(t.nHeight);
  // A picture of no size has no shape to fit: both stay whole.
  if (s.nWidth < 1 || t.nWidth < 1 || sh < 1 || th < 1) return;

  int32_t type = s.eScaleType != 0 ? s.eScaleType : t.eScaleType;
  int32_t factor = 1;
  const double sAspect = PictureAspectOfProps(&s), tAspect = PictureAspectOfProps(&t);
  if (type == eKST_Default) {
    if (s.nWidth >= 1100 && t.nWidth >= 1280 && std::abs(static_cast<double>(s.nWidth - t.nWidth)) / t.nWidth <= 0.1 &&
        std::fabs(PixelAspectOfProps(&s) - PixelAspectOfProps(&t)) < 0.01) {
      type = eKST_NoScale;
      if (sh == th / 2) factor = 2;
    } else if (tAspect > sAspect && sh <= th + 60) {
      type = eKST_Crop;
    } else {
      type = eKST_LetterBox;
    }
  }
  if (type == eKST_LetterBox || type == eKST_Crop) {
    const double A = sAspect * sh, B = tAspect * th;
    double r = (static_cast<double>(th) / sh) / (B / A);
    if (type == eKST_Crop) r = 1.0 / r;
    PictureRect& rect = type == eKST_LetterBox ? *tr : *sr;
    int32_t margin = r >= 1 ? RoundToInt(rect.bottom * (1 - 1 / r) / 2) : RoundToInt(rect.right * (1 - r) / 2);
    margin = (margin + 1) & ~1;
    // A picture of a few rows or columns keeps some: an even margin on both
    // sides may otherwise cross over and leave an empty rectangle.
    const int32_t extent = r >= 1 ? rect.bottom : rect.right;
    if (2 * static_cast<int64_t>(margin) >= extent) margin = ((extent - 1) / 2) & ~1;
    if (r >= 1) {
      rect.top = margin;
      rect.bottom -= margin;
    } else {
      rect.left = margin;
      rect.right -= margin;
    }
  } else if (type == eKST_NoScale) {
    const int32_t w = s.nWidth < t.nWidth ? s.nWidth : t.nWidth;
    const int32_t h = sh * factor < th ? sh * factor : th;
    Centre(*sr, s.nWidth, sh, w, h);
    Centre(*tr, t.nWidth, th, w, h);
  }
}

K_VID_PROPS CropVideoProps(const K_VID_PROPS* props, const PictureRect* rect, uint8_t** picture) {
  K_VID_PROPS out;
  std::memset(&out, 0, sizeof(out));
  if (!props) return out;
  out = *props;
  if (!rect || !IsVideoPropsValid(props) || IsPlanarFourCC(props->fccType)) return out;
  const K_VID_PROPS& p = *props;
  const int32_t h = Abs(p.nHeight);
  int32_t left = rect->left < 0 ? 0 : rect->left;
  int32_t right = rect->right < left ? left : rect->right;
  if (right > p.nWidth) right = p.nWidth;
  if (left > right) left = right;
  int32_t top = rect->top < 0 ? 0 : rect->top;
  int32_t bottom = rect->bottom < top ? top : rect->bottom;
  if (bottom > h) bottom = h;
  if (top > bottom) top = bottom;
  const bool rgb = IsRgbFourCC(p.fccType);
  if (p.fccType == eZTCC_v210) {
    // A view starts on a whole group of six pixels: its byte offset is whole
    // groups. One that ends inside the row ends on a group too, so that
    // writing its last group reaches no pixel past the rectangle; one that
    // reaches the row's end keeps the picture's width (to even, as every
    // 4:2:2 picture), its partial last group included, which lies inside
    // the row.
    left = (left + 5) / 6 * 6;
    right = right == p.nWidth ? right & ~1 : right / 6 * 6;
    if (left > right) left = right;
  } else if (!rgb) {
    left = (left + 1) & ~1;
    right &= ~1;
    if (left > right) left = right;
  }
  if (VideoFieldOrder(&p) != 0) {
    // Whole row pairs keep each field on its own rows; a rectangle that
    // reaches the last row of an odd count keeps it, a row of field 0.
    top = (top + 1) & ~1;
    if (bottom < h) bottom &= ~1;
    if (top > bottom) top = bottom;
  }
  const ptrdiff_t rowBytes = p.nRowBytes;
  const ptrdiff_t leftBytes = p.fccType == eZTCC_v210
                                  ? static_cast<ptrdiff_t>(left / 6) * 16
                                  : static_cast<ptrdiff_t>(BitsPerPixelOfFourCC(p.fccType)) * left / 8;
  if (picture && *picture) {
    if (IsBottomUpProps(p))
      *picture += static_cast<ptrdiff_t>(h - bottom) * rowBytes + leftBytes;
    else
      *picture += static_cast<ptrdiff_t>(top) * rowBytes + leftBytes;
  }
  out.eVideoFormat = eKVF_Custom;
  int32_t w = right - left;
  if (!rgb) w &= ~1;
  if (w > p.nWidth) w = p.nWidth;
  int32_t rows = bottom - top;
  if (rows > h) rows = h;
  out.nWidth = w;
  out.nHeight = p.nHeight < 0 ? -rows : rows;
  const double pixelAspect = PixelAspectOfProps(&p);
  const int16_t aw = static_cast<int16_t>(RoundToInt(w * pixelAspect));
  // The aspect pair is of the shown shape, whatever the storage order.
  const int16_t ah = static_cast<int16_t>(rows);
  const int64_t g = GcdInt64(aw, ah);
  out.nAspectX = static_cast<int16_t>(aw / g);
  out.nAspectY = static_cast<int16_t>(ah / g);
  return out;
}
