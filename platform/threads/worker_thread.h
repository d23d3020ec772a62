#pragma once
// Every background thread of the system is owned through one WorkerThread
// record: started suspended and resumed once the record is filled, woken by
// an auto-reset event, run while its run flag is set, and stopped by
// clearing the flag, waking it and waiting for it. Threads are never
// terminated: a stop that times out reports the time-out and the record
// keeps the thread (state 2) until a later query finds it ended.
//
// Starts and stops of one record take turns: one thread at a time starts or
// stops it (a start stops the previous thread within its own turn), and the
// others wait for the turn with the record's lock left, so a thread body
// that wakes or queries its own record is never held up by them. A stop
// therefore always waits for the thread whose run flag it cleared: a start
// from another thread cannot set the flag again for a new thread in
// between, and comes after the stop has ended.
#include <atomic>

#include "platform/base/hresult.h"
#include "platform/sync/critical_section.h"
#include "platform/threads/thread.h"

class SlicePoolBase;

struct WorkerThread {
  WorkerThread();
  // Waits for the thread without limit, then deletes the critical section.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  CRITICAL_SECTION m_cs;
  HANDLE m_hThread = nullptr;
  DWORD m_dwThreadId = 0;
  // Auto-reset, created for each start; the thread body reads it unlocked.
  HANDLE m_hWake = nullptr;
  // Set from a successful start until a stop begins; read unlocked by the body.
  std::atomic<uint8_t> m_bRun{0};
  // Slice workers only: the owning pool and the worker's slice.
  SlicePoolBase* m_pPool = nullptr;
  int32_t m_nSlice = 0;
  // The start or stop in progress (under m_cs): its thread and how deeply
  // it nests; m_hIdle (manual reset) is signalled while there is none.
  DWORD m_dwTurnThread = 0;
  int32_t m_nTurnDepth = 0;
  HANDLE m_hIdle = nullptr;
};

using WorkerThreadProc = DWORD (*)(void* owner);

// Starts proc(owner) on a new thread; a thread the record still has is
// stopped first (infinite wait). E_INVALIDARG for a null owner or proc.
HRESULT StartWorkerThread(WorkerThread* record, void* owner, WorkerThreadProc proc, size_t stackSize);

// 0 no thread, 1 running, 2 stop requested. A thread found ended is
// forgotten here (its handles closed), which returns the record to 0; while
// another thread starts or stops the record, that one forgets it (its stop
// may still wait on the handle).
int32_t WorkerThreadState(WorkerThread* record);

// Signals the wake event; reports the thread handle when asked. False when
// there is no thread.
bool WakeWorkerThread(WorkerThread* record, HANDLE* threadHandle);

// Clears the run flag, wakes the thread and waits up to timeoutMs (INFINITE
// for no limit), pumping the caller's messages when bPumpMessages is set.
// Waits first for a start or stop that another thread has in progress,
// within the same limit: the whole call keeps to it. S_OK when the thread
// this stop found running ended, S_FALSE when there was none (or it had
// ended before the stop came), and HRESULT_FROM_WIN32(ERROR_TIMEOUT)
// when it still runs or the limit ran out before the other start or stop
// ended (the record is then left as it was). bTerminate is
// accepted for the callers that ask for it, but a thread is never killed:
// it could hold locks or heap state that nothing would release.
HRESULT StopThread(WorkerThread* record, DWORD timeoutMs, bool bTerminate, bool bPumpMessages);

// Waits for a handle while handling the calling thread's messages: S_OK when
// it is signalled, S_FALSE on time-out or (with bRepostQuit) on a quit
// message, which is posted again so the thread's own loop sees it.
HRESULT WaitWithMessagePump(HANDLE handle, DWORD timeoutMs, bool bRepostQuit);

// The HRESULT of the last error, E_FAIL when there is none.
HRESULT HResultOfLastError();
