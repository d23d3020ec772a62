#include "platform/resources/resources.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/process/module_file_name.h"
#include "platform/text/case_fold.h"

struct ResourceBlock {
  std::u16string type;
  uint16_t id;
  const void* data;
  size_t size;
};

namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}
// Entries keep their addresses (handles point at them) and live as long as the module.
std::vector<std::unique_ptr<ResourceBlock>>& Table() {
  static std::vector<std::unique_ptr<ResourceBlock>> table;
  return table;
}

bool IsNumber(const OLECHAR* name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

}  // namespace

void RegisterModuleResource(const OLECHAR* type, uint16_t id, const void* data, size_t size) {
  if (!type || IsNumber(type)) return;
  std::lock_guard<std::mutex> lock(TableLock());
  Table().push_back(std::make_unique<ResourceBlock>(ResourceBlock{type, id, data, size}));
}

void UnregisterModuleResource(const OLECHAR* type, uint16_t id) {
  if (!type || IsNumber(type)) return;
  std::lock_guard<std::mutex> lock(TableLock());
  for (auto& b : Table()) {
    if (b->id == id && EqualNoCase(b->type.c_str(), type)) {
      b->size = 0;
      b->data = nullptr;
      b->id = 0;
      b->type.clear();
    }
  }
}

HRSRC FindResourceW(HMODULE module, const OLECHAR* name, const OLECHAR* type) {
  if (module && module != GetCurrentModuleHandle()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!type || IsNumber(type) || !name || !IsNumber(name)) {
    SetLastError(type && !IsNumber(type) ? ERROR_RESOURCE_NAME_NOT_FOUND_CODE : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  const uint16_t id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
  std::lock_guard<std::mutex> lock(TableLock());
  bool typeSeen = false;
  for (const auto& b : Table()) {
    if (b->type.empty() || !EqualNoCase(b->type.c_str(), type)) continue;
    typeSeen = true;
    if (b->id == id) return b.get();
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND_CODE : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(resource->size);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource || !resource->data) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return resource->data;
}

const void* LockResource(HGLOBAL data) { return data; }
