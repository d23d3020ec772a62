/*
 * Keeps an ordered set of distinct names, each with a flag byte, and gives access to the tree of
 * settings under one root node. A lookup goes from the name's hash to a position, and that
 * position indexes the name and flag vectors alike, so both must grow in step. The two free
 * functions at the end differ only in whether a missing node on the path is created.
 */
#include "core/props/props_store.h"

#include <iterator>

#include "core/props/name_hash.h"
#include "core/props/props_path.h"

namespace {

constexpr size_t kMaxNames = size_t{1} << 29;

}  // namespace

// Different names can share a hash, so each candidate in the bucket is compared in full.
int32_t PropNameSet::IndexOf(const OLECHAR* name) const {
  auto [it, end] = m_index.equal_range(NameBucket64(name, m_fold));
  for (; it != end; ++it) {
    if (SameName(name, m_names[static_cast<size_t>(it->second)], m_fold)) return it->second;
  }
  return -1;
}

int32_t PropNameSet::NodeAddAttrName(const OLECHAR* name, uint8_t flag) {
  if (!name || IndexOf(name) >= 0) return 0;
  const size_t n = m_names.size();
  try {
    if (n == m_names.capacity() || n == m_flags.capacity()) {
      // Capacity doubles from 1. Growing from 2^28 names would give 2^29, which reaches kMaxNames
      // and is refused.
      const size_t grown = n ? 2 * n : 1;
      if (grown >= kMaxNames) return 0;
      m_names.reserve(grown);
      m_flags.reserve(grown);
    }
    // The steps that can throw bad_alloc come before the name is copied: with room reserved, the
    // two push_backs below cannot fail and leave the vectors uneven.
    m_index.emplace(NameBucket64(name, m_fold), static_cast<int32_t>(n));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  BSTR copy = SysAllocString(name);
  if (!copy) {
    // The entry just added is the last of its hash.
    m_index.erase(std::prev(m_index.upper_bound(NameBucket64(name, m_fold))));
    ThrowHr(E_OUTOFMEMORY);
  }
  m_names.push_back(copy);
  m_flags.push_back(flag);
  return 1;
}

int32_t PropNameSet::NodeAddAttrNames(const XMLParse::NodeAttrMap& source, uint8_t flag) {
  int32_t added = 0;
  for (int32_t i = 0; i < source.Count(); ++i) added += NodeAddAttrName(source.NameAt(i), flag);
  return added;
}

int32_t PropNameSet::NodeAddAttrNames(const XMLParse::NodeChildMap& source, uint8_t flag) {
  int32_t added = 0;
  for (int32_t i = 0; i < source.Count(); ++i) added += NodeAddAttrName(source.NameAt(i), flag);
  return added;
}

void PropNameSet::Clear() {
  for (BSTR name : m_names) SysFreeString(name);
  // Swapping with empty vectors gives their memory back, which clear() need not do.
  std::vector<BSTR>().swap(m_names);
  std::vector<uint8_t>().swap(m_flags);
  m_index.clear();
}

PropsStore::PropsStore() : m_lock(1024, false) {
  const HRESULT hr = XMLParse::CreatePropsNode(&m_root, u"k-props", nullptr, nullptr);
  if (FAILED(hr)) ThrowHr(hr);
}

XMLParse::XMLNodePtr PropsNodeGet(PropsStore* store, const OLECHAR* path) {
  if (!store || !store->m_root) return XMLParse::XMLNodePtr();
  if (!path || !*path) return store->m_root;
  return XMLParse::FindChildByPath(store->m_root, path, true);
}

XMLParse::XMLNodePtr PropsFindNode(PropsStore* store, const OLECHAR* path) {
  if (!store || !store->m_root) return XMLParse::XMLNodePtr();
  if (!path || !*path) return store->m_root;
  return XMLParse::FindChildByPath(store->m_root, path, false);
}
