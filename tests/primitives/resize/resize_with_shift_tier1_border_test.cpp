// The tier-1 border strips of float samples against the worked formulas of
// their orders of addition, bit for bit: the top band of the packed
// Lanczos-3 strips, tap row 1 of its right band (order A) beside the other
// rows (order B), the bottom rows of the cubic strips, and the innermost
// left band of the one-plane Lanczos-3 strips.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "primitives/tiers/resize/resize_with_shift_tiers.h"

namespace {

constexpr int32_t kW = 9, kH = 9;

struct Source {
  explicit Source(int32_t channels) : channels(channels), samples(static_cast<size_t>(kW) * kH * channels) {
    std::mt19937 rng(channels * 77);
    for (float& v : samples) v = std::uniform_real_distribution<float>(-3.0f, 300.0f)(rng);
  }
  float At(int32_t row, int32_t col, int32_t c) const { return samples[(row * kW + col) * channels + c]; }
  int32_t Step() const { return kW * channels; }
  int32_t channels;
  std::vector<float> samples;
};

std::vector<float> RandomWeights(int n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<float> w(n);
  for (float& v : w) v = std::uniform_real_distribution<float>(-0.2f, 0.9f)(rng);
  return w;
}

}  // namespace

TEST(ResizeWithShiftTier1Border, PackedLanczos3TopBandAddsInOrdersBAndA) {
  const Source s(4);
  const std::vector<float> cw = RandomWeights(6, 1), rw = RandomWeights(6, 2);
  const int32_t ix = 3;
  const int32_t rowOffsets[1] = {0};
  const int32_t colOffsets[1] = {ix * 4};
  float out[4] = {};
  // One pixel of top band 1 (centre row -1).
  ResizeBorderLanczos3PackedF32_T1(s.samples.data(), out, s.Step(), 4, kW, kH, 1, 1, rowOffsets, colOffsets, cw.data(),
                                   rw.data(), 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 4);
  for (int c = 0; c < 4; ++c) {
    auto h = [&](int row) {
      float a[6];
      for (int k = 0; k < 6; ++k) a[k] = s.At(row, ix - 2 + k, c);
      return ((((a[5] * cw[5] + a[4] * cw[4]) + a[3] * cw[3]) + a[2] * cw[2]) + a[1] * cw[1]) + a[0] * cw[0];
    };
    const float merged = ((rw[0] + rw[1]) + rw[2]) + rw[3];
    const float want = (h(2) * rw[5] + h(1) * rw[4]) + h(0) * merged;
    EXPECT_EQ(out[c], want) << "channel " << c;
  }
}

