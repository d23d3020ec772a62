// Conversions between float and integer samples: values against exact
// references, rounding modes, saturation, NaN and infinities, scale factors
// at and past their clamps, and the caller's MXCSR.
#include <cmath>
#include <limits>

#include "tests/primitives/audio/audio_test_support.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Exact reference of the rounding modes: y is a double holding x x 2^-s
// exactly; ties are decided on exact halves.
double RoundRef(double y, int mode) {
  // Truncation goes toward zero, so the distance f is the same for both signs and the step away
  // from zero takes the sign of y.
  double t = std::trunc(y);
  if (mode == 0) return t;
  double f = std::fabs(y - t);
  if (f < 0.5) return t;
  if (f > 0.5) return t + (y < 0 ? -1 : 1);
  // Ties to even: 2.5 truncates to 2 and stays, 3.5 truncates to 3, which is odd, and moves to 4.
  // Any mode other than 0 and 1 falls through to ties away from zero, where 2.5 gives 3 and -2.5
  // gives -3.
  if (mode == 1) return std::fmod(t, 2.0) == 0 ? t : t + (y < 0 ? -1 : 1);
  return t + (y < 0 ? -1 : 1);
}

// Compares before casting, because converting an out-of-range double to an integer is undefined.
// The limits of the 8-, 16- and 32-bit types are exact in a double, and infinities are caught by
// the comparisons. A NaN passes both and must not be given.
template <typename T>
T SaturateRef(double v) {
  if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (v <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return T(v);
}

class FloatConvert : public MxcsrTest {};

TEST_F(FloatConvert, IntToFloatScalesExactlyWithClampedFactors) {
  struct Case {
    int32_t s;
    int32_t in;
    float out;
  };
  // The sample is multiplied by 2^-s with s held in a range. For 200 the result is 2^-126, so s
  // stops at 126; for -1000, -32768 becomes -2^127, which is a factor of 2^112.
  const Case s16[] = {{15, -32768, -1.0f},
                      {15, 0, 0.0f},
                      {15, 32767, 0.999969482421875f},
                      {-15, 32767, 1073709056.0f},
                      {200, 1, 0x1p-126f},
                      {-1000, -32768, -0x1p127f},
                      {0, -7, -7.0f}};
  // At the low end the factor stops at 2^96 here, since -2^31 times 2^96 is again -2^127. 16777217
  // needs 25 bits and rounds to the even neighbour 16777216, and 2147483647 rounds up to 2^31
  // before scaling.
  const Case s32[] = {{0, 16777217, 16777216.0f},
                      {31, 2147483647, 1.0f},
                      {31, INT32_MIN, -1.0f},
                      {-1000, INT32_MIN, -0x1p127f},
                      {500, 1, 0x1p-126f}};
  for (int t = 0; t < 6; ++t) {
    for (const Case& c : s16) {
      int16_t x = int16_t(c.in);
      float out = 1;
      ASSERT_EQ(kS16ToF32[t](&x, &out, 1, c.s), StatusOk);
      EXPECT_EQ(Bits(out), Bits(c.out)) << t << " s=" << c.s;
    }
    for (const Case& c : s32) {
      float out = 1;
      ASSERT_EQ(kS32ToF32[t](&c.in, &out, 1, c.s), StatusOk);
      EXPECT_EQ(Bits(out), Bits(c.out)) << t << " s=" << c.s;
    }
  }
}

// The output starts one element after the input, so each result overwrites the next sample to be
// read. A variant that loads several samples before storing would use the old values and differ
// from the reference.
TEST_F(FloatConvert, S32ToF32RunsInPlaceAndChained) {
  for (int t = 0; t < 6; ++t) {
    for (int len = 1; len <= 20; ++len) {
      std::vector<int32_t> buf(len + 1);
      // Values above 2^24 make the conversion round, and the extra element takes the last result.
      for (int i = 0; i <= len; ++i) buf[i] = 16777217 + 3 * i;
      std::vector<int32_t> ref = buf;
      // The reference: an ascending element-by-element loop one ahead.
      for (int i = 0; i < len; ++i) {
        float f = float(ref[i]) * 0x1p-4f;
        // The bits of the float become the next integer input: 16777217 gives 1048576.0f, whose
        // bits 0x49800000 are then converted as an integer.
        std::memcpy(&ref[i + 1], &f, 4);
      }
      float* dst = reinterpret_cast<float*>(buf.data() + 1);
      ASSERT_EQ(kS32ToF32[t](buf.data(), dst, len, 4), StatusOk);
      EXPECT_EQ(buf, ref) << t << " " << len;
      // Also runs with input and output at the same address; only the status is checked.
      ASSERT_EQ(kS32ToF32[t](buf.data(), reinterpret_cast<float*>(buf.data()), len, 0), StatusOk);
    }
  }
}

// The parameter is the whole MXCSR value that the caller has set when the kernels run.
class FloatToIntUnderCallerRounding : public FloatConvert, public ::testing::WithParamInterface<uint32_t> {};

// The caller's MXCSR is the default or has toward-zero rounding left set:
// the results are the exact ones in both, except the named case of the
// 8- and 16-bit ties-away kernels, whose bias addition follows the caller's
// rounding and so takes exact halves toward zero.
TEST_P(FloatToIntUnderCallerRounding, MatchesTheExactReference) {
  const float samples[] = {0.5f,          1.5f,      2.5f,     -0.5f,        -1.5f,   -2.5f,      2.4999998f,
                           2.7f,          -2.7f,     -0.9f,    0.49999997f,  384.0f,  640.0f,     256.0f,
                           1.0f,          -1.0f,     0x1p-16f, 3 * 0x1p-16f, 0.25f,   40000.0f,   -1e10f,
                           32766.5f,      -32768.5f, 126.5f,   127.5f,       -128.4f, 8388607.5f, 2147483520.0f,
                           2147483648.0f, -3e9f,     -0.0f,    kInf,         -kInf,   1e-30f};
  // The scales move the samples onto the hard spots: 8 turns 384 into 1.5 and 640 into 2.5, and
  // -15 turns 2^-16 into 0.5. 149 and -127 are the last ones whose factor, 2^-149 or 2^127, is
  // still a nonzero finite float.
  const int32_t scales[] = {0, 8, -7, -15, -31, 1, -1, 149, -127, 126};
  const int32_t modes[] = {0, 1, 2, -1, 7};
  for (int t = 0; t < 6; ++t) {
    for (int32_t s : scales) {
      for (int32_t mode : modes) {
        for (float x : samples) {
          // The double has range and precision enough to hold this product exactly, so the
          // reference rounds only once.
          double y = std::ldexp(double(x), -s);
          int8_t o8;
          int16_t o16;
          int32_t o32;
          // Set anew for each sample, because the reference and the comparisons run under the
          // default value.
          _mm_setcsr(GetParam());
          ASSERT_EQ(kF32ToS8[t](&x, &o8, 1, mode, s), StatusOk);
          ASSERT_EQ(kF32ToS16[t](&x, &o16, 1, mode, s), StatusOk);
          ASSERT_EQ(kF32ToS32[t](&x, &o32, 1, mode, s), StatusOk);
          // The mask takes the two rounding bits and the sticky invalid flag in bit 0. The caller
          // had that flag clear, so it must be clear again even after samples that saturate.
          EXPECT_EQ(_mm_getcsr() & 0x6001, GetParam() & 0x6001) << t;
          _mm_setcsr(0x1F80);
          // Values outside 0 to 2, here -1 and 7, are expected to act like mode 2.
          const int m = mode == 0 || mode == 1 ? mode : 2;
          // Infinity skips the reference, where infinity minus infinity would make the fraction a
          // NaN.
          double r = std::isinf(y) ? y : RoundRef(y, m);
          // Exact halves of the 8- and 16-bit ties-away kernels under the
          // caller's toward-zero rounding.
          const bool half = !std::isinf(y) && std::fabs(y - std::trunc(y)) == 0.5;
          // For 2.5 in mode 2 under toward-zero rounding, tier 0 gives 3 and the other tiers give
          // 2. The 32-bit result below is held to 3 in every tier.
          double narrow = (t > 0 && m == 2 && half && (GetParam() & 0x6000) == kRoundTowardZero) ? std::trunc(y) : r;
          EXPECT_EQ(o8, SaturateRef<int8_t>(narrow)) << t << " x=" << x << " s=" << s << " m=" << mode;
          EXPECT_EQ(o16, SaturateRef<int16_t>(narrow)) << t << " x=" << x << " s=" << s << " m=" << mode;
          EXPECT_EQ(o32, SaturateRef<int32_t>(r)) << t << " x=" << x << " s=" << s << " m=" << mode;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mxcsr, FloatToIntUnderCallerRounding, ::testing::Values(0x1F80u, 0x1F80u | kRoundTowardZero),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                           // The names within one instantiation must differ, so a third MXCSR
                           // value would need a name of its own here.
                           return std::string(i.param == 0x1F80u ? "Default" : "TowardZero");
                         });

TEST_F(FloatConvert, S32ToF32FollowsTheCurrentRoundingInEveryTier) {
  // Above 2^24 floats are 2 apart, so each of these lies exactly halfway between two of them.
  // 16777219 goes to 16777220 under nearest even, because that neighbour has the even significand,
  // and to 16777218 under toward-zero.
  const int32_t x[3] = {16777217, 16777219, -16777217};
  const std::pair<uint32_t, std::array<float, 3>> modes[] = {
      {0x1F80u, {16777216.0f, 16777220.0f, -16777216.0f}},
      {0x1F80u | kRoundTowardZero, {16777216.0f, 16777218.0f, -16777216.0f}},
      {0x1F80u | 0x4000u, {16777218.0f, 16777220.0f, -16777216.0f}}};  // round up
  for (int t = 0; t < 6; ++t) {
    for (const auto& [csr, want] : modes) {
      float out[3];
      _mm_setcsr(csr);
      ASSERT_EQ(kS32ToF32[t](x, out, 3, 0), StatusOk);
      // Restored before the comparisons, so that only the conversion runs under the tested mode.
      _mm_setcsr(0x1F80);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], want[i]) << t << " " << std::hex << csr;
    }
  }
}

TEST_F(FloatConvert, NaNResultsByTierAndMode) {
  // Covers both signs, quiet and signaling patterns and different payloads.
  const float nans[] = {kNaN, -kNaN, FromBits(0x7F800001u), FromBits(0xFFC12345u)};
  for (int t = 0; t < 6; ++t) {
    for (float x : nans) {
      // Read from the bit pattern, since a comparison with zero is false for any NaN.
      const bool negative = Bits(x) >> 31;
      for (int32_t mode : {0, 1, 2}) {
        int8_t o8;
        int16_t o16;
        int32_t o32;
        kF32ToS8[t](&x, &o8, 1, mode, 0);
        kF32ToS16[t](&x, &o16, 1, mode, 0);
        kF32ToS32[t](&x, &o32, 1, mode, 0);
        // Modes 0 and 1 give zero in every tier. Mode 2 differs: tier 0 gives zero for the narrow
        // types and INT32_MIN for 32 bits, while the other tiers give the maximum, except that the
        // 32-bit result follows the sign bit of the NaN.
        if (mode < 2) {
          EXPECT_EQ(o8, 0);
          EXPECT_EQ(o16, 0);
          EXPECT_EQ(o32, 0);
        } else if (t == 0) {
          EXPECT_EQ(o8, 0);
          EXPECT_EQ(o16, 0);
          EXPECT_EQ(o32, INT32_MIN);
        } else {
          EXPECT_EQ(o8, 127);
          EXPECT_EQ(o16, 32767);
          EXPECT_EQ(o32, negative ? INT32_MIN : INT32_MAX);
        }
      }
    }
  }
}

TEST_F(FloatConvert, FactorsBeyondSinglePrecisionInTheVectorTiers) {
  const float zero = 0.0f, inf = kInf;
  for (int t = 0; t < 6; ++t) {
    int16_t o16;
    int32_t o32;
    // s <= -128: the single-precision factor is +infinity and 0 x inf a NaN.
    kF32ToS16[t](&zero, &o16, 1, 1, -128);
    kF32ToS32[t](&zero, &o32, 1, 1, -128);
    // A NaN that arises in the scaling is not treated like a NaN sample, which gives zero in mode
    // 1. Tier 0 forms no such NaN and returns the exact 0.
    EXPECT_EQ(o16, t == 0 ? 0 : 32767);
    EXPECT_EQ(o32, t == 0 ? 0 : INT32_MIN);
    // s >= 150: the factor is 0, and inf x 0 a NaN.
    kF32ToS16[t](&inf, &o16, 1, 1, 150);
    kF32ToS32[t](&inf, &o32, 1, 1, 150);
    // All tiers agree on 32767 here, tier 0 by saturating infinity and the others through the NaN.
    // Minus infinity below tells the two apart, because the NaN loses the sign.
    EXPECT_EQ(o16, 32767);
    EXPECT_EQ(o32, t == 0 ? INT32_MAX : INT32_MIN);
    const float minusInf = -kInf;
    kF32ToS16[t](&minusInf, &o16, 1, 1, 150);
    EXPECT_EQ(o16, t == 0 ? -32768 : 32767);
    // A huge scale factor costs nothing and is exact in tier 0.
    const float one = 1.0f;
    // For INT32_MIN the negated scale does not fit in an int32_t. The result must still saturate,
    // and INT32_MAX must still bring the sample down to zero.
    kF32ToS32[t](&one, &o32, 1, 1, INT32_MIN);
    EXPECT_EQ(o32, INT32_MAX);
    kF32ToS32[t](&one, &o32, 1, 1, INT32_MAX);
    EXPECT_EQ(o32, 0);
  }
}

TEST_F(FloatConvert, CallersTowardZeroRoundingIsOverriddenAndRestored) {
  for (int t = 0; t < 6; ++t) {
    // 3.5 is the telling sample: nearest even gives 4, while the caller's toward-zero mode would
    // give 3. The result for 0.3 is not checked.
    const float halves[] = {2.5f, 3.5f, 0.3f, -2.5f};
    // Denormals-are-zero set with toward-zero rounding, invalid flag clear.
    const uint32_t caller = 0x1F80 | kRoundTowardZero | 0x40;
    int16_t o16[4];
    _mm_setcsr(caller);
    kF32ToS16[t](halves, o16, 4, 1, 0);
    uint32_t after = _mm_getcsr();
    EXPECT_EQ(o16[0], 2);
    EXPECT_EQ(o16[1], 4);
    EXPECT_EQ(o16[3], -2);
    EXPECT_EQ(after & 0x6000, kRoundTowardZero) << t;
    if (t > 0) {
      EXPECT_EQ(after & 0x40, 0u) << t;  // reloaded without DAZ
    } else {
      EXPECT_EQ(after, caller);  // tier 0 leaves MXCSR alone
    }

    // The 32-bit ties-away member forces toward zero itself and hands the
    // caller's nearest rounding back.
    _mm_setcsr(0x1F80);
    int32_t o32[4];
    kF32ToS32[t](halves, o32, 4, 2, 0);
    // Rounding bits and invalid flag must both read zero, as the caller had them.
    EXPECT_EQ(_mm_getcsr() & 0x6001, 0u);
    EXPECT_EQ(o32[0], 3);
    EXPECT_EQ(o32[3], -3);

    // A NaN leaves no invalid flag behind for a caller that had it clear.
    _mm_setcsr(0x1F80);
    const float nan = kNaN;
    kF32ToS16[t](&nan, o16, 1, 1, 0);
    EXPECT_EQ(_mm_getcsr() & 1u, 0u) << t;

    // The 16-bit ties-away kernels follow the caller's rounding of the bias
    // addition: under toward-zero, exact halves go toward zero.
    _mm_setcsr(0x1F80 | kRoundTowardZero);
    kF32ToS16[t](halves, o16, 4, 2, 0);
    // Same call and same samples as a tie test in every tier, yet the expected value depends on
    // the tier: 2.5 becomes 3 in tier 0 and 2 elsewhere.
    EXPECT_EQ(o16[0], t == 0 ? 3 : 2) << t;
    EXPECT_EQ(o16[3], t == 0 ? -3 : -2) << t;
    EXPECT_EQ(_mm_getcsr() & 0x6000, kRoundTowardZero);
    _mm_setcsr(0x1F80);
  }
}

TEST_F(FloatConvert, F32ToS24NearestEvenSaturatedWithClampedFactor) {
  struct Case {
    int32_t s;
    float in;
    int32_t out;
  };
  // Rounding is always nearest even, as this conversion takes no mode. With scale -23 a sample of
  // 1.0 becomes 8388608, one above the largest 24-bit value, and saturates; 2^-24 becomes 0.5 and
  // goes to 0, and three times that becomes 1.5 and goes to 2.
  const Case cases[] = {
      {0, 1.5f, 2},
      {0, 2.5f, 2},
      {0, -2.5f, -2},
      {0, 0.5f, 0},
      {0, -0.5f, 0},
      {0, 8388606.5f, 8388606},
      {0, 8388607.0f, 8388607},
      {0, 9.0e6f, 8388607},
      {0, -8388608.0f, -8388608},
      {0, -9.0e6f, -8388608},
      {0, -1.0f, -1},
      {0, 1e10f, 8388607},
      {-23, 1.0f, 8388607},
      {-23, -1.0f, -8388608},
      {-23, 0.5f, 4194304},
      {-23, 0x1p-24f, 0},
      {-23, 3 * 0x1p-24f, 2},
      {8, 256.0f, 1},
      {8, 384.0f, 2},
      {8, 640.0f, 2},
      {8, -384.0f, -2},
      {-200, 0x1p-104f, 8388607},
      {127, 1e30f, 0},
      {500, -5.0f, 0},
      {0, kInf, 8388607},
      {0, -kInf, -8388608},
      {-23, kInf, 8388607},
      {-23, -kInf, -8388608},
  };
  for (int t = 0; t < 6; ++t) {
    // Both caller modes must give the same table of results, so the conversion may not depend on
    // the rounding it finds.
    for (uint32_t csr : {0x1F80u, 0x1F80u | kRoundTowardZero}) {
      for (const Case& c : cases) {
        // Exactly three bytes between the guards, so a store of a full 32-bit word would be
        // noticed. The tier number doubles as the misalignment.
        Guarded<uint8_t> dst(3, t);
        _mm_setcsr(csr);
        ASSERT_EQ(kF32ToS24[t](&c.in, dst.get(), 1, c.s), StatusOk);
        EXPECT_EQ(_mm_getcsr() & 0x6000, csr & 0x6000);
        _mm_setcsr(0x1F80);
        // Only the top byte carries the sign. It is multiplied rather than shifted, as it may be
        // negative: FF FF FF gives 255 + 65280 - 65536 = -1.
        int32_t v = dst.at(0) | (dst.at(1) << 8) | (int32_t(int8_t(dst.at(2))) * 65536);
        EXPECT_EQ(v, c.out) << t << " s=" << c.s << " x=" << c.in;
        EXPECT_TRUE(dst.Intact());
      }
    }
    uint8_t b[3];
    kF32ToS24[t](&kNaN, b, 1, 0);
    int32_t v = b[0] | (b[1] << 8) | (int32_t(int8_t(b[2])) * 65536);
    // There is no common NaN result: tier 0 gives zero and the other tiers the most negative
    // 24-bit value.
    EXPECT_EQ(v, t == 0 ? 0 : -8388608);
  }
}

TEST_F(FloatConvert, F32ToS24LengthsAndAlignmentsMatchTierZero) {
  std::mt19937 rng(7);
  // The range goes past 8388608 on both sides, so some samples saturate among ordinary ones.
  std::uniform_real_distribution<float> d(-9.0e6f, 9.0e6f);
  for (int len : {1, 8, 9, 17, 40}) {
    // Most of these offsets are not multiples of 4, so the floats themselves are misaligned as
    // well as the packed output.
    for (int off = 0; off < 16; off += 3) {
      Guarded<float> src(len, off);
      for (int i = 0; i < len; ++i) src.set(i, d(rng));
      Guarded<uint8_t> ref(3 * len, 0);
      // Tier 0 is the reference here, written to an aligned buffer; its own values are checked
      // against fixed numbers in the test above.
      kF32ToS24[0](src.get(), ref.get(), len, 0);
      for (int t = 1; t < 6; ++t) {
        Guarded<uint8_t> dst(3 * len, off);
        kF32ToS24[t](src.get(), dst.get(), len, 0);
        for (int k = 0; k < 3 * len; ++k) ASSERT_EQ(dst.at(k), ref.at(k)) << t << " " << len;
        EXPECT_TRUE(dst.Intact());
      }
    }
  }
}

}  // namespace
