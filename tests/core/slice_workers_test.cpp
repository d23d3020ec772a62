/*
 * Runs real worker threads against a small pool and checks what each slice did and which result
 * comes back. TestPool lends its arrays of workers, done events and results to SlicePoolBase, and
 * Run sends one job round: publish the pointer, reset and wake, wait for all, then read the
 * results. The overridden ResizePlane and ConvertSlice stand at the far end of that path and
 * record their arguments or fail on request. RecordResize does the same for jobs that carry a
 * function pointer instead. Recorders can be entered from several threads at once, so they append
 * under a mutex, and the tests never rely on the order of calls between workers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "core/slice_workers.h"
#include "platform/threads/event.h"

namespace {

// A pool as the frame conversion runs one: store the job, reset the done
// events, wake every worker, wait for all of them.
class TestPool final : public SlicePoolBase {
 public:
  using Starter = HRESULT (*)(WorkerThread*, SlicePoolBase*, int32_t);
  // The base class pointers are set before the first worker starts, because each worker is handed
  // this pool. Results begin as E_UNEXPECTED, so in the first job a slice that never stored its
  // result counts as failed.
  TestPool(int32_t count, Starter start) : m_workers(new WorkerThread[count]), m_events(new HandleHolder[count]),
                                           m_results(count, E_UNEXPECTED) {
    m_pWorkers = m_workers.get();
    m_pDoneEvents = m_events.get();
    m_pResults = m_results.data();
    m_nCount = count;
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(start(&m_workers[i], this, i), S_OK);
      // The event is manual-reset and starts unsignalled. It stays signalled after a wait, which
      // is why Run has to reset it for each job.
      HandleHolderAssign(&m_events[i], CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
  }
  // The body runs before the members are destroyed, so every worker is told to stop while the
  // arrays it uses still exist.
  ~TestPool() {
    for (int32_t i = 0; i < m_nCount; ++i) EXPECT_EQ(StopThread(&m_workers[i], INFINITE, false, false), S_OK);
  }

  // The first failed slice, as the conversion kind reports it.
  HRESULT Run(void* job) {
    {
      // The lock covers only the store. Holding it through the wait below would block a worker
      // that needs m_cs to reach the job.
      CriticalSectionLock lock(m_cs);
      m_pJob = job;
    }
    std::vector<HANDLE> done;
    for (int32_t i = 0; i < m_nCount; ++i) {
      // The reset must come before the wake. In the other order a quick worker could signal first,
      // the reset would wipe that signal, and the wait would run into its timeout.
      ResetEvent(m_events[i].Get());
      WakeWorkerThread(&m_workers[i], nullptr);
      done.push_back(m_events[i].Get());
    }
    // TRUE asks for all events, so the results are read only after every worker has signalled. The
    // limit is 5000 ms, which turns a stuck worker into a failed test instead of a hang.
    if (WaitForMultipleObjects(static_cast<DWORD>(m_nCount), done.data(), TRUE, 5000) != WAIT_OBJECT_0)
      return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    CriticalSectionLock lock(m_cs);
    m_pJob = nullptr;
    // The scan goes by slice number, not by time of completion, so the lowest failing slice wins
    // whichever worker ended first.
    for (HRESULT hr : m_results) {
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // The settings are copied by value, so the record doesn't depend on the caller's struct
  // afterwards. The call is stored before the result is chosen, so a failing plane is recorded
  // too.
  HRESULT ResizePlane(int32_t resizer, const uint8_t* src, uint8_t* dst, const PlanePicture& from,
                      const PlanePicture& to, uint8_t flag, const ResizeSettings* settings) override {
    std::lock_guard<std::mutex> guard(m_callsLock);
    m_planeCalls.push_back({resizer, src, dst, from, to, flag, *settings});
    return src == m_failingPlane ? E_FAIL : S_OK;
  }
  // The request is an array of two slice numbers that should fail, and -1 matches none.
  // Subtracting the slice number gives each failure its own code, so a test can tell which slice
  // was reported.
  HRESULT ConvertSlice(const void* request, int32_t slice, int32_t count) override {
    EXPECT_EQ(count, m_nCount);
    const auto* failing = static_cast<const int32_t*>(request);
    return slice == *failing || slice == failing[1] ? HRESULT_FROM_WIN32(ERROR_INVALID_DATA) - slice : S_OK;
  }

  struct PlaneCall {
    int32_t resizer;
    const uint8_t* src;
    uint8_t* dst;
    PlanePicture from, to;
    uint8_t flag;
    ResizeSettings settings;
  };
  std::mutex m_callsLock;
  std::vector<PlaneCall> m_planeCalls;
  // Null makes every plane succeed, as the tests pass real addresses.
  const uint8_t* m_failingPlane = nullptr;

 private:
  std::unique_ptr<WorkerThread[]> m_workers;
  std::unique_ptr<HandleHolder[]> m_events;
  // The base class keeps a pointer to this vector's data, so it must not be resized while the pool
  // lives.
  std::vector<HRESULT> m_results;
};

TEST(SlicePoolThreaded, FormatSlicesReportTheFirstFailure) {
  TestPool pool(4, StartSliceWorkerC);
  int32_t none[2] = {-1, -1};
  EXPECT_EQ(pool.Run(none), S_OK);
  // Slices 1 and 3 both fail. The larger number is listed first, yet the expected code is that of
  // slice 1.
  int32_t failing[2] = {3, 1};
  EXPECT_EQ(pool.Run(failing), HRESULT_FROM_WIN32(ERROR_INVALID_DATA) - 1);
  // The pool keeps running between jobs.
  EXPECT_EQ(pool.Run(none), S_OK);
}

// The resize callback is a plain function pointer without a context argument, so its records have
// to be global.
std::mutex g_resizeLock;
std::vector<std::vector<double>> g_resizeCalls;

// The record starts with the first source byte, which makes it the sort key, and ends with the
// first buffer byte. A source byte of 2 returns -6, so of the two slices only slice 1 fails.
int32_t RecordResize(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, int32_t rx, int32_t ry,
                     int32_t rw, int32_t rh, uint8_t*, int32_t dstStep, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                     double xf, double yf, double xs, double ys, int32_t mode, uint8_t* buffer) {
  std::lock_guard<std::mutex> guard(g_resizeLock);
  g_resizeCalls.push_back({static_cast<double>(src[0]), double(srcWidth), double(srcHeight), double(srcStep),
                           double(rx), double(ry), double(rw), double(rh), double(dstStep), double(dx), double(dy),
                           double(dw), double(dh), xf, yf, xs, ys, double(mode), double(buffer[0])});
  return src[0] == 2 ? -6 : 0;
}

TEST(SlicePoolThreaded, ResizeSlicesCallThePrimitiveWithTheirArguments) {
  TestPool pool(2, StartSliceWorkerA);
  uint8_t src[2] = {1, 2}, dst[2] = {}, buf[2] = {10, 20};
  ResizeSliceJob job{};
  job.pfnResizeWithShift = RecordResize;
  // Most values shift with the slice number, so arguments taken from the wrong slice would show up
  // in the comparison.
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
  // The workers may record in either order. Sorting on the leading source byte, 1 or 2, puts slice
  // 0 first.
  std::sort(g_resizeCalls.begin(), g_resizeCalls.end());
  for (int i = 0; i < 2; ++i) {
    // The two 0.0 entries are the shifts, which the job leaves at zero.
    EXPECT_EQ(g_resizeCalls[i], (std::vector<double>{double(i + 1), double(50 + i), double(60 + i), double(100 + i),
                                                     double(i), 2, 30, 40, double(200 + i), 3, double(i), 25, 35,
                                                     0.5, 0.25, 0.0, 0.0, 2, double(10 * (i + 1))}));
  }
  // A failed primitive status comes back as a failed HRESULT.
  EXPECT_EQ(RunResizeSlice(&job, 1), HRESULT_FROM_WIN32(static_cast<DWORD>(-6)));
  // HRESULT_FROM_WIN32 leaves a value that is already negative as it is, so -6 is still a failure.
  EXPECT_TRUE(FAILED(RunResizeSlice(&job, 1)));
  EXPECT_EQ(RunResizeSlice(&job, 2), E_INVALIDARG);
}

TEST(SlicePoolThreaded, PlaneSlicesSplitLumaAndChroma) {
  TestPool pool(2, StartSliceWorkerB);
  uint8_t planes[6] = {};
  const SliceSize firstSizes[3] = {{64, 48}, {32, 24}, {32, 24}};
  PlaneResizeJob job{};
  for (int p = 0; p < 3; ++p) {
    job.pFirstPlanes[p] = &planes[p];
    job.pSecondPlanes[p] = &planes[3 + p];
    // Each step equals its plane's width, 64 for the first plane and 32 for the others, so the
    // rows have no padding.
    job.nFirstSteps[p] = p ? 32 : 64;
    job.secondSizes[p] = p ? SliceSize{16, 12} : SliceSize{32, 24};
    job.nSecondSteps[p] = p ? 16 : 32;
  }
  job.pFirstSizes = firstSizes;
  job.bFlag = 1;
  job.settings = {3, 0, 1.5, 0, 7};
  ASSERT_EQ(pool.Run(&job), S_OK);
  ASSERT_EQ(pool.m_planeCalls.size(), 3u);
  for (const auto& call : pool.m_planeCalls) {
    // The planes are neighbouring bytes of one array, so the pointer difference is the plane
    // number, whatever order the calls came in.
    const int plane = static_cast<int>(call.src - planes);
    EXPECT_EQ(call.resizer, plane == 0 ? 0 : 1);
    EXPECT_EQ(call.dst, &planes[3 + plane]);
    EXPECT_EQ(call.from.fccType, eZTCC_RGB8);
    EXPECT_EQ(call.from.nWidth, firstSizes[plane].width);
    EXPECT_EQ(call.from.nRowBytes, plane ? 32 : 64);
    EXPECT_EQ(call.to.nHeight, plane ? 12 : 24);
    EXPECT_EQ(call.flag, 1);
    EXPECT_EQ(call.settings.nMode, 3);
    // The later planes get half the parameter, 1.5 / 2 = 0.75, and a value of 0 in place of 7.
    EXPECT_EQ(call.settings.dblParameter, plane ? 0.75 : 1.5);
    EXPECT_EQ(call.settings.nValue, plane ? 0 : 7);
  }
  // A failed second plane leaves the third alone.
  pool.m_planeCalls.clear();
  pool.m_failingPlane = &planes[1];
  pool.Run(&job);
  // The two calls are planes 0 and 1, as the failing one is recorded as well.
  EXPECT_EQ(pool.m_planeCalls.size(), 2u);
}

}  // namespace
