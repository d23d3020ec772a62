// The running object table over abstract-namespace sockets, with a test
// marshal: the registering side answers each connection with one byte, the
// looking side wraps the socket in a small object.
#include "platform/com/running_object_table.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/sync/shared_names.h"
#include "support/piped_child.h"

namespace {

std::atomic<int> g_served{0};

class Plain final : public IUnknown {
 public:
  explicit Plain(int socket = -1) : m_socket(socket) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = riid == IID_IUnknown ? this : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override {
    const int n = --m_refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  char ReadByte() const {
    char c = 0;
    return ::recv(m_socket, &c, 1, 0) == 1 ? c : 0;
  }

 private:
  ~Plain() {
    if (m_socket >= 0) ::close(m_socket);
  }
  std::atomic<int> m_refs{1};
  int m_socket;
};

void Serve(IUnknown*, int socket) {
  ++g_served;
  const char c = 'k';
  ::send(socket, &c, 1, MSG_NOSIGNAL);
  char end;
  ::recv(socket, &end, 1, 0);  // until the peer goes
  ::close(socket);
}

HRESULT Proxy(const std::string&, int socket, IUnknown** object) {
  *object = new Plain(socket);
  return S_OK;
}

const RunningObjectMarshal kMarshal = {Serve, Proxy};

class RotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    m_namespace = "rot-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    ::setenv(kSharingNamespaceVariable, m_namespace.c_str(), 1);
    SetRunningObjectMarshal(&kMarshal);
    ASSERT_EQ(GetRunningObjectTable(0, &table), S_OK);
  }
  void TearDown() override {
    SetRunningObjectMarshal(nullptr);
    ::unsetenv(kSharingNamespaceVariable);
  }
  static IMoniker* Item(const char16_t* item) {
    IMoniker* m = nullptr;
    EXPECT_EQ(CreateItemMoniker(u"!", item, &m), S_OK);
    return m;
  }
  std::string m_namespace;
  IRunningObjectTable* table = nullptr;
};

TEST_F(RotTest, RegisterLookUpRevoke) {
  IMoniker* name = Item(u"KDevice_I:ZT_Pattern_1");
  BSTR text = nullptr;
  ASSERT_EQ(name->GetDisplayText(&text), S_OK);
  EXPECT_EQ(std::u16string(text), u"!KDevice_I:ZT_Pattern_1");
  SysFreeString(text);
  auto* object = new Plain;
  DWORD cookie = 0;
  ASSERT_EQ(table->Register(0, object, name, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  // The same name again, from this or any process of the user, is taken.
  DWORD again = 0;
  EXPECT_EQ(table->Register(0, object, name, &again), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
  IUnknown* found = nullptr;
  ASSERT_EQ(table->GetObject(name, &found), S_OK);
  EXPECT_EQ(static_cast<Plain*>(found)->ReadByte(), 'k');
  found->Release();
  // Another name and another namespace find nothing.
  IMoniker* other = Item(u"KDevice_I:ZT_Pattern_2");
  EXPECT_EQ(table->GetObject(other, &found), MK_E_UNAVAILABLE);
  EXPECT_EQ(found, nullptr);
  ::setenv(kSharingNamespaceVariable, (m_namespace + "x").c_str(), 1);
  EXPECT_EQ(table->GetObject(name, &found), MK_E_UNAVAILABLE);
  ::setenv(kSharingNamespaceVariable, m_namespace.c_str(), 1);
  EXPECT_EQ(table->Revoke(cookie), S_OK);
  EXPECT_EQ(table->Revoke(cookie), E_INVALIDARG);
  EXPECT_EQ(table->GetObject(name, &found), MK_E_UNAVAILABLE);
  object->Release();
  name->Release();
  other->Release();
}

TEST_F(RotTest, BadArguments) {
  IMoniker* m = nullptr;
  EXPECT_EQ(CreateItemMoniker(u"!", nullptr, &m), E_INVALIDARG);
  EXPECT_EQ(CreateItemMoniker(u"!", u"x", nullptr), E_POINTER);
  IMoniker* name = Item(u"x");
  DWORD cookie = 0;
  EXPECT_EQ(table->Register(0, nullptr, name, &cookie), E_INVALIDARG);
  EXPECT_EQ(table->Register(0, name, nullptr, &cookie), E_INVALIDARG);
  EXPECT_EQ(table->GetObject(name, nullptr), E_POINTER);
  IUnknown* found = nullptr;
  EXPECT_EQ(table->GetObject(nullptr, &found), E_INVALIDARG);
  name->Release();
}

// The registering side refuses a peer of another user: the connection
// closes before anything is served.
TEST_F(RotTest, PeersOfAnotherUserAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user to connect from, and only root can act as another user";
  IMoniker* name = Item(u"KDevice_I:guarded");
  auto* object = new Plain;
  DWORD cookie = 0;
  ASSERT_EQ(table->Register(0, object, name, &cookie), S_OK);
  const int served = g_served.load();
  const std::string address = RunningObjectAddress(u"!KDevice_I:guarded");
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls here: the parent has threads.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, address.data(), address.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) ::_exit(3);
    char c = 0;
    ::_exit(::recv(fd, &c, 1, 0) == 0 ? 0 : 4);  // closed without the served byte
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(g_served.load(), served);
  EXPECT_EQ(table->Revoke(cookie), S_OK);
  object->Release();
  name->Release();
}

}  // namespace

namespace {

// A registration in a process of its own that may open only a few
// descriptors: it holds every connection it serves until the peer goes, and
// answers 'c' on its input with its count of accept calls. It ends at the
// end of its input.
constexpr int kLowDescriptorLimit = 48;

ZT_CHILD_BODY(RotLowLimitServer) {
  const rlimit limit{kLowDescriptorLimit, kLowDescriptorLimit};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  SetRunningObjectMarshal(&kMarshal);
  IRunningObjectTable* table = nullptr;
  GetRunningObjectTable(0, &table);
  IMoniker* name = nullptr;
  CreateItemMoniker(u"!", u"KDevice_I:low_limit", &name);
  auto* object = new Plain;
  DWORD cookie = 0;
  if (table->Register(0, object, name, &cookie) != S_OK) return false;
  if (::write(1, "r\n", 2) != 2) return false;
  char c = 0;
  while (::read(0, &c, 1) == 1) {
    const uint64_t calls = RunningObjectAcceptCallsForTests();
    if (c == 'c' && ::write(1, &calls, sizeof calls) != sizeof calls) return false;
  }
  // Held connections may still be served: end without unwinding them.
  std::_Exit(0);
}

uint64_t AcceptCalls(PipedChild& child) {
  uint64_t calls = 0;
  if (::write(child.input, "c", 1) != 1) return 0;
  size_t got = 0;
  while (got < sizeof calls) {
    pollfd p{child.output, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) return 0;
    const ssize_t n = ::read(child.output, reinterpret_cast<char*>(&calls) + got, sizeof calls - got);
    if (n <= 0) return 0;
    got += static_cast<size_t>(n);
  }
  return calls;
}

// What became of a connection: served (the marshal's byte), refused (closed
// without it), or neither within the guard (left waiting in the queue).
enum class Fate { Served, Refused, Waiting };
Fate FateOf(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 20000) <= 0) return Fate::Waiting;
  char c = 0;
  return ::recv(fd, &c, 1, 0) == 1 && c == 'k' ? Fate::Served : Fate::Refused;
}

