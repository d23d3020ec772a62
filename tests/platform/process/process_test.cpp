// Child processes: argument vectors, waits, exit codes, errno mapping,
// termination of our own children and reaping after the handle is closed;
// detached processes, which are never children of their starter.
#include "platform/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/event.h"
#include "support/process_table.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  std::string File(const std::string& name, const std::string& text, fs::perms perms) const {
    const std::string path = m_dir / name;
    std::ofstream(path) << text;
    fs::permissions(path, perms);
    return path;
  }
  const std::string& Path() const { return m_dir.Path(); }

 private:
  ScratchDir m_dir{"zt_process_"};
};

DWORD RunToEnd(const std::vector<std::u16string>& args) {
  PROCESS_INFORMATION p{};
  if (!CreateProcessW(args, nullptr, 0, nullptr, &p)) return 0xDEADu;
  EXPECT_EQ(WaitForSingleObject(p.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(p.hProcess, &code));
  CloseHandle(p.hThread);
  CloseHandle(p.hProcess);
  return code;
}

bool Exists(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

TEST(Process, ArgumentsArriveWholeAndTheExitCodeComesBack) {
  TempFolder dir;
  const std::string out = dir.Path() + "/out";
  // An argument with spaces and a double quote is one argument; the
  // command-line text is only logged.
  const std::u16string tricky = u"KDevice_I:My \"Cam\" 1";
  const std::vector<std::u16string> args = {u"/bin/sh", u"-c",  u"printf %s \"$1\" > \"$2\"; exit 7",
                                            u"sh",      tricky, Utf8ToUtf16(out)};
  EXPECT_EQ(RunToEnd(args), 7u);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, Utf16ToUtf8(tricky));
  EXPECT_EQ(LastProcessArgumentsForTests(), args);
}

TEST(Process, StartFailuresMapErrno) {
  TempFolder dir;
  const std::string plain = dir.File("plain", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
  const std::string junk = dir.File("junk",
                                    std::string("\x7f"
                                                "ELFjunk",
                                                8),
                                    fs::perms::owner_all);
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {dir.Path() + "/missing", ERROR_FILE_NOT_FOUND}, {plain, ERROR_ACCESS_DENIED}, {junk, ERROR_BAD_EXE_FORMAT}};
  // A detached start fails the same way, and the processes it made on the
  // way leave nothing in this one's table.
  for (const DWORD flags : {DWORD{0}, DETACHED_PROCESS}) {
    for (const Case& c : cases) {
      PROCESS_INFORMATION p{};
      SetLastError(0);
      EXPECT_FALSE(CreateProcessW({Utf8ToUtf16(c.path)}, nullptr, flags, nullptr, &p)) << c.path << " " << flags;
      EXPECT_EQ(GetLastError(), c.error) << c.path << " " << flags;
      EXPECT_EQ(p.hProcess, nullptr);
    }
    EXPECT_EQ(ChildProcesses(), std::vector<pid_t>{}) << flags;
  }
  PROCESS_INFORMATION p{};
  EXPECT_FALSE(CreateProcessW({}, nullptr, 0, nullptr, &p));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The fault hook fails the next start only.
  FailNextProcessStartForTests(ENOENT);
  EXPECT_FALSE(CreateProcessW({u"/bin/true"}, u"\"/bin/true\"", 0, nullptr, &p));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LastProcessCommandLineForTests(), u"\"/bin/true\"");
  EXPECT_EQ(RunToEnd({u"/bin/true"}), 0u);
}

TEST(Process, ExeNamesRunTheExecutableWithoutExtension) {
  TempFolder dir;
  dir.File("Tool", "#!/bin/sh\nexit 5\n", fs::perms::owner_all);
  EXPECT_EQ(RunToEnd({Utf8ToUtf16(dir.Path() + "/Tool.exe")}), 5u);
}

TEST(Process, WaitsTogetherWithEventsAndTerminatesOnlyOurChildren) {
  PROCESS_INFORMATION p{};
  ASSERT_TRUE(CreateProcessW({u"/bin/sleep", u"30"}, nullptr, 0, nullptr, &p));
  EXPECT_EQ(GetProcessId(p.hProcess), p.dwProcessId);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[2] = {event, p.hProcess};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(p.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(p.hProcess, 0xFFFFFFFFu));
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(p.hThread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(p.hProcess, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  // An ended child, and objects that are no process, are never signalled.
  EXPECT_FALSE(TerminateProcess(p.hProcess, 1));
  EXPECT_FALSE(TerminateProcess(event, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(event);
  CloseHandle(p.hThread);
  CloseHandle(p.hProcess);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

TEST(Process, AChildWhoseHandleWasClosedIsStillReaped) {
  PROCESS_INFORMATION p{};
  ASSERT_TRUE(CreateProcessW({u"/bin/sleep", u"0.2"}, nullptr, 0, nullptr, &p));
  const auto pid = static_cast<pid_t>(p.dwProcessId);
  CloseHandle(p.hThread);
  CloseHandle(p.hProcess);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Exists(pid) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Exists(pid)) << "a zombie stays in /proc until it is reaped";
}

std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename().string());
  return ids;
}

// A detached child may outlive its starter (a server shared by several
// hosts): the thread watching it ends with its last handle, not with it, and
// it is never this process's child, so nothing here has to reap it.
TEST(ProcessThreaded, TheWatchOfADetachedChildEndsWithItsLastHandle) {
  // A sanitizer starts a thread of its own with the process's first one:
  // that happens here, before the threads present are noted.
  std::thread([] {}).join();
  const std::set<std::string> before = ThreadIds();
  PROCESS_INFORMATION p{};
  ASSERT_TRUE(CreateProcessW({u"/bin/sleep", u"30"}, nullptr, DETACHED_PROCESS, nullptr, &p));
  const auto pid = static_cast<pid_t>(p.dwProcessId);
  EXPECT_NE(ThreadIds(), before) << "the child has a watcher while its handles are open";
  CloseHandle(p.hThread);
  CloseHandle(p.hProcess);
  // The watcher ends on the close; it may still be listed until the kernel
  // has taken it down (a wait for that, bounded only against a hang).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ThreadIds() != before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ThreadIds(), before) << "the watcher waits for a child no handle refers to";
  EXPECT_TRUE(Exists(pid));

  // Ended unwatched, it leaves nothing in this process's table: it was
  // never a child of this process.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  EXPECT_TRUE(WaitProcessEnded(pid, std::chrono::seconds(20)));
  EXPECT_EQ(ChildProcesses(), std::vector<pid_t>{});
}

// A detached process is adopted by the system's reaper from its start, so
// that whenever it ends, with a handle open or not, it never waits as a
// zombie here; its handle is still signalled at its end and terminates it.
// Its exit status is not this process's to read: an end of its own reports
// 0xFFFFFFFF, a termination the code given.
TEST(Process, ADetachedChildIsNoChildOfItsStarterAndItsHandleSeesItsEnd) {
  struct Case {
    const char* what;
    std::vector<std::u16string> args;
    bool terminate;
    DWORD code;
  } const cases[] = {
      {"ends by itself", {u"/bin/sh", u"-c", u"exit 3"}, false, 0xFFFFFFFFu},
      {"terminated", {u"/bin/sleep", u"30"}, true, 7u},
  };
  for (const Case& c : cases) {
    PROCESS_INFORMATION p{};
    ASSERT_TRUE(CreateProcessW(c.args, nullptr, DETACHED_PROCESS, nullptr, &p)) << c.what;
    const auto pid = static_cast<pid_t>(p.dwProcessId);
    EXPECT_EQ(GetProcessId(p.hProcess), p.dwProcessId);
    ProcessStat stat;
    if (ReadProcessStat(pid, &stat)) {
      EXPECT_NE(stat.parent, ::getpid()) << c.what;
    }
    EXPECT_EQ(ChildProcesses(), std::vector<pid_t>{}) << c.what;
    if (c.terminate) {
      DWORD code = 0;
      EXPECT_TRUE(GetExitCodeProcess(p.hProcess, &code));
      EXPECT_EQ(code, STILL_ACTIVE);
      EXPECT_TRUE(TerminateProcess(p.hProcess, c.code)) << c.what;
    }
    EXPECT_EQ(WaitForSingleObject(p.hProcess, 10000), WAIT_OBJECT_0) << c.what;
    EXPECT_EQ(WaitForSingleObject(p.hThread, 0), WAIT_OBJECT_0) << c.what;
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(p.hProcess, &code));
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_FALSE(TerminateProcess(p.hProcess, 1)) << c.what;
    EXPECT_TRUE(WaitProcessEnded(pid, std::chrono::seconds(20))) << c.what;
    EXPECT_EQ(ChildProcesses(), std::vector<pid_t>{}) << c.what;
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
}

// Descriptor number -> what it refers to, for a running process.
std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> out;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ec;
    out[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry.path(), ec).string();
  }
  return out;
}

