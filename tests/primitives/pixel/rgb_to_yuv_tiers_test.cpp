// Tiers 1 to 5 of the RGB to YUV conversions: the vector arithmetic against
// the reference formulas over every input, and each tier's bytes against the
// model of its regions, on the aligned path and on flat colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "primitives/pixel/pixel_conversions.h"
#include "primitives/tier_check/rgb_to_yuv_model.h"

namespace {

using tier_check::VectorLuma;

// Division that rounds towards minus infinity, for a positive `d`. Plain C++ division rounds
// towards zero: -1 / 131072 is 0, while this gives -1, as an arithmetic right shift does.
int32_t Floor(int64_t n, int64_t d) { return static_cast<int32_t>(n >= 0 ? n / d : -((-n + d - 1) / d)); }
// The constant 0x108000 is the offset 16 in 16-bit fixed point plus one half for rounding. White
// gives 56296 * 255 + 0x108000 = 15436824, which shifts down to 235.
int32_t ReferenceLuma(int32_t b, int32_t g, int32_t r) { return (6423 * b + 33030 * g + 16843 * r + 0x108000) >> 16; }

// The vector luma is within one of the reference for every colour, and mostly equal.
TEST(RgbToYuv422Arithmetic, VectorLumaWithinOneOfTheReference) {
  int64_t lower = 0, higher = 0;
  for (int32_t b = 0; b < 256; ++b) {
    for (int32_t g = 0; g < 256; ++g) {
      for (int32_t r = 0; r < 256; ++r) {
        const int32_t d = VectorLuma(b, g, r) - ReferenceLuma(b, g, r);
        ASSERT_LE(std::abs(d), 1) << b << " " << g << " " << r;
        // Counts the two directions apart, so that a shift in the balance is noticed even while
        // each single difference stays within one.
        lower += d < 0;
        higher += d > 0;
      }
    }
  }
  // The loops cover 2^24 colours, so the limits are 83886 lower results (0.5 %) and 16777 higher
  // ones (0.1 %).
  EXPECT_LT(lower, (1 << 24) / 200);    // about 0.41 %
  EXPECT_LT(higher, (1 << 24) / 1000);  // about 0.03 %
  EXPECT_GT(lower, higher);
}

// UYVY chroma is never above the reference and YUY2 chroma never below, by one at most.
TEST(RgbToYuv422Arithmetic, VectorChromaDiffersInOneDirection) {
  // The arguments are sums over a pair of pixels, so each runs from 0 to 510. Blue and green are
  // sampled and red is taken in full, about nine million triples.
  for (int32_t bs = 0; bs <= 510; bs += 3) {
    for (int32_t gs = 0; gs <= 510; gs += 5) {
      for (int32_t rs = 0; rs <= 510; rs += 1) {
        // Each set of weights adds up to zero, so a grey pair gives 0 and hence chroma 128. The
        // largest product, 28770 * 510, is about 14.7 million and fits 32 bits before it is
        // widened.
        const int64_t pu = 28770 * bs - 19071 * gs - 9699 * rs, pv = 28770 * rs - 24117 * gs - 4653 * bs;
        uint8_t u, v;
        tier_check::VectorUyvyChroma(bs, gs, rs, &u, &v);
        // The divisor 131072 is 2^17: 16 bits of fixed point and one for the sum of two pixels. U
        // is rounded with exactly half of it and V with two less. The extremes stay between 16 and
        // 240, so the reference needs no clamp.
        const int32_t du = u - (128 + Floor(pu + 65536, 131072)), dv = v - (128 + Floor(pv + 65534, 131072));
        ASSERT_TRUE((du == 0 || du == -1) && (dv == 0 || dv == -1)) << bs << " " << gs << " " << rs;
        tier_check::VectorYuy2Chroma(bs, gs, rs, &u, &v);
        // The YUY2 reference adds only an eighth of the divisor (16384), so it mostly rounds down,
        // unlike the UYVY one.
        const int32_t eu = u - (128 + Floor(pu + 16384, 131072)), ev = v - (128 + Floor(pv + 16384, 131072));
        ASSERT_TRUE((eu == 0 || eu == 1) && (ev == 0 || ev == 1)) << bs << " " << gs << " " << rs;
      }
    }
  }
}

// 4:2:0 block chroma is never below the reference, by one at most.
TEST(RgbToYuv420Arithmetic, VectorBlockChromaIsNeverLower) {
  int64_t higher = 0, total = 0;
  // Here the arguments are sums over a 2 x 2 block, from 0 to 1020.
  for (int32_t bs = 0; bs <= 1020; bs += 7) {
    for (int32_t gs = 0; gs <= 1020; gs += 5) {
      for (int32_t rs = 0; rs <= 1020; rs += 3) {
        const int64_t pu = 28770 * bs - 19071 * gs - 9699 * rs, pv = 28770 * rs - 24117 * gs - 4653 * bs;
        uint8_t u, v;
        tier_check::VectorBlockChroma(bs, gs, rs, &u, &v);
        // Four pixels need two bits more than one, hence the divisor 2^18; the rounding term 32768
        // is again an eighth of it.
        const int32_t du = u - (128 + Floor(pu + 32768, 262144)), dv = v - (128 + Floor(pv + 32768, 262144));
        ASSERT_TRUE((du == 0 || du == 1) && (dv == 0 || dv == 1)) << bs << " " << gs << " " << rs;
        higher += du + dv;
        // U and V are counted separately, as in `higher`, so the ratio is per chroma sample.
        total += 2;
      }
    }
  }
  // At least one difference is demanded, so the test also fails if the vector model turns into the
  // reference formula.
  EXPECT_GT(higher, 0);
  EXPECT_LT(higher, total / 50);  // about 0.78 %
}

// A buffer whose first row starts a chosen number of bytes past a 16-byte boundary. `origin`
// points into `bytes`, so an Image is used where it was built; a copy would keep the pointer of
// its source.
struct Image {
  std::vector<uint8_t> bytes;
  uint8_t* origin;
  int32_t step;
  Image(int32_t rowBytes, int32_t rows, int32_t offset, uint8_t fill) {
    // A multiple of 16 that leaves 16 to 31 bytes after each row: 16 row bytes give a step of 32,
    // and so do 4. Because the step is a multiple of 16, every row has the same alignment as the
    // first.
    step = (rowBytes + 31) & ~15;
    // The 64 extra bytes make room for the shift to the boundary (at most 15) and for `offset`.
    bytes.assign(static_cast<size_t>(step) * rows + 64, fill);
    origin = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16 + offset;
  }
};

using PackedFn = PrimitiveStatus (*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);

// UYVY's aligned kernel (every pointer and step on 16 bytes) writes the model's bytes, as the general one does.
TEST(RgbToYuv422Tiers, UyvyAlignedAndUnalignedPathsGiveTheModel) {
  std::mt19937 rng(3);
  for (int32_t tier = 1; tier < 6; ++tier) {
    for (int32_t width : {1, 7, 8, 9, 16, 40, 63, 64, 70}) {
      // Offset 0 puts both pointers on 16 bytes and so meets the condition of the aligned kernel;
      // offset 4 breaks it while keeping the pixels on whole 32-bit words.
      for (int32_t offset : {0, 4}) {
        const int32_t height = 3;
        Image src(width * 4, height, offset, 0);
        for (auto& b : src.bytes) b = static_cast<uint8_t>(rng());
        // Both images start from the same filler, so comparing the whole buffers also checks the
        // bytes past each row and those an odd width leaves unwritten.
        Image got(width * 2, height, offset, 0xA5), want(width * 2, height, offset, 0xA5);
        ASSERT_EQ(ConvertRgb32ToUyvyTable.slots[tier](src.origin, src.step, got.origin, got.step, width, height),
                  StatusOk);
        ASSERT_EQ(tier_check::ModelRgb32ToUyvy(src.origin, src.step, want.origin, want.step, width, height), StatusOk);
        EXPECT_EQ(got.bytes, want.bytes) << "tier " << tier << " width " << width << " offset " << offset;
      }
    }
  }
}

// Grey gives chroma 128, black luma 16 and white luma 235, in the vector blocks, the pairs and the odd pixel.
TEST(RgbToYuv422Tiers, FlatColoursInEveryRegion) {
  struct Entry {
    // One signature for the three tables. The lambdas below capture nothing, which is what lets
    // them convert to plain function pointers.
    PrimitiveStatus (*fn)(int32_t tier, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);
    int32_t bpp;
    bool uyvy;
  };
  const Entry entries[] = {
      {[](int32_t t, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         return ConvertRgb32ToUyvyTable.slots[t](s, ss, d, ds, w, h);
       },
       4, true},
      {[](int32_t t, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         return ConvertRgb32ToYuy2Table.slots[t](s, ss, d, ds, w, h);
       },
       4, false},
      {[](int32_t t, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w, int32_t h) {
         return ConvertRgb24ToYuy2Table.slots[t](s, ss, d, ds, w, h);
       },
       3, false},
  };
  const int32_t width = 27;  // 24 by vector blocks, one pair, the odd pixel
  for (const Entry& e : entries) {
    for (int32_t tier = 1; tier < 6; ++tier) {
      for (uint8_t grey : {uint8_t{0}, uint8_t{77}, uint8_t{255}}) {
        // The buffers hold exactly one row. With height 1 there is no second row to reach, so the
        // steps can be 0.
        std::vector<uint8_t> src(width * e.bpp, grey), dst(width * 2, 0);
        ASSERT_EQ(e.fn(tier, src.data(), 0, dst.data(), 0, width, 1), StatusOk);
        for (int32_t x = 0; x < width; ++x) {
          // Each pixel owns two bytes, one luma and one chroma, U at even and V at odd positions.
          // The lone last pixel, at 26, has a U only, so the loop reads nothing that an odd width
          // leaves out.
          const uint8_t y = dst[2 * x + (e.uyvy ? 1 : 0)], c = dst[2 * x + (e.uyvy ? 0 : 1)];
          EXPECT_EQ(c, 128) << tier << " " << x;
          // For the middle grey only the chroma is checked; its luma has no fixed expectation
          // here.
          if (grey == 0) {
            EXPECT_EQ(y, 16) << tier << " " << x;
          } else if (grey == 255) {
            EXPECT_EQ(y, 235) << tier << " " << x;
          }
        }
      }
    }
  }
}

// The planar conversions store exactly the YUY2 conversion's luma and pair chroma of the same tier.
TEST(RgbToYuv422Tiers, PlanarMatchesYuy2OfTheSameTier) {
  std::mt19937 rng(9);
  for (int32_t tier = 1; tier < 6; ++tier) {
    for (int32_t bpp : {3, 4}) {
      for (int32_t width : {2, 3, 16, 24, 40, 46, 53}) {
        std::vector<uint8_t> src(width * bpp);
        for (auto& b : src) b = static_cast<uint8_t>(rng());
        // The chroma planes hold width / 2 samples, so there is no room for chroma of a lone last
        // pixel: width 53 has 26 samples.
        std::vector<uint8_t> packed(width * 2, 0), y(width, 0), u(width / 2, 0), v(width / 2, 0);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        const int32_t steps[3] = {0, 0, 0};
        if (bpp == 4) {
          ASSERT_EQ(ConvertRgb32ToYuy2Table.slots[tier](src.data(), 0, packed.data(), 0, width, 1), StatusOk);
          ASSERT_EQ(ConvertRgb32ToPlanar422Table.slots[tier](src.data(), 0, planes, steps, width, 1), StatusOk);
        } else {
          ASSERT_EQ(ConvertRgb24ToYuy2Table.slots[tier](src.data(), 0, packed.data(), 0, width, 1), StatusOk);
          ASSERT_EQ(ConvertRgb24ToPlanar422Table.slots[tier](src.data(), 0, planes, steps, width, 1), StatusOk);
        }
        // Includes the lone last pixel of an odd width, whose luma the planar conversions do
        // store.
        for (int32_t x = 0; x < width; ++x) EXPECT_EQ(y[x], packed[2 * x]) << tier << " " << width << " " << x;
        for (int32_t k = 0; k < width / 2; ++k) {
          // A YUY2 group is four bytes for two pixels, so pair `k` has its U at 4 * k + 1 and its
          // V at 4 * k + 3.
          EXPECT_EQ(u[k], packed[4 * k + 1]) << tier << " " << width << " " << k;
          EXPECT_EQ(v[k], packed[4 * k + 3]) << tier << " " << width << " " << k;
        }
      }
    }
  }
}

}  // namespace

