#pragma once
// Slice workers: the threads of the frame conversion's slice pools. A pool
// stores a job, resets every worker's done event, wakes every worker and
// waits for all done events; each worker runs its slice of the job on its
// own thread and keeps that slice's result, so the pool can report the
// first slice that failed.
#include "core/handle_holder.h"
#include "core/media_records.h"
#include "core/worker_thread.h"

struct SliceSize {
  int32_t width;
  int32_t height;
};

struct SliceRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Resize with shift: source, size, step, region, target, step, rectangle,
// factors, shifts, interpolation mode, work buffer.
using ResizeWithShiftFn = int32_t (*)(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep,
                                      int32_t regionX, int32_t regionY, int32_t regionWidth, int32_t regionHeight,
                                      uint8_t* dst, int32_t dstStep, int32_t dstX, int32_t dstY, int32_t dstWidth,
                                      int32_t dstHeight, double xFactor, double yFactor, double xShift,
                                      double yShift, int32_t interpolation, uint8_t* buffer);
// Super-sampling: source, step, size, target, step, size, work buffer.
using SuperSampleFn = int32_t (*)(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                  uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                  uint8_t* buffer);

// The picture-resize pool's job: two slices (one field each).
struct ResizeSliceJob {
  ResizeWithShiftFn pfnResizeWithShift;
  SuperSampleFn pfnSuperSample;
  const uint8_t* pSource[2];
  int32_t nSourceStep[2];
  SliceSize sourceSize[2];
  SliceRect sourceRegion[2];
  uint8_t* pTarget[2];
  SliceSize targetSize[2];
  int32_t nTargetStep[2];
  SliceRect targetRect[2];
  uint8_t* pBuffer[2];
  double dblXFactor;
  double dblYFactor;
  uint32_t nInterpolation;
};

// Six words of resize settings: the mode, an f64 parameter and a further value.
struct ResizeSettings {
  int32_t nMode;
  int32_t nWord1;
  double dblParameter;
  int32_t nWord4;
  int32_t nValue;
};
static_assert(sizeof(ResizeSettings) == 24);

// One picture handed to a plane resize.
struct PlanePicture {
  eZTCC fccType;
  int32_t nWidth;
  int32_t nHeight;
  int32_t nRowBytes;
};

// The planar-resize pool's job: three planes from the first pictures to the second.
struct PlaneResizeJob {
  const uint8_t* pFirstPlanes[3];
  uint8_t* pSecondPlanes[3];
  const SliceSize* pFirstSizes;
  int32_t nFirstSteps[3];
  SliceSize secondSizes[3];
  int32_t nSecondSteps[3];
  uint8_t bFlag;
  ResizeSettings settings;
};

// What the workers read of the pool that owns them. The frame conversion's
// pools derive from it and supply the plane resize and the pixel-format
// slice, which are theirs.
class SlicePoolBase {
 public:
  SlicePoolBase() = default;
  SlicePoolBase(const SlicePoolBase&) = delete;
  SlicePoolBase& operator=(const SlicePoolBase&) = delete;

  // Resizes one 8-bit plane with plane resizer 0 or 1 (the pool's own state).
  virtual HRESULT ResizePlane(int32_t resizer, const uint8_t* src, uint8_t* dst, const PlanePicture& from,
                              const PlanePicture& to, uint8_t flag, const ResizeSettings* settings) = 0;
  // Converts slice `slice` of `count` of a pixel-format conversion request.
  virtual HRESULT ConvertSlice(const void* request, int32_t slice, int32_t count) = 0;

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

// One slice of each kind, as the workers run them.
HRESULT RunResizeSlice(const ResizeSliceJob* job, int32_t slice);
HRESULT RunPlaneResizeSlice(SlicePoolBase* pool, const PlaneResizeJob* job, int32_t slice);
