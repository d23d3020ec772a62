/*
 * Translates between standard format numbers and full picture descriptions, and works out row
 * bytes, image sizes and aspects. Two constant tables feed it, one by format number and one by
 * pixel code. CompleteVideoProps is the centre: it fills gaps from a format's row or, for a custom
 * record, asks FindVideoFormat to recognise one. VideoImageBytes and CompareVideoProps run it on
 * copies, so the caller's records stay unchanged. No state is kept between calls.
 */
#include "core/media/video_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/text/pixel_format_name.h"
#include "platform/text/format_text.h"

namespace {

struct StandardFormat {
  int32_t width;
  int32_t height;
  int16_t aspectX;
  int16_t aspectY;
  double rate;
  eKInterlace interlace;
  // Rows above the standard height that still pass as the format when defaults are applied: 1080 +
  // 45 accepts up to 1125.
  int32_t extraLines;
  // The pixel format VideoPropsFromFormat uses when the caller names none.
  eZTCC fcc;
};

// The exact fractions; RateMatches lets a rounded 29.97 match them.
constexpr double kRate2997 = 30000.0 / 1001.0;
constexpr double kRate2398 = 24000.0 / 1001.0;
constexpr double kRate5994 = 60000.0 / 1001.0;

// Indexed by the low byte of the format, 1 to 33.
constexpr StandardFormat kFormats[34] = {
    {0, 0, 0, 0, 0.0, eKI_Default, 0, eZTCC_UYVY},
    {720, 486, 4, 3, kRate2997, eKI_Field2First, 39, eZTCC_UYVY},
    {720, 486, 4, 3, kRate2398, eKI_Progressive, 39, eZTCC_UYVY},
    {720, 486, 16, 9, kRate2997, eKI_Field2First, 39, eZTCC_UYVY},
    {720, 576, 4, 3, 25.0, eKI_Field1First, 49, eZTCC_UYVY},
    {720, 576, 16, 9, 25.0, eKI_Field1First, 49, eZTCC_UYVY},
    {1280, 720, 16, 9, 50.0, eKI_Progressive, 30, eZTCC_HDYC},
    {1280, 720, 16, 9, kRate5994, eKI_Progressive, 30, eZTCC_HDYC},
    {1280, 720, 16, 9, 60.0, eKI_Progressive, 30, eZTCC_HDYC},
    {1920, 1080, 16, 9, kRate2398, eKI_Progressive, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, 24.0, eKI_Progressive, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, 25.0, eKI_Progressive, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, kRate2997, eKI_Progressive, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, 30.0, eKI_Progressive, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, 25.0, eKI_Field1First, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, kRate2997, eKI_Field1First, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, 30.0, eKI_Field1First, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, 50.0, eKI_Progressive, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, kRate5994, eKI_Progressive, 45, eZTCC_HDYC},
    {1920, 1080, 16, 9, 60.0, eKI_Progressive, 45, eZTCC_HDYC},
    {2048, 1556, 239, 100, kRate2398, eKI_Progressive, 0, eZTCC_HDYC},
    {2048, 1556, 239, 100, 24.0, eKI_Progressive, 0, eZTCC_HDYC},
    {2048, 1556, 239, 100, 25.0, eKI_Progressive, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, 25.0, eKI_Field1First, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, kRate2997, eKI_Field1First, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, 30.0, eKI_Field1First, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, kRate2398, eKI_Progressive, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, 24.0, eKI_Progressive, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, 25.0, eKI_Progressive, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, kRate2997, eKI_Progressive, 0, eZTCC_HDYC},
    {3840, 2160, 16, 9, 30.0, eKI_Progressive, 0, eZTCC_HDYC},
    {4096, 2160, 256, 135, kRate2398, eKI_Progressive, 0, eZTCC_HDYC},
    {4096, 2160, 256, 135, 24.0, eKI_Progressive, 0, eZTCC_HDYC},
    {4096, 2160, 256, 135, 25.0, eKI_Progressive, 0, eZTCC_HDYC},
};

// The row of a format, or the empty row 0 for formats without one.
const StandardFormat& FormatRow(int32_t format) {
  // Drops the stereo bits, so 0x1209 finds row 9, the same as plain 1080 at 23.98.
  const int32_t base = format & 0xFF;
  return base >= 1 && base <= 33 ? kFormats[base] : kFormats[0];
}

struct PixelFormat {
  eZTCC fcc;
  // Bits per pixel, used for the row length of packed formats; planar rows do not use it.
  int32_t bits;
  bool planar;
  bool rgb;
  // True for the codes whose row bytes RowBytesOfProps will compute; IsSupportedFourCC reports
  // this field.
  bool rowRule;
};

constexpr PixelFormat kPixelFormats[] = {
    {eZTCC_r210, 32, false, true, true},    {eZTCC_v210, 20, false, false, true},
    {eZTCC_I420, 12, true, false, false},   {eZTCC_YV12, 12, true, false, false},
    {eZTCC_NV12, 16, true, false, false},   {eZTCC_Y422, 16, true, false, false},
    {eZTCC_Y444, 24, true, false, false},   {eZTCC_IYU2, 24, false, false, false},
    {eZTCC_YVU9, 9, false, false, false},   {eZTCC_YUY2, 16, false, false, true},
    {eZTCC_UYVY, 16, false, false, true},   {eZTCC_YVYU, 16, false, false, true},
    {eZTCC_HDYC, 16, false, false, true},   {eZTCC_RGB8, 8, false, true, true},
    {eZTCC_RGB565, 16, false, true, false}, {eZTCC_RGB555, 16, false, true, false},
    {eZTCC_RGB24, 24, false, true, true},   {eZTCC_RGB32, 32, false, true, true},
    {eZTCC_ARGB32, 32, false, true, true},
};

// Its 0 bits make the row bytes of an unknown code come out as 0.
constexpr PixelFormat kUnknownPixelFormat = {eZTCC_Default, 0, false, false, false};

const PixelFormat& PixelFormatRow(eZTCC fcc) {
  for (const PixelFormat& row : kPixelFormats) {
    if (row.fcc == fcc) return row;
  }
  return kUnknownPixelFormat;
}

// |v|, with the one value whose negation does not fit kept at the largest.
int32_t Magnitude(int32_t v) { return v >= 0 ? v : v == INT32_MIN ? INT32_MAX : -v; }

// 0.01 is narrow enough to part 29.97 from 30 and 23.976 from 24, which lie only 0.024 apart.
bool RateMatches(double rate, double candidate) { return std::fabs(rate - candidate) < 0.01; }

// Strict accepts the base height alone. The sign is ignored, so bottom-up and top-down pictures
// match alike.
bool InHeightWindow(int32_t height, int32_t base, int32_t extra, bool strict) {
  const int32_t h = Magnitude(height);
  return h >= base && h <= base + (strict ? 0 : extra);
}

// The first of the HD or UHD candidates whose rate and field order match.
eKVideoFormat FirstCandidate(const K_VID_PROPS& p, std::initializer_list<int32_t> candidates) {
  // The list order decides when the field order is not stated: at 25 frames the HD list reaches
  // 14, interlaced, before 11, progressive, while the UHD list reaches progressive 28 before 23.
  for (int32_t c : candidates) {
    const StandardFormat& row = kFormats[c];
    if (RateMatches(p.dblRate, row.rate) && (p.eInterlace == eKI_Default || p.eInterlace == row.interlace))
      return static_cast<eKVideoFormat>(c);
  }
  // Custom is 0, which is what lets the callers test the result directly in an if.
  return eKVF_Custom;
}

bool HasCompleteAspect(const K_VID_PROPS& p) { return p.nAspectX != 0 && p.nAspectY != 0; }

}  // namespace

