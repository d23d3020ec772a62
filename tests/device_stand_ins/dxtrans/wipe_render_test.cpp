// The band, grid, gradient, angle, stretch, bar and diagonal transforms,
// pixel by pixel against brute-force models of their geometry at a few
// progress values and sizes.
#include "device_stand_ins/dxtrans/wipe_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using dxtrans::ArgbPicture;

struct Picture {
  // Two extra pixels end each row and hold the fill too, which lets a test see whether a renderer
  // wrote past the width.
  Picture(int32_t w, int32_t h, uint32_t fill) : pixels(static_cast<size_t>(w + 2) * h, fill) {
    pic.base = reinterpret_cast<uint8_t*>(pixels.data());
    pic.pitch = static_cast<ptrdiff_t>(w + 2) * 4;
    pic.width = w;
    pic.height = h;
  }
  uint32_t At(int32_t x, int32_t y) const { return pic.Row(y)[x]; }
  std::vector<uint32_t> pixels;
  ArgbPicture pic;
};

constexpr uint32_t kA = 0xFF000000u, kB = 0xFFFFFFFFu;
// The ends are left to a test of their own. 0.5 gives exact halves on odd lengths, which pins down
// how ties are rounded.
constexpr float kSteps[] = {0.1f, 0.37f, 0.5f, 0.83f};
struct Size {
  int32_t w, h;
};
// 5x3 has fewer pixels than many of the band and grid counts below, so some bands and cells are
// empty there.
constexpr Size kSizes[] = {{64, 36}, {33, 17}, {5, 3}};

using Render = std::function<void(float, const ArgbPicture&, const ArgbPicture&, const ArgbPicture&)>;
// The model's answer for a pixel: 1 the second input, 0 the first, -1 a
// pixel on the model's boundary (either is right).
using Model = std::function<int(int32_t x, int32_t y, int32_t w, int32_t h, double p)>;

struct MaskCase {
  std::string name;
  Render render;
  Model model;
};

// Halves round away from zero, so 0.5 of 33 gives 17. The tests pass p as a float widened to
// double.
int64_t Share(double p, int32_t length) { return std::llround(p * length); }

// 1 when value < limit, 0 when above, -1 within a hair of it.
int Below(double value, double limit) {
  // Sums and angles worked out in a different order can land on either side of an exact tie, so a
  // tie binds neither way.
  if (std::fabs(value - limit) < 1e-9) return -1;
  return value < limit ? 1 : 0;
}

// Band of a position among n equal parts, by scanning the edges: its index and extent.
int32_t BandOf(int32_t i, int32_t n, int32_t length, int32_t* start = nullptr, int32_t* end = nullptr) {
  for (int32_t k = 0; k < n; ++k) {
    // The product is 64-bit so that it can't overflow before the division. With 50 bands over 36
    // rows, band 0 runs from 0 to 0 and is empty, so row 0 belongs to band 1, which runs from 0 to
    // 1.
    const int32_t s = static_cast<int32_t>(int64_t{k} * length / n),
                  e = static_cast<int32_t>(int64_t{k + 1} * length / n);
    if (i >= s && i < e) {
      if (start) *start = s;
      if (end) *end = e;
      return k;
    }
  }
  // Not reached for a position inside the length, because the bands join up and the last one ends
  // at length. start and end are left as they were.
  return -1;
}

// The result captures its arguments by value because it outlives this call inside a MaskCase.
Model BlindsModel(int32_t bands, dxtrans::WipeDirection d) {
  return [=](int32_t x, int32_t y, int32_t w, int32_t h, double p) {
    const bool rows = d == dxtrans::WipeDirection::Up || d == dxtrans::WipeDirection::Down;
    const int32_t c = rows ? y : x;
    int32_t s = 0, e = 0;
    BandOf(c, bands, rows ? h : w, &s, &e);
    const bool fromStart = d == dxtrans::WipeDirection::Down || d == dxtrans::WipeDirection::Right;
    // Counts from the edge where the band starts to open: its first line for Down and Right, its
    // last for Up and Left. With 10 bands over 36 rows, the first band has rows 0 to 2. Down at
    // 0.37 shows llround(1.11) = 1 line, row 0, and Up would show row 2.
    const int32_t offset = fromStart ? c - s : e - 1 - c;
    return offset < Share(p, e - s) ? 1 : 0;
  };
}

