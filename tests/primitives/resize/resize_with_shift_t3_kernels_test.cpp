// The tier-3 kernels of resize with shift: the Q14 linear border members of
// tiers 3 to 5 against tier 0's bytes, the float linear members of tiers 3
// and 4 against their formula, and the bodies tier 3 shares with tier 1
// (weights, edge passes, row and box summers) bit for bit, with the 4 x 4
// box summer's own order of additions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_border_kernels.h"
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"

namespace {

// One axis of the driver's linear tables: increasing positions within half
// a pixel of a source of `size`, their floors, Q14 weights and edge counts.
struct LinearAxis {
  // Floors of the positions, in ascending order. A position below 0 has floor -1, so an offset
  // built from it points before the source, and users must go by `low` and `high` first.
  std::vector<int32_t> index;
  std::vector<uint16_t> q14;
  std::vector<float> fraction;
  // Positions are sorted, so `low` is the length of the leading run below 0 and `high` that of the
  // trailing run whose floor is the last sample or beyond. The runs can't overlap. With `size` 1
  // they cover the whole axis and leave no interior.
  int32_t low = 0, high = 0;

  LinearAxis(std::mt19937& rng, int32_t size, int32_t count) {
    std::vector<double> s(count);
    for (double& v : s) v = std::uniform_real_distribution<double>(-0.5, size - 0.5)(rng);
    std::sort(s.begin(), s.end());
    // About a third of the longer axes get exact end positions. Taking the maximum with the
    // neighbour keeps the list sorted, which the run counts rely on. When the neighbour already
    // lies past `size - 1`, the last position just repeats it.
    if (count > 2 && rng() % 3 == 0) {
      s.front() = -0.5;
      s.back() = std::max(s[count - 2], size - 1.0);  // a whole position: weight 0
    }
    for (double v : s) {
      const double f = std::floor(v);
      index.push_back(static_cast<int32_t>(f));
      // The cast truncates, so the small addend keeps a product that lands a hair under a whole
      // number from dropping by one. Position -0.5 has floor -1 and fraction 0.5, which gives
      // 8192.
      q14.push_back(static_cast<uint16_t>((v - f) * 16384.0 + 1e-7));
      fraction.push_back(static_cast<float>(v - f));
      low += v < 0;
      high += f >= size - 1;
    }
  }
};

// Integer samples keep the low bits of a full 32-bit draw, so they span the whole range of `T`,
// extremes included. Floats stay within 1000 of zero.
template <typename T>
T RandomSample(std::mt19937& rng) {
  if constexpr (std::is_same_v<T, float>)
    return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng);
  else
    return static_cast<T>(rng());
}

// `pixelStride` is the distance between pixels in samples, and `channels` is how many of them are
// interpolated. In the 4/3 layout the fourth sample of a pixel must survive untouched.
struct PackedLayout {
  int32_t pixelStride, channels;
};

