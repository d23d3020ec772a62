// The vector filter's row kernels of every tier build against brute-force
// references: normalisation of sums to bytes, and accumulation of one kernel row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/tiers/filter/filter_tiers.h"

namespace {

// Ordered by tier, starting at tier 1.
FilterNormalizeRowFn* const kNormalize[] = {FilterNormalizeRow_T1, FilterNormalizeRow_T2, FilterNormalizeRow_T3,
                                            FilterNormalizeRow_T4};

// The byte of one sum by the scalar path's rules: exact rounding half to even
// for a shift, the single-precision product otherwise.
uint8_t ReferenceByte(int32_t x, float scale, int32_t shift) {
  // A positive shift divides by a power of two in integers and ignores the scale.
  if (shift > 0) {
    if (x <= 0) return 0;
    const int64_t d = int64_t{1} << shift;
    int64_t q = x / d;
    const int64_t r = x % d;
    // Rounds up above a half, and at exactly a half only if the quotient is odd. With shift 1, 5
    // gives quotient 2 and stays 2, while 7 gives quotient 3 and becomes 4.
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    return static_cast<uint8_t>(q > 255 ? 255 : q);
  }
  const float f = static_cast<float>(x) * scale;
  // The limits come before the cast, since converting a float outside the byte's range is
  // undefined.
  if (f >= 255.0f) return 255;
  if (f <= 0.5f) return 0;
  // In the default rounding mode halves go to the even neighbour, so 4.5 gives 4.
  return static_cast<uint8_t>(std::nearbyint(f));
}

struct NormalizeMode {
  float scale;
  int32_t shift;
};

TEST(FilterNormalizeRow, EverySumLengthAndAlignmentGivesTheScalarByte) {
  const NormalizeMode modes[] = {{1.0f, 0},        {1.0f, 1},         {1.0f, 4},  {1.0f, 30},       {1.0f / 14.0f, 0},
                                 {1.0f / 3.0f, 0}, {1.0f / -2.0f, 0}, {-1.0f, 0}, {1.0f / 60.0f, 0}};
  // Near 2^31 floats are 128 apart: INT32_MAX - 7 converts to 2^31, which no longer fits an
  // int32_t, while INT32_MAX - 64 converts to 2^31 - 128. The small odd values give halves for the
  // shift by 1, and 77, 91 and 105 give them for 1/14.
  const int32_t edges[] = {
      INT32_MIN, INT32_MIN + 64, -70000,        -5,       -1, 0, 1, 2, 3, 5, 7, 17, 77, 91, 105, 255, 256, 600, 70000,
      1 << 30,   INT32_MAX - 64, INT32_MAX - 7, INT32_MAX};
  // A fixed seed repeats the same sums on every run.
  std::mt19937 rng(11);
  alignas(16) int32_t sums[48];
  for (FilterNormalizeRowFn* normalize : kNormalize) {
    for (const NormalizeMode& m : modes) {
      for (int32_t n = 1; n <= 40; ++n) {
        for (int32_t i = 0; i < n; ++i) {
          sums[i] = (rng() % 3 == 0) ? edges[rng() % std::size(edges)] : static_cast<int32_t>(rng() % 20000) - 2000;
        }
        // Sixteen offsets cover every position of the output within a 16-byte block. The longest
        // row ends at byte 15 + 40 = 55 of 80, which leaves at least 25 bytes to show an overrun.
        for (int32_t offset = 0; offset < 16; ++offset) {
          alignas(16) uint8_t out[80];
          std::memset(out, 0xA5, sizeof out);
          normalize(sums, n, out + offset, m.scale, m.shift);
          for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(out[offset + i], ReferenceByte(sums[i], m.scale, m.shift))
                << "sum " << sums[i] << " shift " << m.shift << " scale " << m.scale << " n " << n;
          }
          // Bytes on either side of the row must keep the fill pattern, so a kernel may not store
          // a whole vector over a partial tail.
          for (int32_t i = 0; i < offset; ++i) ASSERT_EQ(out[i], 0xA5);
          for (int32_t i = offset + n; i < 80; ++i) ASSERT_EQ(out[i], 0xA5);
        }
      }
    }
  }
}

// The expected bytes are written out here, so they also hold independently of ReferenceByte.
TEST(FilterNormalizeRow, StatedExamples) {
  struct Case {
    float scale;
    int32_t shift;
    std::vector<int32_t> sums;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {1.0f, 1, {1, 2, 3, 5, 7, -1, 600}, {0, 1, 2, 2, 4, 0, 255}},
      {1.0f, 0, {-5, 0, 17, 255, 256, 70000}, {0, 0, 17, 255, 255, 255}},
      // A single-precision 1/14 lies above the exact one: 91 / 14 = 6.5 gives 7.
      {1.0f / 14.0f, 0, {91, 77, 105}, {7, 6, 8}},
      {-0.5f, 0, {9, -9, -3, -600}, {0, 4, 2, 255}},
      // Sums whose single-precision value is 2^31 saturate like every other large sum.
      {1.0f, 0, {INT32_MAX, INT32_MAX - 63}, {255, 255}},
      {-1.0f, 0, {INT32_MIN, INT32_MIN + 64}, {255, 255}},
      {1.0f, 4, {INT32_MAX, INT32_MAX - 7}, {255, 255}},
  };
  for (FilterNormalizeRowFn* normalize : kNormalize) {
    for (const Case& c : cases) {
      alignas(16) int32_t sums[8] = {};
      std::copy(c.sums.begin(), c.sums.end(), sums);
      uint8_t out[8] = {};
      normalize(sums, static_cast<int32_t>(c.sums.size()), out, c.scale, c.shift);
      EXPECT_EQ(std::vector<uint8_t>(out, out + c.sums.size()), c.bytes) << "shift " << c.shift << " scale " << c.scale;
    }
  }
}

