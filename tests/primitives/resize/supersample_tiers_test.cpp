// Super-sampling in tiers 1 to 5 through the dispatch tables' slots: the
// worked values, the check order, the buffer-size queries, and the relation
// of the tiers to each other, to tier 0 and to the exact box average.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "box_reference.h"
#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/super_sample.h"
#include "primitives/tiers/resize/supersample_tiers.h"

namespace {

// Holds tiers 1 and up to worked numbers, to tier 0 and to an independent box mean. Most tests
// build a Picture, pass it through Resize, which asks the tier for its work-buffer size before
// running that tier's slot, and then compare samples or whole byte vectors. The tap-table,
// check-order and row-pass tests call the slots or the row and conversion routines directly,
// because they inspect the work buffer, pass bad arguments or need exact float sums. Random
// pictures come from generators with fixed seeds, so a failing case comes back on the next run.
const PrimitiveDispatchTable<ResizeSuperSampleFn>& Table(int32_t channels) {
  // Any count other than 4 and 3 falls through to the one-channel table, so a wrong count in a
  // test would not be noticed here.
  return channels == 4 ? ResizeSuperSample32Table : channels == 3 ? ResizeSuperSample24Table : ResizeSuperSample8Table;
}

// An image whose rows are 5 bytes longer than their samples, so a routine that takes the row
// length for the step reads or writes the wrong place. A 4-pixel row of 3 channels has 12 sample
// bytes and a step of 17. The fill value also covers the padding, which lets a destination filled
// with kGuard show writes past the end of a row.
struct Picture {
  int32_t width, height, channels, step;
  std::vector<uint8_t> bytes;
  Picture(int32_t w, int32_t h, int32_t c, uint8_t fill) : width(w), height(h), channels(c), step(w * c + 5) {
    bytes.assign(static_cast<size_t>(step) * h + 9, fill);
  }
  // The second argument counts samples, not pixels: channel q of pixel x is sample x * channels +
  // q. There is no range check, and the guard test in Resize relies on that to reach the padding
  // behind a row.
  uint8_t& At(int32_t y, int32_t sample) { return bytes[static_cast<size_t>(y) * step + sample]; }
};

constexpr uint8_t kGuard = 0x5C;

// One resize in one tier, with a work buffer of exactly the queried size at
// an odd address and guard bytes around it and around the destination.
struct Resized {
  PrimitiveStatus status;
  Picture dst;
  bool guardsIntact;
};

// The size query and the resize must get the same sizes, channel count and tier, since the work
// buffer is cut to the answer. The status is handed back rather than asserted, so each caller
// decides what to expect.
Resized Resize(int32_t tier, const Picture& src, int32_t dstW, int32_t dstH) {
  uint32_t size = 0;
  // EXPECT and not ASSERT, because the fatal gtest macros return without a value and so cannot
  // stand in a function that returns a Resized.
  EXPECT_EQ(GetSuperSampleBufferSizeTable.slots[tier](src.width, src.height, dstW, dstH, src.channels, &size),
            StatusOk);
  // The layout is 7 guard bytes, then the queried size, then 64 guard bytes. Starting at offset 7
  // makes the tier align its tables itself inside the size it asked for; if the query left out
  // room for that, the guards behind the buffer would change.
  std::vector<uint8_t> work(size + 64 + 7, kGuard);
  uint8_t* start = work.data() + 7;
  Resized r{0, Picture(dstW, dstH, src.channels, kGuard), true};
  r.status = Table(src.channels)
                 .slots[tier](src.bytes.data(), src.step, src.width, src.height, r.dst.bytes.data(), r.dst.step, dstW,
                              dstH, start);
  // The flag is only ever and-ed, so one changed byte in any of the three loops keeps it false to
  // the end.
  for (size_t i = 0; i < 7; ++i) r.guardsIntact &= work[i] == kGuard;
  for (size_t i = 0; i < 64; ++i) r.guardsIntact &= start[size + i] == kGuard;
  for (int32_t y = 0; y < dstH; ++y)
    for (int32_t e = dstW * src.channels; e < r.dst.step && (y + 1 < dstH || e < dstW * src.channels + 9); ++e)
      r.guardsIntact &= r.dst.At(y, e) == kGuard;
  return r;
}

Picture RandomPicture(int32_t w, int32_t h, int32_t c, std::mt19937& rng) {
  Picture p(w, h, c, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t e = 0; e < w * c; ++e) p.At(y, e) = static_cast<uint8_t>(rng());
  return p;
}

// Compares samples only and leaves the row padding out. The sizes come from a, so b must have at
// least the same width, height and channel count. The int casts keep the subtraction signed: 3
// against 5 gives 2.
int MaxDifference(Picture& a, Picture& b) {
  int most = 0;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t e = 0; e < a.width * a.channels; ++e)
      most = std::max(most, std::abs(int(a.At(y, e)) - int(b.At(y, e))));
  return most;
}

}  // namespace