TEST(ResizeWithShiftTier1Border, PackedLanczos3RightBandTapRowOneInOrderA) {
  const Source s(4);
  const std::vector<float> cw = RandomWeights(6, 3), rw = RandomWeights(6, 4);
  const int32_t iy = 4;
  const int32_t rowOffsets[1] = {iy * s.Step()};
  const int32_t colOffsets[1] = {0};
  float out[4] = {};
  // One pixel of right band 1 (centre column W - 3) in a middle row.
  ResizeBorderLanczos3PackedF32_T1(s.samples.data(), out, s.Step(), 4, kW, kH, 1, 1, rowOffsets, colOffsets, cw.data(),
                                   rw.data(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 4);
  for (int c = 0; c < 4; ++c) {
    float r[6];
    for (int k = 0; k < 6; ++k) {
      auto a = [&](int col) { return s.At(iy - 2 + k, col, c); };
      const float last = cw[4] + cw[5];
      if (k == 1)
        r[k] = (((a(kW - 4) * cw[1] + a(kW - 3) * cw[2]) + a(kW - 2) * cw[3]) + a(kW - 1) * last) + a(kW - 5) * cw[0];
      else
        r[k] = (((a(kW - 1) * last + a(kW - 2) * cw[3]) + a(kW - 3) * cw[2]) + a(kW - 4) * cw[1]) + a(kW - 5) * cw[0];
    }
    const float want = ((((r[1] * rw[1] + r[2] * rw[2]) + r[3] * rw[3]) + r[5] * rw[5]) + r[4] * rw[4]) + r[0] * rw[0];
    EXPECT_EQ(out[c], want) << "channel " << c;
  }
}

TEST(ResizeWithShiftTier1Border, CubicBottomRowsKeepEveryTapAndAddRowOneUpwards) {
  for (int32_t channels : {1, 4}) {
    const Source s(channels);
    const std::vector<float> cw = RandomWeights(4, 5), rw = RandomWeights(4, 6);
    const int32_t ix = 4;
    const int32_t rowOffsets[1] = {(kH - 2) * s.Step()};
    const int32_t colOffsets[1] = {ix * channels};
    float out[4] = {};
    // One bottom row with centre H - 2: rows H - 3, H - 2, H - 1, H - 1.
    if (channels == 1)
      ResizeBorderCubicPlaneF32_T1(s.samples.data(), out, s.Step(), 1, kW, kH, 1, 1, rowOffsets, colOffsets, rw.data(),
                                   cw.data(), 0, 0, 0, 0, 0, 1, 0, 0);
    else
      ResizeBorderCubicPackedF32_T1(s.samples.data(), out, s.Step(), 4, kW, kH, 1, 1, rowOffsets, colOffsets, rw.data(),
                                    cw.data(), 0, 0, 0, 0, 0, 1, 0, 0, 4, 4);
    const int32_t rows[4] = {kH - 3, kH - 2, kH - 1, kH - 1};
    for (int c = 0; c < channels; ++c) {
      float r[4];
      for (int k = 0; k < 4; ++k) {
        float a[4];
        for (int j = 0; j < 4; ++j) a[j] = s.At(rows[k], ix - 1 + j, c);
        r[k] = k == 1 ? ((a[1] * cw[1] + a[2] * cw[2]) + a[3] * cw[3]) + a[0] * cw[0]
                      : ((a[3] * cw[3] + a[2] * cw[2]) + a[1] * cw[1]) + a[0] * cw[0];
      }
      const float want = ((r[1] * rw[1] + r[2] * rw[2]) + r[3] * rw[3]) + r[0] * rw[0];
      EXPECT_EQ(out[c], want) << "channels " << channels << " channel " << c;
    }
  }
}

TEST(ResizeWithShiftTier1Border, PlaneLanczos3InnermostLeftBandAddsFromTapZero) {
  const Source s(1);
  const std::vector<float> cw = RandomWeights(6, 7), rw = RandomWeights(6, 8);
  const int32_t iy = 4;
  const int32_t rowOffsets[1] = {iy * s.Step()};
  const int32_t colOffsets[1] = {0};
  float out[1] = {};
  // Left band 3 (centre column 1): columns 0 (cw0 + cw1), 1 .. 4.
  ResizeBorderLanczos3PlaneF32_T1(s.samples.data(), out, s.Step(), 1, kW, kH, 1, 1, rowOffsets, colOffsets, cw.data(),
                                  rw.data(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0);
  float r[6];
  for (int k = 0; k < 6; ++k) {
    auto a = [&](int col) { return s.At(iy - 2 + k, col, 0); };
    r[k] = (((a(0) * (cw[0] + cw[1]) + a(1) * cw[2]) + a(2) * cw[3]) + a(3) * cw[4]) + a(4) * cw[5];
  }
  const float want = ((((r[0] * rw[0] + r[1] * rw[1]) + r[2] * rw[2]) + r[3] * rw[3]) + r[4] * rw[4]) + r[5] * rw[5];
  EXPECT_EQ(out[0], want);

  // A middle band (centre column 0) takes order A down the rows.
  float mid[1] = {};
  ResizeBorderLanczos3PlaneF32_T1(s.samples.data(), mid, s.Step(), 1, kW, kH, 1, 1, rowOffsets, colOffsets, cw.data(),
                                  rw.data(), 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  for (int k = 0; k < 6; ++k) {
    auto a = [&](int col) { return s.At(iy - 2 + k, col, 0); };
    r[k] = ((a(0) * ((cw[0] + cw[1]) + cw[2]) + a(1) * cw[3]) + a(2) * cw[4]) + a(3) * cw[5];
  }
  const float wantA = ((((r[1] * rw[1] + r[2] * rw[2]) + r[3] * rw[3]) + r[5] * rw[5]) + r[4] * rw[4]) + r[0] * rw[0];
  EXPECT_EQ(mid[0], wantA);
}

// Integer members store trunc(sum + 0.5000001), saturated; the signed ones
// round halves away from zero.
TEST(ResizeWithShiftTier1Border, IntegerStoresOfTheSum) {
  // One top-band pixel whose taps all read one sample, weight 1 on it.
  auto run8 = [](uint8_t v, float weight) {
    const std::vector<uint8_t> src(kW * kH, v);
    const float w[6] = {0, 0, weight, 0, 0, 0};
    const float one[6] = {0, 0, 1, 0, 0, 0};
    const int32_t rowOffsets[1] = {0}, colOffsets[1] = {4};
    uint8_t out = 0;
    ResizeBorderLanczos3PlaneU8_T1(src.data(), &out, kW, 1, kW, kH, 1, 1, rowOffsets, colOffsets, w, one, 1, 0, 0, 0, 1,
                                   0, 0, 0, 1, 0, 0, 0);
    return out;
  };
  EXPECT_EQ(run8(1, 0.4999999f), 1);
  EXPECT_EQ(run8(1, 0.4999998f), 0);
  EXPECT_EQ(run8(255, 1.2f), 255);
  EXPECT_EQ(run8(200, -0.01f), 0);
  auto run16 = [](int16_t v, float weight) {
    const std::vector<int16_t> src(kW * kH, v);
    const float w[6] = {0, 0, weight, 0, 0, 0};
    const float one[6] = {0, 0, 1, 0, 0, 0};
    const int32_t rowOffsets[1] = {0}, colOffsets[1] = {4};
    int16_t out = 0;
    ResizeBorderLanczos3PlaneS16_T1(src.data(), &out, kW, 1, kW, kH, 1, 1, rowOffsets, colOffsets, w, one, 1, 0, 0, 0,
                                    1, 0, 0, 0, 1, 0, 0, 0);
    return out;
  };
  EXPECT_EQ(run16(-5, 0.5f), -3);
  EXPECT_EQ(run16(5, 0.5f), 3);
  EXPECT_EQ(run16(-1, 0.4f), 0);
  EXPECT_EQ(run16(-1, 0.6f), -1);
  EXPECT_EQ(run16(30000, 1.5f), 32767);
  EXPECT_EQ(run16(-30000, 1.5f), -32768);
}

namespace {

// The one-plane strips filter four neighbouring pixels at a time (columns of
// a top or bottom row, rows of a left or right strip) and the rest one by
// one. Each pixel's result depends on its own entries of the tables only, so
// a call over the whole strip must give every pixel what a call on that pixel
// alone gives.
template <typename T>
struct PlaneStrips {
  static constexpr int32_t kSrcW = 20, kSrcH = 16;
  std::vector<T> src = std::vector<T>(static_cast<size_t>(kSrcW) * kSrcH);
  std::vector<float> rowWeights, colWeights;
  std::vector<int32_t> rowOffsets, colOffsets;

  PlaneStrips(int taps, int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 rng(seed);
    for (T& v : src) {
      if constexpr (std::is_same_v<T, float>)
        v = std::uniform_real_distribution<float>(-3.0f, 300.0f)(rng);
      else
        v = static_cast<T>(rng());
    }
    rowWeights = RandomWeights(taps * height, seed + 1);
    colWeights = RandomWeights(taps * width, seed + 2);
    // Rows and columns whose taps lie inside the source wherever the
    // strip takes them as they are.
    for (int32_t y = 0; y < height; ++y) rowOffsets.push_back(static_cast<int32_t>(3 + rng() % (kSrcH - 7)) * kSrcW);
    for (int32_t x = 0; x < width; ++x) colOffsets.push_back(static_cast<int32_t>(3 + rng() % (kSrcW - 7)));
  }
};

// counts: outer, mid and full, each as top, bottom, left, right (the cubic
// kernels take no mid counts).
template <typename T>
void RunPlaneStrips(bool lanczos, const PlaneStrips<T>& s, T* dst, int32_t dstStep, int32_t width, int32_t height,
                    int32_t row, int32_t col, const int32_t* c) {
  const int taps = lanczos ? 6 : 4;
  const int32_t* ro = s.rowOffsets.data() + row;
  const int32_t* co = s.colOffsets.data() + col;
  const float* rw = s.rowWeights.data() + taps * row;
  const float* cw = s.colWeights.data() + taps * col;
  const int32_t W = s.kSrcW, H = s.kSrcH;
  if constexpr (std::is_same_v<T, float>) {
    if (lanczos)
      ResizeBorderLanczos3PlaneF32_T1(s.src.data(), dst, W, dstStep, W, H, width, height, ro, co, cw, rw, c[0], c[1],
                                      c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]);
    else
      ResizeBorderCubicPlaneF32_T1(s.src.data(), dst, W, dstStep, W, H, width, height, ro, co, rw, cw, c[0], c[1], c[2],
                                   c[3], c[8], c[9], c[10], c[11]);
  } else {
    if (lanczos)
      ResizeBorderLanczos3PlaneU8_T1(s.src.data(), dst, W, dstStep, W, H, width, height, ro, co, cw, rw, c[0], c[1],
                                     c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]);
    else
      ResizeBorderCubicPlaneU8_T1(s.src.data(), dst, W, dstStep, W, H, width, height, ro, co, rw, cw, c[0], c[1], c[2],
                                  c[3], c[8], c[9], c[10], c[11]);
  }
}

template <typename T>
void CheckPlaneStripsPixelByPixel() {
  for (bool lanczos : {false, true})
    for (int32_t extent : {1, 4, 7, 9, 13}) {
      // Top and bottom strips over `extent` columns: the top takes 3
      // rows, the bottom 3; no left or right strip.
      {
        const int32_t width = extent, height = 6;
        const int32_t counts[12] = {1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0};
        const PlaneStrips<T> s(lanczos ? 6 : 4, width, height, 31u + static_cast<uint32_t>(extent));
        std::vector<T> whole(static_cast<size_t>(width) * height, T(7));
        RunPlaneStrips(lanczos, s, whole.data(), width, width, height, 0, 0, counts);
        for (int32_t x = 0; x < width; ++x) {
          std::vector<T> one(height, T(7));
          RunPlaneStrips(lanczos, s, one.data(), 1, 1, height, 0, x, counts);
          for (int32_t y = 0; y < height; ++y)
            ASSERT_EQ(whole[static_cast<size_t>(y) * width + x], one[y])
                << (lanczos ? "Lanczos-3" : "cubic") << " top/bottom, width " << width << " pixel " << x << ", " << y;
        }
      }
      // Left and right strips over `extent` rows: 3 columns each side,
      // two inner columns left alone; no top or bottom strip.
      {
        const int32_t width = 8, height = extent;
        const int32_t counts[12] = {0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3};
        const PlaneStrips<T> s(lanczos ? 6 : 4, width, height, 57u + static_cast<uint32_t>(extent));
        std::vector<T> whole(static_cast<size_t>(width) * height, T(7));
        RunPlaneStrips(lanczos, s, whole.data(), width, width, height, 0, 0, counts);
        for (int32_t y = 0; y < height; ++y) {
          std::vector<T> one(width, T(7));
          RunPlaneStrips(lanczos, s, one.data(), width, width, 1, y, 0, counts);
          for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(whole[static_cast<size_t>(y) * width + x], one[x])
                << (lanczos ? "Lanczos-3" : "cubic") << " left/right, height " << height << " pixel " << x << ", " << y;
        }
      }
    }
}

}  // namespace

TEST(ResizeWithShiftTier1Border, PlaneStripsGiveEveryPixelItsOwnSum) {
  CheckPlaneStripsPixelByPixel<float>();
  CheckPlaneStripsPixelByPixel<uint8_t>();
}
