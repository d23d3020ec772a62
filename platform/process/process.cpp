#include "platform/process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/kernel_object.h"
#include "platform/threads/thread.h"

extern char** environ;

namespace {

class Process;

// A start and the close of a process's handles are no cancellation points:
// a thread cancelled inside one would leave the processes of a start
// unreaped and its descriptors open, or unwind through a destructor.
class NoCancel {
 public:
  NoCancel() { ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_old); }
  ~NoCancel() { ::pthread_setcancelstate(m_old, nullptr); }
  NoCancel(const NoCancel&) = delete;
  NoCancel& operator=(const NoCancel&) = delete;

 private:
  int m_old = PTHREAD_CANCEL_ENABLE;
};

// What a child's watcher needs, shared with the object while both live.
// A detached child (one meant to outlive its starter) is no child of this
// process: it is watched through a pidfd, and the watch also ends when the
// last handle goes, since no one can ask for the end any more and a
// module's thread must not wait there for another process's lifetime.
// Only a host that adopts orphans (a child subreaper) is its parent after
// all: then it is reaped as any child, even after its last handle went.
struct Child {
  explicit Child(pid_t pid) : pid(pid) {}
  ~Child() {
    const NoCancel noCancel;
    if (pidfd >= 0) ::close(pidfd);
    if (abandoned >= 0) ::close(abandoned);
  }
  pid_t pid;
  int pidfd = -1;            // detached only: readable once the process has ended
  int abandoned = -1;        // detached only: an eventfd, written when the last handle goes
  Process* owner = nullptr;  // under the object lock
};

// A process this one started. The watcher of a child waits for the end
// without reaping (so the pid cannot be reused while it may still be
// signalled), marks the object finished under the object lock, then reaps;
// that of a detached process marks it finished when its pidfd says it ended.
class Process : public kernel::Object {
 public:
  explicit Process(std::shared_ptr<Child> child) : pid(child->pid), child(std::move(child)) {
    this->child->owner = this;
  }
  // Runs under the object lock.
  ~Process() override {
    const NoCancel noCancel;
    child->owner = nullptr;
    if (child->abandoned >= 0) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(child->abandoned, &one, sizeof one);
    }
  }
  bool IsSignalled(kernel::Clock::time_point) override { return finished; }

  pid_t pid;
  std::shared_ptr<Child> child;
  bool finished = false;
  bool terminated = false;
  DWORD terminateCode = 0;
  DWORD exitCode = STILL_ACTIVE;
};

// The thread handle of a child: signalled with it.
class ProcessThread : public kernel::Object {
 public:
  explicit ProcessThread(Process* process) : process(process) { kernel::AddRef(process); }
  ~ProcessThread() override { kernel::Release(process); }
  bool IsSignalled(kernel::Clock::time_point) override { return process->finished; }
  kernel::WaitList& Waiters() override { return process->Waiters(); }
  Process* process;
};

std::atomic<void (*)()>& DetachedStartHook() {
  static std::atomic<void (*)()> hook{nullptr};
  return hook;
}

struct TestLog {
  std::mutex lock;
  std::vector<std::u16string> arguments;
  std::u16string commandLine;
  int nextFault = 0;
};
TestLog& Log() {
  static TestLog* log = new TestLog;
  return *log;
}

// The exit status of a process that is not this one's child cannot be read.
constexpr DWORD kExitCodeUnknown = 0xFFFFFFFFu;

// True when the detached process has ended; false when its last handle went first.
bool WaitForEndOrAbandon(const Child& child) {
  pollfd fds[2] = {{child.pidfd, POLLIN, 0}, {child.abandoned, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 || (fds[1].revents & POLLIN) == 0;
}

// Reaps a detached process whose parent this process became: a host that
// is a child subreaper adopts it when the intermediate exits. Only that
// process is waited for, through its pidfd; one that is no child of ours
// (the usual case, adopted by another reaper) gives ECHILD at once. A
// blocking call waits only for a child of ours that ends.
void ReapIfOurs(int pidfd, bool block) {
  siginfo_t info{};
  const int options = WEXITED | (block ? 0 : WNOHANG);
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, options) != 0 && errno == EINTR) {
  }
}

