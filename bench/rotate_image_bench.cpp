// Rotation of a 1920 x 1080 picture per real tier. The exact quarter turns
// (both ways) and half turns beside libyuv's (held to SSE2 to SSE4.1, and
// unrestricted), again on a small picture of odd sizes; an
// interpolated angle in each mode against tier 0, and for nearest and linear
// 32-bit pixels beside pixman's affine transform with its nearest and
// bilinear filters doing the same rotation.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/pseudo_random_bytes.h"
#include "primitives/rotate/rotate_image.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
// The small picture of the exact turns: odd sizes, ragged against every block.
constexpr int32_t kSmallWidth = 173, kSmallHeight = 99;
constexpr double kAngle = 10, kShiftX = 100, kShiftY = -150;

PseudoRandomPictures& P() {
  static PseudoRandomPictures pictures(static_cast<size_t>(kWidth) * kHeight * 4,
                                       static_cast<size_t>(kWidth) * kHeight * 4, 88172645u);
  return pictures;
}

struct Job {
  std::string name;
  const PrimitiveDispatchTable<RotateImageFn>* table;
  int32_t bytesPerPixel;
  double angle;
  int32_t interpolation;
  int32_t width = kWidth, height = kHeight;
};

// Each 1920 x 1080 and small exact job: quarter turns both ways and the half turn.
const std::vector<Job>& ExactJobs() {
  static const std::vector<Job> jobs = [] {
    struct Family {
      const char* name;
      const PrimitiveDispatchTable<RotateImageFn>* table;
      int32_t bytesPerPixel;
    };
    const Family families[] = {{"RotateImage32", &RotateImage32Table, 4},
                               {"RotateImage24", &RotateImage24Table, 3},
                               {"RotateImage8", &RotateImage8Table, 1}};
    const std::pair<const char*, double> turns[] = {{"_quarter", 90}, {"_quarter_back", 270}, {"_half", 180}};
    std::vector<Job> out;
    for (const bool small : {false, true}) {
      for (const Family& f : families) {
        for (const auto& [turn, angle] : turns) {
          out.push_back({std::string(f.name) + turn + (small ? "_small" : ""), f.table, f.bytesPerPixel, angle, 1,
                         small ? kSmallWidth : kWidth, small ? kSmallHeight : kHeight});
        }
      }
    }
    return out;
  }();
  return jobs;
}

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

// The whole picture turned into a destination of the turned size; the
// exact turns' whole shifts put the turned picture at the origin.
void RunOurs(const Job& job, int32_t tier) {
  const int32_t n = job.bytesPerPixel, w = job.width, h = job.height;
  const bool quarter = job.angle == 90 || job.angle == 270;
  const int32_t dstW = quarter ? h : w, dstH = quarter ? w : h;
  double xShift = kShiftX, yShift = kShiftY;
  if (job.angle == 90) xShift = 0, yShift = w - 1;
  if (job.angle == 180) xShift = w - 1, yShift = h - 1;
  if (job.angle == 270) xShift = h - 1, yShift = 0;
  job.table->slots[tier](P().src.data(), {w, h}, w * n, {0, 0, w, h}, P().dst.data(), dstW * n, {0, 0, dstW, dstH},
                         job.angle, xShift, yShift, job.interpolation);
}

// libyuv's counterpart of an exact job, or an empty function (no 3-byte rotation).
std::function<void()> Theirs(const Job& job) {
  const bool quarter = job.angle == 90 || job.angle == 270;
  const int32_t w = job.width, h = job.height, dstW = quarter ? h : w;
  if (job.bytesPerPixel == 1) {
    const libyuv::RotationMode mode = job.angle == 90    ? libyuv::kRotate90
                                      : job.angle == 270 ? libyuv::kRotate270
                                                         : libyuv::kRotate180;
    return [w, h, dstW, mode] { libyuv::RotatePlane(P().src.data(), w, P().dst.data(), dstW, w, h, mode); };
  }
  if (job.bytesPerPixel == 4) {
    const libyuv::RotationMode mode = job.angle == 90    ? libyuv::kRotate90
                                      : job.angle == 270 ? libyuv::kRotate270
                                                         : libyuv::kRotate180;
    return [w, h, dstW, mode] { libyuv::ARGBRotate(P().src.data(), w * 4, P().dst.data(), dstW * 4, w, h, mode); };
  }
  return {};
}

// libyuv's name of an exact job's counterpart.
std::string TheirName(const Job& job) {
  const std::string turn = job.angle == 90 ? "90" : job.angle == 270 ? "270" : "180";
  const std::string size = job.width == kWidth ? "" : "_small";
  return (job.bytesPerPixel == 1 ? "RotatePlane" : "ARGBRotate") + turn + size;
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
    state.SetItemsProcessed(state.iterations() * job.width * job.height);
  })->Unit(job.width == kWidth ? benchmark::kMillisecond : benchmark::kMicrosecond);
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
  for (const Job& job : ExactJobs()) {
    const std::function<void()> theirs = Theirs(job);
    LibyuvRunNames names;
    if (theirs) {
      names = RegisterLibyuvRuns(TheirName(job), [theirs] {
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
