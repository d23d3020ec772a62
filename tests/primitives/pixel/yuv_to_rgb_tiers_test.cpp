// Tiers 1 to 5 of the YUV to RGB conversions: the vector arithmetics on
// sample pixels and against the reference over every triple, and the tiers'
// bytes on the aligned path and with alpha.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "primitives/pixel/pixel_conversions.h"
#include "primitives/tier_check/yuv_to_rgb_model.h"

namespace {

using tier_check::YuvToRgbArithmetic;
using tier_check::YuvToRgbPixel;

// Returns the bytes in blue, green, red order, so index 0 is blue in every table and loop below.
// They are widened to int to match the int arrays of the sample tables.
std::array<int, 3> Pixel(YuvToRgbArithmetic a, int y, int u, int v) {
  uint8_t bgr[3];
  YuvToRgbPixel(a, y, u, v, bgr);
  return {bgr[0], bgr[1], bgr[2]};
}

// Pins each arithmetic to literal values, so a change in the model itself shows here; the sweeps
// further down only compare the sets with one another.
TEST(YuvToRgbArithmetic, SamplePixels) {
  struct Sample {
    int y, u, v;
    // q16 is the Q16Planar420 reference. q12 stands for Q12Aligned here, while the packed test
    // below uses Q12 under the same field name.
    std::array<int, 3> q16, q13, q13g, q12;
  };
  // Luma 16 maps to 0 and 235 to 255, so 128 gives 112 x 255 / 219 = 130.4, stored as 130. At (0,
  // 0, 0) the low chroma lifts green to about 136 while blue and red clamp at 0. The last two rows
  // separate the green variants: Q13GreenSubtracted gives 27 where the reference has 26, and Q13
  // gives 26 where the reference has 27.
  const Sample samples[] = {
      {16, 128, 128, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {235, 128, 128, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {254, 254, 254}},
      {128, 128, 128, {130, 130, 130}, {130, 130, 130}, {130, 130, 130}, {130, 130, 130}},
      {0, 0, 0, {0, 136, 0}, {0, 136, 0}, {0, 136, 0}, {0, 135, 0}},
      {145, 54, 34, {1, 255, 0}, {1, 255, 0}, {1, 255, 0}, {0, 255, 0}},
      {16, 100, 109, {0, 26, 0}, {0, 26, 0}, {0, 27, 0}, {0, 26, 0}},
      {16, 106, 106, {0, 27, 0}, {0, 26, 0}, {0, 27, 0}, {0, 26, 0}},
  };
  for (const Sample& s : samples) {
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q16Planar420, s.y, s.u, s.v), s.q16) << s.y << " " << s.u << " " << s.v;
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q13, s.y, s.u, s.v), s.q13) << s.y << " " << s.u << " " << s.v;
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q13GreenSubtracted, s.y, s.u, s.v), s.q13g) << s.y << " " << s.u << " " << s.v;
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q12Aligned, s.y, s.u, s.v), s.q12) << s.y << " " << s.u << " " << s.v;
  }
}

// The packed formats have two references, one rounded and one truncated, and white already tells
// them apart: 255 against 254.
TEST(YuvToRgbArithmetic, PackedSamplePixels) {
  struct Sample {
    int y, u, v;
    std::array<int, 3> rounded, truncated, q13, q12;
  };
  // The row (41, 240, 110) has blue 254 in Q12 and 255 in the other three.
  // Yuy2ToRgb32VectorAndReferencePixels uses that same colour to see which arithmetic produced a
  // pixel.
  const Sample samples[] = {
      {16, 128, 128, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {235, 128, 128, {255, 255, 255}, {254, 254, 254}, {255, 255, 255}, {254, 254, 254}},
      {128, 128, 128, {130, 130, 130}, {130, 130, 130}, {130, 130, 130}, {130, 130, 130}},
      {0, 0, 0, {0, 136, 0}, {0, 135, 0}, {0, 136, 0}, {0, 135, 0}},
      {145, 54, 34, {1, 255, 0}, {0, 255, 0}, {1, 255, 0}, {0, 255, 0}},
      {41, 240, 110, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {254, 0, 0}},
      {81, 90, 240, {0, 0, 254}, {0, 0, 254}, {0, 0, 254}, {0, 0, 254}},
  };
  for (const Sample& s : samples) {
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q16Rounded, s.y, s.u, s.v), s.rounded) << s.y << " " << s.u << " " << s.v;
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q16Truncated, s.y, s.u, s.v), s.truncated) << s.y << " " << s.u << " " << s.v;
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q13, s.y, s.u, s.v), s.q13) << s.y << " " << s.u << " " << s.v;
    EXPECT_EQ(Pixel(YuvToRgbArithmetic::Q12, s.y, s.u, s.v), s.q12) << s.y << " " << s.u << " " << s.v;
  }
}

