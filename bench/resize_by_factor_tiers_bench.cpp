// Resize by factor per real tier, all three pixel sizes and every mode, from
// 1920 x 1080 to 1280 x 720 and 960 x 540, beside libyuv's ARGBScale,
// RGBScale and ScalePlane (nearest, bilinear and box; limited to
// SSE2..SSE4.1 and unrestricted) and libswscale's bicubic and Lanczos
// scalers.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <libyuv/scale_rgb.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/libyuv_runs.h"
#include "bench/pseudo_random_bytes.h"
#include "bench/swscale_runs.h"
#include "primitives/resize/resize_by_factor.h"

namespace {

// Times resize by factor over pixel sizes, modes and tiers, and links the runs to a matching
// libyuv or swscale scaler where the mode has one. RegisterSize does the work for one pixel size
// and one destination size: it registers the library runs first and keeps their names, then
// registers ours and looks up the partner by mode. Pictures come from P(), shared by both sides.
// The tables kSizes, kDstSizes and kModes drive all of it, and some code relies on their order or
// limits.
constexpr int32_t kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;

struct DstSize {
  int32_t width, height;
  const char* suffix;  // added to the names; empty for 1280 x 720
  int32_t firstTier;
};

// An entry larger than 1280 x 720 would also need a larger destination in P().
const DstSize kDstSizes[] = {{kDstW, kDstH, "", 0}, {960, 540, "_540", 0}};

// Four bytes per pixel, the widest format here, so the 24-bit and 8-bit runs use the front part of
// the same buffers. The destination holds exactly 1280 x 720 at that width.
PseudoRandomPictures& P() {
  static PseudoRandomPictures pictures(static_cast<size_t>(kSrcW) * kSrcH * 4, static_cast<size_t>(kDstW) * kDstH * 4,
                                       88172645u);
  return pictures;
}

// The byte count, the table and the swscale format must describe the same pixel, since strides
// come from the first and the two scalers from the others.
struct PixelSize {
  const char* name;
  int32_t bytes;
  const PrimitiveDispatchTable<ResizeByFactorFn>* table;
  AVPixelFormat format;
};

const PixelSize kSizes[] = {
    {"32", 4, &ResizeByFactor32Table, AV_PIX_FMT_BGRA},
    {"24", 3, &ResizeByFactor24Table, AV_PIX_FMT_BGR24},
    {"8", 1, &ResizeByFactor8Table, AV_PIX_FMT_GRAY8},
};

enum class Theirs { None, Libyuv, Swscale };

// The field theirs decides which of the last two counts: filter for libyuv, swsFlags for swscale.
struct Mode {
  const char* name;
  int32_t interpolation;
  Theirs theirs;
  libyuv::FilterMode filter;
  int swsFlags;
};

// RegisterSize takes entries 2 and 3 by index for the swscale runs, so cubic and lanczos3 must
// keep their places.
const Mode kModes[] = {
    {"nearest", InterpolationNearest, Theirs::Libyuv, libyuv::kFilterNone, 0},
    {"linear", InterpolationLinear, Theirs::Libyuv, libyuv::kFilterBilinear, 0},
    {"cubic", InterpolationCubicLagrange, Theirs::Swscale, libyuv::kFilterNone, SWS_BICUBIC},
    {"lanczos3", InterpolationLanczos3, Theirs::Swscale, libyuv::kFilterNone, SWS_LANCZOS},
    {"area", InterpolationAreaAverage, Theirs::Libyuv, libyuv::kFilterBox, 0},
};

// Strides are in bytes: at 1280 pixels the destination row is 1280, 3840 or 5120 bytes for 1, 3 or
// 4 bytes per pixel.
void LibyuvScale(const PixelSize& s, const DstSize& d, libyuv::FilterMode filter) {
  uint8_t* dst = P().dst.data();
  const uint8_t* src = P().src.data();
  if (s.bytes == 1)
    libyuv::ScalePlane(src, kSrcW, kSrcW, kSrcH, dst, d.width, d.width, d.height, filter);
  else if (s.bytes == 4)
    libyuv::ARGBScale(src, kSrcW * 4, kSrcW, kSrcH, dst, d.width * 4, d.width, d.height, filter);
  else
    libyuv::RGBScale(src, kSrcW * 3, kSrcW, kSrcH, dst, d.width * 3, d.width, d.height, filter);
}

// Builds names such as libswscale/RBF_bicubic_32_540. P is passed as a function, not called here.
SwscaleRunNames RegisterSwscale(const PixelSize& s, const DstSize& d, const Mode& m) {
  return RegisterSwscaleRuns(
      std::string("libswscale/RBF_") + (m.swsFlags == SWS_LANCZOS ? "lanczos" : "bicubic") + "_" + s.name + d.suffix,
      {kSrcW, kSrcH, d.width, d.height, s.format, s.bytes, m.swsFlags, P});
}

void RegisterSize(const PixelSize& s, const DstSize& d) {
  const ImageRect roi{0, 0, kSrcW, kSrcH};
  LibyuvRunNames yuv[3];
  SwscaleRunNames sws[2];
  const std::string yuvName = std::string(s.bytes == 1 ? "ScalePlane" : s.bytes == 4 ? "ARGBScale" : "RGBScale");
  const libyuv::FilterMode filters[3] = {libyuv::kFilterNone, libyuv::kFilterBilinear, libyuv::kFilterBox};
  const char* filterNames[3] = {"_none_rbf", "_bilinear_rbf", "_box_rbf"};
  // The order none, bilinear, box fixes the index that the comparison at the end of this function
  // uses.
  for (int f = 0; f < 3; ++f) {
    const libyuv::FilterMode filter = filters[f];
    yuv[f] = RegisterLibyuvRuns(yuvName + filterNames[f] + d.suffix, [s, d, filter] { LibyuvScale(s, d, filter); });
  }
  sws[0] = RegisterSwscale(s, d, kModes[2]);
  sws[1] = RegisterSwscale(s, d, kModes[3]);
  // Destination over source, so 960 x 540 gives 0.5 on both axes and 1280 x 720 about 0.667.
  const double xFactor = double(d.width) / kSrcW, yFactor = double(d.height) / kSrcH;
  for (const Mode& m : kModes)
    for (int32_t tier = d.firstTier; tier < kProcessorTierCount; ++tier) {
      const PrimitiveDispatchTable<ResizeByFactorFn>& table = *s.table;
      // Skips a tier whose slot holds the same function as the tier below, which would time the
      // same code twice. The first and the last tier are exempt, so a real last tier is listed
      // even when it repeats its neighbour.
      if (!table.IsRealSlot(tier) ||
          (tier > d.firstTier && tier < kProcessorTierCount - 1 && table.slots[tier] == table.slots[tier - 1]))
        continue;
      const std::string name = std::string("Ours/RBF") + s.name + "_" + m.name + d.suffix + "/T" + std::to_string(tier);
      // The small descriptors are copied because the body outlives this call; the table is
      // captured by reference and refers to the dispatch table itself, not to a local.
      benchmark::RegisterBenchmark(name.c_str(), [s, d, m, tier, roi, xFactor, yFactor,
                                                  &table](benchmark::State& state) {
        for (auto _ : state) {
          table.slots[tier](P().src.data(), {kSrcW, kSrcH}, kSrcW * s.bytes, roi, P().dst.data(), d.width * s.bytes,
                            {d.width, d.height}, xFactor, yFactor, m.interpolation);
          benchmark::DoNotOptimize(P().dst.data());
        }
        // Destination pixels, 921600 per iteration at 1280 x 720.
        state.SetItemsProcessed(state.iterations() * d.width * d.height);
      })->Unit(benchmark::kMillisecond);
      // Picks the partner by filter or flag: the area mode, with the box filter, takes yuv[2], and
      // lanczos3 takes sws[1].
      if (m.theirs == Theirs::Libyuv)
        CompareWithLibyuv(name, yuv[m.filter == libyuv::kFilterNone ? 0 : m.filter == libyuv::kFilterBilinear ? 1 : 2]);
      else if (m.theirs == Theirs::Swscale)
        CompareWithSwscale(name, sws[m.swsFlags == SWS_LANCZOS ? 1 : 0]);
    }
}

const bool kRegistered = [] {
  for (const DstSize& d : kDstSizes)
    for (const PixelSize& s : kSizes) RegisterSize(s, d);
  return true;
}();

}  // namespace
