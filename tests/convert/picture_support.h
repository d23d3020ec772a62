#pragma once
// Pictures with guard bytes, records and independent oracles (BT.601 and
// BT.709 equations in double, a v210 packer from the bit table) for the
// frame-conversion tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/media/media_records.h"
#include "core/media/video_format.h"

namespace convert_test {

inline constexpr size_t kGuard = 64;
inline constexpr uint8_t kGuardByte = 0xA5;

// A picture buffer with guard bytes on both sides.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t bytes, uint8_t fill = 0xEE) : m_bytes(bytes), m_data(bytes + 2 * kGuard, kGuardByte) {
    std::fill(Data(), Data() + bytes, fill);
  }
  uint8_t* Data() { return m_data.data() + kGuard; }
  const uint8_t* Data() const { return m_data.data() + kGuard; }
  size_t Size() const { return m_bytes; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (m_data[i] != kGuardByte || m_data[kGuard + m_bytes + i] != kGuardByte) return false;
    return true;
  }
  std::vector<uint8_t> Bytes() const { return {Data(), Data() + m_bytes}; }

 private:
  size_t m_bytes;
  std::vector<uint8_t> m_data;
};

inline K_VID_PROPS Props(eZTCC fcc, int32_t width, int32_t height, eKInterlace interlace = eKI_Progressive,
                         int32_t rowBytes = 0) {
  K_VID_PROPS p{};
  p.eVideoFormat = eKVF_Custom;
  p.fccType = fcc;
  p.nWidth = width;
  p.nHeight = height;
  p.nRowBytes = rowBytes ? rowBytes : RowBytesOfFourCC(fcc, width);
  p.eInterlace = interlace;
  return p;
}

inline size_t PictureBytes(const K_VID_PROPS& p) {
  return static_cast<size_t>(std::abs(p.nRowBytes)) * static_cast<size_t>(std::abs(p.nHeight));
}

// Byte offset of display row r of a packed picture.
inline ptrdiff_t DisplayRowOffset(const K_VID_PROPS& p, int32_t r) {
  const int32_t h = std::abs(p.nHeight);
  const bool bottomUp = IsRgbFourCC(p.fccType) && p.fccType != eZTCC_RGB8 && p.nHeight > 0;
  return static_cast<ptrdiff_t>(bottomUp ? h - 1 - r : r) * std::abs(p.nRowBytes);
}

inline std::array<double, 3> Bt601Yuv(double r, double g, double b) {
  return {0.257 * r + 0.504 * g + 0.098 * b + 16, -0.148 * r - 0.291 * g + 0.439 * b + 128,
          0.439 * r - 0.368 * g - 0.071 * b + 128};
}
// B, G, R clamped to 0..255.
inline std::array<double, 3> Bt601Bgr(double y, double cb, double cr) {
  const double ys = 1.164 * (y - 16);
  auto c = [](double v) { return std::clamp(v, 0.0, 255.0); };
  return {c(ys + 2.018 * (cb - 128)), c(ys - 0.813 * (cr - 128) - 0.391 * (cb - 128)), c(ys + 1.596 * (cr - 128))};
}
inline std::array<double, 3> Bt709Bgr(double y, double cb, double cr) {
  const double ys = 1.164 * (y - 16);
  auto c = [](double v) { return std::clamp(v, 0.0, 255.0); };
  return {c(ys + 2.112 * (cb - 128)), c(ys - 0.213 * (cb - 128) - 0.533 * (cr - 128)), c(ys + 1.793 * (cr - 128))};
}
inline std::array<double, 3> Bt709Yuv(double r, double g, double b) {
  return {0.183 * r + 0.614 * g + 0.062 * b + 16, -0.101 * r - 0.339 * g + 0.439 * b + 128,
          0.439 * r - 0.399 * g - 0.040 * b + 128};
}

// The v210 bit table: word w holds three 10-bit samples at bits 0, 10, 20.
// Sample order of a group: Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5.
inline void PackV210(const uint16_t* samples12, uint8_t* out16) {
  for (int w = 0; w < 4; ++w) {
    const uint32_t word =
        (samples12[w * 3] & 0x3FFu) | (samples12[w * 3 + 1] & 0x3FFu) << 10 | (samples12[w * 3 + 2] & 0x3FFu) << 20;
    std::memcpy(out16 + w * 4, &word, 4);
  }
}
inline void UnpackV210(const uint8_t* in16, uint16_t* samples12) {
  for (int w = 0; w < 4; ++w) {
    uint32_t word;
    std::memcpy(&word, in16 + w * 4, 4);
    samples12[w * 3] = word & 0x3FF;
    samples12[w * 3 + 1] = (word >> 10) & 0x3FF;
    samples12[w * 3 + 2] = (word >> 20) & 0x3FF;
  }
}

