// Tier 2 of resize with shift: the same bytes as tier 1 on every tier-check
// row, the tier-1 driver's results on random cases (the float area averages
// apart, whose 4 x 4 boxes add in tier 2's own order), its own box summers
// against scalar models of their orders, and the worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_row_sums.h"
#include "primitives/resize/kernels/resize_weights.h"
#include "primitives/tier_check/tier_check.h"
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"
#include "resize_case.h"

namespace {

const int32_t kModes[] = {InterpolationNearest,      InterpolationLinear,     InterpolationCubicLagrange,
                          InterpolationCubicBSpline, InterpolationCatmullRom, InterpolationCubicB05C03,
                          InterpolationLanczos3,     InterpolationAreaAverage};

// Sources up to 90 pixels wide, so the vector passes and their tails run;
// area averages take whole ratios now and then.
ResizeCase RandomCase(std::mt19937& rng, int32_t sampleType, const ResizeLayout& layout, int32_t mode) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const bool area = mode == InterpolationAreaAverage;
  ResizeCase c;
  c.sampleType = sampleType;
  c.layout = layout;
  c.interpolation = mode;
  c.srcSize = {pick(1, 90), pick(1, 20)};
  // The region starts up to a quarter into the image but keeps the image's full size, so it often
  // reaches past the right and bottom edges: x = 20 with width 80 ends at 100.
  c.srcRoi = {pick(0, c.srcSize.width / 4), pick(0, c.srcSize.height / 4), c.srcSize.width, c.srcSize.height};
  // Area averages get reductions only: 1/2 or 1/4 in one draw of three, otherwise 0.1 to 0.95.
  // Other modes draw the exponent evenly, so reductions and enlargements between about 0.30 and
  // 3.32 are equally likely.
  c.xFactor = area ? (pick(0, 2) == 0 ? 1.0 / (1 << pick(1, 2)) : real(0.1, 0.95)) : std::exp(real(-1.2, 1.2));
  c.yFactor = area ? (pick(0, 2) == 0 ? 1.0 / (1 << pick(1, 2)) : real(0.1, 0.95)) : std::exp(real(-1.2, 1.2));
  // The six spare pixels leave room for the rectangle's offset and the shift. Since the offset is
  // at most 2, the rectangle is at least 4 pixels wide and high.
  c.dstSize = {std::max(1, static_cast<int>(c.srcSize.width * c.xFactor) + 6),
               std::max(1, static_cast<int>(c.srcSize.height * c.yFactor) + 6)};
  c.dstRect = {pick(0, 2), pick(0, 2), 0, 0};
  c.dstRect.width = c.dstSize.width - c.dstRect.x;
  c.dstRect.height = c.dstSize.height - c.dstRect.y;
  // Whole shifts keep the area footprints on pixel boundaries.
  c.xShift = c.dstRect.x - c.srcRoi.x * c.xFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  // The first two terms put the region's start on the rectangle's start: region row 4 at factor
  // 0.5 and rectangle row 2 give 2 - 2 = 0. The random term then moves it by a whole or fractional
  // amount, so some cases are cut at the rectangle's edge.
  c.yShift = c.dstRect.y - c.srcRoi.y * c.yFactor + (pick(0, 2) == 0 ? pick(-1, 2) : real(-2, 2));
  c.bottomUp = pick(0, 3) == 0;
  c.misalign = pick(0, 63);
  return c;
}