// Tier 0 and the shared tier-3 build on the same random tables; the whole
// destination (strips, interior, fourth samples, padding) must match.
template <typename T>
void CompareQ14(BorderLinearPackedFn packed0, BorderLinearPackedFn packed3, BorderLinearPlaneFn plane0,
                BorderLinearPlaneFn plane3) {
  // The seed is fixed, so a failing case number can be reproduced. It depends on the sample size
  // alone, so `uint16_t` and `int16_t` run through the same geometry and bit patterns.
  std::mt19937 rng(sizeof(T) * 101);
  const PackedLayout layouts[] = {{1, 1}, {4, 4}, {3, 3}, {4, 3}};
  for (int i = 0; i < 400; ++i) {
    const PackedLayout layout = layouts[i % 4];
    const bool plane = layout.channels == 1;
    const int32_t srcW = std::uniform_int_distribution<int32_t>(1, 12)(rng);
    const int32_t srcH = std::uniform_int_distribution<int32_t>(1, 9)(rng);
    const int32_t width = std::uniform_int_distribution<int32_t>(1, 23)(rng);
    const int32_t height = std::uniform_int_distribution<int32_t>(1, 11)(rng);
    // Steps are counted in samples, not bytes. The extra 3 and 5 samples make rows longer than
    // their pixels, so a kernel that mistakes the width for the step goes wrong from the second
    // row on.
    const int32_t srcStep = srcW * layout.pixelStride + 3;
    const int32_t dstStep = width * layout.pixelStride + 5;
    std::vector<T> src(static_cast<size_t>(srcStep) * srcH);
    for (T& v : src) v = RandomSample<T>(rng);
    LinearAxis cols(rng, srcW, width), rows(rng, srcH, height);
    std::vector<int32_t> colOffsets(width), rowOffsets(height);
    std::vector<uint16_t> colWeights(2 * width);
    for (int32_t x = 0; x < width; ++x) {
      colOffsets[x] = cols.index[x] * layout.pixelStride;
      // Each column holds an interleaved pair that sums to 16384, so a flat area keeps its value.
      // A weight of 4096 is stored as 12288, 4096. Rows pass just the second weight.
      colWeights[2 * x] = static_cast<uint16_t>(16384 - cols.q14[x]);
      colWeights[2 * x + 1] = cols.q14[x];
    }
    for (int32_t y = 0; y < height; ++y) rowOffsets[y] = rows.index[y] * srcStep;
    std::vector<T> a(static_cast<size_t>(dstStep) * height);
    // Both destinations start from the same random content. A sample that one build skips, or a
    // padding sample that one build overwrites, then shows up as a difference.
    for (T& v : a) v = RandomSample<T>(rng);
    std::vector<T> b = a;
    if (plane) {
      plane0(src.data(), a.data(), srcStep, dstStep, srcW, srcH, width, height, rowOffsets.data(), colOffsets.data(),
             rows.q14.data(), colWeights.data(), rows.low, rows.high, cols.low, cols.high);
      plane3(src.data(), b.data(), srcStep, dstStep, srcW, srcH, width, height, rowOffsets.data(), colOffsets.data(),
             rows.q14.data(), colWeights.data(), rows.low, rows.high, cols.low, cols.high);
    } else {
      packed0(src.data(), a.data(), srcStep, dstStep, srcW, srcH, width, height, rowOffsets.data(), colOffsets.data(),
              rows.q14.data(), colWeights.data(), rows.low, rows.high, cols.low, cols.high, layout.pixelStride,
              layout.channels);
      packed3(src.data(), b.data(), srcStep, dstStep, srcW, srcH, width, height, rowOffsets.data(), colOffsets.data(),
              rows.q14.data(), colWeights.data(), rows.low, rows.high, cols.low, cols.high, layout.pixelStride,
              layout.channels);
    }
    // The comparison covers the entire buffer, including the 5 padding samples that end each row.
    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(T)))
        << "case " << i << " layout " << layout.pixelStride << "/" << layout.channels << " source " << srcW << "x"
        << srcH << " rect " << width << "x" << height;
  }
}

// One top-strip pixel of a plane across two samples, pair (16384 - w, w).
template <typename T>
T Across(BorderLinearPlaneFn fn, T a, T b, uint16_t w) {
  const T src[2] = {a, b};
  const int32_t rowOffsets[1] = {0}, colOffsets[1] = {0};
  // The row lies in the top strip, so the result depends on the column pair alone and the row
  // weight can be 0.
  const uint16_t rw[1] = {0}, cw[2] = {static_cast<uint16_t>(16384 - w), w};
  T out = 0;
  // The source is 2 x 1 and the destination 1 x 1. The trailing counts are one top row, no bottom
  // row and no left or right columns, so the single column is interior and reads both samples.
  fn(src, &out, 2, 1, 2, 1, 1, 1, rowOffsets, colOffsets, rw, cw, 1, 0, 0, 0);
  return out;
}

}  // namespace

