// Frame conversion at 1080p: the sliced matrix conversion (one pass and the
// workspace's pool), the conversion by factor and the plane resize, beside
// libyuv doing the same job.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/pseudo_random_bytes.h"
#include "convert/conversion_workspace.h"
#include "convert/resize_context.h"
#include "convert/sliced_conversion.h"
#include "convert/video_image_resize.h"
#include "core/media/video_format.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080, kSmallWidth = 1280, kSmallHeight = 720;

K_VID_PROPS Props(eZTCC fcc, int32_t w, int32_t h) {
  K_VID_PROPS p{};
  p.eVideoFormat = eKVF_Custom;
  p.fccType = fcc;
  p.nWidth = w;
  p.nHeight = h;
  p.nRowBytes = RowBytesOfFourCC(fcc, w);
  p.eInterlace = eKI_Progressive;
  p.eScaleType = eKST_IgnoreAR;
  return p;
}

struct Pictures {
  Pictures() {
    for (auto* b : {&uyvy, &rgb32, &i420, &plane, &small}) b->resize(static_cast<size_t>(kWidth) * kHeight * 4);
    uint32_t x = 777;
    for (auto* b : {&uyvy, &rgb32, &plane}) x = FillPseudoRandomBytes(*b, x);
    // Studio-range UYVY so the conversions do typical work.
    for (size_t i = 0; i < uyvy.size(); ++i) uyvy[i] = static_cast<uint8_t>(16 + uyvy[i] % 220);
  }
  std::vector<uint8_t> uyvy, rgb32, i420, plane, small;
};

Pictures& P() {
  static Pictures pictures;
  return pictures;
}

ConversionWorkspace& Workspace() {
  static ConversionWorkspace workspace;
  return workspace;
}

const K_VID_PROPS kUyvy = Props(eZTCC_UYVY, kWidth, kHeight);
const K_VID_PROPS kRgb32 = Props(eZTCC_RGB32, kWidth, -kHeight);

void SlicedUyvyToRgb32One(benchmark::State& state) {
  for (auto _ : state) RunSlicesOnThreadPool(P().uyvy.data(), P().rgb32.data(), &kUyvy, &kRgb32, 1);
}
void SlicedUyvyToRgb32Pool(benchmark::State& state) {
  for (auto _ : state) Workspace().ConvertPixelFormatSliced(P().uyvy.data(), P().rgb32.data(), &kUyvy, &kRgb32);
}
void SlicedUyvyToRgb32InTurn(benchmark::State& state) {
  for (auto _ : state) RunSlicesOnThreadPool(P().uyvy.data(), P().rgb32.data(), &kUyvy, &kRgb32, 4);
}
void SlicedRgb32ToUyvyOne(benchmark::State& state) {
  for (auto _ : state) RunSlicesOnThreadPool(P().rgb32.data(), P().uyvy.data(), &kRgb32, &kUyvy, 1);
}
void SlicedRgb32ToUyvyPool(benchmark::State& state) {
  for (auto _ : state) Workspace().ConvertPixelFormatSliced(P().rgb32.data(), P().uyvy.data(), &kRgb32, &kUyvy);
}
void LibyuvUyvyToArgb() {
  libyuv::UYVYToARGB(P().uyvy.data(), kWidth * 2, P().rgb32.data(), kWidth * 4, kWidth, kHeight);
}
void LibyuvArgbToUyvy() {
  libyuv::ARGBToUYVY(P().rgb32.data(), kWidth * 4, P().uyvy.data(), kWidth * 2, kWidth, kHeight);
}