// Runs two kernel sets on the same case; `allowed(want)` bounds each
// element's difference. Returns false when the check refuses the case.
template <typename Allowed>
bool RunTwoSets(const ResizeCase& c, std::mt19937& rng, const ResizeWithShiftKernelSet& a,
                const ResizeWithShiftKernelSet& b, const char* what, Allowed allowed) {
  // Both kernel sets must read identical samples, so the second set's source planes are replaced
  // by copies of the first's. The pointers in srcPlanes still refer to the replaced planes and
  // have to be rebuilt before the run.
  ResizeImages first(c, rng);
  ResizeImages second(c, rng);
  for (size_t p = 0; p < first.src.size(); ++p) second.src[p] = std::make_unique<TestPlane>(*first.src[p]);
  second.srcPlanes.clear();
  for (auto& plane : second.src) second.srcPlanes.push_back(plane->Origin());
  ResizeWithShiftContext ctx;
  // One check serves both runs: the context is used below just for geometry, while each run passes
  // its own image pointers. A refused case returns before either kernel set runs, which lets the
  // callers count the cases that were really compared.
  if (CheckResizeWithShiftArgs(first.srcPlanes[0], c.srcSize, c.srcRoi, first.dstPlanes[0], c.dstRect, c.xFactor,
                               c.yFactor, c.xShift, c.yShift, c.interpolation, &ctx, &ctx) != StatusOk)
    return false;
  int32_t size = 0;
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0(c.srcRoi, c.dstRect, c.layout.channels, c.interpolation, &size), StatusOk);
  // Each run gets its own work buffer of exactly the size tier 0's query reports. The guard check
  // therefore also shows that this size is enough for the kernel set being run.
  auto run = [&](const ResizeWithShiftKernelSet& kernels, ResizeImages& im) {
    GuardedBuffer buffer(size, c.misalign);
    const void* src = c.layout.planar ? static_cast<const void*>(im.srcPlanes.data()) : im.srcPlanes[0];
    void* dst = c.layout.planar ? static_cast<void*>(im.dstPlanes.data()) : im.dstPlanes[0];
    EXPECT_EQ(RunResizeWithShiftWith(kernels, src, c.srcSize.width, c.srcSize.height, im.src[0]->Step(), dst,
                                     im.dst[0]->Step(), ctx.dstX0, ctx.dstY0, ctx.width, ctx.height, ctx.invXFactor,
                                     ctx.invYFactor, ctx.xOrigin, ctx.yOrigin, ctx.areaScale, ctx.mode, buffer.Data(),
                                     c.layout.pixelStride, c.layout.channels, c.sampleType, c.layout.planar ? 1 : 0),
              StatusOk);
    EXPECT_TRUE(buffer.GuardIntact()) << c.Describe();
  };
  run(a, first);
  run(b, second);
  int failures = 0;
  // Walks whole planes, not just the destination rectangle, so a stray write by one set outside
  // the rectangle shows up as a difference. Reporting stops after five elements to keep a broken
  // kernel's output readable.
  for (size_t p = 0; p < first.dst.size() && failures < 5; ++p)
    for (int32_t row = 0; row < first.dst[p]->Rows() && failures < 5; ++row)
      for (int32_t e = 0; e < first.dst[p]->Elements() && failures < 5; ++e) {
        const double want = first.dst[p]->Get(row, e);
        const double got = second.dst[p]->Get(row, e);
        // The comparison is negated on purpose: a difference with NaN compares false, so NaN on
        // one side counts as a failure. The second term lets it pass when both sides are NaN.
        if (!(std::fabs(got - want) <= allowed(want)) && !(std::isnan(got) && std::isnan(want))) {
          ADD_FAILURE() << c.Describe() << ": element (" << e << ", " << row << ") tier 2 " << got << ' ' << what << ' '
                        << want;
          ++failures;
        }
      }
  return true;
}

}  // namespace

// 8-bit samples: every row of the three entries, every case, status and
// every written byte (guards included) as tier 1 gives them.
TEST(ResizeWithShiftT2, TierCheckRowsGiveTierOnesBytes) {
  int rows = 0;
  for (const tier_check::TierCheckRow& row : tier_check::AllRows()) {
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    if (row.name.rfind("ResizeWithShift", 0) != 0) continue;
    ASSERT_TRUE(row.isReal(1) && row.isReal(2)) << row.name;
    ++rows;
    for (const tier_check::TierCase& c : row.cases) {
      const tier_check::Outcome one = row.run(1, c);
      const tier_check::Outcome two = row.run(2, c);
      // The status is compared before the bytes, so a case refused by one tier alone is reported
      // as such and not as a picture difference.
      ASSERT_EQ(one.status, two.status) << row.name << ' ' << c.Describe();
      ASSERT_TRUE(one.written == two.written) << row.name << ' ' << c.Describe();
      ASSERT_TRUE(two.guardsIntact && two.inputsIntact) << row.name << ' ' << c.Describe();
    }
  }
  // Without this bound of 44 rows the test would pass if a renamed row no longer matched the
  // prefix.
  EXPECT_GE(rows, 3 * 13 + 5);
}

TEST(ResizeWithShiftT2, DriverGivesTierOnesResults) {
  std::mt19937 rng(3333);
  int ran = 0;
  for (int32_t type : {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16})
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kModes)
        for (int i = 0; i < 5; ++i) {
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          // Only the float 4 x 4 boxes add in another order.
          const bool ownOrder = type == SampleTypeF32 && mode == InterpolationAreaAverage;
          // Float area averages may differ by about two float epsilons relative to the expected
          // value, 2.4e-5 at 100. The tolerance covers the whole mode, not just 4 x 4 boxes,
          // because the case alone does not tell which box the driver picks. Everything else must
          // match exactly.
          auto allowed = [ownOrder](double want) { return ownOrder ? 2.4e-7 * std::fabs(want) : 0.0; };
          if (RunTwoSets(c, rng, ResizeWithShiftKernels_T1, ResizeWithShiftKernels_T2, "tier 1", allowed)) ++ran;
          if (HasFailure()) return;
        }
  // Refused cases are not counted, so this bound fails the test if the argument check turns away
  // too many of the random cases.
  EXPECT_GT(ran, 700);
}

