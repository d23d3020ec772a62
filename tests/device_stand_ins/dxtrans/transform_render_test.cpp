// The built-in transforms' pictures: exact ends, a share of the second
// input that grows with the progress and never gives pixels back, and
// Pixelate's squares against a brute-force box mean.
#include "device_stand_ins/dxtrans/transform_render.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using dxtrans::ArgbPicture;

// The view in pic points into this object's own vector, so it holds only while that vector keeps
// its storage. A copied Picture would still view the buffer of the one it came from.
struct Picture {
  Picture(int32_t w, int32_t h, uint32_t fill) : pixels(static_cast<size_t>(w + 3) * h, fill) {
    // Rows a little longer than the pixels, so the pitch is honoured.
    pic.base = reinterpret_cast<uint8_t*>(pixels.data());
    // The pitch is in bytes while the vector counts pixels. A width of 10 gives 13 * 4 = 52 bytes,
    // so a renderer that stepped by 40 would drift out of line from the second row on.
    pic.pitch = static_cast<ptrdiff_t>(w + 3) * 4;
    pic.width = w;
    pic.height = h;
  }
  uint32_t At(int32_t x, int32_t y) const { return pic.Row(y)[x]; }
  std::vector<uint32_t> pixels;
  ArgbPicture pic;
};

using Render = std::function<void(float, const ArgbPicture&, const ArgbPicture&, const ArgbPicture&)>;

struct Wipe {
  const char* name;
  Render render;
  // Allowed gap between the share shown and the progress, since whole columns, rows or wheel
  // pixels can't match every fraction.
  double tolerance;  // of the share shown, as a fraction of the picture
};

// Built anew for each size because the wheel orders are made for one width and height. The
// line-based wipes may be off by two lines: 2 / 64 = 0.03125 for a width of 64. The unqualified
// render names are found through the namespace of the picture arguments.
std::vector<Wipe> Wipes(int32_t w, int32_t h) {
  const double column = 2.0 / w, row = 2.0 / h;
  return {
      {"barn vertical out",
       [](float p, auto& a, auto& b, auto& o) {
         RenderBarn({true, true}, p, a, b, o);
       },
       column},
      {"barn vertical in",
       [](float p, auto& a, auto& b, auto& o) {
         RenderBarn({true, false}, p, a, b, o);
       },
       column},
      {"barn horizontal out",
       [](float p, auto& a, auto& b, auto& o) {
         RenderBarn({false, true}, p, a, b, o);
       },
       row},
      {"barn horizontal in",
       [](float p, auto& a, auto& b, auto& o) {
         RenderBarn({false, false}, p, a, b, o);
       },
       row},
      {"slide", [](float p, auto& a, auto& b, auto& o) { RenderSlide(p, a, b, o); }, column},
      {"wheel 4",
       [order = dxtrans::MakeWheelOrder(4, w, h)](float p, auto& a, auto& b, auto& o) {
         RenderWheel(order, p, a, b, o);
       },
       0.02},
      {"wheel 6",
       [order = dxtrans::MakeWheelOrder(6, w, h)](float p, auto& a, auto& b, auto& o) {
         RenderWheel(order, p, a, b, o);
       },
       0.02},
      {"wheel 1",
       [order = dxtrans::MakeWheelOrder(1, w, h)](float p, auto& a, auto& b, auto& o) {
         RenderWheel(order, p, a, b, o);
       },
       0.02},
  };
}

TEST(TransformRender, WipesGrowTheirShareAndNeverGiveItBack) {
  // Odd sizes have a middle column and row, and 1x1 has a single pixel that must flip exactly
  // once.
  for (auto [w, h] : {std::pair{64, 36}, std::pair{33, 17}, std::pair{1, 1}, std::pair{160, 90}}) {
    const Picture a(w, h, 0xFF000000u), b(w, h, 0xFFFFFFFFu);
    for (const Wipe& wipe : Wipes(w, h)) {
      // Carries the pixels showing the second input from one step to the next, so it starts over
      // for each wipe but not for each step.
      std::vector<bool> shown(static_cast<size_t>(w) * h, false);
      for (int step = 0; step <= 40; ++step) {
        const float p = step / 40.0f;
        // The fill is neither input, so a pixel the renderer leaves unwritten fails the colour
        // check below.
        Picture out(w, h, 0x12345678u);
        wipe.render(p, a.pic, b.pic, out.pic);
        int64_t count = 0;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = out.At(x, y);
            ASSERT_TRUE(v == 0xFF000000u || v == 0xFFFFFFFFu) << wipe.name;
            const bool isB = v == 0xFFFFFFFFu;
            // Fails only when a pixel that showed the second input goes back to the first.
            EXPECT_FALSE(shown[static_cast<size_t>(y) * w + x] && !isB) << wipe.name << " p " << p;
            shown[static_cast<size_t>(y) * w + x] = isB;
            count += isB;
          }
        const double share = static_cast<double>(count) / (static_cast<double>(w) * h);
        if (step == 0) {
          EXPECT_EQ(count, 0) << wipe.name;
        }
        if (step == 40) {
          EXPECT_EQ(share, 1.0) << wipe.name;
        }
        // Tiny pictures are left out: a single pixel shows 0 or 1 and can't come near a share of
        // 0.5.
        if (w > 8) {
          EXPECT_NEAR(share, p, wipe.tolerance + 1e-9) << wipe.name << " " << w << "x" << h << " p " << p;
        }
      }
    }
  }
}

