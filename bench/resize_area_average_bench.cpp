// Area-average downscaling of a 1920 x 1080 RGB32 picture to 1280 x 720 and
// 960 x 540: super-sampling per real tier, beside libyuv's box-filter scaler
// doing the same job (resize by factor: resize_by_factor_tiers_bench.cpp).
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/resize/super_sample.h"

namespace {

// Times shrinking one shared picture to two sizes, with our super-sampling and with libyuv's box
// filter reading and writing the same buffers. Registration happens at static initialisation: for
// each size, ours per real tier, linked by name to the libyuv run that follows. Rates are in
// destination pixels, so both sides count the same work.
constexpr int32_t kSrcW = 1920, kSrcH = 1080;

// Built on the first call and then shared by all runs. The destination is as large as the source,
// 8294400 bytes, which covers the 3686400 that 1280 x 720 needs.
PseudoRandomPictures& P() {
  static PseudoRandomPictures pictures(static_cast<size_t>(kSrcW) * kSrcH * 4, static_cast<size_t>(kSrcW) * kSrcH * 4,
                                       88172645u);
  return pictures;
}

const bool kRegistered = [] {
  const int32_t sizes[][2] = {{1280, 720}, {960, 540}};
  for (const auto& size : sizes) {
    const int32_t dw = size[0], dh = size[1];
    const std::string suffix = "_" + std::to_string(dw) + "x" + std::to_string(dh);
    // Used both to register the libyuv run and to link ours to it, so the two cannot drift apart.
    const std::string theirs = "libyuv/ARGBScale_box" + suffix;
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      if (ResizeSuperSample32Table.IsRealSlot(tier)) {
        const std::string name = "Ours/ResizeSuperSample32" + suffix + "/T" + std::to_string(tier);
        benchmark::RegisterBenchmark(name.c_str(), [tier, dw, dh](benchmark::State& state) {
          uint32_t bytes = 0;
          // The scratch size is asked of the same tier that will use the buffer, and the
          // allocation stays out of the timed loop.
          GetSuperSampleBufferSizeTable.slots[tier](kSrcW, kSrcH, dw, dh, 4, &bytes);
          std::vector<uint8_t> work(bytes);
          for (auto _ : state) {
            ResizeSuperSample32Table.slots[tier](P().src.data(), kSrcW * 4, kSrcW, kSrcH, P().dst.data(), dw * 4, dw,
                                                 dh, work.data());
            benchmark::DoNotOptimize(P().dst.data());
          }
          // One iteration at 1280 x 720 counts 921600 items.
          state.SetItemsProcessed(state.iterations() * dw * dh);
        })->Unit(benchmark::kMillisecond);
        RegisterComparison(name, theirs);
      }
    }
    benchmark::RegisterBenchmark(theirs.c_str(), [dw, dh](benchmark::State& state) {
      for (auto _ : state) {
        libyuv::ARGBScale(P().src.data(), kSrcW * 4, kSrcW, kSrcH, P().dst.data(), dw * 4, dw, dh, libyuv::kFilterBox);
        benchmark::DoNotOptimize(P().dst.data());
      }
      state.SetItemsProcessed(state.iterations() * dw * dh);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
