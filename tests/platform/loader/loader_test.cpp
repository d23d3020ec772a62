/*
 * Tests how the loader turns a DLL name into a module, either one registered in the process or a
 * shared object on disk. Built-in modules are looked up first and must not add to the file load
 * count. Handles are counted, so each successful load needs its own FreeLibrary. Failures return
 * null or false and leave the reason in GetLastError, which is read right after the failing call.
 */
#include "platform/loader/loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/base/last_error.h"
#include "platform/text/utf_convert.h"
#include "support/core_module_fixture.h"
#include "support/scratch_dir.h"

namespace {

int g_calls = 0;
void Touch() { ++g_calls; }

// The registration below passes the entry count by hand, so its 1 must match the length of this
// table.
const BuiltInModuleEntry kGraphics[] = {{"Direct3DCreate9", &Touch}};

std::u16string Wide(const std::string& s) { return Utf8ToUtf16(s); }

TEST(Loader, MapsDllNamesToSharedObjects) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {{u"ZTDevice_I.dll", u"ZTDevice_I.so"},
               {u"/a/b/X.DLL", u"/a/b/X.so"},
               {u"plain.so", u"plain.so"},
               {u"dll", u"dll"},
               {u"name.dll.txt", u"name.dll.txt"},
               {u".dll", u".so"}};
  for (const auto& c : cases) EXPECT_EQ(MappedModuleFileName(c.in), c.out) << Utf16ToUtf8(c.in);
}

TEST(Loader, BuiltInModulesComeFirstAndCount) {
  RegisterBuiltInModule(u"TESTGFX.DLL", kGraphics, 1);
  const size_t fileLoads = LoaderFileLoadCount();
  HMODULE a = LoadLibraryW(u"testgfx.dll");
  // A built-in module is matched by its file name without regard to case, so this Windows path
  // gives the same handle as the bare name.
  HMODULE b = LoadLibraryW(u"C:\\Windows\\System32\\TestGfx.dll");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(LoaderFileLoadCount(), fileLoads);
  auto proc = GetProcAddress(a, "Direct3DCreate9");
  ASSERT_NE(proc, nullptr);
  proc();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(GetProcAddress(a, "direct3dcreate9"), nullptr);  // entry names are exact
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // Hiding makes an entry look absent until it is shown again; the handle stays valid throughout.
  LoaderHideEntry("Direct3DCreate9", true);
  EXPECT_EQ(GetProcAddress(a, "Direct3DCreate9"), nullptr);
  LoaderHideEntry("Direct3DCreate9", false);
  EXPECT_NE(GetProcAddress(a, "Direct3DCreate9"), nullptr);

  LoaderHideModule(u"testgfx.dll", true);
  EXPECT_EQ(LoadLibraryW(u"TESTGFX.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  LoaderHideModule(u"testgfx.dll", false);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(b));
  // Two loads allow two frees, so the third finds the handle no longer valid.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Loader, LoadsSharedObjectsByTheirDllName) {
  std::u16string path = CoreModulePath();
  // Drops the three characters of ".so" and adds ".dll", so the load only works if the name is
  // mapped back.
  std::u16string dllName = path.substr(0, path.size() - 3) + u".dll";
  HMODULE module = LoadLibraryW(dllName.c_str());
  ASSERT_NE(module, nullptr) << Utf16ToUtf8(dllName);
  EXPECT_EQ(LoadLibraryW(path.c_str()), module);
  EXPECT_NE(GetProcAddress(module, "DllGetClassObject"), nullptr);
  // Only the four entry points leave the object.
  EXPECT_EQ(GetProcAddress(module, "CoreModuleGetClassObject"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "LoadLibraryW"), nullptr);
  OLECHAR name[4096];
  const DWORD n = GetModuleFileNameW(module, name, 4096);
  // The reported name is compared with the canonical path, in which symbolic links and dots are
  // resolved.
  EXPECT_EQ(std::filesystem::path(Utf16ToUtf8(std::u16string(name, n))), std::filesystem::canonical(Utf16ToUtf8(path)));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Loader, FailuresSayWhy) {
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadLibraryW(u"/nonexistent/zt_missing.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  const ScratchDir dir("zt_bogus_");
  const std::string bogus = dir / "zt_bogus.so";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // load tries to read it.
  std::ofstream(bogus) << "not an object";
  EXPECT_EQ(LoadLibraryW(Wide(bogus).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  // The address of a local is non-null but was never given out by the loader.
  int local = 0;
  EXPECT_EQ(GetProcAddress(&local, "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
