// The blend and fade passes over the frame around the inner rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "primitives/resize/resize_edge_passes.h"

namespace {

using EdgePass = void (*)(uint8_t*, int32_t, int32_t, int32_t, double, double, double, double);

// A 32 x 16 picture of `bytes`-byte pixels, background 200, with the inner
// rectangle (x0, y0, w, h) set to 100.
struct Picture {
  static constexpr int32_t kWidth = 32, kHeight = 16;
  int32_t bytes;
  std::vector<uint8_t> data;
  explicit Picture(int32_t b) : bytes(b), data(static_cast<size_t>(kWidth) * kHeight * b, 200) {}
  int32_t Step() const { return kWidth * bytes; }
  // Takes picture coordinates, without a range check; a pixel's bytes lie next to each other from
  // here.
  uint8_t* At(int32_t x, int32_t y) { return data.data() + y * Step() + x * bytes; }
  void FillInner(int32_t x0, int32_t y0, int32_t w, int32_t h) {
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) std::memset(At(x, y), 100, bytes);
  }
};

// blend selects the expected result: mixing with the background already in the picture, or with
// black.
struct PassCase {
  const char* name;
  EdgePass pass;
  int32_t bytes;
  bool blend;
};

const PassCase kPasses[] = {
    {"Blend32", BlendResizeEdges32, 4, true}, {"Fade32", FadeResizeEdges32, 4, false},
    {"Blend24", BlendResizeEdges24, 3, true}, {"Fade24", FadeResizeEdges24, 3, false},
    {"Blend8", BlendResizeEdges8, 1, true},   {"Fade8", FadeResizeEdges8, 1, false},
};

}  // namespace

// Edges 10.25, 20.5, 5.5 and 9.0: inner columns 11 to 19, rows 6 to 8.
TEST(ResizeEdgePasses, FrameCoverageAndCorners) {
  for (const PassCase& p : kPasses) {
    Picture pic(p.bytes);
    pic.FillInner(11, 6, 9, 3);
    std::vector<uint8_t> before = pic.data;
    // The pass gets the address of the first inner pixel, while the edges are in picture
    // coordinates: left, right, top, bottom. Coverage is 11 - 10.25 = 0.75 on the left, 0.5 on the
    // right and 0.5 at the top; the bottom edge is whole, so row 9 has no frame.
    p.pass(pic.At(11, 6), pic.Step(), 9, 3, 10.25, 20.5, 5.5, 9.0);
    // Blend: bg 200, in 100; fade: in 100 on black.
    auto value = [&](double coverage) {
      // The cast truncates, so the added bias does the rounding: coverage 0.5 gives 150 for blend
      // and 50 for fade.
      double v = p.blend ? (100 - 200) * coverage + 200 + 0.5000001 : 100 * coverage + 0.5000001;
      return static_cast<int>(v);
    };
    for (int32_t y = 0; y < Picture::kHeight; ++y)
      for (int32_t x = 0; x < Picture::kWidth; ++x) {
        // -1 marks a pixel the pass must leave alone, inner pixels included.
        int expected = -1;
        if (y == 5 && x >= 11 && x <= 19) expected = value(0.5);
        // A corner's coverage is the product of its two sides: 0.75 * 0.5 = 0.375 here, 0.5 * 0.5
        // = 0.25 on the right.
        if (y == 5 && x == 10) expected = value(0.375);
        if (y == 5 && x == 20) expected = value(0.25);
        if (y >= 6 && y <= 8 && x == 10) expected = value(0.75);
        if (y >= 6 && y <= 8 && x == 20) expected = value(0.5);
        for (int32_t b = 0; b < p.bytes; ++b) {
          size_t i = static_cast<size_t>(y) * pic.Step() + x * p.bytes + b;
          if (expected < 0)
            ASSERT_EQ(pic.data[i], before[i]) << p.name << " " << x << "," << y;
          else
            ASSERT_EQ(pic.data[i], expected) << p.name << " " << x << "," << y;
        }
      }
  }
  // Pins the blend formula to plain numbers: 125.5 truncates to 125, and 162.5 plus the bias
  // reaches 163.
  EXPECT_EQ(static_cast<int>((100 - 200) * 0.75 + 200 + 0.5000001), 125);
  EXPECT_EQ(static_cast<int>((100 - 200) * 0.375 + 200 + 0.5000001), 163);
}