bool IsVideoPropsValid(const K_VID_PROPS* props) {
  if (!props) return false;
  // A standard format is enough by itself, since its other fields can be filled in from the table.
  if (props->eVideoFormat != eKVF_Custom && props->eVideoFormat != eKVF_Disabled) return true;
  // The height may be negative, for a top-down picture, but the width may not.
  return props->nWidth >= 1 && props->nHeight != 0 && props->nRowBytes != 0 && props->fccType != eZTCC_Default;
}

namespace {

// A row of more bytes than 32 bits hold says so (the largest), never a wrapped, smaller one.
int32_t SaturatedRow(int64_t bytes) { return static_cast<int32_t>(std::clamp<int64_t>(bytes, INT32_MIN, INT32_MAX)); }

}  // namespace

int32_t RowBytesOfFourCC(eZTCC fcc, int32_t width) {
  // Widened first, so that the products below cannot overflow 32 bits.
  const int64_t w = width;
  // Packs 48 pixels into 128 bytes and rounds up to whole groups: width 1280 needs 27 groups, 3456
  // bytes.
  if (fcc == eZTCC_v210) return SaturatedRow((w + 47) / 48 * 128);
  // Groups of 64 pixels take 256 bytes: width 1920 gives 30 groups, 7680 bytes.
  if (fcc == eZTCC_r210) return SaturatedRow((w + 63) / 64 * 256);
  const PixelFormat& row = PixelFormatRow(fcc);
  // For planar pictures this is the luma row alone; VideoImageBytes adds the chroma.
  if (row.planar) return width;
  // Rounds up to a multiple of 4: RGB24 at width 5 has 15 bytes and gets a row of 16.
  return SaturatedRow((((row.bits * w) >> 3) + 3) & ~int64_t{3});
}

