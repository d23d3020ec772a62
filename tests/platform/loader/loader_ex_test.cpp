/*
 * Checks which LoadLibraryExW arguments are refused, that SetErrorMode hands back the previous
 * mode, and how VarBstrCmp orders strings.
 */
#include "platform/loader/loader_ex.h"

#include <gtest/gtest.h>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/com/var_bstr_cmp.h"

namespace {

TEST(LoaderEx, FlagsAndErrorMode) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(u"ZTNothing.dll", nullptr, 0x1100), nullptr);
  int dummy = 0;
  EXPECT_EQ(LoadLibraryExW(u"ZTCore.dll", &dummy, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadLibraryExW(u"ZTCore.dll", nullptr, 0x8), nullptr);  // a search flag we do not have
  const std::string dir = ZT_MODULE_DIR;
  const std::u16string core = std::u16string(dir.begin(), dir.end()) + u"/ZTCore.dll";
  // The same flags that went with the missing file work here, so that earlier null came from the
  // file and not from the flags.
  EXPECT_NE(LoadLibraryExW(core.c_str(), nullptr, 0x1100), nullptr);
  const UINT old = SetErrorMode(0x8003);
  // Restores the old mode and checks the set one in a single call.
  EXPECT_EQ(SetErrorMode(old), 0x8003u);
}

TEST(VarBstrCmp, CodeUnitsAndCase) {
  BSTR a = SysAllocString(u"Pattern");
  BSTR b = SysAllocString(u"pattern");
  BSTR e = SysAllocString(u"");
  // Compared by code unit, "P" (0x50) comes before "p" (0x70).
  EXPECT_EQ(VarBstrCmp(a, b, LOCALE_USER_DEFAULT, 0), VARCMP_LT);
  EXPECT_EQ(VarBstrCmp(b, a, LOCALE_USER_DEFAULT, 0), VARCMP_GT);
  EXPECT_EQ(VarBstrCmp(a, b, LOCALE_USER_DEFAULT, NORM_IGNORECASE), VARCMP_EQ);
  // A null BSTR counts as an empty string.
  EXPECT_EQ(VarBstrCmp(nullptr, e, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
  EXPECT_EQ(VarBstrCmp(a, a, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
  SysFreeString(a);
  SysFreeString(b);
  SysFreeString(e);
}

}  // namespace