// Runs the 400 random cases for each integer sample type, with the packed and the plane member
// both taken from the same tier pair.
TEST(ResizeWithShiftT3Kernels, Q14LinearMembersGiveTierZeroBytes) {
  CompareQ14<uint8_t>(ResizeBorderLinearPackedU8, ResizeBorderLinearPackedU8_T3to5, ResizeBorderLinearPlaneU8,
                      ResizeBorderLinearPlaneU8_T3to5);
  CompareQ14<uint16_t>(ResizeBorderLinearPackedU16, ResizeBorderLinearPackedU16_T3to5, ResizeBorderLinearPlaneU16,
                       ResizeBorderLinearPlaneU16_T3to5);
  CompareQ14<int16_t>(ResizeBorderLinearPackedS16, ResizeBorderLinearPackedS16_T3to5, ResizeBorderLinearPlaneS16,
                      ResizeBorderLinearPlaneS16_T3to5);
}

// Halves go up, toward plus infinity, for signed samples too.
TEST(ResizeWithShiftT3Kernels, Q14WorkedValues) {
  // 10 and 11 at equal weights give 172032 / 16384 = 10.5, which goes up to 11.
  EXPECT_EQ(Across<uint8_t>(ResizeBorderLinearPlaneU8_T3to5, 10, 11, 8192), 11);
  EXPECT_EQ(Across<uint8_t>(ResizeBorderLinearPlaneU8_T3to5, 0, 1, 8192), 1);
  // 8191 / 16384 is just under one half, so the result stays 0. Together with the line above, this
  // pins the rounding point to a single weight step.
  EXPECT_EQ(Across<uint8_t>(ResizeBorderLinearPlaneU8_T3to5, 0, 1, 8191), 0);
  EXPECT_EQ(Across<uint8_t>(ResizeBorderLinearPlaneU8_T3to5, 200, 9, 0), 200);
  EXPECT_EQ(Across<uint8_t>(ResizeBorderLinearPlaneU8_T3to5, 200, 9, 16384), 9);
  // The exact value is -10.5 and its half goes up to -10. Rounding away from zero would give -11.
  EXPECT_EQ(Across<int16_t>(ResizeBorderLinearPlaneS16_T3to5, -11, -10, 8192), -10);
  EXPECT_EQ(Across<int16_t>(ResizeBorderLinearPlaneS16_T3to5, 0, -1, 8192), 0);
  EXPECT_EQ(Across<int16_t>(ResizeBorderLinearPlaneS16_T3to5, 0, -1, 8193), -1);
  // The ends of the signed range average to -0.5, which goes up to 0. This also exercises the
  // widest possible difference between two samples.
  EXPECT_EQ(Across<int16_t>(ResizeBorderLinearPlaneS16_T3to5, -32768, 32767, 8192), 0);
  // Equal samples must come back unchanged at any weight, because the pair 11384 and 5000 still
  // sums to 16384. The lowest and highest sample values also check that nothing overflows or
  // saturates.
  EXPECT_EQ(Across<int16_t>(ResizeBorderLinearPlaneS16_T3to5, -32768, -32768, 5000), -32768);
  EXPECT_EQ(Across<uint16_t>(ResizeBorderLinearPlaneU16_T3to5, 65535, 65535, 5000), 65535);
  EXPECT_EQ(Across<uint16_t>(ResizeBorderLinearPlaneU16_T3to5, 65534, 65535, 8192), 65535);
  EXPECT_EQ(Across<uint16_t>(ResizeBorderLinearPlaneU16_T3to5, 0, 40000, 4096), 10000);

  // Three of four samples: the fourth keeps its value; the left strip
  // interpolates down column 0 whatever the column tables hold.
  const uint8_t src[2][8] = {{10, 20, 30, 40, 50, 60, 70, 80}, {110, 120, 130, 140, 150, 160, 170, 180}};
  // Offsets of -4 point before the source row, and the column weights don't sum to 16384. Both
  // columns are counted as left strip, so a kernel that consulted either table would miss the
  // expected bytes.
  const int32_t rowOffsets[1] = {0}, colOffsets[2] = {-4, -4};
  const uint16_t rw[1] = {4096}, cw[4] = {1, 2, 3, 4};
  uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The row is interior with weight 4096, a quarter of the way from row 0 to row 1. The first
  // sample is 0.75 * 10 + 0.25 * 110 = 35, and the next two are 45 and 55. Bytes 4 and 8 are the
  // untouched fourth samples.
  ResizeBorderLinearPackedU8_T3to5(src, out, 8, 8, 2, 2, 2, 1, rowOffsets, colOffsets, rw, cw, 0, 0, 2, 0, 4, 3);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{35, 45, 55, 4, 35, 45, 55, 8}));
}

