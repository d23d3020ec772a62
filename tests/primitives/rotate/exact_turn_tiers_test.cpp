// The vector tiers' exact quarter and half turns against the reference on
// images large enough for their whole blocks (16 x 16 bytes, 8 x 8 16-bit,
// 4 x 4 32-bit elements) beside the edges they move pixel by pixel: the same
// bytes everywhere, padding and guards untouched.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "primitives/rotate/rotate_image.h"
#include "primitives/tiers/rotate/rotate_tiers.h"
#include "rotate_test_image.h"

using rotate_test::AllLayoutCodes;
using rotate_test::TestImage;
using rotate_test::TypeName;

namespace {

using RunRotateFn = PrimitiveStatus (*)(const void*, ImageSize, int32_t, ImageRect, void*, int32_t, ImageRect, int32_t,
                                        double, double, double, int32_t);
constexpr RunRotateFn TierBuilds[] = {RunRotateImage_T1, RunRotateImage_T2, RunRotateImage_T3, RunRotateImage_T4,
                                      RunRotateImage_T5};

struct TurnCase {
  int32_t srcW, srcH, pad;
  ImageRect roi, rect;
  int32_t dstW, dstH;
  double angle, xShift, yShift;
};

// Regions with whole blocks and ragged edges (odd widths, widths one past
// a strip), odd row paddings so that rows start at every alignment, and
// rectangles that clip the turned region.
const TurnCase Cases[] = {
    {37, 53, 3, {0, 0, 37, 53}, {0, 0, 60, 60}, 60, 60, 90, 0, 36},
    {37, 53, 1, {0, 0, 37, 53}, {0, 0, 60, 60}, 60, 60, -90, 52, 0},
    {37, 53, 5, {0, 0, 37, 53}, {0, 0, 60, 60}, 60, 60, 180, 36, 52},
    {64, 33, 0, {0, 0, 64, 33}, {0, 0, 70, 70}, 70, 70, 90, 1, 65},
    {64, 33, 0, {0, 0, 64, 33}, {0, 0, 70, 70}, 70, 70, 270, 33, 2},
    {64, 33, 7, {0, 0, 64, 33}, {0, 0, 70, 70}, 70, 70, 180, 65, 34},
    {50, 49, 2, {3, 2, 40, 45}, {5, 4, 30, 33}, 48, 48, 90, -1, 44},
    {50, 49, 2, {3, 2, 40, 45}, {5, 4, 30, 33}, 48, 48, 270, 47, -2},
    {50, 49, 2, {3, 2, 40, 45}, {2, 5, 41, 33}, 48, 48, 180, 45, 50},
};

TEST(RotateExactTurnTiers, EveryTierCopiesTheReferenceBytes) {
  std::mt19937 rng(38);
  for (int32_t index = 0; index < RotateTableSize; ++index) {
    const int32_t code = AllLayoutCodes(index);
    for (const TurnCase& s : Cases) {
      TestImage src(code, s.srcW, s.srcH, s.pad), dst(code, s.dstW, s.dstH, s.pad + 1);
      src.FillRandomBytes(rng);
      dst.FillRandomBytes(rng);
      TestImage expected(dst);
      ASSERT_EQ(RunRotateImage(src.Arg(), {s.srcW, s.srcH}, src.Step(), s.roi, expected.Arg(), expected.Step(), s.rect,
                               code, s.angle, s.xShift, s.yShift, InterpolationNearest),
                StatusOk);
      for (int32_t tier = 1; tier <= 5; ++tier) {
        TestImage got(dst);
        const std::string where = std::string(TypeName(RotateTypeOf(code))) + " layout " +
                                  std::to_string(RotateLayoutOf(code)) + ", angle " + std::to_string(s.angle) +
                                  ", tier " + std::to_string(tier);
        ASSERT_EQ(TierBuilds[tier - 1](src.Arg(), {s.srcW, s.srcH}, src.Step(), s.roi, got.Arg(), got.Step(), s.rect,
                                       code, s.angle, s.xShift, s.yShift, InterpolationNearest),
                  StatusOk)
            << where;
        EXPECT_TRUE(got.GuardsIntact()) << where;
        EXPECT_TRUE(got.Snapshot() == expected.Snapshot()) << where;
      }
    }
  }
}

// Exact turns of every size up to past the blocks' edges (the 3-byte
// blocks' loads reach two pixels past the block, their stores two columns
// past it) and past a 64-column strip, into a destination one pixel larger
// all round, with the images read and written top-down and bottom-up
// (negative steps): the same bytes as the reference everywhere.
TEST(RotateExactTurnTiers, TurnsOfEverySizeNearTheBlockEdges) {
  std::mt19937 rng(83);
  const int32_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 18, 19};
  const int32_t heights[] = {1, 3, 4, 5, 6, 7, 9, 16, 17, 63, 64, 65, 66, 67, 69, 131};
  for (int32_t index = 0; index < RotateTableSize; ++index) {
    const int32_t code = AllLayoutCodes(index);
    for (const int32_t w : widths) {
      for (const int32_t h : heights) {
        for (const double angle : {90.0, 180.0, 270.0}) {
          for (const bool bottomUp : {false, true}) {
            // The turned size, and whole shifts that put the turned region at (1, 1).
            const int32_t turnedW = angle == 180 ? w : h, turnedH = angle == 180 ? h : w;
            const double X = angle == 90 ? 1 : angle == 180 ? w : h, Y = angle == 90 ? w : angle == 180 ? h : 1;
            TestImage src(code, w, h, 1 + w % 3), dst(code, turnedW + 2, turnedH + 2, 2 + h % 3);
            src.FillRandomBytes(rng);
            dst.FillRandomBytes(rng);
            const ImageRect roi{0, 0, w, h}, rect{0, 0, turnedW + 2, turnedH + 2};
            // The images' arguments with the first row at the lowest or the highest address.
            auto run = [&](RunRotateFn fn, TestImage& out) {
              if (!bottomUp)
                return fn(src.Arg(), {w, h}, src.Step(), roi, out.Arg(), out.Step(), rect, code, angle, X, Y,
                          InterpolationNearest);
              const int32_t planes = src.Planar() ? src.Channels() : 1;
              void* srcRows[4] = {};
              void* dstRows[4] = {};
              for (int32_t p = 0; p < planes; ++p) {
                srcRows[p] = static_cast<uint8_t*>(src.Planes()[p]) + ptrdiff_t(h - 1) * src.Step();
                dstRows[p] = static_cast<uint8_t*>(out.Planes()[p]) + ptrdiff_t(turnedH + 1) * out.Step();
              }
              const void* srcArg = src.Planar() ? static_cast<void*>(srcRows) : srcRows[0];
              void* dstArg = out.Planar() ? static_cast<void*>(dstRows) : dstRows[0];
              return fn(srcArg, {w, h}, -src.Step(), roi, dstArg, -out.Step(), rect, code, angle, X, Y,
                        InterpolationNearest);
            };
            TestImage expected(dst);
            ASSERT_EQ(run(RunRotateImage, expected), StatusOk);
            for (int32_t tier = 1; tier <= 5; ++tier) {
              TestImage got(dst);
              const std::string where = std::string(TypeName(RotateTypeOf(code))) + " layout " +
                                        std::to_string(RotateLayoutOf(code)) + ", " + std::to_string(w) + " x " +
                                        std::to_string(h) + ", angle " + std::to_string(angle) +
                                        (bottomUp ? ", bottom-up" : "") + ", tier " + std::to_string(tier);
              ASSERT_EQ(run(TierBuilds[tier - 1], got), StatusOk) << where;
              ASSERT_TRUE(got.GuardsIntact()) << where;
              ASSERT_TRUE(got.Snapshot() == expected.Snapshot()) << where;
            }
          }
        }
      }
    }
  }
}