// Against the packed conversions' references: Q13 one lower than the rounded
// set at most, one higher than the truncated set at most; Q12 within one.
TEST(YuvToRgbArithmetic, PackedVectorSetsWithinOne) {
  // Covers all lumas, even u up to 254 and every third v up to 255: 256 x 128 x 86 = 2,818,048
  // triples. The ASSERT macros end the test at the first mismatch, so a broken set does not print
  // millions of lines.
  for (int y = 0; y < 256; ++y) {
    for (int u = 0; u < 256; u += 2) {
      for (int v = 0; v < 256; v += 3) {
        const auto rounded = Pixel(YuvToRgbArithmetic::Q16Rounded, y, u, v);
        const auto truncated = Pixel(YuvToRgbArithmetic::Q16Truncated, y, u, v);
        const auto q13 = Pixel(YuvToRgbArithmetic::Q13, y, u, v), q12 = Pixel(YuvToRgbArithmetic::Q12, y, u, v);
        for (int c = 0; c < 3; ++c) {
          // The absolute value accepts a difference in either direction; the check after it is
          // signed.
          ASSERT_LE(std::abs(rounded[c] - q13[c]), 1) << y << " " << u << " " << v << " " << c;
          // Q13 may equal the truncated value or exceed it by one. White gives 255 - 254 = 1 and
          // passes, while a result of -1 would fail.
          ASSERT_TRUE(q13[c] - truncated[c] == 0 || q13[c] - truncated[c] == 1) << y << " " << u << " " << v;
          ASSERT_LE(std::abs(truncated[c] - q12[c]), 1) << y << " " << u << " " << v << " " << c;
        }
      }
    }
  }
}

// Q13 and Q12Aligned are never above the reference and at most one below;
// Q13GreenSubtracted differs from Q13 in green only, by at most one.
TEST(YuvToRgbArithmetic, VectorSetsWithinOneOfTheReference) {
  // Here u takes all its values, which makes 256 x 256 x 86 = 5,636,096 triples.
  for (int y = 0; y < 256; ++y) {
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < 256; v += 3) {
        const auto ref = Pixel(YuvToRgbArithmetic::Q16Planar420, y, u, v);
        const auto q13 = Pixel(YuvToRgbArithmetic::Q13, y, u, v);
        const auto q13g = Pixel(YuvToRgbArithmetic::Q13GreenSubtracted, y, u, v);
        const auto q12 = Pixel(YuvToRgbArithmetic::Q12Aligned, y, u, v);
        for (int c = 0; c < 3; ++c) {
          // One-sided: the vector value may be the reference or one less. For (145, 54, 34) blue
          // is 1 in the reference and 0 in Q12Aligned, a difference of 1.
          ASSERT_TRUE(ref[c] - q13[c] == 0 || ref[c] - q13[c] == 1) << y << " " << u << " " << v << " " << c;
          ASSERT_TRUE(ref[c] - q12[c] == 0 || ref[c] - q12[c] == 1) << y << " " << u << " " << v << " " << c;
          // This one has to be two-sided, because subtracting green can land above the reference:
          // 27 against 26 at (16, 100, 109).
          ASSERT_LE(std::abs(ref[c] - q13g[c]), 1) << y << " " << u << " " << v << " " << c;
        }
        // Blue and red must match exactly, which leaves green as the only channel where the two
        // 13-bit sets can part.
        ASSERT_EQ(q13[0], q13g[0]);
        ASSERT_EQ(q13[2], q13g[2]);
      }
    }
  }
}

