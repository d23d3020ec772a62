// ZTMedia.so as a host sees it: loaded from the module folder into a private
// registry with the core module registered, through its four entry points.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "live/device_interfaces.h"
#include "live/props_interfaces.h"
#include "module/module_ids.h"
#include "preview/preview_interfaces.h"
#include "platform/com/free_threaded_marshaler.h"
#include "platform/com/prog_id.h"
#include "platform/com/registry_classes.h"
#include "platform/com/task_memory.h"
#include "platform/registry/registry.h"
#include "support/core_module_fixture.h"

namespace {

// Written out here, not taken from the module's headers: these are published.
const char16_t kLiveClsid[] = u"{C08A797F-5CCF-4251-B22F-27AAA7ECABF3}";
const char16_t kPreviewClsid[] = u"{F74E5945-B73D-403A-A35C-0F0B25D81A6B}";
const char16_t kLibid[] = u"{2C14FA7B-094F-457B-9287-EA6077C255ED}";
// The same id as kLiveClsid, in binary form: the text is compared with registry values, this one
// goes to the entry points and to CoCreateInstance. The two must stay equal; the fourth text group
// B22F, for example, is the first two bytes 0xB2, 0x2F of the array.
constexpr CLSID kLive = {0xC08A797F, 0x5CCF, 0x4251, {0xB2, 0x2F, 0x27, 0xAA, 0xA7, 0xEC, 0xAB, 0xF3}};
constexpr CLSID kUnknownClass = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

std::u16string MediaPath() { return Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so"); }

struct Media {
  HMODULE module = nullptr;
  HRESULT (*getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT (*canUnloadNow)() = nullptr;
  HRESULT (*registerServer)() = nullptr;
  HRESULT (*unregisterServer)() = nullptr;
};

// Loaded once and kept, as the class resolver keeps it.
const Media& LoadMedia() {
  // The lambda runs on the first call only, and its result is kept for the life of the process. A
  // failed load is kept as well: each later call then gets the same struct with a null module, so
  // callers check the module before they use a pointer.
  static const Media media = [] {
    Media m;
    m.module = LoadLibraryW(MediaPath().c_str());
    if (!m.module) return m;
    m.getClassObject =
        reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(m.module, "DllGetClassObject"));
    m.canUnloadNow = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m.module, "DllCanUnloadNow"));
    m.registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m.module, "DllRegisterServer"));
    m.unregisterServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m.module, "DllUnregisterServer"));
    return m;
  }();
  return media;
}

// Linux lists each thread of the process as an entry of /proc/self/task, so the entries that do
// not begin with a dot are counted. The result is 0 when the directory cannot be opened.
int ThreadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

// The whole of HKCU as "path|value" -> "type:text" lines, keys as "path|".
using Snapshot = std::map<std::u16string, std::u16string>;

// Walks depth first, with path relative to the same parent at each level. The key gets an entry of
// its own, so an empty key left behind still makes two snapshots differ. A key that cannot be
// opened is left out without an error.
void SnapshotKey(HKEY parent, const std::u16string& path, Snapshot* out) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  (*out)[path + u"|"] = u"key";
  for (DWORD i = 0;; ++i) {
    WCHAR name[512];
    // Both sizes are in and out parameters: the call replaces them with the lengths it found, so
    // they are set to the full buffer size again on each turn.
    DWORD cch = 512, type = 0, cb = 0;
    BYTE data[8192];
    cb = sizeof data;
    if (RegEnumValueW(k, i, name, &cch, nullptr, &type, data, &cb) != ERROR_SUCCESS) break;
    // cb counts bytes and the text holds 16-bit units, so a stored terminating null becomes part
    // of the text. The type goes in front as one character, REG_SZ (1) as "1:", so that a changed
    // type shows even when the bytes are equal.
    std::u16string text(reinterpret_cast<const char16_t*>(data), cb / 2);
    (*out)[path + u"|" + name] = std::u16string(1, char16_t(u'0' + type)) + u":" + text;
  }
  // The names are gathered first and visited after the key is closed, so the recursion holds no
  // open handle per level.
  std::vector<std::u16string> subs;
  for (DWORD i = 0;; ++i) {
    WCHAR name[512];
    DWORD cch = 512;
    if (RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.emplace_back(name);
  }
  RegCloseKey(k);
  // The root has an empty path and must not put a backslash in front of its subkeys: "" gives
  // "Software", which in turn gives "Software\Classes".
  for (const auto& s : subs) SnapshotKey(parent, path.empty() ? s : path + u"\\" + s, out);
}