TEST(ResizeEdgePasses, WholePixelEdgesChangeNothing) {
  for (const PassCase& p : kPasses) {
    Picture pic(p.bytes);
    pic.FillInner(10, 5, 10, 4);
    std::vector<uint8_t> before = pic.data;
    p.pass(pic.At(10, 5), pic.Step(), 10, 4, 10.0, 20.0, 5.0, 9.0);
    EXPECT_EQ(pic.data, before) << p.name;
    // Within 1e-10 inside a whole pixel: that pixel is inner, no frame.
    p.pass(pic.At(10, 5), pic.Step(), 10, 4, 10.00000000001, 19.99999999999, 5.00000000001, 8.99999999999);
    EXPECT_EQ(pic.data, before) << p.name;
  }
}

TEST(ResizeEdgePasses, EdgesJustOutsideWholePixelsGiveNegligibleFrames) {
  for (const PassCase& p : kPasses) {
    Picture pic(p.bytes);
    pic.FillInner(10, 5, 10, 4);
    p.pass(pic.At(10, 5), pic.Step(), 10, 4, 9.99999999999, 20.00000000001, 5.0, 9.0);
    // Coverage is about 1e-11, yet the frame is still written: blending rounds back to the
    // background 200, while fading turns it to 0.
    const uint8_t frame = p.blend ? 200 : 0;
    for (int32_t y = 5; y < 9; ++y) {
      EXPECT_EQ(pic.At(9, y)[0], frame) << p.name;
      EXPECT_EQ(pic.At(20, y)[0], frame) << p.name;
    }
    // The frame is one pixel wide, so the next columns out keep their background.
    EXPECT_EQ(pic.At(8, 5)[0], 200) << p.name;
    EXPECT_EQ(pic.At(21, 5)[0], 200) << p.name;
  }
}

TEST(ResizeEdgePasses, FadeRoundsHalvesUp) {
  Picture pic(1);
  *pic.At(5, 5) = 1;
  *pic.At(5, 6) = 0;
  // Only the right edge is fractional, so column 6 alone is written, at half coverage.
  FadeResizeEdges8(pic.At(5, 5), pic.Step(), 1, 2, 5.0, 6.5, 5.0, 7.0);
  EXPECT_EQ(*pic.At(6, 5), 1);  // 0.5 + 0.5000001
  EXPECT_EQ(*pic.At(6, 6), 0);
}

// A one-pixel-wide inner rectangle: both side columns copy its one column,
// the corners its end pixels.
TEST(ResizeEdgePasses, OnePixelWideInnerRectangle) {
  Picture pic(1);
  *pic.At(5, 5) = 40;
  *pic.At(5, 6) = 80;
  // Each side has coverage 0.5 and each corner 0.25. The upper pixel, 40, gives 20 and 10; the
  // lower one, 80, gives 40 and 20.
  FadeResizeEdges8(pic.At(5, 5), pic.Step(), 1, 2, 4.5, 6.5, 4.5, 7.5);
  EXPECT_EQ(*pic.At(4, 5), 20);
  EXPECT_EQ(*pic.At(6, 5), 20);
  EXPECT_EQ(*pic.At(4, 6), 40);
  EXPECT_EQ(*pic.At(6, 6), 40);
  EXPECT_EQ(*pic.At(5, 4), 20);
  EXPECT_EQ(*pic.At(4, 4), 10);
  EXPECT_EQ(*pic.At(6, 4), 10);
  EXPECT_EQ(*pic.At(5, 7), 40);
  EXPECT_EQ(*pic.At(4, 7), 20);
  EXPECT_EQ(*pic.At(6, 7), 20);
}
