/*
 * Checks the arithmetic behind placing, cropping, scaling and painting pictures, using small
 * hand-worked cases. Picture descriptions come from Props, and Aspect changes a copy where shape
 * or scale type matters. The placement tests turn two descriptions into rectangles, and the crop
 * test turns a description and a rectangle into a narrower view plus a moved data pointer. The
 * painting tests write into guarded buffers and check both the pixels and the bytes that must stay
 * untouched. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "convert/colour_adjust.h"
#include "convert/picture_placement.h"
#include "convert/scaling_quality.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

// Works on its own copy of p, so the caller's description is unchanged. The scale type is
// overwritten even when the argument is omitted.
K_VID_PROPS Aspect(K_VID_PROPS p, int16_t x, int16_t y, eKScaleType type = eKST_Default) {
  p.nAspectX = x;
  p.nAspectY = y;
  p.eScaleType = type;
  return p;
}

// Sits in the unnamed namespace, where the templates behind EXPECT_EQ would not find it, so
// rectangles are compared inside EXPECT_TRUE and their edges streamed by hand.
bool operator==(const PictureRect& a, const PictureRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Letterboxing narrows the target and cropping narrows the source. A 4:3 picture in 1920 x 1080
// needs 1080 * 4 / 3 = 1440 columns, leaving 240 on each side. Cropping 720 x 576 from 4:3 to 16:9
// keeps 576 * 3 / 4 = 432 rows, from 72 to 504. Equal aspects give whole rectangles even when the
// pixel counts differ.
TEST(ComputePlacement, PublishedCases) {
  struct Case {
    K_VID_PROPS source, target;
    PictureRect sourceRect, targetRect;
  } cases[] = {
      {Aspect(Props(eZTCC_UYVY, 720, 576), 4, 3, eKST_LetterBox),
       Aspect(Props(eZTCC_UYVY, 1920, 1080), 16, 9),
       {0, 0, 720, 576},
       {240, 0, 1680, 1080}},
      {Aspect(Props(eZTCC_UYVY, 1920, 1080), 16, 9, eKST_LetterBox),
       Aspect(Props(eZTCC_UYVY, 720, 576), 4, 3),
       {0, 0, 1920, 1080},
       {0, 72, 720, 504}},
      {Aspect(Props(eZTCC_UYVY, 720, 576), 4, 3, eKST_Crop),
       Aspect(Props(eZTCC_UYVY, 1920, 1080), 16, 9),
       {0, 72, 720, 504},
       {0, 0, 1920, 1080}},
      {Aspect(Props(eZTCC_UYVY, 1920, 1080), 16, 9, eKST_Crop),
       Aspect(Props(eZTCC_UYVY, 720, 576), 4, 3),
       {240, 0, 1680, 1080},
       {0, 0, 720, 576}},
      {Props(eZTCC_UYVY, 1920, 1080), Props(eZTCC_UYVY, 1920, 1080), {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
      {Aspect(Props(eZTCC_UYVY, 1920, 540), 32, 9),
       Aspect(Props(eZTCC_UYVY, 1920, 1080), 16, 9),
       {0, -270, 1920, 810},
       {0, 0, 1920, 1080}},
      // 4:3 into a wider 16:9 picture of nearly the same height: cropped.
      {Aspect(Props(eZTCC_UYVY, 720, 576), 4, 3),
       Aspect(Props(eZTCC_UYVY, 1024, 576), 16, 9),
       {0, 72, 720, 504},
       {0, 0, 1024, 576}},
      {Aspect(Props(eZTCC_UYVY, 720, 576), 4, 3),
       Aspect(Props(eZTCC_UYVY, 720, 480), 4, 3),
       {0, 0, 720, 576},
       {0, 0, 720, 480}},
      {Props(eZTCC_UYVY, 640, 480, eKI_Progressive),
       Props(eZTCC_UYVY, 320, 240, eKI_Progressive),
       {0, 0, 640, 480},
       {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    PictureRect s{}, t{};
    // The source rectangle may reach outside the picture. In the 32:9 case a 16:9 shape needs
    // twice the 540 rows, so it runs from -270 to 810, and callers cannot assume it is clamped.
    ComputePlacement(&c.source, &c.target, &s, &t);
    EXPECT_TRUE(s == c.sourceRect) << s.left << " " << s.top << " " << s.right << " " << s.bottom;
    EXPECT_TRUE(t == c.targetRect) << t.left << " " << t.top << " " << t.right << " " << t.bottom;
  }
}

TEST(ComputePlacement, ZeroSizesGiveWholeRectangles) {
  K_VID_PROPS s = Props(eZTCC_UYVY, 0, 0), t = Props(eZTCC_UYVY, 64, 32);
  s.eScaleType = eKST_LetterBox;
  // Starting from ones shows that the zeros expected below were really written.
  PictureRect sr{1, 1, 1, 1}, tr{1, 1, 1, 1};
  ComputePlacement(&s, &t, &sr, &tr);
  EXPECT_TRUE(sr == (PictureRect{0, 0, 0, 0}));
  EXPECT_TRUE(tr == (PictureRect{0, 0, 64, 32}));
  ComputePlacement(nullptr, &t, &sr, &tr);  // nothing filled, no crash
}

// The left edge rounds up and the right edge down to whole pixel groups, so the view never grows
// past the request. In UYVY, 3 becomes 4 and 101 becomes 100: 96 pixels, starting 4 * 2 = 8 bytes
// in. The row stride stays that of the full picture, because the view still steps through its
// rows.
TEST(CropVideoProps, EdgesPointersAndAspect) {
  uint8_t buffer[1];
  uint8_t* p = buffer;
  const K_VID_PROPS uyvy = Props(eZTCC_UYVY, 200, 10);
  const PictureRect r1{3, 0, 101, 10};
  K_VID_PROPS c = CropVideoProps(&uyvy, &r1, &p);
  EXPECT_EQ(c.nWidth, 96);
  EXPECT_EQ(p - buffer, 8);
  EXPECT_EQ(c.nRowBytes, uyvy.nRowBytes);
  EXPECT_EQ(c.eVideoFormat, eKVF_Custom);

  const K_VID_PROPS rgb = Props(eZTCC_RGB32, 16, 10);  // bottom-up
  p = buffer;
  const PictureRect top8{0, 0, 16, 8}, bottom8{0, 2, 16, 10};
  CropVideoProps(&rgb, &top8, &p);
  // Memory starts with the lowest row here, so keeping the top 8 of 10 rows skips two strides,
  // while keeping the bottom 8 skips none.
  EXPECT_EQ(p - buffer, 2 * rgb.nRowBytes);
  p = buffer;
  c = CropVideoProps(&rgb, &bottom8, &p);
  EXPECT_EQ(p, buffer);
  EXPECT_EQ(c.nHeight, 8);

  // v210 keeps whole groups of six pixels: left 4 -> 6, right 100 -> 96.
  const K_VID_PROPS v210 = Props(eZTCC_v210, 192, 4);
  p = buffer;
  const PictureRect r2{4, 0, 100, 4};
  c = CropVideoProps(&v210, &r2, &p);
  // Six v210 pixels fill 16 bytes, so a left edge of 6 is exactly one group in.
  EXPECT_EQ(p - buffer, 16);
  EXPECT_EQ(c.nWidth, 90);

  // Aspect of the view: square pixels, 96 x 10 -> 48:5.
  EXPECT_EQ(GcdInt64(96, 10), 2);
  // 200 x 10 reduces to 20:1, which makes the pixels square.
  K_VID_PROPS sq = Aspect(Props(eZTCC_UYVY, 200, 10), 20, 1);
  p = buffer;
  c = CropVideoProps(&sq, &r1, &p);
  EXPECT_EQ(c.nAspectX, 48);
  EXPECT_EQ(c.nAspectY, 5);
  // The divisor of two zeros is 1, so reducing an empty size never divides by zero.
  EXPECT_EQ(GcdInt64(0, 0), 1);
  EXPECT_EQ(GcdInt64(7, 0), 7);
  EXPECT_EQ(GcdInt64(0, 9), 9);
}

// Quality 19 gives the mode of 9 but also sets the field flag. Zero and negative values fall back
// to mode 1. The limit lowers 5 and 7 to 4 yet leaves 8 alone.
TEST(MapScalingQuality, Table) {
  struct Case {
    int32_t quality;
    bool limit;
    int32_t mode;
    bool fieldAware;
  } cases[] = {{13, false, 2, true},  {0, false, 1, false}, {-4, false, 1, false}, {9, false, 16, false},
               {19, false, 16, true}, {5, false, 5, false}, {5, true, 4, false},   {7, true, 4, false},
               {8, true, 8, false},   {4, false, 4, false}, {2, false, 2, false}};
  for (const Case& c : cases) {
    uint8_t flag = 0;
    EXPECT_EQ(MapScalingQuality(c.quality, &flag, c.limit), c.mode) << c.quality;
    EXPECT_EQ(flag != 0, c.fieldAware) << c.quality;
  }
  // The flag pointer is optional.
  EXPECT_EQ(MapScalingQuality(16, nullptr, false), 6);
  // The yes answer is 2, so callers must test for nonzero and not compare with 1.
  EXPECT_EQ(IsNtscFormat(static_cast<eKVideoFormat>(2)), 2);
  EXPECT_EQ(IsNtscFormat(static_cast<eKVideoFormat>(4)), 0);
}

TEST(BackgroundColour, Bt601Equations) {
  uint32_t c[3];
  // Red is the low byte of the colour. The packed result holds Y, U, Y, V from the lowest byte up,
  // and the UYVY form below holds U, Y, V, Y.
  const uint32_t yuy2 = BackgroundColourToYuv(0x000000FF, c);
  EXPECT_EQ(c[0], 82u);
  EXPECT_EQ(c[1], 90u);
  EXPECT_EQ(c[2], 240u);
  EXPECT_EQ(yuy2, 82u | 90u << 8 | 82u << 16 | 240u << 24);
  EXPECT_EQ(BackgroundColourToUyvy(0, nullptr), 128u | 16u << 8 | 128u << 16 | 16u << 24);
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) {
    const uint32_t colour = rng() & 0xFFFFFF;
    BackgroundColourToUyvy(colour, c);
    const auto e = Bt601Yuv(colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16);
    // Half a unit is the most that rounding to the nearest integer can add; the tiny extra absorbs
    // floating-point error.
    EXPECT_NEAR(c[0], std::clamp(e[0], 16.0, 235.0), 0.5 + 1e-9);
    EXPECT_NEAR(c[1], std::clamp(e[1], 16.0, 240.0), 0.5 + 1e-9);
    EXPECT_NEAR(c[2], std::clamp(e[2], 16.0, 240.0), 0.5 + 1e-9);
  }
}

TEST(FillBackground, ByFormat) {
  GuardedBuffer rgb32(16, 0xEE), rgb24(11, 0xEE), yuy2(8, 0xEE), nv12(8, 0xEE);
  FillBackground(eZTCC_RGB32, rgb32.Data(), 16, 0x80102030);
  // Blue comes from bits 16 to 23 and red from the low byte, so the colour is reordered and not
  // stored as it stands.
  EXPECT_EQ(rgb32.Data()[0], 0x10);  // blue, green, red, top byte
  EXPECT_EQ(rgb32.Data()[2], 0x30);
  EXPECT_EQ(rgb32.Data()[3], 0x80);
  // Eleven bytes hold three whole pixels, nine bytes, and the last two must keep their old value.
  FillBackground(eZTCC_RGB24, rgb24.Data(), 11, 0x00102030);
  EXPECT_EQ(rgb24.Data()[6], 0x10);
  EXPECT_EQ(rgb24.Data()[8], 0x30);
  EXPECT_EQ(rgb24.Data()[9], 0xEE);  // after the last whole pixel
  FillBackground(eZTCC_YUY2, yuy2.Data(), 8, 0);
  EXPECT_EQ(yuy2.Bytes(), (std::vector<uint8_t>{16, 128, 16, 128, 16, 128, 16, 128}));
  FillBackground(eZTCC_NV12, nv12.Data(), 8, 0);
  // A planar format is left untouched.
  EXPECT_EQ(nv12.Bytes(), std::vector<uint8_t>(8, 0xEE));
  FillBackground(eZTCC_RGB32, nullptr, 16, 0);
  EXPECT_TRUE(rgb32.GuardsIntact() && rgb24.GuardsIntact() && yuy2.GuardsIntact());
}

TEST(AdjustImageConstant, FillBlendAndRefusals) {
  const K_VID_PROPS rgb32 = Props(eZTCC_RGB32, 4, 2);
  GuardedBuffer a(PictureBytes(rgb32), 0x40);
  EXPECT_EQ(AdjustImageConstant(&rgb32, a.Data(), 0xFF000000, 1.0), S_OK);
  for (size_t i = 0; i < a.Size(); ++i) ASSERT_EQ(a.Data()[i], i % 4 == 3 ? 255 : 0);

  const K_VID_PROPS yuy2 = Props(eZTCC_YUY2, 1919, 2, eKI_Progressive, 3840);
  GuardedBuffer y(PictureBytes(yuy2), 0x40);
  EXPECT_EQ(AdjustImageConstant(&yuy2, y.Data(), 0xFF000000, 1.0), S_OK);
  // 1919 pixels wide (taken as 1918 by the record): 959 macro-pixels a row.
  EXPECT_EQ(y.Data()[959 * 4 - 4], 16);
  EXPECT_EQ(y.Data()[959 * 4 - 3], 128);
  EXPECT_EQ(y.Data()[959 * 4], 0x40);

  const K_VID_PROPS rgb24 = Props(eZTCC_RGB24, 4, 2);
  GuardedBuffer b(PictureBytes(rgb24), 100);
  EXPECT_EQ(AdjustImageConstant(&rgb24, b.Data(), 0x00FFFFFF, 0.5), S_OK);
  // The weight works in steps of 1/128 and each product is truncated: 100 * 64 / 128 = 50, plus
  // 255 * 64 / 128 = 127, gives 177.
  EXPECT_EQ(b.Data()[0], 100 * 64 / 128 + 127);
  // 0.007 * 128 is 0.896, which truncates to a weight of zero and reports S_FALSE. 0.0078125 is
  // exactly 1/128, the smallest weight that counts.
  EXPECT_EQ(AdjustImageConstant(&rgb24, b.Data(), 0x00FFFFFF, 0.007), S_FALSE);
  EXPECT_EQ(AdjustImageConstant(&rgb24, b.Data(), 0x00FFFFFF, 0.0078125), S_OK);
  EXPECT_EQ(AdjustImageConstant(&rgb24, nullptr, 0, 1.0), E_INVALIDARG);

  const K_VID_PROPS nv12 = Props(eZTCC_NV12, 4, 2);
  GuardedBuffer n(12, 0x40);
  // S_OK does not prove that anything was painted: NV12 succeeds with all 12 bytes unchanged.
  EXPECT_EQ(AdjustImageConstant(&nv12, n.Data(), 0, 1.0), S_OK);
  EXPECT_EQ(n.Bytes(), std::vector<uint8_t>(12, 0x40));
  EXPECT_TRUE(a.GuardsIntact() && y.GuardsIntact() && b.GuardsIntact());
}

}  // namespace
