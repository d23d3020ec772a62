// Tiers 4 and 5 of resize with shift: tier 3's bytes on every tier-check row
// (the same bodies), tier 5 equal to tier 4 everywhere, the driver over
// tier 4's kernels against the brute-force model and against tier 0 in every
// mode, sample type and layout, and tier 0's answers to the checker's and
// the area set-up's worked examples through the tier-4 and tier-5 entries.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "primitives/resize/resize_with_shift_area_average.h"
#include "primitives/tier_check/tier_check.h"
#include "primitives/tiers/dispatch/memory_tiers.h"
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "resize_case.h"

namespace {

const int32_t kTypes[] = {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16};
const int32_t kModes[] = {InterpolationNearest,      InterpolationLinear,     InterpolationCubicLagrange,
                          InterpolationCubicBSpline, InterpolationCatmullRom, InterpolationCubicB05C03,
                          InterpolationLanczos3,     InterpolationAreaAverage};

// Sources up to 90 pixels wide so the vector passes and their tails run;
// area averages take whole ratios now and then, so the box summers run too.
ResizeCase RandomCase(std::mt19937& rng, int32_t sampleType, const ResizeLayout& layout, int32_t mode) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const bool area = mode == InterpolationAreaAverage;
  ResizeCase c;
  c.sampleType = sampleType;
  c.layout = layout;
  c.interpolation = mode;
  c.srcSize = {pick(1, 90), pick(1, 20)};
  c.srcRoi = {pick(0, c.srcSize.width / 4), pick(0, c.srcSize.height / 4), c.srcSize.width, c.srcSize.height};
  c.xFactor = area ? (pick(0, 2) == 0 ? 1.0 / pick(2, 4) : real(0.1, 0.95)) : std::exp(real(-1.2, 1.2));
  c.yFactor = area ? (pick(0, 2) == 0 ? 1.0 / pick(2, 4) : real(0.1, 0.95)) : std::exp(real(-1.2, 1.2));
  c.dstSize = {std::max(1, static_cast<int>(c.srcSize.width * c.xFactor) + 6),
               std::max(1, static_cast<int>(c.srcSize.height * c.yFactor) + 6)};
  c.dstRect = {pick(0, 2), pick(0, 2), 0, 0};
  c.dstRect.width = c.dstSize.width - c.dstRect.x;
  c.dstRect.height = c.dstSize.height - c.dstRect.y;
  c.xShift = c.dstRect.x - c.srcRoi.x * c.xFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  c.yShift = c.dstRect.y - c.srcRoi.y * c.yFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  c.bottomUp = pick(0, 3) == 0;
  c.misalign = pick(0, 63);
  return c;
}

// One case through two kernel sets on copies of one source; false when the
// check refuses it. `tolerance` < 0 asks for equal bytes.
bool RunTwoSets(const ResizeCase& c, std::mt19937& rng, const ResizeWithShiftKernelSet& first,
                const ResizeWithShiftKernelSet& second, double tolerance) {
  ResizeImages a(c, rng);
  ResizeImages b(c, rng);
  for (size_t p = 0; p < a.src.size(); ++p) {
    b.src[p] = std::make_unique<TestPlane>(*a.src[p]);
    b.srcPlanes[p] = b.src[p]->Origin();
  }
  ResizeWithShiftContext ctx;
  if (CheckResizeWithShiftArgs(a.srcPlanes[0], c.srcSize, c.srcRoi, a.dstPlanes[0], c.dstRect, c.xFactor, c.yFactor,
                               c.xShift, c.yShift, c.interpolation, &ctx, &ctx) != StatusOk)
    return false;
  RunCheckedCase(first, c, ctx, a);
  RunCheckedCase(second, c, ctx, b);
  for (size_t p = 0; p < a.dst.size(); ++p) {
    if (tolerance < 0) {
      EXPECT_EQ(a.dst[p]->Bytes(), b.dst[p]->Bytes()) << c.Describe() << " plane " << p;
      continue;
    }
    int failures = 0;
    for (int32_t row = 0; row < a.dst[p]->Rows() && failures < 5; ++row)
      for (int32_t e = 0; e < a.dst[p]->Elements() && failures < 5; ++e) {
        const double want = a.dst[p]->Get(row, e);
        const double got = b.dst[p]->Get(row, e);
        const double allowed = c.sampleType == SampleTypeF32 ? tolerance * (1 + std::fabs(want)) : tolerance;
        if (!(std::fabs(got - want) <= allowed) && !(std::isnan(got) && std::isnan(want))) {
          ADD_FAILURE() << c.Describe() << ": element (" << e << ", " << row << ") " << got << " against " << want;
          ++failures;
        }
      }
  }
  return true;
}

}  // namespace

