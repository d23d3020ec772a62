// The U8 interior kernels of every tier (0 to 5) run directly on a 1920 x 1080 to
// 1280 x 720 interior (offsets and weights as tier 0's drivers build them),
// beside libyuv's scalers (nearest and bilinear, limited to SSE2 .. SSE4.1
// with MaskCpuFlags and unlimited) and libswscale's bicubic and Lanczos
// scalers at the same sizes and pixel formats.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <libyuv/scale_rgb.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/pseudo_random_bytes.h"
#include "bench/swscale_runs.h"
#include "primitives/dispatch/processor_tier.h"
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/resize/resize_types.h"

namespace {

// Static initialisation runs the kRegistered lambda, which registers a benchmark for each layout,
// family and tier, plus the library runs for each layout. When a kernel benchmark starts, it
// builds a KernelInputs holding the offsets, weights and row buffers of its family; the timed loop
// then calls only Run, which passes them to the matching entry of the tier's table. The library
// runs work on the pictures behind P() instead. Registration returns the library names, and
// pairing them with the kernel names is what ties the results together for comparison.
constexpr int32_t kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;

struct Layout {
  const char* name;
  int32_t pixelStride, channels;
  // Selects the plane entries of a kernel table over the packed ones, and ScalePlane over libyuv's
  // interleaved scalers.
  bool plane;
  AVPixelFormat format;
};

const Layout kLayouts[] = {
    {"Ch4", 4, 4, false, AV_PIX_FMT_RGBA},
    {"Ch3", 3, 3, false, AV_PIX_FMT_RGB24},
    {"Ch1", 1, 1, true, AV_PIX_FMT_GRAY8},
};

enum class Family { Nearest, Linear, Cubic, CubicByFactor, Lanczos3, Lanczos3ByFactor };

struct FamilyInfo {
  const char* name;
  Family family;
  int before, after;  // taps before and after the offset's pixel
};

// Each family reads before + 1 + after taps per axis, so 1, 2, 4 or 6. The counts bound the
// offsets in KernelInputs and must agree with the weights laid out there, four per pixel for cubic
// and six for Lanczos-3.
const FamilyInfo kFamilies[] = {
    {"nearest", Family::Nearest, 0, 0},   {"linear", Family::Linear, 0, 1},
    {"cubic", Family::Cubic, 1, 2},       {"cubic_by_factor", Family::CubicByFactor, 1, 2},
    {"lanczos3", Family::Lanczos3, 2, 3}, {"lanczos3_by_factor", Family::Lanczos3ByFactor, 2, 3},
};

// Sizes v with 64 spare elements and returns its first address that is a multiple of 64. If the
// data starts 16 bytes past such a multiple, 48 bytes are skipped: 12 floats or 24 uint16_t
// values. The vector keeps ownership, so the pointer is good only until v is resized or destroyed.
template <typename T>
T* Aligned(std::vector<T>& v, size_t n) {
  v.assign(n + 64, T{});
  const uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
  return v.data() + ((64 - p % 64) % 64) / sizeof(T);
}

// The arrays of one family and layout on the whole 1280 x 720 destination.
struct KernelInputs {
  std::vector<uint8_t> src, dst;
  std::vector<int32_t> rowOffsets, columnOffsets;
  std::vector<float> colStore, rowStore, bufStore[6];
  std::vector<uint16_t> colQ14, rowQ14;
  // These pointers lead into the vectors above, and those a family does not use stay null. A
  // copied object would still point into the storage of the one it was copied from.
  float* colW = nullptr;
  float* rowW = nullptr;
  const uint16_t* linearCol = nullptr;
  const uint16_t* linearRow = nullptr;
  float* buffers[6] = {};
  int32_t step = 0, srcStep = 0, dstStep = 0;

