// The area-average downscale kernels of tiers 1 to 5 under the one driver:
// against tier 0 (exact on the integer path, within one elsewhere), tiers 2
// to 5 equal to each other everywhere and every tier equal on the integer
// path and path 1, the exact box mean, a scalar model of each tier's order
// of additions, and the kernels' own early returns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "box_reference.h"
#include "primitives/resize/area_average_downscale.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/tiers/resize_by_factor/resize_by_factor_tiers.h"
#include "resize_case.h"

namespace {

const DownscaleAreaAverageKernels* const kTiers[6] = {
    &DownscaleAreaAverageKernelsT0,  &DownscaleAreaAverageKernels_T1, &DownscaleAreaAverageKernels_T2,
    &DownscaleAreaAverageKernels_T3, &DownscaleAreaAverageKernels_T4, &DownscaleAreaAverageKernels_T5,
};

struct AreaCase {
  int32_t sampleType;
  ResizeLayout layout;
  ImageSize srcSize;
  ImageRect roi;
  ImageSize dstSize;
  double xFactor, yFactor;
  int32_t kind;  // 0 both reciprocals whole, 1 columns whole, 2 rows whole, 3 neither
};

// Sources up to 100 pixels wide, so eight-lane runs and their tails form.
AreaCase RandomCase(std::mt19937& rng, int i) {
  static const int32_t types[] = {SampleTypeU8, SampleTypeU16, SampleTypeF32};
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  AreaCase a;
  a.sampleType = types[i % 3];
  a.layout = kResizeLayouts[(i / 3) % 6];
  a.kind = (i / 18) % 4;
  a.srcSize = {pick(3, 100), pick(3, 40)};
  a.roi = {pick(0, a.srcSize.width / 3), pick(0, a.srcSize.height / 3), pick(1, 100), pick(1, 40)};
  const bool xWhole = a.kind == 0 || a.kind == 1, yWhole = a.kind == 0 || a.kind == 2;
  auto factor = [&](bool whole) {
    return whole ? 1.0 / pick(1, 12) : 1.0 / std::uniform_real_distribution<double>(1.05, 12.0)(rng);
  };
  a.xFactor = factor(xWhole);
  a.yFactor = factor(yWhole);
  a.dstSize = {pick(1, 40), pick(1, 20)};
  return a;
}

// The destination planes of one case run through `kernels` (source `seed`).
std::vector<std::vector<uint8_t>> RunCase(const AreaCase& a, const DownscaleAreaAverageKernels& kernels, uint32_t seed,
                                          PrimitiveStatus* status) {
  std::mt19937 rng(seed);
  ResizeCase c;
  c.sampleType = a.sampleType;
  c.layout = a.layout;
  c.srcSize = a.srcSize;
  c.srcRoi = a.roi;
  c.dstSize = a.dstSize;
  ResizeImages images(c, rng);
  const void* src = c.layout.planar ? static_cast<const void*>(images.srcPlanes.data()) : images.srcPlanes[0];
  void* dst = c.layout.planar ? static_cast<void*>(images.dstPlanes.data()) : images.dstPlanes[0];
  *status = RunResizeByFactorAreaAverageWith(
      kernels, src, a.srcSize.width, a.srcSize.height, images.src[0]->Step(), a.roi.x, a.roi.y, a.roi.width,
      a.roi.height, dst, images.dst[0]->Step(), a.dstSize.width, a.dstSize.height, a.xFactor, a.yFactor,
      a.layout.pixelStride, a.layout.channels, a.sampleType, a.layout.planar ? 1 : 0);
  std::vector<std::vector<uint8_t>> out;
  for (auto& plane : images.dst) out.push_back(plane->Bytes());
  return out;
}

double Element(const std::vector<uint8_t>& bytes, size_t i, int32_t sampleType) {
  if (sampleType == SampleTypeU8) return bytes[i];
  if (sampleType == SampleTypeU16) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + 2 * i, 2);
    return v;
  }
  float v;
  std::memcpy(&v, bytes.data() + 4 * i, 4);
  return v;
}

}  // namespace

