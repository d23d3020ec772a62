/*
 * Exercises mirroring, channel reordering, copying, filling and constant arithmetic on small
 * images with padded rows. Pictures come from Image, whose seeded random bytes make a misplaced or
 * unwritten pixel show up. Mirrors are compared with a coordinate formula and the in-place forms
 * with the copying ones; the arithmetic is compared with ScaledReference, a floating-point model.
 * Calls with bad arguments fix which status wins when several arguments are wrong.
 */
#include "primitives/image/image_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A picture whose rows carry 5 bytes of padding, also filled with random values, so that writes
// past a row can be detected. Copying an Image copies its bytes, which the tests use for
// snapshots.
struct Image {
  Image(int32_t w, int32_t h, int32_t bpp, uint32_t seed = 0)
      : width(w), height(h), bpp(bpp), step(w * bpp + 5), data(static_cast<size_t>(step) * h) {
    std::mt19937 rng(seed);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
  }
  uint8_t* Row(int32_t r) { return data.data() + static_cast<ptrdiff_t>(r) * step; }
  uint8_t* Pixel(int32_t x, int32_t y) { return Row(y) + x * bpp; }
  // The order matters: members are initialised as declared, and data takes its size from step, so
  // step must come before it.
  int32_t width, height, bpp, step;
  std::vector<uint8_t> data;
};

using InPlaceFn = PrimitiveStatus (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t);

struct MirrorFamily {
  int bpp;
  MirrorImageFn* copy;
  InPlaceFn inPlace;  // null where there is no in-place mirror
};

const MirrorFamily kMirrors[] = {
    {1, MirrorImage8, nullptr},
    {2, MirrorImage16, MirrorImage16InPlace},
    {3, MirrorImage24, MirrorImage24InPlace},
    {4, MirrorImage32, MirrorImage32InPlace},
};

TEST(Mirror, CopyMovesWholePixelsAndInPlaceAgrees) {
  for (const auto& m : kMirrors) {
    for (int axis = 0; axis < 3; ++axis) {
      for (auto [w, h] : {std::pair{3, 3}, std::pair{4, 5}, std::pair{7, 2}}) {
        SCOPED_TRACE(testing::Message() << m.bpp << " axis " << axis << " " << w << "x" << h);
        // Different seeds keep the destination from already holding the expected pixels.
        Image src(w, h, m.bpp, 11), dst(w, h, m.bpp, 12);
        const std::vector<uint8_t> dstBefore = dst.data;
        ASSERT_EQ(m.copy(src.Row(0), src.step, dst.Row(0), dst.step, w, h, axis), StatusOk);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            // Axis 0 flips the rows, axis 1 the columns and axis 2 both. With w = 3 and axis 1,
            // output column 0 comes from source column 2 and column 1 stays in place.
            const int sx = axis == 0 ? x : w - 1 - x, sy = axis == 1 ? y : h - 1 - y;
            ASSERT_TRUE(std::equal(dst.Pixel(x, y), dst.Pixel(x, y) + m.bpp, src.Pixel(sx, sy)));
          }
          // Bytes past the row stay.
          ASSERT_TRUE(std::equal(dst.Row(y) + w * m.bpp, dst.Row(y) + dst.step,
                                 dstBefore.begin() + static_cast<ptrdiff_t>(y) * dst.step + w * m.bpp));
        }
        if (m.inPlace) {
          // Works on a copy, as src is still the reference. Only the pixels are compared, because
          // the padding of in comes from src and that of dst does not.
          Image in = src;
          ASSERT_EQ(m.inPlace(in.Row(0), in.step, w, h, axis), StatusOk);
          for (int y = 0; y < h; ++y) {
            ASSERT_TRUE(std::equal(in.Row(y), in.Row(y) + w * m.bpp, dst.Row(y)));
          }
        }
      }
    }
  }
}

