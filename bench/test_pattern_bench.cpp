// The test-pattern device's cost per frame, 1080p UYVY: a whole frame of
// the device (its picture, counter and marker, in a frame object of its
// own) beside one memcpy of the frame's bytes into a frame buffer made for
// it. The drawing is plain C++ in every tier, so it is named as tier 0 for
// the closing table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/library_comparison.h"
#include "live/devices/test_pattern_frame.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr size_t kBytes = size_t(kWidth) * 2 * kHeight;

void DevicePatternFrame(benchmark::State& state) {
  K_VID_PROPS v{};
  v.fccType = eZTCC_UYVY;
  v.nWidth = kWidth;
  v.nHeight = kHeight;
  v.nRowBytes = kWidth * 2;
  v.dblRate = 25.0;
  const K_TIME time{};
  uint32_t counter = 0;
  for (auto _ : state) {
    IKFrameObject* frame = CreateTestPatternFrame(v, time, counter++, K_AUD_PROPS{}, {});
    benchmark::DoNotOptimize(frame);
    if (frame) frame->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

// The peer: the frame's bytes copied into a buffer of its own, as a frame
// made from memory would hold them.
void MemcpyFrame(benchmark::State& state) {
  static const std::vector<uint8_t> source(kBytes, 0x80);
  for (auto _ : state) {
    std::vector<uint8_t> copy(source.begin(), source.end());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

// The whole picture drawn into a caller's buffer (fixed rows, then counter and marker).
void DrawIntoBuffer(benchmark::State& state) {
  static std::vector<uint8_t> picture(kBytes);
  uint32_t counter = 0;
  for (auto _ : state) {
    DrawTestPattern(picture.data(), kWidth, kHeight, kWidth * 2, counter++);
    benchmark::ClobberMemory();
  }
}

const bool kRegistered = [] {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  };
  add("device/PatternFrame1080p/T0", DevicePatternFrame);
  add("memcpy/UyvyFrame1080p", MemcpyFrame);
  add("device/DrawPattern1080p", DrawIntoBuffer);
  RegisterComparison("device/PatternFrame1080p/T0", "memcpy/UyvyFrame1080p");
  return true;
}();

}  // namespace
