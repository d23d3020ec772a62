#include "convert/video_image_resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "convert/convert_memory.h"
#include "convert/plane_resize_job.h"
#include "convert/resize_context.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

struct Plane {
  Plane(int32_t w, int32_t h, uint8_t fill = 0) : width(w), height(h), data(static_cast<size_t>(w) * h + 64, fill) {}
  uint8_t* Row(int32_t r) { return data.data() + static_cast<ptrdiff_t>(r) * width; }
  uint8_t At(int32_t x, int32_t r) const { return data[static_cast<size_t>(r) * width + x]; }
  PlaneGeometry Geometry() const { return {eZTCC_RGB8, width, height, width}; }
  int32_t width, height;
  std::vector<uint8_t> data;
};

// The taps the vertical pass uses, from the published rules.
int32_t Taps(int32_t srcN, int32_t dstN, int32_t kind, double& softness) {
  int32_t taps = srcN > dstN ? std::max(5, static_cast<int32_t>(srcN * 1.5 / dstN + 1.0)) : 4;
  const int32_t srcDiv = kind == 3 ? 1 : 2, dstDiv = kind == 0 ? 2 : 1;
  if ((kind == 1 || kind == 2) && srcN != dstN) softness *= 1.5;
  if (srcN == dstN) softness *= 0.75;
  if (softness == 0) return 2;
  if (softness < 0) return 1;
  if (srcN / srcDiv == dstN / dstDiv) return 1;
  return std::clamp(static_cast<int32_t>(std::lround(taps * softness)), 3, 12);
}

// Brute force in double: for target row r, the T rows of the field nearest
// to its position, Gaussian weights, normalised.
double BruteForceRow(const Plane& src, int32_t x, int32_t r, int32_t dstN, int32_t kind, double s) {
  const int32_t srcN = src.height;
  const int32_t taps = Taps(srcN, dstN, kind, s);
  const double ratio = static_cast<double>(srcN) / dstN;
  const int32_t dstDiv = kind == 0 ? 2 : 1, srcDiv = kind == 3 ? 1 : 2;
  const int32_t field = kind == 0 ? r % 2 : kind == 2 ? 1 : 0;
  const int32_t i = kind == 0 ? r / 2 : r;
  const double pos = (i * dstDiv + (field == 1 && kind == 0 ? dstDiv - 1 : 0)) * ratio;
  const double p = kind == 2 ? i * ratio : pos;
  double sigma = ratio > 1 ? ratio * s / 1.2 : ratio * s * 1.5;
  if (kind != 0) sigma /= 2;
  const double distScale = (kind == 1 || kind == 2) ? 2.0 : 1.0;
  std::vector<std::pair<double, int32_t>> rows;
  for (int32_t row = 0; row < srcN; ++row) {
    if (srcDiv == 2 && row % 2 != field) continue;
    rows.push_back({std::fabs(row - p), row});
  }
  std::sort(rows.begin(), rows.end());
  rows.resize(std::min<size_t>(rows.size(), static_cast<size_t>(taps)));
  double sum = 0, acc = 0;
  for (const auto& [d, row] : rows) {
    const double w = std::exp(-(d * distScale) * (d * distScale) / (2 * sigma * sigma));
    sum += w;
    acc += w * src.At(x, row);
  }
  return acc / sum;
}

Plane Smooth(int32_t w, int32_t h) {
  Plane p(w, h);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t x = 0; x < w; ++x) p.Row(r)[x] = static_cast<uint8_t>(40 + (r * 150) / h + ((x * 7) % 19));
  return p;
}