int32_t RowBytesOfProps(const K_VID_PROPS* props) {
  // Stricter than RowBytesOfFourCC: planar codes give 0 here, so completion leaves their row bytes
  // as they are.
  if (!props || !IsSupportedFourCC(props->fccType)) return 0;
  return RowBytesOfFourCC(props->fccType, props->nWidth);
}

bool IsSupportedFourCC(eZTCC fcc) { return PixelFormatRow(fcc).rowRule; }
int32_t BitsPerPixelOfFourCC(eZTCC fcc) { return PixelFormatRow(fcc).bits; }
bool IsPlanarFourCC(eZTCC fcc) { return PixelFormatRow(fcc).planar; }
bool IsRgbFourCC(eZTCC fcc) { return PixelFormatRow(fcc).rgb; }

// Gives 1 for first field first, -1 for second field first and 0 for progressive, unknown or null.
int32_t VideoFieldOrder(const K_VID_PROPS* props) {
  if (!props) return 0;
  eKInterlace order = props->eInterlace;
  // A custom format reads row 0, whose order is also the default, so the result is 0.
  if (order == eKI_Default) order = FormatRow(props->eVideoFormat).interlace;
  if (order == eKI_Field1First) return 1;
  if (order == eKI_Field2First) return -1;
  return 0;
}

int32_t CompletedVideoHeight(const K_VID_PROPS& props) {
  // A height of 1 or -1 stands for the format's own height with that sign: -1 with a 1080 format
  // completes to -1080. A custom record has no format to ask and keeps it.
  if (props.nHeight != 1 && props.nHeight != -1) return props.nHeight;
  K_VID_PROPS completed = props;
  CompleteVideoProps(&completed, false);
  return completed.nHeight;
}

int64_t VideoImageBytes(const K_VID_PROPS* props) {
  if (!props) return 0;
  K_VID_PROPS p = *props;
  // Without row bytes or height there is no size to multiply, so the whole copy is completed
  // first.
  if (p.nRowBytes == 0 || p.nHeight == 0) {
    CompleteVideoProps(&p, false);
  } else {
    // Every reader of the record completes its height: the bytes are those of that picture.
    p.nHeight = CompletedVideoHeight(p);
  }
  // Both factors are below 2^31, so the 64-bit product cannot overflow.
  const int64_t plane = static_cast<int64_t>(Magnitude(p.nRowBytes)) * Magnitude(p.nHeight);
  if (!IsPlanarFourCC(p.fccType)) return plane;
  // The chroma planes: 4:4:4 twice the luma, 4:2:2 once, 4:2:0 half. The
  // luma plane of a host's record may be near 2^62: the whole saturates.
  if (p.fccType == eZTCC_Y444) return plane > INT64_MAX / 3 ? INT64_MAX : plane * 3;
  if (p.fccType == eZTCC_Y422) return plane > INT64_MAX / 2 ? INT64_MAX : plane * 2;
  // 4:2:0: the chroma rows at the luma row bytes (NV12 one plane of pairs,
  // I420 and YV12 two planes of half rows), so an odd last row has its own.
  const int64_t chroma = static_cast<int64_t>(Magnitude(p.nRowBytes)) * Chroma420Rows(p.nHeight);
  // Compares before adding, because the sum itself could overflow. NV12 with 1080 rows of 1920
  // bytes gives 2073600 + 1036800 = 3110400.
  return plane > INT64_MAX - chroma ? INT64_MAX : plane + chroma;
}

