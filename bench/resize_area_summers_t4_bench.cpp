// The area-average summers of tiers 3 and 5 beside tier 0's: the 8-bit row
// summers adding 4 rows of 1920 pixels, and the float square box summers
// making one destination row from 1920 source columns.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/pseudo_random_bytes.h"
#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_row_sums.h"
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"
#include "primitives/tiers/resize/resize_with_shift_t4.h"

namespace {

// Times the inner summing loops of area averaging on their own, then the whole-ratio kernel built
// from them. The initialiser of kRegistered goes through a small table of tiers and registers
// three row summers and four square box summers for each. After that it registers the kernel for
// four sample formats, three ratios and two settings of the block pass. The summers share the
// buffers of R(), while the kernel runs use a source of their own.
constexpr int32_t kWidth = 1920, kRows = 4;

// The floats are derived from the bytes, so the bytes must be filled first. There are 16 rows of
// 1920 floats because the largest box is 16 x 16, and 7680 sums because four channels of 1920
// pixels need one each.
struct Rows {
  Rows() : bytes(static_cast<size_t>(kWidth) * 4 * 16 * 4), sums(kWidth * 4) {
    FillPseudoRandomBytes(bytes, 2654435761u);
    // Float samples in [0, 256) for the box summers.
    floats.resize(static_cast<size_t>(kWidth) * 16);
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(bytes[i]) + 0.25f;
  }
  std::vector<uint8_t> bytes;
  std::vector<float> floats;
  std::vector<uint32_t> sums;
};

Rows& R() {
  static Rows rows;
  return rows;
}

bool Sse41() { return __builtin_cpu_supports("sse4.1"); }

using RowFn = void (*)(const void*, int32_t, int32_t, int32_t, uint32_t*);
using RowCh3Fn = void (*)(const void*, int32_t, int32_t, int32_t, uint32_t*, int32_t);

// The three-channel summer takes one more argument than the others, so it has its own pointer
// type.
struct TierRowSums {
  int tier;
  RowFn ch1, ch4;
  RowCh3Fn ch3;
  const SumBoxRowsFn* boxes;
};

const bool kRegistered = [] {
  const TierRowSums tiers[] = {
      {0, SumRowsU8Ch1, SumRowsU8Ch4, SumRowsU8Ch3, SumBoxRowsTable},
      {3, SumRowsU8Ch1_T3, SumRowsU8Ch4_T3, SumRowsU8Ch3_T3, SumBoxRowsTable_T3},
      {5, SumRowsU8Ch1_T5, SumRowsU8Ch4_T5, SumRowsU8Ch3_T5, SumBoxRowsTable_T5},
  };
  for (const TierRowSums& t : tiers) {
    const std::string tier = "/T" + std::to_string(t.tier);
    // Of the tiers listed, this holds for 5 and not for 0 or 3.
    const bool needsSse41 = t.tier >= 4;
    const struct {
      const char* name;
      int32_t channels;
    } layouts[] = {{"Ch1", 1}, {"Ch4", 4}, {"Ch3", 3}};
    for (const auto& layout : layouts) {
      const std::string name = std::string("AreaSummers/SumRowsU8") + layout.name + "_1920" + tier;
      const TierRowSums rows = t;
      const int32_t channels = layout.channels;
      benchmark::RegisterBenchmark(name.c_str(), [rows, channels, needsSse41](benchmark::State& state) {
        // Tested when the body runs, so the benchmark keeps its place in the list and reports why
        // it was skipped. The return must come before the timed loop, or the tier's code would run
        // on a processor that lacks the instructions.
        if (needsSse41 && !Sse41()) {
          state.SkipWithError("no SSE4.1 on this processor");
          return;
        }
        const int32_t step = kWidth * channels;
        for (auto _ : state) {
          // Each pass begins from zero sums. All 7680 are cleared whatever the channel count, and
          // the clearing is part of the measured time.
          std::memset(R().sums.data(), 0, R().sums.size() * 4);
          if (channels == 1)
            rows.ch1(R().bytes.data(), step, kWidth, kRows, R().sums.data());
          else if (channels == 4)
            rows.ch4(R().bytes.data(), step, kWidth, kRows, R().sums.data());
          else
            rows.ch3(R().bytes.data(), step, kWidth, kRows, R().sums.data(), 3);
          benchmark::DoNotOptimize(R().sums.data());
        }
        state.SetItemsProcessed(state.iterations() * kWidth * kRows);
      });
    }
    for (int k = 0; k < 4; ++k) {
      const int n = 2 << k;
      const std::string name =
          "AreaSummers/SumBoxRows" + std::to_string(n) + "x" + std::to_string(n) + "F32_1920" + tier;
      // Steps of 5 follow the diagonal of a 4 x 4 table, where both box sides are equal: k = 2
      // gives n = 8 and entry 10.
      const SumBoxRowsFn box = t.boxes[5 * k];
      benchmark::RegisterBenchmark(name.c_str(), [box, n, needsSse41](benchmark::State& state) {
        if (needsSse41 && !Sse41()) {
          state.SkipWithError("no SSE4.1 on this processor");
          return;
        }
        std::vector<float> out(kWidth / n), work(kWidth);
        for (auto _ : state) {
          // Strides are in bytes, 7680 for the source. The factor 1 / (n x n) turns a box sum into
          // its mean, 1/16 for a 4 x 4 box.
          box(R().floats.data(), out.data(), kWidth * 4, kWidth / n * 4, kWidth, 1, 1.0 / (n * n), work.data());
          benchmark::DoNotOptimize(out.data());
        }
        state.SetItemsProcessed(state.iterations() * kWidth * n);
      });
    }
  }
  // The whole-ratio kernel of 16-bit and float samples, 1920 x 1080 in
  // X x X blocks, with tier 5's summers and with them less the block pass
  // (what tier 5 ran before it had one).
  const struct {
    const char* name;
    int32_t type, layout, bytes;
  } wide[] = {{"U16Ch1", 1, 1, 2}, {"U16Ch4", 1, 4, 8}, {"F32Ch4", 2, 4, 16}, {"S16Ch1", 3, 1, 2}};
  for (const auto& w : wide)
    for (int32_t X = 2; X <= 4; ++X)
      for (int pass = 0; pass < 2; ++pass) {
        const std::string name = "AreaSummers/IntFactor" + std::string(w.name) + "_" + std::to_string(X) + "to1" +
                                 (pass ? "_T5" : "_T5_scalar_pass");
        benchmark::RegisterBenchmark(name.c_str(), [w, X, pass](benchmark::State& state) {
          // One zero-filled source for all of these runs, sized for the widest format at 16 bytes
          // per pixel; narrower formats use its front part.
          static std::vector<uint8_t> src(static_cast<size_t>(kWidth) * 1080 * 16);
          // A local copy, so that clearing blockRow below leaves the shared set of summers as it
          // was.
          AreaAverageSummers summers = AreaAverageSummers_T5;
          if (!pass) summers.blockRow = nullptr;
          // 1920 and 1080 divide evenly by 2, 3 and 4, so the blocks cover the whole source; a
          // ratio of 3 gives 640 x 360.
          const int32_t dstW = kWidth / X, dstH = 1080 / X;
          std::vector<uint8_t> dst(static_cast<size_t>(dstW) * dstH * w.bytes);
          std::vector<uint32_t> work(static_cast<size_t>(kWidth) * 4 + 16);
          for (auto _ : state) {
            ResizeAreaAverageIntFactorWith(summers, w.type, w.layout, src.data(), dst.data(), kWidth * w.bytes,
                                           dstW * w.bytes, dstW * X, dstW, dstH, 0, 0, 0, 0, X, X, 1.0 / (X * X),
                                           w.layout, work.data());
            benchmark::DoNotOptimize(dst.data());
          }
          state.SetItemsProcessed(state.iterations() * dstW * dstH);
        })->Unit(benchmark::kMillisecond);
      }
  return true;
}();

}  // namespace