// 8-bit samples: every row of the three entries, every case, status and
// every written byte (guards included) as tier 3 gives them, in both tiers.
TEST(ResizeWithShiftT4, TierCheckRowsGiveTierThreesBytes) {
  int rows = 0;
  for (const tier_check::TierCheckRow& row : tier_check::AllRows()) {
    if (row.name.rfind("ResizeWithShift", 0) != 0) continue;
    ASSERT_TRUE(row.isReal(3) && row.isReal(4) && row.isReal(5)) << row.name;
    ++rows;
    for (const tier_check::TierCase& c : row.cases) {
      const tier_check::Outcome three = row.run(3, c);
      for (int32_t tier : {4, 5}) {
        const tier_check::Outcome out = row.run(tier, c);
        ASSERT_EQ(three.status, out.status) << row.name << " tier " << tier << ' ' << c.Describe();
        ASSERT_TRUE(three.written == out.written) << row.name << " tier " << tier << ' ' << c.Describe();
        ASSERT_TRUE(out.guardsIntact && out.inputsIntact) << row.name << " tier " << tier << ' ' << c.Describe();
      }
    }
  }
  EXPECT_GE(rows, 3 * 13);
}

TEST(ResizeWithShiftT4, EveryModeTypeAndLayoutAgreesWithTheModel) {
  std::mt19937 rng(44);
  int ran = 0;
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kResizeFilterModes)
        for (int i = 0; i < 5; ++i) {
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          const double tolerance = mode == InterpolationNearest ? 0 : type == SampleTypeF32 ? 2e-5 : 1.0;
          if (RunAndCompare(c, rng, tolerance, ResizeWithShiftKernels_T4) == StatusOk) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 600);
}

// Nearest, linear and area averages of integer samples give tier 0's bytes
// (floats: single-precision linear steps, the box summers' last bit); cubic
// and Lanczos-3 within one level.
TEST(ResizeWithShiftT4, DriverAgreesWithTierZero) {
  std::mt19937 rng(4444);
  int ran = 0;
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kModes)
        for (int i = 0; i < 4; ++i) {
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          const bool exact =
              mode == InterpolationNearest || mode == InterpolationLinear || mode == InterpolationAreaAverage;
          const double floatTolerance = mode == InterpolationNearest       ? 0.0
                                        : mode == InterpolationAreaAverage ? 1e-6
                                                                           : 2e-5;
          const double tolerance = type == SampleTypeF32 ? floatTolerance : exact ? 0.0 : 1.0;
          if (RunTwoSets(c, rng, ResizeWithShiftKernelsT0, ResizeWithShiftKernels_T4, tolerance)) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 600);
}

// The same bodies: tier 4 gives tier 3's bytes in every mode, sample type
// and layout, and tier 5 gives tier 4's.
TEST(ResizeWithShiftT4, TierFourIsTierThreeAndTierFiveIsTierFour) {
  std::mt19937 rng(454);
  int ran = 0;
  for (int32_t type : kTypes)
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kModes)
        for (int i = 0; i < 3; ++i) {
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          if (RunTwoSets(c, rng, ResizeWithShiftKernels_T3, ResizeWithShiftKernels_T4, -1) &&
              RunTwoSets(c, rng, ResizeWithShiftKernels_T4, ResizeWithShiftKernels_T5, -1))
            ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 450);
}

