// Integer width conversions, mixing and constant gain: the values the
// definitions fix, in every tier, with guard bytes around the output.
#include "tests/primitives/audio/audio_test_support.h"

namespace {

// One conversion case shared by the two S32 narrowing tables: a positive scale divides in by
// 2^scale and rounds ties to even, a negative one multiplies by 2^-scale, and the result is then
// clamped to the output width. With scale 8, 384 is 1.5 and gives 2, while 640 is 2.5 and also
// gives 2.
struct IntCase {
  int32_t scale;
  int32_t in;
  int32_t out;
};

TEST(WidthConvert, S32ToS16RoundsTiesToEvenAndSaturates) {
  // The scale 40 rows behave as a shift of 31: 2147483647 / 2^31 is just under 1 and gives 1,
  // where a true 2^-40 would give 0. 1073741824 is then exactly a half and goes to the even 0.
  // Rounding comes before clamping, so 2147483647 at scale 16 rounds to 32768 and is clamped to
  // 32767.
  const IntCase cases[] = {
      {8, 128, 0},
      {8, 384, 2},
      {8, 640, 2},
      {8, 896, 4},
      {8, -384, -2},
      {8, -640, -2},
      {8, 8388607, 32767},
      {8, -8388608, -32768},
      {16, 2147483647, 32767},
      {16, INT32_MIN, -32768},
      {16, 32768, 0},
      {16, 98304, 2},
      {0, 40000, 32767},
      {0, -40000, -32768},
      {0, -32768, -32768},
      {-8, 100, 25600},
      {-8, 128, 32767},
      {-8, -128, -32768},
      {-8, -129, -32768},
      {-1, 16384, 32767},
      {-20, 1, 32767},
      {-20, -1, -32768},
      {-20, 0, 0},
      {1, 3, 2},
      {1, 5, 2},
      {1, -3, -2},
      {1, -1, 0},
      {40, 2147483647, 1},
      {40, 1073741824, 0},
      {40, 1073741825, 1},
      {40, INT32_MIN, -1},
      {40, -1073741824, 0},
  };
  for (int t = 0; t < 6; ++t) {
    for (const IntCase& c : cases) {
      // A run of 9 copies also passes the vector steps.
      std::vector<int32_t> src(9, c.in);
      // The offset grows with the tier, from 0 for tier 0 to 10 for tier 5, so the tiers do not
      // share one destination alignment.
      Guarded<int16_t> dst(9, 2 * (t % 8));
      ASSERT_EQ(kS32ToS16[t](src.data(), dst.get(), 9, c.scale), StatusOk);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(dst.at(i), c.out) << t << " s=" << c.scale << " x=" << c.in;
      EXPECT_TRUE(dst.Intact());
    }
  }
}

TEST(WidthConvert, S32ToS24PacksLowByteFirst) {
  // 32767 at scale -8 becomes 8388352 and fits, while 32768 becomes 8388608, one past the 24-bit
  // maximum, and is clamped. Scale 31 takes INT32_MIN to exactly -1.
  const IntCase cases[] = {
      {-8, 32767, 8388352},
      {-8, -32768, -8388608},
      {-8, 32768, 8388607},
      {8, 2147483647, 8388607},
      {0, -1, -1},
      {0, 8388608, 8388607},
      {0, -8388609, -8388608},
      {1, 3, 2},
      {1, 5, 2},
      {8, 384, 2},
      {8, 128, 0},
      {31, INT32_MIN, -1},
      {31, 2147483647, 1},
      {-24, 1, 8388607},
      {-40, -1, -8388608},
      {-40, 0, 0},
  };
  for (int t = 0; t < 6; ++t) {
    for (const IntCase& c : cases) {
      std::vector<int32_t> src(11, c.in);
      Guarded<uint8_t> dst(33, t);
      ASSERT_EQ(kS32ToS24[t](src.data(), dst.get(), 11, c.scale), StatusOk);
      for (int i = 0; i < 11; ++i) {
        // Rebuilds the sample from its three bytes. The cast to int8_t gives the top byte its
        // sign, so 00 00 80 reads as -128 * 65536 = -8388608; the low 16 bits of that product are
        // zero, which lets the OR act as an addition.
        int32_t v = dst.at(3 * i) | (dst.at(3 * i + 1) << 8) | (int32_t(int8_t(dst.at(3 * i + 2))) * 65536);
        EXPECT_EQ(v, c.out) << t << " s=" << c.scale << " x=" << c.in;
      }
      EXPECT_TRUE(dst.Intact());
    }
  }
}

// Every length around the four-sample blocks, every source and destination
// alignment, random values across the range, against the value the scale
// defines (computed in 64 bits: x * 2^-s rounded half to even, or x * 2^-s
// exactly, then clamped): the packed bytes and nothing past 3 x length.
TEST(WidthConvert, S32ToS24EveryLengthAndAlignment) {
  // Reference result in 64-bit arithmetic, independent of the tiers. The scales used below lie
  // within 31 in size, so the caps on k leave them unchanged.
  auto model = [](int32_t x, int32_t s) -> int32_t {
    int64_t v;
    if (s > 0) {
      const int k = s < 31 ? s : 31;
      // q is the floor and r the non-negative remainder, so one tie test serves both signs. For x
      // = -640 and s = 8, q is -3, r is 128 and equals half; q is odd, so v becomes -2. For x =
      // -384, q is -2 and stays.
      const int64_t q = int64_t(x) >> k, r = int64_t(x) - (q << k), half = int64_t(1) << (k - 1);
      v = q + ((r > half || (r == half && (q & 1))) ? 1 : 0);
    } else {
      const int k = -s < 31 ? -s : 31;
      // The largest magnitude is 2^31 * 2^31 = 2^62, which fits in 64 bits, so nothing overflows
      // before the clamp.
      v = int64_t(x) * (int64_t(1) << k);
    }
    return int32_t(v > 8388607 ? 8388607 : v < -8388608 ? -8388608 : v);
  };
  // A fixed seed makes a failure repeatable, and unsigned arithmetic makes the overflow in next()
  // a defined wrap.
  uint32_t seed = 99;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (int32_t scale : {-8, -1, -23, 0, 1, 8, 16, 31}) {
    for (int32_t n = 1; n <= 40; ++n) {
      for (size_t srcOffset = 0; srcOffset < 16; srcOffset += 4) {
        // Lengths divisible by 3 add one to the offset, which moves the source off the four-byte
        // steps of the loop.
        Guarded<int32_t> src(n, srcOffset + (n % 3 == 0 ? 1 : 0));
        for (int32_t i = 0; i < n; ++i) {
          // Raw words, and small ones that the left shifts keep in range.
          const uint32_t r = next();
          // r >> 15 keeps 17 bits; subtracting 65536 wraps in unsigned arithmetic and the cast
          // yields -65536 to 65535. At scale -8, those from -32768 to 32767 fit 24 bits and the
          // others clamp, so both outcomes are met.
          src.set(i, int32_t(i % 2 ? r : (r >> 15) - 65536));
        }
        for (size_t dstOffset = 0; dstOffset < 4; ++dstOffset) {
          for (int t = 0; t < 6; ++t) {
            Guarded<uint8_t> dst(3 * n, dstOffset, uint8_t(0x5A + t));
            ASSERT_EQ(kS32ToS24[t](src.get(), dst.get(), n, scale), StatusOk);
            for (int32_t i = 0; i < n; ++i) {
              const int32_t v = dst.at(3 * i) | (dst.at(3 * i + 1) << 8) | (int32_t(int8_t(dst.at(3 * i + 2))) * 65536);
              ASSERT_EQ(v, model(src.at(i), scale)) << "tier " << t << " scale " << scale << " n " << n << " i " << i;
            }
            ASSERT_TRUE(dst.Intact()) << "tier " << t << " scale " << scale << " n " << n;
          }
        }
      }
    }
  }
}

TEST(WidthConvert, WideningSignExtends) {
  // Four packed samples, low byte first: the maximum, the minimum, -1 and 1. Repeated five times
  // they fill the 60 source bytes, which is 20 samples.
  const uint8_t s24[] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00};
  const int32_t want24[] = {8388607, -8388608, -1, 1};
  for (int t = 0; t < 6; ++t) {
    // Exactly the run's bytes are readable: the word reads start inside it.
    Guarded<uint8_t> src(12 * 5, 1);
    for (int k = 0; k < 60; ++k) src.set(k, s24[k % 12]);
    Guarded<int32_t> dst(20, 4);
    ASSERT_EQ(kS24ToS32[t](src.get(), dst.get(), 20), StatusOk);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(dst.at(i), want24[i % 4]) << t;
    EXPECT_TRUE(dst.Intact());

    const int16_t s16[] = {-32768, -1, 32767, 0, 5};
    Guarded<int32_t> w(5, 2);
    ASSERT_EQ(kS16ToS32[t](s16, w.get(), 5), StatusOk);
    // Widening keeps the numeric value and does not move it to the top of the word: -32768 stays
    // -32768.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w.at(i), s16[i]);
    EXPECT_TRUE(w.Intact());
  }
}

