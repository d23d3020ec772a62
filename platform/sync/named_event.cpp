#include "platform/sync/named_event.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/sync/shared_names.h"
#include "platform/threads/kernel_object.h"

namespace {

constexpr size_t kMapBytes = 4096;

long Futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout) {
  return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr, 0);
}

// The mapping outlives the handle until its watcher has gone.
struct Mapping {
  std::atomic<uint32_t>* word = nullptr;  // 0 reset, 1 signalled
  std::atomic<bool> stop{false};
  // The local object whose waiters the watcher wakes; under the object lock.
  kernel::Object* owner = nullptr;
  ~Mapping() {
    if (word) ::munmap(word, kMapBytes);
  }
  void Wake() { Futex(word, FUTEX_WAKE, INT_MAX, nullptr); }
};

class NamedEvent : public kernel::Object {
 public:
  explicit NamedEvent(std::shared_ptr<Mapping> mapping) : m_mapping(std::move(mapping)) {}
  ~NamedEvent() override {
    // Runs under the object lock: the watcher is told to go, never joined.
    m_mapping->owner = nullptr;
    m_mapping->stop = true;
    m_mapping->Wake();
  }
  bool IsSignalled(kernel::Clock::time_point) override { return m_mapping->word->load() != 0; }
  // Called with the object lock held.
  void Set(bool signalled) {
    m_mapping->word->store(signalled ? 1u : 0u);
    if (signalled) {
      m_mapping->Wake();
      kernel::Notify(this);
    }
  }

 private:
  std::shared_ptr<Mapping> m_mapping;
};

// Waits for the word to change from the value the handle began with (any
// process) and wakes the local waits. That value is read before this thread
// exists, so a change made before it runs is a change all the same.
void Watch(std::shared_ptr<Mapping> mapping, uint32_t seen) {
  while (!mapping->stop) {
    const timespec step{0, 200'000'000};  // a backstop; wakes come by futex
    Futex(mapping->word, FUTEX_WAIT, seen, &step);
    const uint32_t now = mapping->word->load();
    if (now != seen) {
      seen = now;
      kernel::Guard guard(kernel::Lock());
      if (mapping->owner) kernel::Notify(mapping->owner);
    }
  }
}

std::string ObjectName(LPCWSTR name) {
  std::string n = "/" + SharedObjectName(name);
  for (char& c : n)
    if (c == '/' && &c != &n[0]) c = '-';
  return n + "-event";
}

}  // namespace

std::string NamedEventObjectName(LPCWSTR name) { return ObjectName(name); }

HANDLE CreateNamedEventObject(bool manualReset, bool initialState, LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!manualReset) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const std::string object = ObjectName(name);
  bool created = true;
  int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat st {};
  // Another user's object under our name is never trusted.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Both sides size it: an opener may come before the creator has.
  if (st.st_size < static_cast<off_t>(kMapBytes) && ::ftruncate(fd, kMapBytes) != 0) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* map = ::mmap(nullptr, kMapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto mapping = std::make_shared<Mapping>();
  mapping->word = static_cast<std::atomic<uint32_t>*>(map);
  if (created && initialState) mapping->word->store(1);
  auto* event = new NamedEvent(mapping);
  mapping->owner = event;
  const uint32_t seen = mapping->word->load();
  HANDLE handle = kernel::Register(event);
  std::thread(Watch, mapping, seen).detach();
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

bool SetNamedEventState(HANDLE handle, bool signalled) {
  NamedEvent* event = kernel::FindAs<NamedEvent>(handle);
  if (!event) return false;
  event->Set(signalled);
  return true;
}

BOOL RemoveNamedEvent(LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::shm_unlink(ObjectName(name).c_str()) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
