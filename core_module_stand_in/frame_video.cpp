// Clones, views and the picture fills of the frame class.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/media/video_format.h"
#include "platform/base/hr_exception.h"
#include "core_module_stand_in/core_stats.h"
#include "core_module_stand_in/frame.h"

namespace zt_core_module {
namespace {

bool IsPacked422(eZTCC fcc) { return fcc == eZTCC_UYVY || fcc == eZTCC_YUY2 || fcc == eZTCC_YVYU || fcc == eZTCC_HDYC; }

bool IsChroma420(eZTCC fcc) { return fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12; }

// Bytes of the pixels x0 .. x0 + n of a packed row.
int64_t PackedBytes(eZTCC fcc, int64_t pixels) {
  // v210 packs 6 pixels into 16 bytes, so counts round up to whole blocks: 7 pixels take (7 + 5) /
  // 6 * 16 = 32 bytes. It is an exact offset only for multiples of 6.
  if (fcc == eZTCC_v210) return (pixels + 5) / 6 * 16;
  return (pixels * BitsPerPixelOfFourCC(fcc) + 7) / 8;
}

// The pixel group a left edge keeps to.
int32_t PixelGroup(eZTCC fcc) {
  if (fcc == eZTCC_v210) return 6;
  // Two neighbours share one chroma pair here, so a picture cut between them would start on the
  // wrong half of a pair.
  if (IsPacked422(fcc) || IsChroma420(fcc)) return 2;
  return 1;
}

bool DescribesPicture(const PictureLayout& l) {
  // The byte count is capped at the stored pitch, since rounding up to whole v210 blocks can ask
  // for more than a row holds.
  return IsSupportedFourCC(l.fcc) && PictureFits(l, std::min<int64_t>(PackedBytes(l.fcc, l.width), l.rowBytes));
}

// Copies a region of a 4:2:0 picture into a compact picture of its own.
void CopyPlanar420(const PictureLayout& src, int32_t left, int32_t top, int32_t w, int32_t h, uint8_t* dst) {
  // Both pictures use the same plane arithmetic, the source with its own pitch and the copy with w
  // as its pitch. Left and top must be even, because chroma is addressed at half their value;
  // CloneFrame passes zeros and CutFrame rounds them down.
  const Planes420 s = PlanesOf(src.fcc, src.rowBytes, src.height);
  const Planes420 d = PlanesOf(src.fcc, w, h);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(dst + d.y + y * d.yRow, src.base + s.y + (top + y) * s.yRow + left, static_cast<size_t>(w));
  // Rounded up so that an odd last column keeps its chroma: 5 pixels need 3 samples.
  const int32_t cw = (w + 1) / 2;
  for (int32_t y = 0; y < d.cRows; ++y) {
    const ptrdiff_t sy = (top / 2 + y) * s.cRow;
    // An interleaved pair takes two bytes for two pixels, so an even left is already the byte
    // offset of its pair.
    if (src.fcc == eZTCC_NV12) {
      std::memcpy(dst + d.u + y * d.cRow, src.base + s.u + sy + left, static_cast<size_t>(2 * cw));
    } else {
      std::memcpy(dst + d.u + y * d.cRow, src.base + s.u + sy + left / 2, static_cast<size_t>(cw));
      std::memcpy(dst + d.v + y * d.cRow, src.base + s.v + sy + left / 2, static_cast<size_t>(cw));
    }
  }
}

}  // namespace

// Gives offsets from the picture's base, with the chroma planes straight after r * h bytes of
// luma. For I420 with r = 8 and h = 6, U starts at 48 with 3 rows of 4 bytes, V at 60, and the
// picture ends at 72. YV12 has the same two places with U and V exchanged.
Planes420 PlanesOf(eZTCC fcc, ptrdiff_t r, int32_t h) {
  Planes420 p{};
  p.yRow = r;
  // Widened before the addition so that the largest height cannot overflow; 5 rows give 3 chroma
  // rows.
  p.cRows = static_cast<int32_t>((int64_t{h} + 1) / 2);
  p.y = 0;
  if (fcc == eZTCC_NV12) {
    p.cRow = r;
    p.u = r * h;
    p.v = p.u + 1;
  } else {
    p.cRow = (r + 1) / 2;
    const int64_t first = r * h;
    const int64_t second = first + p.cRow * p.cRows;
    p.u = fcc == eZTCC_YV12 ? second : first;
    p.v = fcc == eZTCC_YV12 ? first : second;
  }
  return p;
}

bool DescribesPlanar420(const PictureLayout& l) {
  // The cheap tests come first, so that the plane offsets are computed from positive sizes only.
  if (!l.base || l.width <= 0 || l.height <= 0 || l.rowBytes < l.width || !IsChroma420(l.fcc)) return false;
  const Planes420 p = PlanesOf(l.fcc, l.rowBytes, l.height);
  // NV12's V bytes sit inside the interleaved chroma row that starts at U.
  const int64_t last = l.fcc == eZTCC_NV12 ? p.u + (l.width + 1) / 2 * 2 : std::max(p.u, p.v) + (l.width + 1) / 2;
  // The last chroma row needs just its samples, not a full pitch. I420 of 6 x 4 with rowBytes 8
  // has V at 40, so 40 + 3 + 4 = 47 bytes are enough, not 48.
  return last + p.cRow * (p.cRows - 1) <= l.size;
}

// Builds a new frame from the parts named in kind. VideoRef shares the picture and takes
// precedence over Video, which copies it; with neither, the clone has the video record but no
// picture. No format is converted, so an fcc other than the default or the frame's own throws
// E_NOTIMPL.
ComPtr<CoreFrame> CoreFrame::CloneFrame(eKFrameClone kind, eZTCC fcc) {
  // The record and the picture it describes are read as one, the picture
  // held while it is copied.
  Snapshot snap = PictureSnapshot();
  // Captures snap by reference, so the second call tests the record read after the wait, not the
  // first one.
  auto refused = [&] { return fcc != eZTCC_Default && fcc != snap.props.vidProps.fccType; };
  if (refused()) ThrowHr(E_NOTIMPL);
  if ((kind & eKFC_Video) && !(kind & eKFC_VideoRef) && snap.layout.picture) {
    // A copy waits for the pending writes, and reads what is there after them.
    WaitPicture();
    snap = PictureSnapshot();
    if (refused()) ThrowHr(E_NOTIMPL);
  }
  K_AV_PROPS props = snap.props;
  const PictureLayout& l = snap.layout;
  ComPtr<CoreFrame> clone = Make();
  // A shared picture keeps its video id, as its content is the same.
  if ((kind & eKFC_VideoRef) && l.picture) {
    clone->SetPicture(l.picture, l.base, static_cast<int32_t>(l.size), snap.videoId);
  } else if ((kind & eKFC_Video) && l.picture) {
    // Rows are repacked only when the compact length is known and fits the stored pitch; other
    // layouts fall through to the branches below.
    const ptrdiff_t compact = RowBytesOfFourCC(l.fcc, l.width);
    if (DescribesPicture(l) && !IsPlanarFourCC(l.fcc) && compact > 0 && compact <= l.rowBytes) {
      // Rows are compacted; stored order stays. A compact row may be longer
      // than the bytes its pixels take (v210 and r210 rows go by whole
      // blocks): the last rows read no further than the picture, the rest is zero.
      clone->NewPicture(static_cast<int32_t>(compact * l.height), PictureFill::Written);
      uint8_t* to = clone->m_video;
      // m counts rows in memory, not image rows, so a bottom-up picture stays bottom-up and the
      // sign of its height remains right.
      for (int32_t m = 0; m < l.height; ++m) {
        const int64_t at = m * l.rowBytes;
        // With compact and rowBytes both 128 and a size of 200, row 1 starts at 128, copies 72
        // bytes and clears the other 56.
        const int64_t n = std::min<int64_t>(compact, l.size - at);
        std::memcpy(to + m * compact, l.base + at, static_cast<size_t>(n));
        if (n < compact) std::memset(to + m * compact + n, 0, static_cast<size_t>(compact - n));
      }
      props.vidProps.nRowBytes = static_cast<int32_t>(compact);
    } else if (DescribesPlanar420(l)) {
      // Luma plus two rounded-up chroma planes: 5 x 3 takes 15 + 2 * 3 * 2 = 27 bytes.
      const int64_t bytes = l.width * int64_t{l.height} + 2 * ((l.width + 1) / 2) * int64_t{(l.height + 1) / 2};
      clone->NewPicture(static_cast<int32_t>(bytes));
      CopyPlanar420(l, 0, 0, l.width, l.height, clone->m_video);
      props.vidProps.nRowBytes = l.width;
    } else {
      // A layout not understood above is copied byte for byte, and its record is left unchanged so
      // that it still describes the bytes.
      clone->NewPicture(static_cast<int32_t>(l.size), PictureFill::Written);
      std::memcpy(clone->m_video, l.base, static_cast<size_t>(l.size));
    }
  }
  // Set only now, because the branches above may have changed nRowBytes to match the copy.
  clone->SetPropsRaw(props);
  clone->SetTimeRaw(TimeCopy());
  if (kind & eKFC_Audio) {
    AudioSnapshot audio = AudioCopy();
    clone->SetAudioRaw(audio.props, std::move(audio.bytes));
  } else {
    // Without the audio flag the clone keeps the audio format but holds no samples.
    clone->SetAudioRaw(props.audProps, {});
  }
  if (kind & eKFC_Data) clone->SetDataRaw(DataCopy());
  return clone;
}

// Gives a frame showing part of this one. Packed formats share the picture's memory through an
// offset and a pitch, so no pixels are copied; 4:2:0 gets a picture of its own. Field 1 or 2 picks
// the first or second field in time, while -1 and 0 take all rows.
ComPtr<CoreFrame> CoreFrame::CutFrame(int32_t field, const RECT* rect) {
  if (field < -1 || field > 2) ThrowHr(E_INVALIDARG);
  const Snapshot snap = PictureSnapshot();
  const K_AV_PROPS& props = snap.props;
  const PictureLayout& l = snap.layout;
  const bool planar = IsChroma420(l.fcc);
  if (!(planar ? DescribesPlanar420(l) : DescribesPicture(l))) ThrowHr(E_INVALIDARG);
  int64_t left = 0, top = 0, right = l.width, bottom = l.height;
  if (rect) {
    // An inverted rectangle is refused before clamping; one partly outside the picture is trimmed,
    // and one wholly outside ends up empty and is refused below.
    if (rect->right < rect->left || rect->bottom < rect->top) ThrowHr(E_INVALIDARG);
    left = std::max<int64_t>(rect->left, 0);
    top = std::max<int64_t>(rect->top, 0);
    right = std::min<int64_t>(rect->right, l.width);
    bottom = std::min<int64_t>(rect->bottom, l.height);
  }
  const int32_t group = PixelGroup(l.fcc);
  // Moves the edge outwards, so the view may be wider than asked: a v210 left of 8 becomes 6.
  left -= left % group;
  const int32_t order = VideoFieldOrder(&props.vidProps);
  // An even top keeps each row in the field it had in the source, and keeps 4:2:0 rows with the
  // chroma row they share.
  if (order != 0 || field > 0 || planar) top -= top % 2;
  if (right <= left || bottom <= top) ThrowHr(E_INVALIDARG);

  ComPtr<CoreFrame> view = Make();
  K_AV_PROPS vp = props;
  vp.vidProps.eVideoFormat = eKVF_Custom;
  const int32_t w = static_cast<int32_t>(right - left);
  if (planar) {
    // One address cannot describe a view of three planes: a compact copy.
    WaitPicture();
    int32_t h = static_cast<int32_t>(bottom - top);
    int32_t cw = w;
    // Odd sizes grow by one where the picture has another column or row: left 4 and right 9 in a
    // width of 20 give 6 columns. They stay odd only at the edge of an odd picture.
    if (cw % 2 && left + cw < l.width) ++cw;
    if (h % 2 && top + h < l.height) ++h;
    const int64_t bytes = cw * int64_t{h} + 2 * ((cw + 1) / 2) * int64_t{(h + 1) / 2};
    view->NewPicture(static_cast<int32_t>(bytes));
    CopyPlanar420(l, static_cast<int32_t>(left), static_cast<int32_t>(top), cw, h, view->m_video);
    vp.vidProps.nWidth = cw;
    vp.vidProps.nHeight = h;
    vp.vidProps.nRowBytes = cw;
  } else {
    // Image rows top + parity, top + parity + step, ... below bottom.
    int32_t step = 1;
    int64_t first = top;
    if (field > 0) {
      step = 2;
      // Field 1 is the first in time: the even rows unless the second field comes first.
      const bool oddFirst = order < 0;
      // With order 0 or above, field 1 gives parity 0 and field 2 parity 1; a negative order
      // exchanges them.
      const int parity = (field == 1) != oddFirst ? 0 : 1;
      first = top + parity;
    }
    // Rounded up to count a last partial step: rows 0, 2 and 4 below bottom 5 make 3. A one-row
    // area has no second field, which gives 0 and is refused.
    const int64_t rows = (bottom - first + step - 1) / step;
    if (rows <= 0) ThrowHr(E_INVALIDARG);
    const int64_t last = first + (rows - 1) * step;
    // In a bottom-up picture the view's last image row lies lowest in memory, so the view starts
    // there: height 10 with rows 2 to 5 starts at memory row 4.
    const int64_t memoryRow = l.bottomUp ? l.height - 1 - last : first;
    const int64_t offset = memoryRow * l.rowBytes + PackedBytes(l.fcc, left);
    const int64_t available = l.size - offset;
    // Whole steps can run past the end. Field 2 of 10 rows of 100 bytes starts at 100 and would
    // span 5 * 200 = 1000, but only 900 bytes remain.
    const int64_t span = std::min<int64_t>(rows * l.rowBytes * step, available);
    // The view holds the source's picture but takes a new id, since it shows different content.
    view->SetPicture(l.picture, l.base + offset, static_cast<int32_t>(span), NextVideoId());
    vp.vidProps.nWidth = w;
    const int32_t h = static_cast<int32_t>(rows);
    vp.vidProps.nHeight = props.vidProps.nHeight < 0 ? -h : h;
    // Doubled for a single field, so that stepping one view row skips the other field's row.
    vp.vidProps.nRowBytes = static_cast<int32_t>(l.rowBytes * step);
    if (field > 0) vp.vidProps.eInterlace = eKI_Progressive;
  }
  view->SetPropsRaw(vp);
  view->SetTimeRaw(TimeCopy());
  AudioSnapshot audio = AudioCopy();
  view->SetAudioRaw(audio.props, std::move(audio.bytes));
  view->SetDataRaw(DataCopy());
  return view;
}

// Takes red from the lowest byte and gives video-range values: white becomes 235, 128, 128 and
// black 16, 128, 128.
void ColourToYuv(uint32_t colour, int32_t* y, int32_t* cb, int32_t* cr) {
  const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // The cast truncates towards zero, so half is added away from zero on either side.
  auto round = [](double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); };
  *y = std::clamp(round(0.257 * r + 0.504 * g + 0.098 * b + 16), 16, 235);
  *cb = std::clamp(round(-0.148 * r - 0.291 * g + 0.439 * b + 128), 16, 240);
  *cr = std::clamp(round(0.439 * r - 0.368 * g - 0.071 * b + 128), 16, 240);
}

