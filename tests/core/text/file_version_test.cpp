/*
 * Reads the version of the test's own module as four 32-bit words, then checks that each kind of
 * bad input has its own error code.
 */
#include "core/text/file_version.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/process/module_file_name.h"
#include "platform/text/utf_convert.h"

namespace {

TEST(ReadFileVersion, OwnModuleOtherFileAndBadArguments) {
  OLECHAR own[4096];
  ASSERT_GT(GetModuleFileNameW(GetCurrentModuleHandle(), own, 4096), 0u);
  uint32_t v[4] = {9, 9, 9, 9};
  ASSERT_EQ(ReadFileVersion(own, v), S_OK);
  // Each word packs two 16-bit parts, the first in the upper half. The same pair is expected
  // twice.
  const uint32_t high = static_cast<uint32_t>(kModuleVersionMajor) << 16 | kModuleVersionMinor;
  const uint32_t low = static_cast<uint32_t>(kModuleVersionBuild) << 16 | kModuleVersionRevision;
  EXPECT_EQ(v[0], high);
  EXPECT_EQ(v[1], low);
  EXPECT_EQ(v[2], high);
  EXPECT_EQ(v[3], low);

  // A stale value is planted to prove that a failed lookup clears the output.
  v[0] = 9;
  EXPECT_EQ(ReadFileVersion(u"/bin/sh", v), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), MakeHr(0x80070490u));
  EXPECT_EQ(v[0], 0u);
  EXPECT_EQ(ReadFileVersion(u"/no/such/file.dll", v), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ReadFileVersion(nullptr, v), E_INVALIDARG);
  EXPECT_EQ(ReadFileVersion(own, nullptr), E_POINTER);
}

}  // namespace