// Against the brute-force model, and beside tier 0: nearest, linear and area
// averages of integer samples exactly, the single-precision modes within one
// level (floats: a few units in the last place).
TEST(ResizeWithShiftT2, DriverAgreesWithTheModelAndTierZero) {
  std::mt19937 rng(2222);
  int ran = 0;
  for (int32_t type : {SampleTypeU8, SampleTypeU16, SampleTypeF32, SampleTypeS16})
    for (const ResizeLayout& layout : kResizeLayouts)
      for (int32_t mode : kModes)
        for (int i = 0; i < 4; ++i) {
          const ResizeCase c = RandomCase(rng, type, layout, mode);
          // Area averages skip the brute-force comparison and are held to tier 0 alone, further
          // down.
          if (mode != InterpolationAreaAverage) {
            const double tolerance = mode == InterpolationNearest ? 0 : type == SampleTypeF32 ? 2e-5 : 1.0;
            RunAndCompare(c, rng, tolerance, ResizeWithShiftKernels_T2);
          }
          // These modes must match tier 0 exactly on integer samples, while the cubic and Lanczos
          // modes may be one level off. For floats the flag alone does not decide: linear shares
          // the wider 2e-5 with the cubics, and nearest and area averages get 1e-6.
          const bool exact =
              mode == InterpolationNearest || mode == InterpolationLinear || mode == InterpolationAreaAverage;
          const double floatTolerance = exact && mode != InterpolationLinear ? 1e-6 : 2e-5;
          const double tolerance = type == SampleTypeF32 ? floatTolerance : exact ? 0.0 : 1.0;
          auto allowed = [&](double want) {
            // The 1 + |want| factor makes the float bound relative for large values and absolute
            // near zero, where a purely relative one would shrink to nothing: at 1e-6, a value of
            // 99 may differ by 1e-4.
            return type == SampleTypeF32 ? tolerance * (1 + std::fabs(want)) : tolerance;
          };
          if (RunTwoSets(c, rng, ResizeWithShiftKernelsT0, ResizeWithShiftKernels_T2, "tier 0", allowed)) ++ran;
          if (HasFailure()) return;
        }
  EXPECT_GT(ran, 500);
}

// The bodies tier 2 shares with tier 1 give tier 1's bits.
TEST(ResizeWithShiftT2, SharedKernelsGiveTierOnesBits) {
  std::mt19937 rng(77);
  std::vector<float> f(300);
  for (float& v : f) v = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
  using WeightFn = void (*)(const float*, int32_t, float*);
  // taps is the number of weights written per fraction and sizes the output: 300 fractions give
  // 1200 floats for a cubic and 1800 for Lanczos-3. A wrong count here would let the weight
  // functions write past the vectors.
  const struct {
    WeightFn one, two;
    int taps;
  } weights[] = {
      {MakeLagrangeCubicWeights_T1, MakeLagrangeCubicWeights_T2, 4},
      {MakeBSplineCubicWeights_T1, MakeBSplineCubicWeights_T2, 4},
      {MakeCatmullRomWeights_T1, MakeCatmullRomWeights_T2, 4},
      {MakeCubicB05C03Weights_T1, MakeCubicB05C03Weights_T2, 4},
      {MakeLanczos3Weights_T1, MakeLanczos3Weights_T2, 6},
  };
  for (const auto& w : weights) {
    std::vector<float> a(f.size() * w.taps), b(a.size());
    w.one(f.data(), static_cast<int32_t>(f.size()), a.data());
    w.two(f.data(), static_cast<int32_t>(f.size()), b.data());
    // Comparing memory and not values also catches a zero of the other sign, which == would
    // accept.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
  }

  using EdgeFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, double, double, double, double);
  const EdgeFn edges[][2] = {
      {BlendResizeEdges32_T1, BlendResizeEdges32_T2}, {FadeResizeEdges32_T1, FadeResizeEdges32_T2},
      {BlendResizeEdges24_T1, BlendResizeEdges24_T2}, {FadeResizeEdges24_T1, FadeResizeEdges24_T2},
      {BlendResizeEdges8_T1, BlendResizeEdges8_T2},   {FadeResizeEdges8_T1, FadeResizeEdges8_T2},
  };
  // 120 turns give each of the six pairs 20 random pictures and edge positions.
  for (int i = 0; i < 120; ++i) {
    // Seven rows of 36 bytes, room for 9 pixels of 4 bytes. The 7 x 5 picture starts one row and
    // four bytes in, so bytes remain around it on every side. The narrower formats use the same
    // layout and just fill less of each row.
    std::vector<uint8_t> a(9 * 7 * 4);
    for (uint8_t& v : a) v = static_cast<uint8_t>(rng());
    std::vector<uint8_t> b = a;
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    // The edges fall at fractional positions inside the first pixel and up to one pixel past the
    // size, so each turn has partly covered borders.
    const double x0 = real(0, 1), y0 = real(0, 1), x1 = 7 + real(0, 1), y1 = 5 + real(0, 1);
    const EdgeFn* pair = edges[i % 6];
    pair[0](a.data() + 36 + 4, 36, 7, 5, x0, x1, y0, y1);
    pair[1](b.data() + 36 + 4, 36, 7, 5, x0, x1, y0, y1);
    // Compares the surrounding bytes as well, so a write outside the 7 x 5 picture by one tier
    // alone fails here.
    ASSERT_EQ(a, b) << "pair " << i % 6;
  }
}

