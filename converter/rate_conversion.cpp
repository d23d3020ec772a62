#include "converter/rate_conversion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "core/threads/rate_clock.h"

namespace {

constexpr int64_t kNoTimeValue = std::numeric_limits<int64_t>::min();
constexpr int64_t kNear = 10000;  // 1 ms

int64_t Add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN + 1;
  return r;
}
int64_t Sub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN + 1;
  return r;
}
int64_t Abs64(int64_t v) { return v < 0 ? (v == INT64_MIN ? INT64_MAX : -v) : v; }

// Slot numbers are 64-bit: a gap of more than 2^31 slots (a jump in the
// source's clock) still lands on its own slot.
int64_t ToInt64(double v) {
  if (!(v == v)) return INT64_MIN;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// The tolerance of the grid's comparisons: 1 ms, and a third of a slot at
// rates above 333 fps, where 1 ms would be a whole slot or more.
double Tolerance(double step) { return std::min(static_cast<double>(kNear), step / 3.0); }

int32_t FieldCount(const K_VID_PROPS& v) {
  return (v.eInterlace == eKI_Default || v.eInterlace == eKI_Progressive) ? 1 : 2;
}

K_TIME Slot(const K_TIME& like, double pos, double step) {
  K_TIME s = like;
  s.rtStartTime = RoundTime(pos);
  s.rtEndTime = RoundTime(pos + step);
  return s;
}

K_TIME Shifted(const K_TIME& t) {
  K_TIME s = t;
  const int64_t len = Sub(t.rtEndTime, t.rtStartTime);
  s.rtStartTime = t.rtEndTime;
  s.rtEndTime = Add(t.rtEndTime, len);
  return s;
}

void Append(EntryQueue& q, int32_t kind, const K_TIME& s, const K_TIME& o) {
  q.push_back(MakeFieldTimeEntry(kind, s, o));
}

// Appends m + 1 entries from cur on, advancing pos slot by slot. A run
// longer than the bound (times no input rate gives) is cut to the bound,
// and the position still goes on to where the whole run would have left
// it, where the next input is expected: the grid stays the stream's, and
// the next input carries on from its own slot, marked as a break, since
// the output times jump there. The queue never holds more than the bound
// and one entry.
void AppendRepeats(LineRateTiming& timing, EntryQueue& q, const K_TIME& n, int32_t inF, K_TIME cur, double* pos,
                   double step, int64_t distance) {
  const double whole = std::round(static_cast<double>(distance) / step);
  const double start = *pos;
  const int64_t bound = MaxRepeatRun(step);
  const int64_t room = std::max<int64_t>(1, bound + 1 - static_cast<int64_t>(q.size()));
  int64_t m = ToInt64(whole);
  if (m < 0) m = 0;
  const bool cut = m >= std::min(bound, room);
  if (cut) m = std::min(bound, room) - 1;
  for (int64_t i = 0; i <= m; ++i) {
    const int32_t kind = inF > 1 ? (i >= (m + 1) / 2 ? kEntrySecondField : kEntryFirstField) : kEntryWhole;
    Append(q, kind, n, cur);
    *pos += step;
    cur = Slot(cur, *pos, step);
  }
  if (cut && whole > static_cast<double>(m)) {
    *pos = start + (whole + 1) * step;
    timing.bCutBreak = true;
  }
}

}  // namespace

int64_t RoundTime(double v) {
  if (!(v == v)) return 0;
  const double r = std::round(v);
  if (r >= 9.2233720368547758e18) return INT64_MAX;
  if (r <= -9.2233720368547758e18) return INT64_MIN + 1;
  return static_cast<int64_t>(r);
}

bool IsUsableRate(double rate) { return std::isfinite(rate) && rate >= 0.01 && rate <= 1000.0; }

int32_t MaxRepeatRun(double step) {
  const double slots = std::ceil(1.1e9 / step);
  // A step above 0 that no usable rate gives still yields a whole count.
  return !(slots >= 1) ? 1 : (slots > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(slots));
}