Snapshot TakeSnapshot() {
  Snapshot s;
  SnapshotKey(HKEY_CURRENT_USER, u"", &s);
  return s;
}

// The default (or named) text value of a key below Software\Classes; "<missing>" when absent.
std::u16string ClassesText(const std::u16string& path, const char16_t* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Classes\\" + path).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return u"<missing>";
  // The buffer is zeroed and its last unit is withheld from the query (2046 of 2048 bytes), so the
  // text ends in a null even if the value was stored without one.
  WCHAR text[1024] = {};
  DWORD cb = sizeof(text) - 2, type = 0;
  const LSTATUS r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &cb);
  RegCloseKey(k);
  // The key is there but the query failed. This marker differs from "<missing>" because
  // ClassesKeyExists relies on the difference: a key without a default value still counts as
  // existing.
  if (r != ERROR_SUCCESS) return u"<no value>";
  if (type != REG_SZ) return u"<not text>";
  return text;
}

bool ClassesKeyExists(const std::u16string& path) { return ClassesText(path) != u"<missing>"; }

// A file that cannot be opened gives an empty vector, not a failure.
std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

// Creates the key if needed and sets its default value. A failed ASSERT leaves only this helper;
// the calling test is marked as failed but runs on.
void SetClassesText(const std::u16string& path, const std::u16string& text) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (u"Software\\Classes\\" + path).c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminating null: the 17 characters of
  // "/elsewhere/old.so" are written as 36 bytes.
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD((text.size() + 1) * 2));
  RegCloseKey(k);
}

// An outer object that aggregates what it is given.
struct Outer final : IUnknown {
  // Only IUnknown is answered here, which makes this object the identity of the pair. Anything
  // else goes to inner, so inner must be set before such a query.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      ++count;
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count); }
  ULONG Release() override { return static_cast<ULONG>(--count); }
  // Starts at 1 for the test that owns the object on its stack. Release only counts down and
  // deletes nothing, so a reference that was not given back shows as a value other than 1.
  LONG count = 1;
  IUnknown* inner = nullptr;
};

// gtest builds a new fixture for each test, so m_core is set up afresh every time, while the
// loaded module is shared by the whole process. An object or lock that one test leaves behind
// would therefore change what canUnloadNow answers in the next.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_core.Result(), S_OK);
    const Media& m = LoadMedia();
    ASSERT_NE(m.module, nullptr) << "ZTMedia.so did not load";
    ASSERT_TRUE(m.getClassObject && m.canUnloadNow && m.registerServer && m.unregisterServer);
  }
  const Media& M() const { return LoadMedia(); }
  CoreModuleRegistration m_core;
};

}  // namespace