// (1 - w) a + w b with 1 - w, both products and the sum rounded to single
// precision; tier 4's build gives tier 3's bits.
TEST(ResizeWithShiftT3Kernels, FloatLinearMembersRoundEachStep) {
  std::mt19937 rng(44);
  for (int i = 0; i < 300; ++i) {
    const int32_t srcW = 1 + static_cast<int32_t>(rng() % 9), srcH = 1 + static_cast<int32_t>(rng() % 7);
    const int32_t width = 1 + static_cast<int32_t>(rng() % 13), height = 1 + static_cast<int32_t>(rng() % 9);
    const int32_t channels = i % 2 == 0 ? 1 : 4;
    // Rows have no padding here, so each float of the three buffers belongs to a destination
    // pixel.
    const int32_t srcStep = srcW * channels, dstStep = width * channels;
    std::vector<float> src(static_cast<size_t>(srcStep) * srcH);
    for (float& v : src) v = RandomSample<float>(rng);
    LinearAxis cols(rng, srcW, width), rows(rng, srcH, height);
    std::vector<int32_t> colOffsets(width), rowOffsets(height);
    for (int32_t x = 0; x < width; ++x) colOffsets[x] = cols.index[x] * channels;
    for (int32_t y = 0; y < height; ++y) rowOffsets[y] = rows.index[y] * srcStep;
    std::vector<float> t3(static_cast<size_t>(dstStep) * height, -7.0f), t4 = t3, t1 = t3;
    if (channels == 1) {
      // Float members take one fraction per column, where the Q14 members take a pair. The column
      // table therefore has `width` entries rather than twice that.
      const auto run = [&](BorderLinearPlaneFn fn, std::vector<float>& out) {
        fn(src.data(), out.data(), srcStep, dstStep, srcW, srcH, width, height, rowOffsets.data(), colOffsets.data(),
           rows.fraction.data(), cols.fraction.data(), rows.low, rows.high, cols.low, cols.high);
      };
      run(ResizeBorderLinearPlaneF32_T3, t3);
      run(ResizeBorderLinearPlaneF32_T4, t4);
      run(ResizeBorderLinearPlaneF32_T1, t1);
    } else {
      const auto run = [&](BorderLinearPackedFn fn, std::vector<float>& out) {
        fn(src.data(), out.data(), srcStep, dstStep, srcW, srcH, width, height, rowOffsets.data(), colOffsets.data(),
           rows.fraction.data(), cols.fraction.data(), rows.low, rows.high, cols.low, cols.high, 4, 4);
      };
      run(ResizeBorderLinearPackedF32_T3, t3);
      run(ResizeBorderLinearPackedF32_T4, t4);
      run(ResizeBorderLinearPackedF32_T1, t1);
    }
    // Comparing bytes is stricter than comparing floats, since it also tells 0.0 from -0.0.
    ASSERT_EQ(0, std::memcmp(t3.data(), t4.data(), t3.size() * 4)) << "case " << i;
    ASSERT_EQ(0, std::memcmp(t3.data(), t1.data(), t3.size() * 4)) << "case " << i;
    // The first top-strip sample from the formula.
    if (rows.low > 0) {
      // Columns left of the source use sample 0 twice, and those at or past the last sample use
      // that one twice. With `srcW` 5, floor 3 reads samples 3 and 4, while floor 4 reads sample 4
      // for both. A source of width 1 reads sample 0 in either case.
      const int32_t ix = cols.index[0];
      const int32_t c0 = ix < 0 ? 0 : ix > srcW - 2 ? srcW - 1 : ix;
      const int32_t c1 = ix < 0 ? 0 : ix > srcW - 2 ? srcW - 1 : ix + 1;
      const float w = cols.fraction[0];
      // Each intermediate has its own float, in the order the kernel must round. Both products are
      // formed even when the two columns coincide, because their rounded sum may differ from the
      // sample itself.
      const float oneMinus = 1.0f - w;
      const float first = oneMinus * src[c0 * channels];
      const float second = w * src[c1 * channels];
      EXPECT_EQ(t3[0], first + second) << "case " << i;
    }
  }
}