// The public entries' exact turns of images allocated to the byte, with no
// padding: a sanitizer build sees any read or write beyond them (the vector
// loads and stores that reach past a block must stay inside the region).
TEST(RotateExactTurnTiers, EntriesTouchNothingOutsideUnpaddedImages) {
  std::mt19937 rng(5);
  struct Entry {
    const PrimitiveDispatchTable<RotateImageFn>* table;
    int32_t bytes;
  };
  const Entry entries[] = {{&RotateImage8Table, 1}, {&RotateImage24Table, 3}, {&RotateImage32Table, 4}};
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {6, 7}, {7, 6}, {17, 9}, {70, 5}, {5, 70}, {33, 66}};
  for (const Entry& e : entries) {
    for (const auto& [w, h] : sizes) {
      for (const double angle : {90.0, 180.0, 270.0}) {
        const int32_t turnedW = angle == 180 ? w : h, turnedH = angle == 180 ? h : w;
        const double X = angle == 90 ? 0 : angle == 180 ? w - 1 : h - 1;
        const double Y = angle == 90 ? w - 1 : angle == 180 ? h - 1 : 0;
        std::vector<uint8_t> src(size_t(w) * h * e.bytes);
        for (uint8_t& b : src) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> expected(src.size());
        ASSERT_EQ(e.table->slots[0](src.data(), {w, h}, w * e.bytes, {0, 0, w, h}, expected.data(), turnedW * e.bytes,
                                    {0, 0, turnedW, turnedH}, angle, X, Y, InterpolationNearest),
                  StatusOk);
        for (int32_t tier = 1; tier <= 5; ++tier) {
          std::vector<uint8_t> got(src.size());
          ASSERT_EQ(e.table->slots[tier](src.data(), {w, h}, w * e.bytes, {0, 0, w, h}, got.data(), turnedW * e.bytes,
                                         {0, 0, turnedW, turnedH}, angle, X, Y, InterpolationNearest),
                    StatusOk);
          EXPECT_EQ(got, expected) << e.bytes << "-byte pixels, " << w << " x " << h << ", angle " << angle << ", tier "
                                   << tier;
        }
      }
    }
  }
}

}  // namespace