  KernelInputs(const FamilyInfo& f, const Layout& l) {
    step = l.plane ? 1 : l.pixelStride;
    srcStep = kSrcW * step;
    dstStep = kDstW * step;
    src.resize(static_cast<size_t>(srcStep) * kSrcH);
    dst.resize(static_cast<size_t>(dstStep) * kDstH);
    FillPseudoRandomBytes(src, 2463534242u);
    std::vector<float> cf(kDstW), rf(kDstH);
    // Maps each destination pixel's centre to the source and splits it into an anchor and a
    // fraction. Here inv is 1.5, so linear pixel 0 lands on 0.25 (base 0, fraction 0.25) and pixel
    // 1 on 1.75 (base 1, fraction 0.75).
    auto axis = [&](int32_t n, int32_t srcN, int32_t unit, std::vector<int32_t>& offsets, std::vector<float>& fr) {
      offsets.resize(n);
      const double inv = double(srcN) / n;
      for (int32_t i = 0; i < n; ++i) {
        double pos = (i + 0.5) * inv - 0.5;
        // Nearest takes the source pixel that covers the centre, so half a pixel is not
        // subtracted: pixel 1 gives 2.25 and picks source pixel 2.
        if (f.family == Family::Nearest) pos = (i + 0.5) * inv;
        int32_t base = static_cast<int32_t>(std::floor(pos));
        double frac = pos - base;
        const bool clampsItself = f.family == Family::Lanczos3ByFactor;
        // Moves the anchor inwards until the taps before it exist and drops the fraction: cubic
        // pixel 0 goes from 0.25 to base 1, fraction 0. Lanczos-3 by factor keeps its low anchors.
        if (!clampsItself && base < f.before) base = f.before, frac = 0;
        // The far end is limited for every family. The last cubic column lands on 1918.75, but
        // 1917 is the last anchor with two pixels after it, so it becomes base 1917, fraction 0.
        if (base > srcN - 1 - f.after) base = srcN - 1 - f.after, frac = 0;
        if (base < 0) base = 0, frac = 0;
        // Offsets are in bytes: with four channels, anchor 2 is stored as 8 for a column and as
        // 15360 for a row.
        offsets[i] = base * unit;
        fr[i] = static_cast<float>(frac);
      }
    };
    axis(kDstW, kSrcW, step, columnOffsets, cf);
    axis(kDstH, kSrcH, srcStep, rowOffsets, rf);
    switch (f.family) {
      case Family::Nearest:
        break;
      case Family::Linear: {
        uint16_t* cw = Aligned(colQ14, 2 * kDstW);
        uint16_t* rw = Aligned(rowQ14, kDstH);
        for (int32_t x = 0; x < kDstW; ++x) {
          // The small addend keeps a product just short of a whole number from being cut to the
          // one below. Fraction 0.25 gives the pair 12288 and 4096; taking the first as a
          // difference makes every pair add up to exactly 16384.
          const int32_t w = static_cast<int32_t>(cf[x] * 16384.0 + 1e-7);
          cw[2 * x] = static_cast<uint16_t>(16384 - w);
          cw[2 * x + 1] = static_cast<uint16_t>(w);
        }
        // Rows store one weight each, that of the lower row, where columns store both.
        for (int32_t y = 0; y < kDstH; ++y) rw[y] = static_cast<uint16_t>(rf[y] * 16384.0 + 1e-7);
        linearCol = cw;
        linearRow = rw;
        break;
      }
      // This family gets the bare fractions, one float per pixel, where Cubic gets four finished
      // weights.
      case Family::CubicByFactor:
        colW = Aligned(colStore, kDstW);
        rowW = Aligned(rowStore, kDstH);
        std::copy(cf.begin(), cf.end(), colW);
        std::copy(rf.begin(), rf.end(), rowW);
        break;
      case Family::Cubic:
        colW = Aligned(colStore, 4 * kDstW);
        rowW = Aligned(rowStore, 4 * kDstH);
        MakeCatmullRomWeights(cf.data(), kDstW, colW);
        MakeCatmullRomWeights(rf.data(), kDstH, rowW);
        break;
      // Both Lanczos-3 families land here and get six weights per pixel; they differ in their
      // offsets and in the table entry called.
      default:
        colW = Aligned(colStore, 6 * kDstW);
        rowW = Aligned(rowStore, 6 * kDstH);
        MakeLanczos3Weights(cf.data(), kDstW, colW);
        MakeLanczos3Weights(rf.data(), kDstH, rowW);
        break;
    }
    for (int k = 0; k < 6; ++k) buffers[k] = Aligned(bufStore[k], static_cast<size_t>(kDstW + 4) * 4);
  }

