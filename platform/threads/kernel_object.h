#pragma once
// The object model behind every waitable handle. One process-wide lock guards
// the state of all objects and message queues, and one condition variable
// wakes every waiter when any of them changes, so a wait over several objects
// (or objects and a message queue) sees one consistent state.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/base/types.h"

namespace kernel {

using Clock = std::chrono::steady_clock;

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

  int refs = 1;
};

std::mutex& Lock();
// Wakes every waiter; call after changing any object or queue state.
void NotifyAll();
// Waits on the condition with the lock held until the deadline (none: forever).
void WaitUntil(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline);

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
// ends the wait with WAIT_OBJECT_0 + count.
DWORD WaitObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs,
                  const std::function<bool()>& extraReady);

}  // namespace kernel