TEST(ModuleLoading, LoadingStartsNoThreadAndExportsOnlyTheEntryPoints) {
  CoreModuleRegistration core;
  // Has to be read before the first LoadMedia of the process: later calls return the kept module,
  // and the two counts would then agree without measuring a load.
  const int before = ThreadCount();
  const Media& m = LoadMedia();
  ASSERT_NE(m.module, nullptr);
  EXPECT_EQ(ThreadCount(), before);
  EXPECT_EQ(m.canUnloadNow(), S_OK);
  // The module's copies of the platform code stay inside.
  void* handle = ::dlopen(ZT_MODULE_DIR "/ZTMedia.so", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only if the library is already loaded. It still adds a reference,
  // which the dlclose below gives back.
  ASSERT_NE(handle, nullptr);
  // dlsym looks up linker names, so these are the mangled C++ names, parameter types included.
  // They must follow any change of those signatures; a stale name is not found either and would
  // let the check pass.
  for (const char* inside : {"_Z15ModuleLockCountv", "_Z14ModuleRegisterPKDs", "_Z13RegOpenKeyExWP6HKEY__PKDsjjPS0_"})
    EXPECT_EQ(::dlsym(handle, inside), nullptr) << inside;
  ::dlclose(handle);
}

TEST_F(ModuleTest, RegistrationWritesTheClassAndLibraryKeys) {
  ASSERT_EQ(M().registerServer(), S_OK);
  const std::u16string clsidKey = std::u16string(u"CLSID\\") + kLiveClsid;
  const std::u16string server = ClassesText(clsidKey + u"\\InprocServer32");
  // Compares the files, not the spelling of their paths. The text as registered is then what the
  // cases below expect for the library path and the preview's server.
  EXPECT_TRUE(std::filesystem::equivalent(Utf16ToUtf8(server), Utf16ToUtf8(MediaPath())));
  const std::u16string lib = std::u16string(u"TypeLib\\") + kLibid + u"\\1.2";
  struct Case {
    std::u16string path;
    const char16_t* name;
    std::u16string text;
  } const cases[] = {
      {u"Zentrim.ZTLive.1\\CLSID", nullptr, kLiveClsid},
      {u"Zentrim.ZTLive\\CLSID", nullptr, kLiveClsid},
      {u"Zentrim.ZTLive\\CurVer", nullptr, u"Zentrim.ZTLive.1"},
      {clsidKey + u"\\ProgID", nullptr, u"Zentrim.ZTLive.1"},
      {clsidKey + u"\\VersionIndependentProgID", nullptr, u"Zentrim.ZTLive"},
      {clsidKey + u"\\InprocServer32", u"ThreadingModel", u"Free"},
      {clsidKey + u"\\TypeLib", nullptr, kLibid},
      {lib, nullptr, u"ZENTRIMLib"},
      {lib + u"\\FLAGS", nullptr, u"0"},
      {lib + u"\\0\\win64", nullptr, server},
      {u"Zentrim.ZTPreview.1\\CLSID", nullptr, kPreviewClsid},
      {u"Zentrim.ZTPreview\\CLSID", nullptr, kPreviewClsid},
      {u"Zentrim.ZTPreview\\CurVer", nullptr, u"Zentrim.ZTPreview.1"},
      {std::u16string(u"CLSID\\") + kPreviewClsid + u"\\ProgID", nullptr, u"Zentrim.ZTPreview.1"},
      {std::u16string(u"CLSID\\") + kPreviewClsid + u"\\VersionIndependentProgID", nullptr, u"Zentrim.ZTPreview"},
      {std::u16string(u"CLSID\\") + kPreviewClsid + u"\\InprocServer32", nullptr, server},
      {std::u16string(u"CLSID\\") + kPreviewClsid + u"\\InprocServer32", u"ThreadingModel", u"Free"},
      {std::u16string(u"CLSID\\") + kPreviewClsid + u"\\TypeLib", nullptr, kLibid},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassesText(c.path, c.name), c.text) << Utf16ToUtf8(c.path);

  // The platform's ProgID lookups read the same keys.
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"Zentrim.ZTLive", &clsid), S_OK);
  EXPECT_EQ(clsid, kLive);
  LPOLESTR progId = nullptr;
  // The lookup gives the versioned ProgID. The string belongs to the caller, so it is compared
  // before CoTaskMemFree.
  ASSERT_EQ(ProgIDFromCLSID(kLive, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"Zentrim.ZTLive.1");
  CoTaskMemFree(progId);
  EXPECT_EQ(RegisteredInprocServer(kLive), server);
}

