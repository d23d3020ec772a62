#include "module/module_classes.h"

#include <string>

#include "convert/frame_rotation.h"
#include "live/live_source.h"
#include "module/module_ids.h"
#include "module/zentrim_lib.h"
#include "preview/ztpreview.h"
#include "platform/base/hr_exception.h"
#include "platform/com/object_base.h"
#include "platform/com/prog_id.h"
#include "platform/com/registry_classes.h"
#include "platform/com/static_class_factory.h"
#include "platform/registry/registry.h"

namespace {

const ModuleClassEntry g_classes[kModuleClassCount] = {
    {&CLSID_ZTPreview, kZTPreviewProgId, kZTPreviewVersionIndependentProgId, &CreateZTPreview},
    {&CLSID_ZTLive, kZTLiveProgId, kZTLiveVersionIndependentProgId, &CreateZTLive},
};

// Both classes are free-threaded: every method runs on any caller's thread.
constexpr const OLECHAR* kThreadingModel = u"Free";

// A class object cached by the module (ComCachedObject: the cache's own
// reference does not lock the module); both classes aggregate.
using ModuleClassFactory = ComCachedObject<ClassFactory>;

ModuleClassFactory* NewFactory(ModuleCreateFunc create) {
  return create ? new ModuleClassFactory(create, ClassFactory::Aggregation::Allowed, ClassFactory::ServerLock::Counted)
                : nullptr;
}

ModuleClassFactory* CachedFactory(int index) {
  // Made on first use; never destroyed, as the module is never unloaded.
  static ModuleClassFactory* const factories[kModuleClassCount] = {
      NewFactory(g_classes[0].create),
      NewFactory(g_classes[1].create),
  };
  return factories[index];
}

// ---- registration -------------------------------------------------------

std::u16string GuidText(REFGUID guid) {
  OLECHAR text[kGuidTextLength + 1];
  StringFromGUID2(guid, text, kGuidTextLength + 1);
  return text;
}

const std::u16string kClasses = u"Software\\Classes\\";

// Creates Software\Classes\<path> and sets one text value (null name: the default value).
LSTATUS SetText(const std::u16string& path, const OLECHAR* name, const std::u16string& text) {
  HKEY key = nullptr;
  LSTATUS r = RegCreateKeyExW(HKEY_CURRENT_USER, (kClasses + path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return r;
  r = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(OLECHAR)));
  RegCloseKey(key);
  return r;
}

// Deletes Software\Classes\<path> and everything below it; a missing key is no failure.
LSTATUS DeleteTree(const std::u16string& path) {
  const LSTATUS r = RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + path).c_str());
  return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

// Deletes a ProgID key of HKCU only while it still names this class: another
// module may have taken the name since.
LSTATUS DeleteProgId(const OLECHAR* progId, REFCLSID clsid) {
  HKEY key = nullptr;
  const std::u16string path = kClasses + progId + u"\\CLSID";
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    OLECHAR text[kGuidTextLength + 2] = {};
    DWORD cb = sizeof(text) - sizeof(OLECHAR);
    DWORD type = 0;
    const LSTATUS q = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &cb);
    RegCloseKey(key);
    CLSID named;
    if (q == ERROR_SUCCESS && type == REG_SZ && SUCCEEDED(CLSIDFromString(text, &named)) && named != clsid)
      return ERROR_SUCCESS;
  }
  return DeleteTree(progId);
}

// Deletes the key (a path below HKCU) when it holds no value and no subkey:
// the containers registration made go again when nothing else is in them.
LSTATUS DeleteIfEmpty(const std::u16string& full) {
  HKEY key = nullptr;
  LSTATUS r = RegOpenKeyExW(HKEY_CURRENT_USER, full.c_str(), 0, KEY_READ, &key);
  if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (r != ERROR_SUCCESS) return r;
  WCHAR name[2];
  DWORD cch = 2;
  const LSTATUS sub = RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr);
  cch = 2;
  DWORD cb = 0;
  const LSTATUS value = RegEnumValueW(key, 0, name, &cch, nullptr, nullptr, nullptr, &cb);
  RegCloseKey(key);
  if (sub != ERROR_NO_MORE_ITEMS || value != ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
  r = RegDeleteKeyW(HKEY_CURRENT_USER, full.c_str());
  // Something was added meanwhile, or it went already: either way it is not ours to delete.
  return r == ERROR_FILE_NOT_FOUND || r == ERROR_ACCESS_DENIED ? ERROR_SUCCESS : r;
}

HRESULT FromWin32(LSTATUS r) { return r == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(r)); }