// A held process that this process has no pidfd of (none could be opened)
// and that was told to give up: a host that adopts orphans is its parent
// once the intermediate is reaped, and no other process can reap it, so its
// pid names it until it is waited for here.
void ReapUnwatched(pid_t held) {
  int adopts = 0;
  if (::prctl(PR_GET_CHILD_SUBREAPER, &adopts, 0, 0, 0) != 0 || !adopts) return;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(held), &info, WEXITED) != 0 && errno == EINTR) {
  }
}

void WatchDetached(const Child& child) {
  if (!WaitForEndOrAbandon(child)) {
    // The last handle went first: a process of another reaper is left to
    // it, one of ours is reaped when it ends.
    ReapIfOurs(child.pidfd, true);
    return;
  }
  // Reaped before the end is signalled, so that a waiter finds no zombie left.
  ReapIfOurs(child.pidfd, false);
  kernel::Guard guard(kernel::Lock());
  if (Process* process = child.owner) {
    process->exitCode = process->terminated ? process->terminateCode : kExitCodeUnknown;
    process->finished = true;
    kernel::Notify(process);
  }
}

void Watch(std::shared_ptr<Child> child) {
  if (child->pidfd >= 0) return WatchDetached(*child);
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOWAIT);
  } while (r != 0 && errno == EINTR);
  {
    kernel::Guard guard(kernel::Lock());
    if (Process* process = child->owner) {
      if (process->terminated) {
        process->exitCode = process->terminateCode;
      } else if (r == 0 && info.si_code == CLD_EXITED) {
        process->exitCode = static_cast<DWORD>(info.si_status);
      } else if (r == 0) {
        process->exitCode = 128u + static_cast<DWORD>(info.si_status);
      } else {
        process->exitCode = 0xFFFFFFFFu;
      }
      process->finished = true;
      kernel::Notify(process);
    }
  }
  int status = 0;
  while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// --- Starting a detached process ---
//
// A process meant to outlive its starter must never be the starter's child:
// a child that ends is kept as a zombie in the starter's process table
// until the starter reaps it, and a module inside a host may keep no thread
// waiting to do that. So an intermediate child starts it and exits, reaped
// here, and the process is adopted by the system's reaper. A host that is a
// child subreaper adopts it itself and so has to reap it: it is reaped when
// its end is seen, or, once its handles are closed, by a watch that waits
// for that end as for any child's. It is held before its exec until this
// process has its pidfd, so the pid cannot name another process by then;
// the pidfd then watches and signals it.
//
// The start waits only for what its own children say, in messages of a
// fixed size, never for the end of the report pipe: a copy of this process
// that another thread forks meanwhile holds the pipe's write end as long as
// it lives. The intermediate starts the process as vfork does, resuming
// once the process has executed or ended, and then says it is done; so the
// report of a failed exec always comes before that word. An intermediate
// that ends without that word was killed (an out-of-memory kill takes a
// copy of the host as readily as the host): its end is seen through a
// pidfd, not through the pipe, and since nothing then tells the held
// process's exec from its death, the held process is ended and the start
// fails.
//
// A stop sent to the host's group while the held process is still in it
// may be taken once it has left the group, where the group's continue
// never reaches it; the start continues it itself while its exec is late.
//
// A start ends with its starter, whenever that dies: until the exec the
// held process and the intermediate are all the start is, and each holds
// every descriptor of the starter (its pipes to a shell among them). Each
// is killed when its parent dies (the intermediate's parent is the
// starter's thread, which waits in the start until it has reaped it), and
// one that finds its parent gone already exits. Neither waits for the end
// of a descriptor of the starter: a copy of the starter forked meanwhile
// holds those as long as it lives. The held process drops that tie once
// the starter has its pidfd and its descriptors are its own, just before
// the exec: the intermediate exits at the exec, and the process runs on.
//
// Between a fork and the exec only raw system calls run, in functions the
// sanitizers leave alone: the copy of a multithreaded process may find any
// lock taken (the allocator's, a sanitizer's), so nothing that may take one
// runs there. Every signal is blocked across the fork, so no handler of the
// host runs in the copies either. What the host's process group is sent
// meanwhile (a terminal's interrupt or hangup) waits in the held process
// until it has left the group; it is dropped then, and the program begins
// with every signal at its default, none blocked and none pending.