TEST(ResizeVertical, WithinOneOfABruteForceEvaluation) {
  struct Case {
    int32_t srcN, dstN, kind;
    double softness;
  } cases[] = {{1080, 720, 3, 1.0}, {576, 1080, 3, 1.0},  {1080, 576, 0, 1.0}, {720, 1080, 0, 0.8},
               {1080, 720, 1, 1.0}, {1080, 1080, 2, 1.0}, {480, 486, 3, 1.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcN << " -> " << c.dstN << " kind " << c.kind);
    const Plane src = Smooth(40, c.srcN);
    Plane dst(40, c.dstN, 0xEE);
    ResizeWeightsCache cache;
    ASSERT_EQ(ResizeVertical(&cache, src.data.data(), dst.data.data(), c.srcN, c.dstN, 40, 40, 40, c.softness,
                             static_cast<uint32_t>(c.kind)),
              S_OK);
    // The 8-bit weights are within half a step of 255 times the real ones and
    // the blend rounds to nearest: within one of the brute force.
    double worst = 0;
    for (int32_t r = 0; r < c.dstN; ++r)
      for (int32_t x = 0; x < 40; x += 3)
        worst = std::max(worst, std::fabs(dst.At(x, r) - BruteForceRow(src, x, r, c.dstN, c.kind, c.softness)));
    EXPECT_LE(worst, 1.0 + 1e-9);
  }
}

// Even rows 50, odd rows 200: kind 0 keeps each field; kinds 1 and 2 spread one field.
TEST(ResizeVertical, FieldCodedPlane) {
  for (int32_t dstN : {1080, 720, 1620}) {
    Plane src(40, 1080);
    for (int32_t r = 0; r < 1080; ++r) std::fill(src.Row(r), src.Row(r) + 40, r % 2 ? 200 : 50);
    for (uint32_t kind = 0; kind < 3; ++kind) {
      Plane dst(40, dstN, 0xEE);
      ResizeWeightsCache cache;
      ASSERT_EQ(ResizeVertical(&cache, src.data.data(), dst.data.data(), 1080, dstN, 40, 40, 40, 1.0, kind), S_OK);
      for (int32_t r = 0; r < dstN; ++r) {
        const int v = kind == 0 ? (r % 2 ? 200 : 50) : kind == 1 ? 50 : 200;
        for (int32_t x = 0; x < 40; ++x) {
          const int got = dst.At(x, r);
          ASSERT_EQ(got, v) << "kind " << kind << " row " << r << " col " << x;
        }
      }
    }
  }
}

// Nearest-row weights of one field at equal height put every target row
// exactly between two field rows: each row takes its nearest field row.
TEST(ResizeVertical, RowsWithoutWeightTakeTheirNearestFieldRow) {
  Plane src(16, 20);
  for (int32_t r = 0; r < 20; ++r) std::fill(src.Row(r), src.Row(r) + 16, static_cast<uint8_t>(10 + r * 10));
  Plane dst(16, 20, 0xEE);
  ResizeWeightsCache cache;
  ASSERT_EQ(ResizeVertical(&cache, src.data.data(), dst.data.data(), 20, 20, 16, 16, 16, -1.0, 1), S_OK);
  for (int32_t r = 0; r < 20; ++r) {
    const int32_t nearest = std::min(r % 2 ? r + 1 : r, 18);
    const int got = dst.At(5, r);
    EXPECT_TRUE(got == src.At(5, nearest) || got == src.At(5, r - 1 < 0 ? 0 : r - 1)) << r << " " << got;
    EXPECT_NE(got, r >= 2 ? src.At(5, 0) : -1) << "row " << r << " copied the top row";
  }
}

