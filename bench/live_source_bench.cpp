// The live source's converting getter at the test-pattern device's pace:
// 1080i50 UYVY frames (the device's 1080 at 25 frames a second, relabelled
// as interlaced by the source's own override) converted to 720p RGB32.
// Real time per frame is the device's period; the process CPU time per
// frame (the device drawing its pattern included) is the cost.
#include <benchmark/benchmark.h>

#include "bench/live_road_setup.h"

namespace {

void BM_SourceFrameConvertedGet_1080i50UyvyTo720pRgb32(benchmark::State& state) {
  PatternLiveSource live;
  const char16_t* const props[] = {u"interlace", u"top", nullptr};
  const std::string failed = live.Open(props);
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  IZTSource* source = live.Source();
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 1280;
  wanted.vidProps.nHeight = 720;
  wanted.vidProps.eInterlace = eKI_Progressive;
  for (auto _ : state) {
    ComPtr<IZTFrame> frame;
    const HRESULT hr = source->SourceFrameConvertedGet(&wanted, 10'000'000, frame.Put(), nullptr);
    if (FAILED(hr) || !frame) {
      state.SkipWithError("no converted frame");
      break;
    }
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SourceFrameConvertedGet_1080i50UyvyTo720pRgb32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