void ByFactorUyvyTo720pI420(benchmark::State& state) {
  const K_VID_PROPS target = Props(eZTCC_I420, kSmallWidth, kSmallHeight);
  for (auto _ : state)
    Workspace().ConvertByFactor(P().uyvy.data(), P().small.data(), nullptr, nullptr, &kUyvy, &target, 2);
}
void LibyuvUyvyToI420Scale() {
  const int32_t luma = kWidth * kHeight, chroma = luma / 4;
  uint8_t* y = P().i420.data();
  uint8_t* u = y + luma;
  uint8_t* v = u + chroma;
  const int32_t sl = kSmallWidth * kSmallHeight, sc = sl / 4;
  uint8_t* sy = P().small.data();
  uint8_t* su = sy + sl;
  uint8_t* sv = su + sc;
  libyuv::UYVYToI420(P().uyvy.data(), kWidth * 2, y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth, kHeight);
  libyuv::I420Scale(y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth, kHeight, sy, kSmallWidth, su, kSmallWidth / 2,
                    sv, kSmallWidth / 2, kSmallWidth, kSmallHeight, libyuv::kFilterBilinear);
}

void ResizePlane1080(benchmark::State& state) {
  static ResizeLane lane;
  const PlaneGeometry src{eZTCC_RGB8, kWidth, kHeight, kWidth}, dst{eZTCC_RGB8, kSmallWidth, kSmallHeight, kSmallWidth};
  const ResizeSettings settings{static_cast<int32_t>(state.range(0)), 1.0, 0, 0};
  for (auto _ : state) ResizeVideoImage(&lane, P().plane.data(), P().small.data(), &src, &dst, false, &settings);
}
void LibyuvScalePlane1080() {
  libyuv::ScalePlane(P().plane.data(), kWidth, kWidth, kHeight, P().small.data(), kSmallWidth, kSmallWidth, kSmallHeight,
                     libyuv::kFilterBilinear);
}

const bool kRegistered = [] {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  add("convert/sliced/UyvyToRgb32/1", SlicedUyvyToRgb32One);
  add("convert/sliced/UyvyToRgb32/pool", SlicedUyvyToRgb32Pool);
  add("convert/sliced/UyvyToRgb32/4inturn", SlicedUyvyToRgb32InTurn);
  add("convert/sliced/Rgb32ToUyvy/1", SlicedRgb32ToUyvyOne);
  add("convert/sliced/Rgb32ToUyvy/pool", SlicedRgb32ToUyvyPool);
  add("convert/ConvertByFactor/UyvyTo720pI420", ByFactorUyvyTo720pI420);
  add("convert/ResizeVideoImage/1080to720", ResizePlane1080)->Arg(2)->Arg(4);
  // The peers run under libyuv's two instruction-set limits (the restricted
  // one is the like-for-like figure).
  const LibyuvRunNames toArgb = RegisterLibyuvRuns("Sliced1080UYVYToARGB", LibyuvUyvyToArgb);
  const LibyuvRunNames toUyvy = RegisterLibyuvRuns("Sliced1080ARGBToUYVY", LibyuvArgbToUyvy);
  CompareWithLibyuv("convert/sliced/UyvyToRgb32/1", toArgb);
  CompareWithLibyuv("convert/sliced/UyvyToRgb32/pool", toArgb);
  CompareWithLibyuv("convert/sliced/Rgb32ToUyvy/1", toUyvy);
  CompareWithLibyuv("convert/sliced/Rgb32ToUyvy/pool", toUyvy);
  // The pool beside one thread doing the same conversion.
  RegisterComparison("convert/sliced/UyvyToRgb32/pool", "convert/sliced/UyvyToRgb32/1");
  RegisterComparison("convert/sliced/Rgb32ToUyvy/pool", "convert/sliced/Rgb32ToUyvy/1");
  CompareWithLibyuv("convert/ConvertByFactor/UyvyTo720pI420",
                    RegisterLibyuvRuns("UYVYToI420+I420Scale", LibyuvUyvyToI420Scale));
  const LibyuvRunNames scale = RegisterLibyuvRuns("ScalePlane/1080to720", LibyuvScalePlane1080);
  CompareWithLibyuv("convert/ResizeVideoImage/1080to720/2", scale);
  CompareWithLibyuv("convert/ResizeVideoImage/1080to720/4", scale);
  return true;
}();

}  // namespace
