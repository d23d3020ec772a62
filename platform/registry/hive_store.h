#pragma once
// Where and how the hives live on disk: one file per root under the user's
// configuration directory, read without locking (every write replaces the
// file whole by a rename) and written under an advisory lock between
// processes. A file that cannot be read yields nothing and refuses writes,
// so that what it holds is never overwritten; a damaged file yields what is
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

// Calls read with the current contents of the root.
void RegistryRead(RegistryRoot root, const std::function<void(const RegistryKey&)>& read);

// Calls change on a fresh copy of the root under the lock between processes.
// When it returns ERROR_SUCCESS and sets *changed, the result is written to a
// temporary file that is then renamed over the old one. Returns change's
// result or the write's failure (ERROR_ACCESS_DENIED when the stored file
// cannot be read, ERROR_CANTWRITE when the new one cannot be written).
DWORD RegistryWrite(RegistryRoot root, const std::function<DWORD(RegistryKey&, bool* changed)>& change);

// Fault injection for tests: the next write stops after writing its temporary
// file and before the rename, as a crash at that point would.
enum class RegistryFault { None, StopBeforeRename };
void RegistryInjectFault(RegistryFault fault);