// Y, Cb, Cr of pixel x of a 4:2:2 row in UYVY, HDYC, YUY2 (8-bit) or v210 (10-bit) layout.
inline std::array<int, 3> YuvAt(eZTCC fcc, const uint8_t* row, int32_t x) {
  if (fcc == eZTCC_v210) {
    uint16_t s[12];
    UnpackV210(row + (x / 6) * 16, s);
    const int p = x % 6;
    static const int yIndex[6] = {1, 3, 5, 7, 9, 11};
    static const int cbIndex[3] = {0, 4, 8};
    return {s[yIndex[p]], s[cbIndex[p / 2]], s[cbIndex[p / 2] + 2]};
  }
  const uint8_t* pair = row + (x / 2) * 4;
  if (fcc == eZTCC_YUY2) return {pair[(x & 1) * 2], pair[1], pair[3]};
  return {pair[(x & 1) * 2 + 1], pair[0], pair[2]};
}

inline void SetYuvAt(eZTCC fcc, uint8_t* row, int32_t x, int y, int cb, int cr) {
  uint8_t* pair = row + (x / 2) * 4;
  if (fcc == eZTCC_YUY2) {
    pair[(x & 1) * 2] = static_cast<uint8_t>(y);
    pair[1] = static_cast<uint8_t>(cb);
    pair[3] = static_cast<uint8_t>(cr);
  } else {
    pair[(x & 1) * 2 + 1] = static_cast<uint8_t>(y);
    pair[0] = static_cast<uint8_t>(cb);
    pair[2] = static_cast<uint8_t>(cr);
  }
}

inline bool IsYuv422(eZTCC f) { return f == eZTCC_UYVY || f == eZTCC_HDYC || f == eZTCC_YUY2 || f == eZTCC_v210; }
inline bool IsRgbPacked(eZTCC f) { return f == eZTCC_RGB32 || f == eZTCC_ARGB32 || f == eZTCC_RGB24; }
inline int RgbBytes(eZTCC f) { return f == eZTCC_RGB24 ? 3 : 4; }

inline const char* FccName(eZTCC f) {
  switch (f) {
    case eZTCC_RGB32:
      return "RGB32";
    case eZTCC_ARGB32:
      return "ARGB32";
    case eZTCC_RGB24:
      return "RGB24";
    case eZTCC_UYVY:
      return "UYVY";
    case eZTCC_HDYC:
      return "HDYC";
    case eZTCC_YUY2:
      return "YUY2";
    case eZTCC_v210:
      return "v210";
    case eZTCC_YVYU:
      return "YVYU";
    case eZTCC_NV12:
      return "NV12";
    case eZTCC_I420:
      return "I420";
    case eZTCC_YV12:
      return "YV12";
    default:
      return "?";
  }
}

// Fills a picture with random content valid for its format: RGB pixel
// pairs share a colour (so 4:2:2 chroma has one answer), YUV samples are
// studio range, v210 gets 10-bit samples.
inline void FillRandom(const K_VID_PROPS& p, uint8_t* data, uint32_t seed) {
  std::mt19937 rng(seed);
  const int32_t h = std::abs(p.nHeight), w = p.nWidth;
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* row = data + static_cast<ptrdiff_t>(r) * std::abs(p.nRowBytes);
    if (IsRgbPacked(p.fccType)) {
      const int bpp = RgbBytes(p.fccType);
      for (int32_t x = 0; x < w; x += 2) {
        const uint8_t c[4] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                              static_cast<uint8_t>(rng())};
        for (int32_t k = x; k < std::min(x + 2, w); ++k) std::memcpy(row + k * bpp, c, bpp);
      }
    } else if (p.fccType == eZTCC_v210) {
      const int32_t groups = (w + 5) / 6;
      for (int32_t g = 0; g < groups; ++g) {
        uint16_t s[12];
        for (int i = 0; i < 12; ++i) s[i] = static_cast<uint16_t>(i % 2 == 1 ? 64 + rng() % 877 : 64 + rng() % 897);
        PackV210(s, row + g * 16);
      }
    } else {
      for (int32_t x = 0; x < w; ++x) {
        SetYuvAt(p.fccType, row, x, 16 + static_cast<int>(rng() % 220), 16 + static_cast<int>(rng() % 225),
                 16 + static_cast<int>(rng() % 225));
      }
    }
  }
}

}  // namespace convert_test