TEST(SuperSampleTierSizes, WorkedValuesInEveryTier) {
  for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
    SCOPED_TRACE(tier);
    // The reference picks the tier's query once, and the lines below call it with source size,
    // destination size, channel count and result pointer.
    const auto& query = GetSuperSampleBufferSizeTable.slots[tier];
    uint32_t size = 0;
    EXPECT_EQ(query(1920, 1080, 1280, 720, 4, &size), StatusOk);
    EXPECT_EQ(size, 61640u);
    // Equal sizes: every block quantity 1, one tap on each axis.
    EXPECT_EQ(query(37, 5, 37, 5, 3, &size), StatusOk);
    // Works out to 4 x 165 + 64 = 724 bytes.
    EXPECT_EQ(size, 4u * (48 * 3 + 3 + 1 + 1 + 16) + 64);
    // The size is judged before the pointer here: a zero width with a null result gives
    // StatusBadSize, and only a valid size gets as far as StatusNullPointer. The resize slots do
    // it the other way round, with null first.
    EXPECT_EQ(query(0, 5, 3, 5, 3, nullptr), StatusBadSize);
    EXPECT_EQ(query(7, 5, 3, 5, 3, nullptr), StatusNullPointer);
    // A buffer past 32 bits is refused, not wrapped.
    EXPECT_EQ(query(1 << 30, 1 << 30, (1 << 30) - 1, (1 << 30) - 1, 4, &size), StatusBadSize);

    const auto& shift = GetResizeWithShiftBufferSizeTable.slots[tier];
    int32_t bytes = 0;
    // This query reports through a signed 32-bit count and takes rectangles, a channel count and
    // an interpolation value that may carry edge flags.
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 100, 50}, 1, 1, &bytes), StatusOk);
    EXPECT_EQ(bytes, 720);
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 100, 50}, 4, 2, &bytes), StatusOk);
    EXPECT_EQ(bytes, 6608);
    // The blend flag alone is accepted and leaves the size at 6608; blend and fade together are
    // refused further down as a bad interpolation.
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 100, 50}, 4, 2 | int32_t(EdgeBlendFlag), &bytes), StatusOk);
    EXPECT_EQ(bytes, 6608);
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 100, 50}, 2, 2, &bytes), StatusBadChannelCount);
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 100, 50}, 4, 3, &bytes), StatusBadInterpolation);
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 100, 50}, 4, 2 | int32_t(EdgeBlendFlag | EdgeFadeFlag), &bytes),
              StatusBadInterpolation);
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 200000000, 5}, 4, 16, &bytes), StatusBadSize);
    EXPECT_EQ(shift({0, 0, 10, 10}, {0, 0, 100, 50}, 4, 2, nullptr), StatusNullPointer);
  }
}

