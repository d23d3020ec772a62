#include "convert/rgb_yuv_image.h"

#include <gtest/gtest.h>

#include "convert/resize_context.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

const eZTCC kLayouts[] = {eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32, eZTCC_YUY2, eZTCC_UYVY,
                          eZTCC_HDYC,  eZTCC_YVYU,  eZTCC_I420,   eZTCC_YV12};

bool IsYuvLayout(eZTCC f) { return !IsRgbFourCC(f); }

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

std::array<int, 3> Rounded(const std::array<double, 3>& v) {
  return {static_cast<int>(std::lround(v[0])), static_cast<int>(std::lround(v[1])),
          static_cast<int>(std::lround(v[2]))};
}

TEST(ConvertRgbYuvImage, EveryPairWithinOneOfBt601BothRowOrders) {
  constexpr int32_t W = 12, H = 8;
  std::mt19937 rng(5);
  // One colour per 2 x 2 block, kept inside the range every conversion maps back exactly.
  std::array<int, 3> colours[H / 2][W / 2];
  for (auto& row : colours)
    for (auto& c : row) c = {40 + static_cast<int>(rng() % 170), 40 + static_cast<int>(rng() % 170),
                             40 + static_cast<int>(rng() % 170)};
  ResizeContext context;
  int failures = 0;
  for (eZTCC from : kLayouts) {
    for (eZTCC to : kLayouts) {
      for (int order = 0; order < 4; ++order) {
        const bool sUp = order & 1, tUp = order & 2;
        if ((sUp && IsYuvLayout(from)) || (tUp && IsYuvLayout(to))) continue;
        Picture s(from, W, sUp ? H : -H), t(to, W, tUp ? H : -H);
        for (int32_t r = 0; r < H; ++r)
          for (int32_t x = 0; x < W; ++x) {
            const std::array<int, 3>& c = colours[r / 2][x / 2];
            s.Set(x, r, IsYuvLayout(from) ? Rounded(Bt601Yuv(c[0], c[1], c[2])) : c);
          }
        ASSERT_EQ(ConvertRgbYuvImage(&context, s.bytes.data(), t.bytes.data(), &s.g, &t.g, nullptr, nullptr), S_OK)
            << FccName(from) << " " << FccName(to);
        for (int32_t r = 0; r < H; ++r)
          for (int32_t x = 0; x < W; ++x) {
            const std::array<int, 3>& c = colours[r / 2][x / 2];
            const std::array<int, 3> yuv = Rounded(Bt601Yuv(c[0], c[1], c[2]));
            std::array<double, 3> want;
            if (IsYuvLayout(to)) {
              want = {double(yuv[0]), double(yuv[1]), double(yuv[2])};
            } else if (IsYuvLayout(from)) {
              const std::array<double, 3> bgr = Bt601Bgr(yuv[0], yuv[1], yuv[2]);
              want = {bgr[2], bgr[1], bgr[0]};
            } else {
              want = {double(c[0]), double(c[1]), double(c[2])};
            }
            const std::array<int, 3> got = t.At(x, r);
            for (int i = 0; i < 3; ++i) {
              if (std::abs(got[i] - want[i]) > 1 && ++failures < 10) {
                ADD_FAILURE() << FccName(from) << " -> " << FccName(to) << " order " << order << " (" << x << ","
                              << r << ") component " << i << ": " << got[i] << " want " << want[i];
              }
            }
          }
        const bool alphaKept = from == eZTCC_ARGB32 || (from == eZTCC_RGB32 && to == eZTCC_RGB32);
        if (IsRgbFourCC(to) && to != eZTCC_RGB24 && !alphaKept) {
          EXPECT_EQ(t.bytes[3], 255) << FccName(from) << " -> " << FccName(to);
        }
      }
    }
  }
}

TEST(ConvertRgbYuvImage, RectanglesAndOneRowFlip) {
  ResizeContext context;
  // A one-row rectangle between a bottom-up and a top-down picture is copied.
  Picture s(eZTCC_RGB32, 8, 4), t(eZTCC_RGB32, 8, -4);
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t x = 0; x < 8; ++x) s.Set(x, r, {r * 10, x, 1});
  const PictureRect one{0, 2, 8, 3};
  ASSERT_EQ(ConvertRgbYuvImage(&context, s.bytes.data(), t.bytes.data(), &s.g, &t.g, &one, &one), S_OK);
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(t.At(x, 2)[0], 20);
  // YUY2 left 1 right 11 becomes 2 to 10; the target keeps its left edge.
  PlaneGeometry a{eZTCC_YUY2, 16, 4, 0}, b{eZTCC_YUY2, 16, 4, 0};
  PictureRect rs{}, rd{};
  const PictureRect in{1, 0, 11, 4}, out{4, 0, 16, 4};
  EXPECT_EQ(FitConversionRects(&a, &b, &rs, &rd, false, &in, &out), S_OK);
  EXPECT_EQ(rs.left, 2);
  EXPECT_EQ(rs.right, 10);
  EXPECT_EQ(rd.left, 4);
  EXPECT_EQ(rd.right, 12);
  const PictureRect beyond{6, 0, 22, 4};
  EXPECT_EQ(FitConversionRects(&a, &b, &rs, &rd, false, nullptr, &beyond), S_OK);
  EXPECT_EQ(rd.right, 16);
  EXPECT_EQ(rs.right, 10);
  const PictureRect outside{20, 0, 30, 4};
  EXPECT_EQ(FitConversionRects(&a, &b, &rs, &rd, false, nullptr, &outside), S_FALSE);
  const PictureRect empty{3, 0, 3, 4};
  EXPECT_EQ(FitConversionRects(&a, &b, &rs, &rd, false, &empty, nullptr), E_INVALIDARG);
  PlaneGeometry odd{eZTCC_UYVY, 15, 4, 0};
  EXPECT_FALSE(ClassifyPictureLayout(&odd, nullptr, nullptr, nullptr));
  PlaneGeometry nv12{eZTCC_NV12, 16, 4, 0};
  EXPECT_EQ(ConvertRgbYuvImage(&context, s.bytes.data(), t.bytes.data(), &nv12, &t.g, nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