bool IsVideoPropsLooseValid(const K_VID_PROPS& v) {
  if (v.eVideoFormat != eKVF_Custom && v.eVideoFormat != eKVF_Disabled) return true;
  return v.nWidth > 0 && v.nHeight != 0 && v.nRowBytes != 0 && v.fccType != 0;
}

ConverterQueueEntry MakeFieldTimeEntry(int32_t kind, const K_TIME& source, const K_TIME& output) {
  ConverterQueueEntry e;
  e.nKind = kind;
  e.tmSource = source;
  e.tmOutput = output;
  const int64_t half = Sub(source.rtEndTime, source.rtStartTime) / 2;
  if (kind == kEntryFirstField) e.tmSource.rtEndTime = Add(source.rtStartTime, half);
  if (kind == kEntrySecondField) e.tmSource.rtStartTime = Add(source.rtStartTime, half);
  return e;
}

int64_t OverlapDuration(K_TIME a, int32_t fa, K_TIME b, int32_t fb) {
  auto narrow = [](K_TIME& t, int32_t f) {
    const int64_t half = Sub(t.rtEndTime, t.rtStartTime) / 2;
    if (f == 0) t.rtEndTime = Add(t.rtStartTime, half);
    if (f == 1) t.rtStartTime = Add(t.rtStartTime, half);
  };
  narrow(a, fa);
  narrow(b, fb);
  const int64_t end = a.rtEndTime < b.rtEndTime ? a.rtEndTime : b.rtEndTime;
  const int64_t start = a.rtStartTime > b.rtStartTime ? a.rtStartTime : b.rtStartTime;
  return Sub(end, start);
}

K_TIME SnapToOutputGrid(const LineRateTiming& timing, const K_TIME& x, double s) {
  const int64_t k = ToInt64(std::trunc(static_cast<double>(Sub(x.rtStartTime, timing.rtPhase)) / s + 0.333));
  K_TIME r = x;
  r.rtStartTime = Add(RoundTime(static_cast<double>(k) * s), timing.rtPhase);
  r.rtEndTime = Add(RoundTime((static_cast<double>(k) + 1) * s), timing.rtPhase);
  return r;
}

K_TIME NormalizeSourceTime(LineRateTiming& timing, const K_TIME& t, const K_VID_PROPS& in, double speed,
                           int64_t fallback) {
  K_TIME n = t;
  if (!(t.eFFlags & eKFF_Break) && timing.rtLastEnd != kNoTimeValue && timing.rtBase != kNoTimeValue) {
    n.rtStartTime = timing.rtLastEnd;
    n.rtEndTime = Sub(t.rtEndTime, timing.rtBase);
  } else {
    timing.rtBase = t.rtStartTime;
    timing.dblPos = 0.0;
    n.rtStartTime = 0;
    n.rtEndTime = Sub(t.rtEndTime, timing.rtBase);
    if (!(t.eFFlags & eKFF_Break)) SetBreak(&n);
  }
  if (n.rtEndTime <= Add(n.rtStartTime, 20000)) {
    // A rate that gives no usable duration takes the caller's fallback.
    int64_t d;
    if (in.dblRate == 1.0)
      d = 333667;
    else if (IsUsableRate(in.dblRate))
      d = RoundTime(1e7 / in.dblRate);
    else
      d = fallback;
    n.rtEndTime = Add(n.rtStartTime, d);
  }
  timing.rtLastEnd = n.rtEndTime;
  if (speed != 0 && speed != 1.0) {
    const double a = std::fabs(speed);
    n.rtStartTime = RoundTime(static_cast<double>(n.rtStartTime) / a);
    n.rtEndTime = RoundTime(static_cast<double>(n.rtEndTime) / a);
  }
  return n;
}