// The tap tables of a width-only shrink, read back from the start of the
// work buffer (indices at the start, weights on the next 16-byte boundary).
TEST(SuperSampleTierTaps, MatchTheWorkedTables) {
  // One shrink from s to d pixels with its expected tables, stored pixel after pixel with the same
  // number of taps for each. For 5 to 3 a pixel covers 5/3 source pixels. The first takes all of 0
  // and two thirds of 1, the middle one a third of 1, all of 2 and a third of 3. The outer pixels
  // need two taps but the middle one needs three, so they are filled up with index 0 and weight 0.
  struct Example {
    int32_t s, d;
    std::vector<int32_t> index;
    std::vector<float> weight;
  };
  const Example examples[] = {
      {3, 2, {0, 1, 1, 2}, {1.0f, 0.5f, 0.5f, 1.0f}},
      {5, 2, {0, 1, 2, 2, 3, 4}, {1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}},
      {5,
       3,
       {0, 1, 0, 1, 2, 3, 3, 4, 0},
       {1.0f, 0.66666663f, 0.0f, 0.33333337f, 1.0f, 0.33333325f, 0.66666675f, 0.99999988f, 0.0f}},
  };
  for (const Example& e : examples)
    for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
      SCOPED_TRACE(::testing::Message() << e.s << " to " << e.d << " tier " << tier);
      Picture src(e.s, 2, 4, 100), dst(e.d, 2, 4, 0);
      // Aligned, unlike the buffer in Resize: the offsets used below count from the array's start,
      // which matches the table positions only if that start is itself on a 16-byte boundary.
      alignas(16) uint8_t work[4096];
      ASSERT_EQ(ResizeSuperSample32Table.slots[tier](src.bytes.data(), src.step, e.s, 2, dst.bytes.data(), dst.step,
                                                     e.d, 2, work),
                StatusOk);
      const size_t n = e.index.size();
      std::vector<int32_t> index(n);
      std::vector<float> weight(n);
      std::memcpy(index.data(), work, 4 * n);
      // Rounds the end of the indices up to a multiple of 16: 4 entries put the weights at byte
      // 16, 6 entries (24 bytes) at 32, and 9 entries (36 bytes) at 48.
      std::memcpy(weight.data(), work + (4 * n + 15) / 16 * 16, 4 * n);
      EXPECT_EQ(index, e.index);
      // Exact float equality is intended. The expected weights include rounding residue such as
      // 0.99999988, so a change in the order of the weight arithmetic shows up here even where no
      // pixel would change.
      EXPECT_EQ(weight, e.weight);
    }
}

TEST(SuperSampleTierValues, MatchTheWorkedExamples) {
  // Heights 4 to 3 of one column: tiers 3 to 5 round the row pass apart.
  Picture column(1, 4, 1, 0);
  // Each output row covers 4/3 source rows. Row 0 is (68 + 32/3) x 3/4 = 59 and row 1 is (32 +
  // 130) x 2/3 x 3/4 = 81. Row 2 is (130/3 + 60) x 3/4 = 77.5, a tie that the rounding of the
  // single steps tips either way.
  const uint8_t values[] = {68, 32, 130, 60};
  for (int32_t y = 0; y < 4; ++y) column.At(y, 0) = values[y];
  for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
    Resized r = Resize(tier, column, 1, 3);
    ASSERT_EQ(r.status, StatusOk);
    // The tie at 77.5 comes out as 77 in tiers 1 and 2 and as 78 above them.
    const uint8_t third = tier <= 2 ? 77 : 78;
    EXPECT_EQ(r.dst.At(0, 0), 59) << tier;
    EXPECT_EQ(r.dst.At(1, 0), 81) << tier;
    EXPECT_EQ(r.dst.At(2, 0), third) << tier;
  }
  // Grey rows through the 4:3 and 5:3 kernels of 4-byte pixels (2:1 down):
  // their thirds lie below one third, where tiers 1 and 2 use the table's.
  struct Grey {
    // In both examples the middle pixel is a tie. The first has column sums 17, 4, 30, 52, so
    // pixel 1 is (4 + 30) x 2/3 x 3/8 = 8.5, giving 8 or 9. The second has 46, 204, 13, 42, 205,
    // so pixel 1 is (204/3 + 13 + 42/3) x 3/10 = 28.5, giving 28 or 29. The outer pixels lie clear
    // of a tie and agree in all tiers.
    std::vector<uint8_t> top, bottom;
    std::vector<uint8_t> ratioKernel, tablePath;
  };
  const Grey greys[] = {
      {{12, 0, 20, 50}, {5, 4, 10, 2}, {7, 8, 23}, {7, 9, 23}},
      {{16, 200, 10, 12, 200}, {30, 4, 3, 30, 5}, {55, 28, 70}, {55, 29, 70}},
  };
  for (const Grey& g : greys) {
    const int32_t w = static_cast<int32_t>(g.top.size());
    Picture src(w, 2, 4, 0);
    for (int32_t x = 0; x < w; ++x)
      for (int q = 0; q < 4; ++q) {
        // All four samples of a pixel get the same grey, so a kernel that mixes up channels or
        // treats one of them differently fails on that sample.
        src.At(0, 4 * x + q) = g.top[x];
        src.At(1, 4 * x + q) = g.bottom[x];
      }
    for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
      Resized r = Resize(tier, src, 3, 1);
      ASSERT_EQ(r.status, StatusOk);
      const std::vector<uint8_t>& want = tier <= 2 ? g.tablePath : g.ratioKernel;
      for (int32_t x = 0; x < 3; ++x)
        for (int q = 0; q < 4; ++q)
          EXPECT_EQ(r.dst.At(0, 4 * x + q), want[x]) << "width " << w << " tier " << tier << " pixel " << x;
    }
  }
}

