// Resize by factor in tiers 1 to 5: the general driver hands every tier's
// kernels tier 0's tables, the entries route as tier 0's do, tiers 2 to 5
// give one result on every tier-check row, and the worked examples hold in
// every tier.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_by_factor_kernels.h"
#include "primitives/resize/kernels/resize_interior_kernels.h"
#include "primitives/resize/kernels/resize_kernel_table.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/tier_check/tier_check.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"

namespace {

const ResizeByFactorKernelSet* const kSets[6] = {
    &ResizeByFactorKernelsT0,  &ResizeByFactorKernels_T1, &ResizeByFactorKernels_T2,
    &ResizeByFactorKernels_T3, &ResizeByFactorKernels_T4, &ResizeByFactorKernels_T5,
};

// What the driver handed its interior kernel.
struct Handed {
  std::vector<int32_t> rows, columns;
  std::vector<uint8_t> rowWeights, columnWeights;
  int32_t verticalUpscale = -1;  // Lanczos-3 only
};
Handed g_handed;

void Record(int32_t width, int32_t height, const int32_t* rowOffsets, const int32_t* columnOffsets,
            const void* rowWeights, size_t rowBytes, const void* columnWeights, size_t columnBytes) {
  g_handed.rows.assign(rowOffsets, rowOffsets + height);
  g_handed.columns.assign(columnOffsets, columnOffsets + width);
  const uint8_t* rw = static_cast<const uint8_t*>(rowWeights);
  const uint8_t* cw = static_cast<const uint8_t*>(columnWeights);
  g_handed.rowWeights.assign(rw, rw + (rw ? rowBytes : 0));
  g_handed.columnWeights.assign(cw, cw + (cw ? columnBytes : 0));
}

ZT_DECLARE_NEAREST(RecordNearest) {
  (void)src, (void)dst, (void)dstStep;
  Record(width, height, rowOffsets, columnOffsets, nullptr, 0, nullptr, 0);
}

ZT_DECLARE_LINEAR_PLANE(RecordLinear) {
  (void)src, (void)dst, (void)srcStep, (void)dstStep, (void)rowBufferA, (void)rowBufferB;
  Record(width, height, rowOffsets, columnOffsets, rowWeights, 2 * static_cast<size_t>(height), columnWeights,
         4 * static_cast<size_t>(width));
}

ZT_DECLARE_CUBIC_PLANE(RecordCubic) {
  (void)src, (void)dst, (void)srcStep, (void)dstStep, (void)rowBuffer0, (void)rowBuffer1, (void)rowBuffer2;
  (void)rowBuffer3;
  Record(width, height, rowOffsets, columnOffsets, rowWeights, 4 * static_cast<size_t>(height), columnWeights,
         4 * static_cast<size_t>(width));
}

ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(RecordLanczos3) {
  (void)src, (void)dst, (void)srcStep, (void)dstStep, (void)rowBuffer0, (void)rowBuffer1, (void)rowBuffer2;
  (void)rowBuffer3, (void)rowBuffer4, (void)rowBuffer5, (void)columnsLeft, (void)rowsAbove, (void)columnsAvailable;
  (void)rowsAvailable;
  Record(width, height, rowOffsets, columnOffsets, rowWeights, 24 * static_cast<size_t>(height), columnWeights,
         24 * static_cast<size_t>(width));
  g_handed.verticalUpscale = singleRowAdvance;
}

Handed RunRecorded(int tier, int32_t mode, int32_t srcW, int32_t srcH, double xFactor, double yFactor,
                   int32_t factorsAreScales = 1, int32_t dstW = 64) {
  ResizeKernelTable table = *kSets[tier]->interior;
  table.nearestCh1[0] = RecordNearest;
  table.linearPlane[0] = RecordLinear;
  table.cubicPlaneByFactor[0] = RecordCubic;
  table.lanczos3PlaneByFactor[0] = RecordLanczos3;
  std::vector<uint8_t> src(static_cast<size_t>(srcW) * srcH, 1), dst(64 * 64);
  g_handed = Handed{};
  EXPECT_EQ(RunResizeByFactorWith(table, kSets[tier]->lanczos3Weights, src.data(), srcW, srcH, srcW, 0, 0, srcW, srcH,
                                  dst.data(), 64, dstW, 64, xFactor, yFactor, 0.0, 0.0, 1, 1, SampleTypeU8, 0, mode,
                                  factorsAreScales),
            StatusOk);
  return g_handed;
}

}  // namespace