// A 4:2:0 picture in a single buffer. The plane pointers refer into the object's own vector, so a
// copy would still point at the buffer of the object it was copied from; build each picture in
// place.
struct Planes420 {
  std::vector<uint8_t> bytes;
  const uint8_t* planes[3];
  int32_t steps[3];
  // Planes on 16 bytes with steps that are multiples of 16, each shifted by `offset`.
  Planes420(int32_t width, int32_t height, int32_t offset, std::mt19937& rng, uint8_t luma = 0) {
    // Rounds up to a multiple of 16: width 41 gives a luma step of 48 and a chroma step of 32
    // (from 20). Callers add the offset to the width, so a shifted luma row still ends within its
    // step.
    const int32_t lumaStep = (width + 15) & ~15, chromaStep = ((width / 2) + 15) & ~15;
    // Odd heights round up to a whole chroma row, 3 rows of luma needing 2. The extra 64 bytes
    // cover the up to 15 lost in aligning the base.
    bytes.resize(static_cast<size_t>(lumaStep) * height + 2 * chromaStep * ((height + 1) / 2) + 64);
    // A luma of 0 means random content, so constant black 0 cannot be asked for. With a constant
    // luma the generator is not advanced, and the random pictures that follow stay the same.
    for (auto& b : bytes) b = luma ? luma : static_cast<uint8_t>(rng());
    // The outer remainder turns a shift of 16 into 0 when the data is already aligned; an address
    // ending in 8 moves by 8.
    uint8_t* base = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16;
    steps[0] = lumaStep;
    steps[1] = steps[2] = chromaStep;
    // The offset moves luma alone; the two chroma planes start on 16 bytes whatever its value.
    planes[0] = base + offset;
    planes[1] = base + lumaStep * height;
    planes[2] = planes[1] + chromaStep * ((height + 1) / 2);
    // Runs after the constant fill and overwrites everything from the first chroma plane on with
    // neutral 128, which makes the picture grey, or white at luma 235.
    if (luma) std::fill(bytes.begin() + (planes[1] - bytes.data()), bytes.end(), 128);
  }
};

// Destination rows on 16 bytes, with every byte preset to 0xC3. Comparing whole buffers then also
// catches writes to the padding after a row or past the last one.
struct Output {
  std::vector<uint8_t> bytes;
  uint8_t* origin;
  int32_t step;
  Output(int32_t rowBytes, int32_t rows) {
    step = (rowBytes + 15) & ~15;
    bytes.assign(static_cast<size_t>(step) * rows + 32, 0xC3);
    origin = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16;
  }
};

// Every tier takes the 13-bit set, pictures on 16 bytes too: colours never depend on alignment.
TEST(YuvToRgbTiers, Planar420ToRgb24AlignedPath) {
  std::mt19937 rng(17);
  for (int32_t tier = 1; tier < 6; ++tier) {
    // All widths are even, so the expected status is StatusOk. They fall short of 16 pixels, fill
    // it exactly twice, or leave 8 over.
    for (int32_t width : {14, 24, 32, 40}) {
      // Offsets 0 and 16 keep luma on 16 bytes, and 1 takes it off. The output stays aligned in
      // all three cases.
      for (int32_t offset : {0, 16, 1}) {
        const int32_t height = 4;
        Planes420 in(width + offset, height, offset, rng);
        Output got(width * 3, height), want(width * 3, height);
        // A single model serves all five tiers and all offsets, so passing means that neither
        // changes a colour.
        const auto model = tier_check::ModelPlanar420ToRgb24;
        ASSERT_EQ(ConvertPlanar420ToRgb24Table.slots[tier](in.planes, in.steps, got.origin, got.step, width, height),
                  StatusOk);
        ASSERT_EQ(model(in.planes, in.steps, want.origin, want.step, width, height), StatusOk);
        EXPECT_EQ(got.bytes, want.bytes) << tier << " " << width << " " << offset;
      }
    }
    // White is 255 aligned or not (the coarser 12-bit set gave 254).
    for (int32_t offset : {0, 1}) {
      Planes420 white(32 + offset, 2, offset, rng, 235);
      Output out(96, 2);
      ASSERT_EQ(ConvertPlanar420ToRgb24Table.slots[tier](white.planes, white.steps, out.origin, out.step, 32, 2),
                StatusOk);
      const int expected = 255;
      // Checks the 32 x 3 = 96 bytes of the first row. By the sample table, 255 is what Q13 gives
      // for white and 254 would betray Q12Aligned.
      for (int32_t i = 0; i < 96; ++i) EXPECT_EQ(out.origin[i], expected) << tier << " " << offset << " " << i;
    }
  }
}