namespace {

template <typename Sum>
using SumFn = void (*)(const void*, int32_t, int32_t, int32_t, Sum*);
// The extra last argument is the distance between the sums of neighbouring pixels, 3 or 4, which
// is also the distance between the samples read.
template <typename Sum>
using SumCh3Fn = void (*)(const void*, int32_t, int32_t, int32_t, Sum*, int32_t);

// Tier 2 beside tier 1, bit for bit, over widths around the blocks (8 and
// 16 elements, 2 and 4 pixels), on sum rows that already hold values.
template <typename T, typename Sum>
void RowSumsAsTierOne(SumFn<Sum> ch1a, SumFn<Sum> ch1b, SumFn<Sum> ch4a, SumFn<Sum> ch4b, SumCh3Fn<Sum> ch3a,
                      SumCh3Fn<Sum> ch3b) {
  std::mt19937 rng(19);
  for (int32_t width : {0, 1, 3, 7, 8, 9, 13, 15, 16, 17, 33, 70})
    for (int32_t rows : {1, 2, 5}) {
      // Wide enough for four channels, so the same rows serve the one-, three- and four-channel
      // summers. The 8 extra bytes keep the step different from the row length and above zero at
      // width 0.
      const int32_t step = width * 4 * static_cast<int32_t>(sizeof(T)) + 8;
      std::vector<uint8_t> src(static_cast<size_t>(step) * rows);
      for (size_t i = 0; i + sizeof(T) <= src.size(); i += sizeof(T)) {
        T v;
        // Every third float is scaled by 1e5, up to 3e7. Mixed with small values this makes the
        // rounded sum depend on the order of the additions, so a tier that adds rows in another
        // order is caught.
        if constexpr (std::is_floating_point_v<T>)
          v = std::uniform_real_distribution<float>(-300.0f, 300.0f)(rng) * (i % 3 == 0 ? 1e5f : 1.0f);
        else
          v = static_cast<T>(rng());
        std::memcpy(&src[i], &v, sizeof v);
      }
      auto check = [&](auto one, auto two, int32_t elements, const char* what) {
        // Four sums past the last element act as a guard. The rows start with values from 0 to 999
        // because the summers add to what is there; one that overwrote the row would pass on
        // zeros.
        std::vector<Sum> a(elements + 4), b;
        for (Sum& s : a) s = static_cast<Sum>(rng() % 1000);
        b = a;
        one(a.data());
        two(b.data());
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Sum)))
            << what << " width " << width << " rows " << rows;
      };
      const uint8_t* s = src.data();
      check([&](Sum* p) { ch1a(s, step, width, rows, p); }, [&](Sum* p) { ch1b(s, step, width, rows, p); }, width,
            "Ch1");
      check([&](Sum* p) { ch4a(s, step, width, rows, p); }, [&](Sum* p) { ch4b(s, step, width, rows, p); }, 4 * width,
            "Ch4");
      // With a stride of 3 the sums are packed. With 4 a gap follows each triple, and the
      // comparison covers the gaps too.
      check([&](Sum* p) { ch3a(s, step, width, rows, p, 3); }, [&](Sum* p) { ch3b(s, step, width, rows, p, 3); },
            3 * width, "Ch3 of 3");
      check([&](Sum* p) { ch3a(s, step, width, rows, p, 4); }, [&](Sum* p) { ch3b(s, step, width, rows, p, 4); },
            4 * width, "Ch3 of 4");
    }
}

}  // namespace

