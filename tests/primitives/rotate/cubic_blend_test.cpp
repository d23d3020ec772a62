// Cubic pixels of the rotation and the edge pass.
#include <gtest/gtest.h>

#include <cstring>

#include "primitives/rotate/cubic_pixel.h"
#include "primitives/rotate/edge_blend.h"
#include "primitives/rotate/rotate_layout.h"
#include "rotate_test_image.h"

using rotate_test::TestImage;

TEST(RotateCubicPixel, WeightsAreTheLagrangeBasis) {
  const struct {
    double t;
    double w[4];
  } nodes[] = {{0, {0, 1, 0, 0}}, {1, {0, 0, 1, 0}}, {-1, {1, 0, 0, 0}}, {2, {0, 0, 0, 1}}};
  for (const auto& n : nodes) {
    double w[4];
    RotateCubicWeights(n.t, w);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(w[k], n.w[k], 1e-15) << n.t << " tap " << k;
  }
  for (double t = -1; t <= 2; t += 0.125) {
    double w[4];
    RotateCubicWeights(t, w);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-14) << t;
  }
}

TEST(RotateCubicPixel, ClampsThenRounds) {
  // Rows of taps r[0..3] at t = 0.5 give (-r0 + 9 r1 + 9 r2 - r3) / 16; with
  // fy = 0 only the second row counts.
  struct {
    uint16_t taps[4];
    double u8, u16, f32;
  } cases[] = {
      {{0, 0, 255, 255}, 128, 128, 127.5},            // 127.5 rounds up
      {{0, 255, 255, 0}, 255, 287, 286.875},          // U8 overshoot clamps
      {{255, 0, 0, 255}, 0, 0, -31.875},              // undershoot clamps
      {{0, 65535, 65535, 0}, 255, 65535, 73726.875},  // U16 clamps too
  };
  for (const auto& c : cases) {
    uint8_t w8[4][4];
    uint16_t w16[4][4];
    float w32[4][4];
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) {
        w8[r][k] = static_cast<uint8_t>(std::min<int>(c.taps[k], 255));
        w16[r][k] = c.taps[k];
        w32[r][k] = c.taps[k];
      }
    uint8_t d8 = 1;
    uint16_t d16 = 1;
    float d32 = 1;
    RotateCubicPixelU8(&w8[0][0], 4, 1, &d8, 1, 0.5f, 0.0f);
    RotateCubicPixelU16(&w16[0][0], 8, 1, &d16, 1, 0.5f, 0.0f);
    RotateCubicPixelF32(&w32[0][0], 16, 1, &d32, 1, 0.5f, 0.0f);
    if (c.taps[1] <= 255) {
      EXPECT_EQ(d8, c.u8);
    }
    EXPECT_EQ(d16, c.u16);
    EXPECT_FLOAT_EQ(d32, c.f32);
  }
}

TEST(RotateCubicPixel, InterleavedAndPlanarAgree) {
  // Three-of-four elements with a tap distance of 4 against the same data
  // as three planes; the fourth element is never written.
  uint8_t packed[4][16];
  uint8_t planes[3][4][4];
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      for (int e = 0; e < 4; ++e) {
        const uint8_t v = static_cast<uint8_t>(17 * r + 41 * k + 59 * e);
        packed[r][4 * k + e] = v;
        if (e < 3) planes[e][r][k] = v;
      }
  uint8_t out[4] = {9, 9, 9, 9};
  RotateCubicPixelU8(&packed[0][0], 16, 4, out, 3, 0.3f, 0.7f);
  const uint8_t* srcPlanes[3] = {&planes[0][0][0], &planes[1][0][0], &planes[2][0][0]};
  uint8_t rows[3][2] = {};
  uint8_t* dstRows[3] = {rows[0], rows[1], rows[2]};
  RotateCubicPlanesU8(srcPlanes, 4, 0, dstRows, 1, 3, 0.3f, 0.7f);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(out[e], rows[e][1]) << e;
  EXPECT_EQ(out[3], 9);
}

