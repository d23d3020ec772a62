/*
 * Checks module paths, file attributes and activation contexts against the real file system. The
 * path tests compare with the link /proc/self/exe; the manifest test uses a path expected to be
 * absent and then a file made in a scratch directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/base/last_error.h"
#include "platform/process/activation_context.h"
#include "platform/process/file_attributes.h"
#include "platform/process/module_file_name.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/wait.h"
#include "support/scratch_dir.h"

namespace {

// Each byte becomes one UTF-16 unit, which matches a real conversion only for ASCII paths.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Executable() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
  // readlink writes no terminator, so the length comes from its result; a failure (-1) gives an
  // empty string.
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(ModuleFileName, ExecutableAndThisModule) {
  WCHAR path[4096];
  const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::u16string(path, n), Widen(Executable()));
  // The platform library is linked into the test executable.
  const DWORD m = GetModuleFileNameW(GetCurrentModuleHandle(), path, 4096);
  EXPECT_EQ(std::u16string(path, m), Widen(Executable()));
}

TEST(ModuleFileName, SmallBufferIsTruncatedAndTerminated) {
  // The nonzero fill shows that the terminator is really written. Five units hold four characters
  // and the zero, so "/usr/bin/t" would give "/usr", while the call returns 5.
  WCHAR path[5] = {1, 1, 1, 1, 1};
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(path[4], 0);
  EXPECT_EQ(std::u16string(path), Widen(Executable().substr(0, 4)));
}

TEST(ActivationContext, NeedsAnExistingManifest) {
  ACTCTXW missing{sizeof(ACTCTXW), 0, u"/nonexistent/host.manifest"};
  SetLastError(0);
  EXPECT_EQ(CreateActCtxW(&missing), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"/nonexistent/host.manifest"), INVALID_FILE_ATTRIBUTES);

  const ScratchDir dir("zt_manifest_");
  ASSERT_TRUE(dir.Made());
  const std::string name = dir / "host.manifest";
  // Opening the stream creates the file, which stays empty.
  std::ofstream(name).flush();
  const std::u16string wide = Utf8ToUtf16(name);
  EXPECT_EQ(GetFileAttributesW(wide.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(Utf8ToUtf16(dir.Path()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // Holds only a pointer into wide, which must outlive it.
  ACTCTXW present{sizeof(ACTCTXW), 0, wide.c_str()};
  HANDLE context = CreateActCtxW(&present);
  ASSERT_NE(context, INVALID_HANDLE_VALUE);
  uintptr_t cookie = 0;
  EXPECT_TRUE(ActivateActCtx(context, &cookie));
  EXPECT_NE(cookie, 0u);
  EXPECT_TRUE(DeactivateActCtx(0, cookie));
  ReleaseActCtx(context);
}

}  // namespace
