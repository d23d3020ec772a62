#include "preview/frame_rate_meter.h"

#include <algorithm>

#include "platform/base/file_time.h"

namespace {
constexpr size_t kMostStamps = 1000;
}

FrameRateMeter::FrameRateMeter() { InitializeCriticalSection(&m_cs); }

FrameRateMeter::~FrameRateMeter() { DeleteCriticalSection(&m_cs); }

void FrameRateMeter::AddSample(int32_t cap) {
  FILETIME ft;
  // One reading per sample: an empty meter stores the same stamp twice, so
  // its first rate is -1.0 and not the gap between two clock reads.
  GetSystemTimeAsFileTime(&ft);
  const int64_t now = FileTimeValue(ft);
  CriticalSectionLock lock(&m_cs);
  if (m_stamps.empty()) m_stamps.push_back(now);
  m_stamps.push_back(now);
  const size_t keep = std::min(static_cast<size_t>(std::max(cap, 0)), kMostStamps);
  while (m_stamps.size() > keep) m_stamps.pop_front();
}

double FrameRateMeter::Rate() {
  CriticalSectionLock lock(&m_cs);
  if (m_stamps.size() < 2) return -1.0;
  const double interval =
      static_cast<double>(m_stamps.back() - m_stamps.front()) / static_cast<double>(m_stamps.size() - 1);
  return interval > 0 ? 10'000'000.0 / interval : -1.0;
}
