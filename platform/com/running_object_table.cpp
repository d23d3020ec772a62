/*
 * Lets processes of one user reach each other's objects by name through Unix sockets. Register
 * binds a listener to the address made from the moniker's text and starts an acceptor thread,
 * which hands every admitted connection to a detached thread running the marshal's serve.
 * GetObject connects to the same address and lets the marshal's proxy build the local object.
 * Revoke wakes and joins the acceptor before it releases what that thread uses. The marshal is
 * loaded anew for each connection and lookup.
 */
#include "platform/com/running_object_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/com/object_base.h"
#include "platform/sync/shared_names.h"

namespace {

// Held as a bare pointer and not owned, so the installed struct must outlive every connection and
// lookup.
std::atomic<const RunningObjectMarshal*> g_marshal{nullptr};
// Counts accept4 calls, failed ones and those of RefuseOne included. Relaxed order is enough
// because no other data depends on it.
std::atomic<uint64_t> g_acceptCalls{0};
std::atomic<int> g_handshakeMs{kRunningObjectHandshakeMs};

// The longest pause of an accept loop that keeps failing.
constexpr int kLongestAcceptPauseMs = 1000;

// The text does not change after construction, so it can be read without a lock.
class ItemMoniker : public ComObjectRoot, public IMoniker {
 public:
  using Interfaces = InterfaceMap<InterfaceAs<IMoniker, IID_IMoniker>>;
  static constexpr bool kHoldsModuleLock = false;

