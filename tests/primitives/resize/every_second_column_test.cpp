// The 8-bit nearest and linear kernels of tiers 3 to 5 on columns taken
// every second pixel (the 2:1 downscale) against tier 0's: widths about
// the vector step, a first column past zero, offsets one byte off the
// pattern, sources that end at the last byte read (so a read past it shows
// under the address checker), guard bytes after every row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "primitives/resize/kernels/resize_kernel_table.h"

TEST(EverySecondColumnNearest, EqualsTierZero) {
  const ResizeKernelTable* const tables[] = {&ResizeKernelTable_T3, &ResizeKernelTable_T4to5};
  std::mt19937 rng(5u);
  const struct {
    int32_t width, first, broken;  // broken: the column moved one byte on, or -1
  } cases[] = {{16, 0, -1}, {17, 0, -1}, {32, 1, -1},  {33, 3, -1}, {47, 0, -1}, {64, 2, -1}, {100, 0, 57},
               {40, 1, 38}, {18, 0, 1},  {31, 0, -1},  {48, 1, -1}, {49, 0, -1}, {63, 2, -1}, {65, 1, -1},
               {96, 0, -1}, {97, 3, -1}, {960, 0, -1}, {80, 0, 78}, {80, 0, 64}};
  for (const auto& c : cases) {
    const int32_t height = 3, rowBytes = c.first + 2 * c.width;  // one past the last byte read
    std::vector<int32_t> cols(static_cast<size_t>(c.width)), rows(height);
    for (int32_t x = 0; x < c.width; ++x) cols[static_cast<size_t>(x)] = c.first + 2 * x;
    if (c.broken >= 0) cols[static_cast<size_t>(c.broken)] += 1;
    for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = (height - 1 - y) * rowBytes;
    // The last row ends at the last byte read.
    std::vector<uint8_t> src(static_cast<size_t>(rowBytes) * height - 1);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
    const int32_t dstStep = c.width + 4;
    std::vector<uint8_t> d0(static_cast<size_t>(dstStep) * height, 0xee);
    ResizeKernelTableT0.nearestCh1[0](src.data(), d0.data(), dstStep, c.width, height, rows.data(), cols.data());
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        ASSERT_EQ(d0[static_cast<size_t>(y * dstStep + x)],
                  src[static_cast<size_t>(rows[static_cast<size_t>(y)] + cols[static_cast<size_t>(x)])]);
    for (const ResizeKernelTable* t : tables) {
      std::vector<uint8_t> out(d0.size(), 0xee);
      t->nearestCh1[0](src.data(), out.data(), dstStep, c.width, height, rows.data(), cols.data());
      EXPECT_EQ(d0, out) << "width " << c.width << ", first " << c.first << ", broken " << c.broken;
    }
  }
}

// Four-byte pixels taken every second one (the 2:1 downscale of 32-bit
// pictures): tiers 3 to 5 copy tier 0's pixels for widths about the vector
// steps (four and eight pixels), a first pixel past zero, one pixel off the
// pattern, and sources that end at the last byte read.
TEST(EverySecondColumnNearest, FourBytePixelsEqualTierZero) {
  const ResizeKernelTable* const tables[] = {&ResizeKernelTable_T3, &ResizeKernelTable_T4to5};
  std::mt19937 rng(7u);
  const struct {
    int32_t width, first, broken;
  } cases[] = {{1, 0, -1},  {2, 1, -1},  {4, 0, -1},  {5, 0, -1},  {7, 2, -1},   {8, 0, -1},  {9, 1, -1}, {12, 0, -1},
               {13, 3, -1}, {15, 0, -1}, {16, 0, -1}, {17, 1, -1}, {960, 0, -1}, {40, 0, 39}, {40, 1, 0}, {40, 0, 20}};
  for (const auto& c : cases) {
    const int32_t height = 3;
    const int32_t rowBytes = 4 * (c.first + 2 * c.width - 1);  // the last pixel read ends the row
    std::vector<int32_t> cols(static_cast<size_t>(c.width)), rows(height);
    for (int32_t x = 0; x < c.width; ++x)
      cols[static_cast<size_t>(x)] = 4 * (c.first + 2 * x - (x == c.broken ? 1 : 0));
    for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = (height - 1 - y) * rowBytes;
    std::vector<uint8_t> src(static_cast<size_t>(rowBytes) * height);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
    const int32_t dstStep = 4 * c.width + 8;
    std::vector<uint8_t> d0(static_cast<size_t>(dstStep) * height, 0xee);
    ResizeKernelTableT0.nearestCh4[0](src.data(), d0.data(), dstStep, c.width, height, rows.data(), cols.data());
    for (int32_t y = 0; y < height; ++y)
      for (int32_t e = 0; e < 4 * c.width; ++e)
        ASSERT_EQ(d0[static_cast<size_t>(y * dstStep + e)],
                  src[static_cast<size_t>(rows[static_cast<size_t>(y)] + cols[static_cast<size_t>(e / 4)] + e % 4)]);
    for (const ResizeKernelTable* t : tables) {
      std::vector<uint8_t> out(d0.size(), 0xee);
      t->nearestCh4[0](src.data(), out.data(), dstStep, c.width, height, rows.data(), cols.data());
      EXPECT_EQ(d0, out) << "width " << c.width << ", first " << c.first << ", broken " << c.broken;
    }
  }
}