bool RetimeOntoGrid(LineRateTiming& timing, const K_TIME& n, int32_t inF, double* pos, double step, int32_t outF,
                    EntryQueue& queue) {
  if (*pos + step < static_cast<double>(n.rtStartTime)) {
    timing.ResetTiming();
    queue.clear();
    return false;
  }
  K_TIME cur = Slot(n, *pos, step);
  cur.eFFlags = static_cast<eKFrameFlags>(n.eFFlags & ~1);
  if ((n.eFFlags & eKFF_Pause) == eKFF_Pause) cur.eFFlags = static_cast<eKFrameFlags>(cur.eFFlags | eKFF_Pause);
  const K_TIME next = Shifted(cur);
  const K_TIME nNext = Shifted(n);
  const K_TIME a = SnapToOutputGrid(timing, n, step);
  const K_TIME b = SnapToOutputGrid(timing, nNext, step);
  const int32_t k0 = (inF > 1 && outF <= 1) ? kEntryFirstField : kEntryWhole;
  const double tol = Tolerance(step);
  // x - y against the tolerance, saturated.
  auto diff = [](int64_t x, int64_t y) { return static_cast<double>(Sub(x, y)); };
  const size_t before = queue.size();
  bool cutBefore = timing.bCutBreak;
  timing.bCutBreak = false;

  if (std::fabs(diff(a.rtStartTime, cur.rtStartTime)) < tol) {
    if (!queue.empty()) {
      K_TIME prev = cur;
      prev.rtStartTime = RoundTime(*pos - step);
      prev.rtEndTime = RoundTime(*pos);
      Append(queue, kEntrySecondFieldNext, n, prev);
    }
    if (std::fabs(diff(b.rtStartTime, next.rtStartTime)) <= tol) {
      Append(queue, k0, n, cur);
      *pos += step;
    } else if (diff(next.rtStartTime, b.rtStartTime) > tol) {
      Append(queue, kEntryWhole, n, cur);
      *pos += step;
    } else {
      AppendRepeats(timing, queue, n, inF, cur, pos, step, Sub(b.rtStartTime, next.rtStartTime));
    }
  } else if (diff(cur.rtStartTime, a.rtStartTime) <= tol) {
    // The input starts after the current slot: nothing yet.
  } else {
    if (!queue.empty()) {
      const K_TIME h = SnapToOutputGrid(timing, n, step / 2.0);
      if (diff(Sub(queue.front().tmOutput.rtStartTime, timing.rtBase), h.rtStartTime) < tol)
        Append(queue, inF > 1 ? kEntryLateField : kEntrySecondFieldNext, n, a);
    }
    if (std::fabs(diff(b.rtStartTime, next.rtStartTime)) <= tol) {
      Append(queue, k0, n, cur);
      *pos += step;
    } else if (diff(b.rtStartTime, next.rtStartTime) > tol) {
      AppendRepeats(timing, queue, n, inF, cur, pos, step, Sub(b.rtStartTime, next.rtStartTime));
    } else if (queue.empty() && static_cast<double>(OverlapDuration(n, -1, cur, -1)) > tol) {
      Append(queue, k0, n, cur);
      *pos += step;
    }
  }
  if ((n.eFFlags & 0x31) == 1 && !queue.empty()) SetBreak(&queue.front().tmOutput);
  // The first slot of this input after a run cut at the bound: the output
  // times jump here, which a reader downstream (and the line's sound) must see.
  for (size_t i = before; cutBefore && i < queue.size(); ++i) {
    if (queue[i].nKind == kEntrySecondFieldNext) continue;
    SetBreak(&queue[i].tmOutput);
    cutBefore = false;
  }
  if (cutBefore) timing.bCutBreak = true;  // nothing of this input shown: the next one carries it
  // The next input is expected beyond the slots given only where the grid
  // snap would put it there: above 333 fps a third of a slot is more than
  // the snap's 0.333 of one, and a stream whose first input answers
  // S_FALSE never starts.
  const double late = step >= 3 * static_cast<double>(kNear) ? tol : std::min(tol, 0.333 * step);
  const double lateWhole = std::floor(late);
  if (*pos + step < static_cast<double>(Add(nNext.rtStartTime, static_cast<int64_t>(lateWhole))) + (late - lateWhole))
    return false;
  return !queue.empty();
}

