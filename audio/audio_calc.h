#pragma once
// Frame spans to whole audio sample counts, carrying the fraction to the
// next frame, so the audio of a run of frames adds up to the audio of
// their total time. Embedded in its owners; they reset it by Clear.
#include "core/memory/auto_obj_base.h"
#include "core/media/media_records.h"

inline constexpr int64_t kNoTime = INT64_MIN;

class KAudioCalc : public AutoObjBase<KAudioCalc> {
 public:
  KAudioCalc() = default;
  ~KAudioCalc() override = default;

  void Clear() {
    m_dblCarry = 0.0;
    m_rtLastEnd = kNoTime;
  }

  // Bytes of the samples the span (100-ns units) covers; *samples gets the
  // count. A rate of 0 or below, or a span that is not a finite number,
  // gives 0 and changes nothing. Counts saturate at 32 bits.
  int64_t AudioBytesForSpan(const K_AUD_PROPS* format, double span, int32_t* samples, bool reset);
  // The span from where the previous frame ended (or, after a break, from
  // this frame's start) to this frame's end, at most the larger of 110 s and
  // longest (an owner's frame may carry more sound of its own): a longer
  // span takes its last part and clears the carry.
  int64_t AudioBytesForFrameTime(const K_AUD_PROPS* format, const K_TIME* time, int32_t* samples, int64_t longest = 0);
  // One frame at the rate, its duration snapped to the standard one; a rate
  // that is not a positive finite number gives 0 and changes nothing.
  int64_t AudioBytesForFrameRate(const K_AUD_PROPS* format, double rate, int32_t* samples, bool reset);

  double m_dblCarry = 0.0;
  int64_t m_rtLastEnd = kNoTime;
};