TEST_F(RotTest, OutOfDescriptorsTheAcceptLoopRefusesPeersAndDoesNotSpin) {
  // Without a free descriptor the undefined-behaviour sanitizer cannot probe
  // memory for its dynamic type checks and reports the object as invalid.
  if (::dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss"))
    GTEST_SKIP() << "type checks need descriptors the server here has none of";
  PipedChild server = StartPipedChild("RotLowLimitServer", "", false);
  ASSERT_GT(server.pid, 0);
  std::string line;
  while (line != "r") ASSERT_TRUE(server.ReadLine(&line));  // after what the test runner prints
  const std::string address = RunningObjectAddress(u"!KDevice_I:low_limit");
  // Far more connections than the server can hold, held by this process.
  constexpr int kConnections = 3 * kLowDescriptorLimit;
  std::vector<int> held;
  int refused = 0;
  for (int i = 0; i < kConnections; ++i) {
    const int fd = ConnectRunningObject(address);
    ASSERT_GE(fd, 0) << i << ": " << GetLastError();
    const Fate fate = FateOf(fd);
    ASSERT_NE(fate, Fate::Waiting) << "connection " << i << " neither served nor refused";
    if (fate == Fate::Served) {
      held.push_back(fd);
    } else {
      ++refused;
      ::close(fd);
    }
  }
  EXPECT_GT(held.size(), 0u);
  EXPECT_LT(held.size(), static_cast<size_t>(kLowDescriptorLimit));
  EXPECT_EQ(refused + static_cast<int>(held.size()), kConnections);
  // Nothing waits now: the loop sleeps in poll. A spinning one makes
  // thousands of calls in this pause however loaded the machine is.
  const uint64_t before = AcceptCalls(server);
  ASSERT_GT(before, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(AcceptCalls(server) - before, 10u);
  // With descriptors back, connections are served again.
  for (int fd : held) ::close(fd);
  bool served = false;
  for (int attempt = 0; attempt < 1000 && !served; ++attempt) {
    const int fd = ConnectRunningObject(address);
    ASSERT_GE(fd, 0) << attempt << ": " << GetLastError();
    served = FateOf(fd) == Fate::Served;
    ::close(fd);
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(served);
  server.CloseInput();
  EXPECT_TRUE(server.ReadsToEnd(60000));
  server.CloseOutput();
  int status = 0;
  ASSERT_EQ(::waitpid(server.pid, &status, 0), server.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A listener that never accepts: its queue fills and stays full. Connecting
// then fails with ERROR_TIMEOUT after the handshake bound, never waits on.
TEST_F(RotTest, ConnectingToAQueueThatStaysFullFailsAfterTheBound) {
  const std::string address = RunningObjectAddress(u"!KDevice_I:stuck");
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + 1, address.data(), address.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&a), length), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> waiting;
  for (int i = 0; i < 64; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) != 0) {
      EXPECT_EQ(errno, EAGAIN);
      ::close(fd);
      break;
    }
    waiting.push_back(fd);
  }
  ASSERT_FALSE(waiting.empty());
  SetRunningObjectHandshakeMsForTests(200);
  SetLastError(0);
  EXPECT_EQ(ConnectRunningObject(address), -1);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  IMoniker* name = Item(u"KDevice_I:stuck");
  IUnknown* found = nullptr;
  EXPECT_EQ(table->GetObject(name, &found), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_EQ(found, nullptr);
  SetRunningObjectHandshakeMsForTests(0);
  EXPECT_EQ(RunningObjectHandshakeMs(), kRunningObjectHandshakeMs);
  name->Release();
  for (int fd : waiting) ::close(fd);
  ::close(listener);
}

}  // namespace