std::u16string TypeLibVersionKey() {
  return u"TypeLib\\" + GuidText(LIBID_ZENTRIMLib) + u"\\" + std::u16string(1, char16_t(u'0' + kZentrimLibMajor)) +
         u"." + std::u16string(1, char16_t(u'0' + kZentrimLibMinor));
}

HRESULT RegisterModuleClass(const ModuleClassEntry& c, const std::u16string& path) {
  const std::u16string clsid = GuidText(*c.clsid);
  const std::u16string clsidKey = u"CLSID\\" + clsid;
  const std::u16string progId = c.progId;
  const std::u16string indep = c.versionIndependentProgId;
  LSTATUS r = SetText(progId + u"\\CLSID", nullptr, clsid);
  if (r == ERROR_SUCCESS) r = SetText(indep + u"\\CLSID", nullptr, clsid);
  if (r == ERROR_SUCCESS) r = SetText(indep + u"\\CurVer", nullptr, progId);
  if (r == ERROR_SUCCESS) r = SetText(clsidKey + u"\\ProgID", nullptr, progId);
  if (r == ERROR_SUCCESS) r = SetText(clsidKey + u"\\VersionIndependentProgID", nullptr, indep);
  if (r == ERROR_SUCCESS) r = RegisterInprocServer(*c.clsid, path.c_str(), kThreadingModel);
  if (r == ERROR_SUCCESS) r = SetText(clsidKey + u"\\TypeLib", nullptr, GuidText(LIBID_ZENTRIMLib));
  return FromWin32(r);
}

HRESULT UnregisterModuleClass(const ModuleClassEntry& c) {
  LSTATUS r = DeleteProgId(c.progId, *c.clsid);
  if (r == ERROR_SUCCESS) r = DeleteProgId(c.versionIndependentProgId, *c.clsid);
  if (r == ERROR_SUCCESS) r = DeleteTree(u"CLSID\\" + GuidText(*c.clsid));
  return FromWin32(r);
}

// ---- caches of the objects ------------------------------------------------

// What the module keeps for its objects alone goes with the last of them:
// the quarter turns' scratch blocks are kept only while an object lives.
bool ModuleHasObjects() { return ModuleLockCount() > 0; }
void ReleaseObjectCaches() { ReleaseRotationScratch(); }

// Before the first class object, and so before any object of the module.
void TieCachesToObjects() {
  static const bool tied = [] {
    KeepRotationScratchWhile(&ModuleHasObjects);
    SetModuleIdleHook(&ReleaseObjectCaches);
    return true;
  }();
  (void)tied;
}

}  // namespace

const ModuleClassEntry* ModuleClassTable() { return g_classes; }

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return HResultBarrier([&]() -> HRESULT {
    TieCachesToObjects();
    for (int i = 0; i < kModuleClassCount; ++i) {
      if (*g_classes[i].clsid != clsid) continue;
      ModuleClassFactory* factory = CachedFactory(i);
      if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
      return factory->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  });
}

HRESULT ModuleRegister(const OLECHAR* serverPath) {
  if (!serverPath || !serverPath[0]) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    const std::u16string path(serverPath);
    for (const ModuleClassEntry& c : g_classes) {
      if (!c.create) continue;
      const HRESULT hr = RegisterModuleClass(c, path);
      if (FAILED(hr)) return hr;
    }
    const std::u16string lib = TypeLibVersionKey();
    LSTATUS r = SetText(lib, nullptr, u"ZENTRIMLib");
    if (r == ERROR_SUCCESS) r = SetText(lib + u"\\FLAGS", nullptr, u"0");
    if (r == ERROR_SUCCESS) r = SetText(lib + u"\\0\\win64", nullptr, path);
    return FromWin32(r);
  });
}

HRESULT ModuleUnregister() {
  return HResultBarrier([&]() -> HRESULT {
    // Every entry, built or not: a registration an older build left goes too.
    for (const ModuleClassEntry& c : g_classes) {
      const HRESULT hr = UnregisterModuleClass(c);
      if (FAILED(hr)) return hr;
    }
    LSTATUS r = DeleteTree(TypeLibVersionKey());
    // The library's key goes with its last version (other versions stay),
    // and so do the containers, innermost first, once nothing else uses them.
    const std::u16string containers[] = {kClasses + u"TypeLib\\" + GuidText(LIBID_ZENTRIMLib), kClasses + u"TypeLib",
                                         kClasses + u"CLSID", u"Software\\Classes", u"Software"};
    for (const std::u16string& container : containers) {
      if (r == ERROR_SUCCESS) r = DeleteIfEmpty(container);
    }
    return FromWin32(r);
  });
}
