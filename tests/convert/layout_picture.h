#pragma once
// A picture of any RGB or YUV layout read and written by display row and
// pixel, for the layout-conversion tests.
#include <cmath>

#include "convert/rgb_yuv_image.h"
#include "picture_support.h"

namespace convert_test {

inline const eZTCC kLayouts[] = {eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32, eZTCC_YUY2, eZTCC_UYVY,
                                 eZTCC_HDYC,  eZTCC_YVYU,  eZTCC_I420,   eZTCC_YV12};

inline bool IsYuvLayout(eZTCC f) { return !IsRgbFourCC(f); }

struct Picture {
  PlaneGeometry g;
  std::vector<uint8_t> bytes;
  int64_t offsets[3] = {0, 0, 0};
  int32_t steps[3] = {0, 0, 0};
  bool bottomUp = false;

  Picture(eZTCC fcc, int32_t w, int32_t h) : g{fcc, w, h, 0} {
    bytes.assign(PlaneImageBytes(&g) + 64, 0xEE);
    GetPlaneLayout(&g, offsets, steps, &bottomUp);
  }
  int32_t StorageRow(int32_t r) const { return bottomUp ? std::abs(g.nHeight) - 1 - r : r; }
  // Y Cb Cr for YUV layouts, R G B for RGB ones, at display row r.
  std::array<int, 3> At(int32_t x, int32_t r) const {
    const int32_t s = StorageRow(r);
    const uint8_t* b = bytes.data();
    switch (g.fccType) {
      case eZTCC_I420:
      case eZTCC_YV12:
        return {b[offsets[0] + s * steps[0] + x], b[offsets[1] + (s / 2) * steps[1] + x / 2],
                b[offsets[2] + (s / 2) * steps[2] + x / 2]};
      case eZTCC_YVYU: {
        const uint8_t* pair = b + s * steps[0] + (x / 2) * 4;
        return {pair[(x & 1) * 2], pair[3], pair[1]};
      }
      case eZTCC_YUY2:
      case eZTCC_UYVY:
      case eZTCC_HDYC:
        return YuvAt(g.fccType == eZTCC_YUY2 ? eZTCC_YUY2 : eZTCC_UYVY, b + s * steps[0], x);
      default: {
        const uint8_t* px = b + s * steps[0] + x * (g.fccType == eZTCC_RGB24 ? 3 : 4);
        return {px[2], px[1], px[0]};
      }
    }
  }
  void Set(int32_t x, int32_t r, const std::array<int, 3>& v) {
    const int32_t s = StorageRow(r);
    uint8_t* b = bytes.data();
    switch (g.fccType) {
      case eZTCC_I420:
      case eZTCC_YV12:
        b[offsets[0] + s * steps[0] + x] = static_cast<uint8_t>(v[0]);
        b[offsets[1] + (s / 2) * steps[1] + x / 2] = static_cast<uint8_t>(v[1]);
        b[offsets[2] + (s / 2) * steps[2] + x / 2] = static_cast<uint8_t>(v[2]);
        break;
      case eZTCC_YVYU: {
        uint8_t* pair = b + s * steps[0] + (x / 2) * 4;
        pair[(x & 1) * 2] = static_cast<uint8_t>(v[0]);
        pair[3] = static_cast<uint8_t>(v[1]);
        pair[1] = static_cast<uint8_t>(v[2]);
        break;
      }
      case eZTCC_YUY2:
      case eZTCC_UYVY:
      case eZTCC_HDYC:
        SetYuvAt(g.fccType == eZTCC_YUY2 ? eZTCC_YUY2 : eZTCC_UYVY, b + s * steps[0], x, v[0], v[1], v[2]);
        break;
      default: {
        uint8_t* px = b + s * steps[0] + x * (g.fccType == eZTCC_RGB24 ? 3 : 4);
        px[0] = static_cast<uint8_t>(v[2]);
        px[1] = static_cast<uint8_t>(v[1]);
        px[2] = static_cast<uint8_t>(v[0]);
        if (g.fccType != eZTCC_RGB24) px[3] = 7;
        break;
      }
    }
  }
};

inline std::array<int, 3> Rounded(const std::array<double, 3>& v) {
  return {static_cast<int>(std::lround(v[0])), static_cast<int>(std::lround(v[1])),
          static_cast<int>(std::lround(v[2]))};
}

// A 4:2:0 picture of w x h laid out as a frame keeps it: the luma rows,
// then the plane stored second and the one stored third, each (h + 1) / 2
// rows of w / 2 samples (YV12 stores V first). Written and read here from
// that rule alone.
struct Frame420 {
  eZTCC fcc;
  int32_t w, h;
  std::vector<uint8_t> bytes;
  Frame420(eZTCC f, int32_t width, int32_t height)
      : fcc(f), w(width), h(height), bytes(static_cast<size_t>(width) * (height + (height + 1) / 2) + 64, 0xEE) {}
  // (h + 1) / 2 chroma rows: an odd last row has its own.
  size_t ChromaBytes() const { return static_cast<size_t>(w / 2) * ((h + 1) / 2); }
  size_t UOffset() const { return static_cast<size_t>(w) * h + (fcc == eZTCC_YV12 ? ChromaBytes() : 0); }
  size_t VOffset() const { return static_cast<size_t>(w) * h + (fcc == eZTCC_YV12 ? 0 : ChromaBytes()); }
  size_t End() const { return static_cast<size_t>(w) * h + 2 * ChromaBytes(); }
  void Fill(int y, int u, int v) {
    std::fill(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(w) * h, static_cast<uint8_t>(y));
    std::fill_n(bytes.begin() + UOffset(), ChromaBytes(), static_cast<uint8_t>(u));
    std::fill_n(bytes.begin() + VOffset(), ChromaBytes(), static_cast<uint8_t>(v));
  }
  // Samples off y, u or v by more than the tolerance, and bytes written past the planes.
  int Wrong(int y, int u, int v, int tolerance) const {
    int wrong = 0;
    auto count = [&](size_t from, size_t n, int want) {
      for (size_t i = from; i < from + n; ++i)
        if (std::abs(bytes[i] - want) > tolerance) ++wrong;
    };
    count(0, static_cast<size_t>(w) * h, y);
    count(UOffset(), ChromaBytes(), u);
    count(VOffset(), ChromaBytes(), v);
    for (size_t i = End(); i < bytes.size(); ++i)
      if (bytes[i] != 0xEE) ++wrong;
    return wrong;
  }
};

}  // namespace convert_test