TEST(Mirror, ChecksInOrder) {
  Image img(1, 1, 4);
  // A mirror needs at least two pixels along each direction it flips, so a single pixel is refused
  // on all three axes.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(MirrorImage32InPlace(img.Row(0), img.step, 1, 1, axis), StatusBadSize);
    EXPECT_EQ(MirrorImage8(img.Row(0), img.step, img.Row(0), img.step, 1, 1, axis), StatusBadSize);
  }
  Image wide(5, 1, 1), dst(5, 1, 1);
  EXPECT_EQ(MirrorImage8(wide.Row(0), wide.step, dst.Row(0), dst.step, 5, 1, 3), StatusBadMirrorAxis);
  EXPECT_EQ(MirrorImage8(wide.Row(0), wide.step, dst.Row(0), dst.step, 5, 1, 0), StatusBadSize);
  EXPECT_EQ(MirrorImage8(wide.Row(0), wide.step, dst.Row(0), dst.step, 1, 2, 1), StatusBadSize);
  // Height 1 is accepted here because axis 1 flips only the columns.
  EXPECT_EQ(MirrorImage8(wide.Row(0), wide.step, dst.Row(0), dst.step, 5, 1, 1), StatusOk);
  // The null source wins over the short step and the bad axis; in the next call the zero width
  // wins over the bad axis.
  EXPECT_EQ(MirrorImage8(nullptr, 1, dst.Row(0), dst.step, 5, 1, 9), StatusNullPointer);
  EXPECT_EQ(MirrorImage16InPlace(wide.Row(0), wide.step, 0, 2, 9), StatusBadSize);
}

TEST(Reorder, ChannelOrders) {
  Image img(3, 2, 4, 5);
  const Image before = img;
  const int32_t swap[4] = {2, 1, 0, 3};
  ASSERT_EQ(ReorderChannels32InPlace(img.Row(0), img.step, 3, 2, swap), StatusOk);
  // Entry c of the order names the old channel that goes to position c. Pixel is not a const
  // member, hence the cast, which is used only for reading.
  EXPECT_EQ(img.Pixel(2, 1)[0], const_cast<Image&>(before).Pixel(2, 1)[2]);
  EXPECT_EQ(img.Pixel(2, 1)[2], const_cast<Image&>(before).Pixel(2, 1)[0]);
  // Swapping channels 0 and 2 is its own inverse, so a second pass must restore the whole buffer,
  // padding included.
  ASSERT_EQ(ReorderChannels32InPlace(img.Row(0), img.step, 3, 2, swap), StatusOk);
  EXPECT_EQ(img.data, before.data);
  // A channel may be named more than once; here channel 0 is spread over all four bytes.
  const int32_t first[4] = {0, 0, 0, 0};
  ASSERT_EQ(ReorderChannels32InPlace(img.Row(0), img.step, 3, 2, first), StatusOk);
  EXPECT_EQ(img.Pixel(1, 0)[3], const_cast<Image&>(before).Pixel(1, 0)[0]);
  const std::vector<uint8_t> now = img.data;
  const int32_t bad[4] = {0, 1, 4, 3};
  EXPECT_EQ(ReorderChannels32InPlace(img.Row(0), img.step, 3, 2, bad), StatusBadChannelIndex);
  EXPECT_EQ(ReorderChannels32InPlace(img.Row(0), 0, 3, 2, swap), StatusBadStep);
  EXPECT_EQ(ReorderChannels32InPlace(img.Row(0), img.step, 3, 2, nullptr), StatusNullPointer);
  EXPECT_EQ(img.data, now);
}

TEST(CopyAndFill, OnePixelAndByteLayouts) {
  Image a(1, 1, 4, 1), b(1, 1, 4, 2), c(1, 1, 3, 3);
  EXPECT_EQ(CopyImage32(a.Row(0), a.step, b.Row(0), b.step, 1, 1), StatusOk);
  EXPECT_TRUE(std::equal(a.Row(0), a.Row(0) + 4, b.Row(0)));
  // Expanding 3 bytes to 4 writes only the first three, so the fourth byte must survive.
  const uint8_t alpha = b.Row(0)[3];
  EXPECT_EQ(ConvertRgb24ToRgb32(c.Row(0), c.step, b.Row(0), b.step, 1, 1), StatusOk);
  EXPECT_TRUE(std::equal(c.Row(0), c.Row(0) + 3, b.Row(0)));
  EXPECT_EQ(b.Row(0)[3], alpha);
  EXPECT_EQ(ConvertRgb32ToRgb24(a.Row(0), a.step, c.Row(0), c.step, 1, 1), StatusOk);
  EXPECT_TRUE(std::equal(a.Row(0), a.Row(0) + 3, c.Row(0)));

  Image f(3, 2, 4, 4);
  const Image before = f;
  ASSERT_EQ(FillImage32(0x11223344u, f.Row(0), f.step, 3, 2), StatusOk);
  // The fill value is stored lowest byte first.
  const uint8_t want[4] = {0x44, 0x33, 0x22, 0x11};
  EXPECT_TRUE(std::equal(want, want + 4, f.Pixel(2, 1)));
  // Byte 12 is the first padding byte after three 4-byte pixels.
  EXPECT_EQ(f.Row(0)[12], before.data[12]);
  // The pointer is moved to byte 3 of the first pixel; the fill then touches that one channel and
  // leaves its neighbours.
  ASSERT_EQ(FillChannel32(0x99, f.Row(0) + 3, f.step, 3, 2), StatusOk);
  EXPECT_EQ(f.Pixel(1, 1)[3], 0x99);
  EXPECT_EQ(f.Pixel(1, 1)[2], 0x22);
  const uint8_t triple[3] = {1, 2, 3};
  Image g(2, 2, 3, 6);
  ASSERT_EQ(FillImage24(triple, g.Row(0), g.step, 2, 2), StatusOk);
  EXPECT_TRUE(std::equal(triple, triple + 3, g.Pixel(1, 1)));
  EXPECT_EQ(FillImage24(nullptr, g.Row(0), g.step, 2, 2), StatusNullPointer);
  EXPECT_EQ(FillImage8(1, g.Row(0), g.step, 0, 2), StatusBadSize);
  EXPECT_EQ(CopyImage16(nullptr, 2, g.Row(0), g.step, 1, 1), StatusNullPointer);
}

