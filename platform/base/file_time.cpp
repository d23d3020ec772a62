/*
 * Fills a FILETIME from the real-time clock or from a process-wide replacement source held in one
 * atomic pointer, which is loaded afresh on each call.
 */
#include "platform/base/file_time.h"

#include <time.h>

#include <atomic>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11'644'473'600;

std::atomic<SystemTimeSource> g_source{nullptr};

int64_t RealTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Division drops the remainder: 250 ns past a whole second adds 2 units.
  return (static_cast<int64_t>(ts.tv_sec) + kEpochDifference) * 10'000'000 + ts.tv_nsec / 100;
}

}  // namespace

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
  if (!fileTime) return;
  const SystemTimeSource source = g_source.load();
  const uint64_t value = static_cast<uint64_t>(source ? source() : RealTime());
  fileTime->dwLowDateTime = static_cast<DWORD>(value);
  fileTime->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

void SetSystemTimeSourceForTesting(SystemTimeSource source) { g_source.store(source); }