TEST(AreaAverageDownscaleTiers, AgainstTierZeroAndEachOther) {
  std::mt19937 rng(2101);
  int ran = 0;
  for (int i = 0; i < 360; ++i) {
    const AreaCase a = RandomCase(rng, i);
    const uint32_t seed = static_cast<uint32_t>(rng());
    PrimitiveStatus status[6];
    std::vector<std::vector<uint8_t>> out[6];
    for (int t = 0; t < 6; ++t) out[t] = RunCase(a, *kTiers[t], seed, &status[t]);
    for (int t = 1; t < 6; ++t) ASSERT_EQ(status[t], status[0]) << "case " << i << " tier " << t;
    if (status[0] != StatusOk) continue;
    ++ran;
    // Tiers 2 to 5 are one arithmetic; on whole columns of integer
    // samples, and on path 1, tier 1 is too.
    for (int t = 3; t < 6; ++t) EXPECT_EQ(out[t], out[2]) << "case " << i << " tier " << t;
    if (a.kind == 1 || (a.kind == 0 && a.sampleType != SampleTypeF32)) {
      EXPECT_EQ(out[1], out[2]) << "case " << i;
    }
    for (int t = 1; t < 6; ++t) {
      const bool exact = a.kind == 0 && a.sampleType != SampleTypeF32;
      if (exact) {
        EXPECT_EQ(out[t], out[0]) << "case " << i << " tier " << t;
        continue;
      }
      const size_t size = a.sampleType == SampleTypeU8 ? 1 : a.sampleType == SampleTypeU16 ? 2 : 4;
      int failures = 0;
      for (size_t p = 0; p < out[0].size(); ++p)
        for (size_t k = 0; k < out[0][p].size() / size && failures < 3; ++k) {
          const double want = Element(out[0][p], k, a.sampleType);
          const double got = Element(out[t][p], k, a.sampleType);
          const double allowed = a.sampleType == SampleTypeF32 ? 1e-5 * (1 + std::fabs(want)) : 1.0;
          if (!(std::fabs(got - want) <= allowed)) {
            ADD_FAILURE() << "case " << i << " kind " << a.kind << " tier " << t << " element " << k << ": " << got
                          << " against " << want;
            ++failures;
          }
        }
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(ran, 250);
}

// 8-bit cut ratios whose shares are whole multiples of a power of two
// (1.5, 1.25, 2.5, ...): every addition is exact in any order, so every tier
// gives tier 0's bytes, on every layout and with the region's last row and
// column repeated past it.
TEST(AreaAverageDownscaleTiers, PowerOfTwoSharesEqualTierZero) {
  const double ratios[] = {1.5, 1.25, 1.125, 1.75, 2.5, 3.5, 2.0, 1.0 + 1.0 / 128};
  std::mt19937 rng(3303);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int ran = 0;
  for (int i = 0; i < 240; ++i) {
    AreaCase a;
    a.sampleType = SampleTypeU8;
    a.layout = kResizeLayouts[i % 6];
    const double rx = ratios[pick(0, 7)], ry = i % 3 == 0 ? rx : ratios[pick(0, 7)];
    ASSERT_EQ(1.0 / (1.0 / rx), rx);
    a.xFactor = 1.0 / rx;
    a.yFactor = 1.0 / ry;
    a.kind = 3;
    a.srcSize = {pick(3, 100), pick(3, 40)};
    a.roi = {pick(0, a.srcSize.width / 3), pick(0, a.srcSize.height / 3), pick(1, 100), pick(1, 40)};
    a.dstSize = {pick(1, 60), pick(1, 25)};
    const uint32_t seed = static_cast<uint32_t>(rng());
    PrimitiveStatus status[6];
    std::vector<std::vector<uint8_t>> out[6];
    for (int t = 0; t < 6; ++t) out[t] = RunCase(a, *kTiers[t], seed, &status[t]);
    for (int t = 1; t < 6; ++t) {
      ASSERT_EQ(status[t], status[0]) << "case " << i << " tier " << t;
      ASSERT_EQ(out[t], out[0]) << "case " << i << " tier " << t << " ratios " << rx << " x " << ry << " "
                                << a.layout.name;
    }
    ran += status[0] == StatusOk;
  }
  EXPECT_GT(ran, 150);
}

// Every tier stays within one of the exact box integral of 8- and 16-bit
// samples, and near it for floats.
TEST(AreaAverageDownscaleTiers, AgreeWithTheBoxMean) {
  std::mt19937 rng(2102);
  for (int t = 1; t < 6; ++t)
    for (int i = 0; i < 144; ++i) {
      const AreaCase a = RandomCase(rng, i);
      std::mt19937 images(static_cast<uint32_t>(rng()));
      ResizeCase c;
      c.sampleType = a.sampleType;
      c.layout = a.layout;
      c.srcSize = a.srcSize;
      c.srcRoi = a.roi;
      c.dstSize = a.dstSize;
      ResizeImages im(c, images);
      const void* src = c.layout.planar ? static_cast<const void*>(im.srcPlanes.data()) : im.srcPlanes[0];
      void* dst = c.layout.planar ? static_cast<void*>(im.dstPlanes.data()) : im.dstPlanes[0];
      if (RunResizeByFactorAreaAverageWith(
              *kTiers[t], src, a.srcSize.width, a.srcSize.height, im.src[0]->Step(), a.roi.x, a.roi.y, a.roi.width,
              a.roi.height, dst, im.dst[0]->Step(), a.dstSize.width, a.dstSize.height, a.xFactor, a.yFactor,
              a.layout.pixelStride, a.layout.channels, a.sampleType, a.layout.planar ? 1 : 0) != StatusOk)
        continue;
      const int32_t RW = std::min(a.roi.width, a.srcSize.width - a.roi.x);
      const int32_t RH = std::min(a.roi.height, a.srcSize.height - a.roi.y);
      int32_t NW = 0, NH = 0;
      ASSERT_EQ(ResizeByFactorResultSize(RW, a.xFactor, a.dstSize.width, &NW), StatusOk);
      ASSERT_EQ(ResizeByFactorResultSize(RH, a.yFactor, a.dstSize.height, &NH), StatusOk);
      const double ix = 1.0 / a.xFactor, iy = 1.0 / a.yFactor;
      const double tolerance = a.sampleType == SampleTypeF32 ? 4 * 0x1p-23 * (ix * iy + ix + iy + 4) : 1.0;
      const int32_t perPixel = c.layout.planar ? 1 : c.layout.pixelStride;
      int failures = 0;
      for (size_t p = 0; p < im.dst.size() && failures < 3; ++p)
        for (int32_t row = 0; row < NH && failures < 3; ++row)
          for (int32_t e = 0; e < NW * perPixel && failures < 3; ++e) {
            const int32_t ch = c.layout.planar ? static_cast<int32_t>(p) : e % perPixel;
            if (ch >= c.layout.channels) continue;
            const int32_t x = e / perPixel;
            auto sample = [&](int32_t r, int32_t col) { return im.Sample(c, a.roi.y + r, a.roi.x + col, ch); };
            const double mean = box_reference::BoxMean(sample, RW, RH, x * ix, (x + 1) * ix, row * iy, (row + 1) * iy);
            const double got = im.dst[p]->Get(row, e);
            if (!(std::fabs(got - mean) <= tolerance)) {
              ADD_FAILURE() << "tier " << t << " case " << i << " kind " << a.kind << " pixel (" << x << ", " << row
                            << ") channel " << ch << ": " << got << " against " << mean;
              ++failures;
            }
          }
      if (HasFailure()) return;
    }
}

namespace {

// The tiers' float arithmetic of one row with whole rows of ratio 1 (path 2,
// so the sums are the samples): block j's leading share, its run of whole
// columns in the tier's order, its trailing share; output float(s * scale).
std::vector<float> ModelRow(const std::vector<float>& e, double xRatio, int32_t width, int32_t tier, int32_t lanes) {
  const int32_t span = static_cast<int32_t>(e.size()) / lanes;
  auto at = [&](int64_t i, int32_t c) { return e[static_cast<size_t>(std::min<int64_t>(i, span - 1) * lanes + c)]; };
  auto weighted = [](float v, double w) { return static_cast<float>(static_cast<double>(v) * w); };
  auto run = [&](int64_t b, int32_t m, float r, int32_t c) {
    if (lanes == 1) {
      const int32_t group = tier == 1 ? 4 : 8;
      const int32_t p = static_cast<int32_t>((4 - b % 4) % 4);
      if (m < p + group) {
        for (int32_t i = 0; i < m; ++i) r = r + at(b + i, 0);
        return r;
      }
      for (int32_t i = 0; i < p; ++i) r = r + at(b + i, 0);
      float lane[8] = {r, 0, 0, 0, 0, 0, 0, 0};
      const int32_t groups = (m - p) / group;
      int64_t i = b + p;
      for (int32_t g = 0; g < groups; ++g)
        for (int32_t j = 0; j < group; ++j, ++i) lane[j] = lane[j] + at(i, 0);
      if (tier == 1) {
        r = (lane[0] + lane[2]) + (lane[1] + lane[3]);
      } else {
        float cj[4];
        for (int j = 0; j < 4; ++j) cj[j] = lane[j] + lane[j + 4];
        r = (cj[0] + cj[1]) + (cj[2] + cj[3]);
      }
      for (; i < b + m; ++i) r = r + at(i, 0);
      return r;
    }
    if (tier == 1 || m < 2) {
      for (int32_t i = 0; i < m; ++i) r = r + at(b + i, c);
      return r;
    }
    float A = r, B = 0.0f;
    for (int32_t i = 0; i + 1 < m; i += 2) {
      A = A + at(b + i, c);
      B = B + at(b + i + 1, c);
    }
    r = A + B;
    if (m % 2) r = r + at(b + m - 1, c);
    return r;
  };
  const int32_t bx = static_cast<int32_t>(std::floor(xRatio));
  const double fx = xRatio - bx;
  std::vector<float> out(static_cast<size_t>(width) * lanes);
  for (int32_t c = 0; c < lanes; ++c) {
    float s = run(0, bx, 0.0f, c);
    if (fx > 1e-7) s = s + weighted(at(bx, c), fx);
    out[c] = s;
    int64_t p = bx;
    double f = fx;
    for (int32_t k = 1; k < width; ++k) {
      const double a = 1.0 - f;
      const double t = xRatio - a;
      const int32_t n = static_cast<int32_t>(std::floor(t + 1e-7));
      f = t - n;
      float v = a > 1e-7 ? weighted(at(p, c), a) : 0.0f;
      v = run(p + 1, n, v, c);
      if (f > 1e-7) v = v + weighted(at(p + n + 1, c), f);
      p += n + 1;
      out[static_cast<size_t>(k) * lanes + c] = v;
    }
  }
  return out;
}

}  // namespace

// Float rows of one and four channels at fractional column ratios: each
// tier's bits are the model's, whose lane groupings tier 1 and tiers 2 to 5
// part on.
TEST(AreaAverageDownscaleTiers, FloatRunsFollowEachTiersOrder) {
  std::mt19937 rng(2103);
  int differing = 0;
  for (int32_t lanes : {1, 4})
    for (double xRatio : {8.5, 12.3, 23.75, 2.5, 92.99999999999999}) {
      const int32_t width = 5;
      const int32_t span = static_cast<int32_t>(std::trunc((width + 1) * xRatio)) + 1;
      std::vector<float> src(static_cast<size_t>(span) * lanes);
      for (float& v : src) v = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
      const double scale = 1.0 / xRatio;
      std::vector<float> model1 = ModelRow(src, xRatio, width, 1, lanes);
      for (float& v : model1) v = static_cast<float>(static_cast<double>(v) * scale);
      std::vector<float> model2 = ModelRow(src, xRatio, width, 2, lanes);
      for (float& v : model2) v = static_cast<float>(static_cast<double>(v) * scale);
      differing += model1 != model2;
      for (int t = 1; t < 6; ++t) {
        std::vector<float> dst(static_cast<size_t>(width) * lanes, -7.0f);
        const DownscaleAreaAverageFn kernel = lanes == 1 ? kTiers[t]->ch1[2] : kTiers[t]->ch4[2];
        ASSERT_EQ(kernel(src.data(), dst.data(), span * lanes * 4, width * lanes * 4, span, width, 1, xRatio, 1.0,
                         scale, AreaRatioVerticalWhole, 1),
                  StatusOk);
        EXPECT_EQ(dst, t == 1 ? model1 : model2) << "tier " << t << " ratio " << xRatio << " lanes " << lanes;
      }
    }
  EXPECT_GT(differing, 0);  // the two groupings do part somewhere
}

// A full-scale picture gives full scale in every tier and path (results
// saturate where float sums round a hair past the top).
TEST(AreaAverageDownscaleTiers, FullScaleStaysFullScale) {
  for (int t = 1; t < 6; ++t)
    for (double factor : {1.0 / 93, 0.4, 0.5, 1.0 / 7.3}) {
      std::vector<uint8_t> src(200 * 31 * 4, 255);
      std::vector<uint8_t> dst(80 * 4, 0);
      ASSERT_EQ(RunResizeByFactorAreaAverageWith(*kTiers[t], src.data(), 200, 31, 800, 0, 0, 200, 31, dst.data(), 320,
                                                 80, 1, factor, 1.0 / 31, 4, 4, SampleTypeU8, 0),
                StatusOk);
      const int32_t w = std::min(80, static_cast<int32_t>(200 * factor + 1e-7));
      for (int32_t i = 0; i < 4 * w; ++i)
        ASSERT_EQ(dst[static_cast<size_t>(i)], 255) << "tier " << t << " factor " << factor << " at " << i;
    }
  // 16-bit blocks: 300 x 300 samples sum past 2^32 on the integer path;
  // a column of 70000 rows is past what 32-bit column sums hold and takes
  // the float path, whose sum rounds near 2^32.
  const struct {
    int32_t w, h;
    double xFactor, yFactor;
  } tall[] = {{300, 300, 1.0 / 300, 1.0 / 300}, {1, 70000, 1.0, 1.0 / 70000}};
  for (const auto& c : tall)
    for (int t = 1; t < 6; ++t) {
      std::vector<uint16_t> src(static_cast<size_t>(c.w) * c.h, 65535);
      uint16_t out[2] = {0, 0x1234};
      ASSERT_EQ(RunResizeByFactorAreaAverageWith(*kTiers[t], src.data(), c.w, c.h, 2 * c.w, 0, 0, c.w, c.h, out, 2, 1,
                                                 1, c.xFactor, c.yFactor, 1, 1, SampleTypeU16, 0),
                StatusOk);
      EXPECT_EQ(out[0], 65535) << "tier " << t << ", " << c.w << " x " << c.h;
      EXPECT_EQ(out[1], 0x1234);
    }
}

// The kernels' own early returns: an unknown path, an empty sum row and no
// rows write nothing.
TEST(AreaAverageDownscaleTiers, EarlyReturnsWriteNothing) {
  std::vector<uint8_t> src(64, 9);
  for (int t = 1; t < 6; ++t) {
    std::vector<uint8_t> dst(64, 0x33);
    const DownscaleAreaAverageFn kernel = kTiers[t]->ch1[0];
    EXPECT_EQ(kernel(src.data(), dst.data(), 8, 8, 8, 4, 4, 2.0, 2.0, 0.25, 4, 8), StatusOk);
    EXPECT_EQ(kernel(src.data(), dst.data(), 8, 8, 0, 4, 4, 2.0, 2.0, 0.25, 0, 8), StatusNoMemory);
    EXPECT_EQ(kernel(src.data(), dst.data(), 8, 8, 8, 4, 0, 2.0, 2.0, 0.25, 3, 8), StatusOk);
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0x33)) << "tier " << t;
  }
}