// The cell order of a spiral by walking it: right along the top, turning
// clockwise at an edge or a visited cell.
std::vector<int32_t> WalkSpiral(int32_t gx, int32_t gy) {
  // -1 marks a cell not yet visited, which the walk relies on to know when to turn.
  std::vector<int32_t> rank(static_cast<size_t>(gx) * gy, -1);
  int32_t x = 0, y = 0, dx = 1, dy = 0;
  for (int32_t i = 0; i < gx * gy; ++i) {
    rank[static_cast<size_t>(y) * gx + x] = i;
    auto free = [&](int32_t nx, int32_t ny) {
      return nx >= 0 && ny >= 0 && nx < gx && ny < gy && rank[static_cast<size_t>(ny) * gx + nx] < 0;
    };
    // One turn is enough, since the way ahead is free after it until the last cell is ranked. On a
    // 5x3 grid the top row gets 0 to 4, the right side 5 and 6, the bottom 7 to 10, the left 11
    // and the middle 12 to 14.
    if (!free(x + dx, y + dy)) {
      const int32_t t = dx;
      dx = -dy, dy = t;  // clockwise in image rows
    }
    // After the last cell this steps onto a taken cell or off the grid, but the loop ends before
    // that position is used.
    x += dx, y += dy;
  }
  return rank;
}

Model GridModel(int32_t gx, int32_t gy, bool spiral) {
  // Walked once here and captured, rather than once for every pixel.
  const std::vector<int32_t> walked = WalkSpiral(gx, gy);
  return [=](int32_t x, int32_t y, int32_t w, int32_t h, double p) {
    const int32_t cx = BandOf(x, gx, w), cy = BandOf(y, gy, h);
    // Without the spiral, even rows run left to right and odd rows back. On a 5x3 grid, cell (4,
    // 1) has rank 5 and cell (0, 1) has rank 9.
    const int32_t rank = spiral ? walked[static_cast<size_t>(cy) * gx + cx] : cy * gx + (cy % 2 ? gx - 1 - cx : cx);
    // Cells appear whole and in rank order: 5x3 at 0.5 rounds 7.5 up to 8, so ranks 0 to 7 show.
    return rank < Share(p, gx * gy) ? 1 : 0;
  };
}

