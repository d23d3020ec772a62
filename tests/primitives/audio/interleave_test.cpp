// Interleaving and deinterleaving: layout, mapping values, the differences
// of the vector tiers from tier 0 exactly as far as they go, and round trips.
#include <cmath>
#include <limits>

#include "tests/primitives/audio/audio_test_support.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Reads sample i from three bytes, low byte first. Only the top byte goes through int8_t, so it
// alone carries the sign: 00 00 80 gives -128 * 65536 = -8388608. The multiplication leaves the
// low 16 bits zero, so the OR with the two lower bytes cannot disturb the sign.
int32_t S24At(const uint8_t* p, int i) {
  return p[3 * i] | (p[3 * i + 1] << 8) | (int32_t(int8_t(p[3 * i + 2])) * 65536);
}

class Interleave : public MxcsrTest {};

TEST_F(Interleave, LayoutOfTwoChannelsInEveryTier) {
  const int16_t inter[6] = {10, 20, 11, 21, 12, 22};
  for (int t = 0; t < 6; ++t) {
    float l[3], r[3];
    float* planes[2] = {l, r};
    ASSERT_EQ(kDeintS16[t](inter, planes, 2, 3), StatusOk);
    int16_t back[6];
    const float* cplanes[2] = {l, r};
    ASSERT_EQ(kIntS16[t](cplanes, 2, 3, back), StatusOk);
    EXPECT_EQ(0, std::memcmp(back, inter, sizeof back));
    // The round trip alone would also pass if both directions swapped the planes. These two order
    // checks tie 10, 11, 12 to l and 20, 21, 22 to r.
    EXPECT_LT(l[0], l[1]);
    EXPECT_LT(l[2], r[0]);
  }
}

TEST_F(Interleave, MappingValues) {
  struct Dec {
    int32_t code;
    float s16, s24;
  };
  for (int t = 0; t < 6; ++t) {
    const int16_t s16[] = {-32768, 32767, 0, -1, 16384};
    // The mapping is (code + 0.5) / 32767.5, so both ends of the range land exactly on -1 and 1
    // and no code becomes 0.0. Code 0 gives 0.5 / 32767.5 = 1.5259e-5, and -1 gives its mirror
    // image.
    const float want16[] = {-1.0f, 1.0f, 1.5259022e-5f, -1.5259022e-5f, 0.5000228881835938f};
    float p[5];
    float* planes[1] = {p};
    kDeintS16[t](s16, planes, 1, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Bits(p[i]), Bits(want16[i])) << t << " " << i;

    const uint8_t s24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0x40};
    // The same half-step mapping with 8388607.5 as divisor: 0x400000 is 4194304, and 4194304.5 /
    // 8388607.5 = 0.50000012.
    const float want24[] = {-1.0f, 1.0f, 5.960465188081798e-8f, -5.960465188081798e-8f, 0.5000001192092896f};
    kDeintS24[t](s24, planes, 1, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Bits(p[i]), Bits(want24[i])) << t << " " << i;

    const float x16[] = {1.0f, -1.0f, 0.0f, -0.0f, 0.5f, -0.5f, 2.0f, kInf, -2.0f, -kInf, 0.25f, -0.25f, -3.0f, kNaN};
    // The way back is x * 32767.5 - 0.5, rounded to nearest with ties to even, then clamped. For
    // 0.5 that is 16383.75 - 0.5 = 16383.25, hence 16383; for 0.0 it is the tie -0.5, which goes
    // to 0. NaN is the one input here on which the tiers disagree.
    const int16_t w16[] = {32767, -32768, 0,      0,    16383, -16384, 32767,
                           32767, -32768, -32768, 8191, -8192, -32768, int16_t(t == 0 ? 0 : 32767)};
    // 14 samples take the single path; copies in a 32-frame run the vector one.
    for (int frames : {14, 32}) {
      alignas(16) float in[32];
      for (int i = 0; i < frames; ++i) in[i] = x16[i % 14];
      const float* cp[1] = {in};
      std::vector<int16_t> out(frames);
      kIntS16[t](cp, 1, frames, out.data());
      for (int i = 0; i < frames; ++i) EXPECT_EQ(out[i], w16[i % 14]) << t << " " << i;
    }
    const float x24[] = {1.0f, -1.0f, 0.0f, 0.5f, 0.25f, 2.0f, kInf, -3.0f, -kInf, 1.0e-7f, -1.0e-7f};
    // The last two inputs sit on either side of zero: 1.0e-7 scales to 0.839, and 0.339 rounds to
    // 0, while -1.0e-7 gives -1.339 and rounds to -1.
    const int32_t w24[] = {8388607, -8388608, 0, 4194303, 2097151, 8388607, 8388607, -8388608, -8388608, 0, -1};
    for (int frames : {11, 24}) {
      std::vector<float> in(frames);
      for (int i = 0; i < frames; ++i) in[i] = x24[i % 11];
      const float* cp[1] = {in.data()};
      std::vector<uint8_t> out(3 * frames);
      kIntS24[t](cp, 1, frames, out.data());
      for (int i = 0; i < frames; ++i) EXPECT_EQ(S24At(out.data(), i), w24[i % 11]) << t << " " << i;
    }
  }
}