TEST(WidthConvert, S16ToS8ByRoundMode) {
  struct Case {
    int32_t mode, scale;
    int16_t in;
    int8_t out;
  };
  // Mode 0 truncates toward zero (384 / 256 = 1.5 gives 1), mode 1 sends ties to even (2.5 gives
  // 2) and mode 2 sends ties away from zero (2.5 gives 3). Mode 7 is accepted too, and its 300 is
  // clamped to 127.
  const Case cases[] = {
      {1, 8, 127, 0},      {1, 8, 128, 0},       {1, 8, 384, 2},     {1, 8, 640, 2},    {1, 8, -384, -2},
      {1, 8, 32767, 127},  {1, 8, -32768, -128}, {0, 8, 384, 1},     {0, 8, -384, -1},  {0, 8, -255, 0},
      {2, 8, 128, 1},      {2, 8, -128, -1},     {2, 8, 640, 3},     {1, -6, 1, 64},    {1, -6, 2, 127},
      {1, -6, -2, -128},   {1, -6, -3, -128},    {1, -7, 1, 127},    {1, -7, -1, -128}, {1, -7, 0, 0},
      {2, 16, -32768, -1}, {2, 16, 32767, 0},    {2, 17, -32768, 0}, {0, 18, 32767, 0}, {7, 0, 300, 127},
  };
  for (const Case& c : cases) {
    // No case expects 99, so an output left unwritten fails the comparison.
    int8_t out = 99;
    ASSERT_EQ(ConvertS16ToS8Scaled_T0to5(&c.in, &out, 1, c.mode, c.scale), StatusOk);
    EXPECT_EQ(out, c.out) << "mode " << c.mode << " s=" << c.scale << " x=" << c.in;
  }
  // The six slots hold this same function, so running the cases through it directly covers each
  // tier.
  for (int t = 0; t < 6; ++t) EXPECT_EQ(kS16ToS8[t], &ConvertS16ToS8Scaled_T0to5);
}

