/*
 * Resolves a module name to a handle, trying the built-in table first and dlopen after it, and
 * keeps the reference counts of both kinds in one list. A handle is the record's address for a
 * built-in and the object's base address otherwise; the builtIn pointer tells them apart. Lookups
 * and frees accept only handles found in that list. The public calls that touch the shared state
 * take its one lock, and hidden names are checked when a name is requested, so hiding a module
 * leaves earlier loads in place.
 */
#include "platform/loader/loader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/text/case_fold.h"
#include "platform/text/utf_convert.h"

namespace {

// The record's own address is the module's handle. The name is copied, but entries points at the
// caller's array.
struct BuiltIn {
  std::u16string name;
  const BuiltInModuleEntry* entries;
  size_t count;
};

struct Loaded {
  HMODULE handle;  // the base address, or the built-in record
  void* dl;        // null for a built-in
  const BuiltIn* builtIn;
  // At least 1 while the record is in the list; FreeLibrary erases it at zero.
  long refs;
};

struct LoaderState {
  // Recursive: an object's constructors, run by dlopen under the lock, may load modules.
  std::recursive_mutex lock;
  // Built-ins are never removed, so their records keep their addresses.
  std::vector<BuiltIn*> builtIns;
  std::vector<Loaded> loaded;
  std::vector<std::u16string> hiddenModules;
  // Keys are folded by FoldAscii, on insertion and on lookup alike.
  std::set<std::string> hiddenEntries;
  size_t fileLoads = 0;
};

// Allocated on first use and never deleted, so destructors that run at program exit can still load
// and free modules.
LoaderState& State() {
  static LoaderState* state = new LoaderState;
  return *state;
}

std::u16string_view LastComponent(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? name : name.substr(slash + 1);
}

// Compares the names both as given and after mapping, so hiding "foo.dll" also hides a request for
// "dir/FOO.so": both come down to foo.so. Call with the lock held.
bool IsHiddenModule(const LoaderState& s, std::u16string_view name) {
  const std::u16string_view last = LastComponent(name);
  const std::u16string mapped = MappedModuleFileName(std::u16string(last).c_str());
  for (const auto& h : s.hiddenModules)
    if (EqualNoCase(h, last) || EqualNoCase(MappedModuleFileName(h.c_str()), mapped)) return true;
  return false;
}

std::string FoldAscii(const char* text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The base address of a dlopen'ed object: the address its program headers map at.
HMODULE BaseOf(void* dl) {
  struct link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  Dl_info info{};
  // l_addr is the load offset, which for a usual shared object is also where its first segment
  // starts, so dladdr finds the object there.
  if (dladdr(reinterpret_cast<void*>(map->l_addr), &info) && info.dli_fbase) return info.dli_fbase;
  // An object whose first segment does not start at its load address.
  if (map->l_ld && dladdr(map->l_ld, &info) && info.dli_fbase) return info.dli_fbase;
  return reinterpret_cast<HMODULE>(map->l_addr);
}

// The pointer goes into the vector, so it holds only under the lock and until a record is added or
// erased.
Loaded* Find(LoaderState& s, HMODULE module) {
  for (auto& l : s.loaded)
    if (l.handle == module) return &l;
  return nullptr;
}

}  // namespace

std::u16string MappedModuleFileName(const OLECHAR* fileName) {
  std::u16string name = fileName ? fileName : u"";
  // Just the last four units change and a directory part stays: "x/ab.dll" becomes "x/ab.so". A
  // null name gives an empty string.
  if (name.size() >= 4 && EqualNoCase(std::u16string_view(name).substr(name.size() - 4), u".dll"))
    name.replace(name.size() - 4, 4, u".so");
  return name;
}

HMODULE LoadLibraryW(const OLECHAR* fileName) {
  if (!fileName || !fileName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (IsHiddenModule(s, fileName)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const std::u16string_view last = LastComponent(fileName);
  // Searched from the newest registration back, so the latest one of a name wins, while handles to
  // an older record stay valid.
  for (auto it = s.builtIns.rbegin(); it != s.builtIns.rend(); ++it) {
    BuiltIn* b = *it;
    if (!EqualNoCase(b->name, last)) continue;
    HMODULE handle = reinterpret_cast<HMODULE>(b);
    if (Loaded* l = Find(s, handle)) {
      ++l->refs;
    } else {
      s.loaded.push_back(Loaded{handle, nullptr, b, 1});
    }
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  const std::string path = Utf16ToUtf8(MappedModuleFileName(fileName));
  ++s.fileLoads;
  // RTLD_NOW makes an object with unresolved functions fail here instead of at its first call;
  // RTLD_LOCAL keeps its symbols from satisfying objects loaded later.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    struct stat st {};
    // Without a slash dlopen searches the library paths, so a stat relative to the current
    // directory would say nothing about the file it tried.
    const bool exists = path.find('/') != std::string::npos && ::stat(path.c_str(), &st) == 0;
    SetLastError(exists ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE handle = BaseOf(dl);
  // The search must follow dlopen: constructors run by it may have loaded modules and changed the
  // list.
  if (Loaded* l = Find(s, handle)) {
    // dlopen counted the object once more; keep one dlopen reference per load.
    ++l->refs;
    dlclose(dl);
  } else {
    s.loaded.push_back(Loaded{handle, dl, nullptr, 1});
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  Loaded* l = module ? Find(s, module) : nullptr;
  if (!l) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!procName || s.hiddenEntries.count(FoldAscii(procName))) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC proc = nullptr;
  if (l->builtIn) {
    // The names are compared with case, and the loop runs to the end, so of two entries with the
    // same name the later one is returned.
    for (size_t i = 0; i < l->builtIn->count; ++i)
      if (std::strcmp(l->builtIn->entries[i].name, procName) == 0) proc = l->builtIn->entries[i].proc;
  } else {
    void* sym = dlsym(l->dl, procName);
    static_assert(sizeof(sym) == sizeof(proc));
    // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
    // pointer; the assertion above keeps the sizes equal.
    std::memcpy(&proc, &sym, sizeof(proc));
  }
  SetLastError(proc ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
  return proc;
}

BOOL FreeLibrary(HMODULE module) {
  LoaderState& s = State();
  void* dl = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto it = std::find_if(s.loaded.begin(), s.loaded.end(), [&](const Loaded& l) { return l.handle == module; });
    if (!module || it == s.loaded.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--it->refs > 0) return TRUE;
    // The record leaves the list before the object is closed, so no other thread can find a handle
    // that is being unloaded. A built-in has a null dl: its record here goes, but its registration
    // stays and it can be loaded again.
    dl = it->dl;
    s.loaded.erase(it);
  }
  // Outside the lock: the object's destructors may load or free modules.
  if (dl) dlclose(dl);
  return TRUE;
}

void RegisterBuiltInModule(const OLECHAR* name, const BuiltInModuleEntry* entries, size_t count) {
  if (!name) return;
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // With null entries the count becomes 0: the module still loads, but every entry point lookup in
  // it fails.
  s.builtIns.push_back(new BuiltIn{name, entries, entries ? count : 0});
}

void LoaderHideModule(const OLECHAR* name, bool hidden) {
  if (!name) return;
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  const std::u16string last(LastComponent(name));
  // Matched by spelling without the ".dll" mapping, so a module is shown again by the name it was
  // hidden under. Hiding a name twice keeps one entry.
  auto it = std::find_if(s.hiddenModules.begin(), s.hiddenModules.end(),
                         [&](const std::u16string& h) { return EqualNoCase(h, last); });
  if (hidden && it == s.hiddenModules.end()) s.hiddenModules.push_back(last);
  if (!hidden && it != s.hiddenModules.end()) s.hiddenModules.erase(it);
}

// The key holds no module, so one call hides the name everywhere. It also covers other spellings:
// hiding "Open" hides "open".
void LoaderHideEntry(const char* procName, bool hidden) {
  if (!procName) return;
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (hidden)
    s.hiddenEntries.insert(FoldAscii(procName));
  else
    s.hiddenEntries.erase(FoldAscii(procName));
}

size_t LoaderFileLoadCount() {
  LoaderState& s = State();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.fileLoads;
}