bool IsChroma420FourCC(eZTCC fcc) { return fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12; }

int32_t Chroma420Rows(int32_t height) {
  const int32_t h = Magnitude(height);
  // Half rounded up, 5 rows to 3, without the h + 1 that would overflow at the largest height.
  return h / 2 + (h & 1);
}

// Counts the chroma rows of a band of luma rows that starts at top, so that a picture can be
// handled in bands.
int32_t Chroma420RowsOf(int32_t top, int32_t rows, int32_t height) {
  const int32_t h = Magnitude(height);
  if (rows < 1) return 0;
  // In a picture of odd height the band that reaches the end also takes the last chroma row:
  // height 5, top 2 and 3 rows give 3 - 1 = 2, where 3 / 2 would give 1. The sum is 64-bit so that
  // a huge row count cannot wrap.
  if ((h & 1) && static_cast<int64_t>(top) + rows >= h && top >= 0 && top < h) return Chroma420Rows(h) - top / 2;
  return rows / 2;
}

VideoFrameSize VideoFormatFrameSize(eKVideoFormat format) {
  const StandardFormat& row = FormatRow(format);
  VideoFrameSize size{row.width, row.height};
  const int32_t layout = format & 0x1600;
  // Only full-resolution layouts enlarge the frame; in the half ones both views are squeezed into
  // the standard size.
  if (layout & 0x1000) {
    if (layout & 0x200) size.nWidth *= 2;
    if (layout & 0x400) size.nHeight *= 2;
  }
  return size;
}

// The stereo layout does not enter here: a full side-by-side format still reports 16:9, the shape
// of one view.
VideoAspect VideoFormatAspect(eKVideoFormat format) {
  const StandardFormat& row = FormatRow(format);
  return VideoAspect{row.aspectX, row.aspectY};
}

double VideoFormatRate(eKVideoFormat format) { return FormatRow(format).rate; }

eKInterlace VideoFormatInterlace(eKVideoFormat format) { return FormatRow(format).interlace; }

K_VID_PROPS VideoPropsFromFormat(eKVideoFormat format, eZTCC fcc) {
  K_VID_PROPS p{};
  // A custom format gives an all-zero record, whose pixel format is zero too, whatever fcc was
  // passed.
  if (format == eKVF_Custom) return p;
  const StandardFormat& row = FormatRow(format);
  p.eVideoFormat = format;
  p.fccType = fcc != eZTCC_Default ? fcc : row.fcc;
  const VideoFrameSize size = VideoFormatFrameSize(format);
  p.nWidth = size.nWidth;
  // RGB is described as top-down, which a negative height means; the other formats are top-down
  // with a positive one.
  p.nHeight = IsRgbFourCC(p.fccType) ? -size.nHeight : size.nHeight;
  p.dblRate = row.rate;
  p.eInterlace = row.interlace;
  p.nAspectX = row.aspectX;
  p.nAspectY = row.aspectY;
  // Needs the final pixel format and the width after any stereo doubling, so it comes after both.
  p.nRowBytes = RowBytesOfFourCC(p.fccType, p.nWidth);
  p.e3DFormat = static_cast<eK3DFormat>(format & 0x1600);
  p.eScaleType = eKST_Default;
  return p;
}

