/*
 * Splits a frame count into clock fields at the rounded rate, halving high rates first.
 */
#include "core/media/timecode_count.h"

#include <cmath>

K_TIMECODE TimecodeFromFrameCount(int64_t count, double rate) {
  K_TIMECODE tc{};
  if (count < 0) {
    tc.eTCFlags = eKTCF_Invalid;
    return tc;
  }
  const double rounded = std::round(rate);
  int64_t fps = (std::isfinite(rounded) && rounded > 0.0 && rounded < 1e6) ? static_cast<int64_t>(rounded) : 0;
  int32_t flags = 0;
  // Count 101 at 59.94 becomes count 50 at 30 with the odd flag: 00:00:01:20.
  if (fps > 45) {
    flags |= (count & 1) ? eKTCF_Progressive_Odd_Frame : eKTCF_Progressive_Even_Frame;
    fps /= 2;
    count /= 2;
  }
  int64_t choice = fps;
  if (choice > 45) {
    choice /= 2;
    flags |= 0x100;
  }
  if (choice == 24) flags |= eKTCF_Rate_24;
  if (choice == 25) flags |= eKTCF_Rate_25;
  if (choice == 30) flags |= eKTCF_Rate_30;
  // A rate that is not finite or rounds to 0 counts as 30, without a rate flag, so the divisions
  // stay defined.
  if (fps == 0) fps = 30;
  const int64_t total = count / fps;
  tc.nHours = static_cast<int32_t>(total / 3600);
  tc.nMinutes = static_cast<int32_t>((total % 3600) / 60);
  tc.nSeconds = static_cast<int32_t>(total % 60);
  tc.nFrames = static_cast<int32_t>(count % fps);
  tc.eTCFlags = static_cast<eKTimecodeFlags>(flags);
  return tc;
}