  // Needs the family and layout the object was built with: the weights are laid out for that
  // family alone, and another one could meet null pointers or too few values.
  void Run(const ResizeKernelTable& t, const FamilyInfo& f, const Layout& l) {
    const uint8_t* s = src.data();
    uint8_t* d = dst.data();
    const int32_t* ro = rowOffsets.data();
    const int32_t* co = columnOffsets.data();
    float* const* b = buffers;
    const int32_t ps = l.pixelStride, ch = l.channels;
    switch (f.family) {
      case Family::Nearest:
        if (l.plane)
          t.nearestCh1[0](s, d, dstStep, kDstW, kDstH, ro, co);
        else if (ch == 4)
          t.nearestCh4[0](s, d, dstStep, kDstW, kDstH, ro, co);
        else
          t.nearestCh3[0](s, d, dstStep, kDstW, kDstH, ro, co, ps);
        break;
      case Family::Linear: {
        const void* cw = linearCol;
        const void* rw = linearRow;
        if (l.plane)
          t.linearPlane[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rw, cw, b[0], b[1]);
        else
          t.linearPacked[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rw, cw, b[0], b[1], ps, ch);
        break;
      }
      case Family::CubicByFactor:
        if (l.plane)
          t.cubicPlaneByFactor[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3]);
        else
          t.cubicPackedByFactor[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3], ps,
                                   ch);
        break;
      case Family::Cubic:
        if (l.plane)
          t.cubicPlane[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3]);
        else
          t.cubicPacked[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3], ps, ch);
        break;
      case Family::Lanczos3:
        if (l.plane)
          t.lanczos3Plane[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3], b[4],
                             b[5]);
        else
          t.lanczos3Packed[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3], b[4],
                              b[5], ps, ch);
        break;
      case Family::Lanczos3ByFactor:
        // Anchors of this family may have fewer than two pixels before them, so these calls also
        // carry the source size.
        if (l.plane)
          t.lanczos3PlaneByFactor[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3],
                                     b[4], b[5], 0, 0, kSrcW, kSrcH, 0);
        else
          t.lanczos3PackedByFactor[0](s, d, srcStep, dstStep, kDstW, kDstH, ro, co, rowW, colW, b[0], b[1], b[2], b[3],
                                      b[4], b[5], 0, 0, kSrcW, kSrcH, 0, ps, ch);
        break;
    }
  }
};

// libyuv limited to the instruction sets our tiers use.
constexpr int kRestrictedFlags = libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41;

// Sized for four channels, so the narrower layouts use only the front of each picture. The
// pictures are made at the first call.
PseudoRandomPictures& P() {
  static PseudoRandomPictures pictures(static_cast<size_t>(kSrcW) * kSrcH * 4, static_cast<size_t>(kDstW) * kDstH * 4,
                                       2463534242u);
  return pictures;
}

void LibyuvScale(const Layout& l, libyuv::FilterMode filter) {
  if (l.plane)
    libyuv::ScalePlane(P().src.data(), kSrcW, kSrcW, kSrcH, P().dst.data(), kDstW, kDstW, kDstH, filter);
  else if (l.channels == 4)
    libyuv::ARGBScale(P().src.data(), kSrcW * 4, kSrcW, kSrcH, P().dst.data(), kDstW * 4, kDstW, kDstH, filter);
  else
    libyuv::RGBScale(P().src.data(), kSrcW * 3, kSrcW, kSrcH, P().dst.data(), kDstW * 3, kDstW, kDstH, filter);
}

