// The live source's converting getter at the test-pattern device's pace:
// 1080i50 UYVY frames (the device's 1080 at 25 frames a second, relabelled
// as interlaced by the source's own override) converted to 720p RGB32.
// Real time per frame is the device's period; the process CPU time per
// frame (the device drawing its pattern included) is the cost.
#include <benchmark/benchmark.h>
#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/cpu_id.h>
#include <libyuv/scale_argb.h>
#include <time.h>

extern "C" {
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/live_road_setup.h"
#include "bench/pseudo_random_bytes.h"

namespace {

double CpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kLibyuvSse2ToSse41 =
    libyuv::kCpuInitialized | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41;
constexpr int kSwscaleSse2ToSse41 = AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2 |
                                    AV_CPU_FLAG_SSE3 | AV_CPU_FLAG_SSSE3 | AV_CPU_FLAG_SSE4;

// The same job done by the libraries, held to our tiers' instruction sets:
// the 1080 UYVY frame unpacked to 4:2:2 planes, its first field resized to
// 720 lines with a bicubic filter on luma and chroma, packed to RGB32.
// Negative when the scaler cannot be made.
double PeerMsPerFrame(int frames) {
  std::vector<uint8_t> uyvy(1920 * 2 * 1080), y(1920 * 1080), u(960 * 1080), v(960 * 1080);
  std::vector<uint8_t> sy(1280 * 720), su(640 * 720), sv(640 * 720), argb720(1280 * 4 * 720);
  FillPseudoRandomBytes(uyvy, 5);
  av_force_cpu_flags(kSwscaleSse2ToSse41);
  SwsContext* ctx = sws_getContext(1920, 540, AV_PIX_FMT_YUV422P, 1280, 720, AV_PIX_FMT_YUV422P, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
  av_force_cpu_flags(-1);
  if (!ctx) return -1;
  libyuv::MaskCpuFlags(kLibyuvSse2ToSse41);
  const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < frames; ++i) {
    libyuv::UYVYToI422(uyvy.data(), 3840, y.data(), 1920, u.data(), 960, v.data(), 960, 1920, 1080);
    // Every other row of the planes: the first field.
    const uint8_t* const src[3] = {y.data(), u.data(), v.data()};
    const int srcStride[3] = {2 * 1920, 2 * 960, 2 * 960};
    uint8_t* const dst[3] = {sy.data(), su.data(), sv.data()};
    const int dstStride[3] = {1280, 640, 640};
    sws_scale(ctx, src, srcStride, 0, 540, dst, dstStride);
    libyuv::H422ToARGB(sy.data(), 1280, su.data(), 640, sv.data(), 640, argb720.data(), 5120, 1280, 720);
    benchmark::DoNotOptimize(argb720.data());
  }
  const double spent = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
  libyuv::MaskCpuFlags(-1);
  sws_freeContext(ctx);
  return spent * 1e3 / frames;
}

// libyuv's nearest job, printed beside: RGB32 first, then a bilinear scale.
double LibyuvBilinearMsPerFrame(int frames) {
  std::vector<uint8_t> uyvy(1920 * 2 * 1080), argb(1920 * 4 * 1080), argb720(1280 * 4 * 720);
  FillPseudoRandomBytes(uyvy, 5);
  libyuv::MaskCpuFlags(kLibyuvSse2ToSse41);
  const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < frames; ++i) {
    libyuv::UYVYToARGB(uyvy.data(), 3840, argb.data(), 7680, 1920, 1080);
    libyuv::ARGBScale(argb.data(), 15360, 1920, 540, argb720.data(), 5120, 1280, 720, libyuv::kFilterBilinear);
    benchmark::DoNotOptimize(argb720.data());
  }
  const double spent = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
  libyuv::MaskCpuFlags(-1);
  return spent * 1e3 / frames;
}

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
  // The first frames make the converter and the picture memory a steady
  // stream reuses: they are not the stream's cost.
  for (int i = 0; i < 5; ++i) {
    ComPtr<IZTFrame> frame;
    if (FAILED(source->SourceFrameConvertedGet(&wanted, 10'000'000, frame.Put(), nullptr)) || !frame) {
      state.SkipWithError("no converted frame");
      return;
    }
  }
  const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    ComPtr<IZTFrame> frame;
    const HRESULT hr = source->SourceFrameConvertedGet(&wanted, 10'000'000, frame.Put(), nullptr);
    if (FAILED(hr) || !frame) {
      state.SkipWithError("no converted frame");
      break;
    }
  }
  const double oursMs = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) * 1e3 /
                        static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  const double theirsMs = PeerMsPerFrame(50);
  const double bilinearMs = LibyuvBilinearMsPerFrame(50);
  char line[400];
  std::snprintf(line, sizeof(line),
                "live source 1080i50 -> 720p RGB32: %.2f ms process CPU a frame (the device's drawing included); "
                "libyuv UYVYToI422 + libswscale bicubic 4:2:2 resize + libyuv H422ToARGB (SSE2-SSE4.1) %.2f ms: "
                "%.2f x; beside it libyuv UYVYToARGB + bilinear ARGBScale %.2f ms",
                oursMs, theirsMs, theirsMs > 0 ? oursMs / theirsMs : 0.0, bilinearMs);
  AddClosingLine("live source", line);
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SourceFrameConvertedGet_1080i50UyvyTo720pRgb32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
