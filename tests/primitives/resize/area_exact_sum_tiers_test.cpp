// The 8-bit area road of exact integer sums is one arithmetic in every
// vector tier: tiers 1 and 2 (no byte shuffles, no byte multiply-adds) and
// tiers 3 to 5 (pixel pairs, two-row multiply-adds, shuffled stores) must
// give the same bytes. Ratios whose weights are halves, quarters and
// eighths take that road; widths cross the four- and eight-pixel groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "primitives/dispatch/processor_tier.h"
#include "primitives/resize/resize_with_shift.h"

namespace {

struct Shape {
  int32_t srcW, srcH;
  double xFactor, yFactor;
};

std::vector<uint8_t> Resized(const PrimitiveDispatchTable<ResizeWithShiftFn>& table, int32_t tier, int32_t channels,
                             const std::vector<uint8_t>& src, const Shape& s, int32_t dstW, int32_t dstH) {
  const ImageSize srcSize{s.srcW, s.srcH};
  const ImageRect roi{0, 0, s.srcW, s.srcH};
  const ImageRect dstRect{0, 0, dstW, dstH};
  int32_t size = 0;
  EXPECT_EQ(GetResizeWithShiftBufferSizeTable.slots[tier](roi, dstRect, channels, InterpolationAreaAverage, &size),
            StatusOk);
  std::vector<uint8_t> buffer(static_cast<size_t>(size) + 1);
  // One guard row below the picture must stay untouched.
  const int32_t dstStep = dstW * channels + 5;
  std::vector<uint8_t> dst(static_cast<size_t>(dstStep) * (dstH + 1), 0xA5);
  EXPECT_EQ(table.slots[tier](src.data(), srcSize, s.srcW * channels, roi, dst.data(), dstStep, dstRect, s.xFactor,
                              s.yFactor, 0.0, 0.0, InterpolationAreaAverage, buffer.data() + 1),
            StatusOk);
  for (int32_t i = 0; i < dstStep; ++i) EXPECT_EQ(dst[static_cast<size_t>(dstStep) * dstH + i], 0xA5);
  return dst;
}

TEST(AreaExactSumTiers, EveryVectorTierGivesTheSameBytes) {
  const Shape shapes[] = {{48, 30, 2.0 / 3, 2.0 / 3}, {61, 31, 2.0 / 3, 2.0 / 3}, {200, 9, 2.0 / 3, 0.5},
                          {62, 20, 0.5, 0.5},         {34, 18, 0.5, 2.0 / 3},     {96, 24, 0.75, 0.75},
                          {99, 17, 8.0 / 9, 0.75},    {26, 12, 0.5, 0.25},        {250, 6, 2.0 / 3, 0.875}};
  struct Table {
    int32_t channels;
    const PrimitiveDispatchTable<ResizeWithShiftFn>* table;
  };
  const Table tables[] = {{1, &ResizeWithShift8Table}, {3, &ResizeWithShift24Table}, {4, &ResizeWithShift32Table}};
  std::mt19937 rng(4711);
  for (const Table& t : tables)
    for (const Shape& s : shapes) {
      const int32_t dstW = static_cast<int32_t>(s.srcW * s.xFactor);
      const int32_t dstH = static_cast<int32_t>(s.srcH * s.yFactor);
      std::vector<uint8_t> src(static_cast<size_t>(s.srcW) * s.srcH * t.channels);
      for (uint8_t& b : src) b = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
      const std::vector<uint8_t> first = Resized(*t.table, 1, t.channels, src, s, dstW, dstH);
      for (int32_t tier = 2; tier < kProcessorTierCount; ++tier) {
        SCOPED_TRACE("channels " + std::to_string(t.channels) + ", " + std::to_string(s.srcW) + " x " +
                     std::to_string(s.srcH) + ", tier " + std::to_string(tier));
        EXPECT_EQ(Resized(*t.table, tier, t.channels, src, s, dstW, dstH), first);
      }
    }
}

}  // namespace