// Recognises a standard format from size, rate, field order and aspect, and gives custom when none
// fits. The tests run from plain pictures to stereo ones, and the stereo tests call this method
// again on half the picture.
eKVideoFormat FindVideoFormat(const K_VID_PROPS* props, bool bStrict) {
  if (!props) return eKVF_Custom;
  const K_VID_PROPS& p = *props;
  // Only a stated aspect makes a standard-definition picture 16:9: the
  // shape of 720 x 486 rows alone (1.48) would call every plain NTSC
  // picture wide.
  const double aspect = HasCompleteAspect(p) ? PictureAspectOfProps(props) : 4.0 / 3.0;
  // Keeps the side-by-side and top-bottom bits but not the full flag. Only the 720 and 1080
  // results below carry them.
  const int32_t stereo = p.e3DFormat & 0x600;

  // 1.4 lies between 4:3 (1.33) and 16:9 (1.78), so it tells the two shapes apart.
  if (p.nWidth == 720 && InHeightWindow(p.nHeight, 576, 49, bStrict) && RateMatches(p.dblRate, 25.0))
    return aspect > 1.4 ? eKVF_PAL_16x9 : eKVF_PAL;
  // Starts at 480, not the table's 486, so 480-row pictures count as NTSC; the loose window ends
  // at 519.
  if (p.nWidth == 720 && InHeightWindow(p.nHeight, 480, 39, bStrict)) {
    if (RateMatches(p.dblRate, kRate2997)) return aspect > 1.4 ? eKVF_NTSC_16x9 : eKVF_NTSC;
    if (RateMatches(p.dblRate, kRate2398)) return eKVF_NTSC_2398;
  }
  if (p.nWidth == 1280 && InHeightWindow(p.nHeight, 720, 30, bStrict)) {
    if (eKVideoFormat f = FirstCandidate(p, {7, 8, 6})) return static_cast<eKVideoFormat>(f | stereo);
  }
  if (p.nWidth == 1920 && InHeightWindow(p.nHeight, 1080, 45, bStrict)) {
    if (eKVideoFormat f = FirstCandidate(p, {9, 10, 14, 11, 15, 12, 16, 13, 17, 18, 19}))
      return static_cast<eKVideoFormat>(f | stereo);
  }
  if (p.nWidth == 3840 && Magnitude(p.nHeight) >= 2160) {
    if (eKVideoFormat f = FirstCandidate(p, {26, 27, 28, 29, 30, 23, 24, 25})) return f;
  }
  if (p.nWidth == 4096 && Magnitude(p.nHeight) >= 2160) {
    if (eKVideoFormat f = FirstCandidate(p, {31, 32, 33})) return f;
  }
  // Full-resolution top and bottom: two standard pictures one above the other.
  if (p.nHeight >= 1440) {
    // A picture of 1920 x 2160 at 25 progressive is searched again as 1920 x 1080, finds 11 and
    // becomes 0x140B. Each call halves the height, so the recursion ends.
    K_VID_PROPS half = p;
    half.nHeight = p.nHeight / 2;
    half.e3DFormat = eK3D_None;
    const eKVideoFormat f = FindVideoFormat(&half, false);
    // A half that is itself stereo is refused, so layouts do not nest.
    return f != eKVF_Custom && (f & 0x1600) == 0 ? static_cast<eKVideoFormat>(f | 0x1400) : eKVF_Custom;
  }
  // Side by side at half resolution: a double-width picture whose rows are
  // shorter than two standard rows.
  if (p.nWidth >= 2560 && p.nRowBytes < 2 * static_cast<int64_t>(RowBytesOfProps(props))) {
    // Likewise 3840 x 1080 at 25 progressive is searched as 1920 x 1080, and 11 becomes 0x20B.
    K_VID_PROPS half = p;
    half.nWidth = p.nWidth / 2;
    half.e3DFormat = eK3D_None;
    const eKVideoFormat f = FindVideoFormat(&half, false);
    return f != eKVF_Custom && (f & 0x1600) == 0 ? static_cast<eKVideoFormat>(f | 0x200) : eKVF_Custom;
  }
  return eKVF_Custom;
}