TEST(WidthConvert, RoundTripsThroughThirtyTwoBits) {
  std::vector<int16_t> codes(65536);
  // Covers each 16-bit value once, from -32768 to 32767.
  for (int i = 0; i < 65536; ++i) codes[i] = int16_t(i - 32768);
  std::vector<int32_t> wide(65536), back(65536);
  std::vector<uint8_t> packed(3 * 65536);
  std::vector<int16_t> out(65536);
  for (int t = 0; t < 6; ++t) {
    ASSERT_EQ(kS16ToS32[t](codes.data(), wide.data(), 65536), StatusOk);
    ASSERT_EQ(kS32ToS16[t](wide.data(), out.data(), 65536, 0), StatusOk);
    EXPECT_EQ(out, codes);
    // Scale -8 multiplies by 256, which takes the extremes to -8388608 and 8388352, both inside 24
    // bits. The later scale 8 divides exactly, so neither clamping nor rounding can alter a code
    // on the way back.
    ASSERT_EQ(kS32ToS24[t](wide.data(), packed.data(), 65536, -8), StatusOk);
    ASSERT_EQ(kS24ToS32[t](packed.data(), back.data(), 65536), StatusOk);
    ASSERT_EQ(kS32ToS16[t](back.data(), out.data(), 65536, 8), StatusOk);
    EXPECT_EQ(out, codes) << t;
  }
}