TEST(ResizeWithShiftT2, RowSumsGiveTierOnesBits) {
  RowSumsAsTierOne<uint8_t, uint32_t>(SumRowsU8Ch1_T1, SumRowsU8Ch1_T2, SumRowsU8Ch4_T1, SumRowsU8Ch4_T2,
                                      SumRowsU8Ch3_T1, SumRowsU8Ch3_T2);
  RowSumsAsTierOne<uint16_t, uint32_t>(SumRowsU16Ch1_T1, SumRowsU16Ch1_T2, SumRowsU16Ch4_T1, SumRowsU16Ch4_T2,
                                       SumRowsU16Ch3_T1, SumRowsU16Ch3_T2);
  RowSumsAsTierOne<int16_t, int32_t>(SumRowsS16Ch1_T1, SumRowsS16Ch1_T2, SumRowsS16Ch4_T1, SumRowsS16Ch4_T2,
                                     SumRowsS16Ch3_T1, SumRowsS16Ch3_T2);
  RowSumsAsTierOne<float, float>(SumRowsF32Ch1_T1, SumRowsF32Ch1_T2, SumRowsF32Ch4_T1, SumRowsF32Ch4_T2,
                                 SumRowsF32Ch3_T1, SumRowsF32Ch3_T2);

  // 13 bytes: a block of 8 and five single elements, all plain column sums.
  std::vector<uint8_t> src(13 * 3);
  // The first column holds 0, 91 and 182, which add up to 273: more than a byte, so the sums have
  // to be widened before adding.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
  // One sum more than the 13 columns; it has to stay zero.
  std::vector<uint32_t> sums(14, 0);
  SumRowsU8Ch1_T2(src.data(), 13, 13, 3, sums.data());
  for (int32_t k = 0; k < 13; ++k) EXPECT_EQ(sums[k], static_cast<uint32_t>(src[k] + src[13 + k] + src[26 + k])) << k;
  EXPECT_EQ(sums[13], 0u);
  // Stride 4: the fourth sum of every pixel keeps its value.
  const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<uint32_t> three(12, 99);
  SumRowsU8Ch3_T2(pixels, 12, 3, 1, three.data(), 4);
  // Each sum started at 99, so the second pixel's 5, 6, 7 give 104, 105, 106, while the fourth
  // place keeps 99 although the source holds an 8 there.
  EXPECT_EQ(three, (std::vector<uint32_t>{100, 101, 102, 99, 104, 105, 106, 99, 108, 109, 110, 99}));
  // Signed samples must be sign-extended and unsigned ones zero-extended: the same sixteen bits,
  // 0xFFFF, have to add -1 in one case and 65535 in the other.
  const int16_t minus[1] = {-1};
  const uint16_t top[1] = {65535};
  int32_t s16 = 0;
  uint32_t u16 = 0;
  SumRowsS16Ch1_T2(minus, 2, 1, 1, &s16);
  SumRowsU16Ch1_T2(top, 2, 1, 1, &u16);
  EXPECT_EQ(s16, -1);
  EXPECT_EQ(u16, 65535u);
}

namespace {

std::vector<float> RandomFloats(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<float> v(n);
  for (float& x : v) x = std::uniform_real_distribution<float>(-50.0f, 300.0f)(rng);
  return v;
}

// Tier 2's 4 x 4 box: (r0 + r1) + (r2 + r3) per column, (s0 + s1) + (s2 + s3)
// over the columns; a last group of four past the eights adds its rows in
// order and its columns as (s0 + s2) + (s1 + s3).
float Box4Model(const float* block, int32_t stepFloats, int32_t c, bool tail) {
  // Float addition is not associative, so the brackets here are part of the expected result and
  // must follow the kernel exactly. stepFloats counts floats, not bytes, and c is the first of the
  // four columns. The factor 0.0625 is 1/16, exact in binary, so it adds no rounding of its own
  // for ordinary values.
  float s[4];
  for (int j = 0; j < 4; ++j) {
    const float* p = block + c + j;
    s[j] = tail ? ((p[0] + p[stepFloats]) + p[2 * stepFloats]) + p[3 * stepFloats]
                : (p[0] + p[stepFloats]) + (p[2 * stepFloats] + p[3 * stepFloats]);
  }
  return (tail ? (s[0] + s[2]) + (s[1] + s[3]) : (s[0] + s[1]) + (s[2] + s[3])) * 0.0625f;
}

}  // namespace

