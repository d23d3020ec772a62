// Tier 4's row and box summers (tier 5 names the same code): integer row sums
// equal tier 0's exactly at every count and layout, float row sums equal
// tier 0's in the vector blocks and round once in the one-channel tail; the
// square box summers are the bodies tiers 2 and 3 run, with their exact
// scale, and the unequal ones are the shared members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "primitives/resize/kernels/resize_area_average_kernels.h"
#include "primitives/resize/kernels/resize_row_sums.h"
#include "primitives/tiers/resize/resize_with_shift_t3to5.h"
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/resize_with_shift_tiers_t2.h"

namespace {

template <typename Sum>
using RowFn = void (*)(const void*, int32_t, int32_t, int32_t, Sum*);
template <typename Sum>
using RowCh3Fn = void (*)(const void*, int32_t, int32_t, int32_t, Sum*, int32_t);

template <typename Sum>
struct Members {
  RowFn<Sum> ch1, ch4;
  RowCh3Fn<Sum> ch3;
};

// Every element of the sum row, written or not, plus guards after it.
template <typename Sum>
void CompareLayouts(const std::vector<uint8_t>& src, int32_t step, int32_t count, int32_t rows, Members<Sum> ref,
                    Members<Sum> t4, Members<Sum> t5, std::mt19937& rng, bool exact) {
  struct Layout {
    int elements, stride;
  };
  for (const Layout layout : {Layout{1, 0}, Layout{4, 0}, Layout{3, 3}, Layout{4, 4}}) {
    const size_t n = static_cast<size_t>(layout.elements) * count + 8;
    std::vector<Sum> a(n);
    for (Sum& v : a) v = static_cast<Sum>(static_cast<int32_t>(rng() % 2001) - 1000);
    std::vector<Sum> b = a, c = a;
    const auto run = [&](Members<Sum> m, std::vector<Sum>& out) {
      if (layout.stride != 0)
        m.ch3(src.data(), step, count, rows, out.data(), layout.stride);
      else if (layout.elements == 1)
        m.ch1(src.data(), step, count, rows, out.data());
      else
        m.ch4(src.data(), step, count, rows, out.data());
    };
    const std::vector<Sum> before = a;
    run(ref, a);
    run(t4, b);
    run(t5, c);
    ASSERT_EQ(0, std::memcmp(b.data(), c.data(), n * sizeof(Sum))) << "tier 5 is tier 4";
    for (size_t e = 0; e < n; ++e) {
      if (layout.stride == 4 && e % 4 == 3) {
        ASSERT_EQ(b[e], before[e]) << "fourth slot " << e << " count " << count;
      }
      if (exact || layout.elements != 1 || static_cast<int32_t>(e) < count - count % 16 ||
          static_cast<int32_t>(e) >= count) {
        ASSERT_EQ(a[e], b[e]) << "element " << e << " of layout " << layout.elements << "/" << layout.stride
                              << ", count " << count << ", rows " << rows;
      }
    }
  }
}

const Members<uint32_t> kRefU8{SumRowsU8Ch1, SumRowsU8Ch4, SumRowsU8Ch3};
const Members<uint32_t> kT4U8{SumRowsU8Ch1_T4, SumRowsU8Ch4_T4, SumRowsU8Ch3_T4};
const Members<uint32_t> kT5U8{SumRowsU8Ch1_T5, SumRowsU8Ch4_T5, SumRowsU8Ch3_T5};
const Members<uint32_t> kRefU16{SumRowsU16Ch1, SumRowsU16Ch4, SumRowsU16Ch3};
const Members<uint32_t> kT4U16{SumRowsU16Ch1_T4, SumRowsU16Ch4_T4, SumRowsU16Ch3_T4};
const Members<uint32_t> kT5U16{SumRowsU16Ch1_T5, SumRowsU16Ch4_T5, SumRowsU16Ch3_T5};
const Members<int32_t> kRefS16{SumRowsS16Ch1, SumRowsS16Ch4, SumRowsS16Ch3};
const Members<int32_t> kT4S16{SumRowsS16Ch1_T4, SumRowsS16Ch4_T4, SumRowsS16Ch3_T4};
const Members<int32_t> kT5S16{SumRowsS16Ch1_T5, SumRowsS16Ch4_T5, SumRowsS16Ch3_T5};
const Members<float> kRefF32{SumRowsF32Ch1, SumRowsF32Ch4, SumRowsF32Ch3};
const Members<float> kT4F32{SumRowsF32Ch1_T4, SumRowsF32Ch4_T4, SumRowsF32Ch3_T4};
const Members<float> kT5F32{SumRowsF32Ch1_T5, SumRowsF32Ch4_T5, SumRowsF32Ch3_T5};

}  // namespace

