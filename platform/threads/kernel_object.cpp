#include "platform/threads/kernel_object.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unordered_set>

#include "platform/base/last_error.h"
#include "platform/sync/sleep.h"
#include "platform/threads/wait.h"

namespace kernel {
namespace {

struct State {
  ObjectLock lock;
  std::unordered_set<Object*> handles;
  Waiter* freeWaiters = nullptr;
};

// Never destroyed: threads may still wait while the process exits.
State& Shared() {
  static State* state = new State;
  return *state;
}

std::atomic<uint64_t> g_wakes{0};

// The wake-ups queued while the lock is held, delivered by its unlock.
// Guarded by the lock itself (no thread-local storage: the modules keep
// theirs small).
struct PendingWakes {
  static constexpr int kCapacity = 32;
  Waiter* waiters[kCapacity];
  int count = 0;
};
PendingWakes g_pending;

void FutexWake(Waiter* waiter) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&waiter->word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// A wait that is about to be satisfied (a worker's next job, the last slice
// of a pool) is cheaper to watch for a moment than to sleep and be woken.
constexpr auto kSpin = std::chrono::microseconds(20);

// Waits while the word is 0, until the deadline (none: forever): a short
// watch first, then asleep in the kernel.
void FutexWait(Waiter* waiter, std::optional<Clock::time_point> deadline) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point spinEnd = deadline && *deadline < start + kSpin ? *deadline : start + kSpin;
  for (int i = 1;; ++i) {
    if (waiter->word.load(std::memory_order_acquire) != 0) return;
    _mm_pause();
    if (i % 64 == 0 && Clock::now() >= spinEnd) break;
  }
  uint32_t expected = 0;
  if (!waiter->word.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) return;
  timespec until{};
  if (deadline) {
    // The steady clock is CLOCK_MONOTONIC; a bitset wait takes it absolute.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count();
    until.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    until.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  }
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&waiter->word), FUTEX_WAIT_BITSET_PRIVATE, 2u,
            deadline ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
}

// A record for one wait; the lock must be held.
Waiter* TakeWaiter() {
  State& s = Shared();
  Waiter* waiter = s.freeWaiters;
  if (waiter)
    s.freeWaiters = waiter->nextFree;
  else
    waiter = new Waiter;
  waiter->nextFree = nullptr;
  waiter->word.store(0, std::memory_order_relaxed);
  return waiter;
}

void ReturnWaiter(Waiter* waiter) {
  State& s = Shared();
  waiter->nextFree = s.freeWaiters;
  s.freeWaiters = waiter;
}

}  // namespace

void WaitList::Remove(Waiter* waiter) {
  auto it = std::find(m_waiters.begin(), m_waiters.end(), waiter);
  if (it != m_waiters.end()) m_waiters.erase(it);
}

void WaitList::WakeAll() {
  for (Waiter* waiter : m_waiters) {
    // Already woken and not yet run: one wake-up is enough. A waiter still
    // watching its word sees the change by itself.
    const uint32_t was = waiter->word.exchange(1, std::memory_order_acq_rel);
    if (was == 1) continue;
    g_wakes.fetch_add(1, std::memory_order_relaxed);
    if (was == 0) continue;
    if (g_pending.count < PendingWakes::kCapacity)
      g_pending.waiters[g_pending.count++] = waiter;
    else
      FutexWake(waiter);
  }
}

void ObjectLock::unlock() {
  // Taken out before the unlock: the records stay valid (never freed), and
  // a late wake-up only makes a later waiter re-check.
  Waiter* wake[PendingWakes::kCapacity];
  const int n = g_pending.count;
  for (int i = 0; i < n; ++i) wake[i] = g_pending.waiters[i];
  g_pending.count = 0;
  m_mutex.unlock();
  for (int i = 0; i < n; ++i) FutexWake(wake[i]);
}

ObjectLock& Lock() { return Shared().lock; }

void Notify(Object* object) { object->Waiters().WakeAll(); }

void WaitOn(UniqueLock& lock, WaitList& list, std::optional<Clock::time_point> deadline) {
  Waiter* waiter = TakeWaiter();
  list.Add(waiter);
  lock.unlock();
  FutexWait(waiter, deadline);
  lock.lock();
  list.Remove(waiter);
  ReturnWaiter(waiter);
}