// Paints the whole picture in one colour. A layout that does not fit its memory, or a format
// without a case below, is left untouched.
void FillPicture(const PictureLayout& l, uint32_t colour) {
  int32_t y = 0, cb = 0, cr = 0;
  ColourToYuv(colour, &y, &cb, &cr);
  const uint8_t r8 = colour & 0xFF, g8 = (colour >> 8) & 0xFF, b8 = (colour >> 16) & 0xFF, a8 = colour >> 24;
  if (IsChroma420(l.fcc)) {
    if (!DescribesPlanar420(l)) return;
    const Planes420 p = PlanesOf(l.fcc, l.rowBytes, l.height);
    for (int32_t row = 0; row < l.height; ++row) std::memset(l.base + row * p.yRow, y, static_cast<size_t>(l.width));
    const int32_t cw = (l.width + 1) / 2;
    for (int32_t row = 0; row < p.cRows; ++row) {
      uint8_t* u = l.base + p.u + row * p.cRow;
      uint8_t* v = l.base + p.v + row * p.cRow;
      for (int32_t x = 0; x < cw; ++x) {
        if (l.fcc == eZTCC_NV12) {
          u[2 * x] = static_cast<uint8_t>(cb);
          u[2 * x + 1] = static_cast<uint8_t>(cr);
        } else {
          u[x] = static_cast<uint8_t>(cb);
          v[x] = static_cast<uint8_t>(cr);
        }
      }
    }
    return;
  }
  if (!DescribesPicture(l)) return;
  // The smallest run of bytes that repeats along a row; 16 bytes hold the largest, a v210 block.
  uint8_t unit[16];
  int unitBytes = 0;
  int unitPixels = 1;
  const uint8_t Y = static_cast<uint8_t>(y), U = static_cast<uint8_t>(cb), V = static_cast<uint8_t>(cr);
  switch (l.fcc) {
    case eZTCC_UYVY:
    case eZTCC_HDYC:
      unit[0] = U, unit[1] = Y, unit[2] = V, unit[3] = Y, unitBytes = 4, unitPixels = 2;
      break;
    case eZTCC_YUY2:
      unit[0] = Y, unit[1] = U, unit[2] = Y, unit[3] = V, unitBytes = 4, unitPixels = 2;
      break;
    case eZTCC_YVYU:
      unit[0] = Y, unit[1] = V, unit[2] = Y, unit[3] = U, unitBytes = 4, unitPixels = 2;
      break;
    case eZTCC_RGB24:
      unit[0] = b8, unit[1] = g8, unit[2] = r8, unitBytes = 3;
      break;
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      unit[0] = b8, unit[1] = g8, unit[2] = r8, unit[3] = a8, unitBytes = 4;
      break;
    case eZTCC_v210: {
      // Eight-bit values become ten-bit by a factor of 4, so 235 becomes 940. Each word holds
      // three samples, lowest bits first, and the four words together carry 6 Y, 3 U and 3 V.
      const uint32_t Y10 = Y * 4u, U10 = U * 4u, V10 = V * 4u;
      const uint32_t words[4] = {U10 | Y10 << 10 | V10 << 20, Y10 | U10 << 10 | Y10 << 20, V10 | Y10 << 10 | U10 << 20,
                                 Y10 | V10 << 10 | Y10 << 20};
      std::memcpy(unit, words, 16);
      unitBytes = 16, unitPixels = 6;
      break;
    }
    case eZTCC_r210: {
      // Repeating the top two bits below reaches the full range: 255 becomes 1023, where a plain
      // shift would stop at 1020.
      auto ten = [](uint8_t c) { return static_cast<uint32_t>(c) << 2 | c >> 6; };
      const uint32_t v = ten(r8) << 20 | ten(g8) << 10 | ten(b8);
      // Stored highest byte first, whatever the byte order of the machine.
      unit[0] = static_cast<uint8_t>(v >> 24), unit[1] = static_cast<uint8_t>(v >> 16);
      unit[2] = static_cast<uint8_t>(v >> 8), unit[3] = static_cast<uint8_t>(v);
      unitBytes = 4;
      break;
    }
    default:
      return;  // RGB8 and the rest keep the zero-filled picture
  }
  // Rounded up to cover a last partial group, but kept within the pitch: 5 UYVY pixels need 3
  // units, yet a 10-byte row takes 2.
  const int64_t units = std::min<int64_t>((l.width + unitPixels - 1) / unitPixels, l.rowBytes / unitBytes);
  for (int32_t row = 0; row < l.height; ++row) {
    uint8_t* p = l.Row(row);
    for (int64_t i = 0; i < units; ++i) std::memcpy(p + i * unitBytes, unit, static_cast<size_t>(unitBytes));
  }
}

}  // namespace zt_core_module