// Session and process group of a process (fields 6 and 5 of its stat line).
std::pair<pid_t, pid_t> SessionAndGroup(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  char state = 0;
  int ppid = 0, group = 0, session = 0;
  std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d %d %d", &state, &ppid, &group, &session);
  return {session, group};
}

// Waits until the process blocks in its sleep, past the loader's own
// passing descriptors (guard only against a hang).
bool Asleep(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string call;
    in >> call;
    if (call == "230" || call == "35") return true;  // clock_nanosleep, nanosleep
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(Process, ChildrenInheritNoDescriptorAndDetachedOnesLeaveTheSession) {
  // Descriptors this process left inheritable (as other code may) stay here.
  int leaky[2] = {-1, -1};
  ASSERT_EQ(::pipe(leaky), 0);
  const int memory = ::memfd_create("zt-process-test", 0);
  ASSERT_GE(memory, 0);
  const std::string pipeName = fs::read_symlink("/proc/self/fd/" + std::to_string(leaky[1])).string();
  struct Case {
    DWORD flags;
    bool detached;
  } cases[] = {{0, false}, {DETACHED_PROCESS, true}};
  for (const Case& c : cases) {
    PROCESS_INFORMATION p{};
    ASSERT_TRUE(CreateProcessW({u"/bin/sleep", u"30"}, nullptr, c.flags, nullptr, &p));
    const auto pid = static_cast<pid_t>(p.dwProcessId);
    ASSERT_TRUE(Asleep(pid));
    const std::map<int, std::string> fds = OpenDescriptors(pid);
    std::vector<int> numbers;
    for (const auto& [fd, target] : fds) {
      numbers.push_back(fd);
      EXPECT_NE(target, pipeName) << c.flags;
      EXPECT_EQ(target.find("memfd:zt-process-test"), std::string::npos) << c.flags;
      if (c.detached) {
        EXPECT_EQ(target, "/dev/null") << fd;
      }
    }
    if (c.detached) {
      EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
    }
    const auto [session, group] = SessionAndGroup(pid);
    if (c.detached) {
      EXPECT_EQ(session, pid);
      EXPECT_EQ(group, pid);
    } else {
      EXPECT_EQ(session, ::getsid(0));
      EXPECT_EQ(group, ::getpgrp());
    }
    EXPECT_TRUE(TerminateProcess(p.hProcess, 1));
    EXPECT_EQ(WaitForSingleObject(p.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
  ::close(leaky[0]);
  ::close(leaky[1]);
  ::close(memory);
}

// What a host that adopts orphans (a child subreaper, as service managers
// are) meets: the parent of its detached processes once their intermediate
// has exited. Each is reaped when it ends, waited for or not, and a failed
// start leaves nothing. The number of faults, each written to stderr.
int FaultsOfASubreaperHost() {
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  auto childrenLeft = [&fault](const char* after) {
    const size_t left = ChildProcesses().size();
    if (left != 0) fault(std::string(after) + ": " + std::to_string(left) + " children left");
  };
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    fault("no subreaper");
    return faults;
  }
  // Ended and waited for; the end still reads as not this host's to know.
  for (int i = 0; i < 10; ++i) {
    PROCESS_INFORMATION p{};
    if (!CreateProcessW({u"/bin/true"}, nullptr, DETACHED_PROCESS, nullptr, &p)) {
      fault("a start of /bin/true failed");
      continue;
    }
    if (WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0) fault("no end seen");
    DWORD code = 0;
    if (!GetExitCodeProcess(p.hProcess, &code) || code != 0xFFFFFFFFu) fault("exit code " + std::to_string(code));
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
  childrenLeft("ten starts waited for");
  // Failed execs.
  for (const char16_t* path : {u"/nonexistent/zt-missing", u"/etc/passwd"}) {
    PROCESS_INFORMATION p{};
    if (CreateProcessW({path}, nullptr, DETACHED_PROCESS, nullptr, &p)) fault("a start of no executable succeeded");
  }
  childrenLeft("failed execs");
  // Terminated.
  PROCESS_INFORMATION p{};
  if (CreateProcessW({u"/bin/sleep", u"30"}, nullptr, DETACHED_PROCESS, nullptr, &p)) {
    DWORD code = 0;
    if (!TerminateProcess(p.hProcess, 7) || WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(p.hProcess, &code) || code != 7)
      fault("termination");
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
    childrenLeft("a termination");
  } else {
    fault("a start of /bin/sleep failed");
  }
  // Ended after its handles were closed: this host is its parent.
  if (CreateProcessW({u"/bin/sleep", u"30"}, nullptr, DETACHED_PROCESS, nullptr, &p)) {
    const auto pid = static_cast<pid_t>(p.dwProcessId);
    ProcessStat stat;
    if (!ReadProcessStat(pid, &stat) || stat.parent != ::getpid()) fault("not adopted by this host");
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
    ::kill(pid, SIGKILL);
    // A zombie stays in /proc until it is reaped (the limit only turns a
    // hang into a failure).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Exists(pid) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Exists(pid)) fault("not reaped after its handles were closed");
    childrenLeft("an end after the close");
  } else {
    fault("a start of /bin/sleep failed");
  }
  return faults;
}

// Run in a process of its own (a fresh run of this binary), so that no
// other test runs in a subreaper.
TEST(ProcessDeathTest, AHostThatAdoptsOrphansKeepsNoZombieOfItsDetachedProcesses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FaultsOfASubreaperHost()), ::testing::ExitedWithCode(0), "");
}

// A copy of the host forked by another thread while a detached start has
// its pipes open (any host thread may fork without exec) holds their write
// ends for as long as it lives. The start hook asks the forking thread for
// such a copy and goes on once it exists; the copy lives until the test
// releases it (or 30 s have passed, so that a start it holds fails instead
// of hanging the test).
struct CopyForker {
  std::mutex lock;
  std::condition_variable changed;
  bool wanted = false;
  bool quit = false;
  pid_t copy = 0;
  int release[2] = {-1, -1};
};
CopyForker* g_forker = nullptr;

// Raw system calls only: the copy of a multithreaded process.
[[noreturn]] void HoldCopy(const CopyForker& forker) {
  ::syscall(SYS_close, forker.release[1]);
  pollfd released{forker.release[0], POLLIN, 0};
  long n;
  do {
    n = ::syscall(SYS_poll, &released, 1, 30000);
  } while (n < 0 && errno == EINTR);
  for (;;) ::syscall(SYS_exit_group, n == 1 ? 0 : 1);
}

void ForkCopies(CopyForker* forker) {
  std::unique_lock<std::mutex> guard(forker->lock);
  for (;;) {
    forker->changed.wait(guard, [forker] { return forker->wanted || forker->quit; });
    if (forker->quit) return;
    forker->wanted = false;
    guard.unlock();
    const pid_t copy = ::fork();
    if (copy == 0) HoldCopy(*forker);
    guard.lock();
    forker->copy = copy;
    forker->changed.notify_all();
  }
}

void CopyTheHostFromAnotherThread() {
  std::unique_lock<std::mutex> guard(g_forker->lock);
  g_forker->copy = 0;
  g_forker->wanted = true;
  g_forker->changed.notify_all();
  g_forker->changed.wait(guard, [] { return g_forker->copy != 0; });
}

TEST(ProcessThreaded, ADetachedStartReturnsWhileACopyOfTheHostHoldsItsPipes) {
  CopyForker forker;
  ASSERT_EQ(::pipe2(forker.release, O_CLOEXEC), 0);
  g_forker = &forker;
  std::thread forking(ForkCopies, &forker);
  SetDetachedStartHookForTests(CopyTheHostFromAnotherThread);
  struct Case {
    const char* what;
    std::vector<std::u16string> args;
    bool starts;
  } const cases[] = {
      {"runs", {u"/bin/sleep", u"30"}, true},
      {"ends at once", {u"/bin/true"}, true},
      {"fails its exec", {u"/nonexistent/zt-missing"}, false},
  };
  std::vector<pid_t> copies;
  for (const Case& c : cases) {
    PROCESS_INFORMATION p{};
    const bool started = CreateProcessW(c.args, nullptr, DETACHED_PROCESS, nullptr, &p) != FALSE;
    pid_t copy = 0;
    {
      std::lock_guard<std::mutex> guard(forker.lock);
      copy = forker.copy;
    }
    ASSERT_GT(copy, 0) << c.what;
    EXPECT_EQ(started, c.starts) << c.what;
    int status = 0;
    if (::waitpid(copy, &status, WNOHANG) == 0) {
      copies.push_back(copy);
    } else {
      ADD_FAILURE() << c.what << ": the start waited for the copy to end";
    }
    if (started) {
      TerminateProcess(p.hProcess, 1);
      EXPECT_EQ(WaitForSingleObject(p.hProcess, 10000), WAIT_OBJECT_0) << c.what;
      CloseHandle(p.hThread);
      CloseHandle(p.hProcess);
    }
  }
  SetDetachedStartHookForTests(nullptr);
  {
    std::lock_guard<std::mutex> guard(forker.lock);
    forker.quit = true;
    forker.changed.notify_all();
  }
  forking.join();
  ::close(forker.release[1]);
  for (const pid_t copy : copies) {
    int status = -1;
    EXPECT_EQ(::waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy ended before it was released";
  }
  ::close(forker.release[0]);
  g_forker = nullptr;
  EXPECT_EQ(ChildProcesses(), std::vector<pid_t>{});
}

// Hosts killed at random moments of a detached start: before it forks,
// while its held process waits for the word to go, around the exec. Each
// host is a fork of this process, which adopts orphans (a child subreaper),
// so whatever a start leaves behind is found here as a child; the host's
// standard output is a pipe that must reach its end once the host is gone.
// The started program is /bin/true: once executed it ends by itself, so
// every process of a start must end soon after its host. With a copy of
// the host, forked by the start hook and holding the start's pipes (as a
// copy forked by any thread of the host does), a start must not wait for
// that copy either; the copies are released only once the rest has ended.
struct KilledHosts {
  int hosts;
  bool copies;
  uint32_t seed;
};

int g_copiesWrite = -1;
int g_releaseRead = -1;

// Raw system calls only: a copy of the host made inside its start. It
// leaves the host's output (the host's own copies are not what is tested),
// says its pid, and waits to be released (the release pipe's end, which
// only the test process holds, so that its end releases the copy too).
void ForkACopyOfTheHost() {
  const long copy = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (copy != 0) return;
  ::syscall(SYS_close, 1);
  const int32_t self = static_cast<int32_t>(::syscall(SYS_getpid));
  ::syscall(SYS_write, g_copiesWrite, &self, sizeof self);
  pollfd released{g_releaseRead, POLLIN, 0};
  long n;
  do {
    n = ::syscall(SYS_poll, &released, 1, -1);
  } while (n < 0 && errno == EINTR);
  for (;;) ::syscall(SYS_exit_group, 0);
}

[[noreturn]] void RunKilledHost(const KilledHosts& plan, int output, int started, const sigset_t& mask) {
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::dup2(output, 1);
  ::close(output);
  if (plan.copies) SetDetachedStartHookForTests(ForkACopyOfTheHost);
  const char one = 1;
  if (::write(started, &one, 1) != 1) std::_Exit(2);
  PROCESS_INFORMATION p{};
  CreateProcessW({u"/bin/true"}, nullptr, DETACHED_PROCESS, nullptr, &p);
  for (;;) ::pause();  // until killed
}

std::string Describe(pid_t pid) {
  ProcessStat stat;
  if (!ReadProcessStat(pid, &stat)) return std::to_string(pid) + " (gone)";
  return std::to_string(pid) + " " + stat.comm + " " + stat.state;
}

// The number of faults, each written to stderr.
int FaultsOfHostsKilledDuringStarts(const KilledHosts& plan) {
  using Clock = std::chrono::steady_clock;
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    fault("no subreaper");
    return faults;
  }
  // The ends of orphans adopted here arrive as SIGCHLD on a descriptor.
  sigset_t childSignal, mask;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  ::pthread_sigmask(SIG_BLOCK, &childSignal, &mask);
  const int childEnds = ::signalfd(-1, &childSignal, SFD_CLOEXEC);
  int copies[2], release[2];
  if (childEnds < 0 || ::pipe2(copies, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
    fault("no descriptors");
    return faults;
  }
  g_copiesWrite = copies[1];
  g_releaseRead = release[0];
  std::mt19937 random(plan.seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
  std::vector<int> outputs;
  for (int i = 0; i < plan.hosts; ++i) {
    int output[2], started[2];
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(started, O_CLOEXEC) != 0) {
      fault("no pipes");
      break;
    }
    const pid_t host = ::fork();
    if (host == 0) {
      ::close(release[1]);
      RunKilledHost(plan, output[1], started[1], mask);
    }
    ::close(output[1]);
    ::close(started[1]);
    char one = 0;
    pollfd p{started[0], POLLIN, 0};
    if (host < 0 || ::poll(&p, 1, 60000) != 1 || ::read(started[0], &one, 1) != 1) {
      fault("host " + std::to_string(i) + " did not start");
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    }
    if (host > 0) {
      ::kill(host, SIGKILL);
      int status = 0;
      ::waitpid(host, &status, 0);
    }
    ::close(started[0]);
    outputs.push_back(output[0]);
  }
  // Every host's output reaches its end: nothing of its start holds it.
  const auto until = Clock::now() + std::chrono::seconds(60);
  auto left = [&until] {
    return static_cast<int>(
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
  };
  std::vector<pollfd> open;
  for (const int fd : outputs) open.push_back({fd, POLLIN, 0});
  while (!open.empty() && ::poll(open.data(), open.size(), left()) > 0) {
    for (size_t k = 0; k < open.size();) {
      char buffer[64];
      if (open[k].revents && ::read(open[k].fd, buffer, sizeof buffer) <= 0) {
        ::close(open[k].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        ++k;
      }
    }
  }
  if (!open.empty()) fault(std::to_string(open.size()) + " host outputs held open after their host was killed");
  for (const pollfd& p : open) ::close(p.fd);
  // Every process of a start ends; only the copies stay, until released.
  std::set<pid_t> copyPids;
  std::vector<pid_t> others;
  for (;;) {
    int status = 0;
    std::vector<pid_t> ended;
    for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) ended.push_back(pid);
    for (int32_t pid; ::read(copies[0], &pid, sizeof pid) == sizeof pid;) copyPids.insert(pid);
    for (const pid_t pid : ended) {
      if (copyPids.count(pid)) fault("a copy ended before it was released");
    }
    others.clear();
    for (const pid_t pid : ChildProcesses())
      if (!copyPids.count(pid)) others.push_back(pid);
    if (others.empty()) break;
    pollfd p{childEnds, POLLIN, 0};
    if (::poll(&p, 1, left()) != 1) break;
    signalfd_siginfo info;
    [[maybe_unused]] const ssize_t n = ::read(childEnds, &info, sizeof info);
  }
  for (const pid_t pid : others) {
    fault("left by a killed host's start: " + Describe(pid));
    ::kill(pid, SIGKILL);
  }
  if (plan.copies && copyPids.empty()) fault("no copy of a host was made");
  ::close(release[1]);
  for (int status = 0; ::waitpid(-1, &status, 0) > 0;) {
  }
  return faults;
}

// A random seed, printed; ZT_KILLED_HOSTS_SEED gives one to rerun. It is
// set in the environment, so that the death test's fresh run of this binary
// uses the same.
uint32_t KilledHostsSeed() {
  if (const char* given = std::getenv("ZT_KILLED_HOSTS_SEED"))
    return static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  const uint32_t seed = std::random_device{}();
  std::printf("killed hosts seed %u (rerun with ZT_KILLED_HOSTS_SEED=%u)\n", seed, seed);
  ::setenv("ZT_KILLED_HOSTS_SEED", std::to_string(seed).c_str(), 1);
  return seed;
}

void ExpectNothingLeftOfStartsOfKilledHosts(int hosts, bool copies) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool given = std::getenv("ZT_KILLED_HOSTS_SEED") != nullptr;
  const KilledHosts plan{hosts, copies, KilledHostsSeed()};
  EXPECT_EXIT(std::_Exit(FaultsOfHostsKilledDuringStarts(plan)), ::testing::ExitedWithCode(0), "")
      << "seed " << plan.seed;
  if (!given) ::unsetenv("ZT_KILLED_HOSTS_SEED");
}

// Run in a process of its own (a fresh run of this binary), so that no
// other test runs in a subreaper.
TEST(ProcessDeathTest, AHostKilledDuringADetachedStartLeavesNothingOfTheStart) {
  ExpectNothingLeftOfStartsOfKilledHosts(200, false);
}

TEST(ProcessDeathTest, AHostKilledDuringADetachedStartLeavesNothingWhileACopyOfItHoldsThePipes) {
  ExpectNothingLeftOfStartsOfKilledHosts(100, true);
}

// --- A detached program's signal state ---

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

void CountSignal(int) {}

// A starter whose thread blocks SIGTERM and SIGUSR1 and that ignores
// SIGCHLD, SIGPIPE and SIGHUP and handles SIGUSR2: a detached program
// begins with none of that, a child that is not detached keeps the mask
// and the ignored signals (handlers are reset by the exec alone). Every
// fault is written to stderr; their number.
int FaultsOfSignalStatesOfStartedPrograms() {
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  const uint64_t blocked = SignalBit(SIGTERM) | SignalBit(SIGUSR1);
  const uint64_t ignored = SignalBit(SIGCHLD) | SignalBit(SIGPIPE) | SignalBit(SIGHUP);
  for (const int sig : {SIGCHLD, SIGPIPE, SIGHUP}) ::signal(sig, SIG_IGN);
  struct sigaction handled {};
  handled.sa_handler = CountSignal;
  ::sigaction(SIGUSR2, &handled, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  // What a child that is not detached inherits: this thread's mask and
  // this process's ignored signals, these among them.
  const SignalState starter = ReadSignalState(::getpid());
  if ((starter.blocked & blocked) != blocked || (starter.ignored & ignored) != ignored) fault("no starter state");
  for (const bool detached : {true, false}) {
    const std::string what = detached ? "detached: " : "not detached: ";
    PROCESS_INFORMATION p{};
    if (!CreateProcessW({u"/bin/sleep", u"30"}, nullptr, detached ? DETACHED_PROCESS : 0, nullptr, &p)) {
      fault(what + "the start failed");
      continue;
    }
    const auto pid = static_cast<pid_t>(p.dwProcessId);
    if (!Asleep(pid)) fault(what + "not asleep");
    const SignalState state = ReadSignalState(pid);
    if (!state.read) fault(what + "no signal state");
    if (detached ? state.blocked != 0 : (state.blocked & starter.blocked) != starter.blocked)
      fault(what + "blocked " + Hex(state.blocked));
    if (detached ? state.ignored != 0 : (state.ignored & starter.ignored) != starter.ignored)
      fault(what + "ignored " + Hex(state.ignored));
    if (state.pending != 0) fault(what + "pending " + Hex(state.pending));
    TerminateProcess(p.hProcess, 1);
    if (WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0) fault(what + "no end seen");
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
  return faults;
}

// Run in a process of its own: its signal state is the test's.
TEST(ProcessDeathTest, ADetachedProgramBeginsWithEverySignalAtItsDefaultNoneBlockedNorPending) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FaultsOfSignalStatesOfStartedPrograms()), ::testing::ExitedWithCode(0), "");
}

// A host in a process group of its own whose signaller thread sends SIGUSR1
// to that group without pause while the host's main thread starts detached
// programs, until 100 starts have had the group signalled during them (at
// least one whole kill between their begin and their end). The host either
// handles SIGUSR1 or blocks it in every thread. Each start reports the
// program it started, running its exec'd image, with nothing of the group's
// signals pending, blocked or ignored, in a session of its own.
struct GroupSignals {
  std::atomic<uint64_t> sent{0};
  std::atomic<bool> stop{false};
};

void SignalTheGroup(GroupSignals* signals) {
  while (!signals->stop.load()) {
    ::kill(0, SIGUSR1);
    signals->sent.fetch_add(1);
  }
}

[[noreturn]] void RunSignalledHost(bool handles) {
  ::setpgid(0, 0);
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    if (faults < 20) std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  if (handles) {
    struct sigaction handled {};
    handled.sa_handler = CountSignal;
    handled.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &handled, nullptr);
  } else {
    ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  }
  GroupSignals signals;
  // The signaller takes none itself: in a handling host the starts' thread
  // (and the threads it makes) take them.
  sigset_t old;
  ::pthread_sigmask(SIG_BLOCK, &usr1, &old);
  std::thread signaller(SignalTheGroup, &signals);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  int signalled = 0;
  for (int start = 0; signalled < 100; ++start) {
    if (start == 100000) {
      fault("the group was signalled during only " + std::to_string(signalled) + " starts");
      break;
    }
    const uint64_t before = signals.sent.load();
    PROCESS_INFORMATION p{};
    const BOOL started = CreateProcessW({u"/bin/sleep", u"30"}, nullptr, DETACHED_PROCESS, nullptr, &p);
    if (signals.sent.load() >= before + 2) ++signalled;
    if (!started) {
      fault("start " + std::to_string(start) + " failed: " + std::to_string(GetLastError()));
      continue;
    }
    // The exec is done when the start returns: the program runs its own image.
    const auto pid = static_cast<pid_t>(p.dwProcessId);
    ProcessStat stat;
    if (!ReadProcessStat(pid, &stat) || stat.comm != "sleep" || stat.state == 'Z') {
      fault("start " + std::to_string(start) + " reported a program that never ran: " + Describe(pid));
    } else {
      const SignalState state = ReadSignalState(pid);
      if (!state.read || state.pending || state.blocked || state.ignored)
        fault("start " + std::to_string(start) + ": pending " + Hex(state.pending) + " blocked " + Hex(state.blocked) +
              " ignored " + Hex(state.ignored));
      if (SessionAndGroup(pid) != std::make_pair(pid, pid)) fault("start " + std::to_string(start) + ": not apart");
    }
    TerminateProcess(p.hProcess, 1);
    if (WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0) fault("no end seen");
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
  signals.stop.store(true);
  signaller.join();
  std::fflush(nullptr);
  std::_Exit(std::min(faults, 100));
}

int FaultsOfStartsUnderSignalsToTheGroup() {
  int faults = 0;
  for (const bool handles : {true, false}) {
    const pid_t host = ::fork();
    if (host == 0) RunSignalledHost(handles);
    int status = 0;
    if (host < 0 || ::waitpid(host, &status, 0) != host || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "a host that %s SIGUSR1: status %d\n", handles ? "handles" : "blocks", status);
      ++faults;
    }
  }
  return faults;
}

// Run in a process of its own; each host signals only its own group.
TEST(ProcessDeathTest, ADetachedStartWhileItsGroupIsSignalledRunsItsProgramWithNoneOfTheSignals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FaultsOfStartsUnderSignalsToTheGroup()), ::testing::ExitedWithCode(0), "");
}

