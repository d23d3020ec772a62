#include "audio/audio_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const K_AUD_PROPS kStereo48 = {2, 48000, 16, 0};

TEST(AudioCalc, FrameRates) {
  KAudioCalc calc;
  const int32_t expected[] = {1601, 1602, 1601, 1602, 1602};
  int32_t total = 0;
  for (int32_t e : expected) {
    int32_t n = 0;
    EXPECT_EQ(calc.AudioBytesForFrameRate(&kStereo48, 29.97, &n, false), int64_t(e) * 4);
    EXPECT_EQ(n, e);
    total += n;
  }
  EXPECT_EQ(total, 8008);
  KAudioCalc pal;
  for (int i = 0; i < 10; ++i) {
    int32_t n = 0;
    pal.AudioBytesForFrameRate(&kStereo48, 25.0, &n, false);
    EXPECT_EQ(n, 1920);
    EXPECT_EQ(pal.m_dblCarry, 0.0);
  }
}

TEST(AudioCalc, RefusalsChangeNothing) {
  KAudioCalc calc;
  int32_t n = 0;
  calc.AudioBytesForFrameRate(&kStereo48, 29.97, &n, false);
  const double carry = calc.m_dblCarry;
  const K_AUD_PROPS zero = {2, 0, 16, 0}, negative = {2, -48000, 16, 0};
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(calc.AudioBytesForSpan(&zero, 400000, &n, false), 0);
  EXPECT_EQ(calc.AudioBytesForSpan(&negative, 400000, &n, false), 0);
  EXPECT_EQ(n, 0);
  for (double r : {0.0, -25.0, nan, inf}) EXPECT_EQ(calc.AudioBytesForFrameRate(&kStereo48, r, &n, false), 0) << r;
  EXPECT_EQ(calc.AudioBytesForSpan(&kStereo48, nan, &n, false), 0);
  EXPECT_EQ(calc.m_dblCarry, carry);
  // Counts saturate at 32 bits; bytes are 64-bit.
  EXPECT_EQ(calc.AudioBytesForSpan(&kStereo48, 1e18, &n, true), int64_t(INT32_MAX) * 4);
  EXPECT_EQ(n, INT32_MAX);
}

TEST(AudioCalc, FrameTimes) {
  KAudioCalc calc;
  int32_t n = 0;
  K_TIME t{};
  t.rtStartTime = 1000000;
  t.rtEndTime = 1000000;  // no usable end: one 29.97 frame
  calc.AudioBytesForFrameTime(&kStereo48, &t, &n);
  EXPECT_EQ(n, 1601);
  // After a 10 s gap: without the break flag the gap counts, with it only the frame.
  KAudioCalc a, b;
  K_TIME f1{}, f2{};
  f1.rtStartTime = 0;
  f1.rtEndTime = 400000;
  f2.rtStartTime = 100000000;
  f2.rtEndTime = 100400000;
  a.AudioBytesForFrameTime(&kStereo48, &f1, &n);
  b.AudioBytesForFrameTime(&kStereo48, &f1, &n);
  a.AudioBytesForFrameTime(&kStereo48, &f2, &n);
  EXPECT_EQ(n, 48000 * 10);
  f2.eFFlags = eKFF_Break;
  b.AudioBytesForFrameTime(&kStereo48, &f2, &n);
  EXPECT_EQ(n, 1920);
  // An overlapping frame counts only what lies past the last end.
  K_TIME f3{};
  f3.rtStartTime = 100200000;
  f3.rtEndTime = 100800000;
  b.AudioBytesForFrameTime(&kStereo48, &f3, &n);
  EXPECT_EQ(n, 1920);
  EXPECT_EQ(calc.AudioBytesForFrameTime(&kStereo48, nullptr, &n), 0);
}

// A jump in the time stamps without a break: the frame takes the last
// 110 s of its span and the carry is cleared, so the frames after it get
// their own sound, whatever the jump.
TEST(AudioCalc, AFramesSpanIsAtMostHundredAndTenSeconds) {
  constexpr int64_t kBound = 1100000000, P = 400000;
  const struct {
    const char* what;
    int64_t jump;
  } cases[] = {
      {"600 s", 6000000000},
      {"13 h, beyond 2^31 samples", 468000000000},
      {"near 2^62 units", int64_t{1} << 62},
      {"to the end of the range", INT64_MAX - 2 * P},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KAudioCalc calc;
    int32_t n = 0;
    K_TIME f{};
    f.rtStartTime = 0;
    f.rtEndTime = P;
    calc.AudioBytesForFrameTime(&kStereo48, &f, &n);
    EXPECT_EQ(n, 1920);
    f.rtStartTime = c.jump;
    f.rtEndTime = c.jump + P;
    EXPECT_EQ(calc.AudioBytesForFrameTime(&kStereo48, &f, &n), int64_t{48000} * 110 * 4);
    EXPECT_EQ(n, 48000 * 110);
    EXPECT_EQ(calc.m_rtLastEnd, c.jump + P);
    EXPECT_EQ(calc.m_dblCarry, 0.0);
    f.rtStartTime = c.jump + P;
    f.rtEndTime = c.jump + 2 * P;
    calc.AudioBytesForFrameTime(&kStereo48, &f, &n);
    EXPECT_EQ(n, 1920);
  }
  // The bound itself is whole; a span just under it is not cut.
  KAudioCalc calc;
  int32_t n = 0;
  K_TIME f{};
  f.rtEndTime = P;
  calc.AudioBytesForFrameTime(&kStereo48, &f, &n);
  f.rtStartTime = kBound;
  f.rtEndTime = kBound + P - 1;
  calc.AudioBytesForFrameTime(&kStereo48, &f, &n);
  EXPECT_EQ(n, 48000 * 110 - 1);
  EXPECT_GT(calc.m_dblCarry, 0.0);
}

TEST(AudioCalc, AnHourAt2997) {
  // By rate, and by time stamps k x 333,666.67 rounded: the running total
  // stays within 1 of floor(N x 1,601.6) after every frame.
  KAudioCalc byRate, byTime;
  const int frames = int(29.97 * 3600) + 1;
  int64_t sumRate = 0, sumTime = 0;
  for (int k = 0; k < frames; ++k) {
    int32_t n = 0;
    byRate.AudioBytesForFrameRate(&kStereo48, 30000.0 / 1001.0, &n, false);
    sumRate += n;
    K_TIME t{};
    t.rtStartTime = std::llround(k * 10010000.0 / 30.0);
    t.rtEndTime = std::llround((k + 1) * 10010000.0 / 30.0);
    byTime.AudioBytesForFrameTime(&kStereo48, &t, &n);
    sumTime += n;
    const int64_t exact = int64_t(std::floor((k + 1) * 1601.6 + 1e-6));
    ASSERT_LE(std::llabs(sumRate - exact), 1) << k;
    ASSERT_LE(std::llabs(sumTime - exact), 1) << k;
  }
}

}  // namespace
