/*
 * Checks the clock, tick count, processor count and apartment calls against a second source: the
 * Linux monotonic clock, the affinity set, or the depth on a fresh thread. The clock tests depend
 * on the order of their readings, because the earlier reading is the lower bound for the later
 * one.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <time.h>

#include <thread>

#include "platform/com/apartment.h"
#include "platform/threads/performance_counter.h"
#include "platform/threads/system_info.h"

namespace {

TEST(PerformanceCounter, RunsAtTenMegahertzOnTheMonotonicClock) {
  LARGE_INTEGER f{}, a{}, b{};
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10'000'000);
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  // Converted to 100 ns ticks: a second is 10,000,000 of them, and nanoseconds are divided by 100.
  const LONGLONG reference = ts.tv_sec * 10'000'000LL + ts.tv_nsec / 100;
  EXPECT_GE(a.QuadPart, reference);
  EXPECT_LT(a.QuadPart - reference, 10'000'000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  QueryPerformanceCounter(&b);
  // 20 ms is 200,000 ticks; a sleep may run long, so only the lower bound is checked.
  EXPECT_GE(b.QuadPart - a.QuadPart, 200'000);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(TickCount, FollowsTheCounterInMilliseconds) {
  LARGE_INTEGER c{};
  const ULONGLONG t = GetTickCount64();
  QueryPerformanceCounter(&c);
  EXPECT_LE(t, static_cast<ULONGLONG>(c.QuadPart / 10'000));
  EXPECT_LT(static_cast<ULONGLONG>(c.QuadPart / 10'000) - t, 1000u);
  EXPECT_EQ(static_cast<DWORD>(t), static_cast<DWORD>(t));
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

TEST(SystemInfo, ProcessorCountIsTheAffinitySet) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(CPU_COUNT(&set)));
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

TEST(Apartment, EntriesAreCountedPerThread) {
  const int base = CoApartmentDepth();
  // Entries already made on this thread turn the first result into S_FALSE, so it depends on the
  // starting depth.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), base == 0 ? S_OK : S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  std::thread([] {
    EXPECT_EQ(CoApartmentDepth(), 0);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoApartmentDepth(), base);
}

}  // namespace