// --- A subreaper host out of descriptors ---

int OpenDescriptorCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n - 1;  // the directory's own
}

// The lowest of the four descriptors a start's pipes take: the start hook
// lowers the limit to it, so that every descriptor below is taken while the
// start closes its children's ends, and the pidfd finds none.
rlim_t g_pipesLowest = 0;

void LimitDescriptorsBelowTheStartsPipes() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = g_pipesLowest;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// A host that adopts orphans, with the four highest descriptors below its
// limit left for the start's pipes and then its limit lowered below them:
// the start has its pipes but no pidfd of the process it holds. It fails
// for want of descriptors, and leaves no process of its own behind, through
// further such starts; once descriptors are back, a start succeeds.
int FaultsOfASubreaperHostOutOfDescriptors() {
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    fault("no subreaper");
    return faults;
  }
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlimit low{static_cast<rlim_t>(OpenDescriptorCount() + 64), limit.rlim_max};
  if (low.rlim_cur > limit.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &low) != 0) {
    fault("no lower limit");
    return faults;
  }
  std::vector<int> fillers;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
  if (fillers.size() < 8) {
    fault("too few descriptors");
    return faults;
  }
  // Opened in ascending order: the last four are the highest.
  for (int i = 0; i < 4; ++i) {
    g_pipesLowest = static_cast<rlim_t>(fillers.back());
    ::close(fillers.back());
    fillers.pop_back();
  }
  SetDetachedStartHookForTests(LimitDescriptorsBelowTheStartsPipes);
  for (int start = 0; start < 5; ++start) {
    ::setrlimit(RLIMIT_NOFILE, &low);
    PROCESS_INFORMATION p{};
    SetLastError(0);
    const BOOL started = CreateProcessW({u"/bin/true"}, nullptr, DETACHED_PROCESS, nullptr, &p);
    const DWORD error = GetLastError();
    ::setrlimit(RLIMIT_NOFILE, &low);  // for the look at the process table
    if (started) {
      fault("a start with no descriptor for its pidfd succeeded");
      CloseHandle(p.hThread);
      CloseHandle(p.hProcess);
      break;
    }
    if (error != ERROR_TOO_MANY_OPEN_FILES) fault("error " + std::to_string(error));
    // Reaped before the start returns.
    for (const pid_t pid : ChildProcesses()) fault("start " + std::to_string(start) + " left " + Describe(pid));
  }
  SetDetachedStartHookForTests(nullptr);
  for (const int fd : fillers) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  PROCESS_INFORMATION p{};
  if (!CreateProcessW({u"/bin/true"}, nullptr, DETACHED_PROCESS, nullptr, &p)) {
    fault("no start once descriptors were back");
  } else {
    if (WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0) fault("no end seen");
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
  for (const pid_t pid : ChildProcesses()) fault("left at the end: " + Describe(pid));
  return faults;
}

