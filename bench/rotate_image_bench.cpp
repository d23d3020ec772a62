// Rotation of a 1920 x 1080 picture: the exact quarter turn the frame
// conversion uses, and an interpolated angle in each mode.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "primitives/rotate/rotate_image.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

void BM_RotateImage32QuarterTurn(benchmark::State& state) {
  std::vector<uint8_t> src(size_t(kWidth) * kHeight * 4, 77), dst(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RotateImage32(src.data(), {kWidth, kHeight}, kWidth * 4, {0, 0, kWidth, kHeight},
                                           dst.data(), kHeight * 4, {0, 0, kHeight, kWidth}, 90, 0,
                                           kWidth - 1, 1));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_RotateImage32QuarterTurn);

void BM_RotateImage32Angle(benchmark::State& state) {
  const int32_t mode = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> src(size_t(kWidth) * kHeight * 4, 77), dst(size_t(kWidth) * kHeight * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RotateImage32(src.data(), {kWidth, kHeight}, kWidth * 4, {0, 0, kWidth, kHeight},
                                           dst.data(), kWidth * 4, {0, 0, kWidth, kHeight}, 10, 100, -150,
                                           mode));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_RotateImage32Angle)->Arg(1)->Arg(2)->Arg(4);

}  // namespace
