#pragma once
// A set of worker threads that run one job cut into slices, slice i of n
// on worker i, while the caller waits for all of them. Workers are started
// once and reused; a start with another count (or kind) replaces them. A
// synchronous conversion runs its slice 0 on the calling thread instead of
// waking worker 0 (the same rows, so the same bytes).
#include "core/threads/slice_workers.h"

class ResizeContext;

// Which slice each worker runs.
enum class SliceWorkerKind : int32_t {
  Resize = 0,       // the video resize's field slices (StartSliceWorkerA)
  PlaneResize = 1,  // RunPlaneResizeJob (StartSliceWorkerB)
  Conversion = 2,   // pixel-format conversion slices (StartSliceWorkerC)
};

class SlicePool final : public SlicePoolBase {
 public:
  SlicePool() = default;
  // Stops every worker without a time limit.
  ~SlicePool();

  // Runs job on count workers (below 1: min(maxCount or 1, processors)).
  // E_INVALIDARG for a null job or more than 64 workers. A worker or event
  // that cannot be made stops what was started and returns that failure.
  // Synchronous runs wait without limit; the conversion kind then returns
  // the result of the lowest-numbered failed slice, the other kinds S_OK.
  HRESULT CreateSlicePool(SliceWorkerKind kind, void* job, bool async, int32_t count, int32_t maxCount);
  // S_OK when a job was pending (now cleared), S_FALSE when none was,
  // E_UNEXPECTED without workers, HRESULT_FROM_WIN32(ERROR_TIMEOUT) on time-out.
  HRESULT Wait(DWORD timeoutMs);
  // Stops every worker (never terminating) and frees the arrays; the count stays.
  void Stop(DWORD timeoutMs, bool terminate);

  // The context whose lanes the plane-resize slices run on.
  void SetOwnerContext(ResizeContext* context) { m_pContext = context; }

  HRESULT RunPlaneResizeJob(void* job, int32_t slice, int32_t count) override;
  HRESULT RunConversionSlice(void* job, int32_t slice, int32_t count) override;

  // The thread of worker i, for tests that check reuse; 0 without one.
  DWORD WorkerThreadId(int32_t i) const;
  int32_t Count() const { return m_nCount; }
  bool HasWorkers() const { return m_pWorkers != nullptr; }

 private:
  HRESULT StartWorkers(SliceWorkerKind kind, int32_t count);

  ResizeContext* m_pContext = nullptr;
  SliceWorkerKind m_kind = SliceWorkerKind::Conversion;
};

// The slice count of an automatic request: min(maxCount (at least 1), processors).
int32_t AutomaticSliceCount(int32_t maxCount);

// Test seam: the next `count` worker starts fail with E_OUTOFMEMORY.
void InjectSliceWorkerStartFailures(int32_t count);
