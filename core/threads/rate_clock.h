#pragma once
// Frame pacing: a clock on the performance counter in 100-ns units, the
// mapping of frame time stamps onto it, and waits on a waitable timer until
// a frame is due. Frame durations from rates snap to the exact broadcast
// durations.
#include "core/memory/auto_obj_base.h"
#include "core/media/media_records.h"
#include "platform/base/hresult.h"
#include "platform/sync/critical_section.h"

// Reads round((counter - origin) * 10^7 / frequency).
struct RateClock {
  int64_t m_llFrequency = 0;
  int64_t m_llOrigin = 0;
};

// Frequency and origin = now: the clock reads 0.
void RateClockInit(RateClock* clock);
int64_t RateClockNow(const RateClock* clock);
// Makes the clock read t now.
void RateClockSetTime(RateClock* clock, int64_t t);
// Rounded half away from zero; the products are exact (128-bit), results
// beyond 64 bits saturate.
int64_t RateClockTicksTo100ns(const RateClock* clock, int64_t ticks);
int64_t RateClock100nsToTicks(const RateClock* clock, int64_t t);

// Where frame times are placed on the clock.
inline constexpr int64_t kRateOffsetNotAnchored = INT64_MIN;
struct RatePacing {
  // Added to a time stamp to place it on the clock; kRateOffsetNotAnchored when none.
  int64_t m_llOffset = kRateOffsetNotAnchored;
  // The clock time at which the next frame is due.
  double m_dblNextDue = 0.0;
};

// 10^7 / rate (rate > 0) or the default, snapped to the exact broadcast
// duration when its rounded value is near one; otherwise unrounded.
double FrameDurationFromRate(double rate, double defaultDuration);
// Replaces a duration near a broadcast one by it (the exact value is
// returned, the integer rounded); otherwise returns it unchanged.
double SnapFrameDuration(int64_t* duration, bool* snapped);
// round(10^7 / rate) moved onto the broadcast duration it lies near;
// defaultDuration for a rate that is not a positive finite number or whose
// duration does not fit 64 bits.
int64_t SnappedFrameDuration(double rate, int64_t defaultDuration);

// The frame's due time on the clock; advances the pacing state. props and
// time may be null (no rate: 25 fps; no time stamp: the nominal rate).
int64_t NextFrameDueTime(RatePacing* state, const K_VID_PROPS* props, const K_TIME* time, int64_t* nextDue,
                         int64_t maxDrift);
// The frame's time as paced: start = due time, end = next due time; the
// break flag marks a frame that anchored the state afresh.
void PaceFrameTime(RatePacing* state, K_TIME* out, const K_VID_PROPS* props, const K_TIME* time, int64_t maxDrift);

// Where a pacing clock reads its counter (10 MHz ticks) and holds its
// caller; tests put in a clock they drive themselves.
class RateTimeSource {
 public:
  virtual int64_t Counter() = 0;
  // Holds the caller for units (> 0) or until *cancel (may be null); the
  // result is PaceFrame's: 0, 1 for the cancel event, WAIT_TIMEOUT.
  virtual DWORD Hold(int64_t units, const HANDLE* cancel) = 0;

 protected:
  ~RateTimeSource() = default;
};

// The pacing clock of a producer that hands frames on faster than real
// time; a reference-counted object of its owner.
class KRateTimer : public AutoObjBase<KRateTimer> {
 public:
  // A new clock reads 2^31 units (about 214.7 s), far from any anchored
  // frame time, so the first timed frame re-anchors it.
  KRateTimer();
  ~KRateTimer() override;
  KRateTimer(const KRateTimer&) = delete;
  KRateTimer& operator=(const KRateTimer&) = delete;

  void SetTime(int64_t t);
  int64_t Now();
  // Another counter and hold (null: the performance counter and the
  // waitable timer); the clock then reads as a new one does. Set it before
  // the producer runs; the source outlives its use here.
  void SetTimeSource(RateTimeSource* source);

  HANDLE m_hTimer;  // manual reset
  RateTimeSource* m_pSource = nullptr;
  RatePacing m_pacing;
  RateClock m_Clock;
  CriticalSection m_cs;  // guards the clock; the pacing state has one producer
};

inline constexpr DWORD kPaceDue = 0;
inline constexpr DWORD kPaceCancelled = 1;

// Holds the caller until the frame is due: 0 when due (or late: no wait),
// 1 when *cancel was signalled first, WAIT_TIMEOUT after 1000 ms;
// E_INVALIDARG for a null time. A due time more than a second away
// re-anchors the clock so that this frame is held for its own duration.
DWORD PaceFrame(KRateTimer* timer, const K_VID_PROPS* props, const K_TIME* time, const HANDLE* cancel, int64_t lead);

// The precise relative wait of the audio loops.
struct WaitTimer {
  RateClock m_Clock;
  HANDLE m_hTimer = nullptr;
};
HRESULT RateTimerCreate(WaitTimer* timer);
void WaitTimerClose(WaitTimer* timer);
// Waits interval (100-ns units), at most twice that plus a second: S_OK
// when the timer fired, HRESULT_FROM_WIN32(ERROR_TIMEOUT) otherwise,
// S_FALSE (elapsed -1) for an interval of 0 or less. Elapsed is the time
// the wait took.
HRESULT RateTimerWait(WaitTimer* timer, int64_t interval, int64_t* elapsed, bool bHighResolution);
