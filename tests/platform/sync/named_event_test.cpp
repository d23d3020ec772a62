// Named events shared across processes: create or open, states seen by
// every handle and process, waits together with local objects, removal and
// the namespace that keeps test runs apart.
#include "platform/sync/named_event.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/sync/shared_names.h"
#include "platform/threads/event.h"
#include "platform/threads/kernel_object.h"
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

// Opens the event and sets it at once, as soon as the byte to go comes on
// the descriptor the action names ("<namespace>:<descriptor>").
ZT_CHILD_BODY(SetNamedEventWhenTold) {
  const size_t colon = action.rfind(':');
  ::setenv(kSharingNamespaceVariable, action.substr(0, colon).c_str(), 1);
  char go = 0;
  if (::read(std::stoi(action.substr(colon + 1)), &go, 1) != 1) return false;
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"KServer::test::at-once");
  if (!e) return false;
  const bool ok = GetLastError() == ERROR_ALREADY_EXISTS && SetEvent(e) != FALSE;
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

// A program opens an event the moment this process has made it and sets
// it, while this process waits on it. All runs on one core beside a busy
// thread, and the event is made on a thread of the lowest scheduling class,
// whose threads (the event's watch among them) run only long after the
// set: it reaches the wait all the same. As above, the wait has no
// time-out, and only a set that never reaches it lets the watchdog decide.
TEST(NamedEventThreaded, ASetByAnotherProcessTheMomentTheEventExistsWakesItsWaiter) {
  Namespace ns;
  cpu_set_t usual;
  ASSERT_EQ(::sched_getaffinity(0, sizeof usual, &usual), 0);
  int core = 0;
  while (!CPU_ISSET(core, &usual)) ++core;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  // This thread's; the threads and the program it makes from now on inherit it.
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  std::atomic<bool> stop{false};
  std::thread busy([&stop] {
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });
  for (int round = 0; round < 3; ++round) {
    int go[2];
    ASSERT_EQ(::pipe2(go, 0), 0);
    ::fcntl(go[1], F_SETFD, FD_CLOEXEC);
    const pid_t child = StartChild("SetNamedEventWhenTold", ns.Name() + ":" + std::to_string(go[0]));
    ::close(go[0]);
    ASSERT_GT(child, 0);
    HANDLE named = nullptr;
    std::thread([&named] {
      const sched_param lowest{};
      ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &lowest);
      named = CreateEventW(nullptr, TRUE, FALSE, u"KServer::test::at-once");
    }).join();
    HANDLE local = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(named && local);
    // The program sets the event once this thread waits on it.
    std::thread teller([named, &go] {
      while (kernel::WaiterCount(named) == 0) std::this_thread::yield();
      const char byte = 1;
      [[maybe_unused]] const ssize_t n = ::write(go[1], &byte, 1);
    });
    HANDLE both[2] = {local, named};
    test_support::Watchdog watchdog([local] { SetEvent(local); });
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    EXPECT_FALSE(watchdog.Disarm()) << "round " << round;
    EXPECT_EQ(woke, WAIT_OBJECT_0 + 1) << "round " << round;
    teller.join();
    ::close(go[1]);
    EXPECT_TRUE(WaitChild(child));
    CloseHandle(named);
    CloseHandle(local);
    RemoveNamedEvent(u"KServer::test::at-once");
    if (woke != WAIT_OBJECT_0 + 1) break;
  }
  stop.store(true);
  busy.join();
  ::sched_setaffinity(0, sizeof usual, &usual);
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
