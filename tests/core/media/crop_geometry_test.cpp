// The crop readers' shared pieces: which value gives each side, and the
// rectangle margins leave, checked against the pixels a brute-force walk keeps.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/media/crop_geometry.h"

namespace {

TEST(CropGeometry, SideSourcesByCount) {
  const struct {
    size_t n;
    CropSides sides;
  } cases[] = {
      {1, {0, 0, 0, 0}}, {2, {0, 1, 0, 1}}, {3, {0, 1, 0, 2}}, {4, {0, 1, 2, 3}}, {5, {0, 1, 2, 3}}, {40, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(CropSideSources(c.n), c.sides) << c.n;
}

// A pixel is kept when it lies at least the left margin from the left edge,
// the right margin from the right edge, and so on (a negative margin keeps
// everything on its side); the rectangle is the box of the kept pixels.
TEST(CropGeometry, RectangleIsTheBoxOfTheKeptPixels) {
  for (int64_t w = -1; w <= 4; ++w)
    for (int64_t h = -1; h <= 3; ++h)
      for (int64_t l = -1; l <= 5; ++l)
        for (int64_t t = -1; t <= 4; ++t)
          for (int64_t r = -1; r <= 5; ++r)
            for (int64_t b = -1; b <= 4; ++b) {
              int64_t x0 = w, y0 = h, x1 = -1, y1 = -1;
              for (int64_t y = 0; y < h; ++y)
                for (int64_t x = 0; x < w; ++x)
                  if (x >= l && w - 1 - x >= r && y >= t && h - 1 - y >= b) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                  }
              const int64_t margins[4] = {l, t, r, b};
              RECT rect{7, 7, 7, 7};
              const bool kept = MarginsRectangle(margins, w, h, &rect);
              SCOPED_TRACE(testing::Message() << w << "x" << h << " margins " << l << "," << t << "," << r << "," << b);
              ASSERT_EQ(kept, x1 >= 0);
              if (kept) {
                EXPECT_EQ(rect.left, x0);
                EXPECT_EQ(rect.top, y0);
                EXPECT_EQ(rect.right, x1 + 1);
                EXPECT_EQ(rect.bottom, y1 + 1);
              } else {
                EXPECT_EQ(rect.left, 7);
                EXPECT_EQ(rect.bottom, 7);
              }
            }
}

}  // namespace
