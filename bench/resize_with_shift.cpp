// Resize with shift of a 1920 x 1080 RGB32 picture to 1280 x 720, per mode,
// through the reference tier.
#include <benchmark/benchmark.h>

#include <vector>

#include "primitives/resize/resize_with_shift.h"

namespace {

// Times the whole call, which includes any offset and weight set-up done inside it, for the mode
// given as the benchmark's argument; the pictures and the work buffer are made once before the
// loop.
void ResizeWithShift32Mode(benchmark::State& state)
{
    const int32_t mode = static_cast<int32_t>(state.range(0));
    const ImageSize srcSize{1920, 1080};
    const ImageRect srcRoi{0, 0, 1920, 1080};
    const ImageRect dstRect{0, 0, 1280, 720};
    std::vector<uint8_t> src(1920 * 1080 * 4);
    // A fixed multiplicative pattern, equal in every run: byte 1 is 158 and byte 2 is 60.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    std::vector<uint8_t> dst(1280 * 720 * 4);
    int32_t size = 0;
    // The work buffer's size is asked for with the same rectangles and mode as the call.
    GetResizeWithShiftBufferSize_T0(srcRoi, dstRect, 4, mode, &size);
    std::vector<uint8_t> buffer(size);
    for (auto _ : state) {
        ResizeWithShift32_T0(src.data(), srcSize, 1920 * 4, srcRoi, dst.data(), 1280 * 4, dstRect, 1280.0 / 1920,
                             720.0 / 1080, 0.0, 0.0, mode, buffer.data());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * 1280 * 720);
}

} // namespace

BENCHMARK(ResizeWithShift32Mode)
    ->ArgName("mode")
    ->Arg(InterpolationNearest)
    ->Arg(InterpolationLinear)
    ->Arg(InterpolationCatmullRom)
    ->Arg(InterpolationLanczos3)
    ->Unit(benchmark::kMillisecond);
