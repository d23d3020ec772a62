/*
 * Runs one job as numbered slices on reusable worker threads and gathers their completion through
 * one event per worker. CreateSlicePool starts or replaces the workers when needed, stores the job
 * under the lock, wakes them and, unless the run is asynchronous, waits. Wait clears the stored
 * job once all events are set. The RunConversionSlice and RunPlaneResizeJob overrides hold the
 * work of a single slice. An asynchronous caller must keep the job alive until Wait reports
 * completion, because the pool stores just the pointer.
 */
#include "convert/slice_pool.h"

#include <atomic>
#include <new>

#include "convert/plane_resize_job.h"
#include "convert/resize_context.h"
#include "convert/sliced_conversion.h"
#include "convert/video_image_resize.h"
#include "platform/threads/event.h"
#include "platform/threads/system_info.h"

namespace {

std::atomic<int32_t> g_startFailures{0};

// Takes one failure off the counter without a lock. A failed exchange reloads n, so concurrent
// starts cannot use up the same failure twice or push the counter below 0.
bool StartFailureDue() {
  int32_t n = g_startFailures.load();
  while (n > 0) {
    if (g_startFailures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

HRESULT StartWorker(SliceWorkerKind kind, WorkerThread* record, SlicePoolBase* pool, int32_t i) {
  if (StartFailureDue()) return E_OUTOFMEMORY;
  switch (kind) {
    case SliceWorkerKind::Resize:
      return StartSliceWorkerA(record, pool, i);
    case SliceWorkerKind::PlaneResize:
      return StartSliceWorkerB(record, pool, i);
    default:
      return StartSliceWorkerC(record, pool, i);
  }
}

}  // namespace

void InjectSliceWorkerStartFailures(int32_t count) { g_startFailures.store(count < 0 ? 0 : count); }

int32_t AutomaticSliceCount(int32_t maxCount) {
  const int32_t n = maxCount >= 2 ? maxCount : 1;
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const int32_t cpus = static_cast<int32_t>(info.dwNumberOfProcessors);
  return n < cpus ? n : cpus;
}

SlicePool::~SlicePool() { Stop(INFINITE, false); }

DWORD SlicePool::WorkerThreadId(int32_t i) const {
  if (!m_pWorkers || i < 0 || i >= m_nCount) return 0;
  return m_pWorkers[i].m_dwThreadId;
}

HRESULT SlicePool::StartWorkers(SliceWorkerKind kind, int32_t count) {
  // Has to come before m_nCount changes: Stop walks the old worker array with the old count.
  Stop(INFINITE, false);
  m_nCount = count;
  m_kind = kind;
  m_pWorkers = new (std::nothrow) WorkerThread[count];
  m_pDoneEvents = new (std::nothrow) HandleHolder[count];
  m_pResults = new (std::nothrow) HRESULT[count];
  HRESULT hr = (m_pWorkers && m_pDoneEvents && m_pResults) ? S_OK : E_OUTOFMEMORY;
  for (int32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
    m_pResults[i] = S_OK;
    hr = StartWorker(kind, &m_pWorkers[i], this, i);
    if (FAILED(hr)) break;
    // Manual reset, initially unset. A finished wait therefore leaves the event set, so a second
    // Wait returns at once with S_FALSE, and slice 0 of a synchronous conversion can leave its
    // event set from job to job.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done) {
      hr = HResultOfLastError();
      break;
    }
    HandleHolderAssign(&m_pDoneEvents[i], done);
  }
  // A pool with a worker that does not run, or without an event, would
  // wait for ever or release the job while a slice still reads it.
  if (FAILED(hr)) Stop(INFINITE, false);
  return hr;
}

HRESULT SlicePool::CreateSlicePool(SliceWorkerKind kind, void* job, bool async, int32_t count, int32_t maxCount) {
  if (!job) return E_INVALIDARG;
  if (count < 1) count = AutomaticSliceCount(maxCount);
  if (count < 1 || count > static_cast<int32_t>(MAXIMUM_WAIT_OBJECTS)) return E_INVALIDARG;
  // The previous job must finish before its pointer is overwritten or its workers are replaced.
  if (async && m_pDoneEvents) Wait(INFINITE);
  if (!m_pWorkers || m_nCount != count || m_kind != kind) {
    const HRESULT hr = StartWorkers(kind, count);
    if (FAILED(hr)) return hr;
  }
  {
    // The job has to be stored before the first wake-up below, or a worker could start without it.
    CriticalSectionLock lock(m_cs);
    m_pJob = job;
  }
  // A synchronous conversion runs slice 0 on the calling thread, which would
  // otherwise only sleep: one wake-up and one done signal fewer per job, and
  // the slice starts at once. Its done event stays set (it is set once here).
  const bool callerSlice = !async && kind == SliceWorkerKind::Conversion;
  const int32_t firstWorker = callerSlice ? 1 : 0;
  // Cleared before any worker wakes, so a failure from an earlier job is not reported for this
  // one.
  for (int32_t i = 0; i < m_nCount; ++i) m_pResults[i] = S_OK;
  for (int32_t i = firstWorker; i < m_nCount; ++i) {
    ResetEvent(m_pDoneEvents[i].Get());
    WakeWorkerThread(&m_pWorkers[i], nullptr);
  }
  if (async) return S_OK;
  if (callerSlice) {
    // The other slices still read the job: nothing may leave before the wait.
    try {
      m_pResults[0] = RunConversionSlice(job, 0, m_nCount);
    } catch (const std::bad_alloc&) {
      m_pResults[0] = E_OUTOFMEMORY;
    } catch (...) {
      m_pResults[0] = E_FAIL;
    }
    // Worker 0 was not woken and will not signal, yet Wait needs every event. After a fresh start
    // this event is still unset; the zero time-out only tests it.
    if (WaitForSingleObject(m_pDoneEvents[0].Get(), 0) != WAIT_OBJECT_0) SetEvent(m_pDoneEvents[0].Get());
  }
  Wait(INFINITE);
  if (kind == SliceWorkerKind::Conversion) {
    for (int32_t i = 0; i < m_nCount; ++i)
      if (FAILED(m_pResults[i])) return m_pResults[i];
  }
  return S_OK;
}

HRESULT SlicePool::Wait(DWORD timeoutMs) {
  if (!m_pDoneEvents || m_nCount <= 0) return E_UNEXPECTED;
  // The array cannot overflow: CreateSlicePool refuses counts above MAXIMUM_WAIT_OBJECTS before
  // any worker starts.
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  for (int32_t i = 0; i < m_nCount; ++i) handles[i] = m_pDoneEvents[i].Get();
  const DWORD w = WaitForMultipleObjects(static_cast<DWORD>(m_nCount), handles, TRUE, timeoutMs);
  if (w >= WAIT_OBJECT_0 && w < WAIT_OBJECT_0 + static_cast<DWORD>(m_nCount)) {
    CriticalSectionLock lock(m_cs);
    const bool pending = m_pJob != nullptr;
    // Cleared only after all slices are done. On a time-out the job stays pending, so the caller
    // can wait again.
    m_pJob = nullptr;
    return pending ? S_OK : S_FALSE;
  }
  return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

void SlicePool::Stop(DWORD timeoutMs, bool terminate) {
  if (m_pWorkers) {
    // Workers go first, because a running slice may still use the events and results freed below.
    for (int32_t i = 0; i < m_nCount; ++i) StopThread(&m_pWorkers[i], timeoutMs, terminate, false);
    delete[] m_pWorkers;
    m_pWorkers = nullptr;
  }
  delete[] m_pDoneEvents;
  m_pDoneEvents = nullptr;
  delete[] m_pResults;
  m_pResults = nullptr;
}

HRESULT SlicePool::RunConversionSlice(void* job, int32_t slice, int32_t count) {
  const ConversionRequest part = MakeConversionBlock(static_cast<const ConversionRequest*>(job), slice, count);
  // With fewer shared rows than slices some blocks are empty, and those count as success. The
  // slice count of 1 below keeps the block from being cut again.
  if (part.sourceProps.nHeight == 0 || part.targetProps.nHeight == 0) return S_OK;
  return RunSlicesOnThreadPool(part.source, part.target, &part.sourceProps, &part.targetProps, 1);
}

HRESULT SlicePool::RunPlaneResizeJob(void* job, int32_t slice, int32_t /*count*/) {
  if (!job || !m_pContext) return E_UNEXPECTED;
  const auto* j = static_cast<const PlaneResizeJob*>(job);
  auto plane = [&](int32_t p, ResizeLane& lane, const ResizeSettings& settings) {
    // Each plane is resized as a picture of its own with one byte per sample, so the general video
    // resize needs no planar case here.
    const PlaneGeometry src{eZTCC_RGB8, j->sourceSizes[p].width, j->sourceSizes[p].height, j->sourceSteps[p]};
    const PlaneGeometry dst{eZTCC_RGB8, j->targetSizes[p].width, j->targetSizes[p].height, j->targetSteps[p]};
    return ResizeVideoImageGuarded(&lane, j->sourcePlanes[p], j->targetPlanes[p], &src, &dst, j->bInterlaced != 0,
                                   &settings);
  };
  // Slice 0 takes plane 0 on lane 0; any other slice takes planes 1 and 2 in turn on lane 1. The
  // job thus needs exactly two slices: one would leave out the chroma planes, and a third would
  // repeat them on a lane already in use.
  if (slice == 0) return plane(0, m_pContext->Lane(0), j->settings);
  ResizeSettings chroma = j->settings;
  // Changed on a copy, since slice 0 may be reading the job's settings at the same time. A
  // softness of 1.0 becomes 0.5 for chroma.
  chroma.dblSoftness /= 2;
  chroma.nFilterAmount = 0;
  HRESULT hr = plane(1, m_pContext->Lane(1), chroma);
  if (SUCCEEDED(hr)) hr = plane(2, m_pContext->Lane(1), chroma);
  return hr;
}
