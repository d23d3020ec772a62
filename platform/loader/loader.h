#pragma once
// Loading shared objects by the module names the system uses: a trailing
// ".dll" maps to ".so". Modules linked into the program (stand-ins such as a
// graphics runtime) are registered in a table of built-in modules that is
// consulted before the file system. A loaded module's handle is its base
// address, so GetModuleFileNameW names its file.
#include <cstddef>
#include <string>

#include "platform/base/types.h"
#include "platform/process/module_file_name.h"

using FARPROC = void (*)();

inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// The module (one reference more when loaded already), or null with the
// last error ERROR_MOD_NOT_FOUND (no such file), ERROR_BAD_EXE_FORMAT (a
// file that does not load) or ERROR_INVALID_PARAMETER (null or empty name).
HMODULE LoadLibraryW(const OLECHAR* fileName);
// The entry point, or null with ERROR_PROC_NOT_FOUND (or ERROR_INVALID_HANDLE
// for a handle the loader did not give out).
FARPROC GetProcAddress(HMODULE module, const char* procName);
// Drops one reference; the module is unloaded at none. FALSE with
// ERROR_INVALID_HANDLE for an unknown handle.
BOOL FreeLibrary(HMODULE module);

// The file name the loader opens for a module name: ".dll" (any case) at
// the end becomes ".so".
std::u16string MappedModuleFileName(const OLECHAR* fileName);

// A linked-in module: its name (matched without regard to case against the
// last component of the requested name) and its entry points. The arrays
// must live as long as the program; registering a name again replaces it.
struct BuiltInModuleEntry {
  const char* name;
  FARPROC proc;
};
void RegisterBuiltInModule(const OLECHAR* name, const BuiltInModuleEntry* entries, size_t count);

// Test hooks: a hidden module fails to load as if absent (ERROR_MOD_NOT_FOUND),
// a hidden entry is missing from every module (ERROR_PROC_NOT_FOUND). Names
// compare without regard to case (modules by their last component).
void LoaderHideModule(const OLECHAR* name, bool hidden);
void LoaderHideEntry(const char* procName, bool hidden);
// How many times the file system was asked to load an object (built-ins and
// repeated loads of a loaded module do not count).
size_t LoaderFileLoadCount();