// Feeds identical input to both tiers' members and compares raw bytes, first for the filter
// weights and then for the edge passes, which work in place.
TEST(ResizeWithShiftT3Kernels, WeightsAndEdgePassesAreTierOnesBits) {
  using WeightFn = void (*)(const float*, int32_t, float*);
  const struct {
    WeightFn t1, t3;
    // Number of weights written for each fraction, which sets the output size: 257 fractions need
    // 1028 floats at 4 taps and 1542 at 6.
    int taps;
  } weights[] = {
      {MakeLagrangeCubicWeights_T1, MakeLagrangeCubicWeights_T3, 4},
      {MakeBSplineCubicWeights_T1, MakeBSplineCubicWeights_T3, 4},
      {MakeCatmullRomWeights_T1, MakeCatmullRomWeights_T3, 4},
      {MakeCubicB05C03Weights_T1, MakeCubicB05C03Weights_T3, 4},
      {MakeLanczos3Weights_T1, MakeLanczos3Weights_T3, 6},
  };
  std::mt19937 rng(8);
  // 257 is one more than a multiple of 4, 8 or 16, so a loop working in groups of those sizes is
  // left with a single fraction at its end.
  std::vector<float> f(257);
  for (float& v : f) v = std::uniform_real_distribution<float>(-0.1f, 1.0f)(rng);
  // Random draws would hardly ever hit the exact ends and the midpoint, so they are set by hand.
  // Entry 0 is used again below.
  f[0] = 0.0f;
  f[1] = 1.0f;
  f[2] = 0.5f;
  for (const auto& p : weights) {
    std::vector<float> a(f.size() * p.taps), b(a.size());
    p.t1(f.data(), static_cast<int32_t>(f.size()), a.data());
    p.t3(f.data(), static_cast<int32_t>(f.size()), b.data());
    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * 4));
  }
  // At fraction 0 the kernel must give exactly 1 on the third tap and 0 on the rest, so a sample
  // at a whole position passes through unchanged.
  std::vector<float> lanczos(6);
  MakeLanczos3Weights_T3(&f[0], 1, lanczos.data());
  EXPECT_EQ(lanczos, (std::vector<float>{0, 0, 1, 0, 0, 0}));

  using EdgeFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, double, double, double, double);
  const struct {
    EdgeFn t1, t3;
    int32_t bytes;
  } passes[] = {
      {BlendResizeEdges32_T1, BlendResizeEdges32_T3, 4}, {FadeResizeEdges32_T1, FadeResizeEdges32_T3, 4},
      {BlendResizeEdges24_T1, BlendResizeEdges24_T3, 3}, {FadeResizeEdges24_T1, FadeResizeEdges24_T3, 3},
      {BlendResizeEdges8_T1, BlendResizeEdges8_T3, 1},   {FadeResizeEdges8_T1, FadeResizeEdges8_T3, 1},
  };
  for (const auto& p : passes)
    for (int i = 0; i < 60; ++i) {
      const int32_t w = 1 + static_cast<int32_t>(rng() % 9), h = 1 + static_cast<int32_t>(rng() % 6);
      // The buffer holds a ring one pixel wide around the w x h rectangle, plus 3 spare bytes per
      // row. For w = 3 at 3 bytes per pixel, the step is 5 * 3 + 3 = 18.
      const int32_t step = (w + 2) * p.bytes + 3;
      std::vector<uint8_t> a(static_cast<size_t>(step) * (h + 2));
      for (uint8_t& v : a) v = static_cast<uint8_t>(rng());
      std::vector<uint8_t> b = a;
      auto edge = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
      // Edges are in pixels of the ringed buffer: the near ones fall inside the first ring pixel
      // and the far ones inside the last. They are drawn as x0, y0, x1, y1 but passed as x0, x1,
      // y0, y1.
      const double x0 = edge(0, 1), y0 = edge(0, 1), x1 = w + 1 + edge(0, 1), y1 = h + 1 + edge(0, 1);
      // The pointer goes to the rectangle's first pixel, one row and one pixel into the buffer, so
      // the passes can reach the ring on all sides without leaving the allocation.
      p.t1(a.data() + step + p.bytes, step, w, h, x0, x1, y0, y1);
      p.t3(b.data() + step + p.bytes, step, w, h, x0, x1, y0, y1);
      ASSERT_EQ(a, b) << "pass of " << p.bytes << " bytes, case " << i;
    }
}