// Offsets, Q14 weights and fractions are tier 0's in every tier; Lanczos-3
// weights come from the one generator of tiers 1 to 5.
TEST(ResizeByFactorTiers, DriverTablesAreTierZeros) {
  const struct {
    int32_t mode, w, h;
    double xFactor, yFactor;
  } cases[] = {
      {InterpolationNearest, 8, 12, 1.5, 0.75},       {InterpolationNearest, 1, 1, 0.5, 0.5},
      {InterpolationLinear, 8, 12, 1.5, 0.75},        {InterpolationLinear, 12, 8, 0.4, 2.25},
      {InterpolationCubicLagrange, 8, 12, 1.5, 0.75}, {InterpolationCubicLagrange, 12, 8, 0.4, 2.25},
      {InterpolationLanczos3, 8, 12, 1.5, 0.75},      {InterpolationLanczos3, 12, 8, 0.4, 2.25},
  };
  for (const auto& c : cases) {
    const Handed zero = RunRecorded(0, c.mode, c.w, c.h, c.xFactor, c.yFactor);
    ASSERT_FALSE(zero.rows.empty()) << "mode " << c.mode;
    const Handed one = RunRecorded(1, c.mode, c.w, c.h, c.xFactor, c.yFactor);
    for (int t = 1; t < 6; ++t) {
      const Handed h = RunRecorded(t, c.mode, c.w, c.h, c.xFactor, c.yFactor);
      EXPECT_EQ(h.rows, zero.rows) << "tier " << t << " mode " << c.mode;
      EXPECT_EQ(h.columns, zero.columns) << "tier " << t << " mode " << c.mode;
      if (c.mode == InterpolationLanczos3) {
        EXPECT_EQ(h.rowWeights, one.rowWeights) << "tier " << t;
        EXPECT_EQ(h.columnWeights, one.columnWeights) << "tier " << t;
      } else {
        EXPECT_EQ(h.rowWeights, zero.rowWeights) << "tier " << t << " mode " << c.mode;
        EXPECT_EQ(h.columnWeights, zero.columnWeights) << "tier " << t << " mode " << c.mode;
      }
    }
  }
  // A one-pixel image at half size: the raised single column and row read
  // pixel 0, never the one past the image.
  const Handed raised = RunRecorded(3, InterpolationNearest, 1, 1, 0.5, 0.5);
  EXPECT_EQ(raised.rows, std::vector<int32_t>{0});
  EXPECT_EQ(raised.columns, std::vector<int32_t>{0});
}

// Factors as source steps: a step of 3 over 10 columns gives nearest 3
// columns at 1.5, 4.5, 7.5 and linear 4 at 0, 3, 6, 9 (the last column taken
// as the pair 8, 9 with all weight on 9); no size test refuses a long step.
TEST(ResizeByFactorTiers, FactorsAsSourceSteps) {
  auto q14Pairs = [](const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
  };
  for (int t = 0; t < 6; ++t) {
    for (int32_t dstW : {4, 5, 64}) {
      const Handed nearest = RunRecorded(t, InterpolationNearest, 10, 10, 3.0, 3.0, 0, dstW);
      EXPECT_EQ(nearest.columns, (std::vector<int32_t>{1, 4, 7})) << "tier " << t << " width " << dstW;
      EXPECT_EQ(nearest.rows, (std::vector<int32_t>{10, 40, 70})) << "tier " << t;
    }
    const Handed linear = RunRecorded(t, InterpolationLinear, 10, 10, 3.0, 3.0, 0);
    EXPECT_EQ(linear.columns, (std::vector<int32_t>{0, 3, 6, 8})) << "tier " << t;
    EXPECT_EQ(linear.rows, (std::vector<int32_t>{0, 30, 60, 80})) << "tier " << t;
    EXPECT_EQ(q14Pairs(linear.columnWeights), (std::vector<uint16_t>{16384, 0, 16384, 0, 16384, 0, 0, 16384}));
    EXPECT_EQ(q14Pairs(linear.rowWeights), (std::vector<uint16_t>{0, 0, 0, 16384}));
    const Handed cut = RunRecorded(t, InterpolationLinear, 10, 10, 3.0, 3.0, 0, 2);
    EXPECT_EQ(cut.columns, (std::vector<int32_t>{0, 3})) << "tier " << t;

    // A step of 2.2 over 12 columns is the scale 0.5: the same tables.
    for (int32_t mode : {InterpolationCubicLagrange, InterpolationLanczos3}) {
      const Handed steps = RunRecorded(t, mode, 12, 10, 2.2, 0.5, 0);
      const Handed scales = RunRecorded(t, mode, 12, 10, 0.5, 2.0, 1);
      EXPECT_EQ(steps.columns, scales.columns) << "tier " << t << " mode " << mode;
      EXPECT_EQ(steps.columnWeights, scales.columnWeights) << "tier " << t << " mode " << mode;
      EXPECT_EQ(steps.columns.size(), 6u);
    }
    // Lanczos-3 advances one row at a time for a step below 1 only.
    EXPECT_EQ(RunRecorded(t, InterpolationLanczos3, 12, 10, 1.0, 0.5, 0).verticalUpscale, 1) << "tier " << t;
    EXPECT_EQ(RunRecorded(t, InterpolationLanczos3, 12, 10, 1.0, 1.0, 0).verticalUpscale, 0) << "tier " << t;
    EXPECT_EQ(RunRecorded(t, InterpolationLanczos3, 12, 10, 1.0, 1.0, 1).verticalUpscale, 1) << "tier " << t;

    // Steps longer than the region: one column and row, inside the image.
    for (double step : {100.0, 1e300}) {
      for (int32_t mode : {InterpolationNearest, InterpolationLinear}) {
        const Handed one = RunRecorded(t, mode, 10, 10, step, step, 0);
        ASSERT_EQ(one.columns.size(), 1u) << "tier " << t << " mode " << mode;
        ASSERT_EQ(one.rows.size(), 1u);
        EXPECT_GE(one.columns[0], 0);
        EXPECT_LE(one.columns[0], 9);
        EXPECT_GE(one.rows[0], 0);
        EXPECT_LE(one.rows[0], 90);
      }
    }
  }
}

