// Tiers 1 to 5 of the YUV reorderings on pictures large enough for their
// streaming stores (on this processor and on a synthetic one whose cache the
// pictures outgrow), and with chroma planes of different steps: the bytes of
// tier 0 in every case.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "primitives/dispatch/primitive_memory.h"
#include "primitives/pixel/pixel_conversions.h"
#include "tests/primitives/dispatch/synthetic_processor.h"

namespace {

// One block of 16-byte aligned memory holding every plane of a call.
struct Arena {
  std::vector<uint8_t> bytes;
  uint8_t* base;
  explicit Arena(size_t size, uint32_t seed) : bytes(size + 16) {
    std::mt19937 rng(seed);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    base = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16;
  }
};

// 720 x 400 with 16-byte steps: every step sum times the height is far above 512 KiB.
constexpr int32_t kWidth = 720, kHeight = 400;

template <typename Signature, typename Call>
void ExpectTierZeroBytes(const PrimitiveDispatchTable<Signature>& table, size_t inputBytes, size_t outputBytes,
                         Call call) {
  const Arena input(inputBytes, 5);
  Arena reference(outputBytes, 9);
  ASSERT_EQ(call(table.slots[0], input.base, reference.base), StatusOk);
  for (int32_t tier = 1; tier < 6; ++tier) {
    Arena out(outputBytes, 9);
    ASSERT_EQ(call(table.slots[tier], input.base, out.base), StatusOk) << table.name << " " << tier;
    EXPECT_EQ(out.bytes, reference.bytes) << table.name << " " << tier;
  }
}

// Streaming needs a described cache no larger than the picture: a processor
// with a 512 KiB cache (one leaf-2 descriptor) for the scope of a test.
class SmallCacheProcessor {
 public:
  SmallCacheProcessor() {
    m_cpu.SetVendor("GenuineIntel", 2);
    m_cpu.Set(2, 0, {0x00004301u, 0, 0, 0});
    ResetLargestCacheSize();
  }
  ~SmallCacheProcessor() { ResetLargestCacheSize(); }

 private:
  SyntheticProcessor m_cpu;
  ScopedSyntheticProcessor m_scope{m_cpu};
};

void ExpectStreamingSwaps() {
  const int32_t step = kWidth * 2;
  for (const auto* table : {&SwapYuy2ToUyvyTable, &SwapUyvyToYuy2Table, &SwapYuy2ChromaTable}) {
    ExpectTierZeroBytes(
        *table, size_t(step) * kHeight, size_t(step) * kHeight,
        [&](auto fn, const uint8_t* in, uint8_t* out) { return fn(in, step, out, step, kWidth, kHeight); });
  }
}

void ExpectStreamingPacking() {
  // Planes of 720, 368 and 368 bytes a row; chroma rows for 4:2:2 (full height).
  const int32_t steps[3] = {kWidth, 368, 368};
  const size_t lumaBytes = size_t(kWidth) * kHeight, chromaBytes = size_t(368) * kHeight;
  const int32_t dstStep = kWidth * 2;
  for (const auto* table : {&ConvertPlanar422ToYuy2Yv16Table, &ConvertPlanar422ToYuy2Table,
                            &ConvertPlanar420ToYuy2Table, &ConvertPlanar420ToUyvyTable}) {
    ExpectTierZeroBytes(*table, lumaBytes + 2 * chromaBytes, size_t(dstStep) * kHeight,
                        [&](auto fn, const uint8_t* in, uint8_t* out) {
                          const uint8_t* planes[3] = {in, in + lumaBytes, in + lumaBytes + chromaBytes};
                          return fn(planes, steps, out, dstStep, kWidth, kHeight);
                        });
  }
}

TEST(YuvLayoutTiers, StreamingPastASmallCacheGivesTierZeroBytes) {
  SmallCacheProcessor cpu;
  uint32_t size = 0;
  ASSERT_EQ(GetLargestCacheSize(&size), StatusOk);
  ASSERT_EQ(size, 512u << 10);
  ExpectStreamingSwaps();
  ExpectStreamingPacking();
}

TEST(YuvLayoutTiers, StreamingSwapsGiveTierZeroBytes) {
  const int32_t step = kWidth * 2;
  for (const auto* table : {&SwapYuy2ToUyvyTable, &SwapUyvyToYuy2Table, &SwapYuy2ChromaTable}) {
    ExpectTierZeroBytes(
        *table, size_t(step) * kHeight, size_t(step) * kHeight,
        [&](auto fn, const uint8_t* in, uint8_t* out) { return fn(in, step, out, step, kWidth, kHeight); });
  }
}

TEST(YuvLayoutTiers, StreamingPackingGivesTierZeroBytes) {
  // Planes of 720, 368 and 368 bytes a row; chroma rows for 4:2:2 (full height).
  const int32_t steps[3] = {kWidth, 368, 368};
  const size_t lumaBytes = size_t(kWidth) * kHeight, chromaBytes = size_t(368) * kHeight;
  const int32_t dstStep = kWidth * 2;
  for (const auto* table : {&ConvertPlanar422ToYuy2Yv16Table, &ConvertPlanar422ToYuy2Table,
                            &ConvertPlanar420ToYuy2Table, &ConvertPlanar420ToUyvyTable}) {
    ExpectTierZeroBytes(*table, lumaBytes + 2 * chromaBytes, size_t(dstStep) * kHeight,
                        [&](auto fn, const uint8_t* in, uint8_t* out) {
                          const uint8_t* planes[3] = {in, in + lumaBytes, in + lumaBytes + chromaBytes};
                          return fn(planes, steps, out, dstStep, kWidth, kHeight);
                        });
  }
}

// Each chroma plane moves by the step of its own index, in every tier.
TEST(YuvLayoutTiers, ChromaPlanesWithDifferentSteps) {
  const int32_t width = 50, height = 6, steps[3] = {64, 32, 48};
  const size_t bytes = 64 * 6 + 32 * 6 + 48 * 6;
  for (const auto* table : {&ConvertPlanar420ToYuy2Table, &ConvertPlanar420ToUyvyTable, &ConvertPlanar422ToYuy2Table,
                            &ConvertPlanar422ToYuy2Yv16Table}) {
    ExpectTierZeroBytes(*table, bytes, size_t(width) * 2 * height, [&](auto fn, const uint8_t* in, uint8_t* out) {
      const uint8_t* planes[3] = {in, in + 64 * 6, in + 64 * 6 + 32 * 6};
      return fn(planes, steps, out, width * 2, width, height);
    });
  }
  for (const auto* table :
       {&ConvertYuy2ToPlanar420Table, &ConvertYuy2ToPlanar420Yv12Table, &ConvertUyvyToPlanar420Table,
        &ConvertYuy2ToPlanar422Table, &ConvertYuy2ToPlanar422Yv16Table, &ConvertUyvyToPlanar422Table}) {
    ExpectTierZeroBytes(*table, size_t(width) * 2 * height, bytes, [&](auto fn, const uint8_t* in, uint8_t* out) {
      uint8_t* planes[3] = {out, out + 64 * 6, out + 64 * 6 + 32 * 6};
      return fn(in, width * 2, planes, steps, width, height);
    });
  }
}

}  // namespace
