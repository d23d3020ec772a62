// Tiers 1 to 5 of RGB32 to RGB24 and back against tier 0: widths 1 to 40 at
// every destination offset within 16 bytes, with padded and with contiguous
// rows (which the vector tiers convert as one run).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "primitives/image/image_operations.h"

namespace {

// A destination whose contents, counted from a 16-byte aligned base, depend only on the seed.
struct Destination {
  std::vector<uint8_t> bytes;
  uint8_t* base;
  Destination(size_t size, uint32_t seed) : bytes(size + 16) {
    base = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16;
    std::mt19937 rng(seed);
    for (size_t i = 0; i < size; ++i) base[i] = static_cast<uint8_t>(rng());
  }
  std::vector<uint8_t> Window(size_t size) const { return {base, base + size}; }
};

void ExpectTierZeroBytes(const PrimitiveDispatchTable<CopyImageFn>& table, int32_t srcBpp, int32_t dstBpp) {
  std::mt19937 rng(13);
  for (int32_t width = 1; width <= 40; ++width) {
    for (int32_t offset = 0; offset < 16; ++offset) {
      for (int32_t padding : {0, 5}) {
        const int32_t height = 3, srcStep = width * srcBpp + padding, dstStep = width * dstBpp + padding;
        std::vector<uint8_t> src(static_cast<size_t>(srcStep) * height + 16);
        for (auto& b : src) b = static_cast<uint8_t>(rng());
        const size_t size = static_cast<size_t>(dstStep) * height + 32;
        Destination want(size, width * 16 + offset);
        ASSERT_EQ(table.slots[0](src.data() + 3, srcStep, want.base + offset, dstStep, width, height), StatusOk);
        for (int32_t tier = 1; tier < 6; ++tier) {
          Destination got(size, width * 16 + offset);
          ASSERT_EQ(table.slots[tier](src.data() + 3, srcStep, got.base + offset, dstStep, width, height), StatusOk);
          EXPECT_EQ(got.Window(size), want.Window(size))
              << table.name << " tier " << tier << " width " << width << " offset " << offset << " padding " << padding;
        }
      }
    }
  }
}

TEST(Rgb32Rgb24Tiers, EveryWidthAndOffsetGivesTierZeroBytes) {
  ExpectTierZeroBytes(ConvertRgb32ToRgb24Table, 4, 3);
  ExpectTierZeroBytes(ConvertRgb24ToRgb32Table, 3, 4);
}

}  // namespace