// Checks in order (null, step, size), each before anything is written.
TEST(SuperSampleTierChecks, ComeInOrderAndWriteNothing) {
  for (int32_t channels : {4, 3, 1})
    for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
      // Most calls below carry more than one fault, and the status shows which check comes first.
      // A null source with step -1 and width 0 is a null pointer, and a zero step with width 0 is
      // a bad step.
      const auto& f = Table(channels).slots[tier];
      Picture src(8, 8, channels, 9), dst(4, 4, channels, kGuard);
      std::vector<uint8_t> work(4096, kGuard);
      const uint8_t* s = src.bytes.data();
      uint8_t* d = dst.bytes.data();
      uint8_t* w = work.data() + 1;
      EXPECT_EQ(f(nullptr, -1, 0, 8, d, 0, 4, 4, w), StatusNullPointer);
      EXPECT_EQ(f(s, 0, 0, 8, d, 0, 4, 4, nullptr), StatusNullPointer);
      EXPECT_EQ(f(s, 0, 0, 8, d, src.step, 4, 4, w), StatusBadStep);
      EXPECT_EQ(f(s, src.step, 8, 8, d, -3, 9, 4, w), StatusBadStep);
      // A destination of 9 from a source of 8 is refused on either axis: this resize only shrinks
      // or keeps a size.
      EXPECT_EQ(f(s, src.step, 8, 8, d, dst.step, 9, 4, w), StatusBadSize);
      EXPECT_EQ(f(s, src.step, 8, 8, d, dst.step, 4, 9, w), StatusBadSize);
      EXPECT_EQ(f(s, src.step, 8, 0, d, dst.step, 4, 4, w), StatusBadSize);
      for (uint8_t b : dst.bytes) ASSERT_EQ(b, kGuard);
      for (uint8_t b : work) ASSERT_EQ(b, kGuard);
    }
}