#define ZT_FORKED_SIDE __attribute__((noinline, no_sanitize("address", "undefined"), no_sanitize_thread))

struct DetachedPlan {
  const char* path;
  char* const* argv;
  char* const* envp;
  long starter;                 // the starter's pid
  int reportRead, reportWrite;  // Report messages of the held process and the intermediate
  int holdRead, holdWrite;      // one byte: kGo lets the held process go on to its exec, another ends it
  int32_t* heldPid;             // in memory shared with the starter: the held process's pid, once it exists
};

// One message on the report pipe (written whole: far below the pipe's
// atomic size). The held process says its pid, then an exec's errno if its
// exec fails; the intermediate says it is done last (with the errno of a
// failed start of the held process).
struct Report {
  int32_t kind;
  int32_t value;
};
constexpr int32_t kReportPid = 1;
constexpr int32_t kReportExecError = 2;
constexpr int32_t kReportDone = 3;
constexpr char kGo = 1;
constexpr char kGiveUp = 0;

// The kernel's sigaction record on x86-64.
struct KernelSigaction {
  void* handler;
  unsigned long flags;
  void* restorer;
  uint64_t mask;
};

constexpr long kKernelSigsetBytes = 8;
constexpr int kKernelSignals = 64;

[[noreturn]] ZT_FORKED_SIDE void ExitNow(int code) {
  for (;;) ::syscall(SYS_exit_group, code);
}

ZT_FORKED_SIDE bool DevNullAt(int fd, int flags) {
  const long n = ::syscall(SYS_open, "/dev/null", flags, 0);
  if (n < 0) return false;
  if (n == fd) return true;
  const bool ok = ::syscall(SYS_dup2, n, fd) == fd;
  ::syscall(SYS_close, n);
  return ok;
}

// Killed when the parent dies; false when it has died already (the parent
// is then another process).
ZT_FORKED_SIDE bool EndWithParent(long parent) {
  ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  return ::syscall(SYS_getppid) == parent;
}

