#pragma once
// Slice workers: the threads of the frame conversion's slice pools. A pool
// stores a job, resets every worker's done event, wakes every worker and
// waits for all done events; each worker runs its slice of the job on its
// own thread and keeps that slice's result, so the pool can report the
// first slice that failed.
#include "core/threads/handle_holder.h"
#include "platform/threads/worker_thread.h"
#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/super_sample.h"

// The picture-resize pool's job: two slices (one field each).
struct ResizeSliceJob {
  ResizeWithShiftFn* pfnResizeWithShift;
  ResizeSuperSampleFn* pfnSuperSample;
  const uint8_t* pSource[2];
  int32_t nSourceStep[2];
  ImageSize sourceSize[2];
  ImageRect sourceRegion[2];
  uint8_t* pTarget[2];
  ImageSize targetSize[2];
  int32_t nTargetStep[2];
  ImageRect targetRect[2];
  uint8_t* pBuffer[2];
  double dblXFactor;
  double dblYFactor;
  uint32_t nInterpolation;
};

// What the workers read of the pool that owns them. The frame conversion's
// pools derive from it and supply the slice jobs whose records are theirs.
class SlicePoolBase {
 public:
  SlicePoolBase() = default;
  SlicePoolBase(const SlicePoolBase&) = delete;
  SlicePoolBase& operator=(const SlicePoolBase&) = delete;

  // The planar-resize slice: worker 0 the luma plane, worker 1 both chroma planes.
  virtual HRESULT RunPlaneResizeJob(void* job, int32_t slice, int32_t count) = 0;
  // Converts slice `slice` of `count` of a pixel-format conversion request.
  virtual HRESULT RunConversionSlice(void* job, int32_t slice, int32_t count) = 0;

  WorkerThread* m_pWorkers = nullptr;  // one per slice, in slice order
  int32_t m_nCount = 0;
  HandleHolder* m_pDoneEvents = nullptr;  // manual reset, one per worker
  CriticalSection m_cs;                   // guards m_pJob
  void* m_pJob = nullptr;                 // null when idle
  HRESULT* m_pResults = nullptr;          // each slice's result, one per worker (may be null)

 protected:
  ~SlicePoolBase() = default;
};

// Start worker `slice` of the pool: A runs picture-resize slices, B plane
// resizes, C pixel-format slices. E_INVALIDARG for a null pool; the
// record's earlier thread is stopped first.
HRESULT StartSliceWorkerA(WorkerThread* record, SlicePoolBase* pool, int32_t slice);
HRESULT StartSliceWorkerB(WorkerThread* record, SlicePoolBase* pool, int32_t slice);
HRESULT StartSliceWorkerC(WorkerThread* record, SlicePoolBase* pool, int32_t slice);

// The picture-resize slice: the job's resize with shift (shifts 0), or else
// its super-sampling, with the slice's arguments.
HRESULT RunResizeSlice(const ResizeSliceJob* job, int32_t slice);
