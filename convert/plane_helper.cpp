/*
 * Runs half of a row-wise job on one reusable thread while the caller does the other half. Start
 * stores the task fields and wakes Proc, which runs the task, stores its result and signals
 * m_done; Join waits for that signal, so a true Start has to be paired with a Join before the next
 * one. SplitRows and RunRowBands build on this pair: they keep the lower half's record on their
 * own stack, work the upper half themselves and join before merging the two statuses.
 */
#include "convert/plane_helper.h"

#include <new>

#include "platform/com/apartment.h"
#include "platform/threads/event.h"

PlaneHelper::~PlaneHelper() { Stop(); }

DWORD PlaneHelper::Proc(void* arg) {
  auto* self = static_cast<PlaneHelper*>(arg);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  while (self->m_thread.m_bRun.load()) {
    WaitForSingleObject(self->m_thread.m_hWake, INFINITE);
    // The flag is read again after the wait because it can be cleared while the thread sleeps; a
    // wake that finds it false leaves without running a task.
    if (!self->m_thread.m_bRun.load()) break;
    if (self->m_task) {
      // The caller waits for the done event: nothing may leave this thread.
      try {
        self->m_result = self->m_task(self->m_context);
      } catch (const std::bad_alloc&) {
        self->m_result = E_OUTOFMEMORY;
      } catch (...) {
        self->m_result = E_FAIL;
      }
    }
    SetEvent(self->m_done.Get());
  }
  CoUninitialize();
  return 0;
}

HRESULT PlaneHelper::Ensure() {
  if (!m_done.IsValid()) {
    // Auto-reset and initially unsignalled: one signal releases one Join. It exists before the
    // thread does, since Proc signals it, and it stays for later threads after a Stop.
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!done) return HResultOfLastError();
    HandleHolderAssign(&m_done, done);
  }
  if (WorkerThreadState(&m_thread) == 1) return S_OK;
  return StartWorkerThread(&m_thread, this, Proc, 0);
}

bool PlaneHelper::Start(Task task, void* context) {
  if (!task || FAILED(Ensure())) return false;
  m_task = task;
  m_context = context;
  m_result = S_OK;
  // Clears a signal left from an earlier wake, so that Join can't return before this task has run.
  // The fields above are written before the wake because Proc reads them without a lock.
  ResetEvent(m_done.Get());
  if (!WakeWorkerThread(&m_thread, nullptr)) return false;
  return true;
}

HRESULT PlaneHelper::Join() {
  WaitForSingleObject(m_done.Get(), INFINITE);
  m_task = nullptr;
  return m_result;
}

void PlaneHelper::Stop() { StopThread(&m_thread, INFINITE, false, false); }

namespace {

// Below this many pixels a hand-over costs more than it saves.
constexpr int64_t kSplitMinimumPixels = 256 * 1024;

struct RowsTask {
  Rows422Fn unpack;
  Pack422Fn pack;
  const uint8_t* packed;
  int32_t packedStep;
  const uint8_t* planes[3];
  const int32_t* planeSteps;
  int32_t width, height;
  int32_t status;
};

// Serves both directions: a set unpack function wins, otherwise pack runs and the packed side is
// the one written, hence the casts. The status travels back in the record.
HRESULT RunRowsTask(void* context) {
  auto* t = static_cast<RowsTask*>(context);
  uint8_t* planes[3] = {const_cast<uint8_t*>(t->planes[0]), const_cast<uint8_t*>(t->planes[1]),
                        const_cast<uint8_t*>(t->planes[2])};
  t->status = t->unpack ? t->unpack(t->packed, t->packedStep, planes, t->planeSteps, t->width, t->height)
                        : t->pack(t->planes, t->planeSteps, const_cast<uint8_t*>(t->packed), t->packedStep, t->width,
                                  t->height);
  return S_OK;
}

// The worse of two statuses: a failure before a warning before success.
int32_t Worse(int32_t a, int32_t b) {
  // With a failure present the lower number wins: -5 and 3 give -5, -2 and -7 give -7.
  if (a < 0 || b < 0) return a < b ? a : b;
  return a > b ? a : b;
}

int32_t SplitRows(PlaneHelper* helper, RowsTask whole) {
  // An odd height gives the extra row to the lower half: 1081 rows split into 540 and 541. A
  // 320x240 picture (76800 pixels) stays below the minimum of 262144 and runs in one pass.
  const int32_t top = whole.height / 2;
  const bool split =
      helper && whole.width > 0 && top > 0 && static_cast<int64_t>(whole.width) * whole.height >= kSplitMinimumPixels;
  RowsTask lower = whole;
  if (split) {
    lower.height = whole.height - top;
    lower.packed = whole.packed + static_cast<ptrdiff_t>(top) * whole.packedStep;
    for (int i = 0; i < 3; ++i) lower.planes[i] = whole.planes[i] + static_cast<ptrdiff_t>(top) * whole.planeSteps[i];
  }
  if (!split || !helper->Start(RunRowsTask, &lower)) {
    RunRowsTask(&whole);
    return whole.status;
  }
  RowsTask upper = whole;
  upper.height = top;
  RunRowsTask(&upper);
  helper->Join();
  return Worse(upper.status, lower.status);
}

struct BandTask {
  RowBandFn fn;
  void* context;
  int32_t first, end;
  int32_t status;
};

HRESULT RunBandTask(void* context) {
  auto* t = static_cast<BandTask*>(context);
  t->status = t->fn(t->context, t->first, t->end, 1);
  return S_OK;
}

}  // namespace

int32_t RunRowBands(PlaneHelper* helper, RowBandFn fn, void* context, int32_t rows, int64_t bytes) {
  const int32_t top = rows / 2;
  BandTask lower{fn, context, top, rows, 0};
  // The minimum of 262144 is compared with bytes here, not pixels; one row or none leaves top at 0
  // and isn't split.
  if (!helper || top < 1 || bytes < kSplitMinimumPixels || !helper->Start(RunBandTask, &lower))
    return fn(context, 0, rows, 0);
  const int32_t upper = fn(context, 0, top, 0);
  helper->Join();
  return Worse(upper, lower.status);
}

int32_t UnpackRows422(PlaneHelper* helper, Rows422Fn fn, const uint8_t* packed, int32_t packedStep,
                      uint8_t* const* planes, const int32_t* planeSteps, int32_t width, int32_t height) {
  RowsTask t{fn, nullptr, packed, packedStep, {planes[0], planes[1], planes[2]}, planeSteps, width, height, 0};
  return SplitRows(helper, t);
}

int32_t PackRows422(PlaneHelper* helper, Pack422Fn fn, const uint8_t* const* planes, const int32_t* planeSteps,
                    uint8_t* packed, int32_t packedStep, int32_t width, int32_t height) {
  RowsTask t{nullptr, fn, packed, packedStep, {planes[0], planes[1], planes[2]}, planeSteps, width, height, 0};
  return SplitRows(helper, t);
}
