/*
 * Feeds the row-summing kernels small arrays whose column sums can be worked out by hand. The step
 * is in bytes and the width in pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "primitives/resize/kernels/resize_row_sums.h"

TEST(SumRows, AddToWhatTheRowHolds) {
  const uint8_t rows[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 255}};
  std::vector<uint32_t> once(3, 0), twice(3, 0);
  SumRowsU8Ch1(rows, 3, 3, 4, once.data());
  SumRowsU8Ch1(rows, 3, 3, 2, twice.data());
  // Goes on from row 2, so two calls of two rows must equal one call of four.
  SumRowsU8Ch1(rows[2], 3, 3, 2, twice.data());
  EXPECT_EQ(once, (std::vector<uint32_t>{22, 26, 273}));
  EXPECT_EQ(twice, once);
  SumRowsU8Ch1(rows, 3, 3, 0, once.data());
  EXPECT_EQ(once, twice);
  // A negative step walks up from the given row.
  std::vector<uint32_t> up(3, 0);
  // Rows 3 and 2 are added: 10 + 7, 11 + 8 and 255 + 9.
  SumRowsU8Ch1(rows[3], -3, 3, 2, up.data());
  EXPECT_EQ(up, (std::vector<uint32_t>{17, 19, 264}));
}

TEST(SumRows, SignedSamplesAreSignExtended) {
  const int16_t rows[2][4] = {{-32768, 1, 2, 3}, {-32768, -1, -2, -3}};
  std::vector<int32_t> sums(4, 0);
  // Zero extension would turn the first sum into +65536.
  SumRowsS16Ch4(rows, 8, 1, 2, sums.data());
  EXPECT_EQ(sums, (std::vector<int32_t>{-65536, 0, 0, 0}));
  const uint16_t wide[2][1] = {{65535}, {65535}};
  std::vector<uint32_t> u(1, 0);
  SumRowsU16Ch1(wide, 2, 1, 2, u.data());
  EXPECT_EQ(u[0], 131070u);
}

TEST(SumRows, ThreeOfFourLeavesTheFourthAlone) {
  const uint16_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint32_t> sums(8, 99);
  SumRowsU16Ch3(row, 16, 2, 1, sums.data(), 4);
  EXPECT_EQ(sums, (std::vector<uint32_t>{100, 101, 102, 99, 104, 105, 106, 99}));
}

TEST(SumRows, FloatSumsRoundAfterEveryRow) {
  const float rows[2][1] = {{1.0f}, {1.0f}};
  float sums[1] = {16777216.0f};
  // Above 2^24 a float cannot hold odd integers, so each added 1 is rounded away; adding both at
  // once would give 16777218.
  SumRowsF32Ch1(rows, 4, 1, 2, sums);
  EXPECT_EQ(sums[0], 16777216.0f);
  std::vector<float> three(4, -1.0f);
  const float pixel[4] = {0.5f, 0.25f, 0.125f, 9.0f};
  SumRowsF32Ch3(pixel, 16, 1, 1, three.data(), 4);
  EXPECT_EQ(three, (std::vector<float>{-0.5f, -0.75f, -0.875f, -1.0f}));
}