HANDLE Register(Object* object) {
  Guard guard(Lock());
  Shared().handles.insert(object);
  return object;
}

Object* Find(HANDLE handle) {
  auto* object = static_cast<Object*>(handle);
  return Shared().handles.count(object) ? object : nullptr;
}

void Unregister(Object* object) { Shared().handles.erase(object); }

void AddRef(Object* object) { ++object->refs; }

void Release(Object* object) {
  if (--object->refs == 0) delete object;
}

uint64_t WakeCount() { return g_wakes.load(); }

size_t WaiterCount(HANDLE handle) {
  Guard guard(Lock());
  Object* object = Find(handle);
  return object ? object->Waiters().Size() : 0;
}

DWORD WaitObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs,
                  const std::function<bool()>& extraReady, WaitList* extraList) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles) || (count == 0 && !extraReady)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  UniqueLock lock(Lock());
  Object* objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = Find(handles[i]);
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  uint64_t releases[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) releases[i] = objects[i]->ReleaseCount();

  // One check before anything is registered: most waits of a busy pool find
  // their objects signalled already.
  Waiter* waiter = nullptr;
  std::optional<Clock::time_point> deadline;
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    const Clock::time_point now = Clock::now();
    bool done = false;
    if (waitAll && count > 0) {
      bool all = true;
      for (DWORD i = 0; i < count; ++i) all = objects[i]->IsSignalled(now) && all;
      if (all) {
        for (DWORD i = 0; i < count; ++i) objects[i]->Consume();
        result = WAIT_OBJECT_0;
        done = true;
      }
    } else {
      for (DWORD i = 0; i < count && !done; ++i) {
        if (objects[i]->IsSignalled(now)) {
          objects[i]->Consume();
          result = WAIT_OBJECT_0 + i;
          done = true;
        } else if (objects[i]->ReleaseCount() != releases[i]) {
          result = WAIT_OBJECT_0 + i;
          done = true;
        }
      }
    }
    if (!done && extraReady && extraReady()) {
      result = WAIT_OBJECT_0 + count;
      done = true;
    }
    // The time limit runs from the first pass that found nothing: the one before the waiter is registered.
    if (!done && !waiter && timeoutMs != INFINITE) deadline = now + std::chrono::milliseconds(timeoutMs);
    if (!done && deadline && now >= *deadline) {
      result = WAIT_TIMEOUT;
      done = true;
    }
    if (done) break;
    if (!waiter) {
      // Registered once for the whole wait; the wait keeps its objects
      // alive even when another thread closes them.
      waiter = TakeWaiter();
      for (DWORD i = 0; i < count; ++i) {
        AddRef(objects[i]);
        objects[i]->Waiters().Add(waiter);
      }
      if (extraList) extraList->Add(waiter);
    }
    std::optional<Clock::time_point> wake = deadline;
    for (DWORD i = 0; i < count; ++i) {
      if (auto due = objects[i]->NextDue(); due && (!wake || *due < *wake)) wake = due;
    }
    // Cleared under the lock before sleeping: a change from here on sets it.
    waiter->word.store(0, std::memory_order_relaxed);
    lock.unlock();
    FutexWait(waiter, wake);
    lock.lock();
  }
  if (waiter) {
    if (extraList) extraList->Remove(waiter);
    for (DWORD i = 0; i < count; ++i) {
      objects[i]->Waiters().Remove(waiter);
      Release(objects[i]);
    }
    ReturnWaiter(waiter);
  }
  return result;
}

}  // namespace kernel

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  return kernel::WaitObjects(1, &handle, false, timeoutMs, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
  if (count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return kernel::WaitObjects(count, handles, waitAll != FALSE, timeoutMs, nullptr);
}

BOOL CloseHandle(HANDLE handle) {
  kernel::Guard guard(kernel::Lock());
  kernel::Object* object = kernel::Find(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The handle goes now; the object goes with its last reference.
  kernel::Unregister(object);
  kernel::Release(object);
  return TRUE;
}