// Tier 5's set holds the shared builds where one serves both tiers and its
// own names elsewhere.
TEST(ResizeWithShiftT4, KernelSetsOfTiersFourAndFive) {
  for (const ResizeWithShiftKernelSet* set : {&ResizeWithShiftKernels_T4, &ResizeWithShiftKernels_T5}) {
    EXPECT_EQ(set->interior, &ResizeKernelTable_T4to5);
    EXPECT_EQ(set->linearPacked[0], &ResizeBorderLinearPackedU8_T3to5);
    EXPECT_EQ(set->linearPlane[1], &ResizeBorderLinearPlaneU16_T3to5);
    EXPECT_EQ(set->linearPacked[3], &ResizeBorderLinearPackedS16_T3to5);
    EXPECT_EQ(set->cubicPacked[2], &ResizeBorderCubicPackedF32_T4to5);
    EXPECT_EQ(set->cubicPlane[2], &ResizeBorderCubicPlaneF32_T4to5);
    EXPECT_EQ(set->lanczos3Packed[2], &ResizeBorderLanczos3PackedF32_T4to5);
    EXPECT_EQ(set->lanczos3Plane[2], &ResizeBorderLanczos3PlaneF32_T4to5);
  }
  EXPECT_EQ(ResizeWithShiftKernels_T5.lanczos3Weights, &MakeLanczos3Weights_T5);
  EXPECT_EQ(ResizeWithShiftKernels_T5.moveSamples32, &MoveSamples32_T5);
  EXPECT_EQ(ResizeWithShiftKernels_T5.area, &AreaAverageSummers_T5);
  EXPECT_EQ(ResizeWithShiftKernels_T4.area, &AreaAverageSummers_T4);
  EXPECT_EQ(ResizeWithShiftKernels_T5.cubicPacked[0], &ResizeBorderCubicPackedU8_T5);
}

// The generators agree across tiers: Lanczos-3 with tier 1, the cubic ones
// with tier 3, tier 5 with tier 4, all bit for bit.
TEST(ResizeWithShiftT4, WeightGeneratorsAreTheSharedBodies) {
  std::vector<float> fractions;
  for (int i = 0; i < 257; ++i) fractions.push_back(static_cast<float>(i) / 256.0f);
  fractions.push_back(std::nextafter(1.0f, 0.0f));
  const int32_t n = static_cast<int32_t>(fractions.size());
  auto run = [&](ResizeWeightMakerFn make, int32_t record) {
    std::vector<float> w(static_cast<size_t>(n) * record);
    make(fractions.data(), n, w.data());
    return w;
  };
  EXPECT_EQ(run(MakeLanczos3Weights_T4, 6), run(MakeLanczos3Weights_T1, 6));
  EXPECT_EQ(run(MakeLanczos3Weights_T5, 6), run(MakeLanczos3Weights_T4, 6));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(run(ResizeWithShiftKernels_T4.cubicWeights[k], 4), run(ResizeWithShiftKernels_T3.cubicWeights[k], 4))
        << "cubic " << k;
    EXPECT_EQ(run(ResizeWithShiftKernels_T5.cubicWeights[k], 4), run(ResizeWithShiftKernels_T4.cubicWeights[k], 4))
        << "cubic " << k;
  }
}

