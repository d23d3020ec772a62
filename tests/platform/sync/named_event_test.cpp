// Named events shared across processes: create or open, states seen by
// every handle and process, waits together with local objects, removal and
// the namespace that keeps test runs apart.
#include "platform/sync/named_event.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/sync/shared_names.h"
#include "platform/threads/event.h"
#include "platform/text/utf_convert.h"
#include "support/temp_registry.h"
#include "support/watchdog.h"

namespace {

// A namespace of this test alone.
class Namespace {
 public:
  Namespace() {
    static int n = 0;
    m_name = "named-event-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    ::setenv(kSharingNamespaceVariable, m_name.c_str(), 1);
  }
  ~Namespace() { ::unsetenv(kSharingNamespaceVariable); }
  const std::string& Name() const { return m_name; }

 private:
  std::string m_name;
};

bool ShmExists(const std::string& object) {
  const int fd = ::shm_open(object.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

ZT_CHILD_BODY(SetNamedEvent) {
  ::setenv(kSharingNamespaceVariable, action.c_str(), 1);
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"KServer::test::ready");
  if (!e) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool ok = SetEvent(e) != FALSE;
  CloseHandle(e);
  return ok;
}

TEST(NamedEventThreaded, CreateOpenSetResetAcrossHandles) {
  Namespace ns;
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"KServer::ABC");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Opening ignores the initial state and says the event existed.
  HANDLE b = CreateEventW(nullptr, TRUE, TRUE, u"KServer::ABC");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(a));
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // manual reset: stays signalled
  EXPECT_TRUE(ResetEvent(b));
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  CloseHandle(a);
  CloseHandle(b);
  // Auto reset is not offered for names.
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"KServer::ABC"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(RemoveNamedEvent(u"KServer::ABC"));
}

TEST(NamedEventThreaded, AWaitOverNamedAndLocalObjectsWakesOnAnotherThreadsSet) {
  Namespace ns;
  HANDLE named = CreateEventW(nullptr, TRUE, FALSE, u"KServer::wake");
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, u"KServer::wake");
  HANDLE local = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(named && opened && local);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(opened);
  });
  HANDLE both[2] = {local, named};
  // A wait without time-out can end only by a wake: a set that never
  // reaches it hangs, and the watchdog then sets the local event, which
  // gives the wrong index. No clock decides the verdict.
  test_support::Watchdog watchdog([&] { SetEvent(local); });
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_FALSE(watchdog.Disarm());
  setter.join();
  for (HANDLE h : {named, opened, local}) CloseHandle(h);
  RemoveNamedEvent(u"KServer::wake");
}

TEST(NamedEventThreaded, AnotherProcessSignalsAWaitingHandle) {
  Namespace ns;
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"KServer::test::ready");
  ASSERT_NE(e, nullptr);
  const pid_t child = StartChild("SetNamedEvent", ns.Name());
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitForSingleObject(e, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(WaitChild(child));
  CloseHandle(e);
  RemoveNamedEvent(u"KServer::test::ready");
}

TEST(NamedEventThreaded, RemovedNamesAndOtherNamespacesAreOtherEvents) {
  Namespace ns;
  const std::string object = NamedEventObjectName(u"KServer::0000ABCD");
  EXPECT_EQ(object.find('/', 1), std::string::npos);
  EXPECT_NE(object.find("zentrim-" + std::to_string(::geteuid()) + "-"), std::string::npos);
  HANDLE a = CreateEventW(nullptr, TRUE, TRUE, u"KServer::0000ABCD");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(ShmExists(object));
  {
    ::setenv(kSharingNamespaceVariable, (ns.Name() + "-other").c_str(), 1);
    EXPECT_NE(NamedEventObjectName(u"KServer::0000ABCD"), object);
    HANDLE other = CreateEventW(nullptr, TRUE, FALSE, u"KServer::0000ABCD");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
    CloseHandle(other);
    RemoveNamedEvent(u"KServer::0000ABCD");
    ::setenv(kSharingNamespaceVariable, ns.Name().c_str(), 1);
  }
  EXPECT_TRUE(RemoveNamedEvent(u"KServer::0000ABCD"));
  EXPECT_FALSE(ShmExists(object));
  // The open handle keeps the old event; a new creation makes a fresh one.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, u"KServer::0000ABCD");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  CloseHandle(a);
  CloseHandle(b);
  RemoveNamedEvent(u"KServer::0000ABCD");
  EXPECT_FALSE(RemoveNamedEvent(u"KServer::0000ABCD"));
  EXPECT_FALSE(RemoveNamedEvent(nullptr));
}

// An object under our name that another user made is never used.
TEST(NamedEventThreaded, AnotherUsersObjectIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user to own the object, and only root can act as another user";
  Namespace ns;
  const std::string object = NamedEventObjectName(u"KServer::squatted");
  const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
  ::close(fd);
  SetLastError(0);
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"KServer::squatted"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ::shm_unlink(object.c_str());
}

}  // namespace
