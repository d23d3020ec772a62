// The render window's whole pass for one frame: a 1920 x 1080 UYVY frame
// queued on the preview's render window in a 1280 x 720 host of the null
// display, uploaded into the video surface, converted into the texture by
// StretchRect, drawn letter-boxed (linear filtering) and presented. Two
// frames take turns, so every pass uploads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/live_road_setup.h"
#include "bench/pseudo_random_bytes.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_testing.h"
#include "primitives/dispatch/processor_tier.h"
#include "preview/d3d_preview.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// The preview runs at the tier the first frame conversion picks (its
// StretchRect converts through the pixel primitives): the passes below are
// timed at that tier, and a process still unpicked is left so afterwards.
class PickedTier {
 public:
  PickedTier() : unpicked_(StoredProcessorCode() < 0) { InitPrimitivesOnce(); }
  ~PickedTier() {
    if (unpicked_) ResetProcessorSelection();
  }
  PickedTier(const PickedTier&) = delete;
  PickedTier& operator=(const PickedTier&) = delete;

 private:
  bool unpicked_;
};

ComPtr<IKFrameInternal> Frame(IKFrameService* service, const std::vector<uint8_t>& pixels) {
  K_AV_PROPS props{};
  props.vidProps.fccType = eZTCC_UYVY;
  props.vidProps.nWidth = kWidth;
  props.vidProps.nHeight = kHeight;
  props.vidProps.nRowBytes = kWidth * 2;
  props.vidProps.eInterlace = eKI_Progressive;
  props.vidProps.nAspectX = 16;
  props.vidProps.nAspectY = 9;
  props.vidProps.dblRate = 25.0;
  ComPtr<IKFrameInternal> frame;
  service->FrameCreateFromProps(&props, reinterpret_cast<intptr_t>(pixels.data()), 0, frame.Put(), nullptr);
  return frame;
}

// Two 1080 UYVY frames of pseudo-random bytes, on the null display and a
// fault-free device.
struct TwoFrames {
  bool Make(uint32_t seedA, uint32_t seedB) {
    ResetWindowBackend("null", nullptr);
    d3d9_test::SetFaults({});
    service = BenchFrameService();
    if (!service) return false;
    a.resize(static_cast<size_t>(kWidth) * 2 * kHeight);
    b.resize(a.size());
    FillPseudoRandomBytes(a, seedA);
    FillPseudoRandomBytes(b, seedB);
    frames[0] = Frame(service.Get(), a);
    frames[1] = Frame(service.Get(), b);
    return true;
  }
  ComPtr<IKFrameService> service;
  std::vector<uint8_t> a, b;
  ComPtr<IKFrameInternal> frames[2];
};

void BM_RenderWindowPassUyvy1080Into720(benchmark::State& state) {
  PickedTier tier;
  TwoFrames two;
  if (!two.Make(7301u, 7302u)) {
    state.SkipWithError("no frame service");
    return;
  }
  ComPtr<IKFrameInternal>* frames = two.frames;
  {
    PreviewInHost host;
    D3DPreviewEx2* preview = &host.Preview();
    preview->EnsureRenderThread();
    preview->MeasurePass(true);
    int i = 0;
    for (auto _ : state) {
      preview->PushFrame(frames[i++ & 1].Get());
      // Queued frames hold the producer at two: waiting here for an empty
      // queue and the present times one pass.
      while (preview->Queue().Size() > 0) Sleep(0);
      const HWND w = preview->Window();
      const uint64_t target = static_cast<uint64_t>(i);
      while (!w || d3d9_test::PresentCount(w) < target) Sleep(0);
    }
    // Stopping the render thread ends its last pass before the sums are read.
    preview->StopPreviewRendering(true);
    const PreviewPassTimes t = preview->PassTimes();
    const double perPass = t.passes > 0 ? 1e3 / static_cast<double>(t.passes) : 0;
    state.counters["upload_ms_cpu"] = t.upload * perPass;
    state.counters["stretch_ms_cpu"] = t.stretch * perPass;
    state.counters["draw_ms_cpu"] = t.draw * perPass;
    state.counters["present_ms_cpu"] = t.present * perPass;
    state.counters["rest_ms_cpu"] = t.other * perPass;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_RenderWindowPassUyvy1080Into720)->UseRealTime()->Unit(benchmark::kMillisecond);

// A source of 50 frames a second on a memory display that refreshes at
// 60 Hz, for 4 s: the frames the window shows a second (50 when each pass
// presents at the next refresh, 30 when it takes two). The source does not
// wait for the preview: a frame that finds the queue full is dropped.
void BM_RenderWindowShown50On60(benchmark::State& state) {
  PickedTier tier;
  TwoFrames two;
  if (!two.Make(7303u, 7304u)) {
    state.SkipWithError("no frame service");
    return;
  }
  ComPtr<IKFrameInternal>* frames = two.frames;
  d3d9_test::SetDisplayTick(d3d9_test::DisplayTick::Always60Hz);
  double shownPerSecond = 0, dropped = 0;
  {
    PreviewInHost host;
    D3DPreviewEx2* preview = &host.Preview();
    preview->EnsureRenderThread();
    // The first frame makes the window and the device.
    preview->PushFrame(frames[0].Get());
    while (!preview->Window() || d3d9_test::PresentCount(preview->Window()) < 1) Sleep(1);
    const HWND w = preview->Window();
    constexpr int kFrames = 200;
    for (auto _ : state) {
      const uint64_t before = d3d9_test::PresentCount(w);
      int lost = 0;
      const auto start = std::chrono::steady_clock::now();
      for (int n = 0; n < kFrames; ++n) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(20) * n);
        if (!preview->WaitForQueueSpace(true) || FAILED(preview->PushFrame(frames[n & 1].Get()))) ++lost;
      }
      // The last frame's own 20 ms, and the passes still queued.
      std::this_thread::sleep_until(start + std::chrono::milliseconds(20) * kFrames);
      while (preview->Queue().Size() > 0) Sleep(1);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      shownPerSecond = static_cast<double>(d3d9_test::PresentCount(w) - before) / seconds;
      dropped = lost;
    }
  }
  d3d9_test::SetDisplayTick(d3d9_test::DisplayTick::ByBackend);
  state.counters["shown_per_s"] = shownPerSecond;
  state.counters["dropped"] = dropped;
  char line[160];
  std::snprintf(line, sizeof(line),
                "render window, 50 fps 1080p UYVY source on a 60 Hz presenter: %.1f frames shown a second, %.0f of "
                "200 dropped",
                shownPerSecond, dropped);
  AddClosingLine("render window shown", line);
}
BENCHMARK(BM_RenderWindowShown50On60)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
