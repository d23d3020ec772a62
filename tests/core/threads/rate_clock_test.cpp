#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "core/threads/rate_clock.h"
#include "platform/threads/event.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(RateClock, ConversionsAreExactBeyondSixtyFourBitProducts) {
  // A nanosecond counter after 30 hours: ticks x 10^7 needs more than 64 bits.
  RateClock ns{1'000'000'000, 0};
  const int64_t ticks = 30LL * 3600 * 1'000'000'000;
  EXPECT_EQ(RateClockTicksTo100ns(&ns, ticks), 30LL * 3600 * 10'000'000);
  EXPECT_EQ(RateClock100nsToTicks(&ns, 30LL * 3600 * 10'000'000), ticks);
  // The 10 MHz counter is the identity, also after years.
  RateClock tenMHz{10'000'000, 0};
  EXPECT_EQ(RateClockTicksTo100ns(&tenMHz, 3'000'000'000'000'000LL), 3'000'000'000'000'000LL);
}

TEST(RateClock, RoundsHalfAwayFromZero) {
  struct Case {
    int64_t frequency, ticks, units;
  } cases[] = {
      {20'000'000, 1, 1}, {20'000'000, -1, -1}, {20'000'000, 3, 2},  {20'000'000, -3, -2},
      {3, 1, 3'333'333},  {3, 2, 6'666'667},    {3, -2, -6'666'667}, {30'000'000, 1, 0},
  };
  for (const Case& c : cases) {
    RateClock clock{c.frequency, 0};
    EXPECT_EQ(RateClockTicksTo100ns(&clock, c.ticks), c.units) << c.frequency << " " << c.ticks;
  }
  RateClock three{3, 0};
  EXPECT_EQ(RateClock100nsToTicks(&three, 5'000'000), 2);
  EXPECT_EQ(RateClock100nsToTicks(&three, -5'000'000), -2);
}

TEST(RateClock, SetTimeMakesTheClockReadIt) {
  RateClock clock;
  RateClockInit(&clock);
  EXPECT_LT(RateClockNow(&clock), 10'000'000);
  RateClockSetTime(&clock, 2147483648LL);
  const int64_t now = RateClockNow(&clock);
  EXPECT_GE(now, 2147483648LL);
  EXPECT_LT(now - 2147483648LL, 10'000'000);
  // The extremes (a host's "no time" among them) wrap instead of negating
  // INT64_MIN, which the sanitizer build would stop at; they read far away.
  RateClockSetTime(&clock, INT64_MIN);
  EXPECT_LT(RateClockNow(&clock), -(int64_t{1} << 50));
  RateClockSetTime(&clock, INT64_MAX);
  const int64_t wrapped = RateClockNow(&clock);  // at or just past the top: it may wrap
  EXPECT_TRUE(wrapped > (int64_t{1} << 50) || wrapped < -(int64_t{1} << 50)) << wrapped;
}

TEST(FrameDuration, RatesSnapToBroadcastDurations) {
  struct Case {
    double rate, expected;
  } cases[] = {
      {25.0, 400000.0},
      {29.97, 333666.6666666667},
      {30000.0 / 1001.0, 333666.6666666667},
      {60000.0 / 1001.0, 166833.33333333334},
      {60.0, 166666.66666666666},
      {24.0, 416666.6666666667},
      {23.976, 417083.3333333333},
      {50.0, 200000.0},
      {48.0, 1e7 / 48.0},  // outside every range: unrounded
  };
  for (const Case& c : cases) EXPECT_EQ(FrameDurationFromRate(c.rate, 0.0), c.expected) << c.rate;
  EXPECT_EQ(FrameDurationFromRate(0.0, 0.0), 0.0);
  EXPECT_EQ(FrameDurationFromRate(-1.0, 123.0), 123.0);
}

TEST(FrameDuration, SnapRangesAreHalfOpen) {
  struct Case {
    int64_t in;
    bool snapped;
    int64_t out;
  } cases[] = {{399950, true, 400000}, {400050, true, 400000},  {400051, false, 400051}, {399949, false, 399949},
               {166600, true, 166667}, {166599, false, 166599}, {417200, true, 417083},  {417201, false, 417201}};
  for (const Case& c : cases) {
    int64_t d = c.in;
    bool snapped = !c.snapped;
    SnapFrameDuration(&d, &snapped);
    EXPECT_EQ(snapped, c.snapped) << c.in;
    EXPECT_EQ(d, c.out) << c.in;
  }
  int64_t d = 200000;
  EXPECT_EQ(SnapFrameDuration(&d, nullptr), 200000.0);
  EXPECT_EQ(SnapFrameDuration(nullptr, nullptr), 0.0);
}

K_TIME Stamp(int64_t start, int64_t end, int32_t flags = 0) {
  K_TIME t{};
  t.rtStartTime = start;
  t.rtEndTime = end;
  t.eFFlags = static_cast<eKFrameFlags>(flags);
  return t;
}

TEST(NextFrameDueTime, UnstampedFramesAccumulateExactly) {
  RatePacing state;
  K_VID_PROPS props{};
  props.dblRate = 30000.0 / 1001.0;
  int64_t next = 0;
  EXPECT_EQ(NextFrameDueTime(&state, &props, nullptr, &next, 0), 0);
  EXPECT_EQ(next, 333667);
  EXPECT_EQ(NextFrameDueTime(&state, &props, nullptr, &next, 0), 333667);
  // Rounded from the exact sum (667333.3), not the sum of rounded durations (667334).
  EXPECT_EQ(next, 667333);
  const K_TIME zero{};
  EXPECT_EQ(NextFrameDueTime(&state, &props, &zero, &next, 0), 667333);
  EXPECT_EQ(state.m_llOffset, kRateOffsetNotAnchored);
  // No properties: 25 frames a second.
  RatePacing plain;
  NextFrameDueTime(&plain, nullptr, nullptr, &next, 0);
  EXPECT_EQ(next, 400000);
}

TEST(NextFrameDueTime, AnchorsFollowsAndReanchors) {
  RatePacing state;
  K_VID_PROPS props{};
  props.dblRate = 25.0;
  int64_t next = 0;
  K_TIME t = Stamp(5'000'000, 5'400'000);
  EXPECT_EQ(NextFrameDueTime(&state, &props, &t, &next, 100000), 0);  // anchored at the clock's 0
  EXPECT_EQ(state.m_llOffset, -5'000'000);
  EXPECT_EQ(next, 400000);
  // An end no later than start + 1000 takes the nominal duration.
  t = Stamp(5'400'000, 5'400'500);
  EXPECT_EQ(NextFrameDueTime(&state, &props, &t, &next, 100000), 400000);
  EXPECT_EQ(next, 800000);
  // Within the drift the offset stays.
  t = Stamp(5'850'000, 6'250'000);
  EXPECT_EQ(NextFrameDueTime(&state, &props, &t, &next, 100000), 850000);
  // Beyond it the frame is placed at the expected time.
  t = Stamp(9'000'000, 9'400'000);
  EXPECT_EQ(NextFrameDueTime(&state, &props, &t, &next, 100000), 1'250'000);
  EXPECT_EQ(state.m_llOffset, 1'250'000 - 9'000'000);
  // A break re-anchors even within the drift.
  t = Stamp(9'400'010, 9'800'010, eKFF_Break);
  EXPECT_EQ(NextFrameDueTime(&state, &props, &t, &next, 100000), 1'650'000);
  EXPECT_EQ(state.m_llOffset, 1'650'000 - 9'400'010);
}

TEST(PaceFrameTime, BreakOnlyForAFreshAnchorAndPauseKept) {
  RatePacing state;
  K_TIME out{};
  K_TIME t = Stamp(1000, 401000, eKFF_Pause | eKFF_Live);
  PaceFrameTime(&state, &out, nullptr, &t, 100000);
  EXPECT_EQ(out.eFFlags, eKFF_Pause | eKFF_Live);  // rewritten to break, pause bits restored
  EXPECT_EQ(out.rtStartTime, 0);
  EXPECT_EQ(out.rtEndTime, 400000);
  t = Stamp(401000, 801000, eKFF_Break | eKFF_Live);
  PaceFrameTime(&state, &out, nullptr, &t, 100000);
  EXPECT_EQ(out.eFFlags, eKFF_Live);  // anchored before: the break is dropped
  t = Stamp(801000, 1201000, eKFF_Dup);
  PaceFrameTime(&state, &out, nullptr, &t, 100000);
  EXPECT_EQ(out.eFFlags, 0x10);
}

// A counter that moves only when the test or a hold moves it; it keeps
// the holds it was asked for. A hold ends at its time, or at once when the
// cancel event is already signalled.
class DrivenClock : public RateTimeSource {
 public:
  int64_t Counter() override { return m_now; }
  DWORD Hold(int64_t units, const HANDLE* cancel) override {
    m_holds.push_back(units);
    if (cancel && WaitForSingleObject(*cancel, 0) == WAIT_OBJECT_0) return kPaceCancelled;
    m_now += units;
    return kPaceDue;
  }
  int64_t m_now = 1'000'000'000;
  std::vector<int64_t> m_holds;
};

// Pacing as a producer sees it: stamps handed in as fast as possible.
TEST(PaceFrame, TwentyFiveFramesASecondComeOutFortyMillisecondsApart) {
  KRateTimer timer;
  DrivenClock clock;
  timer.SetTimeSource(&clock);
  K_VID_PROPS props{};
  props.dblRate = 25.0;
  std::vector<int64_t> returned;
  for (int i = 0; i < 12; ++i) {
    const K_TIME t = Stamp(i * 400000LL, (i + 1) * 400000LL);
    EXPECT_EQ(PaceFrame(&timer, &props, &t, nullptr, 0), kPaceDue);
    returned.push_back(clock.m_now);
  }
  // The first frame anchors the clock and is held for its own duration, so
  // the second, due at its end, comes at once; then one every 40 ms.
  EXPECT_EQ(returned[0], 1'000'000'000 + 400000);
  for (size_t i = 1; i < returned.size(); ++i) EXPECT_EQ(returned[i] - returned[0], int64_t(i - 1) * 400000) << i;
  ASSERT_EQ(clock.m_holds.size(), 11u);
  for (int64_t hold : clock.m_holds) EXPECT_EQ(hold, 400000);
}

// The same on the real counter and waitable timer: the holds are at least
// their time (the machine's load can only make them longer).
TEST(PaceFrame, RealTimerHoldsFramesForTheirTime) {
  KRateTimer timer;
  K_VID_PROPS props{};
  props.dblRate = 25.0;
  std::vector<Steady::time_point> returned;
  for (int i = 0; i < 12; ++i) {
    const K_TIME t = Stamp(i * 400000LL, (i + 1) * 400000LL);
    EXPECT_EQ(PaceFrame(&timer, &props, &t, nullptr, 0), kPaceDue);
    returned.push_back(Steady::now());
  }
  EXPECT_GT(Ms(returned.back() - returned.front()) / 11, 30.0);
}

TEST(PaceFrame, LateFramesReturnAtOnceAndJumpsReanchor) {
  KRateTimer timer;
  DrivenClock clock;
  timer.SetTimeSource(&clock);
  K_VID_PROPS props{};
  props.dblRate = 25.0;
  int64_t stamp = 0;
  // The clock time the frame of that start was held for.
  auto pace = [&](int64_t start) {
    const K_TIME t = Stamp(start, start + 400000);
    const int64_t before = clock.m_now;
    EXPECT_EQ(PaceFrame(&timer, &props, &t, nullptr, 0), kPaceDue);
    return clock.m_now - before;
  };
  for (int i = 0; i < 3; ++i, stamp += 400000) pace(stamp);
  clock.m_now += 3'000'000;   // the producer was away for 300 ms
  EXPECT_EQ(pace(stamp), 0);  // 260 ms late: no wait, not even the 40 ms hold
  stamp += 400000;
  // A jump of 50 s in the stamps re-anchors at the expected time: no stall.
  stamp += 500'000'000;
  EXPECT_LE(pace(stamp), 400000);
  // A producer that switched rate control off and on again (the clock reset
  // to 2^31) is held for one frame, not for the distance.
  timer.SetTime(2147483648LL);
  stamp += 400000;
  EXPECT_EQ(pace(stamp), 400000);
}

TEST(PaceFrame, CancelEventEndsTheWait) {
  // Owned the way its users own it: counted from 0, the last release deletes.
  auto* owned = new KRateTimer;
  owned->AddRef();
  KRateTimer& timer = *owned;
  HANDLE cancel = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  const K_TIME t = Stamp(0, 5'000'000);  // the first frame is held for its 500 ms
  // The real timer: the signalled cancel ends the hold (a hold that ran its
  // time would answer kPaceDue).
  EXPECT_EQ(PaceFrame(&timer, nullptr, &t, &cancel, 0), kPaceCancelled);
  EXPECT_EQ(PaceFrame(&timer, nullptr, nullptr, &cancel, 0), static_cast<DWORD>(E_INVALIDARG));
  CloseHandle(cancel);
  EXPECT_EQ(owned->Release(), 0u);
}

TEST(RateTimerWait, WaitsTheIntervalAndReportsIt) {
  WaitTimer timer;
  ASSERT_EQ(RateTimerCreate(&timer), S_OK);
  int64_t elapsed = 0;
  EXPECT_EQ(RateTimerWait(&timer, 0, &elapsed, false), S_FALSE);
  EXPECT_EQ(elapsed, -1);
  const auto before = Steady::now();
  EXPECT_EQ(RateTimerWait(&timer, 200000, &elapsed, true), S_OK);
  const auto after = Steady::now();
  EXPECT_GE(elapsed, 200000);
  // The reported time is the wait's own, read on the same monotonic clock
  // inside the call: it cannot exceed the time the call took, however long
  // a loaded machine made that (one 100-ns unit for the rounding).
  const int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count() / 100;
  EXPECT_LE(elapsed, took + 1);
  WaitTimerClose(&timer);
  EXPECT_EQ(timer.m_hTimer, nullptr);
}

}  // namespace

namespace {

TEST(NextFrameDueTime, ExtremeStampsAreSafe) {
  RatePacing state;
  int64_t next = 0;
  for (int64_t start : {INT64_MIN, INT64_MAX, int64_t{0}, int64_t{-1}}) {
    for (int64_t end : {INT64_MIN, INT64_MAX, int64_t{1}}) {
      K_TIME t = Stamp(start, end, eKFF_Live);
      NextFrameDueTime(&state, nullptr, &t, &next, 100000);
      K_TIME out;
      PaceFrameTime(&state, &out, nullptr, &t, 100000);
    }
  }
  SUCCEED();
}

}  // namespace
