/*
 * Checks ConvertRgbYuvImage by filling small pictures with known pixels, converting them and
 * comparing the target with values worked out here. The first test sweeps the pairs in kLayouts,
 * the second covers rectangles and refusals, also calling FitConversionRects and
 * ClassifyPictureLayout directly, and the third pins down 8-bit RGB. Each test passes one
 * ResizeContext to all its conversions, so a later call runs with whatever an earlier one left
 * there.
 */
#include "convert/rgb_yuv_image.h"

#include <gtest/gtest.h>

#include "convert/resize_context.h"
#include "layout_picture.h"

namespace {

using namespace convert_test;

TEST(ConvertRgbYuvImage, EveryPairWithinOneOfBt601BothRowOrders) {
  constexpr int32_t W = 12, H = 8;
  std::mt19937 rng(5);
  // One colour per 2 x 2 block, kept inside the range every conversion maps back exactly.
  std::array<int, 3> colours[H / 2][W / 2];
  // rng() % 170 is at most 169, so each component lies between 40 and 209.
  for (auto& row : colours)
    for (auto& c : row)
      c = {40 + static_cast<int>(rng() % 170), 40 + static_cast<int>(rng() % 170), 40 + static_cast<int>(rng() % 170)};
  ResizeContext context;
  int failures = 0;
  for (eZTCC from : kLayouts) {
    for (eZTCC to : kLayouts) {
      for (int order = 0; order < 4; ++order) {
        const bool sUp = order & 1, tUp = order & 2;
        // Only RGB is tried with both signs of height, so a YUV to YUV pair runs once, a mixed
        // pair twice and an RGB to RGB pair four times.
        if ((sUp && IsYuvLayout(from)) || (tUp && IsYuvLayout(to))) continue;
        Picture s(from, W, sUp ? H : -H), t(to, W, tUp ? H : -H);
        for (int32_t r = 0; r < H; ++r)
          for (int32_t x = 0; x < W; ++x) {
            // Halving both coordinates gives the four pixels of a 2 x 2 block one colour, so
            // chroma shared between them loses nothing: pixels (4,2) and (5,3) both read
            // colours[1][2].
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
              // The expectation starts from the rounded YUV the source really holds, not from c,
              // so rounding on the way in doesn't use up the tolerance of 1. The result comes blue
              // first and is reversed to match At.
              const std::array<double, 3> bgr = Bt601Bgr(yuv[0], yuv[1], yuv[2]);
              want = {bgr[2], bgr[1], bgr[0]};
            } else {
              want = {double(c[0]), double(c[1]), double(c[2])};
            }
            const std::array<int, 3> got = t.At(x, r);
            for (int i = 0; i < 3; ++i) {
              // The counter spans the whole sweep: the first nine mismatches are printed and later
              // ones only counted, by which time the test has already failed.
              if (std::abs(got[i] - want[i]) > 1 && ++failures < 10) {
                ADD_FAILURE() << FccName(from) << " -> " << FccName(to) << " order " << order << " (" << x << "," << r
                              << ") component " << i << ": " << got[i] << " want " << want[i];
              }
            }
          }
        // RGB32 into ARGB32 isn't in this exception, so its fourth byte must come out as 255.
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
  // Right and bottom are exclusive, so this is row 2 alone, whose first component was set to 2 *
  // 10 = 20.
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
  // The right edge is cut from 22 to the picture's 16, leaving 10 columns; the source, whole by
  // default, shrinks to 0 to 10 to match.
  const PictureRect beyond{6, 0, 22, 4};
  EXPECT_EQ(FitConversionRects(&a, &b, &rs, &rd, false, nullptr, &beyond), S_OK);
  EXPECT_EQ(rd.right, 16);
  EXPECT_EQ(rs.right, 10);
  // Nothing is left of a rectangle starting at column 20 of 16, which gives S_FALSE, whereas the
  // empty rectangle below is an error.
  const PictureRect outside{20, 0, 30, 4};
  EXPECT_EQ(FitConversionRects(&a, &b, &rs, &rd, false, nullptr, &outside), S_FALSE);
  const PictureRect empty{3, 0, 3, 4};
  EXPECT_EQ(FitConversionRects(&a, &b, &rs, &rd, false, &empty, nullptr), E_INVALIDARG);
  PlaneGeometry odd{eZTCC_UYVY, 15, 4, 0};
  EXPECT_FALSE(ClassifyPictureLayout(&odd, nullptr, nullptr, nullptr));
  PlaneGeometry nv12{eZTCC_NV12, 16, 4, 0};
  EXPECT_EQ(ConvertRgbYuvImage(&context, s.bytes.data(), t.bytes.data(), &nv12, &t.g, nullptr, nullptr), E_INVALIDARG);
}

// 8-bit RGB: its rectangles copied into 8-bit RGB (top-down whatever the
// sign of the height, odd widths and padded rows too); into or from any
// other layout no route, and nothing written.
TEST(ConvertRgbYuvImage, Rgb8CopiesIntoRgb8Only) {
  ResizeContext context;
  const PlaneGeometry s{eZTCC_RGB8, 13, 6, 16}, t{eZTCC_RGB8, 11, -5, 12};
  std::vector<uint8_t> src(16 * 6), dst(12 * 5, 0xEE);
  // The 96 values are all different and none equals the 0xEE fill, so a misplaced or unwritten
  // byte shows up.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
  const PictureRect rs{3, 1, 12, 5}, rd{1, 0, 10, 4};
  ASSERT_EQ(ConvertRgbYuvImage(&context, src.data(), dst.data(), &s, &t, &rs, &rd), S_OK);
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t x = 0; x < 11; ++x) {
      const bool inside = r < 4 && x >= 1 && x < 10;
      // The rectangles' corners differ by 2 columns and 1 row: target (1,0) takes src[19], which
      // is 19 * 7 + 3 = 136. Column 11 of each row is padding and isn't compared.
      EXPECT_EQ(dst[r * 12 + x], inside ? src[(r + 1) * 16 + x + 2] : 0xEE) << x << "," << r;
    }
  const HRESULT noRoute = static_cast<HRESULT>(0x80040201u);
  for (eZTCC other : kLayouts) {
    Picture p(other, 12, 4);
    const std::vector<uint8_t> before = p.bytes;
    const PlaneGeometry eight{eZTCC_RGB8, 12, 4, 12};
    std::vector<uint8_t> grey(12 * 4, 100), greyBefore = grey;
    EXPECT_EQ(ConvertRgbYuvImage(&context, grey.data(), p.bytes.data(), &eight, &p.g, nullptr, nullptr), noRoute)
        << FccName(other);
    EXPECT_EQ(ConvertRgbYuvImage(&context, p.bytes.data(), grey.data(), &p.g, &eight, nullptr, nullptr), noRoute)
        << FccName(other);
    EXPECT_EQ(p.bytes, before);
    EXPECT_EQ(grey, greyBefore);
  }
}

}  // namespace
