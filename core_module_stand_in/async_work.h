#pragma once
// Asynchronous work of the core module: picture writes a caller asked for
// ("_async_call_") run one after another on a worker thread of the module
// copy, which runs while items wait and ends when none is left. Each
// picture buffer counts the work still to be done on it, so every frame
// that shares the picture can wait.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"

namespace zt_core_module {

class AsyncWork {
 public:
  // One more item pending on this picture.
  void Begin();
  // An item ended with hr; the last result is kept for the waiters.
  void End(HRESULT hr);
  // An item that was never queued: pending again as before, result unchanged.
  void Drop();
  // Until nothing is pending (at once on the worker itself, whose queue
  // cannot move while it waits); the result of the last item, S_OK before any.
  HRESULT Wait();

 private:
  std::mutex m_lock;
  std::condition_variable m_done;
  int32_t m_pending = 0;
  HRESULT m_result = S_OK;
};

// Queues work for the worker and counts it pending on state until the
// worker has run it. Throws when it cannot be queued (then nothing is).
void PostAsyncWork(std::shared_ptr<AsyncWork> state, std::function<HRESULT()> work);
// The calling thread is the module copy's worker.
bool OnAsyncWorker();

// A BSTR copy for a queued item to own: of a BSTR (its length from its
// prefix; null stays null), or of zero-terminated text when fromText.
// Throws std::bad_alloc.
ScopedBstr HeldCopy(const OLECHAR* text, bool fromText = false);

}  // namespace zt_core_module
