#include "platform/threads/worker_thread.h"

#include "platform/base/last_error.h"
#include "platform/threads/event.h"
#include "platform/threads/message_queue.h"
#include "platform/threads/performance_counter.h"
#include "platform/threads/scoped_handle.h"

HRESULT HResultOfLastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

namespace {

// What is left of a limit counted from start: INFINITE stays so, a spent
// limit gives 0.
DWORD Remaining(DWORD timeoutMs, ULONGLONG start) {
  if (timeoutMs == INFINITE) return INFINITE;
  const ULONGLONG elapsed = GetTickCount64() - start;
  return elapsed >= timeoutMs ? 0 : timeoutMs - static_cast<DWORD>(elapsed);
}

// Makes the calling thread the one that starts or stops the record until
// the turn ends; the same thread may take it again (a start stops first,
// a pumped wait may dispatch a message that starts the record). Another
// thread's turn is waited out with the record's lock left, so the thread
// being stopped can still wake and query its own record. A timed stop
// waits for the turn no longer than its limit allows (Taken() is then
// false and nothing of the record was touched).
class StartStopTurn {
 public:
  // The limit counts from start (a tick count), so that a stop's whole call
  // keeps to it.
  explicit StartStopTurn(WorkerThread* record, DWORD timeoutMs = INFINITE, ULONGLONG start = 0) : m_record(record) {
    const DWORD self = GetCurrentThreadId();
    for (;;) {
      {
        CriticalSectionLock lock(&record->m_cs);
        if (record->m_nTurnDepth == 0 || record->m_dwTurnThread == self) {
          record->m_dwTurnThread = self;
          if (record->m_nTurnDepth++ == 0 && record->m_hIdle) ResetEvent(record->m_hIdle);
          m_bTaken = true;
          return;
        }
      }
      const DWORD wait = Remaining(timeoutMs, start);
      if (wait == 0) return;
      // Without its event (it could not be made) the record is polled.
      if (!record->m_hIdle || WaitForSingleObject(record->m_hIdle, wait) == WAIT_FAILED) Sleep(1);
    }
  }
  ~StartStopTurn() {
    if (!m_bTaken) return;
    CriticalSectionLock lock(&m_record->m_cs);
    if (--m_record->m_nTurnDepth == 0) {
      m_record->m_dwTurnThread = 0;
      if (m_record->m_hIdle) SetEvent(m_record->m_hIdle);
    }
  }
  StartStopTurn(const StartStopTurn&) = delete;
  StartStopTurn& operator=(const StartStopTurn&) = delete;

  bool Taken() const { return m_bTaken; }

 private:
  WorkerThread* m_record;
  bool m_bTaken = false;
};

}  // namespace

WorkerThread::WorkerThread() {
  InitializeCriticalSection(&m_cs);
  m_hIdle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

WorkerThread::~WorkerThread() {
  StopThread(this, INFINITE, false, false);
  if (m_hIdle) CloseHandle(m_hIdle);
  m_hIdle = nullptr;
  DeleteCriticalSection(&m_cs);
}

HRESULT StartWorkerThread(WorkerThread* record, void* owner, WorkerThreadProc proc, size_t stackSize) {
  if (!record || !owner || !proc) return E_INVALIDARG;
  StartStopTurn turn(record);
  StopThread(record, INFINITE, false, false);
  CriticalSectionLock lock(&record->m_cs);
  ScopedHandle wake(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!wake) return HResultOfLastError();
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, stackSize, proc, owner, CREATE_SUSPENDED, &id);
  if (!thread) {
    const HRESULT hr = HResultOfLastError();
    record->m_hThread = nullptr;
    return hr;
  }
  record->m_dwThreadId = id;
  record->m_hThread = thread;
  record->m_hWake = wake.Detach();
  record->m_bRun.store(1);
  ResumeThread(thread);
  return S_OK;
}

int32_t WorkerThreadState(WorkerThread* record) {
  if (!record) return 0;
  CriticalSectionLock lock(&record->m_cs);
  if (!record->m_hThread) return 0;
  if (WaitForSingleObject(record->m_hThread, 0) == WAIT_TIMEOUT) return record->m_bRun.load() ? 1 : 2;
  if (record->m_nTurnDepth > 0 && record->m_dwTurnThread != GetCurrentThreadId()) return 0;
  CloseHandle(record->m_hWake);
  CloseHandle(record->m_hThread);
  record->m_hWake = nullptr;
  record->m_hThread = nullptr;
  record->m_dwThreadId = 0;
  record->m_bRun.store(0);
  return 0;
}

bool WakeWorkerThread(WorkerThread* record, HANDLE* threadHandle) {
  if (!record) return false;
  CriticalSectionLock lock(&record->m_cs);
  if (threadHandle) *threadHandle = record->m_hThread;
  if (!record->m_hThread) return false;
  SetEvent(record->m_hWake);
  return true;
}

HRESULT StopThread(WorkerThread* record, DWORD timeoutMs, bool, bool bPumpMessages) {
  if (!record) return E_INVALIDARG;
  const ULONGLONG start = timeoutMs != INFINITE ? GetTickCount64() : 0;
  // Within the turn no start sets the flag again before the thread that
  // saw it cleared is awaited below.
  StartStopTurn turn(record, timeoutMs, start);
  // The limit ran out before the turn came: the record is left as found
  // (its run flag too) to the start or stop in progress.
  if (!turn.Taken()) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  const DWORD remaining = Remaining(timeoutMs, start);
  // Looked at before the flag is cleared: a thread that ends as soon as it
  // sees the flag clear, even before the wake, was still this stop's to end.
  const bool hadThread = WorkerThreadState(record) != 0;
  record->m_bRun.store(0);
  if (!hadThread) return S_FALSE;
  HANDLE thread = nullptr;
  if (WakeWorkerThread(record, &thread)) {
    if (bPumpMessages)
      WaitWithMessagePump(thread, remaining, true);
    else
      WaitForSingleObject(thread, remaining);
  }
  return WorkerThreadState(record) != 0 ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : S_OK;
}

HRESULT WaitWithMessagePump(HANDLE handle, DWORD timeoutMs, bool bRepostQuit) {
  if (!handle) return E_INVALIDARG;
  const DWORD start = timeoutMs != INFINITE ? GetTickCount() : 0;
  DWORD remaining = timeoutMs;
  for (;;) {
    SetLastError(0);
    const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, remaining, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return S_OK;
    if (r == WAIT_TIMEOUT) return S_FALSE;
    if (r != WAIT_OBJECT_0 + 1) return HResultOfLastError();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT && bRepostQuit) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return S_FALSE;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      SetLastError(0);
      const DWORD test = WaitForSingleObject(handle, 0);
      if (test == WAIT_OBJECT_0) return S_OK;
      if (test != WAIT_TIMEOUT) return HResultOfLastError();
      if (timeoutMs != INFINITE) {
        // Unsigned difference: right across the tick count's wrap.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return S_FALSE;
        remaining = timeoutMs - elapsed;
      }
    }
  }
}
