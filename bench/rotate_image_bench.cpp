// Rotation of a 1920 x 1080 picture per real tier: the exact quarter turn the
// frame conversion uses, beside libyuv's rotation, and an interpolated angle
// in each mode.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/rotate/rotate_image.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

PseudoRandomPictures& P() {
  static PseudoRandomPictures pictures(static_cast<size_t>(kWidth) * kHeight * 4,
                                       static_cast<size_t>(kWidth) * kHeight * 4, 88172645u);
  return pictures;
}

struct Job {
  const char* name;
  const PrimitiveDispatchTable<RotateImageFn>* table;
  int32_t bytesPerPixel;
  double angle;
  int32_t interpolation;
  const char* theirs;  // libyuv counterpart, or null
};

const Job kJobs[] = {
    {"RotateImage32_quarter", &RotateImage32Table, 4, 90, 1, "libyuv/ARGBRotate90"},
    {"RotateImage24_quarter", &RotateImage24Table, 3, 90, 1, nullptr},
    {"RotateImage8_quarter", &RotateImage8Table, 1, 90, 1, "libyuv/RotatePlane90"},
    {"RotateImage32_half", &RotateImage32Table, 4, 180, 1, "libyuv/ARGBRotate180"},
    {"RotateImage32_nearest", &RotateImage32Table, 4, 10, 1, nullptr},
    {"RotateImage32_linear", &RotateImage32Table, 4, 10, 2, nullptr},
    {"RotateImage32_cubic", &RotateImage32Table, 4, 10, 4, nullptr},
};

// The whole picture turned into a destination of the turned size.
void RunOurs(const Job& job, int32_t tier) {
  const int32_t n = job.bytesPerPixel;
  const bool quarter = job.angle == 90;
  const int32_t dstW = quarter ? kHeight : kWidth, dstH = quarter ? kWidth : kHeight;
  const double xShift = job.angle == 180 ? kWidth - 1 : job.angle == 90 ? 0 : 100;
  const double yShift = job.angle == 180 ? kHeight - 1 : job.angle == 90 ? kWidth - 1 : -150;
  job.table->slots[tier](P().src.data(), {kWidth, kHeight}, kWidth * n, {0, 0, kWidth, kHeight}, P().dst.data(),
                         dstW * n, {0, 0, dstW, dstH}, job.angle, xShift, yShift, job.interpolation);
}

void RunTheirs(const Job& job) {
  if (job.bytesPerPixel == 1) {
    libyuv::RotatePlane90(P().src.data(), kWidth, P().dst.data(), kHeight, kWidth, kHeight);
  } else {
    const libyuv::RotationMode mode = job.angle == 90 ? libyuv::kRotate90 : libyuv::kRotate180;
    const int32_t dstStep = job.angle == 90 ? kHeight * 4 : kWidth * 4;
    libyuv::ARGBRotate(P().src.data(), kWidth * 4, P().dst.data(), dstStep, kWidth, kHeight, mode);
  }
}

const bool kRegistered = [] {
  for (const Job& job : kJobs) {
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      if (!job.table->IsRealSlot(tier)) continue;
      const std::string name = std::string("Ours/") + job.name + "/T" + std::to_string(tier);
      benchmark::RegisterBenchmark(name.c_str(), [&job, tier](benchmark::State& state) {
        for (auto _ : state) {
          RunOurs(job, tier);
          benchmark::DoNotOptimize(P().dst.data());
        }
        state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
      })->Unit(benchmark::kMillisecond);
      if (job.theirs) RegisterComparison(name, job.theirs);
    }
    if (!job.theirs) continue;
    benchmark::RegisterBenchmark(job.theirs, [&job](benchmark::State& state) {
      for (auto _ : state) {
        RunTheirs(job);
        benchmark::DoNotOptimize(P().dst.data());
      }
      state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
