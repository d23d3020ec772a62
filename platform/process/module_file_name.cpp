/*
 * Finds a module's path through dladdr, or through /proc/self/exe for the executable, and copies
 * it out as UTF-16, cut to the caller's buffer.
 */
#include "platform/process/module_file_name.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/text/utf_convert.h"

namespace {

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ModulePath(HMODULE module) {
  if (!module) return ExecutablePath();
  Dl_info info{};
  if (!dladdr(module, &info) || !info.dli_fbase) return {};
  if (!info.dli_fname || !info.dli_fname[0]) return ExecutablePath();
  char resolved[PATH_MAX];
  // Makes the path absolute and resolves links; if that fails, the name the dynamic linker
  // recorded is returned.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace

HMODULE GetCurrentModuleHandle() {
  Dl_info info{};
  // The function's own address tells which object this code is linked into.
  if (!dladdr(reinterpret_cast<void*>(&GetCurrentModuleHandle), &info)) return nullptr;
  return info.dli_fbase;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (!fileName && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string path = ModulePath(module);
  if (path.empty()) {
    SetLastError(ERROR_NOT_FOUND);
    return 0;
  }
  const std::u16string wide = Utf8ToUtf16(path);
  // Strictly less, to leave room for the zero: a path of 10 units needs size 11. With size 10 it
  // gets 9 units and a zero, and 10 is returned.
  if (wide.size() < size) {
    wide.copy(fileName, wide.size());
    fileName[wide.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
  }
  if (size) {
    wide.copy(fileName, size - 1);
    fileName[size - 1] = 0;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
