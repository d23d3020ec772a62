#pragma once
// Frames per second over the arrival times of the last frames, on the
// system clock (FILETIME units).
#include <deque>

#include "platform/sync/critical_section.h"

class FrameRateMeter {
 public:
  FrameRateMeter();
  ~FrameRateMeter();
  FrameRateMeter(const FrameRateMeter&) = delete;
  FrameRateMeter& operator=(const FrameRateMeter&) = delete;

  // Stamps now; keeps at most min(max(cap, 0), 1000) stamps. The first stamp
  // of an empty meter is stored twice.
  void AddSample(int32_t cap);
  // 10,000,000 over the mean interval of the stamps, or -1.0 with fewer
  // than two stamps or no time between them.
  double Rate();

 private:
  CRITICAL_SECTION m_cs;
  std::deque<int64_t> m_stamps;
};
