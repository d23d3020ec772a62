#include "audio/audio_calc.h"

#include <cmath>

#include "audio/audio_format.h"
#include "core/threads/rate_clock.h"

namespace {

constexpr int64_t kUnits = 10000000;
// One frame at 29.97 frames per second, for frames without a usable end.
constexpr int64_t kDefaultFrame = 333667;
constexpr int64_t kMinimumSpan = 50000;
// The longest span one frame's sound covers: 110 s, as a converted run of
// pictures is bounded. Only a jump in the time stamps asks for more.
constexpr int64_t kMaximumSpan = 1100000000;

}  // namespace

int64_t KAudioCalc::AudioBytesForSpan(const K_AUD_PROPS* f, double span, int32_t* out, bool reset) {
  if (out) *out = 0;
  if (reset) m_dblCarry = 0.0;
  if (!f || f->nSamplesPerSec <= 0 || !std::isfinite(span)) return 0;
  const int64_t rate = f->nSamplesPerSec;
  const double total = span + m_dblCarry;
  const int64_t t = SaturateToInt64(total);
  // Split so the product cannot overflow: (t / 10^7) * rate + (t % 10^7) * rate / 10^7.
  int64_t whole = 0;
  int64_t samples = 0;
  if (__builtin_mul_overflow(t / kUnits, rate, &whole) ||
      __builtin_add_overflow(whole, (t % kUnits) * rate / kUnits, &samples))
    samples = t < 0 ? INT64_MIN : INT64_MAX;
  const int32_t count = samples > INT32_MAX ? INT32_MAX : samples < INT32_MIN ? INT32_MIN : int32_t(samples);
  m_dblCarry = total - double(count) * double(kUnits) / double(rate);
  if (out) *out = count;
  const WAVEFORMATEX w = WaveFormatFromAudioProps(f);
  return int64_t(count) * w.nBlockAlign;
}

int64_t KAudioCalc::AudioBytesForFrameTime(const K_AUD_PROPS* f, const K_TIME* t, int32_t* out, int64_t longest) {
  if (out) *out = 0;
  if (!t) return 0;
  if (t->eFFlags & eKFF_Break) m_rtLastEnd = kNoTime;
  const int64_t start = m_rtLastEnd != kNoTime ? m_rtLastEnd : t->rtStartTime;
  int64_t end;
  int64_t length = 0;
  const bool overflow = __builtin_sub_overflow(t->rtEndTime, t->rtStartTime, &length);
  if ((overflow && t->rtEndTime > t->rtStartTime) || (!overflow && length > kMinimumSpan))
    end = t->rtEndTime;
  else if (__builtin_add_overflow(t->rtStartTime, kDefaultFrame, &end))
    end = INT64_MAX;
  int64_t span = 0;
  if (__builtin_sub_overflow(end, start, &span)) span = end > start ? INT64_MAX : 0;
  if (span < 0) span = 0;
  const int64_t bound = longest > kMaximumSpan ? longest : kMaximumSpan;
  if (span > bound) {
    // The last end moves to the bound before this frame's end, and the
    // carry of the span it skips goes with it.
    span = bound;
    m_dblCarry = 0.0;
  }
  if (m_rtLastEnd == kNoTime || end > m_rtLastEnd) m_rtLastEnd = end;
  return AudioBytesForSpan(f, double(span), out, false);
}

int64_t KAudioCalc::AudioBytesForFrameRate(const K_AUD_PROPS* f, double r, int32_t* out, bool reset) {
  if (out) *out = 0;
  if (!(r > 0.0) || !std::isfinite(r)) return 0;
  const double q = double(kUnits) / r;
  int64_t d = SaturateToInt64(q + 0.5);
  const double snapped = SnapFrameDuration(&d, nullptr);
  return AudioBytesForSpan(f, snapped, out, reset);
}