// Random sizes and ratios, every road: tiers 1 and 2 agree byte for byte, so
// do tiers 3, 4 and 5; every tier lies within one of tier 0 and of the exact
// box average; uniform pictures, equal sizes and 2:1 by 2:1 are exact.
TEST(SuperSampleTierRelations, HoldOnRandomSizes) {
  std::mt19937 rng(20261227);
  int checked = 0;
  for (int round = 0; round < 240; ++round) {
    const int32_t channels = round % 3 == 0 ? 4 : round % 3 == 1 ? 3 : 1;
    const int32_t srcW = 1 + static_cast<int32_t>(rng() % 70), srcH = 1 + static_cast<int32_t>(rng() % 24);
    // The remainder by the source size plus 1 keeps the destination between 1 and the source size,
    // so no round asks for an enlargement.
    int32_t dstW = 1 + static_cast<int32_t>(rng() % srcW), dstH = 1 + static_cast<int32_t>(rng() % srcH);
    // Equal sizes would be rare by chance, so rounds divisible by 7 keep the width and those
    // divisible by 11 keep the height. Round 0 does both.
    if (round % 7 == 0) dstW = srcW;
    if (round % 11 == 0) dstH = srcH;
    const bool uniform = round % 13 == 0;
    Picture src = RandomPicture(srcW, srcH, channels, rng);
    if (uniform) std::fill(src.bytes.begin(), src.bytes.end(), static_cast<uint8_t>(rng()));
    SCOPED_TRACE(::testing::Message() << channels << " channels " << srcW << "x" << srcH << " -> " << dstW << "x"
                                      << dstH);
    Resized runs[kProcessorTierCount] = {Resize(0, src, dstW, dstH), Resize(1, src, dstW, dstH),
                                         Resize(2, src, dstW, dstH), Resize(3, src, dstW, dstH),
                                         Resize(4, src, dstW, dstH), Resize(5, src, dstW, dstH)};
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      ASSERT_EQ(runs[tier].status, StatusOk) << tier;
      EXPECT_TRUE(runs[tier].guardsIntact) << tier;
      const bool exact = uniform || (srcW == dstW && srcH == dstH) || (srcW == 2 * dstW && srcH == 2 * dstH);
      EXPECT_LE(MaxDifference(runs[tier].dst, runs[0].dst), exact ? 0 : 1) << tier;
    }
    // Whole vectors can be compared because the padding holds kGuard in both. These three
    // equalities also let the box comparison below run on tiers 1 and 3 alone: tier 2 equals tier
    // 1, and tiers 4 and 5 equal tier 3.
    EXPECT_EQ(runs[1].dst.bytes, runs[2].dst.bytes);
    EXPECT_EQ(runs[3].dst.bytes, runs[4].dst.bytes);
    EXPECT_EQ(runs[4].dst.bytes, runs[5].dst.bytes);
    // Source pixels per destination pixel. From 3 to 2 this is 1.5, so destination pixel 1
    // averages the source from 1.5 to 3.
    const double sx = double(srcW) / dstW, sy = double(srcH) / dstH;
    for (int32_t tier : {1, 3})
      for (int32_t y = 0; y < dstH; ++y)
        for (int32_t x = 0; x < dstW; ++x)
          for (int32_t q = 0; q < channels; ++q) {
            auto sample = [&](int32_t r, int32_t c) { return src.At(r, c * channels + q); };
            const double mean = box_reference::BoxMean(sample, srcW, srcH, x * sx, (x + 1) * sx, y * sy, (y + 1) * sy);
            ASSERT_LE(std::abs(runs[tier].dst.At(y, x * channels + q) - mean), 1.0)
                << "tier " << tier << " pixel " << x << "," << y;
            ++checked;
          }
  }
  // Keeps the test from passing on next to no comparisons if the size ranges above are ever
  // narrowed.
  EXPECT_GT(checked, 10000);
}