// Run in a process of its own (a fresh run of this binary), so that no
// other test runs in a subreaper or with a lower descriptor limit.
TEST(ProcessDeathTest, ASubreaperHostOutOfDescriptorsFailsTheStartAndKeepsNoZombieOfIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FaultsOfASubreaperHostOutOfDescriptors()), ::testing::ExitedWithCode(0), "");
}

// --- A cancelled starting thread ---

// A thread that starts a detached /bin/true, is cancelled inside the start
// (by the start hook) or between the start and the close of its handles,
// closes them and only then meets a cancellation point of its own.
struct CancelledStart {
  bool inStart;
  BOOL started = FALSE;
  pid_t pid = 0;
  bool closed = false;
};

void CancelThisThread() { ::pthread_cancel(::pthread_self()); }

__attribute__((noinline)) void StartAndClose(CancelledStart* start) {
  PROCESS_INFORMATION p{};
  start->started = CreateProcessW({u"/bin/true"}, nullptr, DETACHED_PROCESS, nullptr, &p);
  start->pid = static_cast<pid_t>(p.dwProcessId);
  if (!start->inStart) ::pthread_cancel(::pthread_self());
  if (start->started) {
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
  start->closed = true;
}

// The cancellation is taken here, in a frame with no locals: a forced
// unwind skips the frame ends that clear AddressSanitizer's marks around a
// frame's locals, which would be left on the stack for the thread's end.
void* RunCancelledStart(void* argument) {
  StartAndClose(static_cast<CancelledStart*>(argument));
  ::pthread_testcancel();
  return nullptr;
}

int FaultsOfCancelledStarts() {
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  // A sanitizer starts a thread of its own with the process's first one.
  std::thread([] {}).join();
  const int descriptors = OpenDescriptorCount();
  for (const bool inStart : {true, false}) {
    const std::string what = inStart ? "cancelled in the start: " : "cancelled before the close: ";
    SetDetachedStartHookForTests(inStart ? CancelThisThread : nullptr);
    for (int i = 0; i < 20; ++i) {
      CancelledStart start{inStart};
      pthread_t thread;
      if (::pthread_create(&thread, nullptr, RunCancelledStart, &start) != 0) {
        fault(what + "no thread");
        break;
      }
      void* result = nullptr;
      ::pthread_join(thread, &result);
      if (result != PTHREAD_CANCELED) fault(what + "the thread was not cancelled");
      if (!start.started) fault(what + "the start failed");
      if (!start.closed) fault(what + "the handles were not closed");
    }
  }
  SetDetachedStartHookForTests(nullptr);
  // The programs end by themselves; their watches end with them (a wait
  // bounded only against a hang).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((!ChildProcesses().empty() || OpenDescriptorCount() != descriptors) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (const pid_t pid : ChildProcesses()) fault("left: " + Describe(pid));
  if (OpenDescriptorCount() != descriptors)
    fault(std::to_string(OpenDescriptorCount() - descriptors) + " descriptors left open");
  return faults;
}

// Run in a process of its own, so that its process table and descriptors
// are the test's alone.
TEST(ProcessThreaded, AStartAndTheCloseOfItsHandlesAreNoCancellationPoints) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FaultsOfCancelledStarts()), ::testing::ExitedWithCode(0), "");
}