// Alpha is the fourth byte of every written pixel, vector steps and reference pairs alike;
// an odd last column and row keep all their bytes.
TEST(YuvToRgbTiers, Planar420ToRgb32WritesAlpha) {
  std::mt19937 rng(29);
  for (int32_t tier = 1; tier < 6; ++tier) {
    const int32_t width = 15, height = 3;
    Planes420 in(width, height, 0, rng);
    Output out(width * 4, height);
    // Odd sizes are reported through the status, yet the even 14 x 2 part is still converted. The
    // alpha 0x80 differs from the 0xC3 fill, so a skipped alpha byte would show.
    ASSERT_EQ(ConvertPlanar420ToRgb32Table.slots[tier](in.planes, in.steps, out.origin, out.step, width, height, 0x80),
              StatusOddSizeRemainder);
    for (int32_t r = 0; r < height; ++r) {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = out.origin + r * out.step + x * 4;
        if (r < 2 && x < 14) {
          EXPECT_EQ(p[3], 0x80) << tier << " " << r << " " << x;
        } else {
          for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], 0xC3) << tier << " " << r << " " << x;
        }
      }
    }
  }
}

// UYVY's aligned kernel (source, output and both steps on 16 bytes) gives the model's bytes, as the general one does.
TEST(YuvToRgbTiers, UyvyToRgb32AlignedAndUnalignedPaths) {
  std::mt19937 rng(31);
  for (int32_t tier = 1; tier < 6; ++tier) {
    // Odd widths return StatusOk here, unlike the planar 4:2:0 conversions, and the model decides
    // what becomes of the last pixel.
    for (int32_t width : {1, 8, 9, 15, 16, 24, 33}) {
      // Offset 2 takes source and output off 16 bytes together, while both steps remain multiples
      // of 16.
      for (int32_t offset : {0, 2}) {
        const int32_t height = 3;
        Output src(width * 2 + offset, height), got(width * 4 + offset, height), want(width * 4 + offset, height);
        // Replaces the 0xC3 preset, as this Output serves only as an aligned source.
        for (auto& b : src.bytes) b = static_cast<uint8_t>(rng());
        ASSERT_EQ(ConvertUyvyToRgb32Table.slots[tier](src.origin + offset, src.step, got.origin + offset, got.step,
                                                      width, height, 0x3C),
                  StatusOk);
        ASSERT_EQ(tier_check::ModelUyvyToRgb32(src.origin + offset, src.step, want.origin + offset, want.step, width,
                                               height, 0x3C),
                  StatusOk);
        EXPECT_EQ(got.bytes, want.bytes) << tier << " " << width << " " << offset;
      }
    }
  }
}

// (41, 240, 110): blue 254 in the vector pixels of YUY2 to RGB32 and 255 in its reference pairs.
TEST(YuvToRgbTiers, Yuy2ToRgb32VectorAndReferencePixels) {
  for (int32_t tier = 1; tier < 6; ++tier) {
    const int32_t width = 22;  // 16 vector pixels, three reference pairs
    std::vector<uint8_t> src(width * 2), dst(width * 4);
    // Each group of four bytes is Y, U, Y, V and holds two pixels, so 22 pixels take 11 groups.
    for (int32_t k = 0; k < width / 2; ++k) {
      src[4 * k] = src[4 * k + 2] = 41;
      src[4 * k + 1] = 240;
      src[4 * k + 3] = 110;
    }
    // Steps of 0 are enough because there is only one row; a second row would need real ones.
    ASSERT_EQ(ConvertYuy2ToRgb32Table.slots[tier](src.data(), 0, dst.data(), 0, width, 1, 0xFF), StatusOk);
    for (int32_t x = 0; x < width; ++x) EXPECT_EQ(dst[4 * x], x < 16 ? 254 : 255) << tier << " " << x;
  }
}