// Compares the row summers of both tiers for each sample type and channel count, then checks by
// value how the float summer treats its leftover column.
TEST(ResizeWithShiftT3Kernels, RowSumsAreTierOnesValues) {
  std::mt19937 rng(12);
  // The widths sit on and around 4, 8, 16 and 32, so whole groups, leftovers and rows shorter than
  // a group all occur.
  for (int32_t width : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33})
    for (int32_t rows : {1, 3}) {
      // The step is in bytes and leaves room for four floats per pixel, the largest format, so one
      // buffer serves all the calls below.
      const int32_t step = width * 16 + 4;
      std::vector<uint8_t> src(static_cast<size_t>(step) * rows);
      for (size_t i = 0; i < src.size(); i += 4) {
        const float v = std::uniform_real_distribution<float>(-500.0f, 500.0f)(rng);
        // Every other 4-byte cell holds an ordinary float and the rest are random bytes. Read as
        // floats, those may be any bit pattern, NaN included, so the results have to be compared
        // by bytes: a NaN is not equal to itself.
        if (i % 8 == 0)
          std::memcpy(&src[i], &v, 4);
        else
          for (size_t k = 0; k < 4; ++k) src[i + k] = static_cast<uint8_t>(rng());
      }
      // `zero` only supplies the sum type. `elements` is the number of sums to compare, and
      // `stride` matters just for the three-channel members, which take the spacing of their
      // output pixels as a sixth argument.
      auto compare = [&](auto fn1, auto fn3, auto zero, int32_t elements, int32_t stride) {
        using Sum = decltype(zero);
        // Sized for the widest case, 33 pixels of four sums, plus four guard elements that must
        // also agree afterwards.
        alignas(16) Sum a[4 * 33 + 4], b[4 * 33 + 4];
        for (int k = 0; k < elements + 4; ++k) a[k] = b[k] = static_cast<Sum>(k);
        // The choice is made at compile time because the branch with the wrong argument count
        // would not compile for the given member.
        if constexpr (std::is_invocable_v<decltype(fn1), const void*, int32_t, int32_t, int32_t, Sum*>) {
          fn1(src.data(), step, width, rows, a);
          fn3(src.data(), step, width, rows, b);
        } else {
          fn1(src.data(), step, width, rows, a, stride);
          fn3(src.data(), step, width, rows, b, stride);
        }
        // A fatal assertion inside a lambda returns from the lambda only, so the remaining
        // comparisons still run after a failure.
        ASSERT_EQ(0, std::memcmp(a, b, sizeof(Sum) * (elements + 4))) << "width " << width;
      };
      compare(SumRowsU8Ch1_T1, SumRowsU8Ch1_T3, uint32_t{}, width, 0);
      compare(SumRowsU8Ch4_T1, SumRowsU8Ch4_T3, uint32_t{}, 4 * width, 0);
      compare(SumRowsU8Ch3_T1, SumRowsU8Ch3_T3, uint32_t{}, 3 * width, 3);
      // With a stride of 4, the count includes the slot after each pixel's three sums, so both
      // tiers must treat that slot alike.
      compare(SumRowsU8Ch3_T1, SumRowsU8Ch3_T3, uint32_t{}, 4 * width, 4);
      compare(SumRowsU16Ch1_T1, SumRowsU16Ch1_T3, uint32_t{}, width, 0);
      compare(SumRowsU16Ch4_T1, SumRowsU16Ch4_T3, uint32_t{}, 4 * width, 0);
      compare(SumRowsU16Ch3_T1, SumRowsU16Ch3_T3, uint32_t{}, 4 * width, 4);
      compare(SumRowsS16Ch1_T1, SumRowsS16Ch1_T3, int32_t{}, width, 0);
      compare(SumRowsS16Ch4_T1, SumRowsS16Ch4_T3, int32_t{}, 4 * width, 0);
      compare(SumRowsS16Ch3_T1, SumRowsS16Ch3_T3, int32_t{}, 3 * width, 3);
      compare(SumRowsF32Ch1_T1, SumRowsF32Ch1_T3, float{}, width, 0);
      compare(SumRowsF32Ch4_T1, SumRowsF32Ch4_T3, float{}, 4 * width, 0);
      compare(SumRowsF32Ch3_T1, SumRowsF32Ch3_T3, float{}, 4 * width, 4);
    }
  // Column 16 of a 17-wide float row adds in double and rounds once.
  const float column[3] = {1.0f, std::ldexp(1.0f, -24), std::ldexp(1.0f, -24)};
  std::vector<float> rowsOf17(17 * 3, 1.0f);
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 17; ++x) rowsOf17[r * 17 + x] = column[r];
  alignas(16) float sums[17] = {};
  // In single precision 1 + 2^-24 is a tie that rounds back to 1, so columns 0 to 15 lose both
  // small terms. In double the two add up to 2^-23, which survives the final rounding to float.
  SumRowsF32Ch1_T3(rowsOf17.data(), 17 * 4, 17, 3, sums);
  EXPECT_EQ(sums[0], 1.0f);
  EXPECT_EQ(sums[15], 1.0f);
  EXPECT_EQ(sums[16], 1.0f + std::ldexp(1.0f, -23));
}