TEST(BuildVerticalWeights, KeyRefusalsAndSums) {
  ResizeWeightsCache cache;
  {
    CriticalSectionLock lock(cache.lock);
    EXPECT_EQ(BuildVerticalWeights(&cache, 0, 10, 3, 4, 1.0), E_INVALIDARG);
    EXPECT_EQ(BuildVerticalWeights(&cache, 1080, 720, 3, 5, 1.0), S_OK);
    EXPECT_EQ(BuildVerticalWeights(&cache, 1080, 720, 3, 5, 1.0), S_FALSE);
  }
  const WeightTable& t = cache.tables[0];
  for (int32_t r = 0; r < t.rows; ++r) {
    int32_t sum = 0;
    for (int32_t k = 0; k < t.taps; ++k) sum += t.weights[static_cast<size_t>(r) * t.taps + k];
    ASSERT_EQ(sum, 255) << r;
    ASSERT_GE(t.tapCounts[r], 1);
  }
  // A progressive plane resized to its own height: every row its own row.
  {
    CriticalSectionLock lock(cache.lock);
    EXPECT_EQ(BuildVerticalWeights(&cache, 10, 10, 3, 1, 0.75), S_OK);
  }
  for (int32_t r = 0; r < 10; ++r) {
    EXPECT_EQ(cache.tables[0].tapCounts[r], 1);
    EXPECT_EQ(cache.tables[0].rowIndices[r], r);
    EXPECT_EQ(cache.tables[0].weights[r], 255);
  }
  ResizeWeightsCacheReset(&cache);
  EXPECT_EQ(cache.sourceRows, 0);
  EXPECT_EQ(cache.tables[0].rows, 0);
}

TEST(ResizeVideoImage, AllocationFailureLeavesTheKeyUnset) {
  ResizeLane lane;
  const Plane src = Smooth(64, 90);
  Plane dst(48, 60);
  const PlaneGeometry sg = src.Geometry(), dg = dst.Geometry();
  const ResizeSettings settings{2, 1.0, 0, 0};
  InjectConvertAllocationFailures(1);
  EXPECT_EQ(ResizeVideoImageGuarded(&lane, src.data.data(), dst.data.data(), &sg, &dg, false, &settings),
            E_OUTOFMEMORY);
  EXPECT_EQ(lane.cache.sourceRows, 0);
  EXPECT_EQ(ResizeVideoImageGuarded(&lane, src.data.data(), dst.data.data(), &sg, &dg, false, &settings), S_OK);
  EXPECT_EQ(lane.cache.sourceRows, 90);
}

