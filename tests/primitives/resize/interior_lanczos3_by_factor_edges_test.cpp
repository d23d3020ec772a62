// The by-factor Lanczos-3 kernels repeat the source's edge rows and columns:
// with all weight on one tap, every destination sample is the source sample
// at that tap, its row and column clamped to the source (rows above the
// region's origin exist only as far as rowsAbove says, columns as far as
// columnsLeft says). Checked for every tap, every layout, both ring modes and
// the smallest sources, in tiers 0, 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/resize/resize_types.h"

namespace {

// Readable columns left of the origin and rows above it, then the region's size from the origin to
// the source's right and bottom edges.
struct Edges {
  int32_t left, above, width, height;
};

struct LayoutCase {
  int32_t pixelStride, channels;
  bool plane;
};

// The destination has the size of the region and its offsets advance by one row and one column, so
// destination sample (x, y) has base sample (x, y). Such rows satisfy both settings of
// singleRowAdvance. A weight of one leaves the sample unchanged, which is why the comparison can
// be exact.
void CheckOneHot(const ResizeKernelTable& table, const Edges& e, const LayoutCase& l, int tapX, int tapY,
                 bool singleRowAdvance, std::mt19937& rng) {
  const int32_t step = l.plane ? 1 : l.pixelStride;
  const int32_t fullW = e.left + e.width, fullH = e.above + e.height;
  const int32_t srcStep = fullW * step;
  std::vector<uint8_t> source(static_cast<size_t>(srcStep) * fullH);
  for (uint8_t& b : source) b = static_cast<uint8_t>(rng());
  // The origin lies inside the buffer, so negative offsets down to e.left columns and e.above rows
  // still hit real samples.
  const uint8_t* origin = source.data() + static_cast<ptrdiff_t>(e.above) * srcStep + e.left * step;

  const int32_t W = e.width, H = e.height;
  std::vector<int32_t> rowOffsets(H), columnOffsets(W);
  for (int32_t y = 0; y < H; ++y) rowOffsets[y] = y * srcStep;
  for (int32_t x = 0; x < W; ++x) columnOffsets[x] = x * step;
  // Six weights per sample with space for 16 samples, so neither the width nor the height of an
  // Edges entry may exceed 16.
  alignas(16) float columnWeights[6 * 16] = {};
  float rowWeights[6 * 16] = {};
  for (int32_t x = 0; x < W; ++x) columnWeights[6 * x + tapX] = 1;
  for (int32_t y = 0; y < H; ++y) rowWeights[6 * y + tapY] = 1;
  const int32_t outChannels = l.plane ? 1 : l.channels;
  std::vector<std::vector<float>> rows(6, std::vector<float>((W + 4) * outChannels + 8));
  for (auto& r : rows) r.assign(r.size(), 0);
  float* b[6];
  for (int k = 0; k < 6; ++k) {
    // 16-byte aligned inside the vector.
    uintptr_t p = reinterpret_cast<uintptr_t>(rows[k].data());
    // Skips up to three floats: an address 8 bytes past a boundary needs 8 more bytes, or two
    // floats. The 8 extra floats in each row cover this shift.
    b[k] = rows[k].data() + ((16 - p % 16) % 16) / 4;
  }
  const int32_t dstStep = W * step;
  // The fill value marks elements no kernel should touch.
  std::vector<uint8_t> dst(static_cast<size_t>(dstStep) * H, 0xEE);
  if (l.plane)
    table.lanczos3PlaneByFactor[SampleTypeU8](origin, dst.data(), srcStep, dstStep, W, H, rowOffsets.data(),
                                              columnOffsets.data(), rowWeights, columnWeights, b[0], b[1], b[2], b[3],
                                              b[4], b[5], e.left, e.above, e.width, e.height, singleRowAdvance);
  else
    table.lanczos3PackedByFactor[SampleTypeU8](origin, dst.data(), srcStep, dstStep, W, H, rowOffsets.data(),
                                               columnOffsets.data(), rowWeights, columnWeights, b[0], b[1], b[2], b[3],
                                               b[4], b[5], e.left, e.above, e.width, e.height, singleRowAdvance,
                                               l.pixelStride, l.channels);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // Tap 2 is the base sample. With left 1 and width 4, tap 0 at x = 0 asks for column -2 and
      // gets -1, while tap 5 at x = 3 asks for column 6 and gets 3.
      const int32_t sx = std::clamp(x + tapX - 2, -e.left, e.width - 1);
      const int32_t sy = std::clamp(y + tapY - 2, -e.above, e.height - 1);
      // Runs over the whole pixel step, not just the channels, so the fourth element of a 3-of-4
      // pixel is checked to keep its fill.
      for (int32_t c = 0; c < step; ++c) {
        const uint8_t got = dst[static_cast<size_t>(y) * dstStep + x * step + c];
        const bool written = l.plane || c < l.channels;
        const uint8_t want = written ? origin[static_cast<ptrdiff_t>(sy) * srcStep + sx * step + c] : 0xEE;
        ASSERT_EQ(got, want) << "pixel (" << x << ", " << y << ") element " << c << " taps " << tapX << ", " << tapY
                             << " edges " << e.left << " " << e.above << " " << e.width << "x" << e.height
                             << (singleRowAdvance ? " enlarging" : " general");
      }
    }
}

TEST(ResizeInteriorTiers, Lanczos3ByFactorRepeatsEdgeRowsAndColumns) {
  // One generator runs through all calls, so the source bytes of a combination depend on those
  // before it; reordering the loops changes the data.
  std::mt19937 rng(77);
  const LayoutCase layouts[] = {{1, 1, true}, {4, 4, false}, {3, 3, false}, {4, 3, false}};
  // The first entry is a single row with nothing above, where all six row taps fall on the same
  // row.
  const Edges edges[] = {{0, 0, 5, 1}, {1, 1, 4, 2}, {2, 2, 7, 7}, {0, 2, 9, 3}, {3, 0, 6, 5}, {1, 3, 12, 9}};
  for (const ResizeKernelTable* table : {&ResizeKernelTableT0, &ResizeKernelTableT1, &ResizeKernelTableT2})
    for (const LayoutCase& l : layouts)
      for (const Edges& e : edges)
        for (int tapX = 0; tapX < 6; ++tapX)
          for (int tapY = 0; tapY < 6; ++tapY)
            for (bool single : {true, false}) {
              CheckOneHot(*table, e, l, tapX, tapY, single, rng);
              // A failed ASSERT leaves only CheckOneHot, so without this check the remaining
              // combinations would still run and flood the log.
              if (::testing::Test::HasFatalFailure()) return;
            }
}

}  // namespace
