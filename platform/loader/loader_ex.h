#pragma once
// LoadLibraryExW and the error mode around module loading. There are no
// search-path flags on Linux: a name loads as LoadLibraryW loads it.
#include "platform/loader/loader.h"

inline constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x00000100;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;
inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// fileHandle must be null (ERROR_INVALID_PARAMETER otherwise, null returned);
// only the two search flags are accepted, with the same meaning as none.
HMODULE LoadLibraryExW(const OLECHAR* fileName, HANDLE fileHandle, DWORD flags);

// No dialog ever shows here: the mode is only kept and returned (per thread).
UINT SetErrorMode(UINT mode);