// The one-plane 8-bit linear kernels on every-second-byte columns, each
// with its own weight pair, against tier 0 (the integer members are exact):
// rows taken two apart as in the 2:1 downscale, widths about the vector
// step, a pattern broken by one column.
TEST(EverySecondColumnLinear, EqualsTierZero) {
  const ResizeKernelTable* const tables[] = {&ResizeKernelTable_T3, &ResizeKernelTable_T4to5};
  std::mt19937 rng(11u);
  const struct {
    int32_t width, first, broken;
  } cases[] = {{16, 0, -1}, {17, 1, -1}, {31, 0, -1}, {48, 2, -1}, {70, 0, 33}, {20, 0, 1}};
  for (const auto& c : cases) {
    const int32_t height = 5, srcRows = 2 * height + 1;
    const int32_t srcStep = c.first + 2 * c.width + 1;  // the right tap of the last column is the last byte
    std::vector<int32_t> cols(static_cast<size_t>(c.width)), rows(height);
    for (int32_t x = 0; x < c.width; ++x) cols[static_cast<size_t>(x)] = c.first + 2 * x;
    if (c.broken >= 0) cols[static_cast<size_t>(c.broken)] -= 1;
    std::vector<uint16_t> colWeights(2 * static_cast<size_t>(c.width) + 8), rowWeights(height);
    for (int32_t x = 0; x < c.width; ++x) {
      const uint16_t f = static_cast<uint16_t>(rng() % 16385);
      colWeights[2 * static_cast<size_t>(x)] = static_cast<uint16_t>(16384 - f);
      colWeights[2 * static_cast<size_t>(x) + 1] = f;
    }
    for (int32_t y = 0; y < height; ++y) {
      rows[static_cast<size_t>(y)] = 2 * y * srcStep;
      rowWeights[static_cast<size_t>(y)] = static_cast<uint16_t>(rng() % 16385);
    }
    std::vector<uint8_t> src(static_cast<size_t>(srcStep) * srcRows);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
    const int32_t dstStep = c.width + 3;
    std::vector<int16_t> r0(static_cast<size_t>(c.width) + 16), r1(r0.size());
    std::vector<uint8_t> d0(static_cast<size_t>(dstStep) * height, 0xcd);
    ResizeKernelTableT0.linearPlane[0](src.data(), d0.data(), srcStep, dstStep, c.width, height, rows.data(),
                                       cols.data(), rowWeights.data(), colWeights.data(), r0.data(), r1.data());
    for (const ResizeKernelTable* t : tables) {
      std::vector<uint8_t> out(d0.size(), 0xcd);
      t->linearPlane[0](src.data(), out.data(), srcStep, dstStep, c.width, height, rows.data(), cols.data(),
                        rowWeights.data(), colWeights.data(), r0.data(), r1.data());
      EXPECT_EQ(d0, out) << "width " << c.width << ", first " << c.first << ", broken " << c.broken;
    }
  }
}

