/*
 * Maps a scaling quality number to an interpolation mode and writes a background colour as the
 * bytes of a pixel format. Both 4:2:2 packers take their values from Components and differ just in
 * byte order. FillBackground chooses the packing for the format and leaves the repeated fill to
 * the primitives. Packed words are built from the low byte up, so their memory order relies on a
 * little-endian machine.
 */
#include "convert/scaling_quality.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/media/video_format.h"
#include "primitives/audio/signal_group.h"
#include "primitives/image/image_operations.h"

namespace {

double RoundHalfAway(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

uint32_t Clamp(double v, int32_t lo, int32_t hi) {
  const int32_t i = static_cast<int32_t>(RoundHalfAway(v));
  return static_cast<uint32_t>(i < lo ? lo : i > hi ? hi : i);
}

// Red (0x0000FF) gives Y = 0.257 * 255 + 16 = 81.535, so 82, with Cb 90 and Cr 240; white gives
// 235, 128, 128.
void Components(uint32_t colour, uint32_t& y, uint32_t& cb, uint32_t& cr) {
  const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  y = Clamp(0.257 * r + 0.504 * g + 0.098 * b + 16, 16, 235);
  cb = Clamp(-0.148 * r - 0.291 * g + 0.439 * b + 128, 16, 240);
  cr = Clamp(0.439 * r - 0.368 * g - 0.071 * b + 128, 16, 240);
}

uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

}  // namespace

int32_t MapScalingQuality(int32_t q, uint8_t* fieldAwareFlag, bool limitCubic) {
  if (q >= 10) {
    // The flag is set here but not cleared for values below 10, so the caller must initialise it.
    // Quality 13 sets it and goes on as 3, which returns 2.
    if (fieldAwareFlag) *fieldAwareFlag = 1;
    q -= 10;
  }
  if (q < 1) return 1;
  if (q == 3) return 2;
  if (q >= 9) return 16;
  if (limitCubic && q >= 5 && q <= 7) return 4;
  return q;
}

int32_t IsNtscFormat(eKVideoFormat f) {
  const int32_t v = static_cast<int32_t>(f);
  return (v >= 1 && v <= 3) ? v : 0;
}

uint32_t BackgroundColourToYuv(uint32_t colour, uint32_t* components) {
  uint32_t y, cb, cr;
  Components(colour, y, cb, cr);
  if (components) {
    components[0] = y;
    components[1] = cb;
    components[2] = cr;
  }
  // Red packs to 0xF0525A52, bytes 52 5A 52 F0 in memory: the one Y serves both pixels of the
  // pair.
  return y | cb << 8 | y << 16 | cr << 24;
}

uint32_t BackgroundColourToUyvy(uint32_t colour, uint32_t* components) {
  uint32_t y, cb, cr;
  Components(colour, y, cb, cr);
  if (components) {
    components[0] = y;
    components[1] = cb;
    components[2] = cr;
  }
  return cb | y << 8 | cr << 16 | y << 24;
}

bool HasUnpairedColumn(eZTCC sourceFcc, const K_VID_PROPS& target) {
  return (target.nWidth & 1) && IsRgbFourCC(target.fccType) && !IsRgbFourCC(sourceFcc);
}

void ClearLastColumn(eZTCC fcc, uint8_t* picture, int32_t step, int32_t width, int32_t rows) {
  if (!picture || width < 1 || rows < 1) return;
  // The sign of the step is dropped, so picture must be the lowest address of the rows, for a
  // bottom-up picture too.
  const ptrdiff_t rowStep = step < 0 ? -static_cast<ptrdiff_t>(step) : step;
  if (BitsPerPixelOfFourCC(fcc) == 32) {
    FillImage32(0, picture + 4 * static_cast<ptrdiff_t>(width - 1), static_cast<int32_t>(rowStep), 1, rows);
  } else if (fcc == eZTCC_RGB24) {
    for (int32_t r = 0; r < rows; ++r) std::memset(picture + r * rowStep + 3 * static_cast<ptrdiff_t>(width - 1), 0, 3);
  }
}

void FillBackground(eZTCC fcc, uint8_t* target, uint32_t byteCount, uint32_t colour) {
  if (!target) return;
  // The 32-bit and 4:2:2 fills write whole 4-byte units: up to 3 trailing bytes keep their
  // contents.
  const int32_t quads = static_cast<int32_t>(byteCount / 4);
  switch (fcc) {
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      if (quads > 0) FillSamples32(SwapRedBlue(colour), reinterpret_cast<uint32_t*>(target), quads);
      break;
    case eZTCC_RGB24: {
      const uint8_t bgr[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour)};
      const int32_t pixels = static_cast<int32_t>(byteCount / 3);
      if (pixels > 0) FillImage24(bgr, target, static_cast<int32_t>(byteCount), pixels, 1);
      break;
    }
    case eZTCC_YUY2:
      if (quads > 0) FillSamples32(BackgroundColourToYuv(colour, nullptr), reinterpret_cast<uint32_t*>(target), quads);
      break;
    case eZTCC_UYVY:
    case eZTCC_HDYC:
      if (quads > 0) FillSamples32(BackgroundColourToUyvy(colour, nullptr), reinterpret_cast<uint32_t*>(target), quads);
      break;
    default:
      break;
  }
}
