/*
 * Reports the version constants built into this module when the path names the module's own file,
 * and an error code for other paths.
 */
#include "core/text/file_version.h"

#include <filesystem>

#include "platform/process/module_file_name.h"
#include "platform/text/utf_convert.h"

namespace {

std::filesystem::path OwnModulePath() {
  OLECHAR buffer[4096];
  const DWORD n = GetModuleFileNameW(GetCurrentModuleHandle(), buffer, 4096);
  // A result that fills the whole buffer means the path was cut, so it counts as unknown.
  if (n == 0 || n >= 4096) return {};
  return std::filesystem::path(Utf16ToUtf8(std::u16string_view(buffer, n)));
}

}  // namespace

HRESULT ReadFileVersion(const OLECHAR* path, uint32_t out[4]) {
  if (!path) return E_INVALIDARG;
  if (!out) return E_POINTER;
  out[0] = out[1] = out[2] = out[3] = 0;
  const std::filesystem::path file(Utf16ToUtf8(path));
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const std::filesystem::path own = OwnModulePath();
  // equivalent compares the files themselves, so a relative path or a link to the module matches
  // too.
  if (own.empty() || !std::filesystem::equivalent(file, own, ec) || ec) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  // Version 1.2 packs to 0x00010002.
  const uint32_t high = static_cast<uint32_t>(kModuleVersionMajor) << 16 | kModuleVersionMinor;
  const uint32_t low = static_cast<uint32_t>(kModuleVersionBuild) << 16 | kModuleVersionRevision;
  out[0] = out[2] = high;
  out[1] = out[3] = low;
  return S_OK;
}