// Every weight one half on every-second-byte columns and rows two apart:
// each result is the rounded mean of its four bytes, (S + 2) >> 2, in tier 0
// and in tiers 3 to 5, for widths about the vector step, negative steps, and
// patterns broken by one weight or one row (which take the general path).
TEST(EverySecondColumnLinear, HalvesAreRoundedMeans) {
  const ResizeKernelTable* const tables[] = {&ResizeKernelTable_T3, &ResizeKernelTable_T4to5};
  std::mt19937 rng(23u);
  const struct {
    int32_t width, first;
    bool upward;           // rows read from the last one up, with a negative step
    int32_t brokenColumn;  // that column's weight pair moved off one half, or -1
    int32_t brokenRow;     // that row's weight moved off one half, or -1
    int32_t shiftedRow;    // that row taken one source row lower, or -1
  } cases[] = {{1, 0, false, -1, -1, -1},  {15, 1, false, -1, -1, -1}, {16, 0, false, -1, -1, -1},
               {17, 0, true, -1, -1, -1},  {33, 2, false, -1, -1, -1}, {64, 0, true, -1, -1, -1},
               {40, 0, false, 21, -1, -1}, {40, 1, false, -1, 2, -1},  {40, 0, false, -1, -1, 3}};
  for (const auto& c : cases) {
    const int32_t height = 5, srcRows = 2 * height + 1;
    const int32_t rowBytes = c.first + 2 * c.width + 1;
    const int32_t srcStep = c.upward ? -rowBytes : rowBytes;
    std::vector<uint8_t> src(static_cast<size_t>(rowBytes) * srcRows);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
    // With a negative step the origin is the last row's first byte.
    const uint8_t* origin = c.upward ? src.data() + static_cast<ptrdiff_t>(rowBytes) * (srcRows - 1) : src.data();
    std::vector<int32_t> cols(static_cast<size_t>(c.width)), rows(height);
    std::vector<uint16_t> colWeights(2 * static_cast<size_t>(c.width) + 8, 8192), rowWeights(height, 8192);
    for (int32_t x = 0; x < c.width; ++x) cols[static_cast<size_t>(x)] = c.first + 2 * x;
    for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = (2 * y + (y == c.shiftedRow ? 1 : 0)) * srcStep;
    if (c.brokenColumn >= 0) {
      colWeights[2 * static_cast<size_t>(c.brokenColumn)] = 8191;
      colWeights[2 * static_cast<size_t>(c.brokenColumn) + 1] = 8193;
    }
    if (c.brokenRow >= 0) rowWeights[static_cast<size_t>(c.brokenRow)] = 8193;
    const int32_t dstStep = c.width + 3;
    std::vector<int16_t> r0(static_cast<size_t>(c.width) + 16), r1(r0.size());
    std::vector<uint8_t> d0(static_cast<size_t>(dstStep) * height, 0xcd);
    ResizeKernelTableT0.linearPlane[0](origin, d0.data(), srcStep, dstStep, c.width, height, rows.data(), cols.data(),
                                       rowWeights.data(), colWeights.data(), r0.data(), r1.data());
    if (c.brokenColumn < 0 && c.brokenRow < 0)
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          const uint8_t* p = origin + rows[static_cast<size_t>(y)] + cols[static_cast<size_t>(x)];
          const int32_t sum = p[0] + p[1] + p[srcStep] + p[srcStep + 1];
          ASSERT_EQ(d0[static_cast<size_t>(y * dstStep + x)], (sum + 2) >> 2) << "width " << c.width;
        }
    for (const ResizeKernelTable* t : tables) {
      std::vector<uint8_t> out(d0.size(), 0xcd);
      t->linearPlane[0](origin, out.data(), srcStep, dstStep, c.width, height, rows.data(), cols.data(),
                        rowWeights.data(), colWeights.data(), r0.data(), r1.data());
      EXPECT_EQ(d0, out) << "width " << c.width << ", first " << c.first << ", upward " << c.upward << ", broken "
                         << c.brokenColumn << "/" << c.brokenRow << "/" << c.shiftedRow;
    }
  }
}