TEST_F(ModuleTest, RegisteringTwiceChangesNothingAndUnregisteringRestoresTheRegistry) {
  // Another class and ProgID that must survive.
  SetClassesText(u"CLSID\\{01020304-0506-0708-090A-0B0C0D0E0F10}\\InprocServer32", u"/elsewhere/Other.so");
  SetClassesText(u"Other.Thing.1\\CLSID", u"{01020304-0506-0708-090A-0B0C0D0E0F10}");
  // Another version below the same library id: unregistering may take away 1.2 but not the parent
  // key the two share.
  SetClassesText(std::u16string(u"TypeLib\\") + kLibid + u"\\1.0\\0\\win64", u"/elsewhere/old.so");
  // Taken after the foreign entries are written, so they belong to the state that unregistering
  // has to bring back.
  const Snapshot before = TakeSnapshot();

  ASSERT_EQ(M().registerServer(), S_OK);
  // Bytes of the hive file are stricter than a snapshot: they would also differ if the second
  // registration only rearranged the file.
  const std::vector<BYTE> once = FileBytes(m_core.Registry().HiveFile());
  const Snapshot registered = TakeSnapshot();
  // Without this, a registration that wrote nothing would pass the comparison after unregistering.
  EXPECT_NE(registered, before);
  ASSERT_EQ(M().registerServer(), S_OK);
  EXPECT_EQ(FileBytes(m_core.Registry().HiveFile()), once);

  ASSERT_EQ(M().unregisterServer(), S_OK);
  EXPECT_EQ(TakeSnapshot(), before);
  // Unregistering an unregistered module succeeds and changes nothing.
  ASSERT_EQ(M().unregisterServer(), S_OK);
  EXPECT_EQ(TakeSnapshot(), before);

  // A ProgID another class has taken meanwhile is left to it.
  ASSERT_EQ(M().registerServer(), S_OK);
  SetClassesText(u"Zentrim.ZTLive\\CLSID", u"{01020304-0506-0708-090A-0B0C0D0E0F10}");
  ASSERT_EQ(M().unregisterServer(), S_OK);
  EXPECT_EQ(ClassesText(u"Zentrim.ZTLive\\CLSID"), u"{01020304-0506-0708-090A-0B0C0D0E0F10}");
  EXPECT_FALSE(ClassesKeyExists(u"Zentrim.ZTLive.1"));
  EXPECT_FALSE(ClassesKeyExists(std::u16string(u"CLSID\\") + kLiveClsid));
}

TEST(ModuleRegistry, UnregisteringFromAFreshRegistryLeavesNothingBehind) {
  TempRegistry registry;
  const Media& m = LoadMedia();
  ASSERT_NE(m.module, nullptr);
  ASSERT_EQ(m.registerServer(), S_OK);
  ASSERT_EQ(m.unregisterServer(), S_OK);
  // There is no core module registration here, so the parent keys Software and Classes must go
  // too. Only the root remains, whose empty path gives the entry "|".
  EXPECT_EQ(TakeSnapshot(), (Snapshot{{u"|", u"key"}}));
}