namespace {

using ToPlanarFn = PrimitiveStatus (*)(const uint8_t*, int32_t, uint8_t* const*, const int32_t*, int32_t, int32_t);

// Width 9, height 3: one vector step on rows 0 and 1; column 8 and row 2 keep
// their bytes, and the odd size is reported.
TEST(RgbToYuv420Tiers, OddSizeLeavesTheLastColumnAndRow) {
  std::mt19937 rng(21);
  for (int32_t tier = 1; tier < 6; ++tier) {
    for (int32_t bpp : {3, 4}) {
      const ToPlanarFn fn =
          bpp == 3 ? ConvertRgb24ToPlanar420Table.slots[tier] : ConvertRgb32ToPlanar420Table.slots[tier];
      const ToPlanarFn model = bpp == 3 ? tier_check::ModelRgb24ToPlanar420 : tier_check::ModelRgb32ToPlanar420;
      std::vector<uint8_t> src(9 * bpp * 3);
      for (auto& b : src) b = static_cast<uint8_t>(rng());
      // The chroma planes are given five columns and two rows, one more each way than the 4 x 1
      // samples that the converted 8 x 2 area yields, so a write for the odd column or row would
      // hit a marker.
      std::vector<uint8_t> y(9 * 3, 0xEE), u(5 * 2, 0xEE), v(5 * 2, 0xEE);
      std::vector<uint8_t> my = y, mu = u, mv = v;
      uint8_t* planes[3] = {y.data(), u.data(), v.data()};
      uint8_t* modelPlanes[3] = {my.data(), mu.data(), mv.data()};
      const int32_t steps[3] = {9, 5, 5};
      ASSERT_EQ(fn(src.data(), 9 * bpp, planes, steps, 9, 3), StatusOddSizeRemainder);
      ASSERT_EQ(model(src.data(), 9 * bpp, modelPlanes, steps, 9, 3), StatusOddSizeRemainder);
      EXPECT_EQ(y, my);
      EXPECT_EQ(u, mu);
      EXPECT_EQ(v, mv);
      // The markers are checked directly as well, since the comparison with the model alone would
      // pass if both wrote there. Indices 8 and 17 are the last column of rows 0 and 1, and 18 to
      // 26 are row 2.
      EXPECT_EQ(y[8], 0xEE);
      EXPECT_EQ(y[17], 0xEE);
      for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(y[18 + x], 0xEE);
      EXPECT_EQ(u[4], 0xEE);
      EXPECT_EQ(v[4], 0xEE);
    }
  }
}

// Grey gives chroma 128, black luma 16 and white luma 235, in the 8- and
// 4-pixel steps and the scalar pair; the fourth byte of RGB32 has no influence.
TEST(RgbToYuv420Tiers, FlatColoursInEveryRegion) {
  const int32_t width = 14;  // one 8-pixel step, one 4-pixel step, one pair
  for (int32_t tier = 1; tier < 6; ++tier) {
    for (int32_t bpp : {3, 4}) {
      for (uint8_t grey : {uint8_t{0}, uint8_t{77}, uint8_t{255}}) {
        std::vector<uint8_t> src(width * bpp * 2, grey);
        if (bpp == 4) {
          // Gives the fourth bytes varying values while the three colour bytes stay grey, so a
          // kernel that let them into its sums would move off 128, 16 or 235.
          for (size_t i = 3; i < src.size(); i += 4) src[i] = static_cast<uint8_t>(i * 37);
        }
        std::vector<uint8_t> y(width * 2), u(width / 2), v(width / 2);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        // Two luma rows but a single chroma row, so only the luma step matters.
        const int32_t steps[3] = {width, 0, 0};
        const ToPlanarFn fn =
            bpp == 3 ? ConvertRgb24ToPlanar420Table.slots[tier] : ConvertRgb32ToPlanar420Table.slots[tier];
        ASSERT_EQ(fn(src.data(), width * bpp, planes, steps, width, 2), StatusOk);
        for (uint8_t c : u) EXPECT_EQ(c, 128) << tier;
        for (uint8_t c : v) EXPECT_EQ(c, 128) << tier;
        for (uint8_t l : y) {
          if (grey == 0) {
            EXPECT_EQ(l, 16) << tier;
          } else if (grey == 255) {
            EXPECT_EQ(l, 235) << tier;
          }
        }
      }
    }
  }
}

// Rows as wide as a picture's, and a few odd ones: many vector steps, then
// the steps and pairs a row leaves; every tier writes its model's bytes.
TEST(RgbToYuvTiers, WideRowsGiveTheModel) {
  using PlanarFn = PrimitiveStatus (*)(const uint8_t*, int32_t, uint8_t* const*, const int32_t*, int32_t, int32_t);
  // The tables are held by reference, so each entry uses the table itself and the row names its
  // model and pixel size.
  struct PackedEntry {
    const char* name;
    const PrimitiveDispatchTable<ConvertPackedFn>& table;
    PackedFn model;
    int32_t bpp;
  };
  struct PlanarEntry {
    const char* name;
    const PrimitiveDispatchTable<ConvertToPlanarFn>& table;
    PlanarFn model;
    int32_t bpp, chromaRows;  // chroma rows per two source rows
  };
  const PackedEntry packed[] = {
      {"Rgb32ToUyvy", ConvertRgb32ToUyvyTable, tier_check::ModelRgb32ToUyvy, 4},
      {"Rgb32ToYuy2", ConvertRgb32ToYuy2Table, tier_check::ModelRgb32ToYuy2, 4},
      {"Rgb24ToYuy2", ConvertRgb24ToYuy2Table, tier_check::ModelRgb24ToYuy2, 3},
  };
  const PlanarEntry planar[] = {
      {"Rgb32ToPlanar422", ConvertRgb32ToPlanar422Table, tier_check::ModelRgb32ToPlanar422, 4, 2},
      {"Rgb24ToPlanar422", ConvertRgb24ToPlanar422Table, tier_check::ModelRgb24ToPlanar422, 3, 2},
      {"Rgb32ToPlanar420", ConvertRgb32ToPlanar420Table, tier_check::ModelRgb32ToPlanar420, 4, 1},
      {"Rgb24ToPlanar420", ConvertRgb24ToPlanar420Table, tier_check::ModelRgb24ToPlanar420, 3, 1},
  };
  // One generator runs through all cases, so each gets other pixels; adding a case changes the
  // data of those after it.
  std::mt19937 rng(47);
  const int32_t height = 4;
  // 1921 is 240 steps of eight pixels and one left over; the short widths end in other remainders.
  for (int32_t width : {44, 47, 61, 1921}) {
    for (int32_t offset : {0, 3}) {
      for (int32_t tier = 1; tier < 6; ++tier) {
        for (const PackedEntry& e : packed) {
          Image src(width * e.bpp, height, offset, 0);
          for (auto& b : src.bytes) b = static_cast<uint8_t>(rng());
          Image got(width * 2, height, offset, 0x5A), want(width * 2, height, offset, 0x5A);
          ASSERT_EQ(e.table.slots[tier](src.origin, src.step, got.origin, got.step, width, height), StatusOk);
          ASSERT_EQ(e.model(src.origin, src.step, want.origin, want.step, width, height), StatusOk);
          EXPECT_EQ(got.bytes, want.bytes) << e.name << " tier " << tier << " width " << width << " offset " << offset;
        }
        for (const PlanarEntry& e : planar) {
          Image src(width * e.bpp, height, offset, 0);
          for (auto& b : src.bytes) b = static_cast<uint8_t>(rng());
          // Four source rows give 4 / 2 * 2 = 4 chroma rows for 4:2:2 and 4 / 2 * 1 = 2 for 4:2:0.
          const int32_t chromaHeight = height / 2 * e.chromaRows;
          Image gotY(width, height, offset, 0x5A), gotU(width / 2, chromaHeight, offset, 0x5A);
          Image gotV(width / 2, chromaHeight, offset, 0x5A);
          Image wantY(width, height, offset, 0x5A), wantU(width / 2, chromaHeight, offset, 0x5A);
          Image wantV(width / 2, chromaHeight, offset, 0x5A);
          uint8_t* gotPlanes[3] = {gotY.origin, gotU.origin, gotV.origin};
          uint8_t* wantPlanes[3] = {wantY.origin, wantU.origin, wantV.origin};
          // These steps also serve the model: the wanted images are built with the same arguments
          // and so have the same steps.
          const int32_t steps[3] = {gotY.step, gotU.step, gotV.step};
          const PrimitiveStatus status = e.table.slots[tier](src.origin, src.step, gotPlanes, steps, width, height);
          // The status is compared with the model's and not with StatusOk, because the 4:2:0
          // conversions report an odd width such as 47 as a remainder.
          EXPECT_EQ(status, e.model(src.origin, src.step, wantPlanes, steps, width, height)) << e.name;
          EXPECT_EQ(gotY.bytes, wantY.bytes)
              << e.name << " tier " << tier << " width " << width << " offset " << offset;
          EXPECT_EQ(gotU.bytes, wantU.bytes)
              << e.name << " tier " << tier << " width " << width << " offset " << offset;
          EXPECT_EQ(gotV.bytes, wantV.bytes)
              << e.name << " tier " << tier << " width " << width << " offset " << offset;
        }
      }
    }
  }
}

}  // namespace