// The edge passes of tiers 4 and 5 give tier 3's bytes.
TEST(ResizeWithShiftT4, EdgePassesAreTierThrees) {
  using Pass = void (*)(uint8_t*, int32_t, int32_t, int32_t, double, double, double, double);
  const struct {
    int32_t bytes;
    Pass t3, t4, t5;
  } passes[] = {
      {4, BlendResizeEdges32_T3, BlendResizeEdges32_T4, BlendResizeEdges32_T5},
      {4, FadeResizeEdges32_T3, FadeResizeEdges32_T4, FadeResizeEdges32_T5},
      {3, BlendResizeEdges24_T3, BlendResizeEdges24_T4, BlendResizeEdges24_T5},
      {3, FadeResizeEdges24_T3, FadeResizeEdges24_T4, FadeResizeEdges24_T5},
      {1, BlendResizeEdges8_T3, BlendResizeEdges8_T4, BlendResizeEdges8_T5},
      {1, FadeResizeEdges8_T3, FadeResizeEdges8_T4, FadeResizeEdges8_T5},
  };
  std::mt19937 rng(7);
  for (const auto& p : passes)
    for (int i = 0; i < 20; ++i) {
      const int32_t w = 1 + static_cast<int32_t>(rng() % 9), h = 1 + static_cast<int32_t>(rng() % 7);
      const int32_t step = (w + 2) * p.bytes + 3;
      std::vector<uint8_t> image(static_cast<size_t>(step) * (h + 2));
      for (uint8_t& v : image) v = static_cast<uint8_t>(rng());
      const double x0 = 1 - (rng() % 1000) / 1000.0, y0 = 1 - (rng() % 1000) / 1000.0;
      const double x1 = 1 + w + (rng() % 1000) / 1000.0, y1 = 1 + h + (rng() % 1000) / 1000.0;
      std::vector<uint8_t> out[3] = {image, image, image};
      const Pass run[3] = {p.t3, p.t4, p.t5};
      for (int t = 0; t < 3; ++t) run[t](out[t].data() + step + p.bytes, step, w, h, x0, x1, y0, y1);
      EXPECT_EQ(out[1], out[0]) << p.bytes << " bytes, " << w << " x " << h;
      EXPECT_EQ(out[2], out[1]) << p.bytes << " bytes, " << w << " x " << h;
    }
}

// The area set-up's worked values: a start at -1.5 with spans of 4 begins
// at column -2 with two columns of pad and half of the first; a 10-pixel
// source under three spans of 4 reaches two columns past it and reads all 10.
TEST(ResizeWithShiftT4, AreaSetUpWorkedValues) {
  const AreaAverageAxis left = MakeAreaAverageAxis(0, 1, 4.0, -1.5, 20);
  EXPECT_EQ(left.start, -2);
  EXPECT_EQ(left.pad, 2);
  EXPECT_EQ(left.first, 0.5);
  const AreaAverageAxis right = MakeAreaAverageAxis(0, 3, 4.0, 0.0, 10);
  EXPECT_EQ(right.excess, 2);
  EXPECT_EQ(right.inside, 10);
  const AreaAverageAxis both = MakeAreaAverageAxis(0, 2, 4.0, -1.5, 20);
  EXPECT_EQ(both.pad, 2);
  EXPECT_EQ(both.excess, 0);
  EXPECT_EQ(both.inside, 7);
  EXPECT_EQ(both.positions, 9);
}

namespace {

struct EntrySlots {
  const char* name;
  const PrimitiveDispatchTable<ResizeWithShiftFn>* table;
  int32_t bytes;
};

const EntrySlots kEntrySlots[] = {
    {"ResizeWithShift32", &ResizeWithShift32Table, 4},
    {"ResizeWithShift24", &ResizeWithShift24Table, 3},
    {"ResizeWithShift8", &ResizeWithShift8Table, 1},
};

}  // namespace

