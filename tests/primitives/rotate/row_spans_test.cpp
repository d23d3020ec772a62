// Quadrangle checks, polygon clipping and row spans.
#include "primitives/rotate/row_spans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/rotate/polygon_clip.h"
#include "primitives/rotate/rotate_quadrangle.h"

namespace {

std::vector<double> Buffer(std::initializer_list<double> points) {
  std::vector<double> b(2 * RotatePolygonCapacity, 0.0);
  std::copy(points.begin(), points.end(), b.begin());
  return b;
}

}  // namespace

TEST(RotateQuadrangle, ConvexityAndTurningSense) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    const char* what;
    double q[8];
    int32_t result;
  } cases[] = {
      {"clockwise as displayed", {0, 0, 4, 0, 4, 3, 0, 3}, 1},
      {"counter-clockwise", {0, 0, 0, 3, 4, 3, 4, 0}, 0},
      {"collinear corners", {0, 0, 2, 0, 4, 0, 0, 3}, StatusBadParameter},
      {"crossed", {0, 0, 4, 0, 0, 3, 4, 3}, StatusNotApplicable},
      {"not a number", {0, 0, 4, 0, nan, 3, 0, 3}, StatusNotApplicable},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckQuadrangleConvex(c.q), c.result) << c.what;

  const double rotation[6] = {0.6, 0.8, 1.0, -0.8, 0.6, 2.0};
  const double flat[6] = {1.0, 1.0, 0.0, 1.0, 1.0, 0.0};
  double q[8];
  EXPECT_EQ(MapSourceQuadrangle(-1, 0, 3, 3, q, rotation), StatusBadSize);
  EXPECT_EQ(MapSourceQuadrangle(0, 0, 0, 3, q, rotation), StatusBadSize);
  EXPECT_EQ(MapSourceQuadrangle(0, 0, 3, 3, q, flat), StatusBadTransform);
  ASSERT_EQ(MapSourceQuadrangle(1, 2, 3, 4, q, rotation), StatusOk);
  // The image of the bottom-right corner pixel (3, 5).
  EXPECT_DOUBLE_EQ(q[4], 0.6 * 3 + 0.8 * 5 + 1.0);
  EXPECT_DOUBLE_EQ(q[5], -0.8 * 3 + 0.6 * 5 + 2.0);
}

TEST(RotatePolygonClip, InsideIsLeftAsItIs) {
  auto poly = Buffer({1.5, 1.5, 3.25, 1.0, 3.0, 3.0, 1.0, 3.0});
  auto scratch = Buffer({});
  int32_t count = 4;
  ClipPolygonToRect(poly.data(), scratch.data(), &count, 0, 0, 5, 5);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(poly, Buffer({1.5, 1.5, 3.25, 1.0, 3.0, 3.0, 1.0, 3.0}));
}

TEST(RotatePolygonClip, OutsideLeavesNothing) {
  auto poly = Buffer({6, 6, 8, 6, 8, 8, 6, 8});
  auto scratch = Buffer({});
  int32_t count = 4;
  ClipPolygonToRect(poly.data(), scratch.data(), &count, 0, 0, 5, 5);
  EXPECT_EQ(count, 0);
}

TEST(RotatePolygonClip, CutsAtTheLinesWithoutRepeatedVertices) {
  // A diamond around (3, 3) of radius 3 cut by x <= 4 and y >= 1; the
  // vertex (3, 0) lies outside, (6, 3) is cut away.
  auto poly = Buffer({3, 0, 6, 3, 3, 6, 0, 3});
  auto scratch = Buffer({});
  int32_t count = 4;
  ClipPolygonToRect(poly.data(), scratch.data(), &count, 0, 1, 4, 10);
  // The y >= 1 step gives (4, 1) (6, 3) (3, 6) (0, 3) (2, 1); the x <= 4 step
  // drops (6, 3) for the crossing (4, 5) and keeps (4, 1), which lies on its
  // line, at the end. The vertex (0, 3) on the line x = 0 stays without a
  // crossing point.
  std::vector<std::pair<double, double>> got;
  for (int i = 0; i < count; ++i) got.emplace_back(poly[2 * i], poly[2 * i + 1]);
  const std::vector<std::pair<double, double>> want = {{4, 5}, {3, 6}, {0, 3}, {2, 1}, {4, 1}};
  EXPECT_EQ(got, want);
}