// --- A start with no thread for its watcher ---

// A host that adopts orphans (so that a detached program comes back to it)
// and whose threads cannot be made: their stacks cannot be had, as when
// memory, a process limit or a pids limit runs out. A start of either kind
// ends the program it ran, reaps it and closes what it opened, and fails
// with ERROR_NOT_ENOUGH_MEMORY instead of throwing; once threads can be made
// again, a start succeeds.
int FaultsOfStartsWithNoThreadForTheWatcher() {
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    fault("no subreaper");
    return faults;
  }
  // A sanitizer starts a thread of its own with the process's first one.
  std::thread([] {}).join();
  const int descriptors = OpenDescriptorCount();
  pthread_attr_t usual, unmakeable;
  if (::pthread_getattr_default_np(&usual) != 0 || ::pthread_attr_init(&unmakeable) != 0 ||
      ::pthread_attr_setstacksize(&unmakeable, size_t{1} << 50) != 0) {
    fault("no thread attributes");
    return faults;
  }
  for (const DWORD flags : {DWORD{0}, DETACHED_PROCESS}) {
    const std::string what = flags ? "detached: " : "child: ";
    ::pthread_setattr_default_np(&unmakeable);
    PROCESS_INFORMATION p{};
    BOOL started = FALSE;
    DWORD error = 0;
    try {
      SetLastError(0);
      started = CreateProcessW({u"/bin/sleep", u"30"}, nullptr, flags, nullptr, &p);
      error = GetLastError();
    } catch (const std::exception& e) {
      fault(what + "the start threw: " + e.what());
    }
    ::pthread_setattr_default_np(&usual);
    if (started) {
      fault(what + "the start succeeded");
      TerminateProcess(p.hProcess, 1);
      WaitForSingleObject(p.hProcess, 10000);
      CloseHandle(p.hThread);
      CloseHandle(p.hProcess);
    } else if (error != ERROR_NOT_ENOUGH_MEMORY && faults == 0) {
      fault(what + "error " + std::to_string(error));
    }
    if (p.hProcess || p.hThread || p.dwProcessId) fault(what + "a failed start gave a process");
    // Ended and reaped before the start returned.
    for (const pid_t pid : ChildProcesses()) {
      fault(what + "left " + Describe(pid));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    if (OpenDescriptorCount() != descriptors)
      fault(what + std::to_string(OpenDescriptorCount() - descriptors) + " descriptors left open");
  }
  ::pthread_attr_destroy(&unmakeable);
  ::pthread_attr_destroy(&usual);
  PROCESS_INFORMATION p{};
  if (!CreateProcessW({u"/bin/true"}, nullptr, DETACHED_PROCESS, nullptr, &p)) {
    fault("no start once threads could be made");
  } else {
    if (WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0) fault("no end seen");
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
  }
  return faults;
}