// Tiers 4 and 5 answer as tier 0 does on the checker's worked examples and
// its open corners: statuses, the rectangle each writes (bytes within one of
// tier 0's), and nothing written when refused.
TEST(ResizeWithShiftT4, TierZerosAnswersToTheWorkedExamples) {
  const double nan = std::nan(""), inf = INFINITY;
  const int32_t blend = static_cast<int32_t>(EdgeBlendFlag);
  struct Row {
    const char* what;
    ImageSize srcSize;
    ImageRect roi;
    double xFactor, yFactor, xShift, yShift;
    int32_t interpolation;
    PrimitiveStatus expected;
    bool nullBuffer = false;
  };
  const Row rows[] = {
      {"half size", {10, 10}, {0, 0, 10, 10}, 0.5, 0.5, 0, 0, InterpolationLinear, StatusOk},
      {"edges 0.25 and 5.25", {10, 10}, {0, 0, 10, 10}, 0.5, 0.5, 0.25, 0.25, InterpolationLinear, StatusOk},
      {"edges 0.25 and 5.25, blend",
       {10, 10},
       {0, 0, 10, 10},
       0.5,
       0.5,
       0.25,
       0.25,
       InterpolationLinear | blend,
       StatusOk},
      {"Lanczos-3 with blend on 5 x 100",
       {5, 100},
       {0, 0, 5, 100},
       1.7,
       0.2,
       0.3,
       0.1,
       InterpolationLanczos3 | blend,
       StatusOk},
      {"fade with Lanczos-3", {12, 12}, {0, 0, 12, 12}, 1.5, 1.5, 0.3, 0.3, 0x40000010, StatusOk},
      {"both flags",
       {12, 12},
       {0, 0, 12, 12},
       1.5,
       1.5,
       0,
       0,
       InterpolationLinear | blend | 0x40000000,
       StatusBadInterpolation},
      {"mode 3", {12, 12}, {0, 0, 12, 12}, 1.5, 1.5, 0, 0, 3, StatusBadInterpolation},
      {"null buffer, nearest", {12, 12}, {0, 0, 12, 12}, 1.5, 1.5, 0, 0, InterpolationNearest, StatusNullPointer, true},
      {"area at factor 1", {12, 12}, {0, 0, 12, 12}, 1.0, 0.5, 0, 0, InterpolationAreaAverage, StatusBadResizeFactor},
      {"area from a negative whole column",
       {24, 24},
       {0, 0, 24, 24},
       0.5,
       0.5,
       0.5,
       0.5,
       InterpolationAreaAverage,
       StatusOk},
      {"area window past its row",
       {200, 200},
       {0, 0, 4, 4},
       1.0 / 64,
       1.0 / 64,
       0.47,
       0.47,
       InterpolationAreaAverage,
       StatusBadSize},
      {"region outside", {12, 12}, {12, 0, 4, 4}, 1.5, 1.5, 0, 0, InterpolationLinear, StatusRoiOutsideSource},
      {"rectangle left of the area",
       {12, 12},
       {0, 0, 12, 12},
       1.0,
       1.0,
       40,
       0,
       InterpolationLinear,
       StatusEmptyDestination},
      {"NaN factor", {40, 40}, {0, 0, 40, 40}, nan, 1, 0, 0, InterpolationLinear, StatusBadResizeFactor},
      {"infinite factor", {40, 40}, {0, 0, 40, 40}, 1, inf, 0, 0, InterpolationCubicLagrange, StatusBadResizeFactor},
      {"NaN shift", {40, 40}, {0, 0, 40, 40}, 1, 1, nan, 0, InterpolationLanczos3, StatusEmptyDestination},
      {"infinite shift", {40, 40}, {0, 0, 40, 40}, 1, 1, 0, -inf, InterpolationLinear, StatusEmptyDestination},
      {"edges past 32 bits", {40, 40}, {0, 0, 40, 40}, 1, 1, 1e300, 0, InterpolationNearest, StatusEmptyDestination},
  };
  std::mt19937 rng(45);
  for (const EntrySlots& e : kEntrySlots)
    for (const Row& row : rows) {
      std::vector<uint8_t> src(static_cast<size_t>(row.srcSize.width) * row.srcSize.height * e.bytes);
      for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
      const int32_t dstW = 30, dstH = 30, step = dstW * e.bytes;
      const ImageRect rect{0, 0, dstW, dstH};
      int32_t size = 0;
      // Refused modes have no size; the entries must refuse them before using the buffer.
      if (GetResizeWithShiftBufferSize_T0(row.roi, rect, e.bytes, row.interpolation & 0x3FFFFFFF, &size) != StatusOk)
        size = 0;
      size = std::max(size, 64);
      const int32_t tiers[3] = {0, 4, 5};
      std::vector<uint8_t> out[3];
      PrimitiveStatus status[3];
      for (int k = 0; k < 3; ++k) {
        out[k].assign(static_cast<size_t>(step) * dstH, 0x5C);
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        status[k] = e.table->slots[tiers[k]](src.data(), row.srcSize, row.srcSize.width * e.bytes, row.roi,
                                             out[k].data(), step, rect, row.xFactor, row.yFactor, row.xShift,
                                             row.yShift, row.interpolation, row.nullBuffer ? nullptr : buffer.data());
      }
      for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(status[k], row.expected) << e.name << " tier " << tiers[k] << ": " << row.what;
        int differing = 0;
        for (size_t i = 0; i < out[0].size(); ++i) {
          EXPECT_LE(std::abs(out[k][i] - out[0][i]), 1)
              << e.name << " tier " << tiers[k] << ": " << row.what << " byte " << i;
          differing += out[k][i] != 0x5C;
        }
        if (row.expected != StatusOk)
          EXPECT_EQ(differing, 0) << e.name << ": " << row.what << " wrote";
        else
          EXPECT_GT(differing, 0) << e.name << ": " << row.what << " wrote nothing";
      }
      // Area averages and the linear mode of 8-bit samples are tier 0's exactly.
      const int32_t mode = row.interpolation & 0x3FFFFFFF;
      if (mode == InterpolationAreaAverage || (mode == InterpolationLinear && !(row.interpolation & blend))) {
        EXPECT_EQ(out[1], out[0]) << e.name << ": " << row.what;
      }
      EXPECT_EQ(out[2], out[1]) << e.name << ": " << row.what;
    }
}