TEST(ResizeVideoImage, StagesAndEdgeCases) {
  ResizeLane lane;
  // Equal sizes, interlaced, no flags, no filter: a plain copy.
  const Plane src = Smooth(20, 8);
  Plane copy(20, 8);
  const PlaneGeometry g = src.Geometry();
  EXPECT_EQ(ResizeVideoImage(&lane, src.data.data(), copy.data.data(), &g, &g, true, nullptr), S_OK);
  EXPECT_TRUE(std::equal(src.data.begin(), src.data.begin() + 160, copy.data.begin()));
  // Not interlaced: the vertical pass reproduces every row, the bottom one included.
  Plane same(20, 8);
  EXPECT_EQ(ResizeVideoImage(&lane, src.data.data(), same.data.data(), &g, &g, false, nullptr), S_OK);
  EXPECT_TRUE(std::equal(src.data.begin(), src.data.begin() + 160, same.data.begin()));

  // A bottom-up RGB32 picture into a top-down one of the same size: the rows turn.
  std::vector<uint8_t> up(4 * 4 * 3), down(4 * 4 * 3, 0);
  for (size_t i = 0; i < up.size(); ++i) up[i] = static_cast<uint8_t>(i);
  const PlaneGeometry bu{eZTCC_RGB32, 4, 3, 4}, td{eZTCC_RGB32, 4, -3, 4};
  EXPECT_EQ(ResizeVideoImage(&lane, up.data(), down.data(), &bu, &td, false, nullptr), S_OK);
  EXPECT_TRUE(std::equal(up.begin(), up.begin() + 16, down.begin() + 32));

  // Shift flags: 32 copies row 1 over row 0; 64 the row above over the last.
  Plane shifted(20, 8);
  ResizeSettings s{2, 1.0, 32, 0};
  EXPECT_EQ(ResizeVideoImage(&lane, src.data.data(), shifted.data.data(), &g, &g, true, &s), S_OK);
  EXPECT_TRUE(std::equal(shifted.Row(0), shifted.Row(0) + 20, shifted.Row(1)));
  s.nFieldFlags = 64;
  EXPECT_EQ(ResizeVideoImage(&lane, src.data.data(), shifted.data.data(), &g, &g, true, &s), S_OK);
  EXPECT_TRUE(std::equal(shifted.Row(7), shifted.Row(7) + 20, shifted.Row(6)));

  // Area average with a wider target: the primitive refuses, its status comes back.
  Plane wide(40, 8);
  const PlaneGeometry wg = wide.Geometry();
  s = {8, 1.0, 0, 0};
  EXPECT_LT(ResizeVideoImage(&lane, src.data.data(), wide.data.data(), &g, &wg, true, &s), 0);

  // Blur -50 after a vertical pass: the horizontal kernel (2, 2, 2) / 6.
  Plane stripes(12, 6), blurred(12, 6, 0xEE);
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t x = 0; x < 12; ++x) stripes.Row(r)[x] = x % 3 == 0 ? 120 : 30;
  const PlaneGeometry sg = stripes.Geometry();
  s = {2, 1.0, 0, -50};
  EXPECT_EQ(ResizeVideoImage(&lane, stripes.data.data(), blurred.data.data(), &sg, &sg, false, &s), S_OK);
  EXPECT_EQ(blurred.At(4, 3), (2 * 120 + 2 * 30 + 2 * 30) / 6);
  EXPECT_EQ(blurred.At(0, 3), 120);  // the border column keeps the vertical pass's value
  EXPECT_EQ(blurred.At(11, 3), 30);
  // A 3 x 3 sharpen of an interlaced plane keeps the first and last row of each field.
  Plane field(12, 8), sharp(12, 8, 0xEE);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t x = 0; x < 12; ++x) field.Row(r)[x] = static_cast<uint8_t>(60 + r * 5 + x);
  const PlaneGeometry fg = field.Geometry();
  s = {2, 1.0, 0, 20};
  EXPECT_EQ(ResizeVideoImage(&lane, field.data.data(), sharp.data.data(), &fg, &fg, true, &s), S_OK);
  for (int32_t r : {0, 1, 6, 7}) EXPECT_TRUE(std::equal(field.Row(r), field.Row(r) + 12, sharp.Row(r))) << r;

  // Null and mismatched arguments.
  const PlaneGeometry rgb24{eZTCC_RGB24, 20, 8, 20}, uyvy{eZTCC_UYVY, 20, 8, 20};
  EXPECT_EQ(ResizeVideoImage(&lane, nullptr, copy.data.data(), &g, &g, true, nullptr), E_POINTER);
  EXPECT_EQ(ResizeVideoImage(&lane, src.data.data(), copy.data.data(), &g, &rgb24, true, nullptr), E_INVALIDARG);
  EXPECT_EQ(ResizeVideoImage(&lane, src.data.data(), copy.data.data(), &uyvy, &uyvy, true, nullptr), E_INVALIDARG);
  const PlaneGeometry empty{eZTCC_RGB8, 20, 0, 20};
  EXPECT_EQ(ResizeVideoImage(&lane, src.data.data(), copy.data.data(), &g, &empty, true, nullptr), E_INVALIDARG);
}

// The weighted mean of the source bytes, the weights taken as w / 255,
// rounded to nearest and clamped to 255 (no ties: S / 255 never ends in .5).
uint8_t WeightedMean(uint64_t sum) { return static_cast<uint8_t>(std::min<long>(std::lround(sum / 255.0), 255)); }

