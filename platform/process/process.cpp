#include "platform/process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/kernel_object.h"
#include "platform/threads/thread.h"

extern char** environ;

namespace {

class Process;

// What a child's watcher needs, shared with the object while both live.
// For a detached child (one meant to outlive its starter) the watch also
// ends when the last handle goes: no one can ask for the end any more, and
// a module's thread must not wait there for another process's lifetime.
struct Child {
  explicit Child(pid_t pid) : pid(pid) {}
  ~Child() {
    if (pidfd >= 0) ::close(pidfd);
    if (abandoned >= 0) ::close(abandoned);
  }
  pid_t pid;
  int pidfd = -1;            // readable once the child has ended
  int abandoned = -1;        // an eventfd, written when the last handle goes
  Process* owner = nullptr;  // under the object lock
};

// A child of this process. Its watcher waits for the end without reaping
// (so the pid cannot be reused while it may still be signalled), marks the
// object finished under the object lock, then reaps.
class Process : public kernel::Object {
 public:
  explicit Process(std::shared_ptr<Child> child) : pid(child->pid), child(std::move(child)) {
    this->child->owner = this;
  }
  // Runs under the object lock.
  ~Process() override {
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

// Detached children whose watch ended before they did: still ours to
// reap, which the next start does for those that have ended.
std::mutex& OrphanLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::vector<pid_t>& Orphans() {
  static std::vector<pid_t>* orphans = new std::vector<pid_t>;
  return *orphans;
}

void ReapOrphans() {
  std::lock_guard<std::mutex> guard(OrphanLock());
  std::vector<pid_t>& orphans = Orphans();
  for (size_t i = 0; i < orphans.size();) {
    int status = 0;
    if (::waitpid(orphans[i], &status, WNOHANG) != 0) {
      orphans[i] = orphans.back();
      orphans.pop_back();
    } else {
      ++i;
    }
  }
}

// True when the child has ended; false when its last handle went first.
bool WaitForEndOrAbandon(const Child& child) {
  if (child.pidfd < 0 || child.abandoned < 0) return true;
  pollfd fds[2] = {{child.pidfd, POLLIN, 0}, {child.abandoned, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 || (fds[1].revents & POLLIN) == 0;
}

void Watch(std::shared_ptr<Child> child) {
  if (!WaitForEndOrAbandon(*child)) {
    std::lock_guard<std::mutex> guard(OrphanLock());
    Orphans().push_back(child->pid);
    return;
  }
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
  // No inheritance: descriptors another thread opens without close-on-exec
  // while this one starts must not leak into a long-lived child either.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  const bool detached = (creationFlags & DETACHED_PROCESS) != 0;
  int error = 0;
  if (detached) {
    error = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!error) error = ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!error) error = ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!error) error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  }
  if (!error) error = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  ReapOrphans();
  pid_t pid = -1;
  if (!error) error = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, pointers.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (error) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  auto child = std::make_shared<Child>(pid);
  if (detached) {
    child->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    child->abandoned = ::eventfd(0, EFD_CLOEXEC);
  }
  auto* process = new Process(child);
  auto* thread = new ProcessThread(process);
  information->hProcess = kernel::Register(process);
  information->hThread = kernel::Register(thread);
  information->dwProcessId = static_cast<DWORD>(pid);
  information->dwThreadId = static_cast<DWORD>(pid);
  std::thread(Watch, std::move(child)).detach();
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
  // Not yet reaped (the watcher marks it finished first), so the pid is still ours.
  if (!process->terminated) {
    process->terminated = true;
    process->terminateCode = exitCode;
    ::kill(process->pid, SIGKILL);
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