TEST(RotateRowSpans, ToleranceKeepsEdgesOnTheirWholeColumn) {
  // A right edge at 5 - 5e-15 ends the rows at 5, a left edge at 3 + 1e-15
  // starts them at 3.
  const double left = 3 + 1e-15, right = 5 - 5e-15;
  const double poly[] = {left, 0, right, 0, right, 4, left, 4};
  RowSpan table[5];
  FillRowSpans(poly, 4, 1, table);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(table[r].first, 3) << r;
    EXPECT_EQ(table[r].last, 5) << r;
  }
  EXPECT_EQ(RowSpanCeil(3.0), 3);
  EXPECT_EQ(RowSpanCeil(3.1), 4);
  EXPECT_EQ(RowSpanFloor(4.9), 4);
  EXPECT_EQ(RowSpanFloor(-2.0), -2);
}

TEST(RotateRowSpans, OrientationChoosesTheLeftChain) {
  // The same rectangle listed counter-clockwise needs the flag clear.
  const double poly[] = {1, 0, 1, 2, 4, 2, 4, 0};
  RowSpan table[3];
  FillRowSpans(poly, 4, 0, table);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(table[r].first, 1);
    EXPECT_EQ(table[r].last, 4);
  }
}

TEST(RotateRowSpans, FlatPolygonKeepsItsFirstRow) {
  const double poly[] = {1.5, 2, 4.5, 2, 3, 2};
  RowSpan table[1] = {{-7, -7}};
  FillRowSpans(poly, 3, 1, table);
  EXPECT_EQ(table[0].first, 2);
  EXPECT_EQ(table[0].last, 4);
  const double point[] = {2.7, 5};
  FillRowSpans(point, 1, 1, table);
  EXPECT_EQ(table[0].first, 2);
  EXPECT_EQ(table[0].last, 2);
}

TEST(RotateRowSpans, NarrowRowsStayEmpty) {
  // A thin sliver between x = 2.2 and 2.8 holds no pixel centre.
  const double q[] = {2.2, 0.5, 2.8, 0.5, 2.8, 6.5, 2.2, 6.5};
  RowSpan* table = nullptr;
  int32_t first = 0, last = 0;
  EXPECT_EQ(BuildRowSpans(q, 0, 0, 9, 9, 1, &table, &first, &last), 0);
  // Slanted: the bounding box holds columns, single rows do not.
  const double slanted[] = {1.2, 0.5, 1.6, 0.5, 4.6, 6.5, 4.2, 6.5};
  ASSERT_EQ(BuildRowSpans(slanted, 0, 0, 9, 9, 1, &table, &first, &last), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 6);
  int empty = 0;
  for (int r = 0; r <= last - first; ++r) {
    if (table[r].first > table[r].last)
      ++empty;
    else
      EXPECT_EQ(table[r].first, table[r].last);
  }
  EXPECT_GT(empty, 0);
  FreeBuffer(table);
}

TEST(RotateRowSpans, MatchPixelCentresInsideTheClippedQuadrangle) {
  // Brute force over rotated rectangles: a centre is inside when it is on
  // the inner side of all four edges (with a margin for the boundary).
  for (int k = 0; k < 200; ++k) {
    const double a = 0.1 + k * 0.77, c = std::cos(a), s = std::sin(a);
    const double m[6] = {c, s, 7.3 + 0.01 * k, -s, c, 6.1 - 0.013 * k};
    double q[8];
    MapRectCorners(m, 0, 0, 8, 5, q);
    const int32_t orientation = CheckQuadrangleConvex(q);
    RowSpan* table = nullptr;
    int32_t first = 0, last = -1;
    const int32_t X0 = 1, Y0 = 2, X1 = 12, Y1 = 11;
    ASSERT_EQ(BuildRowSpans(q, X0, Y0, X1, Y1, orientation, &table, &first, &last), 1);
    for (int32_t y = Y0 - 2; y <= Y1 + 2; ++y)
      for (int32_t x = X0 - 2; x <= X1 + 2; ++x) {
        double minSide = 1e9;
        for (int i = 0; i < 4; ++i) {
          const int j = (i + 1) % 4;
          const double ex = q[2 * j] - q[2 * i], ey = q[2 * j + 1] - q[2 * i + 1];
          const double side = (ex * (y - q[2 * i + 1]) - ey * (x - q[2 * i])) / std::hypot(ex, ey);
          minSide = std::min(minSide, side);
        }
        if (std::fabs(minSide) < 1e-9) continue;
        const bool inside = minSide > 0 && x >= X0 && x <= X1 && y >= Y0 && y <= Y1;
        const bool spanned = y >= first && y <= last && x >= table[y - first].first && x <= table[y - first].last;
        ASSERT_EQ(spanned, inside) << "k " << k << " (" << x << ", " << y << ")";
      }
    FreeBuffer(table);
  }
}