// The standard picture sizes of frame conversion, every road and several
// ratio kernels, against tier 0.
TEST(SuperSampleTierRelations, HoldOnPictureSizes) {
  struct Job {
    int32_t srcW, srcH, dstW, dstH;
  };
  // The pairs cover width ratios of 3:2, 2:1, 8:3, 16:9, 9:8, 16:7 and 11:1, one axis kept while
  // the other is halved, and 4001 to 1000, which has no common factor and so no repeating block
  // shorter than the row.
  const Job jobs[] = {{1920, 1080, 1280, 720}, {1920, 1080, 960, 540},  {1920, 1080, 720, 480}, {1280, 720, 720, 480},
                      {1920, 1080, 1920, 540}, {1920, 1080, 960, 1080}, {720, 576, 640, 480},   {1600, 120, 700, 90},
                      {4001, 6, 1000, 4},      {40, 70, 13, 2},         {33, 99, 3, 1}};
  std::mt19937 rng(7);
  for (const Job& j : jobs)
    for (int32_t channels : {4, 3, 1}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels " << j.srcW << "x" << j.srcH << " -> " << j.dstW
                                        << "x" << j.dstH);
      const Picture src = RandomPicture(j.srcW, j.srcH, channels, rng);
      Resized base = Resize(0, src, j.dstW, j.dstH);
      for (int32_t tier : {1, 3, 5}) {
        Resized r = Resize(tier, src, j.dstW, j.dstH);
        ASSERT_EQ(r.status, StatusOk);
        EXPECT_TRUE(r.guardsIntact);
        EXPECT_LE(MaxDifference(r.dst, base.dst), 1) << tier;
      }
    }
}