TEST_F(Interleave, VectorS16DeinterleaveDiffersIn896CodesByOneUlp) {
  std::vector<int16_t> codes(65536);
  for (int i = 0; i < 65536; ++i) codes[i] = int16_t(i - 32768);
  std::vector<float> ref(65536), got(65536);
  float* rp[1] = {ref.data()};
  float* gp[1] = {got.data()};
  kDeintS16[0](codes.data(), rp, 1, 65536);
  // k is 2^-15 * (1 + 2^-16), the F32 value of 1 / 32767.5, and b is exactly half of it, so
  // codes[i] * k + b is the half-step mapping in single precision.
  const float k = FromBits(0x38000080u), b = FromBits(0x37800080u);
  for (int t = 1; t < 6; ++t) {
    kDeintS16[t](codes.data(), gp, 1, 65536);
    int differing = 0;
    for (int i = 0; i < 65536; ++i) {
      // The vector tiers round the product to F32 before the sum.
      float model = float(codes[i]) * k + b;
      ASSERT_EQ(Bits(got[i]), Bits(model)) << i;
      if (Bits(got[i]) != Bits(ref[i])) {
        ++differing;
        // For floats of one sign, neighbouring values have neighbouring bit patterns, so a
        // distance of 1 means one ulp. The widening to int64_t keeps the subtraction from
        // wrapping.
        ASSERT_EQ(std::abs(int64_t(Bits(got[i])) - int64_t(Bits(ref[i]))), 1) << i;
      }
    }
    EXPECT_EQ(differing, 896) << t;
    // Index i holds code i - 32768, so index 64 is code -32704, one of the differing codes.
    EXPECT_EQ(Bits(got[32768 - 32704]), 0xBF7F8000u);
    EXPECT_EQ(Bits(ref[32768 - 32704]), 0xBF7F7FFFu);
  }
}

