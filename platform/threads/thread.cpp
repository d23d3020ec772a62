/*
 * Runs each created thread on a detached pthread, with a Thread object shared between the handle
 * and the running thread. ThreadMain waits until the suspend count is 0, runs the procedure,
 * removes the thread's message queue and then publishes the result under the kernel lock. The
 * calls that take a handle look the object up under that same lock, so they see the exit code and
 * the finished flag change together.
 */
#include "platform/threads/thread.h"

#include <pthread.h>

#include <atomic>

#include "platform/base/last_error.h"
#include "platform/threads/kernel_object.h"
#include "platform/threads/thread_queue_registry.h"

namespace {

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId() {
  // Ids are never 0 (0 means "no thread" to callers).
  DWORD id;
  // After 4,294,967,295 the counter wraps and yields 0 once; the loop skips it and takes 1.
  do {
    id = g_nextThreadId.fetch_add(1);
  } while (id == 0);
  return id;
}

class Thread : public kernel::Object {
 public:
  Thread(LPTHREAD_START_ROUTINE start, void* parameter, DWORD suspendCount)
      : start(start), parameter(parameter), id(NewThreadId()), suspendCount(suspendCount) {}
  // Never goes back to false, so every later wait on an ended thread succeeds too.
  bool IsSignalled(kernel::Clock::time_point) override { return finished; }

  LPTHREAD_START_ROUTINE start;
  void* parameter;
  DWORD id;
  DWORD suspendCount;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
};

void* ThreadMain(void* arg) {
  auto* thread = static_cast<Thread*>(arg);
  // Set before the procedure runs, so GetCurrentThreadId gives the id the queue was created under
  // instead of drawing a new one.
  t_threadId = thread->id;
  {
    kernel::UniqueLock lock(kernel::Lock());
    while (thread->suspendCount > 0) kernel::WaitOn(lock, thread->Waiters(), std::nullopt);
  }
  const DWORD code = thread->start(thread->parameter);
  // Goes before the thread is signalled: whoever has waited for its end finds posts to it refused.
  // Remove takes the kernel lock itself, hence its place ahead of the guard.
  thread_queues::Remove(thread->id);
  kernel::Guard guard(kernel::Lock());
  thread->exitCode = code;
  thread->finished = true;
  kernel::Notify(thread);
  kernel::Release(thread);
  return nullptr;
}

Thread* FindThread(HANDLE handle) {
  Thread* thread = kernel::FindAs<Thread>(handle);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

}  // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, size_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* thread = new Thread(start, parameter, (creationFlags & CREATE_SUSPENDED) ? 1 : 0);
  // The running thread holds its own reference besides the handle's.
  thread->refs = 2;
  // The queue exists before the thread runs, so messages posted right after
  // the start are not lost.
  thread_queues::Create(thread->id);
  HANDLE handle = kernel::Register(thread);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
  // pthread_attr_setstacksize rejects a size below the minimum, so small requests are raised to
  // it.
  if (stackSize) pthread_attr_setstacksize(&attr, stackSize < minimum ? minimum : stackSize);
  pthread_t native;
  const int error = pthread_create(&native, &attr, ThreadMain, thread);
  pthread_attr_destroy(&attr);
  if (error) {
    thread_queues::Remove(thread->id);
    kernel::Guard guard(kernel::Lock());
    kernel::Unregister(thread);
    // No thread runs to give up the second reference, so the count is cut to 1 and the one Release
    // covers both.
    thread->refs = 1;
    kernel::Release(thread);
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The thread may already be running, or have ended, before the id is stored here; the handle's
  // reference keeps the object readable.
  if (threadId) *threadId = thread->id;
  return handle;
}

DWORD ResumeThread(HANDLE handle) {
  kernel::Guard guard(kernel::Lock());
  Thread* thread = FindThread(handle);
  if (!thread) return static_cast<DWORD>(-1);
  const DWORD previous = thread->suspendCount;
  // Only the step from 1 to 0 opens the gate. A further call returns 0 and changes nothing.
  if (previous > 0 && --thread->suspendCount == 0) kernel::Notify(thread);
  return previous;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kernel::Guard guard(kernel::Lock());
  Thread* thread = FindThread(handle);
  if (!thread) return FALSE;
  *exitCode = thread->exitCode;
  return TRUE;
}

DWORD GetThreadId(HANDLE handle) {
  kernel::Guard guard(kernel::Lock());
  Thread* thread = FindThread(handle);
  return thread ? thread->id : 0;
}

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = NewThreadId();
  return t_threadId;
}
