/*
 * Measures time in 100 ns units on the performance counter and holds frames back until they are
 * due. A clock is a frequency and an origin; setting the time moves the origin. PaceFrame is the
 * main path: PaceFrameTime turns a frame's stamps into due times through NextFrameDueTime, which
 * carries the RatePacing state from frame to frame, and the distance to the clock then decides
 * whether to wait. A KRateTimer reads and sets its clock under m_cs. WaitTimer is a separate,
 * simpler wait and needs RateTimerCreate first.
 */
#include "core/threads/rate_clock.h"

#include <cmath>

#include "platform/threads/worker_thread.h"
#include "platform/threads/performance_counter.h"
#include "platform/threads/waitable_timer.h"

namespace {

// 100 ns units in one second.
constexpr int64_t kUnitsPerSecond = 10'000'000;

int64_t Counter() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

int64_t Saturate(__int128 v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// round(value * mul / div), half away from zero, div > 0.
int64_t MulDivRounded(int64_t value, int64_t mul, int64_t div) {
  // The 128-bit product cannot overflow. 2 ticks at 3 MHz: 20000000 / 3000000 is 6, remainder
  // 2000000; twice that reaches the divisor, so the result is 7.
  const __int128 product = static_cast<__int128>(value) * mul;
  __int128 quotient = product / div;
  const __int128 remainder = product % div;
  const __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  // The sign comes from product because quotient may be 0 and has then lost it.
  if (twice >= div) quotient += product < 0 ? -1 : 1;
  return Saturate(quotient);
}

// Half away from zero, saturating; NaN gives 0.
int64_t RoundToInt64(double v) {
  if (std::isnan(v)) return 0;
  const double r = v >= 0 ? v + 0.5 : v - 0.5;
  // The limit is 2^63 as a double; casting a value at or above it would be undefined.
  if (r >= 9.2233720368547758e18) return INT64_MAX;
  if (r <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// Sums that cannot overflow: time stamps come from outside.
int64_t AddWrapped(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// a - b modulo 2^64: negating INT64_MIN (a saturated reading) is undefined.
int64_t SubWrapped(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// A duration in [from, below) is replaced by snapped; exact is the same duration before rounding.
// The ranges do not overlap, so row order does not matter.
struct SnapRow {
  int64_t from, below, snapped;
  double exact;
};

constexpr SnapRow kSnapRows[] = {
    {166600, 166701, 166667, 166666.66666666666},  // 60
    {166800, 166901, 166833, 166833.33333333334},  // 59.94
    {199950, 200051, 200000, 200000.0},            // 50
    {333300, 333401, 333333, 333333.3333333333},   // 30
    {333600, 333701, 333667, 333666.6666666667},   // 29.97
    {399950, 400051, 400000, 400000.0},            // 25
    {416600, 416701, 416667, 416666.6666666667},   // 24
    {417000, 417201, 417083, 417083.3333333333},   // 23.976
};

}  // namespace

void RateClockInit(RateClock* clock) {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  clock->m_llFrequency = frequency.QuadPart;
  clock->m_llOrigin = Counter();
}

int64_t RateClockTicksTo100ns(const RateClock* clock, int64_t ticks) {
  // MulDivRounded needs a positive divisor.
  if (clock->m_llFrequency <= 0) return 0;
  return MulDivRounded(ticks, kUnitsPerSecond, clock->m_llFrequency);
}

int64_t RateClock100nsToTicks(const RateClock* clock, int64_t t) {
  return MulDivRounded(t, clock->m_llFrequency, kUnitsPerSecond);
}

namespace {

int64_t NowAt(const RateClock* clock, int64_t counter) {
  return RateClockTicksTo100ns(clock, SubWrapped(counter, clock->m_llOrigin));
}

void SetTimeAt(RateClock* clock, int64_t counter, int64_t t) {
  // Puts the origin t before counter, so NowAt gives t for that reading. At 10000000 ticks per
  // second, counter 500 and t 200 give origin 300, and counter 800 then reads as 500.
  clock->m_llOrigin = SubWrapped(counter, RateClock100nsToTicks(clock, t));
}

int64_t CounterOf(const KRateTimer* timer) { return timer->m_pSource ? timer->m_pSource->Counter() : Counter(); }

}  // namespace

int64_t RateClockNow(const RateClock* clock) { return NowAt(clock, Counter()); }

void RateClockSetTime(RateClock* clock, int64_t t) { SetTimeAt(clock, Counter(), t); }

// 333350 becomes 333333 and returns 333333.33; a duration in no row is left alone and returned as
// it is.
double SnapFrameDuration(int64_t* duration, bool* snapped) {
  if (snapped) *snapped = false;
  if (!duration) return 0.0;
  for (const SnapRow& row : kSnapRows) {
    if (*duration >= row.from && *duration < row.below) {
      *duration = row.snapped;
      if (snapped) *snapped = true;
      return row.exact;
    }
  }
  return static_cast<double>(*duration);
}

int64_t SnappedFrameDuration(double rate, int64_t defaultDuration) {
  // Written as a negation so that NaN is turned away too.
  if (!(rate > 0) || !std::isfinite(rate)) return defaultDuration;
  const double d = 1e7 / rate;
  if (!(d < 9.2e18)) return defaultDuration;
  // Rate 59.94 gives 166833.5002, rounds to 166834 and is snapped to 166833.
  int64_t n = RoundToInt64(d);
  SnapFrameDuration(&n, nullptr);
  return n;
}

double FrameDurationFromRate(double rate, double defaultDuration) {
  const double d = rate > 0 ? 1e7 / rate : defaultDuration;
  int64_t n = RoundToInt64(d);
  bool snapped = false;
  const double exact = SnapFrameDuration(&n, &snapped);
  // Without a matching row the unrounded quotient is returned, so summing it loses no fractions.
  return snapped ? exact : d;
}

int64_t NextFrameDueTime(RatePacing* state, const K_VID_PROPS* props, const K_TIME* time, int64_t* nextDue,
                         int64_t maxDrift) {
  double d = FrameDurationFromRate(props ? props->dblRate : 0.0, 0.0);
  // Without a usable rate a frame counts as 40 ms.
  if (!(d > 0)) d = 400000.0;
  int64_t due, next;
  if (!time || (time->rtStartTime == 0 && time->rtEndTime == 0 && time->eFFlags == 0)) {
    // No time stamp: the nominal rate, accumulated in double.
    due = RoundToInt64(state->m_dblNextDue);
    // Adding in double avoids drift: at rate 30, starting from 0, frames are due at 0, 333333,
    // 666667 and 1000000.
    state->m_dblNextDue += d;
    next = RoundToInt64(state->m_dblNextDue);
  } else {
    const int64_t start = time->rtStartTime;
    const bool anchored = state->m_llOffset != kRateOffsetNotAnchored;
    // A stamp that lands more than maxDrift from the expected due time drops the offset, and the
    // block below sets a new one. A maxDrift of 0 or less turns this off.
    if (!(time->eFFlags & eKFF_Break) && state->m_dblNextDue > 0 && maxDrift > 0 && anchored) {
      const double placed = static_cast<double>(start) + static_cast<double>(state->m_llOffset);
      if (std::fabs(placed - state->m_dblNextDue) > static_cast<double>(maxDrift))
        state->m_llOffset = kRateOffsetNotAnchored;
    }
    if (state->m_llOffset == kRateOffsetNotAnchored || (time->eFFlags & (eKFF_Break | eKFF_Last))) {
      // The offset maps stamps to due times so that this frame follows the previous one: next due
      // 1000000 and start 5000000 give -4000000, and the frame is due at 1000000.
      const double offset = std::trunc(state->m_dblNextDue - static_cast<double>(start));
      state->m_llOffset = offset >= 9.2233720368547758e18    ? INT64_MAX
                          : offset <= -9.2233720368547758e18 ? INT64_MIN + 1
                                                             : static_cast<int64_t>(offset);
    }
    due = AddWrapped(start, state->m_llOffset);
    // An end counts only if it lies more than 1000 units (0.1 ms) after the start; otherwise the
    // nominal duration is used. The sum is 128 bits wide so that a start near INT64_MAX cannot
    // overflow it.
    const bool hasEnd = static_cast<__int128>(time->rtEndTime) > static_cast<__int128>(start) + 1000;
    next = hasEnd ? AddWrapped(time->rtEndTime, state->m_llOffset) : AddWrapped(due, RoundToInt64(d));
    state->m_dblNextDue = static_cast<double>(next);
  }
  if (nextDue) *nextDue = next;
  return due;
}

void PaceFrameTime(RatePacing* state, K_TIME* out, const K_VID_PROPS* props, const K_TIME* time, int64_t maxDrift) {
  K_TIME copy = time ? *time : K_TIME{};
  const int32_t flags = copy.eFFlags;
  const bool pause = (flags & eKFF_Pause) == eKFF_Pause;
  // Must be tested before NextFrameDueTime, which may set the offset. The outgoing break flag
  // reflects this state and not the incoming flag.
  if (state->m_llOffset == kRateOffsetNotAnchored)
    SetBreak(&copy);
  else
    copy.eFFlags = static_cast<eKFrameFlags>(flags & ~eKFF_Break);
  // Gets the caller's time instead of copy, because the flags in copy have just been changed.
  copy.rtStartTime = NextFrameDueTime(state, props, time, &copy.rtEndTime, maxDrift);
  if (pause) copy.eFFlags = static_cast<eKFrameFlags>(copy.eFFlags | eKFF_Pause);
  if (out) *out = copy;
}

KRateTimer::KRateTimer() : m_hTimer(CreateWaitableTimerW(nullptr, TRUE, nullptr)) {
  RateClockInit(&m_Clock);
  SetTime(2147483648LL);
}

KRateTimer::~KRateTimer() {
  if (m_hTimer) CloseHandle(m_hTimer);
}

void KRateTimer::SetTime(int64_t t) {
  CriticalSectionLock lock(m_cs);
  SetTimeAt(&m_Clock, CounterOf(this), t);
}

int64_t KRateTimer::Now() {
  CriticalSectionLock lock(m_cs);
  return NowAt(&m_Clock, CounterOf(this));
}

void KRateTimer::SetTimeSource(RateTimeSource* source) {
  CriticalSectionLock lock(m_cs);
  m_pSource = source;
  // The frequency has to be right before SetTimeAt below converts with it. A source's counter is
  // read as 100 ns units.
  if (source)
    m_Clock.m_llFrequency = kUnitsPerSecond;
  else
    RateClockInit(&m_Clock);
  // Due times built up so far belong to the old time base.
  m_pacing = RatePacing{};
  SetTimeAt(&m_Clock, CounterOf(this), 2147483648LL);
}

DWORD PaceFrame(KRateTimer* timer, const K_VID_PROPS* props, const K_TIME* time, const HANDLE* cancel, int64_t lead) {
  if (!timer || !time) return static_cast<DWORD>(E_INVALIDARG);
  K_TIME paced;
  PaceFrameTime(&timer->m_pacing, &paced, props, time, 100000);
  int64_t wait;
  {
    CriticalSectionLock lock(timer->m_cs);
    const int64_t counter = CounterOf(timer);
    // Clock minus due time: negative means the frame is still ahead.
    wait = SubWrapped(NowAt(&timer->m_Clock, counter), paced.rtStartTime);
    // More than a second off in either direction, the clock is set to lead before the due time and
    // the wait becomes one frame length: start 5000000 and end 5333333 give -333333. The same
    // counter reading serves both steps.
    if (wait > kUnitsPerSecond || wait < -kUnitsPerSecond) {
      SetTimeAt(&timer->m_Clock, counter, SubWrapped(paced.rtStartTime, lead));
      wait = SubWrapped(paced.rtStartTime, paced.rtEndTime);
    }
  }
  // The lock is released by now, so other threads can use the clock during the wait.
  if (wait >= 0) return kPaceDue;
  if (timer->m_pSource) return timer->m_pSource->Hold(SubWrapped(0, wait), cancel);
  // A relative due time is negative: the frame is -wait units ahead.
  SetWaitableTimer(timer->m_hTimer, &wait, 0, nullptr, nullptr, FALSE);
  if (!cancel) return WaitForSingleObject(timer->m_hTimer, 1000);
  // The timer comes first: WAIT_OBJECT_0 means due, WAIT_OBJECT_0 + 1 cancelled. With both
  // signalled the timer is reported.
  HANDLE handles[2] = {timer->m_hTimer, *cancel};
  return WaitForMultipleObjects(2, handles, FALSE, 1000);
}

HRESULT RateTimerCreate(WaitTimer* timer) {
  if (!timer) return E_INVALIDARG;
  RateClockInit(&timer->m_Clock);
  timer->m_hTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  return timer->m_hTimer ? S_OK : HResultOfLastError();
}

void WaitTimerClose(WaitTimer* timer) {
  if (timer && timer->m_hTimer) {
    CloseHandle(timer->m_hTimer);
    // Nulled so that a second call does nothing.
    timer->m_hTimer = nullptr;
  }
}

HRESULT RateTimerWait(WaitTimer* timer, int64_t interval, int64_t* elapsed, bool bHighResolution) {
  if (!timer) return E_INVALIDARG;
  if (interval <= 0) {
    if (elapsed) *elapsed = -1;
    return S_FALSE;
  }
  // Restarting the clock at 0 makes its later reading the elapsed time, including the arming of
  // the timer.
  RateClockSetTime(&timer->m_Clock, 0);
  if (bHighResolution) timeBeginPeriod(1);
  const int64_t dueTime = -interval;
  SetWaitableTimer(timer->m_hTimer, &dueTime, 0, nullptr, nullptr, FALSE);
  // Milliseconds: twice the interval plus a second, so 400000 (40 ms) gives 1080. The cap below
  // keeps a huge interval from turning into INFINITE.
  const int64_t limit = interval / 10000 * 2 + 1000;
  const DWORD r = WaitForSingleObject(timer->m_hTimer, limit >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(limit));
  if (bHighResolution) timeEndPeriod(1);
  if (elapsed) *elapsed = RateClockNow(&timer->m_Clock);
  // Every result other than a signalled timer is reported as a timeout.
  return r == WAIT_OBJECT_0 ? S_OK : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}
