/*
 * Runs worker threads over the slices of one job and checks what comes back through the pool. The
 * test pool publishes a job pointer, wakes one thread per slice, waits for the done events and
 * scans the result array. Each start function leads the workers to different work: a conversion
 * callback on the pool, a plane callback on the pool, or a resize primitive called through the
 * job. The callbacks record their arguments or fail on chosen slices, and the tests sort the
 * records because threads finish in no fixed order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/threads/slice_workers.h"
#include "platform/threads/event.h"

namespace {

// A pool as the frame conversion runs one: store the job, reset the done
// events, wake every worker, wait for all of them.
class TestPool final : public SlicePoolBase {
 public:
  using Starter = HRESULT (*)(WorkerThread*, SlicePoolBase*, int32_t);
  // Results start as E_UNEXPECTED, so a slot that no worker has written makes Run report a
  // failure. The base's pointers are set before the first start, since each thread is handed this
  // pool.
  TestPool(int32_t count, Starter start)
      : m_workers(new WorkerThread[count]), m_events(new HandleHolder[count]), m_results(count, E_UNEXPECTED) {
    m_pWorkers = m_workers.get();
    m_pDoneEvents = m_events.get();
    m_pResults = m_results.data();
    m_nCount = count;
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(start(&m_workers[i], this, i), S_OK);
      HandleHolderAssign(&m_events[i], CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
  }
  ~TestPool() {
    // Threads are stopped in the destructor body, before the arrays they were started on are
    // destroyed as members.
    for (int32_t i = 0; i < m_nCount; ++i) EXPECT_EQ(StopThread(&m_workers[i], INFINITE, false, false), S_OK);
  }

  // The first failed slice, as the conversion kind reports it.
  HRESULT Run(void* job) {
    {
      // Held only for the store: keeping it through the wait below would block any worker that
      // takes m_cs.
      CriticalSectionLock lock(m_cs);
      m_pJob = job;
    }
    std::vector<HANDLE> done;
    for (int32_t i = 0; i < m_nCount; ++i) {
      // The events are manual-reset and stay signalled after a run. Resetting after the wake could
      // erase a fast worker's signal and leave the wait to time out.
      ResetEvent(m_events[i].Get());
      WakeWorkerThread(&m_workers[i], nullptr);
      done.push_back(m_events[i].Get());
    }
    if (WaitForMultipleObjects(static_cast<DWORD>(m_nCount), done.data(), TRUE, 5000) != WAIT_OBJECT_0)
      return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    CriticalSectionLock lock(m_cs);
    m_pJob = nullptr;
    // Scanned by index, so the lowest failing slice wins, whichever finished first.
    for (HRESULT hr : m_results) {
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT RunPlaneResizeJob(void* job, int32_t slice, int32_t count) override {
    std::lock_guard<std::mutex> guard(m_callsLock);
    m_planeCalls.push_back({job, slice, count});
    return S_OK;
  }
  HRESULT RunConversionSlice(void* request, int32_t slice, int32_t count) override {
    EXPECT_EQ(count, m_nCount);
    const auto* failing = static_cast<const int32_t*>(request);
    // The request is a pair of failing slice numbers; -1 matches none. Subtracting the slice gives
    // each failure its own code: 0x8007000D becomes 0x8007000C for slice 1.
    return slice == *failing || slice == failing[1] ? HRESULT_FROM_WIN32(ERROR_INVALID_DATA) - slice : S_OK;
  }

  struct PlaneCall {
    void* job;
    int32_t slice, count;
  };
  std::mutex m_callsLock;
  std::vector<PlaneCall> m_planeCalls;

 private:
  std::unique_ptr<WorkerThread[]> m_workers;
  std::unique_ptr<HandleHolder[]> m_events;
  std::vector<HRESULT> m_results;
};

TEST(SlicePoolThreaded, FormatSlicesReportTheFirstFailure) {
  TestPool pool(4, StartSliceWorkerC);
  int32_t none[2] = {-1, -1};
  EXPECT_EQ(pool.Run(none), S_OK);
  int32_t failing[2] = {3, 1};
  EXPECT_EQ(pool.Run(failing), HRESULT_FROM_WIN32(ERROR_INVALID_DATA) - 1);
  // The pool keeps running between jobs.
  EXPECT_EQ(pool.Run(none), S_OK);
}

std::mutex g_resizeLock;
std::vector<std::vector<double>> g_resizeCalls;

PrimitiveStatus RecordResize(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect roi, uint8_t*,
                             int32_t dstStep, ImageRect dst, double xf, double yf, double xs, double ys, int32_t mode,
                             uint8_t* buffer) {
  std::lock_guard<std::mutex> guard(g_resizeLock);
  // Flattened to doubles so that whole calls compare and sort as vectors; the source byte comes
  // first and orders them by slice.
  g_resizeCalls.push_back({double(src[0]), double(srcSize.width), double(srcSize.height), double(srcStep),
                           double(roi.x), double(roi.y), double(roi.width), double(roi.height), double(dstStep),
                           double(dst.x), double(dst.y), double(dst.width), double(dst.height), xf, yf, xs, ys,
                           double(mode), double(buffer[0])});
  return src[0] == 2 ? -6 : 0;
}

TEST(SlicePoolThreaded, ResizeSlicesCallThePrimitiveWithTheirArguments) {
  TestPool pool(2, StartSliceWorkerA);
  uint8_t src[2] = {1, 2}, dst[2] = {}, buf[2] = {10, 20};
  ResizeSliceJob job{};
  job.pfnResizeWithShift = RecordResize;
  // Values differ by slice or by field, so most mixed-up indexes or arguments would show in the
  // recorded call.
  for (int i = 0; i < 2; ++i) {
    job.pSource[i] = &src[i];
    job.nSourceStep[i] = 100 + i;
    job.sourceSize[i] = {50 + i, 60 + i};
    job.sourceRegion[i] = {i, 2, 30, 40};
    job.pTarget[i] = &dst[i];
    job.nTargetStep[i] = 200 + i;
    job.targetRect[i] = {3, i, 25, 35};
    job.pBuffer[i] = &buf[i];
  }
  job.dblXFactor = 0.5;
  job.dblYFactor = 0.25;
  job.nInterpolation = 2;
  pool.Run(&job);
  ASSERT_EQ(g_resizeCalls.size(), 2u);
  std::sort(g_resizeCalls.begin(), g_resizeCalls.end());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g_resizeCalls[i], (std::vector<double>{double(i + 1), double(50 + i), double(60 + i), double(100 + i),
                                                     double(i), 2, 30, 40, double(200 + i), 3, double(i), 25, 35, 0.5,
                                                     0.25, 0.0, 0.0, 2, double(10 * (i + 1))}));
  }
  // A failed primitive status comes back as a failed HRESULT.
  EXPECT_EQ(RunResizeSlice(&job, 1), HRESULT_FROM_WIN32(static_cast<DWORD>(-6)));
  // HRESULT_FROM_WIN32 passes values that are zero or negative as an HRESULT through unchanged, so
  // -6 stays -6 and counts as failed.
  EXPECT_TRUE(FAILED(RunResizeSlice(&job, 1)));
  EXPECT_EQ(RunResizeSlice(&job, 2), E_INVALIDARG);
}

TEST(SlicePoolThreaded, PlaneWorkersRunThePoolsPlaneJobPerSlice) {
  TestPool pool(2, StartSliceWorkerB);
  int job = 0;
  ASSERT_EQ(pool.Run(&job), S_OK);
  ASSERT_EQ(pool.m_planeCalls.size(), 2u);
  std::sort(pool.m_planeCalls.begin(), pool.m_planeCalls.end(),
            [](const auto& a, const auto& b) { return a.slice < b.slice; });
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(pool.m_planeCalls[i].job, &job);
    EXPECT_EQ(pool.m_planeCalls[i].slice, i);
    EXPECT_EQ(pool.m_planeCalls[i].count, 2);
  }
}

}  // namespace
