// Rotation of a 1920 x 1080 picture per real tier. The exact quarter and half
// turns beside libyuv's (held to SSE2 to SSE4.1, and unrestricted); an
// interpolated angle in each mode against tier 0, and for nearest and linear
// 32-bit pixels beside pixman's affine transform with its nearest and
// bilinear filters doing the same rotation.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/rotate/rotate_image.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr double kAngle = 10, kShiftX = 100, kShiftY = -150;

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
};

const Job kExactJobs[] = {
    {"RotateImage32_quarter", &RotateImage32Table, 4, 90, 1}, {"RotateImage32_half", &RotateImage32Table, 4, 180, 1},
    {"RotateImage24_quarter", &RotateImage24Table, 3, 90, 1}, {"RotateImage24_half", &RotateImage24Table, 3, 180, 1},
    {"RotateImage8_quarter", &RotateImage8Table, 1, 90, 1},   {"RotateImage8_half", &RotateImage8Table, 1, 180, 1},
};

const Job kInterpolatedJobs[] = {
    {"RotateImage32_nearest", &RotateImage32Table, 4, kAngle, 1},
    {"RotateImage32_linear", &RotateImage32Table, 4, kAngle, 2},
    {"RotateImage32_cubic", &RotateImage32Table, 4, kAngle, 4},
    {"RotateImage24_nearest", &RotateImage24Table, 3, kAngle, 1},
    {"RotateImage24_linear", &RotateImage24Table, 3, kAngle, 2},
    {"RotateImage24_cubic", &RotateImage24Table, 3, kAngle, 4},
    {"RotateImage8_nearest", &RotateImage8Table, 1, kAngle, 1},
    {"RotateImage8_linear", &RotateImage8Table, 1, kAngle, 2},
    {"RotateImage8_cubic", &RotateImage8Table, 1, kAngle, 4},
};

// The whole picture turned into a destination of the turned size.
void RunOurs(const Job& job, int32_t tier) {
  const int32_t n = job.bytesPerPixel;
  const bool quarter = job.angle == 90;
  const int32_t dstW = quarter ? kHeight : kWidth, dstH = quarter ? kWidth : kHeight;
  const double xShift = job.angle == 180 ? kWidth - 1 : job.angle == 90 ? 0 : kShiftX;
  const double yShift = job.angle == 180 ? kHeight - 1 : job.angle == 90 ? kWidth - 1 : kShiftY;
  job.table->slots[tier](P().src.data(), {kWidth, kHeight}, kWidth * n, {0, 0, kWidth, kHeight}, P().dst.data(),
                         dstW * n, {0, 0, dstW, dstH}, job.angle, xShift, yShift, job.interpolation);
}

// libyuv's counterpart of an exact job, or an empty function (no 3-byte rotation).
std::function<void()> Theirs(const Job& job) {
  const bool quarter = job.angle == 90;
  if (job.bytesPerPixel == 1) {
    return [quarter] {
      if (quarter)
        libyuv::RotatePlane90(P().src.data(), kWidth, P().dst.data(), kHeight, kWidth, kHeight);
      else
        libyuv::RotatePlane180(P().src.data(), kWidth, P().dst.data(), kWidth, kWidth, kHeight);
    };
  }
  if (job.bytesPerPixel == 4) {
    return [quarter] {
      libyuv::ARGBRotate(P().src.data(), kWidth * 4, P().dst.data(), quarter ? kHeight * 4 : kWidth * 4, kWidth,
                         kHeight, quarter ? libyuv::kRotate90 : libyuv::kRotate180);
    };
  }
  return {};
}