// White: 255 in the vector blocks, 254 in the reference pairs; an odd last pixel is not written.
TEST(YuvToRgbTiers, Planar422ToRgb24Regions) {
  for (int32_t tier = 1; tier < 6; ++tier) {
    const int32_t width = 11;  // one block, one pair, the odd pixel
    // Six chroma samples: five for the whole pairs and one for the odd pixel.
    std::vector<uint8_t> y(width, 235), u(width / 2 + 1, 128), v(width / 2 + 1, 128), dst(width * 3, 0x11);
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int32_t steps[3] = {0, 0, 0};
    ASSERT_EQ(ConvertPlanar422ToRgb24Table.slots[tier](planes, steps, dst.data(), 0, width, 1), StatusOk);
    // The block of 8 pixels fills bytes 0 to 23, the pair 24 to 29, and the odd pixel's bytes 30
    // to 32 keep the 0x11 preset.
    for (int32_t i = 0; i < width * 3; ++i) EXPECT_EQ(dst[i], i < 24 ? 255 : (i < 30 ? 254 : 0x11)) << tier << " " << i;
  }
}

// Rows as wide as a picture's, and odd ones: blocks of 16 and of 8 pixels,
// then the reference pairs and an odd last pixel; every tier writes its model's bytes.
TEST(YuvToRgbTiers, PackedWideRowsGiveTheModel) {
  // Brings conversions with and without an alpha argument to one signature. The lambdas capture
  // nothing, which lets them convert to plain function pointers.
  struct Entry {
    const char* name;
    PrimitiveStatus (*run)(int32_t tier, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);
    PrimitiveStatus (*model)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);
    int32_t bpp;
  };
  const Entry entries[] = {
      {"UyvyToRgb32",
       [](int32_t t, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         // The alpha is fixed inside the lambda and must equal the one in the model's lambda, or
         // every pixel would differ.
         return ConvertUyvyToRgb32Table.slots[t](s, ss, d, ds, w, h, 0x3C);
       },
       [](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         return tier_check::ModelUyvyToRgb32(s, ss, d, ds, w, h, 0x3C);
       },
       4},
      {"Yuy2ToRgb32",
       [](int32_t t, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         return ConvertYuy2ToRgb32Table.slots[t](s, ss, d, ds, w, h, 0xC3);
       },
       [](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         return tier_check::ModelYuy2ToRgb32(s, ss, d, ds, w, h, 0xC3);
       },
       4},
      {"Yuy2ToRgb24",
       [](int32_t t, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         return ConvertYuy2ToRgb24Table.slots[t](s, ss, d, ds, w, h);
       },
       tier_check::ModelYuy2ToRgb24, 3},
  };
  std::mt19937 rng(45);
  for (const Entry& e : entries) {
    // 47 is two blocks of 16, one of 8, three pairs and an odd pixel; 1921 is 120 blocks of 16 and
    // an odd pixel.
    for (int32_t width : {24, 40, 47, 63, 1921}) {
      for (int32_t offset : {0, 2}) {
        for (int32_t tier = 1; tier < 6; ++tier) {
          const int32_t height = 2;
          Output src(width * 2 + offset, height), got(width * e.bpp + offset, height),
              want(width * e.bpp + offset, height);
          // The source is refilled for each tier, so tiers are compared with the model on their
          // own input and not with each other.
          for (auto& b : src.bytes) b = static_cast<uint8_t>(rng());
          ASSERT_EQ(e.run(tier, src.origin + offset, src.step, got.origin + offset, got.step, width, height), StatusOk);
          ASSERT_EQ(e.model(src.origin + offset, src.step, want.origin + offset, want.step, width, height), StatusOk);
          EXPECT_EQ(got.bytes, want.bytes) << e.name << " tier " << tier << " width " << width << " offset " << offset;
        }
      }
    }
  }
}

}  // namespace