// The kernels of one pixel size; fn[0] is tier 1. leastWidth is the narrowest row, in pixels, that
// the test below passes to them.
struct AccumulateBuild {
  int32_t bytesPerPixel;
  int32_t leastWidth;
  FilterAccumulateRowFn* fn[4];
};

const AccumulateBuild kAccumulate[] = {
    {4, 4, {FilterAccumulateRow32_T1, FilterAccumulateRow32_T2, FilterAccumulateRow32_T3, FilterAccumulateRow32_T4}},
    {3, 1, {FilterAccumulateRow24_T1, FilterAccumulateRow24_T2, FilterAccumulateRow24_T3, FilterAccumulateRow24_T4}},
    {1, 1, {FilterAccumulateRow8_T1, FilterAccumulateRow8_T2, FilterAccumulateRow8_T3, FilterAccumulateRow8_T4}},
};

// Coefficient pairs four times over, 16-byte aligned; an odd last tap pairs with 0.
int16_t* Pack(const std::vector<int32_t>& taps, std::vector<int16_t>& storage) {
  // Rounds up, so 3 taps need 2 blocks of eight 16-bit values.
  const size_t blocks = (taps.size() + 1) / 2;
  // The 8 spare values leave room to move the start up to a 16-byte boundary. The returned pointer
  // points into storage, which must stay alive and unresized while it is used.
  storage.assign(blocks * 8 + 8, 0);
  int16_t* p = storage.data();
  while (reinterpret_cast<uintptr_t>(p) & 15) ++p;
  // Taps 5, 6, 7 become 5 6 four times, then 7 0 four times.
  for (size_t b = 0; b < blocks; ++b) {
    for (int k = 0; k < 4; ++k) {
      p[8 * b + 2 * k] = static_cast<int16_t>(taps[2 * b]);
      p[8 * b + 2 * k + 1] = static_cast<int16_t>(2 * b + 1 < taps.size() ? taps[2 * b + 1] : 0);
    }
  }
  return p;
}

TEST(FilterAccumulateRow, EveryPassSequenceAndWidthGivesTheWrappedSums) {
  std::mt19937 rng(5);
  // Odd widths end in a half-filled pair, even ones do not.
  const int32_t kernelWidths[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
  for (const AccumulateBuild& build : kAccumulate) {
    const int32_t b = build.bytesPerPixel;
    for (int32_t kw : kernelWidths) {
      for (int32_t width = build.leastWidth; width <= 41; ++width) {
        std::vector<int32_t> taps(kw);
        for (auto& t : taps) {
          const uint32_t r = rng() % 8;
          // Taps stay within -32767 to 32766, and each end is forced about one time in eight.
          t = r == 0 ? 32766 : (r == 1 ? -32767 : static_cast<int32_t>(rng() % 65533) - 32767);
        }
        std::vector<int16_t> storage;
        const int16_t* packed = Pack(taps, storage);
        // Exactly the bytes the row may read: an over-read leaves the block (seen by the sanitizers).
        std::vector<uint8_t> src(static_cast<size_t>(b) * (width + kw - 1));
        // Frequent 255s bring out large products, up to 32766 * 255 = 8355330 for one tap.
        for (auto& s : src) s = (rng() % 4 == 0) ? 255 : static_cast<uint8_t>(rng());
        const int32_t n = b * width;
        for (int32_t t = 0; t < 4; ++t) {
          // Row 0 starts the sums afresh and must ignore what acc holds; any other index, even a
          // negative one, adds to it.
          for (int32_t rowIndex : {0, 1, 7, -1}) {
            std::vector<int32_t> accStorage(n + 8);
            int32_t* acc = accStorage.data();
            while (reinterpret_cast<uintptr_t>(acc) & 15) ++acc;
            std::vector<int32_t> before(n);
            // Random starting sums show whether row 0 really overwrites them, and make the later
            // rows wrap around.
            for (int32_t v = 0; v < n; ++v) acc[v] = before[v] = static_cast<int32_t>(rng());
            // The guard sits directly after the last sum and catches a store past the row.
            const int32_t guard = acc[n] = 0x5A5A5A5A;
            build.fn[t](src.data(), acc, width, packed, kw, rowIndex);
            for (int32_t v = 0; v < n; ++v) {
              // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined.
              uint32_t s = rowIndex == 0 ? 0 : static_cast<uint32_t>(before[v]);
              // Steps by whole pixels so that a sum stays within one channel: with b = 3, value 4
              // and tap 2 read byte 4 + 3 * 2 = 10.
              for (int32_t j = 0; j < kw; ++j) s += static_cast<uint32_t>(taps[j]) * src[v + b * j];
              ASSERT_EQ(acc[v], static_cast<int32_t>(s))
                  << "tier " << t + 1 << " b " << b << " kw " << kw << " width " << width << " value " << v;
            }
            ASSERT_EQ(acc[n], guard);
          }
        }
      }
    }
  }
}

}  // namespace