// Edges 0.25 and 5.25: the rounded rectangle is five columns wide, four with
// the blend flag, whose pass then writes the ring around it.
TEST(ResizeWithShiftT4, RoundedRectangleOfTheQuarterShift) {
  for (int32_t tier : {4, 5}) {
    std::vector<uint8_t> src(10 * 10, 200);
    for (int32_t flags : {0, static_cast<int32_t>(EdgeBlendFlag)}) {
      std::vector<uint8_t> dst(20 * 20, 0);
      int32_t size = 0;
      ASSERT_EQ(GetResizeWithShiftBufferSize({0, 0, 10, 10}, {0, 0, 20, 20}, 1, InterpolationNearest, &size), StatusOk);
      std::vector<uint8_t> buffer(static_cast<size_t>(size));
      ASSERT_EQ(
          ResizeWithShift8Table.slots[tier](src.data(), {10, 10}, 10, {0, 0, 10, 10}, dst.data(), 20, {0, 0, 20, 20},
                                            0.5, 0.5, 0.25, 0.0, InterpolationNearest | flags, buffer.data()),
          StatusOk);
      // Row 2: columns 0 .. 4 fully written without the flag; with it,
      // columns 1 .. 4 inside and column 0 (three quarters covered) and
      // column 5 (a quarter) blended with the 0 beneath.
      const uint8_t* row = dst.data() + 2 * 20;
      if (flags == 0) {
        EXPECT_EQ(std::vector<uint8_t>(row, row + 7), (std::vector<uint8_t>{200, 200, 200, 200, 200, 0, 0}))
            << "tier " << tier;
      } else {
        EXPECT_EQ(std::vector<uint8_t>(row, row + 7), (std::vector<uint8_t>{150, 200, 200, 200, 200, 50, 0}))
            << "tier " << tier;
      }
    }
  }
}