TEST_F(Interleave, VectorS16InterleaveIsTheSinglePrecisionModel) {
  // Every F32 in [-1, 1] on a stride, plus the named examples; tier 0 is
  // exact, the vector tiers round the product and the difference to F32.
  std::vector<float> in;
  // Patterns of non-negative floats rise with their value, so this walks from 0 towards 1.0 and
  // gives every binade about the same number of samples.
  for (uint32_t u = 0; u <= 0x3F800000u; u += 977) {
    in.push_back(FromBits(u));
    in.push_back(-FromBits(u));
  }
  // These three must stay the last ones pushed, since the checks below find them as n - 3, n - 2
  // and n - 1.
  in.push_back(FromBits(0x3F7FFF00u));
  in.push_back(FromBits(0x38800080u));
  in.push_back(-1.0e-15f);
  const int n = int(in.size());
  const float* cp[1] = {in.data()};
  std::vector<int16_t> ref(n), got(n);
  kIntS16[0](cp, 1, n, ref.data());
  for (int i = 0; i < n; ++i) {
    // Exact, but for negative products below 2^-50, where the reference's
    // double-precision difference meets the tie at -0.5.
    double p = double(in[i]) * 32767.5;
    if (p < 0 && p > -0x1p-50) continue;
    ASSERT_EQ(ref[i], int16_t(std::nearbyint(p - 0.5))) << in[i];
  }
  // 0x3F7FFF00 is 1 - 2^-16. Its exact product is slightly above 32767, so the difference lies
  // just over 32766.5 and rounds up to 32767. In F32 the product becomes 32767.0, the difference
  // is a tie, and the even neighbour 32766 wins.
  EXPECT_EQ(ref[n - 3], 32767);
  EXPECT_EQ(ref[n - 2], 1);
  EXPECT_EQ(ref[n - 1], -1);
  for (int t = 1; t < 6; ++t) {
    kIntS16[t](cp, 1, n, got.data());
    int differing = 0, counted = 0;
    for (int i = 0; i < n; ++i) {
      float p = in[i] * 32767.5f;
      ASSERT_EQ(got[i], int16_t(std::nearbyint(p - 0.5f))) << in[i];
      if (std::fabs(in[i]) >= 0.5f) {
        ++counted;
        differing += got[i] != ref[i];
      }
    }
    EXPECT_EQ(got[n - 3], 32766);
    EXPECT_EQ(got[n - 2], 2);
    EXPECT_EQ(got[n - 1], 0);
    EXPECT_GT(differing, 0);
    EXPECT_LT(differing, counted / 250);  // about one input in a thousand near full scale
  }
}

TEST_F(Interleave, VectorS24InterleaveEqualsTierZeroButForNaNAndTinyNegatives) {
  std::vector<float> in;
  for (uint32_t u = 0; u <= 0x3F800000u; u += 1013) {
    in.push_back(FromBits(u));
    in.push_back(-FromBits(u));
  }
  in.push_back(kNaN);
  in.push_back(-kNaN);
  const int n = int(in.size());
  const float* cp[1] = {in.data()};
  std::vector<uint8_t> ref(3 * n), got(3 * n);
  kIntS24[0](cp, 1, n, ref.data());
  for (int t = 1; t < 6; ++t) {
    kIntS24[t](cp, 1, n, got.data());
    for (int i = 0; i < n; ++i) {
      int32_t r = S24At(ref.data(), i), g = S24At(got.data(), i);
      float x = in[i];
      if (std::isnan(x)) {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 8388607);
      } else if (double(x) * 8388607.5 < -0x1p-54 && double(x) * 8388607.5 > -0x1.8p-53) {
        // Negative numbers of magnitude between about 6.6e-24 and 2.0e-23:
        // -1 here, 0 in tier 0.
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, -1) << x;
      } else {
        ASSERT_EQ(g, r) << t << " x=" << x;
      }
    }
  }
  // The band itself, both ends of it.
  const float band[] = {-7.0e-24f, -1.0e-23f, -1.9e-23f, -6.0e-24f, -2.2e-23f};
  // Doubles just beyond 0.5 are 2^-53 apart, so subtracting 0.5 moves off the tie only once the
  // product's magnitude passes 2^-54. -6.0e-24 scales to about -5.0e-17 and stays on the tie,
  // giving 0; -7.0e-24 scales to about -5.9e-17 and gives -1.
  const int32_t wantVector[] = {-1, -1, -1, 0, -1};
  const int32_t wantRef[] = {0, 0, 0, 0, -1};
  for (int i = 0; i < 5; ++i) {
    const float* bp[1] = {&band[i]};
    uint8_t b[3];
    kIntS24[0](bp, 1, 1, b);
    EXPECT_EQ(S24At(b, 0), wantRef[i]) << band[i];
    kIntS24[3](bp, 1, 1, b);
    EXPECT_EQ(S24At(b, 0), wantVector[i]) << band[i];
  }
}

