#include "core_module_stand_in/async_work.h"

#include <list>
#include <new>
#include <thread>
#include <utility>

#include "platform/base/hr_exception.h"
#include "platform/com/bstr.h"

namespace zt_core_module {
namespace {

thread_local bool t_onWorker = false;

struct Item {
  std::shared_ptr<AsyncWork> state;
  std::function<HRESULT()> work;
};

// One thread per module copy while items wait: started by an item posted
// when none runs, it ends when the queue is empty, so a host that has
// released everything and waited for what it asked is left no thread of
// this copy. Each thread is detached, so none is left unjoined whatever way
// the process ends; the module's code and the worker's state stay in place
// until it has left them:
// - the worker's state is never destroyed;
// - each worker thread makes a thread-local mark whose destructor is the
//   last code of the module the thread runs; the C library keeps the shared
//   object loaded until such destructors have run;
// - when the module copy is unloaded or the process ends, its statics wait
//   until every worker thread has passed its mark, as a join would.
class Worker {
 public:
  void Post(Item item) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_running) {
      // The thread before may still be on its way out; it is counted until it has left.
      std::thread([this] { Run(); }).detach();
      ++m_threads;
      m_running = true;
    }
    // Should this throw, the new thread finds the queue empty and ends.
    m_queue.push_back(std::move(item));
  }

  // A worker thread has run its last code of the module but this.
  void ThreadLeft() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      --m_threads;
    }
    m_left.notify_all();
  }

  // Until no worker thread is left but the caller, when it is one.
  void WaitForThreads() {
    const int32_t self = t_onWorker ? 1 : 0;
    std::unique_lock<std::mutex> guard(m_lock);
    m_left.wait(guard, [this, self] { return m_threads <= self; });
  }

 private:
  void Run();

  std::mutex m_lock;
  std::condition_variable m_left;
  std::list<Item> m_queue;  // nothing on the heap while empty
  int32_t m_threads = 0;
  bool m_running = false;
};

struct WorkerThreadMark {
  Worker* worker = nullptr;
  ~WorkerThreadMark() {
    if (worker) worker->ThreadLeft();
  }
};
thread_local WorkerThreadMark t_mark;

void Worker::Run() {
  t_onWorker = true;
  t_mark.worker = this;
  std::unique_lock<std::mutex> guard(m_lock);
  while (!m_queue.empty()) {
    Item item = std::move(m_queue.front());
    m_queue.pop_front();
    guard.unlock();
    const HRESULT hr = HResultBarrier([&] { return item.work(); });
    // The work's references (frames, the caller) go before the waiters hear of it.
    item.work = nullptr;
    item.state->End(hr);
    item.state.reset();
    guard.lock();
  }
  m_running = false;
}

Worker& TheWorker() {
  // Never destroyed, since a worker thread may still be leaving it; made in
  // the module's own storage, so that with its queue empty nothing of it is
  // left behind when the module is unloaded.
  alignas(Worker) static unsigned char storage[sizeof(Worker)];
  static Worker* const worker = new (storage) Worker;
  // Destroyed when the module copy goes (before what was made before it):
  // the work still queued runs first and its threads leave.
  static const struct ThreadsLeft {
    ~ThreadsLeft() { worker->WaitForThreads(); }
  } threadsLeft;
  return *worker;
}

}  // namespace

void AsyncWork::Begin() {
  std::lock_guard<std::mutex> guard(m_lock);
  ++m_pending;
}

void AsyncWork::End(HRESULT hr) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    --m_pending;
    m_result = hr;
  }
  m_done.notify_all();
}

void AsyncWork::Drop() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    --m_pending;
  }
  m_done.notify_all();
}

HRESULT AsyncWork::Wait() {
  std::unique_lock<std::mutex> guard(m_lock);
  if (!t_onWorker) m_done.wait(guard, [this] { return m_pending == 0; });
  return m_result;
}

void PostAsyncWork(std::shared_ptr<AsyncWork> state, std::function<HRESULT()> work) {
  state->Begin();
  try {
    TheWorker().Post(Item{state, std::move(work)});
  } catch (...) {
    state->Drop();
    throw;
  }
}

bool OnAsyncWorker() { return t_onWorker; }

ScopedBstr HeldCopy(const OLECHAR* text, bool fromText) {
  if (!text) return ScopedBstr();
  ScopedBstr copy(fromText ? SysAllocString(text) : SysAllocStringLen(text, SysStringLen(const_cast<BSTR>(text))));
  if (!copy) throw std::bad_alloc();
  return copy;
}

}  // namespace zt_core_module
