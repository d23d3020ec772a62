/*
 * Finds a plug-in module by name, loads it and creates an object through the module's class
 * factory. LoadPluginObject resolves the name against the folder of LiveModuleFileName, tries that
 * exact path, then tries files that share the name's start and end. Loaded handles stay in one of
 * two maps, each with its own lock, which is held during loading so that two threads asking for
 * the same new name load it once. The class object is requested after that lock is released.
 */
#include "live/plugin_loader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/com/class_table.h"
#include "platform/loader/loader_ex.h"
#include "platform/process/module_file_name.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf_convert.h"

namespace {

// The path is that of the file really loaded, which differs from the resolved name when a pattern
// match was used.
struct CachedModule {
  HMODULE module = nullptr;
  std::u16string path;
};

// Guards g_seam alone. An empty g_seam means that the real module file name is used.
std::mutex g_seamLock;
std::u16string g_seam;

// Hold this lock for every use of Cache with the same number. The mask keeps any number within the
// two entries, so 2 would share entry 0.
std::mutex& CacheLock(int cache) {
  static std::mutex locks[2];
  return locks[cache & 1];
}
std::map<std::u16string, CachedModule>& Cache(int cache) {
  static std::map<std::u16string, CachedModule> caches[2];
  return caches[cache & 1];
}

bool IsUrl(const std::u16string& s) {
  // Only the first ':' is looked at. The comparison may start at the very end of the text, which
  // std::u16string permits, so a trailing ':' is simply no URL.
  const size_t colon = s.find(u':');
  return colon != std::u16string::npos && s.compare(colon + 1, 2, u"//") == 0;
}

// Regular files of the folder whose names begin with prefix and end with
// suffix, in the order the file system lists them.
std::vector<std::u16string> MatchFiles(const std::u16string& folder, const std::u16string& prefix,
                                       const std::u16string& suffix) {
  std::vector<std::u16string> found;
  const std::string dir = Utf16ToUtf8(folder.empty() ? std::u16string(u".") : folder);
  DIR* d = opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    const std::u16string n = Utf8ToUtf16(e->d_name);
    // Keeps prefix and suffix from overlapping and the subtraction below from wrapping: with "cam"
    // and ".so" a name needs at least six characters.
    if (n.size() < prefix.size() + suffix.size()) continue;
    if (n.compare(0, prefix.size(), prefix) != 0) continue;
    if (n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::u16string full = folder.empty() ? n : folder + n;
    struct stat st {};
    // The folder text already ends in '/', so full is a usable path. stat follows symbolic links,
    // so a link to a regular file is accepted.
    if (stat(Utf16ToUtf8(full).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back(full);
  }
  closedir(d);
  return found;
}

}  // namespace

// With base "/opt/app/bin/main" the name "../x/a.so" starts from "/opt/app/bin/", climbs to
// "/opt/app/" and gives "/opt/app/x/a.so".
std::u16string ResolveModulePath(const OLECHAR* name, const OLECHAR* base) {
  if (!name) return {};
  const std::u16string n(name);
  if (n.empty() || n[0] == u'/' || IsUrl(n) || !base) return n;
  std::u16string folder(base);
  size_t cut = folder.rfind(u'/');
  folder = cut == std::u16string::npos ? std::u16string() : folder.substr(0, cut + 1);
  size_t i = 0;
  while (i < n.size() && n[i] == u'/') ++i;
  while (n.compare(i, 3, u"../") == 0) {
    if (folder.size() < 2) return n;
    // The search starts at size - 2 to step over the folder's own trailing '/', which would
    // otherwise be found again and climb nowhere.
    cut = folder.rfind(u'/', folder.size() - 2);
    if (cut == std::u16string::npos) return n;
    folder.resize(cut + 1);
    i += 3;
  }
  if (i >= n.size()) return n;
  return folder + n.substr(i);
}

void SetModuleFileNameForTests(const OLECHAR* path) {
  std::lock_guard<std::mutex> lock(g_seamLock);
  g_seam = path ? path : u"";
}

std::u16string LiveModuleFileName() {
  {
    std::lock_guard<std::mutex> lock(g_seamLock);
    if (!g_seam.empty()) return g_seam;
  }
  OLECHAR path[1040] = {};
  // A count equal to the buffer size means the path did not fit; an empty text is returned rather
  // than a cut-off path.
  const DWORD n = GetModuleFileNameW(GetCurrentModuleHandle(), path, 1040);
  return std::u16string(path, n < 1040 ? n : 0);
}

void ClearPluginCachesForTests() {
  for (int c = 0; c < 2; ++c) {
    std::lock_guard<std::mutex> lock(CacheLock(c));
    Cache(c).clear();
  }
}

// Failed loads are not remembered, so a later call tries again. A cache hit skips path resolving
// altogether: after SetModuleFileNameForTests, a known name keeps its old module until the caches
// are cleared.
HRESULT LoadPluginObject(int cache, const OLECHAR* name, REFCLSID clsid, REFIID riid, void** ppv,
                         std::u16string* fullPath) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!name || !*name) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const std::u16string key = LowerCopy(name);
  CachedModule entry;
  {
    std::lock_guard<std::mutex> lock(CacheLock(cache));
    auto it = Cache(cache).find(key);
    if (it != Cache(cache).end()) {
      entry = it->second;
    } else {
      const std::u16string path = ResolveModulePath(name, LiveModuleFileName().c_str());
      // No error box may stop a host while a module is tried.
      const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
      constexpr DWORD kFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
      HMODULE module = LoadLibraryExW(path.c_str(), nullptr, kFlags);
      std::u16string loaded = path;
      if (!module) {
        // "*" before the extension: every file of that folder with the name's start and end.
        const size_t sep = path.rfind(u'/');
        const size_t nameStart = sep == std::u16string::npos ? 0 : sep + 1;
        size_t dot = path.rfind(u'.');
        // A dot inside a folder name is no extension: in "/a.b/cam" the last dot lies before the
        // file name, so the whole name becomes the prefix.
        if (dot == std::u16string::npos || dot < nameStart) dot = path.size();
        const std::u16string folder = path.substr(0, nameStart);
        const std::u16string prefix = path.substr(nameStart, dot - nameStart);
        // Files are named as the loader maps them (".dll" is ".so" here).
        const std::u16string mapped = MappedModuleFileName(path.c_str());
        const size_t mappedDot = mapped.rfind(u'.');
        // For "/p/cam.dll" the prefix is "cam" and the suffix ".so", so "cam_x.so" qualifies.
        // Without an extension the suffix is empty and every regular file starting with the name
        // is tried.
        const std::u16string suffix = (dot == path.size() || mappedDot == std::u16string::npos || mappedDot < nameStart)
                                          ? std::u16string()
                                          : mapped.substr(mappedDot);
        for (const std::u16string& candidate : MatchFiles(folder, prefix, suffix)) {
          module = LoadLibraryExW(candidate.c_str(), nullptr, kFlags);
          if (module) {
            loaded = candidate;
            break;
          }
        }
      }
      // Put back before the failure return, so that a missing module does not leave the process
      // with the changed error mode.
      SetErrorMode(oldMode);
      if (!module) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      entry.module = module;
      entry.path = loaded;
      Cache(cache)[key] = entry;
    }
  }
  // Written before the class is requested, so the caller learns which file was used even when
  // creating the object fails.
  if (fullPath) *fullPath = entry.path;
  using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObjectFn>(GetProcAddress(entry.module, "DllGetClassObject"));
  if (!get) return HRESULT_FROM_WIN32(127);  // ERROR_PROC_NOT_FOUND
  IClassFactory* factory = nullptr;
  HRESULT hr = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(nullptr, riid, ppv);
  // The factory is needed only for this one creation; its reference is dropped whether or not an
  // object came out.
  factory->Release();
  return hr;
}