  explicit ItemMoniker(std::u16string text) : m_text(std::move(text)) {}
  HRESULT GetDisplayText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = SysAllocStringLen(m_text.data(), static_cast<UINT>(m_text.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  ~ItemMoniker() = default;

 private:
  std::u16string m_text;
};

// Copies by the BSTR's stored length, so a zero inside the text does not cut it short. A null BSTR
// reads as empty text.
HRESULT TextOf(IMoniker* moniker, std::u16string* text) {
  if (!moniker) return E_INVALIDARG;
  ScopedBstr b;
  const HRESULT hr = moniker->GetDisplayText(b.Put());
  if (FAILED(hr)) return hr;
  *text = b ? std::u16string(b.Get(), SysStringLen(b.Get())) : std::u16string();
  return S_OK;
}

// The length covers the family, the leading zero and the name: a name of 3 bytes gives 2 + 1 + 3 =
// 6. Passing the size of the whole struct would make the trailing zeros part of an abstract name,
// and both sides must produce the same bytes to meet.
sockaddr_un AddressOf(const std::string& address, socklen_t* length) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const size_t n = std::min(address.size(), sizeof a.sun_path - 1);
  std::memcpy(a.sun_path + 1, address.data(), n);  // sun_path[0] = 0: the abstract namespace
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
}

// Asks the kernel for the peer's credentials instead of relying on anything the peer sends. A
// failed query counts as another user.
bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// Created by Register and deleted by Revoke. The acceptor works on it through a raw pointer
// without a lock, so it must not be freed, nor its descriptors closed, before that thread is
// joined.
struct Registration {
  IUnknown* object = nullptr;
  int listener = -1;
  // An eventfd that Revoke writes to. The acceptor does not read it, so it stays readable and a
  // wake sent between two polls is not lost.
  int wake = -1;
  int spare = -1;  // a descriptor held back for refusing peers when the process has none left
  std::thread acceptor;
};

int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Out of descriptors: the spare one takes the first waiting peer only to
// close it, so that peer hears at once instead of waiting in the queue and
// the queue does not keep the listener readable. True when one was refused.
bool RefuseOne(Registration* r) {
  if (r->spare < 0) return false;
  ::close(r->spare);
  g_acceptCalls.fetch_add(1, std::memory_order_relaxed);
  const int fd = ::accept4(r->listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) ::close(fd);
  // The refused peer's descriptor is closed first, which frees a slot for the spare. If another
  // thread takes that slot, spare becomes -1 and Accept tries again after its next pause.
  r->spare = OpenSpare();
  return fd >= 0;
}

// Takes over the socket and the object reference that Accept added. It runs detached and may
// outlast Revoke, so that reference is what keeps the object alive. An installed serve closes the
// socket itself; without one it is closed here.
void Serve(IUnknown* object, int fd) {
  const RunningObjectMarshal* marshal = g_marshal.load();
  if (marshal && marshal->serve)
    marshal->serve(object, fd);
  else
    ::close(fd);
  object->Release();
}

// Serves the registration's connections until its wake event. A failed
// accept (out of descriptors, memory or threads) never spins: the waiting
// peer is refused when a spare descriptor allows it, else the loop pauses,
// longer each time, before it tries again.
void Accept(Registration* r) {
  int pauseMs = 0;
  for (;;) {
    if (pauseMs > 0) {
      // Only the wake event is watched during a pause: the listener is still readable and would
      // end the wait at once, turning the pause into a spin.
      pollfd wake{r->wake, POLLIN, 0};
      const int n = ::poll(&wake, 1, pauseMs);
      // A wake or a real poll error ends the thread; a time-out or an interrupted wait goes on to
      // another attempt.
      if (n > 0 || (n < 0 && errno != EINTR)) return;
      if (r->spare < 0) r->spare = OpenSpare();
    }
    pollfd fds[2] = {{r->listener, POLLIN, 0}, {r->wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listener, so a Revoke takes effect even while peers are queued.
    if (fds[1].revents) return;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    g_acceptCalls.fetch_add(1, std::memory_order_relaxed);
    const int fd = ::accept4(r->listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      // Interrupted, given up by the peer, or nothing waiting after all: none of these is a
      // shortage, so no pause is needed.
      if (error == EINTR || error == ECONNABORTED || error == EAGAIN) {
        pauseMs = 0;
        continue;
      }
      // A refusal shortens the queue, which is progress, so the loop goes on without pausing.
      if ((error == EMFILE || error == ENFILE) && RefuseOne(r)) {
        pauseMs = 0;
        continue;
      }
      // Accept failures in a row pause for 10, 20, 40 and so on up to 640 ms, then 1000 ms each
      // time; an accepted connection starts the series over.
      pauseMs = pauseMs ? std::min(pauseMs * 2, kLongestAcceptPauseMs) : 10;
      continue;
    }
    pauseMs = 0;
    if (!PeerIsThisUser(fd)) {
      ::close(fd);
      continue;
    }
    // Taken before the thread starts, because Serve releases it and may run after Revoke has
    // dropped the registration's own reference.
    r->object->AddRef();
    try {
      std::thread(Serve, r->object, fd).detach();
    } catch (const std::system_error&) {
      // No thread for it: the peer hears a closed connection.
      ::close(fd);
      // Serve did not run, so its duties of closing the socket and releasing the object fall to
      // this handler.
      r->object->Release();
      pauseMs = pauseMs ? std::min(pauseMs * 2, kLongestAcceptPauseMs) : 10;
    }
  }
}

// One table per process, never destroyed.
class Table : public ComObjectRoot, public IRunningObjectTable {
 public:
  using Interfaces = InterfaceMap<InterfaceAs<IRunningObjectTable, IID_IRunningObjectTable>>;

  // Binding the address is what claims the name: the kernel refuses a second bind with EADDRINUSE,
  // whichever process holds the first. The table keeps its own reference to the object until
  // Revoke.
  HRESULT Register(DWORD, IUnknown* object, IMoniker* name, DWORD* cookie) override {
    if (!object || !cookie) return E_INVALIDARG;
    *cookie = 0;
    std::u16string text;
    HRESULT hr = TextOf(name, &text);
    if (FAILED(hr)) return hr;
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(RunningObjectAddress(text), &length);
    auto* r = new (std::nothrow) Registration;
    if (!r) return E_OUTOFMEMORY;
    r->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    r->wake = ::eventfd(0, EFD_CLOEXEC);
    r->spare = OpenSpare();
    if (r->listener < 0 || r->wake < 0 || r->spare < 0 ||
        ::bind(r->listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(r->listener, 64) != 0) {
      hr = errno == EADDRINUSE ? HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) : E_FAIL;
      if (r->listener >= 0) ::close(r->listener);
      if (r->wake >= 0) ::close(r->wake);
      if (r->spare >= 0) ::close(r->spare);
      delete r;
      return hr;
    }
    // The socket is already listening, so a peer may be served as soon as the acceptor starts; the
    // object must be referenced and stored before that.
    object->AddRef();
    r->object = object;
    r->acceptor = std::thread(Accept, r);
    // Cookies count up from 1, so the 0 stored on entry stands for no registration.
    std::lock_guard<std::mutex> guard(m_lock);
    *cookie = ++m_lastCookie;
    m_registrations[*cookie] = r;
    return S_OK;
  }

  HRESULT Revoke(DWORD cookie) override {
    Registration* r = nullptr;
    {
      // Removing the entry under the lock makes this call the only owner of r; a second Revoke of
      // the same cookie gets E_INVALIDARG. The lock is dropped before the join, so other calls
      // need not wait for the thread to end.
      std::lock_guard<std::mutex> guard(m_lock);
      auto it = m_registrations.find(cookie);
      if (it == m_registrations.end()) return E_INVALIDARG;
      r = it->second;
      m_registrations.erase(it);
    }
    const uint64_t one = 1;
    (void)!::write(r->wake, &one, sizeof one);
    // The acceptor polls these descriptors and may replace the spare, so they are closed only
    // after it has ended. Connections already handed to Serve carry on with their own references.
    r->acceptor.join();
    ::close(r->listener);
    ::close(r->wake);
    if (r->spare >= 0) ::close(r->spare);
    r->object->Release();
    delete r;
    return S_OK;
  }

  // Goes through the socket even for an object registered in this same process; m_registrations is
  // not consulted.
  HRESULT GetObject(IMoniker* name, IUnknown** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::u16string text;
    HRESULT hr = TextOf(name, &text);
    if (FAILED(hr)) return hr;
    const std::string address = RunningObjectAddress(text);
    const int fd = ConnectRunningObject(address);
    if (fd < 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED) return E_ACCESSDENIED;
      if (error == ERROR_TIMEOUT) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
      return MK_E_UNAVAILABLE;
    }
    const RunningObjectMarshal* marshal = g_marshal.load();
    if (!marshal || !marshal->proxy) {
      ::close(fd);
      return E_NOINTERFACE;
    }
    // From here the proxy owns the socket, so it is not closed here whatever the result.
    return marshal->proxy(address, fd, object);
  }

 private:
  std::mutex m_lock;
  DWORD m_lastCookie = 0;
  std::map<DWORD, Registration*> m_registrations;
};

}  // namespace

// The delimiter "!" and the item "Doc" give "!Doc"; a null delimiter counts as empty. Only the
// joined text matters for lookup, so a null delimiter with the item "!Doc" names the same object.
HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, IMoniker** moniker) {
  if (!moniker) return E_POINTER;
  *moniker = nullptr;
  if (!item) return E_INVALIDARG;
  try {
    std::u16string text = delimiter ? delimiter : u"";
    text += item;
    *moniker = ComObject<ItemMoniker>::New(std::move(text));
    return *moniker ? S_OK : E_OUTOFMEMORY;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** table) {
  if (!table) return E_POINTER;
  static ComStaticObject<Table>* shared = new ComStaticObject<Table>;
  *table = shared;
  return S_OK;
}

void SetRunningObjectMarshal(const RunningObjectMarshal* marshal) { g_marshal.store(marshal); }

std::string RunningObjectAddress(const std::u16string& displayText) { return SharedObjectName(displayText); }

int RunningObjectHandshakeMs() { return g_handshakeMs.load(std::memory_order_relaxed); }

// A negative bound restores the default just as 0 does.
void SetRunningObjectHandshakeMsForTests(int ms) {
  g_handshakeMs.store(ms > 0 ? ms : kRunningObjectHandshakeMs, std::memory_order_relaxed);
}

uint64_t RunningObjectAcceptCallsForTests() { return g_acceptCalls.load(std::memory_order_relaxed); }

int ConnectRunningObject(const std::string& address) {
  socklen_t length = 0;
  const sockaddr_un a = AddressOf(address, &length);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  // A listener whose queue is full (a registering process that stopped
  // accepting) makes connect wait: bounded by the send time-out, after
  // which it fails with EAGAIN.
  const int ms = RunningObjectHandshakeMs();
  // Split into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
  timeval bound{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Saved first, since closing the socket may change errno.
    const int error = errno;
    ::close(fd);
    SetLastError(error == EAGAIN || error == ETIMEDOUT ? ERROR_TIMEOUT : ERROR_FILE_NOT_FOUND);
    return -1;
  }
  // A zero time-out means no limit. The bound was for connecting only, and the caller gets a
  // socket whose sends block normally.
  const timeval none{0, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  // An abstract name is anyone's to take: only a listener of this user is trusted.
  if (!PeerIsThisUser(fd)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}