std::vector<MaskCase> MaskCases() {
  using dxtrans::WipeDirection;
  std::vector<MaskCase> cases;
  for (auto [bands, d, label] :
       {std::tuple{10, WipeDirection::Down, "down"}, std::tuple{3, WipeDirection::Up, "up"},
        std::tuple{7, WipeDirection::Left, "left"}, std::tuple{1, WipeDirection::Right, "right"},
        std::tuple{50, WipeDirection::Down, "more bands than rows"}}) {
    cases.push_back({std::string("blinds ") + label,
                     [=](float p, auto& a, auto& b, auto& o) {
                       RenderBlinds({bands, d}, p, a, b, o);
                     },
                     BlindsModel(bands, d)});
  }
  // Both sides of the top-left rectangle grow with p, so the area grows with its square: 64x36 at
  // 0.5 shows 32x18, a quarter of the picture.
  cases.push_back({"inset", [](float p, auto& a, auto& b, auto& o) { RenderInset(p, a, b, o); },
                   [](int32_t x, int32_t y, int32_t w, int32_t h, double p) {
                     return x < Share(p, w) && y < Share(p, h) ? 1 : 0;
                   }});
  const double pi = std::numbers::pi;
  cases.push_back(
      {"radialwipe clock",
       [](float p, auto& a, auto& b, auto& o) { RenderRadialWipe(dxtrans::RadialStyle::Clock, p, a, b, o); },
       [pi](int32_t x, int32_t y, int32_t w, int32_t h, double p) {
         // Measured from the pixel's centre, with up positive although rows count downwards. r is
         // 0 only when both sizes are odd, as at pixel (16, 8) of 33x17.
         const double dx = x + 0.5 - w / 2.0, up = h / 2.0 - (y + 0.5), r = std::hypot(dx, up);
         if (r == 0) return -1;  // the centre itself has no angle
         // Clockwise from 12: the angle to the up vector, past half a turn on the left side.
         const double turn = dx >= 0 ? std::acos(up / r) : 2 * pi - std::acos(up / r);
         return Below(turn, p * 2 * pi);
       }});
  cases.push_back(
      {"radialwipe wedge",
       [](float p, auto& a, auto& b, auto& o) { RenderRadialWipe(dxtrans::RadialStyle::Wedge, p, a, b, o); },
       [pi](int32_t x, int32_t y, int32_t w, int32_t h, double p) {
         const double dx = x + 0.5 - w / 2.0, up = h / 2.0 - (y + 0.5);
         if (dx == 0 && up == 0) return -1;
         // The angle from straight up is the same on both sides, so the wedge opens left and right
         // together and needs only pi to close. At 0.5 the upper half shows.
         return Below(std::acos(up / std::hypot(dx, up)), p * pi);
       }});
  cases.push_back(
      {"radialwipe radial",
       [](float p, auto& a, auto& b, auto& o) { RenderRadialWipe(dxtrans::RadialStyle::Radial, p, a, b, o); },
       [pi](int32_t x, int32_t y, int32_t, int32_t, double p) {
         // The angle is taken about the top-left corner from the top edge, in pixels, so the
         // picture's shape plays no part. At 0.5 the pixels with y < x show, and those with y == x
         // are ties.
         return Below(std::atan((y + 0.5) / (x + 0.5)), p * pi / 2);
       }});
  // 1x4 makes the spiral turn at its first cell, and 3x1 never lets it leave the top row.
  for (auto [gx, gy] : {std::pair{16, 16}, std::pair{5, 3}, std::pair{1, 4}, std::pair{3, 1}}) {
    const std::string size = std::to_string(gx) + "x" + std::to_string(gy);
    cases.push_back({"spiral " + size,
                     [gx, gy](float p, auto& a, auto& b, auto& o) {
                       RenderSpiral({gx, gy}, p, a, b, o);
                     },
                     GridModel(gx, gy, true)});
    cases.push_back({"zigzag " + size,
                     [gx, gy](float p, auto& a, auto& b, auto& o) {
                       RenderZigzag({gx, gy}, p, a, b, o);
                     },
                     GridModel(gx, gy, false)});
  }
  using dxtrans::StripsMotion;
  for (auto [m, right, down, label] : {std::tuple{StripsMotion::RightDown, true, true, "rightdown"},
                                       std::tuple{StripsMotion::LeftDown, false, true, "leftdown"},
                                       std::tuple{StripsMotion::RightUp, true, false, "rightup"},
                                       std::tuple{StripsMotion::LeftUp, false, false, "leftup"}}) {
    cases.push_back({std::string("strips ") + label,
                     [m](float p, auto& a, auto& b, auto& o) { RenderStrips(m, p, a, b, o); },
                     [right, down](int32_t x, int32_t y, int32_t w, int32_t h, double p) {
                       // The corner the edge leaves, in whole half-pixel steps.
                       const double fx = right ? 2.0 * x + 1 : 2.0 * (w - x) - 1;
                       const double fy = down ? 2.0 * y + 1 : 2.0 * (h - y) - 1;
                       // Divided by 2 * w * h, this says that the two distances, as fractions of
                       // width and height, add up to less than 2p. At 0.5 the edge is the
                       // picture's diagonal: in 5x3, pixel (2, 1) gives 5 * 3 + 3 * 5 = 30 against
                       // 4 * 0.5 * 15 = 30, a tie.
                       return Below(fx * h + fy * w, 4.0 * p * w * h);
                     }});
  }
  return cases;
}

TEST(WipeRender, MasksFollowTheirModels) {
  for (const MaskCase& c : MaskCases())
    for (const Size& s : kSizes) {
      const Picture a(s.w, s.h, kA), b(s.w, s.h, kB);
      for (float p : kSteps) {
        Picture out(s.w, s.h, 0x12345678u);
        c.render(p, a.pic, b.pic, out.pic);
        // Bad pixels are counted and reported once per picture, which keeps a failure from
        // printing a line for each. A pixel that is neither input counts even where the model has
        // no answer.
        int wrong = 0;
        for (int32_t y = 0; y < s.h; ++y)
          for (int32_t x = 0; x < s.w; ++x) {
            const int want = c.model(x, y, s.w, s.h, p);
            const uint32_t v = out.At(x, y);
            if (v != kA && v != kB)
              ++wrong;
            else if (want >= 0 && (v == kB) != (want == 1))
              ++wrong;
          }
        EXPECT_EQ(wrong, 0) << c.name << " " << s.w << "x" << s.h << " at " << p;
        // Guards after each row stay.
        for (int32_t y = 0; y < s.h; ++y) ASSERT_EQ(out.pic.Row(y)[s.w], 0x12345678u) << c.name;
      }
    }
}