// Fills the record in place and returns its format. With bApplyDefaults false the caller's own
// values win over the standard ones; with true the standard wins, apart from a fitting height and
// the scale type.
eKVideoFormat CompleteVideoProps(K_VID_PROPS* props, bool bApplyDefaults) {
  if (!props) return eKVF_Custom;
  K_VID_PROPS& p = *props;
  if (p.eVideoFormat == eKVF_Disabled) return p.eVideoFormat;
  if (p.nAspectX == 0 || p.nAspectY == 0) p.nAspectX = p.nAspectY = 0;

  if (p.eVideoFormat == eKVF_Custom) {
    // This sets only the format number; a recognised picture keeps its own size and rate. Heights
    // must match exactly unless defaults are applied.
    p.eVideoFormat = FindVideoFormat(&p, !bApplyDefaults);
  } else {
    K_VID_PROPS std = VideoPropsFromFormat(p.eVideoFormat, p.fccType);
    // A format without a table row has rate 0. Returning here keeps its size from being replaced
    // by zeros.
    if (std.dblRate == 0.0) return eKVF_Custom;
    std.eScaleType = p.eScaleType;
    const int32_t stdHeight = Magnitude(std.nHeight);
    if (!bApplyDefaults) {
      // A record with its own rate, width and height is recognised afresh, so a format number that
      // contradicts them may change or become custom.
      if (p.dblRate != 0.0 && p.nWidth != 0 && p.nHeight != 0) std.eVideoFormat = FindVideoFormat(&p, false);
      if (p.nRowBytes != 0) std.nRowBytes = p.nRowBytes;
      if (HasCompleteAspect(p)) {
        std.nAspectX = p.nAspectX;
        std.nAspectY = p.nAspectY;
      }
      if (Magnitude(p.nHeight) >= 2)
        std.nHeight = p.nHeight;
      else if (p.nHeight != 0)
        std.nHeight = p.nHeight * stdHeight;
      if (p.nWidth != 0) {
        std.nWidth = p.nWidth;
        // Row bytes must follow the caller's width, unless the caller stated them too.
        if (p.nRowBytes == 0) std.nRowBytes = RowBytesOfFourCC(std.fccType, p.nWidth);
      }
      if (p.eInterlace != eKI_Default) std.eInterlace = p.eInterlace;
    } else if (p.nHeight != 0) {
      const int32_t h = Magnitude(p.nHeight);
      const int32_t base = p.eVideoFormat & 0xFF;
      // A 1080 format accepts 1088 rows but turns 1200 into 1080. The NTSC formats, 1 to 3, also
      // accept 480, which lies below their 486.
      const bool fits =
          (h >= stdHeight && h <= stdHeight + FormatRow(base).extraLines) || (base >= 1 && base <= 3 && h == 480);
      std.nHeight = fits ? p.nHeight : (p.nHeight < 0 ? -stdHeight : stdHeight);
    }
    p = std;
  }

  // The format's layout replaces the stated one; a format without layout bits leaves e3DFormat
  // alone.
  if (p.eVideoFormat & 0x600) p.e3DFormat = static_cast<eK3DFormat>(p.eVideoFormat & 0x1600);
  if (bApplyDefaults && p.nWidth > 0 && p.nHeight != 0) {
    // One-field, inverse and deinterlace requests end as progressive too, not just an unstated
    // order.
    if (p.eInterlace != eKI_Field1First && p.eInterlace != eKI_Field2First && p.eInterlace != eKI_Progressive)
      p.eInterlace = eKI_Progressive;
    // Pictures of up to 625 rows get UYVY and taller ones HDYC.
    if (p.fccType == eZTCC_Default) p.fccType = Magnitude(p.nHeight) < 626 ? eZTCC_UYVY : eZTCC_HDYC;
  }
  // Outside RGB two neighbouring pixels share chroma, so an odd width drops its last pixel: 721
  // becomes 720.
  if (!IsRgbFourCC(p.fccType)) p.nWidth &= ~1;
  // Runs last because it depends on the final width and pixel format. Larger row bytes, as from
  // padding, are kept.
  const int32_t rowBytes = RowBytesOfProps(&p);
  if (rowBytes > p.nRowBytes) p.nRowBytes = rowBytes;
  return p.eVideoFormat;
}