TEST(Mixing, AddersSaturateAndRoundOnce) {
  // The first argument is added into the second in place. 30000 + 30000 is clamped to 32767 and
  // -32768 + -1 to -32768, where plain 16-bit addition would wrap.
  const int16_t a[] = {30000, -30000, 100, -32768, 32767, -20000};
  const int16_t b[] = {30000, -30000, -50, -1, 1, 15000};
  const int16_t want[] = {32767, -32768, 50, -32768, 32767, -5000};
  for (int t = 0; t < 6; ++t) {
    for (int len : {1, 22, 23, 24, 48, 63, 100, 1000}) {
      for (int off : {0, 1, 2, 6}) {
        Guarded<int16_t> src(len, 0), acc(len, off);
        for (int i = 0; i < len; ++i) {
          src.set(i, a[i % 6]);
          acc.set(i, b[i % 6]);
        }
        ASSERT_EQ(kAddS16[t](src.get(), acc.get(), len), StatusOk);
        for (int i = 0; i < len; ++i) ASSERT_EQ(acc.at(i), want[i % 6]) << t << " " << len << " " << off;
        EXPECT_TRUE(acc.Intact());
      }
    }
    const float fa[] = {1.0f, 1.0f, 3.0e38f, -0.0f};
    // 2^-24 is half the float spacing above 1.0, so the sum is a tie and stays at the even 1.0.
    // 3.0e38 doubled exceeds the float range and becomes infinity.
    const float fb[] = {2.0f, 0x1p-24f, 3.0e38f, 0.0f};
    const float fw[] = {3.0f, 1.0f, INFINITY, 0.0f};
    for (int len : {1, 10, 11, 40}) {
      for (int off : {0, 4, 8, 12, 2}) {
        Guarded<float> src(len, 0), acc(len, off);
        for (int i = 0; i < len; ++i) {
          src.set(i, fa[i % 4]);
          acc.set(i, fb[i % 4]);
        }
        ASSERT_EQ(kAddF32[t](src.get(), acc.get(), len), StatusOk);
        // An ordinary float comparison treats -0.0 and 0.0 as equal, so the values are compared
        // through Bits.
        for (int i = 0; i < len; ++i) ASSERT_EQ(Bits(acc.at(i)), Bits(fw[i % 4])) << t << " " << len;
        EXPECT_TRUE(acc.Intact());
      }
    }
  }
}

TEST(Mixing, MulConstantIsTheExactProductRoundedAndSaturated) {
  struct Case {
    int32_t v, s, x, out;
  };
  // The result is v * x * 2^-s, rounded once from the full product. 3 * 5 / 2 = 7.5 gives 8 and 3
  // * 3 / 2 = 4.5 gives 4, both even. INT32_MIN squared is 2^62, so s = 62 gives 1 and s = 63
  // gives a half, which goes to 0.
  const Case cases[] = {
      {1, -16, 1, 65536},
      {1, -16, 32767, 2147418112},
      {1, -16, -32768, INT32_MIN},
      {1, -16, 32768, INT32_MAX},
      {3, 1, 1, 2},
      {3, 1, 3, 4},
      {3, 1, 5, 8},
      {3, 1, -1, -2},
      {-1, 0, INT32_MIN, INT32_MAX},
      {1, 0, -7, -7},
      {0, 5, 123, 0},
      {9, 63, INT32_MAX, 0},
      {INT32_MIN, 62, INT32_MIN, 1},
      {INT32_MIN, 63, INT32_MIN, 0},
      {1, -32, 1, INT32_MAX},
      {1, -32, -1, INT32_MIN},
      {1, -32, 0, 0},
      {5, -2, 7, 140},
  };
  for (int t = 0; t < 6; ++t) {
    for (const Case& c : cases) {
      // The call overwrites its input, so x is built anew for each case.
      int32_t x[3] = {c.x, c.x, c.x};
      ASSERT_EQ(kMulConst[t](c.v, x, 3, c.s), StatusOk);
      EXPECT_EQ(x[2], c.out) << t << " v=" << c.v << " s=" << c.s << " x=" << c.x;
    }
  }
  // Null is reported ahead of the bad length when both apply.
  EXPECT_EQ(ZeroSamples32(nullptr, 0), StatusNullPointer);
  int32_t one[2] = {5, 6};
  EXPECT_EQ(ZeroSamples32_T3(one, 0), StatusBadSize);
  EXPECT_EQ(ZeroSamples32_T3(one, 1), StatusOk);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], 6);
}

}  // namespace
