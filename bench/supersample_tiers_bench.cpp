// Super-sampling of 4-, 3- and 1-byte pictures from 1920 x 1080 to 1280 x 720
// and 960 x 540 in every real tier, beside libyuv's box-filter scalers
// (ARGBScale, RGBScale, ScalePlane) limited to SSE2..SSE4.1 and unrestricted.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <libyuv/scale_rgb.h>

#include <string>
#include <vector>

#include "bench/libyuv_runs.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/resize/super_sample.h"

namespace {

constexpr int32_t kSrcW = 1920, kSrcH = 1080;

// Built on the first call, which comes from inside a running benchmark, so registration alone
// allocates nothing. Both sizes allow 4 bytes a pixel, 1920 x 1080 x 4 = 8294400 bytes; the
// narrower formats and smaller targets use only the front of the buffers.
PseudoRandomPictures& P() {
  static PseudoRandomPictures pictures(static_cast<size_t>(kSrcW) * kSrcH * 4, static_cast<size_t>(kSrcW) * kSrcH * 4,
                                       2463534242u);
  return pictures;
}

struct Family {
  const char* name;
  int32_t channels;
  const PrimitiveDispatchTable<ResizeSuperSampleFn>* table;
  const char* theirs;
};

// Strides are in bytes and rows are tightly packed: a 1280-pixel target row of 3 channels is 3840
// bytes. Channel counts other than 4 and 3 are scaled as a single plane.
void TheirJob(int32_t channels, int32_t dw, int32_t dh) {
  uint8_t* d = P().dst.data();
  const uint8_t* s = P().src.data();
  if (channels == 4)
    libyuv::ARGBScale(s, kSrcW * 4, kSrcW, kSrcH, d, dw * 4, dw, dh, libyuv::kFilterBox);
  else if (channels == 3)
    libyuv::RGBScale(s, kSrcW * 3, kSrcW, kSrcH, d, dw * 3, dw, dh, libyuv::kFilterBox);
  else
    libyuv::ScalePlane(s, kSrcW, kSrcW, kSrcH, d, dw, dw, dh, libyuv::kFilterBox);
  benchmark::DoNotOptimize(d);
}

// Runs during static initialisation, so the benchmarks are registered before main starts.
const bool kRegistered = [] {
  const Family families[] = {{"ResizeSuperSample32", 4, &ResizeSuperSample32Table, "ARGBScale_box"},
                             {"ResizeSuperSample24", 3, &ResizeSuperSample24Table, "RGBScale_box"},
                             {"ResizeSuperSample8", 1, &ResizeSuperSample8Table, "ScalePlane_box"}};
  const int32_t sizes[][2] = {{1280, 720}, {960, 540}};
  for (const Family& f : families)
    for (const auto& size : sizes) {
      const int32_t dw = size[0], dh = size[1], ch = f.channels;
      const std::string suffix = "_" + std::to_string(dw) + "x" + std::to_string(dh);
      // Registered once per family and size, ahead of the tier loop, so every tier is compared
      // with the same pair of runs.
      const LibyuvRunNames theirs =
          RegisterLibyuvRuns(std::string(f.theirs) + suffix, [ch, dw, dh] { TheirJob(ch, dw, dh); });
      for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
        if (!f.table->IsRealSlot(tier)) continue;
        const std::string name = "SuperSample/" + std::string(f.name) + suffix + "/T" + std::to_string(tier);
        const auto* table = f.table;
        // Everything is captured by value because the families array and loop variables are gone
        // by the time the benchmark runs.
        benchmark::RegisterBenchmark(name.c_str(), [table, tier, ch, dw, dh](benchmark::State& state) {
          uint32_t bytes = 0;
          // The work buffer is sized by the same tier that will use it, and allocated outside the
          // timed loop.
          GetSuperSampleBufferSizeTable.slots[tier](kSrcW, kSrcH, dw, dh, ch, &bytes);
          std::vector<uint8_t> work(bytes);
          for (auto _ : state) {
            table->slots[tier](P().src.data(), kSrcW * ch, kSrcW, kSrcH, P().dst.data(), dw * ch, dw, dh, work.data());
            benchmark::DoNotOptimize(P().dst.data());
          }
          // Items are target pixels: 921600 per iteration at 1280 x 720.
          state.SetItemsProcessed(state.iterations() * dw * dh);
        })->Unit(benchmark::kMillisecond);
        CompareWithLibyuv(name, theirs);
      }
    }
  return true;
}();

}  // namespace