TEST(WipeRender, EveryTransformGivesItsInputsAtTheEnds) {
  Picture a(13, 7, 0), b(13, 7, 0);
  // The values differ from pixel to pixel, so a shifted or mirrored copy of an input fails as well
  // as a wrong blend.
  for (size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
  for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = 0x0A0B0C0Du ^ static_cast<uint32_t>(i * 7919);
  std::vector<Render> all;
  // Only the renderers are taken over. The models aren't asked here, as the output must equal a
  // whole input.
  for (const MaskCase& c : MaskCases()) all.push_back(c.render);
  all.push_back([](float p, auto& x, auto& y, auto& o) { RenderGradientWipe({0.3, 0, false}, p, x, y, o); });
  all.push_back([](float p, auto& x, auto& y, auto& o) { RenderStretch(dxtrans::StretchStyle::Push, p, x, y, o); });
  all.push_back([](float p, auto& x, auto& y, auto& o) { RenderRandomBars(true, p, x, y, o); });
  for (size_t i = 0; i < all.size(); ++i)
    for (float p : {0.0f, 1.0f}) {
      Picture out(13, 7, 0);
      all[i](p, a.pic, b.pic, out.pic);
      const Picture& want = p == 0.0f ? a : b;
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(out.At(x, y), want.At(x, y)) << i << " at " << p;
    }
}

// Each channel's blend weight: exact inputs before and after the soft edge,
// a linear ramp within it.
TEST(WipeRender, GradientWipeRampsAcrossItsEdge) {
  struct Case {
    double size;
    int32_t style;
    bool reverse;
  } cases[] = {{0.25, 0, false}, {0.5, 1, false}, {0.1, 0, true}, {0.0, 1, true}, {1.0, 0, false}};
  // Every channel differs between the two, and alpha falls while the others rise, so the blend is
  // tried in both directions.
  const uint32_t a = 0xFF204060u, b = 0x80E0C0A0u;
  for (const Case& k : cases)
    for (const Size& s : kSizes)
      for (float p : kSteps) {
        const Picture pa(s.w, s.h, a), pb(s.w, s.h, b);
        Picture out(s.w, s.h, 0);
        RenderGradientWipe({k.size, k.style, k.reverse}, p, pa.pic, pb.pic, out.pic);
        const int32_t length = k.style ? s.h : s.w;
        // The front travels the length plus the edge, so the soft part is wholly outside the
        // picture at 0 and at 1. For a size of 0.25 and 64 columns the edge is 16, and at 0.5 the
        // lead is 40: the second input up to 24, the first from 40 on, a ramp between.
        const double edge = k.size * length, lead = p * (length + edge);
        int wrong = 0;
        for (int32_t y = 0; y < s.h; ++y)
          for (int32_t x = 0; x < s.w; ++x) {
            int32_t t = k.style ? y : x;
            if (k.reverse) t = length - 1 - t;
            const double centre = t + 0.5;
            const uint32_t v = out.At(x, y);
            // A zero edge is kept out here so that a centre exactly on the lead falls to the next
            // branch and expects the first input. With 17 rows at 0.5 the lead is 8.5, which is
            // the centre of row 8.
            if (centre <= lead - edge && edge > 0) {
              wrong += v != b;
            } else if (centre >= lead) {
              wrong += v != a;
            } else if (edge == 0) {
              wrong += v != b;
            } else {
              // Weight of the second input. In the example above, column 32 has its centre at 32.5
              // and a weight of 7.5 / 16 = 0.46875, so the lowest byte is 96 + 64 * 0.46875 = 126.
              const double w = (lead - centre) / edge;
              for (int c = 0; c < 4; ++c) {
                const double ca = (a >> (8 * c)) & 0xFF, cb = (b >> (8 * c)) & 0xFF;
                // Half a step is the most that rounding to the nearest value can be off, with a
                // hair added for the arithmetic here.
                wrong += std::fabs(((v >> (8 * c)) & 0xFF) - (ca + (cb - ca) * w)) > 0.5 + 1e-9;
              }
            }
          }
        EXPECT_EQ(wrong, 0) << k.size << " style " << k.style << (k.reverse ? " reverse " : " ") << s.w << "x" << s.h
                            << " at " << p;
      }
}

// Each output pixel names its source: column numbers in both inputs.
TEST(WipeRender, StretchTakesTheNearestSourceColumn) {
  for (const Size& s : kSizes)
    for (auto style : {dxtrans::StretchStyle::Hide, dxtrans::StretchStyle::Push, dxtrans::StretchStyle::Spin})
      for (float p : kSteps) {
        Picture a(s.w, s.h, 0), b(s.w, s.h, 0), out(s.w, s.h, 0);
        for (int32_t y = 0; y < s.h; ++y)
          for (int32_t x = 0; x < s.w; ++x) {
            // The top byte tells the input, the next ones the row and the lowest the column, which
            // fits because no size here is wider than 64.
            a.pic.Row(y)[x] = 0xAA000000u | static_cast<uint32_t>(y << 8 | x);
            b.pic.Row(y)[x] = 0xBB000000u | static_cast<uint32_t>(y << 8 | x);
          }
        RenderStretch(style, p, a.pic, b.pic, out.pic);
        const int64_t cols = std::llround(static_cast<double>(p) * s.w);
        // Spin keeps the second input centred, and an odd leftover column goes to the right: 64
        // columns at 0.83 show 53, with 5 on the left and 6 on the right.
        const int64_t left = style == dxtrans::StretchStyle::Spin ? (s.w - cols) / 2 : 0;
        int wrong = 0;
        for (int32_t y = 0; y < s.h; ++y)
          for (int32_t x = 0; x < s.w; ++x) {
            uint32_t want;
            if (x >= left && x < left + cols) {
              // The centre of each output column is scaled back to the full width. With 5 columns
              // squeezed into 3, the sources are 0, 2 and 4. The branch is taken only when cols is
              // above 0, so the division holds.
              const auto from = static_cast<uint32_t>(std::floor((x - left + 0.5) * s.w / static_cast<double>(cols)));
              want = 0xBB000000u | static_cast<uint32_t>(y << 8) | from;
            } else if (style == dxtrans::StretchStyle::Push) {
              // Push squeezes the first input into what is left, here starting at cols because
              // left is 0. With 5 columns and cols at 3, outputs 3 and 4 take source columns 1 and
              // 3.
              const auto from =
                  static_cast<uint32_t>(std::floor((x - cols + 0.5) * s.w / static_cast<double>(s.w - cols)));
              want = 0xAA000000u | static_cast<uint32_t>(y << 8) | from;
            } else {
              // Hide and Spin leave the first input in place and cover it.
              want = a.At(x, y);
            }
            wrong += out.At(x, y) != want;
          }
        EXPECT_EQ(wrong, 0) << static_cast<int>(style) << " " << s.w << "x" << s.h << " at " << p;
      }
}

TEST(WipeRender, RandomBarsShowWholeLinesInOneShuffledOrder) {
  for (bool vertical : {false, true})
    for (const Size& s : kSizes) {
      const Picture a(s.w, s.h, kA), b(s.w, s.h, kB);
      const int32_t lines = vertical ? s.w : s.h;
      // Lines shown at the previous progress value. The values must rise for the subset check
      // below to make sense, and the set starts empty for each size.
      std::set<int32_t> before;
      for (float p : {0.1f, 0.37f, 0.5f, 0.83f, 0.99f}) {
        Picture out(s.w, s.h, 0);
        RenderRandomBars(vertical, p, a.pic, b.pic, out.pic);
        std::set<int32_t> shown;
        for (int32_t i = 0; i < lines; ++i) {
          // The first pixel stands for its line once the loop below has shown that the rest of the
          // line matches it.
          const uint32_t first = vertical ? out.At(i, 0) : out.At(0, i);
          for (int32_t j = 0; j < (vertical ? s.h : s.w); ++j)
            ASSERT_EQ(vertical ? out.At(i, j) : out.At(j, i), first) << "a line is whole";
          if (first == kB) shown.insert(i);
        }
        EXPECT_EQ(static_cast<int64_t>(shown.size()), std::llround(static_cast<double>(p) * lines));
        // std::includes needs sorted ranges, which a std::set gives by iterating in order.
        EXPECT_TRUE(std::includes(shown.begin(), shown.end(), before.begin(), before.end())) << "no line given back";
        before = shown;
      }
    }
  // Shuffled: half of 64 rows is neither the top nor the bottom half, and
  // every row is in the order once.
  std::vector<int32_t> order = dxtrans::RandomBarOrder(64);
  std::vector<int32_t> half(order.begin(), order.begin() + 32);
  std::sort(half.begin(), half.end());
  EXPECT_NE(half.front(), 0);
  EXPECT_NE(half.back(), 31);
  std::sort(order.begin(), order.end());
  // Once sorted, an order holding every row from 0 to 63 once equals its own indices. A repeated
  // row would push out another and break the match.
  for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  // Repeat calls must agree, since an order that changed between frames could take back lines
  // already shown.
  EXPECT_EQ(dxtrans::RandomBarOrder(64), dxtrans::RandomBarOrder(64));
}

}  // namespace