// The held process: says its pid, waits for the word to go, then sets up
// its descriptors, session and signals and executes. A failed exec is
// reported on the report descriptor.
[[noreturn]] ZT_FORKED_SIDE void RunHeld(const DetachedPlan& plan, long intermediate) {
  if (!EndWithParent(intermediate)) ExitNow(127);
  const Report hello{kReportPid, static_cast<int32_t>(::syscall(SYS_getpid))};
  ::syscall(SYS_write, plan.reportWrite, &hello, sizeof hello);
  char go = kGiveUp;
  long n;
  do {
    n = ::syscall(SYS_read, plan.holdRead, &go, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1 || go != kGo) ExitNow(127);  // the starter gave up on it
  ::syscall(SYS_close, plan.holdRead);
  long report = ::syscall(SYS_fcntl, plan.reportWrite, F_DUPFD_CLOEXEC, 3);
  int error = report < 0 ? errno : 0;
  if (!error && !(DevNullAt(0, O_RDONLY) && DevNullAt(1, O_WRONLY) && ::syscall(SYS_dup2, 1, 2) == 2)) error = errno;
  if (!error && report != 3) {
    if (::syscall(SYS_dup3, report, 3, O_CLOEXEC) == 3) {
      report = 3;
    } else {
      error = errno;
    }
  }
  // No descriptor of the starter's beyond the standard three (all /dev/null).
  if (!error && ::syscall(SYS_close_range, 4u, ~0u, 0u) != 0) {
    rlimit limit{};
    if (::syscall(SYS_getrlimit, RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = 65536;
    for (rlim_t fd = 4; fd < limit.rlim_cur; ++fd) ::syscall(SYS_close, static_cast<long>(fd));
  }
  if (!error && ::syscall(SYS_setsid) < 0) error = errno;
  if (!error) {
    // Out of the group, nothing more of its signals comes; what came is
    // pending here, blocked, and a pending signal set to be ignored is
    // discarded. Then every signal goes to its default, and none is blocked.
    uint64_t pending = 0;
    if (::syscall(SYS_rt_sigpending, &pending, kKernelSigsetBytes) != 0) pending = ~uint64_t{0};
    const KernelSigaction ignore{reinterpret_cast<void*>(SIG_IGN), 0, nullptr, 0};
    const KernelSigaction fallback{reinterpret_cast<void*>(SIG_DFL), 0, nullptr, 0};
    for (int sig = 1; sig <= kKernelSignals; ++sig) {
      if (sig == SIGKILL || sig == SIGSTOP) continue;
      if (pending & (uint64_t{1} << (sig - 1))) ::syscall(SYS_rt_sigaction, sig, &ignore, nullptr, kKernelSigsetBytes);
      ::syscall(SYS_rt_sigaction, sig, &fallback, nullptr, kKernelSigsetBytes);
    }
    const uint64_t none = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, kKernelSigsetBytes);
    ::syscall(SYS_prctl, PR_SET_PDEATHSIG, 0, 0, 0, 0);
    ::syscall(SYS_execve, plan.path, plan.argv, plan.envp);
    error = errno;
  }
  const Report failed{kReportExecError, error};
  ::syscall(SYS_write, report >= 0 ? report : plan.reportWrite, &failed, sizeof failed);
  ExitNow(127);
}

// The intermediate: starts the held process, resumes once it has executed
// or ended (its memory is its own copy; the vfork flag only holds this one
// until then), says it is done and exits. The starter's ends of the socket
// and the pipe stay with the starter alone, so that the held process sees
// the socket's end when the starter and its copies have closed it.
[[noreturn]] ZT_FORKED_SIDE void RunIntermediate(const DetachedPlan& plan) {
  if (!EndWithParent(plan.starter)) ExitNow(127);
  ::syscall(SYS_close, plan.holdWrite);
  ::syscall(SYS_close, plan.reportRead);
  const long self = ::syscall(SYS_getpid);
  // The kernel writes the held process's pid for the starter before it
  // runs, so the starter knows it even if this one is killed at once.
  const long held = ::syscall(SYS_clone, CLONE_VFORK | CLONE_PARENT_SETTID | SIGCHLD, 0, plan.heldPid, 0, 0);
  if (held == 0) RunHeld(plan, self);
  const Report done{kReportDone, held > 0 ? 0 : errno};
  ::syscall(SYS_write, plan.reportWrite, &done, sizeof done);
  ExitNow(0);
}

// The intermediate's pid here, or -1 with errno.
ZT_FORKED_SIDE long ForkIntermediate(const DetachedPlan& plan) {
  const long pid = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (pid == 0) RunIntermediate(plan);
  return pid;
}

// How long a start waits for a word of its children before it looks at
// them again: the intermediate may have been killed while a copy of this
// process holds the report pipe open, and the held process may have been
// stopped in a session of its own, where no continue sent to this process's
// group reaches it.
constexpr int kLookAgainMs = 50;

// True once the intermediate has ended, or is no longer ours to wait for (a
// host that reaps every child, or that ignores SIGCHLD, may have reaped it).
bool IntermediateEnded(pid_t intermediate) {
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(intermediate), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (r != 0 && errno == EINTR);
  return r != 0 || info.si_pid != 0;
}

// Starts a detached process: 0 with its pid and a pidfd, or an errno value
// (of the fork, the pidfd or the exec; EAGAIN when a child of the start was
// killed).
int StartDetached(const char* path, char* const* argv, pid_t* pid, int* pidfd) {
  int report[2], hold[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  // A socket, so that the word to a held process killed meanwhile fails
  // instead of raising SIGPIPE here.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, hold) != 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  void* shared = ::mmap(nullptr, sizeof(int32_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    const int error = errno;
    for (const int end : {report[0], report[1], hold[0], hold[1]}) ::close(end);
    return error;
  }
  auto* heldPid = static_cast<int32_t*>(shared);
  if (void (*hook)() = DetachedStartHook().load()) hook();
  const DetachedPlan plan{path, argv, environ, ::getpid(), report[0], report[1], hold[0], hold[1], heldPid};
  sigset_t all, mask;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &mask);
  const long intermediate = ForkIntermediate(plan);
  int error = intermediate < 0 ? errno : 0;
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::close(report[1]);
  ::close(hold[0]);
  pid_t held = 0;
  int fd = -1;
  if (!error) {
    // The intermediate's end wakes the wait at once; without a descriptor
    // for it, the next look sees it.
    const int intermediateFd = static_cast<int>(::syscall(SYS_pidfd_open, intermediate, 0));
    // Read without waiting: the wait is the poll's, which no copy holds.
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);
    int execError = 0;
    bool died = false;
    bool wentOn = false;
    bool ended = false;
    for (;;) {
      Report message{};
      const ssize_t n = ::read(report[0], &message, sizeof message);
      if (n < 0 && errno == EINTR) continue;
      if (n != static_cast<ssize_t>(sizeof message)) {
        if (n < 0 && errno == EAGAIN && !ended) {
          pollfd fds[2] = {{report[0], POLLIN, 0}, {intermediateFd, POLLIN, 0}};
          if (::poll(fds, 2, kLookAgainMs) == 0 && wentOn) {
            // Still no exec: a stop the host's group was sent while the held
            // process left it is taken in its own session, where the
            // group's continue never comes.
            ::syscall(SYS_pidfd_send_signal, fd, SIGCONT, nullptr, 0);
          }
          ended = IntermediateEnded(static_cast<pid_t>(intermediate));
          continue;
        }
        // The pipe's end, or nothing more of an intermediate that has
        // ended, without its last word: it was killed, and nothing tells
        // the held process's exec from its death then.
        died = true;
        break;
      }
      if (message.kind == kReportPid && !held && message.value > 0) {
        held = static_cast<pid_t>(message.value);
        fd = static_cast<int>(::syscall(SYS_pidfd_open, held, 0));
        // The held process ends on any other byte than the word to go (not
        // on the socket's end, which a copy of this process may hold).
        const char word = fd >= 0 ? kGo : kGiveUp;
        if (fd < 0) error = errno;
        if (::send(hold[1], &word, 1, MSG_NOSIGNAL) == 1) {
          wentOn = fd >= 0;
        } else if (!error) {
          // A held process gone before its word was killed.
          error = errno == EPIPE || errno == ECONNRESET ? EAGAIN : errno;
          ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
        }
      } else if (message.kind == kReportExecError) {
        execError = message.value ? message.value : ENOEXEC;
      } else if (message.kind == kReportDone) {
        if (!error) error = message.value ? message.value : (held ? 0 : EAGAIN);
        break;
      }
    }
    if (!error) error = execError ? execError : (died ? EAGAIN : 0);
    // Killed before its pid came: it ends on its own, with its parent.
    if (!held) held = __atomic_load_n(heldPid, __ATOMIC_ACQUIRE);
    if (intermediateFd >= 0) ::close(intermediateFd);
    ::close(hold[1]);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(intermediate), &status, 0) < 0 && errno == EINTR) {
    }
    if (error && fd < 0 && held > 0) ReapUnwatched(held);
  } else {
    ::close(hold[1]);
  }
  ::close(report[0]);
  ::munmap(shared, sizeof(int32_t));
  if (error) {
    if (fd >= 0) {
      // It has ended, or is ended now: after its intermediate's death it
      // may be running the program. With the intermediate reaped, its
      // parent is settled.
      ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
      ReapIfOurs(fd, true);
      ::close(fd);
    }
    return error;
  }
  *pid = held;
  *pidfd = fd;
  return 0;
}