// The row pass of tiers 3 to 5: single-precision product then sum, taps in
// order, zero weights skipped, every row length.
TEST(SuperSampleRowPass, RoundsEachStepAndSkipsZeroWeights) {
  for (auto* accumulate : {AccumulateWeightedRow8_T3, AccumulateWeightedRow8_T4}) {
    alignas(16) float sums[48];
    // 15 x 0.33333337 rounds to 5.0000005 first; 3 + 5.0000005 then rounds to 8.
    uint8_t row[48];
    std::fill(std::begin(row), std::end(row), 15);
    const int32_t zero = 0, offset = 0;
    for (int32_t length : {1, 2, 15, 16, 17, 31, 32, 33}) {
      std::fill(std::begin(sums), std::end(sums), 3.0f);
      // A fused multiply-add would fail here. It keeps the product near 5.0000006, and the sum
      // 8.0000006 lies past the midpoint between 8 and the next float, so it rounds up to
      // 8.000001. With the product rounded first, the sum falls on the midpoint and goes to 8.
      const float w = 0.33333337f;
      accumulate(row, 48, length, 1, &zero, &w, &zero, sums, &offset);
      // Sums behind the length must still hold 3, so a vector step may not spill over the end of a
      // short row.
      for (int32_t k = 0; k < 48; ++k) ASSERT_EQ(sums[k], k < length ? 8.0f : 3.0f) << length << " " << k;
    }
    // Two taps into one row add in tap order; -0.0 is skipped; NaN is not.
    const uint8_t rows[3][16] = {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
                                 {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
                                 {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
    const int32_t index[] = {0, 1, 2};
    const int32_t target[] = {0, 0, 0};
    const float weights[] = {0.25f, 0.75f, -0.0f};
    std::fill(std::begin(sums), std::end(sums), 0.0f);
    // 0.25 x 3 + 0.75 x 5 = 0.75 + 3.75 = 4.5, with no rounding at any step.
    accumulate(rows[0], 16, 16, 3, index, weights, target, sums, &offset);
    for (int32_t k = 0; k < 16; ++k) ASSERT_EQ(sums[k], 4.5f);
    const float nan[] = {std::nanf("")};
    // Only three samples are accumulated, so sums 0 to 2 turn into NaN and sum 3 keeps 4.5. The
    // call with zero taps after it checks sum 3 for the same reason.
    accumulate(rows[0], 16, 3, 1, index, nan, target, sums, &offset);
    EXPECT_TRUE(std::isnan(sums[0]) && std::isnan(sums[2]) && sums[3] == 4.5f);
    accumulate(rows[0], 16, 16, 0, index, weights, target, sums, &offset);
    EXPECT_EQ(sums[3], 4.5f);
  }
}

// 2:1 by 2:1 is exact in every tier: (a + b + c + d + 2) / 4 rounded down,
// for every row length the vector steps may leave a remainder of.
TEST(SuperSampleTierRelations, HalvingIsExact) {
  std::mt19937 rng(42);
  for (int32_t channels : {4, 3, 1})
    for (int32_t dstW = 1; dstW <= 41; ++dstW) {
      const Picture src = RandomPicture(2 * dstW, 6, channels, rng);
      // At is not const, so the expected values are read from a copy while the resize gets the
      // const original.
      Picture copy = src;
      for (int32_t tier = 1; tier < kProcessorTierCount; ++tier) {
        Resized r = Resize(tier, src, dstW, 3);
        ASSERT_EQ(r.status, StatusOk);
        EXPECT_TRUE(r.guardsIntact);
        for (int32_t y = 0; y < 3; ++y)
          for (int32_t e = 0; e < dstW * channels; ++e) {
            // Maps a destination sample to the upper left sample of its 2 x 2 block. With 3
            // channels, sample 4 is channel 1 of pixel 1, so x = 1 x 2 x 3 + 1 = 7 and its right
            // neighbour is 10.
            const int32_t x = e / channels * 2 * channels + e % channels;
            const int sum = copy.At(2 * y, x) + copy.At(2 * y, x + channels) + copy.At(2 * y + 1, x) +
                            copy.At(2 * y + 1, x + channels);
            // Halves go up: a sum of 10 is 2.5 and gives 3.
            ASSERT_EQ(r.dst.At(y, e), (sum + 2) / 4)
                << channels << " channels, width " << dstW << ", tier " << tier << ", sample " << e;
          }
      }
    }
}

// The two conversions part at exactly eight non-negative floats: the five
// largest below 0.5 and the largest below 1.5, 2.5 and 3.5.
TEST(SuperSampleConversions, PartAtTheEightValues) {
  struct Value {
    // Bit patterns, because neighbouring floats are hard to tell apart in decimal. Besides the
    // values at the ties, 256.0 must clamp to 255, while 3221225472, which is past the signed
    // 32-bit range, must give 0 in both conversions.
    uint32_t bits;
    uint8_t halfUp, nearest;
  };
  const Value values[] = {
      {0x3EFFFFFAu, 0, 0}, {0x3EFFFFFBu, 1, 0}, {0x3EFFFFFCu, 1, 0}, {0x3EFFFFFDu, 1, 0},     {0x3EFFFFFEu, 1, 0},
      {0x3EFFFFFFu, 1, 0}, {0x3F000000u, 1, 1}, {0x3FBFFFFFu, 2, 1}, {0x3FC00000u, 2, 2},     {0x401FFFFFu, 3, 2},
      {0x405FFFFFu, 4, 3}, {0x408FFFFFu, 4, 4}, {0x40900000u, 5, 5}, {0x437F0000u, 255, 255}, {0x43800000u, 255, 255},
      {0x4F400000u, 0, 0}, {0x00000000u, 0, 0},
  };
  for (auto* convert : {SuperSampleConvertSums_T3, SuperSampleConvertSums_T4}) {
    std::vector<float> v;
    for (const Value& e : values) v.push_back(std::bit_cast<float>(e.bits));
    std::vector<uint8_t> halfUp(v.size()), nearest(v.size());
    // Scale 1.0 leaves the values as they are. The 17 entries do not divide evenly into groups of
    // 4, 8 or 16, so a remainder is converted too.
    convert(v.data(), static_cast<int32_t>(v.size()), 1.0f, halfUp.data(), nearest.data());
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(halfUp[i], values[i].halfUp) << std::hex << values[i].bits;
      EXPECT_EQ(nearest[i], values[i].nearest) << std::hex << values[i].bits;
    }
    // The product with the scale is rounded to single precision first.
    const float ten = 10.0f;
    uint8_t a = 0, b = 0;
    convert(&ten, 1, 0.25f, &a, &b);
    // 10 x 0.25 is exactly 2.5 and both results are 3, so the nearest conversion also takes this
    // tie upwards and not to the even 2.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
  }
}