// Weights that sum to 255 keep a flat area flat, every value, every tap
// count, every byte of rows around the 16-byte blocks; one tap copies.
TEST(BlendRows, FlatAreasStayFlat) {
  constexpr int32_t kMaxTaps = 20, kStep = 40;
  std::vector<uint8_t> rows(kMaxTaps * kStep);
  int32_t idx[kMaxTaps];
  for (int32_t t = 0; t < kMaxTaps; ++t) idx[t] = kMaxTaps - 1 - t;
  for (int32_t n = 1; n <= kMaxTaps; ++n) {
    // Uneven weights summing to 255: the remainder on the last tap.
    uint8_t w[kMaxTaps];
    int32_t left = 255;
    for (int32_t t = 0; t < n; ++t) {
      w[t] = static_cast<uint8_t>(t + 1 == n ? left : std::min(left, 7 + (t * 37) % (255 / n + 1)));
      left -= w[t];
    }
    for (int32_t v = 0; v <= 255; ++v) {
      std::fill(rows.begin(), rows.end(), static_cast<uint8_t>(v));
      for (int32_t bytes : {1, 15, 16, 17, 33, 39}) {
        std::vector<uint8_t> out(bytes + 1, 0x3c);
        BlendRows(n, out.data(), rows.data(), idx, bytes, w, kStep);
        for (int32_t x = 0; x < bytes; ++x) ASSERT_EQ(out[x], v) << "taps " << n << " bytes " << bytes << " x " << x;
        ASSERT_EQ(out[bytes], 0x3c);
      }
    }
  }
  // Row 0 of a no-weight row is copied.
  std::vector<uint8_t> out(20, 0);
  rows[5] = 7;
  const uint8_t none[1] = {0};
  const int32_t first[1] = {0};
  BlendRows(0, out.data(), rows.data(), first, 20, none, 20);
  EXPECT_EQ(out[5], 7);
}

// Two- and three-tap blends against the weighted mean, sample by sample:
// every row length around the 16-byte blocks, weights whose sum passes 255
// (the clamp) and the extremes of both.
TEST(BlendRows, TwoAndThreeTapsGiveTheWeightedMean) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  const uint8_t weights[][3] = {{0, 0, 0},     {255, 255, 255}, {128, 127, 0}, {85, 85, 85},
                                {200, 40, 15}, {1, 0, 254},     {0, 255, 0},   {128, 128, 128}};
  for (int32_t n = 0; n <= 70; ++n) {
    std::vector<uint8_t> a(n + 1), b(n + 1), c(n + 1);
    for (int32_t x = 0; x <= n; ++x) {
      a[x] = next();
      b[x] = next();
      c[x] = next();
    }
    if (n > 2) a[1] = b[1] = c[1] = 255;
    for (const auto& w : weights) {
      SCOPED_TRACE(testing::Message() << "length " << n << " weights " << int(w[0]) << " " << int(w[1]) << " "
                                      << int(w[2]));
      std::vector<uint8_t> two(n + 1, 0x3c), three(n + 1, 0x3c);
      BlendRows2(two.data(), a.data(), b.data(), n, w[0], w[1]);
      BlendRows3(three.data(), a.data(), b.data(), c.data(), n, w[0], w[1], w[2]);
      for (int32_t x = 0; x < n; ++x) {
        ASSERT_EQ(two[x], WeightedMean(a[x] * w[0] + b[x] * w[1])) << "x " << x;
        ASSERT_EQ(three[x], WeightedMean(a[x] * w[0] + b[x] * w[1] + c[x] * w[2])) << "x " << x;
      }
      EXPECT_EQ(two[n], 0x3c);  // nothing past the row
      EXPECT_EQ(three[n], 0x3c);
    }
  }
}

// Four taps and more against the weighted mean: blocks and tail alike; tap
// counts past any unrolled or held count, rows in any order, weights small
// and large (sums far past 255 x 255 give 255).
TEST(BlendRows, ManyTapsGiveTheWeightedMean) {
  uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  constexpr int32_t kRows = 24, kStep = 53, kBytes = 50;  // three blocks and a tail of 2
  std::vector<uint8_t> src(kRows * kStep);
  for (auto& v : src) v = next();
  for (int32_t n = 4; n <= 20; ++n) {
    for (int32_t round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << "taps " << n << " round " << round);
      int32_t idx[20];
      uint8_t w[20];
      for (int32_t t = 0; t < n; ++t) {
        idx[t] = next() % kRows;
        w[t] = round == 0 ? static_cast<uint8_t>(next() % (255 / n + 1)) : round == 1 ? next() : 255;
      }
      std::vector<uint8_t> out(kBytes + 1, 0x5a);
      BlendRows(n, out.data(), src.data(), idx, kBytes, w, kStep);
      for (int32_t x = 0; x < kBytes; ++x) {
        uint64_t sum = 0;
        for (int32_t t = 0; t < n; ++t) sum += src[idx[t] * kStep + x] * w[t];
        ASSERT_EQ(out[x], WeightedMean(sum)) << "x " << x;
      }
      EXPECT_EQ(out[kBytes], 0x5a);
    }
  }
}