// Run in a process of its own: a subreaper with threads that cannot be made.
TEST(ProcessDeathTest, AStartWithNoThreadForItsWatcherEndsItsProgramAndFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FaultsOfStartsWithNoThreadForTheWatcher()), ::testing::ExitedWithCode(0), "");
}

// --- The intermediate of a start killed from outside ---

// A killer thread kills the intermediate of a detached start 0 to 400 µs
// after it appears, as an out-of-memory kill would (it is a copy of the
// host): the start hook arms it just before the fork, with the starting
// thread's id, and it watches that thread's children for the intermediate,
// which it kills through a pidfd taken as soon as it is seen.
struct IntermediateKiller {
  std::atomic<pid_t> starter{0};  // armed while not 0
  std::atomic<bool> quit{false};
  std::atomic<int> killedInStart{0};
  bool copies = false;
  uint32_t seed = 0;
};
IntermediateKiller* g_killer = nullptr;

// The intermediate among the children of the starting thread: the one in
// this process's session. A program whose start has ended may be a child
// of that thread too (this host adopts orphans), but it runs in a session
// of its own.
pid_t IntermediateOf(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/children");
  const pid_t session = ::getsid(0);
  for (pid_t pid = 0; in >> pid;)
    if (SessionAndGroup(pid).first == session) return pid;
  return 0;
}