// The same for packed pixels of three and four bytes: every second pixel,
// rows two apart, every weight one half. Each channel's result is the rounded
// mean of its four bytes in tier 0, and tiers 3 to 5 give tier 0's bytes,
// leaving the bytes after each row as they were; widths about the vector
// steps (four pixels of either size), a first column past zero, a negative
// step, and a pattern broken by one column, weight or row (the general path).
TEST(EverySecondColumnLinear, PackedHalvesAreRoundedMeans) {
  const ResizeKernelTable* const tables[] = {&ResizeKernelTable_T3, &ResizeKernelTable_T4to5};
  std::mt19937 rng(29u);
  const struct {
    int32_t width, first;
    bool upward;
    int32_t brokenColumn, brokenRow, shiftedRow, movedColumn;  // -1: none
  } cases[] = {{1, 0, false, -1, -1, -1, -1},  {2, 0, false, -1, -1, -1, -1},   {3, 1, false, -1, -1, -1, -1},
               {4, 0, false, -1, -1, -1, -1},  {5, 0, true, -1, -1, -1, -1},    {6, 2, false, -1, -1, -1, -1},
               {7, 0, false, -1, -1, -1, -1},  {8, 0, false, -1, -1, -1, -1},   {9, 1, true, -1, -1, -1, -1},
               {11, 0, false, -1, -1, -1, -1}, {12, 0, false, -1, -1, -1, -1},  {13, 3, false, -1, -1, -1, -1},
               {16, 0, false, -1, -1, -1, -1}, {17, 0, true, -1, -1, -1, -1},   {31, 1, false, -1, -1, -1, -1},
               {33, 0, false, -1, -1, -1, -1}, {960, 0, false, -1, -1, -1, -1}, {40, 0, false, 21, -1, -1, -1},
               {40, 1, false, -1, 2, -1, -1},  {40, 0, false, -1, -1, 3, -1},   {40, 0, false, -1, -1, -1, 39},
               {40, 0, false, -1, -1, -1, 0}};
  for (const int32_t channels : {3, 4})
    for (const auto& c : cases) {
      const int32_t height = 5, srcRows = 2 * height + 1;
      const int32_t rowBytes = channels * (c.first + 2 * c.width + 1);
      const int32_t srcStep = c.upward ? -rowBytes : rowBytes;
      std::vector<uint8_t> src(static_cast<size_t>(rowBytes) * srcRows);
      for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
      const uint8_t* origin = c.upward ? src.data() + static_cast<ptrdiff_t>(rowBytes) * (srcRows - 1) : src.data();
      std::vector<int32_t> cols(static_cast<size_t>(c.width)), rows(height);
      std::vector<uint16_t> colWeights(2 * static_cast<size_t>(c.width) + 8, 8192), rowWeights(height, 8192);
      for (int32_t x = 0; x < c.width; ++x)
        cols[static_cast<size_t>(x)] = channels * (c.first + 2 * x + (x == c.movedColumn ? 1 : 0));
      for (int32_t y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = (2 * y + (y == c.shiftedRow ? 1 : 0)) * srcStep;
      if (c.brokenColumn >= 0) {
        colWeights[2 * static_cast<size_t>(c.brokenColumn)] = 8191;
        colWeights[2 * static_cast<size_t>(c.brokenColumn) + 1] = 8193;
      }
      if (c.brokenRow >= 0) rowWeights[static_cast<size_t>(c.brokenRow)] = 8193;
      const int32_t dstStep = channels * c.width + 5;
      std::vector<uint16_t> r0(static_cast<size_t>(channels) * c.width + 16), r1(r0.size());
      std::vector<uint8_t> d0(static_cast<size_t>(dstStep) * height, 0xcd);
      ResizeKernelTableT0.linearPacked[0](origin, d0.data(), srcStep, dstStep, c.width, height, rows.data(),
                                          cols.data(), rowWeights.data(), colWeights.data(), r0.data(), r1.data(),
                                          channels, channels);
      const bool halves = c.brokenColumn < 0 && c.brokenRow < 0;
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
          for (int32_t ch = 0; ch < channels && halves; ++ch) {
            const uint8_t* p = origin + rows[static_cast<size_t>(y)] + cols[static_cast<size_t>(x)] + ch;
            const int32_t sum = p[0] + p[channels] + p[srcStep] + p[srcStep + channels];
            ASSERT_EQ(d0[static_cast<size_t>(y * dstStep + channels * x + ch)], (sum + 2) >> 2)
                << channels << " channels, width " << c.width;
          }
      for (const ResizeKernelTable* t : tables) {
        std::vector<uint8_t> out(d0.size(), 0xcd);
        t->linearPacked[0](origin, out.data(), srcStep, dstStep, c.width, height, rows.data(), cols.data(),
                           rowWeights.data(), colWeights.data(), r0.data(), r1.data(), channels, channels);
        EXPECT_EQ(d0, out) << channels << " channels, width " << c.width << ", first " << c.first << ", upward "
                           << c.upward << ", broken " << c.brokenColumn << "/" << c.brokenRow << "/" << c.shiftedRow
                           << "/" << c.movedColumn;
      }
    }
}