TEST_F(ModuleTest, ClassObjectsAndCreation) {
  ASSERT_EQ(M().registerServer(), S_OK);
  // Not null at the start, so the null check after the failing calls shows that the pointer was
  // cleared.
  void* p = reinterpret_cast<void*>(uintptr_t{1});
  EXPECT_EQ(M().getClassObject(kUnknownClass, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(M().getClassObject(kLive, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(M().getClassObject(kLive, IID_IZTProps, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  {
    // One cached class object per class.
    ComPtr<IClassFactory> a, b;
    ComPtr<IUnknown> c;
    ASSERT_EQ(M().getClassObject(kLive, IID_IClassFactory, a.PutVoid()), S_OK);
    ASSERT_EQ(M().getClassObject(kLive, IID_IClassFactory, b.PutVoid()), S_OK);
    ASSERT_EQ(M().getClassObject(kLive, IID_IUnknown, c.PutVoid()), S_OK);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(static_cast<IUnknown*>(a.Get()), c.Get());
    EXPECT_EQ(a->CreateInstance(nullptr, IID_IZTProps, nullptr), E_POINTER);
  }

  // By CLSID and by both ProgIDs, through the registry.
  for (const char16_t* progId : {static_cast<const char16_t*>(nullptr), u"Zentrim.ZTLive.1", u"Zentrim.ZTLive"}) {
    // The null entry of the list keeps this binary id; for the other two CLSIDFromProgID replaces
    // it.
    CLSID clsid = kLive;
    if (progId) {
      ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    }
    ComPtr<IZTProps> live;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IZTProps, live.PutVoid()), S_OK);
    for (const IID* iid : {&IID_IZTDevice, &IID_IZTFormat, &IID_IKDeviceProps, &IID_IMarshal}) {
      ComPtr<IUnknown> face;
      EXPECT_EQ(live->QueryInterface(*iid, face.PutVoid()), S_OK);
    }
  }
  // The preview's class object is another one; the preview answers its own interfaces.
  {
    ComPtr<IClassFactory> live, preview;
    ASSERT_EQ(M().getClassObject(kLive, IID_IClassFactory, live.PutVoid()), S_OK);
    ASSERT_EQ(M().getClassObject(CLSID_ZTPreview, IID_IClassFactory, preview.PutVoid()), S_OK);
    EXPECT_NE(live.Get(), preview.Get());
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"Zentrim.ZTPreview.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZTPreview);
    ComPtr<IZTProps> props;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IZTProps, props.PutVoid()), S_OK);
    for (const IID* iid : {&IID_IKPreview, &IID_IZTReceiver, &IID_IKDeviceProps, &IID_IMarshal}) {
      ComPtr<IUnknown> face;
      EXPECT_EQ(props->QueryInterface(*iid, face.PutVoid()), S_OK);
    }
  }

  // Aggregated: only IUnknown may be asked for; the object answers through the outer.
  Outer outer;
  EXPECT_EQ(CoCreateInstance(kLive, &outer, CLSCTX_ALL, IID_IZTProps, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  // inner receives the object's own IUnknown, the one that does not forward to the outer. It is a
  // raw pointer, so the test has to release it itself.
  ASSERT_EQ(CoCreateInstance(kLive, &outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  {
    ComPtr<IZTProps> props;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
    ComPtr<IUnknown> identity;
    props->QueryInterface(IID_IUnknown, identity.PutVoid());
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    ComPtr<IUnknown> marshal;
    EXPECT_EQ(props->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
  }
  // The ComPtrs of the block are gone, so each reference taken through the outer must have come
  // back. The Release that follows drops the last reference to the inner object, which the S_OK
  // after it depends on.
  EXPECT_EQ(outer.count, 1);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(M().canUnloadNow(), S_OK);
}

TEST_F(ModuleTest, CanUnloadNowFollowsObjectsLocksAndHeldClassObjects) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(M().getClassObject(kLive, IID_IClassFactory, factory.PutVoid()), S_OK);
  // A class object held outside the module keeps it loaded.
  EXPECT_EQ(M().canUnloadNow(), S_FALSE);
  factory.Reset();
  // The module's own cached class object does not count as a use, only references held outside.
  EXPECT_EQ(M().canUnloadNow(), S_OK);

  // Each pass keeps exactly one kind of thing alive; both flags false means a plain object.
  struct Held {
    const char* what;
    bool lockServer;
    bool aggregated;
  } const held[] = {{"object alone", false, false}, {"aggregated", false, true}, {"LockServer", true, false}};
  for (const Held& h : held) {
    EXPECT_EQ(M().canUnloadNow(), S_OK) << h.what;
    ComPtr<IClassFactory> f;
    ASSERT_EQ(M().getClassObject(kLive, IID_IClassFactory, f.PutVoid()), S_OK);
    ComPtr<IUnknown> obj;
    Outer o;
    if (h.lockServer)
      ASSERT_EQ(f->LockServer(TRUE), S_OK);
    else if (h.aggregated)
      ASSERT_EQ(f->CreateInstance(&o, IID_IUnknown, reinterpret_cast<void**>(&o.inner)), S_OK);
    else
      ASSERT_EQ(f->CreateInstance(nullptr, IID_IUnknown, obj.PutVoid()), S_OK);
    // A held factory alone would give S_FALSE, so it is let go first and the answer can come only
    // from the object or the lock.
    f.Reset();
    EXPECT_EQ(M().canUnloadNow(), S_FALSE) << h.what;
    if (h.lockServer) {
      // The lock outlives the factory it was taken through, so a newly fetched one can undo it.
      // That factory must be released as well before the final check.
      ASSERT_EQ(M().getClassObject(kLive, IID_IClassFactory, f.PutVoid()), S_OK);
      f->LockServer(FALSE);
      f.Reset();
    } else if (h.aggregated) {
      o.inner->Release();
    } else {
      obj.Reset();
    }
    EXPECT_EQ(M().canUnloadNow(), S_OK) << h.what;
  }
}