void KillIntermediates(IntermediateKiller* killer) {
  using Clock = std::chrono::steady_clock;
  std::mt19937 random(killer->seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, 400);
  while (!killer->quit.load()) {
    const pid_t starter = killer->starter.load();
    if (!starter) {
      std::this_thread::yield();
      continue;
    }
    const pid_t candidate = IntermediateOf(starter);
    if (!candidate) continue;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, candidate, 0));
    // Still the one in this session once held by its pidfd.
    if (fd >= 0 && SessionAndGroup(candidate).first != ::getsid(0)) {
      ::close(fd);
      continue;
    }
    const auto at = Clock::now() + std::chrono::microseconds(delayMicroseconds(random));
    while (Clock::now() < at) {
    }
    if (fd >= 0 && killer->starter.load() == starter && ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0)
      killer->killedInStart.fetch_add(1);
    if (fd >= 0) ::close(fd);
    // Disarmed by the start's end; armed again by the next.
    while (killer->starter.load() == starter && !killer->quit.load()) std::this_thread::yield();
  }
}

void ArmTheKiller() {
  if (g_killer->copies) CopyTheHostFromAnotherThread();
  g_killer->starter.store(static_cast<pid_t>(::syscall(SYS_gettid)));
}

// A host that adopts orphans, so that whatever a start leaves comes back to
// it, starts /bin/sleep detached 100 times with its intermediate killed,
// for each case with a copy of the host, forked by another thread just
// before the start forks, alive until the end. A start that succeeds gave a
// program running its own image; one that fails fails for want of memory
// and leaves no process of its own behind, its held process included. No
// start waits for the copy.
int FaultsOfStartsWithTheirIntermediateKilled(uint32_t seed) {
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    if (faults < 20) std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    fault("no subreaper");
    return faults;
  }
  std::thread([] {}).join();
  for (const bool copies : {false, true}) {
    const std::string what = copies ? "with a copy: " : "without a copy: ";
    const int descriptors = OpenDescriptorCount();
    CopyForker forker;
    if (::pipe2(forker.release, O_CLOEXEC) != 0) {
      fault("no pipe");
      return faults;
    }
    g_forker = &forker;
    std::thread forking(ForkCopies, &forker);
    IntermediateKiller killer;
    killer.copies = copies;
    killer.seed = seed + (copies ? 1 : 0);
    g_killer = &killer;
    std::thread killing(KillIntermediates, &killer);
    SetDetachedStartHookForTests(ArmTheKiller);
    std::set<pid_t> copyPids;
    int succeeded = 0;
    for (int start = 0; start < 100; ++start) {
      const std::string which = what + "start " + std::to_string(start) + ": ";
      PROCESS_INFORMATION p{};
      SetLastError(0);
      const BOOL started = CreateProcessW({u"/bin/sleep", u"30"}, nullptr, DETACHED_PROCESS, nullptr, &p);
      const DWORD error = GetLastError();
      killer.starter.store(0);
      if (copies) {
        std::lock_guard<std::mutex> guard(forker.lock);
        int status = 0;
        if (forker.copy <= 0 || ::waitpid(forker.copy, &status, WNOHANG) != 0)
          fault(which + "the start waited for the copy to end");
        copyPids.insert(forker.copy);
      }
      if (started) {
        ++succeeded;
        const auto pid = static_cast<pid_t>(p.dwProcessId);
        ProcessStat stat;
        if (!ReadProcessStat(pid, &stat) || stat.comm != "sleep" || stat.state == 'Z')
          fault(which + "reported a program that never ran: " + Describe(pid));
        TerminateProcess(p.hProcess, 1);
        if (WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0) fault(which + "no end seen");
        CloseHandle(p.hThread);
        CloseHandle(p.hProcess);
      } else if (error != ERROR_NOT_ENOUGH_MEMORY) {
        fault(which + "error " + std::to_string(error));
      }
      for (const pid_t pid : ChildProcesses()) {
        if (copyPids.count(pid)) continue;
        fault(which + "left " + Describe(pid));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
      }
    }
    SetDetachedStartHookForTests(nullptr);
    killer.quit.store(true);
    killing.join();
    if (killer.killedInStart.load() == 0) fault(what + "no intermediate was killed during its start");
    std::printf("%s%d of 100 started, %d intermediates killed in their start\n", what.c_str(), succeeded,
                killer.killedInStart.load());
    {
      std::lock_guard<std::mutex> guard(forker.lock);
      forker.quit = true;
      forker.changed.notify_all();
    }
    forking.join();
    ::close(forker.release[1]);
    for (const pid_t copy : copyPids) {
      int status = -1;
      if (::waitpid(copy, &status, 0) != copy || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fault(what + "a copy ended before it was released");
    }
    ::close(forker.release[0]);
    g_forker = nullptr;
    g_killer = nullptr;
    if (OpenDescriptorCount() != descriptors)
      fault(what + std::to_string(OpenDescriptorCount() - descriptors) + " descriptors left open");
  }
  return faults;
}