HRESULT FrameRateConvertLocked(LineRateTiming& timing, const K_TIME& t, const K_VID_PROPS& in, const K_VID_PROPS& out,
                               EntryQueue& queue, double speed) {
  if (!std::isfinite(speed)) return E_INVALIDARG;
  if (out.dblRate != 0 && !IsUsableRate(out.dblRate)) return E_INVALIDARG;
  if ((timing.dblLastOutRate != 0 && timing.dblLastOutRate != out.dblRate) || speed != timing.dblLastSpeed ||
      (t.eFFlags & eKFF_Break)) {
    // The held entries: no step fills that queue, so nothing to release.
    timing.ResetTiming();
    queue.clear();
    timing.dblLastOutRate = out.dblRate;
    timing.dblLastSpeed = speed;
  }
  // A first input without the break flag still records the rate, so a later
  // change of the target rate is seen.
  if (timing.dblLastOutRate == 0) timing.dblLastOutRate = out.dblRate;
  const int64_t nominal = SnappedFrameDuration(IsUsableRate(in.dblRate) ? in.dblRate : 0.0, 0);
  const int64_t duration = Sub(t.rtEndTime, t.rtStartTime);
  const int64_t fallback = out.dblRate > 0 ? RoundTime(1e7 / out.dblRate) : 333667;
  const bool inUsable = IsUsableRate(in.dblRate);
  if (!IsVideoPropsLooseValid(out) || out.dblRate == 0 ||
      (inUsable && std::fabs(out.dblRate - in.dblRate) <= 0.001 && Abs64(Sub(nominal, duration)) <= kNear &&
       std::fabs(speed) == 1.0 && !(t.eFFlags & eKFF_Live))) {
    K_TIME n = NormalizeSourceTime(timing, t, in, speed, fallback);
    n.rtStartTime = Add(n.rtStartTime, timing.rtBase);
    n.rtEndTime = Add(n.rtEndTime, timing.rtBase);
    timing.dblPos = static_cast<double>(n.rtEndTime);
    timing.bPassThrough = true;
    Append(queue, kEntryWhole, n, n);
    // The output times jump here from a run cut at the bound, as on the grid.
    if (timing.bCutBreak) SetBreak(&queue.back().tmOutput);
    timing.bCutBreak = false;
    return S_OK;
  }
  const K_TIME n = NormalizeSourceTime(timing, t, in, speed, fallback);
  const int32_t inF = FieldCount(in), outF = FieldCount(out);
  const double step = 1e7 / out.dblRate;
  if (timing.bPassThrough) {
    timing.dblPos = static_cast<double>(n.rtStartTime);
    const int64_t r = RoundTime(step);
    timing.rtPhase = r > 0 ? n.rtStartTime % r : 0;
  }
  const size_t before = queue.size();
  const bool ok = RetimeOntoGrid(timing, n, inF, &timing.dblPos, step, outF, queue);
  // A reset inside may have emptied the queue below its former size.
  for (size_t i = before < queue.size() ? before : queue.size(); i < queue.size(); ++i) {
    queue[i].tmOutput.rtStartTime = Add(queue[i].tmOutput.rtStartTime, timing.rtBase);
    queue[i].tmOutput.rtEndTime = Add(queue[i].tmOutput.rtEndTime, timing.rtBase);
  }
  // Whatever the times, the queue stays within a run of the bound and the
  // entry that marks a field for the slot before it: the oldest go first.
  const size_t cap = static_cast<size_t>(MaxRepeatRun(step)) + 1;
  if (queue.size() > cap) queue.erase(queue.begin(), queue.begin() + static_cast<ptrdiff_t>(queue.size() - cap));
  timing.bPassThrough = false;
  return ok ? S_OK : S_FALSE;
}

HRESULT FrameRateConvertStep(KConverterRC_AV& line, const K_TIME& t, const K_VID_PROPS& in, const K_VID_PROPS& out,
                             EntryQueue& queue, double speed) {
  CriticalSectionLock lock(line.processor.Lock());
  return FrameRateConvertLocked(line.rateTiming, t, in, out, queue, speed);
}

bool ResetRateTiming(KConverterRC_AV& line) {
  CriticalSectionLock lock(line.processor.Lock());
  const bool cut = line.rateTiming.bCutBreak;
  line.rateTiming.ResetTiming();
  line.rateQueue.clear();
  return cut;
}