bool CompareVideoProps(const K_VID_PROPS* a, const K_VID_PROPS* b, int32_t depth) {
  // Two nulls are equal; one null differs from any record.
  if (!a || !b) return !a && !b;
  K_VID_PROPS x = *a, y = *b;
  CompleteVideoProps(&x, false);
  CompleteVideoProps(&y, false);
  // Depth 1 compares the size regardless of row order, 2 adds the pixel format and 3 the row
  // bytes. Depth 0 or less runs the full comparison below.
  if (depth >= 1) {
    bool equal = x.nWidth == y.nWidth && Magnitude(x.nHeight) == Magnitude(y.nHeight);
    if (depth >= 2) equal = equal && x.fccType == y.fccType;
    if (depth >= 3) equal = equal && x.nRowBytes == y.nRowBytes;
    return equal;
  }
  // Aspects count only when both records state one and neither ignores it, so a missing aspect
  // matches any other.
  const bool aspectsDiffer = HasCompleteAspect(x) && HasCompleteAspect(y) && x.eScaleType != eKST_IgnoreAR &&
                             y.eScaleType != eKST_IgnoreAR && (x.nAspectX != y.nAspectX || x.nAspectY != y.nAspectY);
  // The heights are compared with their signs here, so a bottom-up and a top-down picture differ.
  const bool sameShape = x.fccType == y.fccType && x.nWidth == y.nWidth && x.nHeight == y.nHeight &&
                         x.eInterlace == y.eInterlace && !aspectsDiffer;
  // With the same standard format on both sides, rate, stereo layout and scale type are not
  // compared.
  if (x.eVideoFormat != eKVF_Custom && x.eVideoFormat == y.eVideoFormat && sameShape) return true;
  return sameShape && std::fabs(x.dblRate - y.dblRate) < 0.01 && x.e3DFormat == y.e3DFormat &&
         x.eScaleType == y.eScaleType;
}

double PictureAspectOfProps(const K_VID_PROPS* props) {
  if (!props) return 1.0;
  // A stated aspect wins over the shape of the size: 720 x 576 marked 4:3 gives 1.33, not 1.25.
  if (props->nAspectX > 0 && props->nAspectY > 0) return static_cast<double>(props->nAspectX) / props->nAspectY;
  if (props->nHeight != 0) return static_cast<double>(props->nWidth) / Magnitude(props->nHeight);
  return 16.0 / 9.0;
}

double PixelAspectOfProps(const K_VID_PROPS* props) {
  if (!props || props->nWidth < 1) return 1.0;
  // Width to height of one pixel: 720 x 576 at 4:3 gives 1.333 * 576 / 720 = 1.067, and 1920 x
  // 1080 at 16:9 gives 1.
  return PictureAspectOfProps(props) * Magnitude(props->nHeight) / props->nWidth;
}

namespace {

const OLECHAR* FieldOrderText(eKInterlace interlace) {
  switch (interlace) {
    case eKI_Default:
      return u"A";
    case eKI_Field1First:
      return u"iT";
    case eKI_Field2First:
      return u"iB";
    case eKI_Progressive:
      return u"p";
    case eKI_Inverse:
      return u"INV";
    case eKI_OneField:
      return u"OF";
    case eKI_DeinterlaceF1:
      return u"D1";
    case eKI_DeinterlaceF2:
      return u"D2";
  }
  // Reached by values outside the enum, which a record filled elsewhere can hold.
  return u"";
}

const OLECHAR* ScaleText(eKScaleType scale) {
  if (scale == eKST_IgnoreAR) return u"I";
  if (scale == eKST_LetterBox) return u"L";
  if (scale == eKST_Crop) return u"C";
  // Values above the last named one count as no scaling too; the default gives an empty text.
  if (scale >= eKST_NoScale) return u"N";
  return u"";
}

}  // namespace

OLECHAR* DescribeVideoProps(const K_VID_PROPS* props, OLECHAR* out, size_t cch) {
  if (!out || cch == 0) return out;
  // Ends the text first, so a null or invalid record leaves an empty string.
  out[0] = 0;
  if (!IsVideoPropsValid(props)) {
    if (props && props->eVideoFormat == eKVF_Disabled) FormatText(out, cch, u"disabled");
    return out;
  }
  OLECHAR aspect[48] = {};
  if (props->nAspectX != 0 && props->nAspectY != 0)
    FormatText(aspect, 48, u" (%d:%d%ws)", props->nAspectX, props->nAspectY, ScaleText(props->eScaleType));
  OLECHAR name[kPixelFormatNameChars];
  PixelFormatName(static_cast<uint32_t>(props->fccType), name);
  // A progressive 1920 x 1080 UYVY picture at 25 reads 1920(3840)x1080, its format name in
  // brackets, then @25.000p (16:9). A letterbox scale type would make the end (16:9L).
  FormatText(out, cch, u"%d(%d)x%d(%s)@%.3f%ws%ws", props->nWidth, props->nRowBytes, props->nHeight, name,
             props->dblRate, FieldOrderText(props->eInterlace), aspect);
  return out;
}
