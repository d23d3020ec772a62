#include "core/props/objects_map.h"

#include "core/props/name_hash.h"
#include "core/props/props_node.h"

namespace {

// Arrays of a map refuse to grow to this many entries.
constexpr size_t kMaxEntries = size_t{1} << 29;

}  // namespace

ObjectsMap::ObjectsMap() : m_lock(kLockSpinCount, false) {}

int32_t ObjectsMap::ObjectsMapIndexOf(const OLECHAR* name) const {
  auto [it, end] = m_index.equal_range(NameBucket64(name, kFold));
  for (; it != end; ++it) {
    if (SameName(name, m_names[static_cast<size_t>(it->second)], kFold)) return it->second;
  }
  return -1;
}

bool ObjectsMap::ObjectsMapAdd(const OLECHAR* name, IUnknown* object) {
  if (!object || ObjectsMapIndexOf(name) >= 0) return false;
  const size_t n = m_objects.size();
  try {
    if (n == m_objects.capacity()) {
      const size_t grown = n ? 2 * n : 1;
      if (grown >= kMaxEntries) return false;
      m_objects.reserve(grown);
      m_names.reserve(grown);
    }
    m_index.emplace(NameBucket64(name, kFold), static_cast<int32_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  BSTR copy = nullptr;
  if (name) {
    copy = SysAllocString(name);
    if (!copy) {
      Rebuild();
      ThrowHr(E_OUTOFMEMORY);
    }
  }
  m_names.push_back(copy);
  m_objects.push_back(object);
  object->AddRef();
  return true;
}

bool ObjectsMap::ObjectsMapRemoveAt(int32_t position) {
  if (position < 0 || position >= Count()) return false;
  const auto at = static_cast<size_t>(position);
  IUnknown* object = m_objects[at];
  SysFreeString(m_names[at]);
  m_names.erase(m_names.begin() + position);
  m_objects.erase(m_objects.begin() + position);
  Rebuild();
  object->Release();
  return true;
}

void ObjectsMap::ObjectsMapRemoveAll() {
  std::vector<IUnknown*> objects;
  objects.swap(m_objects);
  for (BSTR name : m_names) SysFreeString(name);
  m_names.clear();
  m_names.shrink_to_fit();
  m_index.clear();
  for (IUnknown* object : objects) object->Release();
}

bool ObjectsMap::ObjectsMapRemove(const OLECHAR* name) {
  RWLockGuard guard(&m_lock, true);
  if (!name) {
    ObjectsMapRemoveAll();
    return true;
  }
  return ObjectsMapRemoveAt(ObjectsMapIndexOf(name));
}

bool ObjectsMap::ObjectsMapGetNode(XMLParse::XMLNodePtr* out, const OLECHAR* name) {
  if (!out) return false;
  out->Reset();
  RWLockGuard guard(&m_lock, false);
  const int32_t at = ObjectsMapIndexOf(name);
  if (at < 0) return false;
  auto* link = dynamic_cast<ObjectVal<XMLParse::XMLNodePtr>*>(m_objects[static_cast<size_t>(at)]);
  if (!link || !link->Value()) return false;
  *out = link->Value();
  return true;
}

void ObjectsMap::Rebuild() {
  m_index.clear();
  for (size_t i = 0; i < m_names.size(); ++i) {
    m_index.emplace(NameBucket64(m_names[i], kFold), static_cast<int32_t>(i));
  }
}
