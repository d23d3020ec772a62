#pragma once
// One helper thread of a conversion workspace that runs a task beside the
// caller: the planes of a planar resize are independent, so one goes to the
// helper while the caller does the others. The thread is started on first
// use and reused; without it the caller runs the task itself.
#include "core/threads/handle_holder.h"
#include "platform/threads/worker_thread.h"

class PlaneHelper {
 public:
  using Task = HRESULT (*)(void* context);

  PlaneHelper() = default;
  ~PlaneHelper();
  PlaneHelper(const PlaneHelper&) = delete;
  PlaneHelper& operator=(const PlaneHelper&) = delete;

  // Hands task(context) to the helper; false when no helper could run it
  // (the caller then runs it). Every true start must be joined.
  bool Start(Task task, void* context);
  // Waits for the started task and gives its result.
  HRESULT Join();
  // Ends the thread (waiting without limit); a later Start makes a new one.
  void Stop();

 private:
  static DWORD Proc(void* arg);
  HRESULT Ensure();

  WorkerThread m_thread;
  HandleHolder m_done;
  Task m_task = nullptr;
  void* m_context = nullptr;
  HRESULT m_result = S_OK;
};

// Rows [0, rows) of a job whose rows are independent, in two bands: the
// lower (band 1) on the helper, the upper (band 0) here, joined before the
// return. Without a helper, or when the job touches fewer than the minimum
// bytes, one call for every row (band 0). The worse of the two statuses (a
// failure before a warning before 0).
using RowBandFn = int32_t (*)(void* context, int32_t firstRow, int32_t endRow, int32_t band);
int32_t RunRowBands(PlaneHelper* helper, RowBandFn fn, void* context, int32_t rows, int64_t bytes);

// A 4:2:2 unpack or pack (packed row step, three plane rows per row) whose
// rows are independent, cut in two at the middle row: the lower half on the
// helper, the upper half here, the bytes of one pass. Without a helper, or
// for small pictures, one pass. The function is one of the 4:2:2 primitives.
using Rows422Fn = int32_t (*)(const uint8_t* packed, int32_t packedStep, uint8_t* const* planes,
                              const int32_t* planeSteps, int32_t width, int32_t height);
using Pack422Fn = int32_t (*)(const uint8_t* const* planes, const int32_t* planeSteps, uint8_t* packed,
                              int32_t packedStep, int32_t width, int32_t height);
int32_t UnpackRows422(PlaneHelper* helper, Rows422Fn fn, const uint8_t* packed, int32_t packedStep,
                      uint8_t* const* planes, const int32_t* planeSteps, int32_t width, int32_t height);
int32_t PackRows422(PlaneHelper* helper, Pack422Fn fn, const uint8_t* const* planes, const int32_t* planeSteps,
                    uint8_t* packed, int32_t packedStep, int32_t width, int32_t height);
