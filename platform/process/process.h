#pragma once
// Processes: children start from an argument vector (never a shell string),
// their handles are waitable with the other objects and signalled at exit,
// and a child is reaped when it ends even after its handle was closed, so a
// long-lived host collects no zombies. A detached process is never a child
// of its starter: it is adopted by the system's reaper from its start (it
// may outlive every object of its starter, and no thread may wait to reap
// it then), and watched through a pidfd only while a handle to it is open.
// A starter that adopts orphans itself (a child subreaper) is its parent
// all the same: then it is reaped as a child is, when it ends, even after
// its handles were closed. Only processes started here can be terminated.
#include <string>
#include <vector>

#include "platform/threads/thread.h"
#include "platform/threads/wait.h"

inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_PROCESS_ABORTED = 1067;

// Creation flag: the process runs apart from its starter, with its standard
// input, output and error on /dev/null, in a session (and so a process
// group) of its own and with another parent, so it neither holds the
// starter's pipes open nor gets the signals of the starter's terminal, and
// its end leaves nothing in the starter's process table. It begins with
// every signal at its default, none blocked and none pending, whatever the
// starter's were (and whatever the starter's group was sent meanwhile).
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;

struct STARTUPINFOW {
  DWORD cb;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Starts arguments[0] with the arguments as they stand. A name ending in
// ".exe" runs the executable without that extension in the same folder.
// The child inherits no descriptor beyond its standard three (whatever the
// close-on-exec flags of this process's descriptors); DETACHED_PROCESS
// detaches those three too.
// commandLine is the Win32 form of the same start, kept only for the log
// (LastProcessCommandLineForTests). The child's thread handle is a waitable
// alias of its process handle. FALSE with the last error mapped from errno
// (ENOENT 2, EACCES 5, ENOEXEC 193, EMFILE 4); ERROR_NOT_ENOUGH_MEMORY also
// when no thread can be made to watch the program (which is ended then) or
// a process of a detached start was killed. It never throws. A start, and
// the close of the handles it gave, are no cancellation points of the
// calling thread.
BOOL CreateProcessW(const std::vector<std::u16string>& arguments, LPCWSTR commandLine, DWORD creationFlags,
                    const STARTUPINFOW* startup, PROCESS_INFORMATION* information);

// STILL_ACTIVE while the process runs, then its exit status (the code given
// to TerminateProcess, or 128 + the signal number for another signal). The
// status of a detached process is not its starter's to read: 0xFFFFFFFF,
// unless TerminateProcess ended it.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// Kills a child this process started and that still runs (SIGKILL).
// ERROR_ACCESS_DENIED for any other handle's process.
BOOL TerminateProcess(HANDLE process, DWORD exitCode);

DWORD GetProcessId(HANDLE process);
DWORD GetCurrentProcessId();

// The Win32 code for an errno value of a process or file call.
DWORD Win32ErrorFromErrno(int error);

// Test hooks: the last argument vector and command-line text started, a
// fault injected into the next start (errno value; 0 clears), and a function
// that each detached start runs on its own thread while its pipes to its
// children are open, before it forks (null clears).
std::vector<std::u16string> LastProcessArgumentsForTests();
std::u16string LastProcessCommandLineForTests();
void FailNextProcessStartForTests(int error);
void SetDetachedStartHookForTests(void (*hook)());
