// Frame conversion at 1080p: the sliced matrix conversion (one pass and the
// workspace's pool), the conversion by factor and the plane resize, beside
// libyuv doing the same job.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <functional>
#include <string>
#include <utility>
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

// The row size comes from the width alone, so the negative height of kRgb32 reaches only nHeight.
// Fields not set here stay zero.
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
    // Each gets 1920 * 1080 * 4 = 8294400 bytes, the size of the RGB32 picture and the largest
    // needed; UYVY takes half of that.
    for (auto* b : {&uyvy, &rgb32, &i420, &plane, &small}) b->resize(static_cast<size_t>(kWidth) * kHeight * 4);
    uint32_t x = 777;
    // Each fill's return value seeds the next, so the three inputs do not repeat one another. i420
    // and small stay zero, as no job reads them before writing them.
    for (auto* b : {&uyvy, &rgb32, &plane}) x = FillPseudoRandomBytes(*b, x);
    // Studio-range UYVY so the conversions do typical work.
    for (size_t i = 0; i < uyvy.size(); ++i) uyvy[i] = static_cast<uint8_t>(16 + uyvy[i] % 220);
  }
  std::vector<uint8_t> uyvy, rgb32, i420, plane, small;
};

// Built by the first job that asks and shared by all of them. The sliced jobs run both ways
// between uyvy and rgb32, so one job's output is a later job's input.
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

void SlicedUyvyToRgb32One() { RunSlicesOnThreadPool(P().uyvy.data(), P().rgb32.data(), &kUyvy, &kRgb32, 1); }
void SlicedUyvyToRgb32Pool() {
  Workspace().ConvertPixelFormatSliced(P().uyvy.data(), P().rgb32.data(), &kUyvy, &kRgb32);
}
void SlicedRgb32ToUyvyOne() { RunSlicesOnThreadPool(P().rgb32.data(), P().uyvy.data(), &kRgb32, &kUyvy, 1); }
void SlicedRgb32ToUyvyPool() {
  Workspace().ConvertPixelFormatSliced(P().rgb32.data(), P().uyvy.data(), &kRgb32, &kUyvy);
}

void ByFactorUyvyTo720pI420() {
  static const K_VID_PROPS target = Props(eZTCC_I420, kSmallWidth, kSmallHeight);
  Workspace().ConvertByFactor(P().uyvy.data(), P().small.data(), nullptr, nullptr, &kUyvy, &target, 2);
}
// Takes two steps, a full-size I420 picture and then the scaling; both fall inside the timed call
// that stands beside one ConvertByFactor call.
void LibyuvUyvyToI420Scale() {
  // The planes lie back to back: u starts at byte 2073600, v at 2592000, and the picture ends at
  // 3110400. The 720p picture is packed the same way and ends at 921600 + 2 * 230400 = 1382400.
  const int32_t luma = kWidth * kHeight, chroma = luma / 4;
  uint8_t* y = P().i420.data();
  uint8_t* u = y + luma;
  uint8_t* v = u + chroma;
  const int32_t sl = kSmallWidth * kSmallHeight, sc = sl / 4;
  uint8_t* sy = P().small.data();
  uint8_t* su = sy + sl;
  uint8_t* sv = su + sc;
  libyuv::UYVYToI420(P().uyvy.data(), kWidth * 2, y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth, kHeight);
  libyuv::I420Scale(y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth, kHeight, sy, kSmallWidth, su, kSmallWidth / 2, sv,
                    kSmallWidth / 2, kSmallWidth, kSmallHeight, libyuv::kFilterBilinear);
}

void ResizePlane1080(int32_t mode) {
  // Kept between calls and shared by both modes, so constructing it is not part of each timed
  // call.
  static ResizeLane lane;
  const PlaneGeometry src{eZTCC_RGB8, kWidth, kHeight, kWidth}, dst{eZTCC_RGB8, kSmallWidth, kSmallHeight, kSmallWidth};
  const ResizeSettings settings{mode, 1.0, 0, 0};
  ResizeVideoImage(&lane, P().plane.data(), P().small.data(), &src, &dst, false, &settings, &Workspace().planeHelper);
}
void LibyuvScalePlane1080() {
  libyuv::ScalePlane(P().plane.data(), kWidth, kWidth, kHeight, P().small.data(), kSmallWidth, kSmallWidth,
                     kSmallHeight, libyuv::kFilterBilinear);
}

// Each frame-level job at every tier (the process-wide tier held there). The
// one-picture conversions compare with the pixel benchmarks' libyuv runs of
// the same job.
const bool kRegistered = [] {
  auto compare = [](const std::string& name, std::function<void()> job, const LibyuvRunNames& theirs) {
    // One name comes back per tier, and each is paired with the same libyuv runs; the closing
    // table folds the tiers back into one line per entry.
    for (const std::string& run : RegisterTierRuns(name, std::move(job))) CompareWithLibyuv(run, theirs);
  };
  auto pixelRuns = [](const std::string& job) {
    // These must match the names the libyuv runs are registered under, since the closing table
    // finds times by name and shows "-" for a missing one. It strips both suffixes, so the two
    // runs become columns of one peer, such as libyuv/UYVYToARGB.
    return LibyuvRunNames{"libyuv/" + job + "/sse2-sse4.1", "libyuv/" + job + "/unrestricted"};
  };
  compare("convert/sliced/UyvyToRgb32/1", SlicedUyvyToRgb32One, pixelRuns("UYVYToARGB"));
  compare("convert/sliced/UyvyToRgb32/pool", SlicedUyvyToRgb32Pool, pixelRuns("UYVYToARGB"));
  compare("convert/sliced/Rgb32ToUyvy/1", SlicedRgb32ToUyvyOne, pixelRuns("ARGBToUYVY"));
  compare("convert/sliced/Rgb32ToUyvy/pool", SlicedRgb32ToUyvyPool, pixelRuns("ARGBToUYVY"));
  compare("convert/ConvertByFactor/UyvyTo720pI420", ByFactorUyvyTo720pI420,
          RegisterLibyuvRuns("UYVYToI420+I420Scale", LibyuvUyvyToI420Scale));
  // Registered once and paired with both resize modes, so the same libyuv times serve the two
  // entries.
  const LibyuvRunNames scalePlane = RegisterLibyuvRuns("ScalePlane/1080to720", LibyuvScalePlane1080);
  compare(
      "convert/ResizeVideoImage/1080to720/2", [] { ResizePlane1080(2); }, scalePlane);
  compare(
      "convert/ResizeVideoImage/1080to720/4", [] { ResizePlane1080(4); }, scalePlane);
  return true;
}();

}  // namespace
