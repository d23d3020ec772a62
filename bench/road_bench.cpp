// The live road end to end at 1080p: the test-pattern device (1080 UYVY,
// 25 frames a second) read through the live source, through a converter
// line from 25 to 30 frames a second in the same format, into the preview's
// render window (a 1280 x 720 host of the memory display). Each stage's CPU
// time is summed over the run and given per device frame: what the bench
// thread spends in the stage's calls, plus the threads the stage started
// (told apart by when they appeared: the device's and the source's at the
// open, the converter's at its first frame, the preview's at its first).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "bench/library_comparison.h"
#include "bench/live_road_setup.h"
#include "converter/converter_object.h"
#include "core/media/core_module_client.h"
#include "core/props/props_typed.h"
#include "live/live_source.h"
#include "platform/com/bstr.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/window/window_testing.h"
#include "preview/d3d_preview.h"

namespace {

double ThreadSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ProcessSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of every thread of the process, in seconds, by thread id.
std::map<int, double> ThreadTimes() {
  std::map<int, double> out;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    const int tid = std::atoi(e->d_name);
    if (tid <= 0) continue;
    std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/schedstat");
    double ns = 0;
    if (stat >> ns) out[tid] = ns * 1e-9;
  }
  ::closedir(dir);
  return out;
}

std::set<int> NewThreads(const std::map<int, double>& before, const std::map<int, double>& after) {
  std::set<int> out;
  for (const auto& [tid, seconds] : after)
    if (!before.count(tid)) out.insert(tid);
  return out;
}

double Spent(const std::set<int>& threads, const std::map<int, double>& from, const std::map<int, double>& to) {
  double sum = 0;
  for (int tid : threads) {
    auto a = from.find(tid), b = to.find(tid);
    if (b == to.end()) continue;
    sum += b->second - (a == from.end() ? 0.0 : a->second);
  }
  return sum;
}