// Sums scaled by 2^-s with round-half-even and saturation, in double precision.
int ScaledReference(int t, int s) {
  // nearbyint follows the current rounding mode, by default half to even: t = 5, s = 1 is 2.5 and
  // gives 2. A negative s scales up, so t = 3, s = -2 gives 12. No lower limit is needed, since
  // the sums and products passed in are never negative.
  const double v = std::nearbyint(std::ldexp(static_cast<double>(t), -s));
  return static_cast<int>(std::min(v, 255.0));
}

TEST(ConstantArithmetic, MatchesRoundHalfEvenReference) {
  // The range goes well past the point where results vanish: the largest product, 65025, gives 1
  // at s = 16 and 0 at s = 17. It also passes 31, where a plain 32-bit shift would no longer be
  // defined.
  for (int s = -12; s <= 34; ++s) {
    for (int sample = 0; sample < 256; sample += 5) {
      uint8_t pixel[4] = {static_cast<uint8_t>(sample), static_cast<uint8_t>(255 - sample), 0, 255};
      const uint8_t add[4] = {7, 255, 0, 200};
      uint8_t want[4];
      // Must run before the call below, which overwrites pixel.
      for (int c = 0; c < 4; ++c) want[c] = static_cast<uint8_t>(ScaledReference(pixel[c] + add[c], s));
      ASSERT_EQ(AddConstant32InPlace(add, pixel, 4, 1, 1, s), StatusOk);
      ASSERT_TRUE(std::equal(want, want + 4, pixel)) << "s " << s << " sample " << sample;
      for (int value : {0, 1, 3, 255}) {
        uint8_t b = static_cast<uint8_t>(sample);
        ASSERT_EQ(MulConstant8InPlace(static_cast<uint8_t>(value), &b, 1, 1, 1, s), StatusOk);
        ASSERT_EQ(b, ScaledReference(sample * value, s)) << "s " << s << " value " << value;
      }
    }
  }
}

TEST(ConstantArithmetic, Examples) {
  uint8_t p[4] = {250, 0, 100, 255};
  const uint8_t v[4] = {10, 20, 30, 40};
  ASSERT_EQ(AddConstant32InPlace(v, p, 4, 1, 1, 0), StatusOk);
  EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 20, 130, 255}));
  uint8_t m[2] = {100, 80};
  ASSERT_EQ(MulConstant8InPlace(3, m, 2, 2, 1, 0), StatusOk);
  EXPECT_EQ(m[0], 255);
  EXPECT_EQ(m[1], 240);
  uint8_t w = 255;
  // 255 x 255 = 65025, and 65025 / 256 is just above 254.
  MulConstant8InPlace(255, &w, 1, 1, 1, 8);
  EXPECT_EQ(w, 254);
  uint8_t z = 9;
  MulConstant8InPlace(0, &z, 1, 1, 1, -3);
  EXPECT_EQ(z, 0);
  uint8_t rgb[3] = {1, 2, 3};
  const uint8_t k[3] = {200, 200, 200};
  // The sums 201 to 203 divided by 1024 are below one half, so all three bytes become 0.
  AddConstant24InPlace(k, rgb, 3, 1, 1, 10);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(AddConstant24InPlace(nullptr, rgb, 3, 1, 1, 0), StatusNullPointer);
  EXPECT_EQ(MulConstant8InPlace(2, rgb, 3, 1, 0, 0), StatusBadSize);
}

}  // namespace