// Ends a program just started that no watcher will see, and reaps it: a
// child at once, a detached process (through its pidfd, which this closes)
// when it is ours.
void EndUnwatched(pid_t pid, int pidfd) {
  if (pidfd >= 0) {
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    ReapIfOurs(pidfd, true);
    ::close(pidfd);
    return;
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool EndsWithExe(const std::u16string& s) {
  if (s.size() < 4) return false;
  const std::u16string tail = s.substr(s.size() - 4);
  return (tail[0] == u'.') && (tail[1] == u'e' || tail[1] == u'E') && (tail[2] == u'x' || tail[2] == u'X') &&
         (tail[3] == u'e' || tail[3] == u'E');
}

Process* FindProcess(HANDLE handle) {
  if (auto* p = kernel::FindAs<Process>(handle)) return p;
  if (auto* t = kernel::FindAs<ProcessThread>(handle)) return t->process;
  return nullptr;
}

}  // namespace

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

BOOL CreateProcessW(const std::vector<std::u16string>& arguments, LPCWSTR commandLine, DWORD creationFlags,
                    const STARTUPINFOW*, PROCESS_INFORMATION* information) {
  if (arguments.empty() || arguments[0].empty() || !information) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *information = PROCESS_INFORMATION{};
  const NoCancel noCancel;
  std::vector<std::string> argv;
  argv.reserve(arguments.size());
  for (const std::u16string& a : arguments) argv.push_back(Utf16ToUtf8(a));
  if (EndsWithExe(arguments[0])) argv[0].resize(argv[0].size() - 4);
  int fault = 0;
  {
    TestLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.arguments = arguments;
    log.commandLine = commandLine ? commandLine : u"";
    fault = log.nextFault;
    log.nextFault = 0;
  }
  if (fault) {
    SetLastError(Win32ErrorFromErrno(fault));
    return FALSE;
  }
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const bool detached = (creationFlags & DETACHED_PROCESS) != 0;
  pid_t pid = -1;
  int pidfd = -1;
  int error = 0;
  if (detached) {
    error = StartDetached(argv[0].c_str(), pointers.data(), &pid, &pidfd);
  } else {
    // No inheritance: descriptors another thread opens without close-on-exec
    // while this one starts must not leak into a long-lived child either.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!error) error = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
  }
  if (error) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  // The program runs now: a start that cannot give it its objects and its
  // watcher (no thread for lack of processes or memory) ends it instead,
  // and throws nothing.
  std::shared_ptr<Child> child;
  Process* process = nullptr;
  ProcessThread* thread = nullptr;
  try {
    child = std::make_shared<Child>(pid);
    if (detached) {
      child->pidfd = pidfd;
      pidfd = -1;
      child->abandoned = ::eventfd(0, EFD_CLOEXEC);
    }
    process = new Process(child);
    thread = new ProcessThread(process);
    information->hProcess = kernel::Register(process);
    information->hThread = kernel::Register(thread);
    std::thread(Watch, child).detach();
  } catch (...) {
    *information = PROCESS_INFORMATION{};
    {
      kernel::Guard guard(kernel::Lock());
      for (kernel::Object* object : {static_cast<kernel::Object*>(thread), static_cast<kernel::Object*>(process)}) {
        if (!object) continue;
        kernel::Unregister(object);
        kernel::Release(object);
      }
    }
    if (child && child->pidfd >= 0) std::swap(pidfd, child->pidfd);
    child.reset();
    EndUnwatched(pid, pidfd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  information->dwProcessId = static_cast<DWORD>(pid);
  information->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, DWORD* exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kernel::Guard guard(kernel::Lock());
  Process* process = FindProcess(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = process->exitCode;
  return TRUE;
}

BOOL TerminateProcess(HANDLE handle, DWORD exitCode) {
  kernel::Guard guard(kernel::Lock());
  Process* process = FindProcess(handle);
  if (!process) {
    // Not a child of ours: never signalled.
    SetLastError(kernel::Find(handle) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (process->finished) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A child is not yet reaped (its watcher marks it finished first), so its
  // pid is still ours; a detached process is signalled through its pidfd.
  if (!process->terminated) {
    process->terminated = true;
    process->terminateCode = exitCode;
    if (process->child->pidfd >= 0) {
      ::syscall(SYS_pidfd_send_signal, process->child->pidfd, SIGKILL, nullptr, 0);
    } else {
      ::kill(process->pid, SIGKILL);
    }
  }
  return TRUE;
}

DWORD GetProcessId(HANDLE handle) {
  kernel::Guard guard(kernel::Lock());
  Process* process = FindProcess(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(process->pid);
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

std::vector<std::u16string> LastProcessArgumentsForTests() {
  std::lock_guard<std::mutex> guard(Log().lock);
  return Log().arguments;
}

std::u16string LastProcessCommandLineForTests() {
  std::lock_guard<std::mutex> guard(Log().lock);
  return Log().commandLine;
}

void FailNextProcessStartForTests(int error) {
  std::lock_guard<std::mutex> guard(Log().lock);
  Log().nextFault = error;
}

void SetDetachedStartHookForTests(void (*hook)()) { DetachedStartHook().store(hook); }