void BM_Road1080Device25To30Preview(benchmark::State& state) {
  const double runSeconds = static_cast<double>(state.range(0));
  ResetWindowBackend("null", nullptr);
  d3d9_test::SetFaults({});
  const auto atStart = ThreadTimes();
  PatternLiveSource live;
  const std::string failed = live.Open();
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  IZTSource* source = live.Source();
  ComPtr<IZTFrame> first;
  if (FAILED(source->SourceFrameGet(10'000'000, first.Put(), nullptr)) || !first) {
    state.SkipWithError("no frame from the live source");
    return;
  }
  const std::set<int> sourceThreads = NewThreads(atStart, ThreadTimes());

  IUnknown* raw = nullptr;
  ComPtr<IZTConverter> converter;
  // The new object holds no reference of its own: the one asked for is it.
  if (FAILED(CreateConverterObject(&raw)) || FAILED(raw->QueryInterface(IID_IZTConverter, converter.PutVoid()))) {
    state.SkipWithError("no converter");
    return;
  }
  ComPtr<IKFrameInternal> firstInternal;
  first->QueryInterface(IID_IKFrameInternal, firstInternal.PutVoid());
  K_AV_PROPS target{};
  if (firstInternal) firstInternal->AllGet(nullptr, &target, nullptr, nullptr, nullptr, nullptr);
  // The device's format at 30 frames a second, described in full.
  target.vidProps.eVideoFormat = eKVF_Custom;
  target.vidProps.dblRate = 30.0;

  PreviewInHost host;
  D3DPreviewEx2* preview = &host.Preview();

  ScopedBstr line(SysAllocString(u"road"));
  int64_t converted = 0, shown = 0, dropped = 0;
  double inSource = 0, inConverter = 0, inPreview = 0;
  // One device frame down the road; the bench thread's time in each stage.
  auto step = [&](IZTFrame* in, bool toPreview) {
    double t0 = ThreadSeconds();
    int32_t rest = 0;
    IZTFrame* out = nullptr;
    K_AV_PROPS wanted = target;
    HRESULT c = converter->ConverterFrameConvert(line.Get(), in, &wanted, &out, &rest, nullptr);
    while (SUCCEEDED(c)) {
      if (c == S_OK && out) {
        ++converted;
        const double t1 = ThreadSeconds();
        inConverter += t1 - t0;
        ComPtr<IKFrameInternal> frame;
        out->QueryInterface(IID_IKFrameInternal, frame.PutVoid());
        if (toPreview) {
          preview->EnsureRenderThread();
          // A live road does not wait for the preview.
          if (frame && preview->WaitForQueueSpace(true) && SUCCEEDED(preview->PushFrame(frame.Get())))
            ++shown;
          else
            ++dropped;
        }
        out->Release();
        out = nullptr;
        t0 = ThreadSeconds();
        inPreview += t0 - t1;
      }
      if (rest <= 0) break;
      c = converter->ConverterFrameConvert(line.Get(), nullptr, &wanted, &out, &rest, nullptr);
    }
    inConverter += ThreadSeconds() - t0;
  };

  // The first frames start the converter's threads, then the preview's.
  const auto beforeConverter = ThreadTimes();
  step(first.Get(), false);
  const auto beforePreview = ThreadTimes();
  const std::set<int> converterThreads = NewThreads(beforeConverter, beforePreview);
  {
    ComPtr<IZTFrame> next;
    if (SUCCEEDED(source->SourceFrameGet(10'000'000, next.Put(), nullptr)) && next) step(next.Get(), true);
  }
  while (preview->Queue().Size() > 0) Sleep(1);
  // The warm-up's passes end before the measured ones start.
  for (int i = 0;
       i < 1000 && (!preview->Window() || d3d9_test::PresentCount(preview->Window()) < static_cast<uint64_t>(shown));
       ++i)
    Sleep(1);
  const std::set<int> previewThreads = NewThreads(beforePreview, ThreadTimes());

  int64_t frames = 0;
  double wall = 0, process = 0;
  std::map<int, double> from, to;
  PreviewPassTimes pass;
  for (auto _ : state) {
    converted = shown = dropped = 0;
    inSource = inConverter = inPreview = 0;
    preview->MeasurePass(true);
    from = ThreadTimes();
    const double p0 = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < runSeconds) {
      ComPtr<IZTFrame> frame;
      const double t0 = ThreadSeconds();
      const HRESULT hr = source->SourceFrameGet(10'000'000, frame.Put(), nullptr);
      inSource += ThreadSeconds() - t0;
      if (FAILED(hr) || !frame) {
        state.SkipWithError("no frame from the live source");
        break;
      }
      ++frames;
      step(frame.Get(), true);
    }
    while (preview->Queue().Size() > 0) Sleep(1);
    // The last frame taken from the queue may still be in its pass.
    for (int i = 0; i < 1000 && preview->PassTimes().passes < shown; ++i) Sleep(1);
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    process = ProcessSeconds() - p0;
    to = ThreadTimes();
    pass = preview->PassTimes();
    preview->MeasurePass(false);
  }
  const double perFrame = frames ? 1e3 / static_cast<double>(frames) : 0;
  const double sourceMs = (inSource + Spent(sourceThreads, from, to)) * perFrame;
  const double converterMs = (inConverter + Spent(converterThreads, from, to)) * perFrame;
  const double previewMs = (inPreview + Spent(previewThreads, from, to)) * perFrame;
  const double totalMs = process * perFrame;
  state.counters["device_frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0;
  state.counters["source_ms_cpu"] = sourceMs;
  state.counters["converter_ms_cpu"] = converterMs;
  state.counters["preview_ms_cpu"] = previewMs;
  state.counters["total_ms_cpu"] = totalMs;
  char text[320];
  std::snprintf(text, sizeof(text),
                "road 1080p, %.0f s: %lld device frames (%.1f a second), %lld converted (25 -> 30), %lld shown, %lld "
                "dropped; CPU per device frame: device + live source %.2f ms, converter line %.2f ms, preview pass "
                "%.2f ms, whole process %.2f ms",
                wall, static_cast<long long>(frames), wall > 0 ? static_cast<double>(frames) / wall : 0.0,
                static_cast<long long>(converted), static_cast<long long>(shown), static_cast<long long>(dropped),
                sourceMs, converterMs, previewMs, totalMs);
  AddClosingLine("road", text);
  // The render thread's part of the preview pass, stage by stage.
  const double passMs = (pass.upload + pass.stretch + pass.draw + pass.present + pass.other) * perFrame;
  state.counters["pass_upload_ms_cpu"] = pass.upload * perFrame;
  state.counters["pass_stretch_ms_cpu"] = pass.stretch * perFrame;
  state.counters["pass_draw_ms_cpu"] = pass.draw * perFrame;
  state.counters["pass_present_ms_cpu"] = pass.present * perFrame;
  char split[320];
  std::snprintf(split, sizeof(split),
                "road 1080p, render thread per device frame (%lld passes, %lld uploads, %lld draws): upload %.2f ms, "
                "stretch %.2f ms, draw %.2f ms, present %.2f ms, rest %.2f ms, in all %.2f ms",
                static_cast<long long>(pass.passes), static_cast<long long>(pass.uploads),
                static_cast<long long>(pass.draws), pass.upload * perFrame, pass.stretch * perFrame,
                pass.draw * perFrame, pass.present * perFrame, pass.other * perFrame, passMs);
  AddClosingLine("road pass", split);
  line.Reset();
  host.Reset();
  converter = nullptr;
}
BENCHMARK(BM_Road1080Device25To30Preview)
    ->Arg(10)
    ->ArgNames({"seconds"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