// Run in a process of its own, a subreaper. The seed of the kill delays is
// printed; ZT_KILLED_INTERMEDIATES_SEED gives one to rerun.
TEST(ProcessDeathTest, AStartWhoseIntermediateIsKilledFailsAndLeavesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  uint32_t seed = 0;
  if (const char* given = std::getenv("ZT_KILLED_INTERMEDIATES_SEED")) {
    seed = static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  } else {
    seed = std::random_device{}();
    std::printf("kill delays seed %u (rerun with ZT_KILLED_INTERMEDIATES_SEED=%u)\n", seed, seed);
  }
  EXPECT_EXIT(std::_Exit(FaultsOfStartsWithTheirIntermediateKilled(seed)), ::testing::ExitedWithCode(0), "")
      << "seed " << seed;
}

// --- The host's group stopped and continued ---

// A host in a process group of its own starts detached programs while this
// process stops and continues that group without pause. The held process of
// a start may take a stop on its way out of the group, in a session of its
// own where the group's continue never comes: each start returns all the
// same, with its program running its own image in a session of its own.
// The host says the end of each start on a pipe.
[[noreturn]] void RunStoppedHost(int progress, int starts) {
  ::setpgid(0, 0);
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    if (faults < 20) std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  for (int start = 0; start < starts; ++start) {
    const std::string which = "start " + std::to_string(start) + ": ";
    PROCESS_INFORMATION p{};
    if (!CreateProcessW({u"/bin/sleep", u"30"}, nullptr, DETACHED_PROCESS, nullptr, &p)) {
      fault(which + "failed: " + std::to_string(GetLastError()));
    } else {
      const auto pid = static_cast<pid_t>(p.dwProcessId);
      ProcessStat stat;
      if (!ReadProcessStat(pid, &stat) || stat.comm != "sleep" || stat.state == 'Z' || stat.state == 'T')
        fault(which + "reported a program that does not run: " + Describe(pid));
      if (SessionAndGroup(pid) != std::make_pair(pid, pid)) fault(which + "not apart");
      TerminateProcess(p.hProcess, 1);
      if (WaitForSingleObject(p.hProcess, 10000) != WAIT_OBJECT_0) fault(which + "no end seen");
      CloseHandle(p.hThread);
      CloseHandle(p.hProcess);
    }
    const char one = 1;
    if (::write(progress, &one, 1) != 1) fault("no progress pipe");
  }
  std::fflush(nullptr);
  std::_Exit(std::min(faults, 100));
}

int FaultsOfStartsWhileTheGroupIsStoppedAndContinued() {
  using Clock = std::chrono::steady_clock;
  constexpr int kStarts = 500;
  int faults = 0;
  int progress[2];
  if (::pipe2(progress, O_CLOEXEC) != 0) return 1;
  const pid_t host = ::fork();
  if (host == 0) {
    ::close(progress[0]);
    RunStoppedHost(progress[1], kStarts);
  }
  ::close(progress[1]);
  if (host < 0) return 1;
  ::setpgid(host, host);  // whichever of the two comes first
  int ended = 0;
  uint64_t stops = 0;
  auto lastEnd = Clock::now();
  for (;;) {
    ::kill(-host, SIGSTOP);
    ::kill(-host, SIGCONT);
    ++stops;
    pollfd p{progress[0], POLLIN, 0};
    if (::poll(&p, 1, 0) == 1) {
      char ends[64];
      const ssize_t n = ::read(progress[0], ends, sizeof ends);
      if (n <= 0) break;  // the host has ended
      ended += static_cast<int>(n);
      lastEnd = Clock::now();
    } else if (Clock::now() - lastEnd > std::chrono::seconds(60)) {
      // A bound only against the hang: a start stopped for good never ends.
      std::fprintf(stderr, "start %d never returned\n", ended);
      ++faults;
      ::kill(-host, SIGKILL);
      break;
    }
  }
  ::kill(-host, SIGCONT);
  int status = 0;
  if (::waitpid(host, &status, 0) != host || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the host ended with status %d\n", status);
    ++faults;
  }
  if (ended != kStarts) {
    std::fprintf(stderr, "%d of %d starts ended\n", ended, kStarts);
    ++faults;
  }
  std::printf("%llu stops of the group\n", static_cast<unsigned long long>(stops));
  ::close(progress[0]);
  return faults;
}

// Run in a process of its own, which stops and continues its host's group.
TEST(ProcessDeathTest, StartsWhileTheHostsGroupIsStoppedAndContinuedReturnWithTheirProgramsRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(FaultsOfStartsWhileTheGroupIsStoppedAndContinued()), ::testing::ExitedWithCode(0), "");
}

TEST(Process, ErrnoTable) {
  struct Case {
    int error;
    DWORD code;
  } cases[] = {{ENOENT, 2}, {EACCES, 5}, {EPERM, 5},  {ENOEXEC, 193}, {ENOTDIR, 3},
               {ENOMEM, 8}, {EMFILE, 4}, {ENFILE, 4}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.error), c.code) << c.error;
}

}  // namespace
