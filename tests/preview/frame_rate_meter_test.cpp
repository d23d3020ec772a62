/*
 * Checks a frame rate meter against a hand-driven clock, then the system file time against the C
 * library's time. The meter tests hold a scope object that installs the fake clock and removes it
 * on exit, and they advance one shared counter between samples to set the spacing.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/file_time.h"
#include "preview/frame_rate_meter.h"

namespace {

std::atomic<int64_t> g_now{0};
int64_t TestClock() { return g_now.load(); }

struct TestClockScope {
  TestClockScope() {
    g_now.store(133'000'000'000'000'000);
    SetSystemTimeSourceForTesting(TestClock);
  }
  ~TestClockScope() { SetSystemTimeSourceForTesting(nullptr); }
};

TEST(FrameRateMeter, FramesEvery40MillisecondsOnTheTestClock) {
  TestClockScope clock;
  FrameRateMeter meter;
  EXPECT_EQ(meter.Rate(), -1.0);
  for (int k = 1; k <= 200; ++k) {
    meter.AddSample(128);
    const double rate = meter.Rate();
    if (k == 1) {
      EXPECT_EQ(rate, -1.0);
    }
    if (k == 2) {
      // Two counted frames over one 40 ms step: 2 / 0.04 s = 50.
      EXPECT_DOUBLE_EQ(rate, 50.0);
    }
    if (k == 3) {
      EXPECT_DOUBLE_EQ(rate, 37.5);
    }
    // An empty meter counts its first frame twice: k / (k - 1) times the rate.
    if (k >= 2 && k < 128) {
      EXPECT_NEAR(rate, 25.0 * k / (k - 1), 1e-9) << k;
    }
    if (k >= 128) {
      EXPECT_DOUBLE_EQ(rate, 25.0) << k;
    }
    g_now += 400'000;
  }
}

TEST(FrameRateMeter, CapsAreLimitedAndAStoppedClockGivesNoRate) {
  TestClockScope clock;
  FrameRateMeter capped;
  for (int k = 0; k < 3000; ++k) {
    capped.AddSample(5000);  // never more than 1,000 stamps
    g_now += k < 2000 ? 100'000 : 400'000;
  }
  // The last 1,000 stamps, k = 2000 to 2999, are all 40 ms apart; keeping one more would take in a
  // 10 ms step and raise the rate.
  EXPECT_DOUBLE_EQ(capped.Rate(), 25.0);

  FrameRateMeter none;
  none.AddSample(0);
  EXPECT_EQ(none.Rate(), -1.0);
  none.AddSample(-3);
  EXPECT_EQ(none.Rate(), -1.0);

  FrameRateMeter still;
  for (int k = 0; k < 10; ++k) still.AddSample(128);
  EXPECT_EQ(still.Rate(), -1.0);
}

TEST(SystemTime, FileTimeIsTheRealTimeClockSince1601) {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  const int64_t v = FileTimeValue(ft);
  const int64_t unix100ns = static_cast<int64_t>(time(nullptr)) * 10'000'000;
  // time() drops the fraction of a second, so nearly one second of difference is normal.
  EXPECT_NEAR(static_cast<double>(v - 116'444'736'000'000'000 - unix100ns), 0.0, 2.0 * 10'000'000);
  GetSystemTimeAsFileTime(nullptr);
}

}  // namespace