// Square box summers: 2 x 2, 8 x 8 and 16 x 16 as tier 1; 4 x 4 adds a
// block's columns neighbour to neighbour, its last group paired.
TEST(ResizeWithShiftT3Kernels, SquareBoxSummers) {
  const float block[2][2] = {{1, 2}, {3, 4}};
  float out[2] = {0, -1};
  // Steps are in bytes, and the row count is in output rows, each using up two source rows. The
  // sum 10 gives exactly 2.5 only with a factor of 0.25, so the slightly smaller scale passed in
  // must have no effect.
  SumBoxRowsTable_T3[0](block, out, 8, 8, 2, 1, 0.2499999, nullptr);
  EXPECT_EQ(out[0], 2.5f);
  EXPECT_EQ(out[1], -1.0f);

  std::mt19937 rng(16);
  for (int n : {2, 4, 8, 16})
    for (int32_t cols : {n - 1, n, 2 * n + 1, 3 * n, 5 * n + n / 2, 12 * n}) {
      const int32_t rows = 2;
      const int32_t step = (cols + 3) * 4;
      std::vector<float> src(static_cast<size_t>(step / 4) * rows * n + 1);
      for (float& v : src) v = std::uniform_real_distribution<float>(-100.0f, 300.0f)(rng);
      // Equal factors lie on the diagonal of a table with four entries per row, hence the step of
      // 5: 2 x 2 is entry 0 and 16 x 16 is entry 15.
      const int index = SumBoxFactorIndex[n] * 5;
      const int32_t outputs = cols / n;
      std::vector<float> t1(outputs * rows + 1, -7.0f), t3 = t1, t0 = t1, work(cols + 4);
      // The second start is one float further on, so at least one of the two is not 16-byte
      // aligned. The extra float at the end of `src` makes room for this shift.
      for (const float* s : {src.data(), src.data() + 1}) {
        SumBoxRowsTable_T1[index](s, t1.data(), step, outputs * 4, cols, rows, 0.0, nullptr);
        SumBoxRowsTable_T3[index](s, t3.data(), step, outputs * 4, cols, rows, 0.0, nullptr);
        // The general table needs the true scale and a work row. The square members of tiers 1 and
        // 3 get 0.0 and null instead, so they can only match by supplying their own factor.
        SumBoxRowsTable[index](s, t0.data(), step, outputs * 4, cols, rows, 1.0 / (n * n), work.data());
        EXPECT_EQ(t3.back(), -7.0f) << "nothing past the whole groups";
        // The general table may add in another order, so its results are matched within a relative
        // tolerance. The loop stops before the sentinel, which was checked on its own.
        for (size_t k = 0; k + 1 < t3.size(); ++k)
          EXPECT_NEAR(t3[k], t0[k], 2e-5f * (1 + std::fabs(t0[k]))) << n << "x" << n << " cols " << cols;
        if (n != 4) {
          EXPECT_EQ(0, std::memcmp(t1.data(), t3.data(), t1.size() * 4)) << n << "x" << n;
          continue;
        }
        const int32_t stepFloats = step / 4;
        for (int32_t r = 0; r < rows; ++r)
          for (int32_t g = 0; g < outputs; ++g) {
            float c[4];
            // The other addition order applies only to the final group of an odd count. With 12
            // columns there are 3 groups: 0 and 1 use the regular order and 2 the special one.
            const bool last = g == outputs - 1 && outputs % 2 == 1;
            for (int k = 0; k < 4; ++k) {
              const float* p = s + static_cast<ptrdiff_t>(r) * 4 * stepFloats + 4 * g + k;
              c[k] = last ? ((p[0] + p[stepFloats]) + p[2 * stepFloats]) + p[3 * stepFloats]
                          : (p[0] + p[stepFloats]) + (p[2 * stepFloats] + p[3 * stepFloats]);
            }
            // Float addition isn't associative, so exact equality holds only if the pairing
            // matches as well: columns 0+1 and 2+3 normally, 0+2 and 1+3 in the last group.
            // Multiplying by 1/16 merely shifts the exponent and adds no rounding for sums of this
            // size.
            const float sum = last ? (c[0] + c[2]) + (c[1] + c[3]) : (c[0] + c[1]) + (c[2] + c[3]);
            EXPECT_EQ(t3[r * outputs + g], sum * 0.0625f) << "row " << r << " group " << g;
          }
      }
    }
  // A block of 3.0 stays 3.0; 15 columns give no 16 x 16 output.
  std::vector<float> threes(16 * 16, 3.0f);
  float one[2] = {0, -1};
  // 256 samples of 3.0 sum to 768, and 768 / 256 is exactly 3.0.
  SumBoxRowsTable_T3[15](threes.data(), one, 64, 4, 16, 1, 0.0, nullptr);
  EXPECT_EQ(one[0], 3.0f);
  one[0] = -1;
  // The buffer still has 16 floats per row, but only 15 are declared as columns. No whole group
  // fits, so the output must keep its -1.
  SumBoxRowsTable_T3[15](threes.data(), one, 64, 4, 15, 1, 0.0, nullptr);
  EXPECT_EQ(one[0], -1.0f);
  // The unequal factors are the shared members.
  EXPECT_NE(SumBoxRowsTable_T3[1], nullptr);
  float a[2] = {}, b[2] = {}, work[8];
  // Unlike the square members, this entry is given its real scale, 0.125, and a work row with one
  // float for each of the 8 columns.
  SumBoxRowsTable[1](threes.data(), a, 64, 8, 8, 1, 0.125, work);
  SumBoxRowsTable_T3[1](threes.data(), b, 64, 8, 8, 1, 0.125, work);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
}
