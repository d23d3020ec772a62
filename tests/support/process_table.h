#pragma once
// Test support: the process table as a test reads it in /proc: a process's
// state and parent, this process's children, and the processes of the
// sharing namespace a test runs in. A device server is never a child of
// the host that started it (it belongs to no host, and none keeps it in its
// process table), so a test finds the servers it started by the namespace
// they inherited from it.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/shared_names.h"

// A process's stat line as read: its command name, state and parent.
struct ProcessStat {
  std::string comm;
  char state = 0;
  pid_t parent = 0;
};

inline bool ReadProcessStat(pid_t pid, ProcessStat* stat) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  int parent = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %d", &stat->state, &parent) != 2) return false;
  stat->comm = line.substr(open + 1, close - open - 1);
  stat->parent = parent;
  return true;
}

// The signal sets of a running process's main thread, as /proc shows them.
struct SignalState {
  uint64_t pending = 0;  // of the thread and of the process
  uint64_t blocked = 0;
  uint64_t ignored = 0;
  bool read = false;
};

inline SignalState ReadSignalState(pid_t pid) {
  SignalState state;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  int fields = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    const uint64_t value = std::strtoull(line.c_str() + colon + 1, nullptr, 16);
    if (name == "SigPnd" || name == "ShdPnd") {
      state.pending |= value;
      ++fields;
    } else if (name == "SigBlk") {
      state.blocked = value;
      ++fields;
    } else if (name == "SigIgn") {
      state.ignored = value;
      ++fields;
    }
  }
  state.read = fields == 4;
  return state;
}

// A signal's bit in those sets.
constexpr uint64_t SignalBit(int sig) { return uint64_t{1} << (sig - 1); }

// Ended: gone, or a zombie waiting for whoever adopted it.
inline bool ProcessEnded(pid_t pid) {
  ProcessStat stat;
  return !ReadProcessStat(pid, &stat) || stat.state == 'Z' || stat.state == 'X';
}

// Polls for the end (the limit only turns a hang into a failure).
inline bool WaitProcessEnded(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ProcessEnded(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Every process in /proc, by pid.
template <class Visit>
void ForEachProcess(Visit visit) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    visit(static_cast<pid_t>(std::stoi(name)));
  }
}

// Children of this process, running or not yet reaped.
inline std::vector<pid_t> ChildProcesses() {
  std::vector<pid_t> out;
  const pid_t self = ::getpid();
  ForEachProcess([&](pid_t pid) {
    ProcessStat stat;
    if (ReadProcessStat(pid, &stat) && stat.parent == self) out.push_back(pid);
  });
  return out;
}

// Whether the process started with the namespace that this process has now
// (ZT_SHARING_NAMESPACE unset: started without one).
inline bool InThisSharingNamespace(pid_t pid) {
  const char* mine = std::getenv(kSharingNamespaceVariable);
  const std::string prefix = std::string(kSharingNamespaceVariable) + "=";
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (all.compare(start, prefix.size(), prefix) == 0)
      return mine && all.compare(start + prefix.size(), end - start - prefix.size(), mine) == 0;
    start = end + 1;
  }
  return !mine;
}

// Running processes of this sharing namespace with that command name, other
// than this one.
inline std::vector<pid_t> NamespaceProcesses(const std::string& comm) {
  std::vector<pid_t> out;
  const pid_t self = ::getpid();
  ForEachProcess([&](pid_t pid) {
    ProcessStat stat;
    if (pid == self || !ReadProcessStat(pid, &stat) || stat.comm != comm || ProcessEnded(pid)) return;
    if (InThisSharingNamespace(pid)) out.push_back(pid);
  });
  return out;
}