TEST(ResizeWithShiftT2, SquareBoxSummers) {
  const float rowsOf2[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  float pair[3] = {0, 0, -1};
  // The boxes are (1 + 5 + 2 + 6) / 4 = 3.5 and (3 + 7 + 4 + 8) / 4 = 5.5. The scale of 99 must
  // have no effect, since the 2 x 2 box multiplies by an exact quarter, and the third float must
  // survive.
  SumBoxRows2x2_T2(rowsOf2, pair, 16, 12, 4, 1, 99.0, nullptr);
  EXPECT_EQ(pair[0], 3.5f);
  EXPECT_EQ(pair[1], 5.5f);
  EXPECT_EQ(pair[2], -1.0f);

  // 2, 8 and 16 add in tier 1's orders; 4 in its own.
  for (int n : {2, 4, 8, 16})
    for (int32_t cols : {n, 2 * n, 3 * n, 5 * n, 12 * n, 17 * n})
      for (int32_t misalign : {0, 1}) {
        const int32_t rows = 3;
        // Rows are at least one float longer than the columns read, so a summer that took the
        // width for the step would go wrong. The extra float in the source vector makes room for
        // the misaligned start.
        const int32_t stepFloats = cols + 1 + misalign;
        std::vector<float> src = RandomFloats(static_cast<size_t>(stepFloats) * rows * n + 1, cols * n);
        const float* from = src.data() + misalign;
        const int32_t outW = cols / n;
        std::vector<float> a(static_cast<size_t>(outW) * rows + 1, -7.0f), b = a;
        // The table is a 4 x 4 grid of box sizes stored in one row, so equal factors sit on its
        // diagonal at 4 * i + i: entries 0, 5, 10 and 15 for 2, 4, 8 and 16.
        const int entry = 5 * SumBoxFactorIndex[n];
        SumBoxRowsTable_T1[entry](from, a.data(), stepFloats * 4, outW * 4, cols, rows, 0.5, nullptr);
        SumBoxRowsTable_T2[entry](from, b.data(), stepFloats * 4, outW * 4, cols, rows, 0.5, nullptr);
        EXPECT_EQ(b.back(), -7.0f);
        for (int32_t r = 0; r < rows; ++r)
          for (int32_t k = 0; k < outW; ++k) {
            const float got = b[static_cast<size_t>(r) * outW + k];
            if (n != 4) {
              ASSERT_EQ(got, a[static_cast<size_t>(r) * outW + k]) << n << " cols " << cols;
              continue;
            }
            // Tier 2 takes the 4 x 4 boxes in pairs of eight columns, so an odd box is left at the
            // end. With 12 columns, outputs 0 and 1 come from a pair and output 2 uses the tail
            // order; with 4 columns the only output is a tail.
            const bool tail = k == outW - 1 && cols % 8 != 0;
            // Output row r starts 4 * r source rows down and output k starts 4 * k columns in.
            // Equality is exact, so the model's order of additions must be the kernel's own.
            ASSERT_EQ(got, Box4Model(from + static_cast<ptrdiff_t>(r) * 4 * stepFloats, stepFloats, 4 * k, tail))
                << "cols " << cols << " output " << k;
          }
      }

  // No rows: nothing read or written.
  float untouched = 5.0f;
  // The null source would crash a summer that read before looking at the row count.
  for (int entry : {0, 5, 10, 15}) SumBoxRowsTable_T2[entry](nullptr, &untouched, 64, 4, 16, 0, 1.0, nullptr);
  EXPECT_EQ(untouched, 5.0f);
}

// Factors a hair above 2 still take the 2 x 2 box: exactly a quarter of the
// sums, whatever scale the caller passes.
TEST(ResizeWithShiftT2, NearlyWholeFactorsScaleByExactlyAQuarter) {
  const int32_t w = 16, h = 6;
  const std::vector<float> src = RandomFloats(static_cast<size_t>(w) * h, 5);
  std::vector<float> dst(static_cast<size_t>(w / 2) * (h / 2), -1.0f);
  std::vector<float> work(64);
  // The scale passed, 0.2499999, is off from a quarter by several float steps, so using it in
  // place of 0.25 would break the exact comparison below.
  ResizeAreaAverageIntFactorWith(AreaAverageSummers_T2, SampleTypeF32, 1, src.data(), dst.data(), w * 4, w / 2 * 4, w,
                                 w / 2, h / 2, 0, 0, 0, 0, 2.00000005, 2.00000005, 0.2499999, 1, work.data());
  for (int32_t r = 0; r < h / 2; ++r)
    for (int32_t c = 0; c < w / 2; ++c) {
      const float* a = &src[static_cast<size_t>(2 * r) * w + 2 * c];
      const float* b = a + w;
      // Columns are added first, then the two column sums; adding along the rows first could round
      // differently.
      EXPECT_EQ(dst[static_cast<size_t>(r) * (w / 2) + c], ((a[0] + b[0]) + (a[1] + b[1])) * 0.25f);
    }
}

// 2 columns by 4 rows through tier 2's table is the mean of two columns of
// four rows, not of four columns of two (the transposed reading).
TEST(ResizeWithShiftT2, UnequalBoxesAverageColumnsByRows) {
  const int32_t w = 24, h = 16, outW = w / 2, outH = h / 4;
  const std::vector<float> src = RandomFloats(static_cast<size_t>(w) * h, 8);
  std::vector<float> two(static_cast<size_t>(outW) * outH + 1, -3.0f), zero = two;
  std::vector<float> work(w + 16);
  // Both summer sets run on the same source with a column factor of 2, a row factor of 4 and a
  // scale of 1/8. Each result is then held against a mean in double precision, and the two against
  // each other.
  for (auto* out : {&two, &zero})
    ResizeAreaAverageIntFactorWith(out == &two ? AreaAverageSummers_T2 : AreaAverageSummersT0, SampleTypeF32, 1,
                                   src.data(), out->data(), w * 4, outW * 4, w, outW, outH, 0, 0, 0, 0, 2.0, 4.0, 0.125,
                                   1, work.data());
  for (int32_t r = 0; r < outH; ++r)
    for (int32_t c = 0; c < outW; ++c) {
      double mean = 0;
      // Four rows of two columns. The random source makes the transposed box, two rows of four
      // columns, give a clearly different mean.
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) mean += src[static_cast<size_t>(4 * r + y) * w + 2 * c + x];
      mean /= 8;
      const float got = two[static_cast<size_t>(r) * outW + c];
      EXPECT_NEAR(got, mean, 1e-6 * (1 + std::fabs(mean))) << r << ", " << c;
      // The two tiers may differ by at most one step to the next float above the result, since
      // they can add the eight values in different orders.
      EXPECT_LE(std::fabs(got - zero[static_cast<size_t>(r) * outW + c]),
                std::nextafter(std::fabs(got), INFINITY) - std::fabs(got))
          << r << ", " << c;
    }
  EXPECT_EQ(two.back(), -3.0f);
}