// pixman maps destination to source with the inverse of our forward map
// (x, y) -> (c x + s y + X, -s x + c y + Y), in 16.16 fixed point. pixman
// samples at pixel centres (half-integers), which moves its sampling points
// by less than a pixel from ours: the same work. It writes the whole
// destination, transparent where the source does not reach.
struct PixmanRotation {
  explicit PixmanRotation(pixman_filter_t filter) {
    src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(P().src.data()),
                                   kWidth * 4);
    dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(P().dst.data()),
                                   kWidth * 4);
    const double t = kAngle / 180.0 * 3.141592653589793, c = std::cos(t), s = std::sin(t);
    // Inverse of [[c, s, X], [-s, c, Y]]: [[c, -s, -(c X - s Y)], [s, c, -(s X + c Y)]].
    pixman_transform_t m;
    pixman_transform_init_identity(&m);
    m.matrix[0][0] = pixman_double_to_fixed(c);
    m.matrix[0][1] = pixman_double_to_fixed(-s);
    m.matrix[0][2] = pixman_double_to_fixed(-(c * kShiftX - s * kShiftY));
    m.matrix[1][0] = pixman_double_to_fixed(s);
    m.matrix[1][1] = pixman_double_to_fixed(c);
    m.matrix[1][2] = pixman_double_to_fixed(-(s * kShiftX + c * kShiftY));
    pixman_image_set_transform(src, &m);
    pixman_image_set_filter(src, filter, nullptr, 0);
  }
  ~PixmanRotation() {
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
  PixmanRotation(const PixmanRotation&) = delete;
  PixmanRotation& operator=(const PixmanRotation&) = delete;
  void Run() { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight); }
  pixman_image_t* src;
  pixman_image_t* dst;
};

std::string RegisterOurs(const Job& job, int32_t tier) {
  const std::string name = std::string("Ours/") + job.name + "/T" + std::to_string(tier);
  benchmark::RegisterBenchmark(name.c_str(), [&job, tier](benchmark::State& state) {
    for (auto _ : state) {
      RunOurs(job, tier);
      benchmark::DoNotOptimize(P().dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  })->Unit(benchmark::kMillisecond);
  return name;
}

std::string RegisterPixman(const char* name, pixman_filter_t filter) {
  const std::string full = std::string("pixman/") + name;
  benchmark::RegisterBenchmark(full.c_str(), [filter](benchmark::State& state) {
    PixmanRotation rotation(filter);
    for (auto _ : state) {
      rotation.Run();
      benchmark::DoNotOptimize(P().dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  })->Unit(benchmark::kMillisecond);
  return full;
}

const bool kRegistered = [] {
  for (const Job& job : kExactJobs) {
    const std::function<void()> theirs = Theirs(job);
    LibyuvRunNames names;
    if (theirs) {
      const std::string libyuvName = job.bytesPerPixel == 1 ? (job.angle == 90 ? "RotatePlane90" : "RotatePlane180")
                                                            : (job.angle == 90 ? "ARGBRotate90" : "ARGBRotate180");
      names = RegisterLibyuvRuns(libyuvName, [theirs] {
        theirs();
        benchmark::DoNotOptimize(P().dst.data());
      });
    }
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      if (!job.table->IsRealSlot(tier)) continue;
      const std::string name = RegisterOurs(job, tier);
      if (theirs) CompareWithLibyuv(name, names);
    }
  }
  const std::string pixmanNearest = RegisterPixman("affine_nearest", PIXMAN_FILTER_NEAREST);
  const std::string pixmanBilinear = RegisterPixman("affine_bilinear", PIXMAN_FILTER_BILINEAR);
  for (const Job& job : kInterpolatedJobs) {
    std::string reference;
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      if (!job.table->IsRealSlot(tier)) continue;
      const std::string name = RegisterOurs(job, tier);
      if (tier == 0) {
        reference = name;
        continue;
      }
      RegisterComparison(name, reference);
      if (job.bytesPerPixel == 4 && job.interpolation == 1) RegisterComparison(name, pixmanNearest);
      if (job.bytesPerPixel == 4 && job.interpolation == 2) RegisterComparison(name, pixmanBilinear);
    }
  }
  return true;
}();

}  // namespace