// The lane's field-slicing switch (off in the system) gives the same planes;
// with an odd row count the first field's extra row is written too.
TEST(ResizeVideoImageThreaded, FieldSlicingMatchesOneThread) {
  for (int32_t rows : {60, 61}) {
    const Plane src = Smooth(90, rows);  // values 40 to 207: no 0xEE
    Plane one(60, rows, 0xEE), two(60, rows, 0xEE);
    const PlaneGeometry sg = src.Geometry(), dg = one.Geometry();
    for (int32_t mode : {5, 8, 16}) {
      ResizeLane plain, sliced;
      sliced.bFieldSlicing = true;
      const ResizeSettings s{mode, 1.0, 0, 0};
      ASSERT_EQ(ResizeVideoImage(&plain, src.data.data(), one.data.data(), &sg, &dg, true, &s), S_OK);
      ASSERT_EQ(ResizeVideoImage(&sliced, src.data.data(), two.data.data(), &sg, &dg, true, &s), S_OK);
      EXPECT_EQ(one.data, two.data) << mode << " " << rows;
      EXPECT_EQ(std::count(one.data.begin(), one.data.begin() + 60 * rows, 0xEE), 0) << mode << " " << rows;
      EXPECT_TRUE(sliced.pool.HasWorkers());
    }
  }
}

// The context's two workers resize luma on lane 0 and both chroma planes on lane 1.
TEST(ResizeVideoImageThreaded, PlaneResizeJobOnTheContextPool) {
  ResizeContext context;
  Plane y = Smooth(64, 36), u = Smooth(32, 36), v = Smooth(32, 36);
  Plane ty(96, 54), tu(48, 54), tv(48, 54);
  const uint8_t* const sources[3] = {y.data.data(), u.data.data(), v.data.data()};
  uint8_t* const targets[3] = {ty.data.data(), tu.data.data(), tv.data.data()};
  const ImageSize sizes[3] = {{64, 36}, {32, 36}, {32, 36}}, tsizes[3] = {{96, 54}, {48, 54}, {48, 54}};
  const int32_t steps[3] = {64, 32, 32}, tsteps[3] = {96, 48, 48};
  PlaneResizeJob job{sources, targets, sizes, steps, tsizes, tsteps, 0, {2, 1.0, 0, 10}};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(context.pool.CreateSlicePool(SliceWorkerKind::PlaneResize, &job, false, 2, 4), S_OK);
  ResizeLane l0, l1;
  Plane ey(96, 54), eu(48, 54), ev(48, 54);
  const PlaneGeometry gy = y.Geometry(), gu = u.Geometry(), gty = ey.Geometry(), gtu = eu.Geometry();
  const ResizeSettings luma{2, 1.0, 0, 10}, chroma{2, 0.5, 0, 0};
  ResizeVideoImage(&l0, y.data.data(), ey.data.data(), &gy, &gty, false, &luma);
  ResizeVideoImage(&l1, u.data.data(), eu.data.data(), &gu, &gtu, false, &chroma);
  ResizeVideoImage(&l1, v.data.data(), ev.data.data(), &gu, &gtu, false, &chroma);
  EXPECT_EQ(ty.data, ey.data);
  EXPECT_EQ(tu.data, eu.data);
  EXPECT_EQ(tv.data, ev.data);
  context.Reset();
  EXPECT_FALSE(context.pool.HasWorkers());
  EXPECT_EQ(context.lanes[0].cache.sourceRows, 0);
}

}  // namespace