std::string RegisterLibyuv(const Layout& l, libyuv::FilterMode filter, bool restricted) {
  const std::string name = std::string("libyuv/") +
                           (l.plane           ? "ScalePlane"
                            : l.channels == 4 ? "ARGBScale"
                                              : "RGBScale") +
                           (filter == libyuv::kFilterNone ? "_none" : "_bilinear") +
                           (restricted ? "/SSE4.1" : "/unrestricted");
  benchmark::RegisterBenchmark(name.c_str(), [l, filter, restricted](benchmark::State& state) {
    // The mask holds for the whole process, so it is lifted again after the loop; otherwise later
    // libyuv runs would be limited too.
    libyuv::MaskCpuFlags(restricted ? kRestrictedFlags : -1);
    for (auto _ : state) {
      LibyuvScale(l, filter);
      benchmark::DoNotOptimize(P().dst.data());
    }
    libyuv::MaskCpuFlags(-1);
    state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
  })->Unit(benchmark::kMillisecond);
  return name;
}

SwscaleRunNames RegisterSwscale(const Layout& l, int flags, const char* filterName) {
  // P is passed on without being called, so registering does not itself fill the pictures.
  return RegisterSwscaleRuns(std::string("libswscale/") + filterName + "_" + l.name,
                             {kSrcW, kSrcH, kDstW, kDstH, l.format, l.plane ? 1 : l.channels, flags, P});
}

const bool kRegistered = [] {
  // Tier 5 runs the tier-4 table; it is timed under its own name so that the
  // closing table finds the picked tier.
  const ResizeKernelTable* tables[kProcessorTierCount] = {&ResizeKernelTableT0,     &ResizeKernelTableT1,
                                                          &ResizeKernelTableT2,     &ResizeKernelTable_T3,
                                                          &ResizeKernelTable_T4to5, &ResizeKernelTable_T4to5};
  for (const Layout& l : kLayouts) {
    // Index 0 is nearest and 1 is bilinear, the same numbering the comparisons below use.
    std::string yuvRestricted[2], yuvFull[2];
    for (int filter = 0; filter < 2; ++filter) {
      const libyuv::FilterMode mode = filter == 0 ? libyuv::kFilterNone : libyuv::kFilterBilinear;
      yuvRestricted[filter] = RegisterLibyuv(l, mode, true);
      yuvFull[filter] = RegisterLibyuv(l, mode, false);
    }
    const SwscaleRunNames bicubic = RegisterSwscale(l, SWS_BICUBIC, "bicubic");
    const SwscaleRunNames lanczos = RegisterSwscale(l, SWS_LANCZOS, "lanczos");
    for (const FamilyInfo& f : kFamilies)
      for (int tier = 0; tier < kProcessorTierCount; ++tier) {
        const std::string name =
            std::string("Ours/ResizeInterior_") + f.name + "_" + l.name + "/T" + std::to_string(tier);
        const ResizeKernelTable* table = tables[tier];
        benchmark::RegisterBenchmark(name.c_str(), [f, l, table](benchmark::State& state) {
          // Built before the loop, so filling the source and computing the weights are not timed.
          KernelInputs in(f, l);
          for (auto _ : state) {
            in.Run(*table, f, l);
            benchmark::DoNotOptimize(in.dst.data());
          }
          state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
        })->Unit(benchmark::kMillisecond);
        switch (f.family) {
          case Family::Nearest:
          case Family::Linear: {
            const int filter = f.family == Family::Nearest ? 0 : 1;
            RegisterComparison(name, yuvRestricted[filter]);
            RegisterComparison(name, yuvFull[filter]);
            break;
          }
          // Both cubic forms are set against the same bicubic run, as both Lanczos-3 forms are
          // against the Lanczos run.
          case Family::Cubic:
          case Family::CubicByFactor:
            CompareWithSwscale(name, bicubic);
            break;
          default:
            CompareWithSwscale(name, lanczos);
            break;
        }
      }
  }
  return true;
}();

}  // namespace
