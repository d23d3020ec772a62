// Resize with shift of a 1920 x 1080 RGB32 picture to 1280 x 720, per mode and
// real tier, beside libyuv's scaler doing the same job where it has the mode.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/resize/resize_with_shift.h"

namespace {

// Registers one run per mode and real tier during static initialisation, then one libyuv run for
// each mode that has a counterpart. All of them share the pictures behind P(), while every tier's
// run asks its own slot for the work buffer size before timing. Names link the two sides, so a
// mode's theirs string serves both as the registered name and as the comparison key.
constexpr int32_t kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;

PseudoRandomPictures& P() {
  static PseudoRandomPictures pictures(static_cast<size_t>(kSrcW) * kSrcH * 4, static_cast<size_t>(kDstW) * kDstH * 4,
                                       2463534242u);
  return pictures;
}

struct Mode {
  const char* name;
  int32_t interpolation;
  const char* theirs;  // libyuv counterpart, or null
  libyuv::FilterMode filter;
};

// Where the counterpart is null, the filter is only a filler and is never read.
const Mode kModes[] = {
    {"nearest", InterpolationNearest, "libyuv/ARGBScale_none", libyuv::kFilterNone},
    {"linear", InterpolationLinear, "libyuv/ARGBScale_bilinear", libyuv::kFilterBilinear},
    {"catmullrom", InterpolationCatmullRom, nullptr, libyuv::kFilterNone},
    {"lanczos3", InterpolationLanczos3, nullptr, libyuv::kFilterNone},
};

const bool kRegistered = [] {
  const ImageRect roi{0, 0, kSrcW, kSrcH};
  const ImageRect rect{0, 0, kDstW, kDstH};
  for (const Mode& mode : kModes) {
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      // Tiers without a real slot are left out, so they get neither a run nor a comparison.
      if (!ResizeWithShift32Table.IsRealSlot(tier)) continue;
      const std::string name = std::string("Ours/ResizeWithShift32_") + mode.name + "/T" + std::to_string(tier);
      benchmark::RegisterBenchmark(name.c_str(), [mode, tier, roi, rect](benchmark::State& state) {
        int32_t size = 0;
        GetResizeWithShiftBufferSizeTable.slots[tier](roi, rect, 4, mode.interpolation, &size);
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        for (auto _ : state) {
          // The casts to double matter: as integers, 1280 / 1920 would be 0 instead of about
          // 0.667.
          ResizeWithShift32Table.slots[tier](P().src.data(), {kSrcW, kSrcH}, kSrcW * 4, roi, P().dst.data(), kDstW * 4,
                                             rect, double(kDstW) / kSrcW, double(kDstH) / kSrcH, 0.0, 0.0,
                                             mode.interpolation, buffer.data());
          benchmark::DoNotOptimize(P().dst.data());
        }
        state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
      })->Unit(benchmark::kMillisecond);
      if (mode.theirs) RegisterComparison(name, mode.theirs);
    }
    // Placed after the tier loop so that the libyuv run is registered once per mode, not once per
    // tier.
    if (!mode.theirs) continue;
    benchmark::RegisterBenchmark(mode.theirs, [mode](benchmark::State& state) {
      for (auto _ : state) {
        libyuv::ARGBScale(P().src.data(), kSrcW * 4, kSrcW, kSrcH, P().dst.data(), kDstW * 4, kDstW, kDstH,
                          mode.filter);
        benchmark::DoNotOptimize(P().dst.data());
      }
      state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