namespace {

const PrimitiveDispatchTable<ResizeByFactorFn>* const kTables[3] = {&ResizeByFactor32Table, &ResizeByFactor24Table,
                                                                    &ResizeByFactor8Table};
const int32_t kBytes[3] = {4, 3, 1};

struct Outcome {
  PrimitiveStatus status;
  std::vector<uint8_t> dst;
};

Outcome Call(int entry, int tier, ImageSize size, double xFactor, double yFactor, int32_t interpolation,
             ImageSize dstSize = {40, 40}) {
  const int32_t n = kBytes[entry];
  std::vector<uint8_t> src(static_cast<size_t>(size.width) * size.height * n);
  std::mt19937 rng(static_cast<uint32_t>(size.width * 131 + size.height));
  for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
  Outcome o;
  o.dst.assign(static_cast<size_t>(dstSize.width) * dstSize.height * n, 0xA5);
  o.status = kTables[entry]->slots[tier](src.data(), size, size.width * n, {0, 0, size.width, size.height},
                                         o.dst.data(), dstSize.width * n, dstSize, xFactor, yFactor, interpolation);
  return o;
}

}  // namespace

// Mode 8 shrinking in both directions takes the area driver; enlarging in
// one, or with any other bit set, the general driver, which refuses it.
// The general driver's worked sizes and fallback hold in every tier.
TEST(ResizeByFactorTiers, RoutingAndWorkedExamples) {
  const int32_t blend = static_cast<int32_t>(EdgeBlendFlag);
  for (int entry = 0; entry < 3; ++entry)
    for (int t = 1; t < 6; ++t) {
      const Outcome area = Call(entry, t, {20, 12}, 0.5, 1.0, InterpolationAreaAverage);
      EXPECT_EQ(area.status, StatusOk);
      EXPECT_EQ(area.dst, Call(entry, 0, {20, 12}, 0.5, 1.0, InterpolationAreaAverage).dst);
      EXPECT_EQ(Call(entry, t, {20, 12}, 0.5, 1.5, InterpolationAreaAverage).status, StatusBadInterpolation);
      EXPECT_EQ(Call(entry, t, {20, 12}, 0.5, 0.5, InterpolationAreaAverage | blend).status, StatusBadInterpolation);
      // Ten columns at 0.04 make 0.4 of a pixel; at 0.06, 0.6 is raised to one.
      EXPECT_EQ(Call(entry, t, {10, 10}, 0.04, 1.0, InterpolationLinear).status, StatusScaledSizeTooSmall);
      const Outcome one = Call(entry, t, {10, 10}, 0.06, 1.0, InterpolationLinear);
      EXPECT_EQ(one.status, StatusOk);
      const size_t rowBytes = 40 * static_cast<size_t>(kBytes[entry]);
      for (size_t i = kBytes[entry]; i < rowBytes; ++i) ASSERT_EQ(one.dst[i], 0xA5) << "tier " << t << " byte " << i;
      // Seven columns are too few for Lanczos-3: it runs cubic.
      EXPECT_EQ(Call(entry, t, {7, 100}, 1.7, 0.3, InterpolationLanczos3).dst,
                Call(entry, t, {7, 100}, 1.7, 0.3, InterpolationCubicLagrange).dst)
          << "tier " << t;
    }
}

// Tiers 2 to 5 give one result on every resize-by-factor row; tier 1 gives
// it too except where runs of fractional area columns group in four lanes.
TEST(ResizeByFactorTiers, TierCheckRowsOfTiersTwoToFiveAgree) {
  int rows = 0;
  for (const tier_check::TierCheckRow& row : tier_check::AllRows()) {
    if (row.name.rfind("ResizeByFactor", 0) != 0) continue;
    ++rows;
    for (int t = 1; t < 6; ++t) ASSERT_TRUE(row.isReal(t)) << row.name;
    for (const tier_check::TierCase& c : row.cases) {
      const tier_check::Outcome two = row.run(2, c);
      for (int t = 3; t < 6; ++t) {
        const tier_check::Outcome other = row.run(t, c);
        ASSERT_EQ(other.status, two.status) << row.name << " tier " << t << ' ' << c.Describe();
        ASSERT_TRUE(other.written == two.written) << row.name << " tier " << t << ' ' << c.Describe();
      }
    }
  }
  EXPECT_GE(rows, 3 * 14);
}