TEST(TransformRender, EndsAreTheInputsExactly) {
  std::mt19937 rng(7);
  Picture a(21, 13, 0), b(21, 13, 0);
  // Random values fill all four bytes, so a renderer that changed alpha at an end would be caught
  // too. The fixed seed repeats the same pictures on every run.
  for (auto& v : a.pixels) v = rng();
  for (auto& v : b.pixels) v = rng();
  std::vector<Render> all = {
      [](float p, auto& x, auto& y, auto& o) {
        dxtrans::RenderBarn({true, true}, p, x, y, o);
      },
      [order = dxtrans::MakeWheelOrder(5, 21, 13)](float p, auto& x, auto& y, auto& o) {
        dxtrans::RenderWheel(order, p, x, y, o);
      },
      [](float p, auto& x, auto& y, auto& o) { dxtrans::RenderPixelate(50, p, x, y, o); },
      [](float p, auto& x, auto& y, auto& o) { dxtrans::RenderSlide(p, x, y, o); },
  };
  for (size_t i = 0; i < all.size(); ++i)
    for (float p : {0.0f, 1.0f}) {
      Picture out(21, 13, 0);
      all[i](p, a.pic, b.pic, out.pic);
      const Picture& want = p == 0.0f ? a : b;
      for (int32_t y = 0; y < 13; ++y)
        for (int32_t x = 0; x < 21; ++x) ASSERT_EQ(out.At(x, y), want.At(x, y)) << i << " p " << p;
    }
}

TEST(TransformRender, SlideMovesTheSecondInputInFromTheLeft) {
  Picture a(10, 2, 1), b(10, 2, 0);
  // Each pixel of B holds 100 plus its column, so an output value names the column it came from.
  for (int32_t x = 0; x < 10; ++x) b.pic.Row(0)[x] = b.pic.Row(1)[x] = 100 + x;
  Picture out(10, 2, 0);
  // 0.3 of 10 columns is 3, so output column 0 takes B's column 7, and A starts at column 3.
  dxtrans::RenderSlide(0.3f, a.pic, b.pic, out.pic);
  // B's last three columns lead, then A.
  EXPECT_EQ(out.At(0, 1), 107u);
  EXPECT_EQ(out.At(2, 1), 109u);
  EXPECT_EQ(out.At(3, 1), 1u);
}

TEST(TransformRender, PixelateSquaresAreBoxMeans) {
  std::mt19937 rng(11);
  const int32_t w = 37, h = 23;
  Picture a(w, h, 0), b(w, h, 0);
  for (auto& v : a.pixels) v = rng();
  for (auto& v : b.pixels) v = rng();
  EXPECT_EQ(dxtrans::PixelateSquare(10, 0.0f), 1);
  EXPECT_EQ(dxtrans::PixelateSquare(10, 0.5f), 10);
  EXPECT_EQ(dxtrans::PixelateSquare(10, 1.0f), 1);
  // 0.49 and 0.5 lie on either side of the switch from the first input to the second.
  for (float p : {0.1f, 0.3f, 0.49f, 0.5f, 0.7f, 0.95f}) {
    Picture out(w, h, 0);
    dxtrans::RenderPixelate(10, p, a.pic, b.pic, out.pic);
    const Picture& source = p < 0.5f ? a : b;
    const int32_t side = dxtrans::PixelateSquare(10, p);
    // Stops the test before the loops below, which would never advance with a side of 0.
    ASSERT_GE(side, 1);
    // Squares start at the top left and are cut off at the right and bottom. With a side of 10 the
    // last one covers columns 30 to 36 and rows 20 to 22, so its mean is over n = 21 pixels, not
    // 100.
    for (int32_t y0 = 0; y0 < h; y0 += side)
      for (int32_t x0 = 0; x0 < w; x0 += side) {
        double sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (int32_t y = y0; y < std::min(y0 + side, h); ++y)
          for (int32_t x = x0; x < std::min(x0 + side, w); ++x, ++n)
            for (int c = 0; c < 4; ++c) sum[c] += (source.At(x, y) >> (8 * c)) & 0xFF;
        // One pixel is checked against the mean, within 1 per channel to allow for rounding, and
        // the rest of the square must then equal it.
        const uint32_t first = out.At(x0, y0);
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(static_cast<double>((first >> (8 * c)) & 0xFF), sum[c] / n, 1.0) << "p " << p;
        for (int32_t y = y0; y < std::min(y0 + side, h); ++y)
          for (int32_t x = x0; x < std::min(x0 + side, w); ++x) ASSERT_EQ(out.At(x, y), first) << "p " << p;
      }
  }
}

}  // namespace
