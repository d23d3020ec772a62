#pragma once
// The object model behind every waitable handle. One process-wide lock guards
// the state of all objects and message queues, so a wait over several objects
// (or objects and a message queue) sees one consistent state and a wait-all
// takes its objects in one step. Each waiting thread has a wait record of its
// own, registered on every object it waits for: a change wakes only the
// threads waiting on that object, and the wake-ups are delivered once the
// lock is released, so a woken thread does not run into its waker's lock.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/types.h"

namespace kernel {

using Clock = std::chrono::steady_clock;

// One waiting thread. Records are pooled and never freed, so a wake-up that
// arrives after its wait ended only costs the record's next user a re-check.
struct Waiter {
  // 0 waiting (or about to), 1 woken since the last check, 2 asleep in the
  // kernel: only a sleeper needs the wake-up call.
  std::atomic<uint32_t> word{0};
  Waiter* nextFree = nullptr;
};

// The threads waiting on one object or queue; guarded by the lock.
class WaitList {
 public:
  void Add(Waiter* waiter) { m_waiters.push_back(waiter); }
  void Remove(Waiter* waiter);
  size_t Size() const { return m_waiters.size(); }
  // Wakes every registered waiter (each at most once until it re-checks).
  void WakeAll();

 private:
  std::vector<Waiter*> m_waiters;
};

// The lock of the object model (BasicLockable). Unlocking delivers the
// wake-ups queued while it was held.
class ObjectLock {
 public:
  void lock() { m_mutex.lock(); }
  void unlock();

 private:
  std::mutex m_mutex;
};

class Object {
 public:
  virtual ~Object() = default;
  // Called with the lock held; may move time-driven state forward.
  virtual bool IsSignalled(Clock::time_point now) = 0;
  // Called with the lock held after a wait was satisfied by this object.
  virtual void Consume() {}
  // The moment the object signals by itself (an armed timer), if any.
  virtual std::optional<Clock::time_point> NextDue() const { return std::nullopt; }
  // Counts the signals that release every thread waiting at that moment (a
  // manual-reset event being set): such a waiter is released even when the
  // object is reset again before it runs.
  virtual uint64_t ReleaseCount() const { return 0; }
  // The list its waiters register on: an object that signals with another
  // one (a child's thread handle with its process) shares that one's list.
  virtual WaitList& Waiters() { return m_waiters; }

  int refs = 1;

 private:
  WaitList m_waiters;
};

ObjectLock& Lock();
using Guard = std::lock_guard<ObjectLock>;
using UniqueLock = std::unique_lock<ObjectLock>;

// Wakes the threads waiting on an object (or queue); call with the lock held
// after changing its state in a way that may end or shorten a wait.
void Notify(Object* object);
inline void Notify(WaitList& list) { list.WakeAll(); }

// Waits with the lock held, registered on one list, until woken or until
// the deadline (none: forever); callers re-check their condition.
void WaitOn(UniqueLock& lock, WaitList& list, std::optional<Clock::time_point> deadline);

// Registers a new object (with one reference) and returns its handle.
HANDLE Register(Object* object);
// The object of a registered handle, or null; the lock must be held.
Object* Find(HANDLE handle);
// Forgets a handle (CloseHandle); the lock must be held.
void Unregister(Object* object);
// Same as Find, checked for a type.
template <class T>
T* FindAs(HANDLE handle) {
  return dynamic_cast<T*>(Find(handle));
}
// Reference counting under the lock; the last release deletes.
void AddRef(Object* object);
void Release(Object* object);

// The shared wait of WaitForMultipleObjects and MsgWaitForMultipleObjects.
// extraReady (checked with the lock held) reports an extra condition that
// ends the wait with WAIT_OBJECT_0 + count; extraList is where the changes
// of that condition are notified.
DWORD WaitObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs,
                  const std::function<bool()>& extraReady, WaitList* extraList = nullptr);

// For tests: the wake-ups delivered to waiting threads so far, and the
// threads now waiting on a handle's object (0 for an unknown handle).
uint64_t WakeCount();
size_t WaiterCount(HANDLE handle);

}  // namespace kernel