TEST(ResizeWithShiftT4RowSums, EqualTierZeroAtEveryCount) {
  std::mt19937 rng(4);
  for (int32_t count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1920})
    for (int32_t rows : {1, 2, 5}) {
      // Rows of 16 bytes a pixel at most, a step apart that is not a multiple
      // of 16; the source ends right after the last pixel read.
      const int32_t step = count * 16 + 4;
      std::vector<uint8_t> src(static_cast<size_t>(step) * (rows - 1) + count * 16);
      for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
      std::vector<uint8_t> floats = src;
      for (size_t i = 0; i + 4 <= floats.size(); i += 4) {
        const float v = std::uniform_real_distribution<float>(-5000.0f, 5000.0f)(rng);
        std::memcpy(&floats[i], &v, 4);
      }
      CompareLayouts<uint32_t>(src, step, count, rows, kRefU8, kT4U8, kT5U8, rng, true);
      CompareLayouts<uint32_t>(src, step, count, rows, kRefU16, kT4U16, kT5U16, rng, true);
      CompareLayouts<int32_t>(src, step, count, rows, kRefS16, kT4S16, kT5S16, rng, true);
      CompareLayouts<float>(floats, step, count, rows, kRefF32, kT4F32, kT5F32, rng, false);
    }
}

TEST(ResizeWithShiftT4RowSums, ExtremeSamples) {
  // The same row added again and again (step 0).
  const uint8_t full[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
  std::vector<uint32_t> u8(9, 0);
  SumRowsU8Ch1_T4(full, 0, 9, 3, u8.data());
  EXPECT_EQ(u8, std::vector<uint32_t>(9, 765u));

  const uint16_t top[9] = {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
  std::vector<uint32_t> u16(9, 0);
  SumRowsU16Ch1_T4(top, 0, 9, 65537, u16.data());
  EXPECT_EQ(u16, std::vector<uint32_t>(9, 4294967295u));

  const int16_t low[12] = {-32768, -32768, -32768, -32768, -32768, -32768,
                           -32768, -32768, -32768, -32768, -32768, -32768};
  for (int32_t stride : {3, 4}) {
    std::vector<int32_t> s16(12, 0);
    SumRowsS16Ch3_T4(low, 0, 12 / stride, 4, s16.data(), stride);
    for (int e = 0; e < 12; ++e) EXPECT_EQ(s16[e], stride == 4 && e % 4 == 3 ? 0 : -131072) << e;
  }
  std::vector<int32_t> s16(9, 0);
  SumRowsS16Ch1_T4(low, 0, 9, 4, s16.data());
  EXPECT_EQ(s16, std::vector<int32_t>(9, -131072));
}

// The one-channel float tail adds in double from what the row holds and
// rounds once; the vector columns round after every row like tier 0.
TEST(ResizeWithShiftT4RowSums, FloatTailRoundsOnce) {
  const auto columns = [](std::vector<float> perRow, int32_t count) {
    std::vector<float> src;
    for (float v : perRow) src.insert(src.end(), count, v);
    return src;
  };
  const float tiny = std::ldexp(1.0f, -24);
  std::vector<float> src = columns({1.0f, tiny, tiny}, 17);
  alignas(16) float sums[17] = {};
  SumRowsF32Ch1_T4(src.data(), 17 * 4, 17, 3, sums);
  EXPECT_EQ(sums[0], 1.0f);
  EXPECT_EQ(sums[15], 1.0f);
  EXPECT_EQ(sums[16], 1.0f + std::ldexp(1.0f, -23));

  src = columns({1.0f, 1e8f, -1e8f}, 17);
  float t4[17] = {}, t5[17] = {}, t0[17] = {};
  SumRowsF32Ch1_T4(src.data(), 17 * 4, 17, 3, t4);
  SumRowsF32Ch1_T5(src.data(), 17 * 4, 17, 3, t5);
  SumRowsF32Ch1(src.data(), 17 * 4, 17, 3, t0);
  EXPECT_EQ(t4[0], 0.0f);
  EXPECT_EQ(t4[15], 0.0f);
  EXPECT_EQ(t4[16], 1.0f);
  EXPECT_EQ(t0[16], 0.0f);
  EXPECT_EQ(0, std::memcmp(t4, t5, sizeof t4));
}

TEST(ResizeWithShiftT4RowSums, ThreeOfFourKeepsTheFourthElement) {
  const uint8_t row[12] = {1, 2, 3, 200, 4, 5, 6, 201, 7, 8, 9, 202};
  std::vector<uint32_t> sums(12, 1000);
  SumRowsU8Ch3_T4(row, 12, 3, 1, sums.data(), 4);
  EXPECT_EQ(sums, (std::vector<uint32_t>{1001, 1002, 1003, 1000, 1004, 1005, 1006, 1000, 1007, 1008, 1009, 1000}));

  // Five packed pixels, the source ending at the fifth: one pass of four
  // and a tail pixel, 15 elements written, nothing after the row read.
  std::vector<uint8_t> packed8(15);
  std::vector<int16_t> packed16(15);
  for (int i = 0; i < 15; ++i) {
    packed8[i] = static_cast<uint8_t>(250 - i);
    packed16[i] = static_cast<int16_t>(-1000 * i);
  }
  std::vector<uint32_t> u8(16, 7);
  SumRowsU8Ch3_T4(packed8.data(), 15, 5, 1, u8.data(), 3);
  std::vector<int32_t> s16(16, 7);
  SumRowsS16Ch3_T4(packed16.data(), 30, 5, 1, s16.data(), 3);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(u8[i], 257u - i) << i;
    EXPECT_EQ(s16[i], 7 - 1000 * i) << i;
  }
  EXPECT_EQ(u8[15], 7u);
  EXPECT_EQ(s16[15], 7);
}

// The square summers: tier 3's bits, and so tier 2's; rows 1, 2 / 3, 4 give
// 2.5; the unequal entries are the shared members; aligned and unaligned
// sources give the same values.
TEST(ResizeWithShiftT4BoxSums, SquareSummersAreTheSharedBodies) {
  for (const SumBoxRowsFn* table : {SumBoxRowsTable_T4, SumBoxRowsTable_T5}) {
    const float block[2][2] = {{1, 2}, {3, 4}};
    float out[2] = {0, -1};
    table[0](block, out, 8, 8, 2, 1, 0.2499999, nullptr);
    EXPECT_EQ(out[0], 2.5f);
    EXPECT_EQ(out[1], -1.0f);
  }
  for (int n = 0; n <= 16; ++n) {
    EXPECT_EQ(SumBoxFactorIndex_T4[n], SumBoxFactorIndex[n]) << n;
    EXPECT_EQ(SumBoxFactorIndex_T5[n], SumBoxFactorIndex[n]) << n;
  }
  EXPECT_EQ(SumBoxFactorIndex_T4[3], -1);
  EXPECT_EQ(SumBoxFactorIndex_T4[16], 3);

  std::mt19937 rng(45);
  for (int e = 0; e < 16; ++e)
    for (int32_t outputs : {1, 2, 3, 5, 8, 13}) {
      const int kx = 2 << (e % 4), ky = 2 << (e / 4);
      const int32_t cols = kx * outputs, rows = 3;
      const int32_t stepFloats = cols + 8;  // a multiple of 4: aligned rows when the start is
      alignas(16) static float src[(16 * 13 + 8) * 16 * 3 + 8];
      for (float& v : src) v = std::uniform_real_distribution<float>(-100.0f, 300.0f)(rng);
      std::vector<float> work(cols + 4);
      std::vector<float> aligned(outputs * rows), unaligned(outputs * rows), t5(outputs * rows), t3(outputs * rows),
          t2(outputs * rows), t0(outputs * rows);
      const double scale = 1.0 / (kx * ky);
      const int32_t step = stepFloats * 4, dstStep = outputs * 4;
      SumBoxRowsTable_T4[e](src, aligned.data(), step, dstStep, cols, rows, scale, work.data());
      std::memmove(src + 1, src, sizeof src - sizeof(float));
      SumBoxRowsTable_T4[e](src + 1, unaligned.data(), step, dstStep, cols, rows, scale, work.data());
      SumBoxRowsTable_T5[e](src + 1, t5.data(), step, dstStep, cols, rows, scale, work.data());
      SumBoxRowsTable_T3[e](src + 1, t3.data(), step, dstStep, cols, rows, scale, work.data());
      SumBoxRowsTable_T2[e](src + 1, t2.data(), step, dstStep, cols, rows, scale, work.data());
      SumBoxRowsTable[e](src + 1, t0.data(), step, dstStep, cols, rows, scale, work.data());
      EXPECT_EQ(aligned, unaligned) << kx << "x" << ky;
      EXPECT_EQ(unaligned, t5) << kx << "x" << ky;
      EXPECT_EQ(unaligned, t3) << kx << "x" << ky;
      EXPECT_EQ(unaligned, t2) << kx << "x" << ky;
      if (kx != ky)
        EXPECT_EQ(unaligned, t0) << "shared " << kx << "x" << ky;
      else
        for (size_t k = 0; k < t0.size(); ++k)
          EXPECT_NEAR(unaligned[k], t0[k], 2e-5f * (1 + std::fabs(t0[k]))) << kx << "x" << ky;
    }
}

// An inexact scale: the square summers scale by exactly 1 / (kx ky).
TEST(ResizeWithShiftT4BoxSums, SquareSummersIgnoreTheScale) {
  std::vector<float> src(16 * 16 * 2);
  std::mt19937 rng(7);
  for (float& v : src) v = static_cast<float>(rng() % 1000) * 0.125f;
  float out[8];
  const int32_t step = 16 * 4;
  SumBoxRowsTable_T4[0](src.data(), out, step, 32, 16, 1, 0.24999999000000012, nullptr);
  for (int j = 0; j < 8; ++j) {
    const float c0 = src[2 * j] + src[16 + 2 * j], c1 = src[2 * j + 1] + src[16 + 2 * j + 1];
    EXPECT_EQ(out[j], (c0 + c1) * 0.25f) << j;
  }
}
