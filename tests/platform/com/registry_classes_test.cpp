/*
 * Tests creating objects from servers named in the registry, from the class key through loading
 * the module to its entry points. The tests write server paths into the user or machine root and
 * check which one wins and which code each kind of failure gives. Others let the real module
 * register and unregister itself, and read back what registration writes. Loaded servers stay
 * cached by path, so cases that need a fresh load use a copy under a new name.
 */
#include "platform/com/registry_classes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/com/class_table.h"
#include "platform/loader/loader.h"
#include "platform/text/utf_convert.h"
#include "support/core_module_fixture.h"

namespace {

constexpr CLSID kNoSuchClass = {0x0BADC0DE, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Stores the path as the unnamed value of the class's InprocServer32 key, the place where the
// lookup reads it. Writing again for the same class and root replaces the path.
void WriteServer(HKEY root, REFCLSID clsid, const std::u16string& path) {
  OLECHAR text[kGuidTextLength + 1];
  StringFromGUID2(clsid, text, kGuidTextLength + 1);
  const std::u16string keyName = std::u16string(u"Software\\Classes\\CLSID\\") + text + u"\\InprocServer32";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>((path.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A copy of the server under a name of its own, so the resolver's cache of
// loaded servers does not decide the case.
std::u16string CopyOfServer(const TempRegistry& registry, const char* name) {
  const std::string to = registry.Dir() + "/" + name;
  // Throws if the target exists, so each name can be used once per registry directory.
  std::filesystem::copy_file(Utf16ToUtf8(CoreModulePath()), to);
  return Utf8ToUtf16(to);
}

TEST(RegistryClasses, EachFailureHasItsCode) {
  TempRegistry registry;
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(kNoSuchClass, nullptr, CLSCTX_INPROC, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);

  WriteServer(HKEY_CURRENT_USER, kNoSuchClass, u"/nonexistent/ZTNothing.dll");
  EXPECT_EQ(CoCreateInstance(kNoSuchClass, nullptr, CLSCTX_INPROC, IID_IUnknown, &p), CO_E_DLLNOTFOUND);
  // Out-of-process contexts are never served from the registry.
  EXPECT_EQ(CoCreateInstance(kNoSuchClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);

  const std::u16string noEntry = CopyOfServer(registry, "ZTNoEntry.so");
  WriteServer(HKEY_CURRENT_USER, kNoSuchClass, noEntry);
  // The copy loads, but its class entry cannot be found. The setting stays until it is switched
  // off below; left on, it would make the next case fail the same way.
  LoaderHideEntry("DllGetClassObject", true);
  EXPECT_EQ(CoCreateInstance(kNoSuchClass, nullptr, CLSCTX_INPROC, IID_IUnknown, &p), CO_E_ERRORINDLL);
  LoaderHideEntry("DllGetClassObject", false);

  // A server that does not know the class says so through its entry.
  const std::u16string server = CopyOfServer(registry, "ZTOther.so");
  WriteServer(HKEY_CURRENT_USER, kNoSuchClass, server);
  EXPECT_EQ(CoCreateInstance(kNoSuchClass, nullptr, CLSCTX_INPROC, IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
}

TEST(RegistryClasses, CurrentUserBeforeLocalMachine) {
  TempRegistry registry;
  const std::u16string server = CopyOfServer(registry, "ZTMachine.so");
  WriteServer(HKEY_LOCAL_MACHINE, CLSID_KFrameService, server);
  EXPECT_EQ(RegisteredInprocServer(CLSID_KFrameService), server);
  ComPtr<IKFrameService> service;
  ASSERT_EQ(CoCreateInstance(CLSID_KFrameService, nullptr, CLSCTX_INPROC, IID_IKFrameService, service.PutVoid()), S_OK);
  ASSERT_TRUE(service);
  // The machine's object is the shared object's, not the linked-in copy.
  ComPtr<IKFrameService> linked = LinkedCoreService();
  int64_t framesLinked = 0, buffersLinked = 0, frames = 0, buffers = 0;
  CoreLiveCounts(linked.Get(), &framesLinked, &buffersLinked);
  ComPtr<IKFrameInternal> frame;
  ASSERT_EQ(service->FrameCreate(64, 0, 0, frame.Put()), S_OK);
  CoreLiveCounts(service.Get(), &frames, &buffers);
  int64_t framesLinkedAfter = 0, buffersLinkedAfter = 0;
  CoreLiveCounts(linked.Get(), &framesLinkedAfter, &buffersLinkedAfter);
  EXPECT_EQ(framesLinkedAfter, framesLinked);
  // An absolute count works here because the copy was loaded afresh; the linked-in code may have
  // live frames already and is compared with its earlier value.
  EXPECT_EQ(frames, 1);
  frame.Reset();

  // The user's entry wins even though its file does not exist: creation fails and does not fall
  // back to the machine's working server.
  WriteServer(HKEY_CURRENT_USER, CLSID_KFrameService, u"/nonexistent/ZTUser.dll");
  EXPECT_EQ(RegisteredInprocServer(CLSID_KFrameService), u"/nonexistent/ZTUser.dll");
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_KFrameService, nullptr, CLSCTX_INPROC, IID_IKFrameService, &p), CO_E_DLLNOTFOUND);
}

TEST(RegistryClasses, TheModuleRegistersAndUnregistersItself) {
  CoreModuleRegistration core;
  ASSERT_EQ(core.Result(), S_OK);
  // Registration stores the path with symbolic links resolved, so the expected text is made
  // canonical too.
  const std::u16string expected = Utf8ToUtf16(std::filesystem::canonical(Utf16ToUtf8(CoreModulePath())).string());
  EXPECT_EQ(RegisteredInprocServer(CLSID_ZTFactory), expected);
  EXPECT_EQ(RegisteredInprocServer(CLSID_KFrameService), expected);
  // Keeps the module loaded while its entry points are called through raw pointers; it is freed
  // only after the last such call.
  HMODULE module = LoadLibraryW(CoreModulePath().c_str());
  auto unreg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllUnregisterServer"));
  auto canUnload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_TRUE(unreg && canUnload);
  {
    ComPtr<IZTFactory> factory;
    ASSERT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_INPROC, IID_IZTFactory, factory.PutVoid()), S_OK);
    // The live factory holds the module. The block ends before the next check so that its
    // reference is gone by then.
    EXPECT_EQ(canUnload(), S_FALSE);
  }
  EXPECT_EQ(canUnload(), S_OK);
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_EQ(RegisteredInprocServer(CLSID_ZTFactory), u"");
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_INPROC, IID_IZTFactory, &p), REGDB_E_CLASSNOTREG);
  FreeLibrary(module);
}

TEST(RegistryClasses, ServerKeyCarriesTheClassThreadingModel) {
  TempRegistry registry;
  OLECHAR clsid[kGuidTextLength + 1];
  StringFromGUID2(kNoSuchClass, clsid, kGuidTextLength + 1);
  const std::u16string keyName = std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32";
  struct Case {
    const OLECHAR* given;  // null: the default
    const char16_t* written;
  } cases[] = {{nullptr, u"Both"}, {u"Free", u"Free"}, {u"Apartment", u"Apartment"}};
  for (const Case& c : cases) {
    // Leaving the argument out gives the default model, but passing null does not: the check after
    // the loop expects that to be refused. Hence the two calls.
    const LSTATUS r = c.given ? RegisterInprocServer(kNoSuchClass, u"/x/server.so", c.given)
                              : RegisterInprocServer(kNoSuchClass, u"/x/server.so");
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(RegisteredInprocServer(kNoSuchClass), u"/x/server.so");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    OLECHAR text[32] = {};
    // Holds back one character of the zeroed buffer, so the text read is terminated whatever was
    // stored.
    DWORD cb = sizeof(text) - sizeof(OLECHAR);
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"ThreadingModel", nullptr, &type, reinterpret_cast<BYTE*>(text), &cb),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::u16string(text), c.written);
    // The size read back counts the terminator: (4 + 1) * 2 = 10 bytes for "Both", (9 + 1) * 2 =
    // 20 for "Apartment".
    EXPECT_EQ(cb, (std::char_traits<char16_t>::length(c.written) + 1) * sizeof(OLECHAR));
  }
  EXPECT_EQ(RegisterInprocServer(kNoSuchClass, u"/x/server.so", nullptr), ERROR_INVALID_PARAMETER);
  // One call is enough after three registrations, as each wrote over the same key.
  EXPECT_EQ(UnregisterInprocServer(kNoSuchClass), ERROR_SUCCESS);
  EXPECT_EQ(RegisteredInprocServer(kNoSuchClass), u"");
}

}  // namespace
