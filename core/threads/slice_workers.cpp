/*
 * Runs the worker threads that each process one slice of a pool's current job. A start function
 * binds a record to its pool and slice and launches the loop for its kind of job; the loop sleeps
 * on the wake event, fetches the job, runs the slice, stores the result and signals done. Clearing
 * m_bRun ends the loop, but a sleeping worker notices only once it is woken.
 */
#include "core/threads/slice_workers.h"

#include "platform/com/apartment.h"
#include "platform/threads/event.h"

namespace {

// The lock covers only the pointer read; the job itself must stay valid until the slice's done
// event is set.
void* CurrentJob(SlicePoolBase* pool) {
  CriticalSectionLock lock(pool->m_cs);
  return pool->m_pJob;
}

// The three kinds differ only in the slice they run.
enum class SliceKind { Resize, Plane, Format };

template <SliceKind kind>
DWORD SliceWorkerProc(void* arg) {
  auto* record = static_cast<WorkerThread*>(arg);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  SlicePoolBase* pool = record->m_pPool;
  const int32_t slice = record->m_nSlice;
  while (record->m_bRun.load()) {
    WaitForSingleObject(record->m_hWake, INFINITE);
    // A wake may also be the call to stop, so the flag is tested again before a job is touched.
    if (!record->m_bRun.load()) break;
    void* job = CurrentJob(pool);
    // Without a job the slice reports S_FALSE and still signals done, so a pool waiting for all
    // events is not left hanging.
    HRESULT hr = S_FALSE;
    if (job) {
      if constexpr (kind == SliceKind::Resize) {
        hr = RunResizeSlice(static_cast<const ResizeSliceJob*>(job), slice);
      } else if constexpr (kind == SliceKind::Plane) {
        hr = pool->RunPlaneResizeJob(job, slice, pool->m_nCount);
      } else {
        hr = pool->RunConversionSlice(job, slice, pool->m_nCount);
      }
    }
    // The result is written before the event is set, so whoever the event releases finds it there.
    // Workers write separate elements and need no lock.
    if (pool->m_pResults) pool->m_pResults[slice] = hr;
    if (pool->m_pDoneEvents && pool->m_pDoneEvents[slice].IsValid()) SetEvent(pool->m_pDoneEvents[slice].Get());
  }
  CoUninitialize();
  return 0;
}

HRESULT StartSliceWorker(WorkerThread* record, SlicePoolBase* pool, int32_t slice, WorkerThreadProc proc) {
  if (!record || !pool) return E_INVALIDARG;
  // The earlier thread ends before the record names the new pool and slice;
  // the worker receives its record and reads them there.
  StopThread(record, INFINITE, false, false);
  record->m_pPool = pool;
  record->m_nSlice = slice;
  return StartWorkerThread(record, record, proc, 0);
}

// A failed primitive status becomes an HRESULT the frame conversion's way;
// warnings count as success.
HRESULT FromStatus(int32_t status) { return status < 0 ? HRESULT_FROM_WIN32(static_cast<DWORD>(status)) : S_OK; }

}  // namespace

HRESULT StartSliceWorkerA(WorkerThread* record, SlicePoolBase* pool, int32_t slice) {
  return StartSliceWorker(record, pool, slice, SliceWorkerProc<SliceKind::Resize>);
}
HRESULT StartSliceWorkerB(WorkerThread* record, SlicePoolBase* pool, int32_t slice) {
  return StartSliceWorker(record, pool, slice, SliceWorkerProc<SliceKind::Plane>);
}
HRESULT StartSliceWorkerC(WorkerThread* record, SlicePoolBase* pool, int32_t slice) {
  return StartSliceWorker(record, pool, slice, SliceWorkerProc<SliceKind::Format>);
}

HRESULT RunResizeSlice(const ResizeSliceJob* job, int32_t slice) {
  // The job's arrays have two entries, so a slice number of 2 or more is refused rather than read
  // past their end.
  if (!job || slice < 0 || slice > 1) return E_INVALIDARG;
  const int i = slice;
  // The shifting resize wins when both functions are set. A negative status such as -5 comes back
  // as a failing HRESULT, a positive one as S_OK.
  if (job->pfnResizeWithShift) {
    return FromStatus(job->pfnResizeWithShift(job->pSource[i], job->sourceSize[i], job->nSourceStep[i],
                                              job->sourceRegion[i], job->pTarget[i], job->nTargetStep[i],
                                              job->targetRect[i], job->dblXFactor, job->dblYFactor, 0.0, 0.0,
                                              static_cast<int32_t>(job->nInterpolation), job->pBuffer[i]));
  }
  if (job->pfnSuperSample) {
    return FromStatus(job->pfnSuperSample(job->pSource[i], job->nSourceStep[i], job->sourceSize[i].width,
                                          job->sourceSize[i].height, job->pTarget[i], job->nTargetStep[i],
                                          job->targetSize[i].width, job->targetSize[i].height, job->pBuffer[i]));
  }
  // With neither function set nothing is written to the target, and S_FALSE tells this apart from
  // S_OK.
  return S_FALSE;
}
