#include "platform/threads/kernel_object.h"

#include <unordered_set>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/sync/sleep.h"
#include "platform/threads/wait.h"

namespace kernel {
namespace {

struct State {
  std::mutex lock;
  std::condition_variable changed;
  std::unordered_set<Object*> handles;
};

// Never destroyed: threads may still wait while the process exits.
State& Shared() {
  static State* state = new State;
  return *state;
}

}  // namespace

std::mutex& Lock() { return Shared().lock; }

void NotifyAll() { Shared().changed.notify_all(); }

void WaitUntil(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline) {
  // Far deadlines are waited for in steps of an hour; callers re-check.
  const Clock::time_point step = Clock::now() + std::chrono::hours(1);
  if (deadline && *deadline < step)
    Shared().changed.wait_until(lock, *deadline);
  else if (deadline)
    Shared().changed.wait_until(lock, step);
  else
    Shared().changed.wait(lock);
}

HANDLE Register(Object* object) {
  std::lock_guard<std::mutex> guard(Lock());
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

DWORD WaitObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs,
                  const std::function<bool()>& extraReady) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles) || (count == 0 && !extraReady)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lock(Lock());
  std::vector<Object*> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    Object* object = Find(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(object);
  }
  // The wait keeps its objects alive even when another thread closes them.
  for (Object* object : objects) AddRef(object);
  struct Releaser {
    std::vector<Object*>& objects;
    ~Releaser() {
      for (Object* object : objects) Release(object);
    }
  } releaser{objects};

  std::vector<uint64_t> releases;
  releases.reserve(count);
  for (Object* object : objects) releases.push_back(object->ReleaseCount());
  std::optional<Clock::time_point> deadline;
  if (timeoutMs != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (waitAll && count > 0) {
      bool all = true;
      for (Object* object : objects) all = object->IsSignalled(now) && all;
      if (all) {
        for (Object* object : objects) object->Consume();
        return WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->IsSignalled(now)) {
          objects[i]->Consume();
          return WAIT_OBJECT_0 + i;
        }
        if (objects[i]->ReleaseCount() != releases[i]) return WAIT_OBJECT_0 + i;
      }
    }
    if (extraReady && extraReady()) return WAIT_OBJECT_0 + count;
    if (deadline && now >= *deadline) return WAIT_TIMEOUT;
    std::optional<Clock::time_point> wake = deadline;
    for (Object* object : objects) {
      if (auto due = object->NextDue(); due && (!wake || *due < *wake)) wake = due;
    }
    WaitUntil(lock, wake);
  }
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
  std::lock_guard<std::mutex> guard(kernel::Lock());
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
