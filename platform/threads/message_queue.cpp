/*
 * Keeps one queue per thread id in a map that is read and changed under the kernel lock. Posting
 * appends to the target's queue and notifies its wait list, and the owner's get then searches the
 * queue again under the same lock. The quit request is a flag beside the messages, turned into a
 * WM_QUIT only when no queued message passes the filters. Dispatching touches no queue: it calls
 * the installed function through an atomic pointer.
 */
#include "platform/threads/message_queue.h"

#include <atomic>
#include <deque>
#include <memory>
#include <unordered_map>

#include "platform/base/last_error.h"
#include "platform/threads/kernel_object.h"
#include "platform/threads/performance_counter.h"
#include "platform/threads/thread.h"
#include "platform/threads/thread_queue_registry.h"

namespace {

struct Queue {
  std::deque<MSG> messages;
  bool quit = false;
  int quitCode = 0;
  // The owner's waits for input (message and message-pumping waits).
  kernel::WaitList waiters;
};

// Guarded by the kernel lock, like the objects, so that a message wait sees
// handles and queue in one state.
std::unordered_map<DWORD, std::shared_ptr<Queue>>& Queues() {
  // Never deleted, so threads still running while the process destroys its statics can go on using
  // the map.
  static auto* queues = new std::unordered_map<DWORD, std::shared_ptr<Queue>>;
  return *queues;
}

std::atomic<WindowMessageDispatcher> g_dispatcher{nullptr};

// The calling thread's queue, created on first use; the lock must be held.
Queue& OwnQueue() {
  auto& slot = Queues()[GetCurrentThreadId()];
  if (!slot) slot = std::make_shared<Queue>();
  return *slot;
}

// Both tests must hold. A non-null hwnd also shuts out thread messages, whose hwnd is null. Range
// 0x0400 to 0x0400 passes WM_USER alone, while 1 to 0 passes nothing.
bool Passes(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd && msg.hwnd != hwnd) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// No window test here: a quit request belongs to the thread. With the range 0x0400 to 0x7FFF,
// WM_QUIT (0x0012) falls outside and the request stays pending.
bool QuitPasses(UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
}

// Finds a message for the calling thread; the lock must be held.
bool TakeMessage(Queue& queue, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
  // Searched from the oldest entry, so messages that pass the same filter come out in posting
  // order. The erase invalidates the iterator, which is why the loop is left right after it.
  for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
    if (!Passes(*it, hwnd, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove) queue.messages.erase(it);
    return true;
  }
  // Reached when no queued message passes the filters, so a narrow filter can bring out the quit
  // while messages it rejects are still queued.
  if (queue.quit && QuitPasses(filterMin, filterMax)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(queue.quitCode)), 0, GetTickCount(), {0, 0}};
    // A peek without removal leaves the flag set and finds the same quit again next time.
    if (remove) queue.quit = false;
    return true;
  }
  return false;
}

}  // namespace

namespace thread_queues {

void Create(DWORD threadId) {
  kernel::Guard guard(kernel::Lock());
  auto& slot = Queues()[threadId];
  if (!slot) slot = std::make_shared<Queue>();
}

void Remove(DWORD threadId) {
  kernel::Guard guard(kernel::Lock());
  Queues().erase(threadId);
}

}  // namespace thread_queues

BOOL PostQueueMessage(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD now = GetTickCount();
  const bool self = threadId == GetCurrentThreadId();
  kernel::Guard guard(kernel::Lock());
  // Posting is a queue call of the poster too: its own queue comes into being.
  if (self) OwnQueue();
  auto it = Queues().find(threadId);
  if (it == Queues().end()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  it->second->messages.push_back(MSG{hwnd, message, wParam, lParam, now, {0, 0}});
  kernel::Notify(it->second->waiters);
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostQueueMessage(threadId, nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  kernel::Guard guard(kernel::Lock());
  Queue& queue = OwnQueue();
  // A flag holds one request: two calls before the quit is retrieved give a single WM_QUIT with
  // the later exit code.
  queue.quit = true;
  queue.quitCode = exitCode;
  kernel::Notify(queue.waiters);
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kernel::Guard guard(kernel::Lock());
  return TakeMessage(OwnQueue(), msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  kernel::UniqueLock lock(kernel::Lock());
  for (;;) {
    Queue& queue = OwnQueue();
    // The lock is held from this search up to the wait. A wake only says that something arrived,
    // perhaps a message the filters reject, so the loop searches again. A WM_QUIT posted as an
    // ordinary message also gives FALSE.
    if (TakeMessage(queue, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    kernel::WaitOn(lock, queue.waiters, std::nullopt);
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  // Loaded once, so the null test and the call use the same pointer even if another is installed
  // meanwhile.
  WindowMessageDispatcher dispatcher = g_dispatcher.load();
  return dispatcher ? dispatcher(msg) : 0;
}

void SetWindowMessageDispatcher(WindowMessageDispatcher dispatcher) { g_dispatcher.store(dispatcher); }

// The mask is only compared with 0; its bits select nothing. With 0 the queue is left out and this
// is a plain wait on the handles. Input that ends the wait is not removed, so a caller that does
// not retrieve it finds the next wait ending at once.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
  const DWORD self = GetCurrentThreadId();
  std::shared_ptr<Queue> queue;
  {
    kernel::Guard guard(kernel::Lock());
    auto& slot = Queues()[self];
    if (!slot) slot = std::make_shared<Queue>();
    queue = slot;
  }
  // The wait holds the queue: it is the caller's own, so it stays in place.
  return kernel::WaitObjects(
      count, handles, waitAll != FALSE, timeoutMs,
      [&queue, wakeMask] { return wakeMask != 0 && (!queue->messages.empty() || queue->quit); },
      wakeMask != 0 ? &queue->waiters : nullptr);
}