TEST(RotateEdgeBlend, OuterPixelTakesItsShareOfTheInnerOne) {
  // Top edge from (0, 10) to (8, 12), clockwise quadrangle: at column 1 the
  // edge crosses y = 10.25, so pixel (1, 10) becomes 0.25 x itself + 0.75 x
  // pixel (1, 11).
  for (int32_t layout : {RotateLayoutC1, RotateLayoutAC4, RotateLayoutP3}) {
    for (int32_t type : {RotateSampleU8, RotateSampleU16, RotateSampleF32}) {
      const int32_t code = MakeRotateLayoutCode(static_cast<RotateLayout>(layout), static_cast<RotateSampleType>(type));
      TestImage img(code, 16, 24);
      img.FillValue(200);
      for (int x = 0; x < 16; ++x)
        for (int e = 0; e < img.Channels(); ++e) img.Set(x, 10, e, 100 + e);
      TestImage before(img);
      const double q[8] = {0, 10, 8, 12, 6, 20, -2, 18};
      BlendRotatedEdges(img.Arg(), img.Step(), code, q, 0, 0, 15, 23, 1);
      for (int e = 0; e < img.Channels(); ++e) {
        const double exact = 0.25 * (100 + e) + 0.75 * 200;
        const double want = type == RotateSampleF32 ? exact : std::trunc(exact + 0.5);
        EXPECT_DOUBLE_EQ(img.Get(1, 10, e), want) << code << " element " << e;
        // The inner pixel and pixels away from the edges stay.
        EXPECT_EQ(img.Get(1, 11, e), 200);
        EXPECT_EQ(img.Get(3, 15, e), 200);
      }
      // Column 4 is crossed at y = 11 exactly: left alone.
      for (int e = 0; e < img.Channels(); ++e) EXPECT_EQ(img.Get(4, 11, e), before.Get(4, 11, e));
    }
  }
}

TEST(RotateEdgeBlend, PixelPairMixesEveryElementOfThePixel) {
  const int32_t code = MakeRotateLayoutCode(RotateLayoutAC4, RotateSampleU8);
  TestImage img(code, 3, 2);
  for (int e = 0; e < 4; ++e) {
    img.Set(0, 0, e, 10 * e);
    img.Set(2, 1, e, 100);
  }
  BlendPixelPair(img.Arg(), img.Step(), code, 0, 0, 2, 1, 0.3, 0.7);
  for (int e = 0; e < 4; ++e) EXPECT_EQ(img.Get(0, 0, e), std::trunc(3.0 * e + 70.0 + 0.5)) << e;
}

TEST(RotateEdgeBlend, CrossingRoundedPastTheLastRowIsSkipped) {
  // The edge (0, 0) to (25, 7) ends on the rectangle's corner; at column 25
  // its crossing computes as 25 * (7 / 25) = 7 + 1 ulp, whose upper row 8
  // lies past the rectangle and past this image.
  const int32_t code = MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8);
  TestImage img(code, 26, 8);
  img.FillValue(50);
  TestImage before(img);
  const double q[8] = {0, 0, 25, 7, 18, 32, -7, 25};
  BlendRotatedEdges(img.Arg(), img.Step(), code, q, 0, 0, 25, 7, 1);
  EXPECT_EQ(img.Get(25, 7, 0), 50);
  EXPECT_TRUE(img.GuardsIntact());
}

TEST(RotateEdgeBlend, StaysInsideTheRectangle) {
  // Edges that end exactly on the rectangle's border: every blended pixel
  // and its partner lie inside the rectangle for many slopes.
  for (int k = 1; k < 400; ++k) {
    const double a = k * 0.0137;
    const double c = std::cos(a), s = std::sin(a);
    const double q[8] = {5 - 20 * c, 6 - 20 * s, 5 + 20 * s, 6 - 20 * c,
                         5 + 20 * c, 6 + 20 * s, 5 - 20 * s, 6 + 20 * c};
    const int32_t code = MakeRotateLayoutCode(RotateLayoutC1, RotateSampleU8);
    TestImage img(code, 12, 12);
    img.FillValue(50);
    TestImage before(img);
    // The rectangle 2..9 x 3..8 inside a 12 x 12 image.
    BlendRotatedEdges(img.Arg(), img.Step(), code, q, 2, 3, 9, 8, 1);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        if (x < 2 || x > 9 || y < 3 || y > 8) {
          ASSERT_EQ(img.Get(x, y, 0), before.Get(x, y, 0)) << k;
        }
  }
}
