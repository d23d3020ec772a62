/*
 * Blends a constant colour into a picture in place, working on bytes whatever the pixel format.
 * The colour is first rearranged into the picture's own byte order, then the strength becomes a
 * weight in 128ths that selects no change, a plain fill, or a multiply followed by an add. Packed
 * 4:2:2 pictures are handled as 4-byte groups of two pixels.
 */
#include "convert/colour_adjust.h"

#include <emmintrin.h>

#include <cstring>

#include "convert/conversion_status.h"
#include "convert/scaling_quality.h"
#include "core/media/video_format.h"
#include "primitives/image/image_operations.h"

namespace {

// Whole groups of six pixels of every row, at 10-bit Y, Cb, Cr.
void FillV210(uint8_t* picture, int32_t step, int32_t width, int32_t height, uint32_t y, uint32_t cb, uint32_t cr) {
  // Each word holds three 10-bit samples at bits 0, 10 and 20; the four words together carry six
  // pixels.
  const uint32_t words[4] = {cb | y << 10 | cr << 20, y | cb << 10 | y << 20, cr | y << 10 | cb << 20,
                             y | cr << 10 | y << 20};
  // A partial group is rounded up: 1280 pixels need 214 groups, or 3424 bytes. A row step too
  // short for that leaves the picture untouched.
  const int32_t groups = (width + 5) / 6, rowStep = step < 0 ? -step : step;
  if (groups * 16 > rowStep) return;
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* row = picture + static_cast<ptrdiff_t>(rowStep) * r;
    for (int32_t g = 0; g < groups; ++g) std::memcpy(row + 16 * g, words, 16);
  }
}

}  // namespace

HRESULT AdjustImageConstant(const K_VID_PROPS* props, uint8_t* picture, uint32_t colour, double strength) {
  if (!picture || !props) return E_INVALIDARG;
  if (FAILED(CheckPictureProps(props))) return E_INVALIDARG;
  K_VID_PROPS p = *props;
  CompleteVideoProps(&p, false);
  const eZTCC fcc = p.fccType;
  uint32_t value;
  // Swaps red and blue so that the lowest byte is blue: colour 0x00112233 becomes 0x00332211,
  // stored as 11 22 33.
  if (IsRgbFourCC(fcc))
    value = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
  else if (fcc == eZTCC_YUY2)
    value = BackgroundColourToYuv(colour, nullptr);
  else
    value = BackgroundColourToUyvy(colour, nullptr);
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                      static_cast<uint8_t>(value >> 24)};
  const int32_t width = p.nWidth, height = p.nHeight < 0 ? -p.nHeight : p.nHeight;
  const int32_t step = p.nRowBytes;
  // Truncates rather than rounds: strength 0.5 gives 64, while 0.007 gives 0 and returns S_FALSE.
  const int32_t a = _mm_cvttsd_si32(_mm_set_sd(128.0 * strength));
  if (a < 1) return S_FALSE;
  const bool packed422 = fcc == eZTCC_YUY2 || fcc == eZTCC_UYVY || fcc == eZTCC_HDYC;
  if (a >= 128) {
    // YVYU and v210 pictures take the colour too: the conversions that fill
    // a target before placing a picture in it leave no row as it was.
    uint32_t yuv[3] = {0, 0, 0};
    if (fcc == eZTCC_YVYU || fcc == eZTCC_v210) BackgroundColourToYuv(colour, yuv);
    if (fcc == eZTCC_YVYU) {
      const uint8_t yvyu[4] = {static_cast<uint8_t>(yuv[0]), static_cast<uint8_t>(yuv[2]), static_cast<uint8_t>(yuv[0]),
                               static_cast<uint8_t>(yuv[1])};
      FillImage32Bytes(yvyu, picture, step, width / 2, height);
    } else if (fcc == eZTCC_v210) {
      // Shifting by 2 widens 8-bit samples to 10 bits, so 235 becomes 940.
      FillV210(picture, step, width, height, yuv[0] << 2, yuv[1] << 2, yuv[2] << 2);
    }
    if (fcc == eZTCC_RGB24)
      FillImage24(bytes, picture, step, width, height);
    else if (fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32)
      FillImage32Bytes(bytes, picture, step, width, height);
    else if (packed422)
      FillImage32Bytes(bytes, picture, step, width / 2, height);
    return S_OK;
  }
  // With a = 64, a colour byte of 200 becomes 100 and k is 64; a picture byte of 100 becomes 50,
  // and the sum is 150. The weights add up to 128, so the sum cannot exceed 255.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(b * a >> 7);
  const uint8_t k = static_cast<uint8_t>(128 - a);
  if (fcc == eZTCC_RGB24) {
    MulConstant8InPlace(k, picture, step, width * 3, height, 7);
    AddConstant24InPlace(bytes, picture, step, width, height, 0);
  } else if (fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32) {
    MulConstant8InPlace(k, picture, step, width * 4, height, 7);
    AddConstant32InPlace(bytes, picture, step, width, height, 0);
  } else if (packed422) {
    MulConstant8InPlace(k, picture, step, width * 2, height, 7);
    AddConstant32InPlace(bytes, picture, step, width * 2 / 4, height, 0);
  }
  // YVYU and v210 also arrive here unchanged, as they take the colour only at full strength.
  return S_OK;
}