// A row of 10 .. 50 twice, footprints 2.5 columns by 2 rows and scale 0.2:
// (10 + 20 + 15) * 2 * 0.2 = 18 and (15 + 40 + 50) * 2 * 0.2 = 42.
TEST(ResizeWithShiftT2, AreaAverageWorkedRow) {
  const uint8_t src[2][5] = {{10, 20, 30, 40, 50}, {10, 20, 30, 40, 50}};
  uint8_t dst[4] = {1, 1, 1, 1};
  const ImageRect roi{0, 0, 5, 2}, rect{0, 0, 2, 1};
  int32_t size = 0;
  ASSERT_EQ(GetResizeWithShiftBufferSize_T0(roi, rect, 1, InterpolationAreaAverage, &size), StatusOk);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  // Calls tier 2's slot directly, so the result does not depend on which tier the machine would
  // choose. Factor 0.4 gives footprints of 1 / 0.4 = 2.5 columns, factor 0.5 gives 2 rows, and 0.4
  // * 0.5 is the scale of 0.2.
  ASSERT_EQ(ResizeWithShift8Table.slots[2](&src[0][0], {5, 2}, 5, roi, dst, 4, rect, 0.4, 0.5, 0.0, 0.0,
                                           InterpolationAreaAverage, buffer.data()),
            StatusOk);
  EXPECT_EQ(dst[0], 18);
  EXPECT_EQ(dst[1], 42);
  // The rectangle is 2 x 1, so the third byte keeps its starting value.
  EXPECT_EQ(dst[2], 1);
}