TEST_F(Interleave, InterleaversRoundToNearestUnderTowardZeroAndRestore) {
  const float x[1] = {0.3f};
  const float* cp[1] = {x};
  for (int t = 0; t < 6; ++t) {
    const uint32_t caller = 0x1F80 | kRoundTowardZero;
    int16_t s16;
    uint8_t s24[3];
    _mm_setcsr(caller);
    kIntS16[t](cp, 1, 1, &s16);
    // The whole register is compared, so the status flags must come back unchanged along with the
    // rounding mode.
    EXPECT_EQ(_mm_getcsr(), caller);
    kIntS24[t](cp, 1, 1, s24);
    EXPECT_EQ(_mm_getcsr(), caller);
    _mm_setcsr(0x1F80);
    // 0.3 scales to 9830.25, and 9829.75 rounds to 9830 but truncates to 9829, so a conversion
    // under the caller's mode would show. The 24-bit value is about 2516581.85 and separates the
    // modes in the same way.
    EXPECT_EQ(s16, 9830);
    EXPECT_EQ(S24At(s24, 0), 2516582);
  }
}

TEST_F(Interleave, OddChannelCountsAndAlignmentsWriteEachByteOnce) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> code(-32768, 32767);
  for (int t = 0; t < 6; ++t) {
    for (int channels : {1, 2, 3, 7}) {
      for (int frames : {1, 7, 8, 9, 16, 17, 40}) {
        for (int off : {0, 4, 8, 12, 2}) {
          const int n = channels * frames;
          Guarded<int16_t> src(n, 0);
          for (int i = 0; i < n; ++i) src.set(i, int16_t(code(rng)));
          std::vector<Guarded<float>> planes;
          for (int c = 0; c < channels; ++c) planes.emplace_back(frames, off);
          // The pointers are collected after the last emplace_back, because a growing vector
          // relocates its elements.
          std::vector<float*> pp;
          for (auto& p : planes) pp.push_back(p.get());
          ASSERT_EQ(kDeintS16[t](src.get(), pp.data(), channels, frames), StatusOk);
          std::vector<const float*> cp(pp.begin(), pp.end());
          Guarded<int16_t> back(n, off / 2);
          ASSERT_EQ(kIntS16[t](cp.data(), channels, frames, back.get()), StatusOk);
          for (int i = 0; i < n; ++i) ASSERT_EQ(back.at(i), src.at(i)) << t << " " << channels;
          EXPECT_TRUE(back.Intact());
          for (auto& p : planes) EXPECT_TRUE(p.Intact());
        }
      }
    }
  }
}

// The S24 trip has little slack: just below 1.0 floats are 2^-24 apart, which is half a code, so
// the nearest float lies within about a quarter of a code and still rounds back to where it came
// from.
TEST_F(Interleave, EveryS16CodeAndManyS24CodesSurviveTheRoundTripInEveryTier) {
  std::vector<int16_t> codes(65536), back(65536);
  for (int i = 0; i < 65536; ++i) codes[i] = int16_t(i - 32768);
  std::vector<uint8_t> s24, back24;
  for (int64_t v = -8388608; v <= 8388607; v += 37) {
    for (int k = 0; k < 3; ++k) s24.push_back(uint8_t(v >> (8 * k)));
  }
  // The stride of 37 stops at 8388598 and steps from -5 to 32, so the top codes and those around
  // zero are added by hand.
  for (int32_t v : {8388607, 8388606, -1, 0, 1}) {
    for (int k = 0; k < 3; ++k) s24.push_back(uint8_t(v >> (8 * k)));
  }
  const int n24 = int(s24.size() / 3);
  back24.resize(s24.size());
  std::vector<float> planeA(65536 / 2), planeB(65536 / 2), plane24(n24);
  for (int t = 0; t < 6; ++t) {
    float* planes[2] = {planeA.data(), planeB.data()};
    const float* cplanes[2] = {planeA.data(), planeB.data()};
    // Taken as two channels, the codes at even indices go to planeA and those at odd indices to
    // planeB, 32768 each.
    kDeintS16[t](codes.data(), planes, 2, 32768);
    kIntS16[t](cplanes, 2, 32768, back.data());
    EXPECT_EQ(back, codes) << t;
    float* p24[1] = {plane24.data()};
    const float* c24[1] = {plane24.data()};
    kDeintS24[t](s24.data(), p24, 1, n24);
    kIntS24[t](c24, 1, n24, back24.data());
    EXPECT_EQ(back24, s24) << t;
  }
}

}  // namespace
