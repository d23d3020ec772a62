#pragma once
// Where and how the hives live on disk: one file per root under the user's
// configuration directory, replaced whole by a rename on every write, written
// under an exclusive advisory lock between processes and read under a shared
// one, beside a generation count that tells a process's cache for certain
// whether another process has written since. A file that cannot be read yields nothing and refuses writes,
// so that what it holds is never overwritten (so does anything in its place
// that is not a regular file, found without opening it); a damaged file yields what is
// intact, and the first write afterwards keeps the damaged file beside the
// new one with the suffix ".damaged".
#include <functional>
#include <string>

#include "platform/base/hresult.h"
#include "platform/registry/hive.h"

enum class RegistryRoot { CurrentUser, LocalMachine };

// The environment variable that moves the store (tests point it at a temporary directory).
inline constexpr const char* kRegistryDirVariable = "ZT_REGISTRY_DIR";

// $ZT_REGISTRY_DIR, else $XDG_CONFIG_HOME/zentrim/registry, else ~/.config/zentrim/registry.
std::string RegistryStoreDirectory();
std::string RegistryHiveFile(RegistryRoot root);

// Calls read with the current contents of the root. ERROR_SUCCESS, or
// ERROR_TOO_MANY_OPEN_FILES / ERROR_OUTOFMEMORY (read not called) when the
// stored file could not be read for want of them.
DWORD RegistryRead(RegistryRoot root, const std::function<void(const RegistryKey&)>& read);

// Calls change on a fresh copy of the root under the lock between processes.
// When it returns ERROR_SUCCESS and sets *changed, the result is written to a
// temporary file that is then renamed over the old one. Returns change's
// result or the write's failure (ERROR_ACCESS_DENIED when the stored file
// cannot be read, ERROR_TOO_MANY_OPEN_FILES when no file descriptor is left,
// ERROR_CANTWRITE when the new one cannot be written).
DWORD RegistryWrite(RegistryRoot root, const std::function<DWORD(RegistryKey&, bool* changed)>& change);

// Fault injection for tests: the next write stops after writing its temporary
// file and before the rename, as a crash at that point would.
enum class RegistryFault { None, StopBeforeRename };
void RegistryInjectFault(RegistryFault fault);

// Test seam: while held, this process takes every stored file to have the
// stamp (inode, size, times) it had when read, as a file system whose
// timestamps are too coarse to tell two quick rewrites apart would.
void RegistryTestHoldStamp(bool hold);
