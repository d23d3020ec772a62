#include "core_module_stand_in/async_work.h"

#include <deque>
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
// this copy. The copy's statics join the last one.
class Worker {
 public:
  ~Worker() {
    std::thread thread;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      thread = std::move(m_thread);
    }
    if (thread.joinable()) thread.join();
  }

  void Post(Item item) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_running) {
      // The thread before has left its loop under this lock: only its return is left.
      if (m_thread.joinable()) m_thread.join();
      m_thread = std::thread([this] { Run(); });
      m_running = true;
    }
    // Should this throw, the new thread finds the queue empty and ends.
    m_queue.push_back(std::move(item));
  }

 private:
  void Run() {
    t_onWorker = true;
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

  std::mutex m_lock;
  std::deque<Item> m_queue;
  std::thread m_thread;
  bool m_running = false;
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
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