namespace {

// One public entry with its per-tier table; bytes is the size of a pixel and sets the row steps in
// the test below.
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

// Tier 2 answers as tier 0 does: statuses of non-finite factors and shifts,
// the refused area window, the fallback judged on the whole source image
// rather than the region, and centres clamped at extreme factors.
TEST(ResizeWithShiftT2, TierZerosAnswersAtTheCorners) {
  const double nan = std::nan(""), inf = INFINITY;
  struct Row {
    const char* what;
    ImageSize srcSize;
    ImageRect roi;
    double xFactor, yFactor, xShift, yShift;
    int32_t interpolation;
    PrimitiveStatus expected;
  };
  // Shifts are chosen to hit the 24 x 24 target. At 1/64 a 4-pixel region spans 0.47 to 0.5325,
  // which holds the centre 0.5, yet the footprint is 64 pixels wide. The region at column 9 lands
  // at 9 * 1.7 - 12 = 3.3. At 1e-11 the 40 columns shrink to 4e-10 around the centre 0.5, so a
  // tiny change of the shift would leave the row with no output at all.
  const Row rows[] = {
      {"NaN factor", {40, 40}, {0, 0, 40, 40}, nan, 1, 0, 0, InterpolationLinear, StatusBadResizeFactor},
      {"infinite factor", {40, 40}, {0, 0, 40, 40}, 1, inf, 0, 0, InterpolationCubicLagrange, StatusBadResizeFactor},
      {"NaN shift", {40, 40}, {0, 0, 40, 40}, 1, 1, nan, 0, InterpolationLanczos3, StatusEmptyDestination},
      {"infinite shift", {40, 40}, {0, 0, 40, 40}, 1, 1, 0, -inf, InterpolationLinear, StatusEmptyDestination},
      {"area window past its row",
       {200, 200},
       {0, 0, 4, 4},
       1.0 / 64,
       1.0 / 64,
       0.47,
       0.47,
       InterpolationAreaAverage,
       StatusBadSize},
      // Four pixels of region in a large image keep the six-tap filter.
      {"small region", {40, 40}, {9, 11, 4, 4}, 1.7, 2.3, -12.0, -20.0, InterpolationLanczos3, StatusOk},
      {"small region, cubic", {40, 40}, {9, 11, 2, 3}, 1.7, 2.3, -12.0, -20.0, InterpolationCatmullRom, StatusOk},
      {"small image", {5, 4}, {0, 0, 5, 4}, 1.7, 2.3, 0.3, 0.6, InterpolationLanczos3, StatusOk},
      // The whole region maps into one column or row around a pixel centre.
      {"extreme cubic factor",
       {40, 40},
       {0, 0, 40, 40},
       1e-11,
       1.0,
       0.5 - 2e-10,
       0,
       InterpolationCubicBSpline,
       StatusOk},
      {"extreme Lanczos factor", {40, 40}, {0, 0, 40, 40}, 1.0, 1e-11, 0, 3.5 - 1e-10, InterpolationLanczos3, StatusOk},
  };
  std::mt19937 rng(4);
  for (const EntrySlots& e : kEntrySlots)
    for (const Row& row : rows) {
      std::vector<uint8_t> src(static_cast<size_t>(row.srcSize.width) * row.srcSize.height * e.bytes);
      for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
      const int32_t dstW = 24, dstH = 24, step = dstW * e.bytes;
      const ImageRect rect{0, 0, dstW, dstH};
      int32_t size = 0;
      // The size query does not see the factors or shifts, so it succeeds even for the rows whose
      // resize call is refused.
      ASSERT_EQ(GetResizeWithShiftBufferSize_T0(row.roi, rect, e.bytes, row.interpolation, &size), StatusOk);
      std::vector<uint8_t> out[2];
      PrimitiveStatus status[2];
      for (int k = 0; k < 2; ++k) {
        out[k].assign(static_cast<size_t>(step) * dstH, 0x5C);
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        // Slot 0 is tier 0 and slot 2 is tier 2; each gets a fresh work buffer and a target filled
        // with 0x5C.
        status[k] = e.table->slots[k == 0 ? 0 : 2](src.data(), row.srcSize, row.srcSize.width * e.bytes, row.roi,
                                                   out[k].data(), step, rect, row.xFactor, row.yFactor, row.xShift,
                                                   row.yShift, row.interpolation, buffer.data());
      }
      EXPECT_EQ(status[1], row.expected) << e.name << ": " << row.what;
      EXPECT_EQ(status[1], status[0]) << e.name << ": " << row.what;
      int differing = 0;
      for (size_t i = 0; i < out[0].size(); ++i) {
        // Runs over the whole target, so tier 2 must also leave alone the pixels tier 0 does not
        // write. One level of difference is allowed for rounding in the filtered pixels.
        EXPECT_LE(std::abs(out[1][i] - out[0][i]), 1) << e.name << ": " << row.what << " byte " << i;
        // Counts tier 2 bytes that no longer hold the fill value. A refused call must leave this
        // at zero, and an accepted one must change at least one byte; without that, two tiers that
        // both wrote nothing would agree and pass.
        differing += out[1][i] != 0x5C;
      }
      if (row.expected != StatusOk)
        EXPECT_EQ(differing, 0) << e.name << ": " << row.what << " wrote";
      else
        EXPECT_GT(differing, 0) << e.name << ": " << row.what << " wrote nothing";
    }
}
