// The running object table over abstract-namespace sockets, with a test
// marshal: the registering side answers each connection with one byte, the
// looking side wraps the socket in a small object.
#include "platform/com/running_object_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/sync/shared_names.h"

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
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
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
