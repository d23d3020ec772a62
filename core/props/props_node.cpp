#include "core/props/props_node.h"

#include <algorithm>
#include <new>

#include "core/props/name_hash.h"
#include "platform/com/object_base.h"
#include "platform/text/case_fold.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

namespace {

// An attribute map refuses to grow to this many entries, a child map to
// kMaxChildren.
constexpr size_t kMaxAttributes = size_t{1} << 26;
constexpr size_t kMaxChildren = size_t{1} << 29;

std::atomic<int32_t> g_liveNodes{0};
std::atomic<int64_t> g_unitsJoined{0};  // text units copied by NodeAppendText joins

// Grows both arrays (capacity doubling from 1) so that one more entry fits
// without throwing; false at the limit or when memory runs out.
template <class A, class B>
bool ReserveOneMore(A& a, B& b, size_t limit) {
  const size_t n = a.size();
  if (n < a.capacity() && n < b.capacity()) return true;
  const size_t grown = n ? 2 * n : 1;
  if (grown >= limit) return false;
  try {
    a.reserve(grown);
    b.reserve(grown);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A copy of a name that may be null; throws when a non-null copy fails.
BSTR CopyName(const OLECHAR* name) {
  if (!name) return nullptr;
  return ThrowIfNull(SysAllocString(name));
}

BSTR CopyText(const OLECHAR* text) { return text ? ThrowIfNull(SysAllocString(text)) : nullptr; }

// Destruction of nodes is flattened: a node whose last reference goes while
// another node of the same thread is being destroyed waits in this list, so
// tearing down a deep tree never recurses.
thread_local CoXMLNode* tl_doomed = nullptr;
thread_local bool tl_destroying = false;

}  // namespace

const OLECHAR* const kSystemSpecialNames[] = {u"attributes_info", nullptr};

// ---------------------------------------------------------------- XMLNodePtr

XMLNodePtr::XMLNodePtr(CoXMLNode* node) : m_p(node) {
  if (m_p) m_p->AddRef();
}

XMLNodePtr& XMLNodePtr::operator=(const XMLNodePtr& other) {
  if (other.m_p) other.m_p->AddRef();
  CoXMLNode* old = m_p;
  m_p = other.m_p;
  if (old) old->Release();
  return *this;
}

XMLNodePtr& XMLNodePtr::operator=(XMLNodePtr&& other) noexcept {
  if (this != &other) {
    CoXMLNode* old = m_p;
    m_p = other.m_p;
    other.m_p = nullptr;
    if (old) old->Release();
  }
  return *this;
}

XMLNodePtr XMLNodePtr::Attach(CoXMLNode* node) {
  XMLNodePtr p;
  p.m_p = node;
  return p;
}

CoXMLNode* XMLNodePtr::Detach() {
  CoXMLNode* p = m_p;
  m_p = nullptr;
  return p;
}

void XMLNodePtr::Reset() {
  CoXMLNode* old = m_p;
  m_p = nullptr;
  if (old) old->Release();
}

// --------------------------------------------------------------- NodeAttrMap

int32_t NodeAttrMap::NodeAttrIndexOf(const OLECHAR* name) const { return NodeFindIndex(name, -1); }

int32_t NodeAttrMap::NodeFindIndex(const OLECHAR* name, int32_t length) const {
  // The bucket only narrows the search; SameName decides.
  auto [it, end] = m_index.equal_range(NameBucket64(name, m_fold, length));
  for (; it != end; ++it) {
    if (SameName(name, NameAt(it->second), m_fold, length)) return it->second;
  }
  return -1;
}

bool NodeAttrMap::Reserve() { return ReserveOneMore(m_names, m_values, kMaxAttributes); }

bool NodeAttrMap::Place(int32_t position, const OLECHAR* name, const PropValue& value) {
  // Copies first: a failed copy throws and leaves the map unchanged.
  PropValue copy(value);
  BSTR nameCopy = CopyName(name);
  m_names.insert(m_names.begin() + position, nameCopy);
  m_values.insert(m_values.begin() + position, std::move(copy));
  return true;
}

bool NodeAttrMap::NodeAttrAdd(const OLECHAR* name, const PropValue& value) {
  if (NodeAttrIndexOf(name) >= 0 || !Reserve()) return false;
  const int32_t at = Count();
  try {
    m_index.emplace(NameBucket64(name, m_fold), at);
  } catch (const std::bad_alloc&) {
    return false;
  }
  try {
    Place(at, name, value);
  } catch (...) {
    NodeIndexRebuild();
    throw;
  }
  return true;
}

bool NodeAttrMap::NodeAttrInsert(int32_t position, const OLECHAR* name, const PropValue& value) {
  if (position < 0 || position > Count()) return false;
  if (NodeAttrIndexOf(name) >= 0 || !Reserve()) return false;
  Place(position, name, value);
  NodeIndexRebuild();
  return true;
}

bool NodeAttrMap::NodeAttrRemoveAt(int32_t position) {
  if (position < 0 || position >= Count()) return false;
  SysFreeString(m_names[static_cast<size_t>(position)]);
  m_names.erase(m_names.begin() + position);
  m_values.erase(m_values.begin() + position);
  NodeIndexRebuild();
  return true;
}

void NodeAttrMap::NodeAttrRemoveAll() {
  for (BSTR name : m_names) SysFreeString(name);
  std::vector<BSTR>().swap(m_names);
  std::vector<PropValue>().swap(m_values);
  m_index.clear();
}

void NodeAttrMap::NodeIndexInsert(const OLECHAR* name, int32_t position) {
  m_index.emplace(NameBucket64(name, m_fold), position);
}

void NodeAttrMap::NodeIndexRebuild() {
  m_index.clear();
  for (int32_t i = 0; i < Count(); ++i) NodeIndexInsert(NameAt(i), i);
}

// -------------------------------------------------------------- NodeChildMap

bool NodeChildMap::Reserve() { return ReserveOneMore(m_names, m_nodes, kMaxChildren); }

void NodeChildMap::LetGo(CoXMLNode* node) {
  {
    RWLockGuard guard(&node->m_childLock, true);
    if (node->m_pParent == m_owner) node->m_pParent = nullptr;
  }
  node->Release();
}

bool NodeChildMap::NodeChildAppend(const OLECHAR* name, CoXMLNode* node) {
  if (!node || !Reserve()) return false;
  const int32_t at = Count();
  ScopedBstr copy(CopyName(name));
  try {
    NameIndexInsert(name, at);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_names.push_back(copy.Get());  // room was reserved: this cannot throw
  copy.Detach();
  m_nodes.push_back(node);
  node->AddRef();
  return true;
}

bool NodeChildMap::NodeChildInsertAt(int32_t position, const OLECHAR* name, CoXMLNode* node) {
  if (!node || position < 0 || position > Count() || !Reserve()) return false;
  BSTR copy = CopyName(name);
  m_names.insert(m_names.begin() + position, copy);
  m_nodes.insert(m_nodes.begin() + position, node);
  node->AddRef();
  NameIndexRebuild();
  return true;
}

bool NodeChildMap::NodeChildRekey(int32_t position, const OLECHAR* name, CoXMLNode* node) {
  if (!node || position < 0 || position >= Count()) return false;
  ScopedBstr copy(CopyName(name));
  const auto at = static_cast<size_t>(position);
  // Only this position changes its name: move it from one index list to
  // the other (both stay ascending) instead of rebuilding the index.
  auto& from = m_index[NameBucket64(m_names[at], m_fold)];
  auto& to = m_index[NameBucket64(name, m_fold)];
  if (&from != &to) {
    to.insert(std::lower_bound(to.begin(), to.end(), position), position);
    from.erase(std::lower_bound(from.begin(), from.end(), position));
    if (from.empty()) m_index.erase(NameBucket64(m_names[at], m_fold));
  }
  SysFreeString(m_names[at]);
  m_names[at] = copy.Detach();
  CoXMLNode* old = m_nodes[at];
  m_nodes[at] = node;
  node->AddRef();
  if (old == node) {
    old->Release();
  } else {
    LetGo(old);
  }
  return true;
}

bool NodeChildMap::NodeChildRemoveAt(int32_t position) {
  if (position < 0 || position >= Count()) return false;
  const auto at = static_cast<size_t>(position);
  CoXMLNode* old = m_nodes[at];
  SysFreeString(m_names[at]);
  m_names.erase(m_names.begin() + position);
  m_nodes.erase(m_nodes.begin() + position);
  NameIndexRebuild();
  LetGo(old);
  return true;
}

void NodeChildMap::NodeChildrenClear() {
  std::vector<CoXMLNode*> nodes;
  nodes.swap(m_nodes);
  for (BSTR name : m_names) SysFreeString(name);
  std::vector<BSTR>().swap(m_names);
  m_index.clear();
  for (CoXMLNode* node : nodes) LetGo(node);
}

int32_t NodeChildMap::Find(const OLECHAR* name, int32_t length, int32_t n) const {
  if (n < 0) return -1;
  auto it = m_index.find(NameBucket64(name, m_fold, length));
  if (it == m_index.end() || it->second.size() <= static_cast<size_t>(n)) return -1;
  // A bucket may, rarely, hold another name: SameName decides.
  for (int32_t position : it->second) {
    if (SameName(name, NameAt(position), m_fold, length) && n-- == 0) return position;
  }
  return -1;
}

int32_t NodeChildMap::ChildIndexFind(const PathToken& token) const {
  return Find(token.start, token.NameLength(), token.index);
}

int32_t NodeChildMap::ChildIndexFindAt(const OLECHAR* name, int32_t n) const { return Find(name, -1, n); }

void NodeChildMap::NameIndexInsert(const OLECHAR* name, int32_t position) {
  m_index[NameBucket64(name, m_fold)].push_back(position);
}

void NodeChildMap::NameIndexRebuild() {
  m_index.clear();
  for (int32_t i = 0; i < Count(); ++i) NameIndexInsert(NameAt(i), i);
}

int32_t NodeChildMap::CountTextChildren() const {
  auto it = m_index.find(0);
  if (it == m_index.end()) return 0;
  // Text children have no name; a named child could share the hash 0.
  return static_cast<int32_t>(
      std::count_if(it->second.begin(), it->second.end(), [this](int32_t at) { return NameAt(at) == nullptr; }));
}

int32_t NodeChildMap::PositionOf(const CoXMLNode* node) const {
  // From the end: the node looked for is most often the newest child.
  for (int32_t i = Count(); i-- > 0;) {
    if (m_nodes[static_cast<size_t>(i)] == node) return i;
  }
  return -1;
}

// ---------------------------------------------------------- XMLNodeImpl, CoXMLNode

XMLNodeImpl::XMLNodeImpl() : m_children(this), m_attrLock(1024), m_pAttrLock(&m_attrLock), m_childLock(1024) {
  ++g_liveNodes;
}

XMLNodeImpl::~XMLNodeImpl() {
  NodeClearAll(this, false);
  SysFreeString(m_bsTagName);
  --g_liveNodes;
}

CoXMLNode* XMLNodeImpl::Self() { return static_cast<CoXMLNode*>(this); }

int32_t NodeTestLiveCount() { return g_liveNodes.load(); }

int64_t NodeTestTextUnitsJoined() { return g_unitsJoined.load(std::memory_order_relaxed); }

HRESULT CoXMLNode::CreateInstance(CoXMLNode** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComObject<CoXMLNode>* node = nullptr;
  const HRESULT hr = ComObject<CoXMLNode>::CreateInstance(&node);
  if (FAILED(hr)) return hr;
  *out = node;
  return S_OK;
}

CoXMLNode::~CoXMLNode() = default;

void CoXMLNode::DestroyObject(CoXMLNode* node, void (*destroy)(CoXMLNode*)) {
  if (tl_destroying) {
    node->m_pNextDoomed = tl_doomed;
    tl_doomed = node;
    return;
  }
  tl_destroying = true;
  destroy(node);
  while (CoXMLNode* next = tl_doomed) {
    tl_doomed = next->m_pNextDoomed;
    destroy(next);
  }
  tl_destroying = false;
}

// ------------------------------------------------------------------ creation

PathToken TokenOf(const OLECHAR* name) {
  PathToken t;
  t.start = name;
  t.length = static_cast<int32_t>(WideLength(name));
  return t;
}

namespace {

HRESULT NewNode(XMLNodePtr* out, CoXMLNode* parent) {
  if (!out) return E_POINTER;
  out->Reset();
  CoXMLNode* raw = nullptr;
  const HRESULT hr = CoXMLNode::CreateInstance(&raw);
  if (FAILED(hr)) return hr;
  XMLNodePtr node(raw);
  node->m_pParent = parent;
  *out = std::move(node);
  return S_OK;
}

}  // namespace

HRESULT CreatePropsNode(XMLNodePtr* out, const OLECHAR* name, CoXMLNode* parent, const OLECHAR* valueKey) {
  if (!out) return E_POINTER;
  out->Reset();
  return HResultBarrier([&] {
    XMLNodePtr node;
    HRESULT hr = NewNode(&node, parent);
    if (FAILED(hr)) return hr;
    PropValueSetText(node->m_name, name);
    node->m_pszValueKey = valueKey;
    *out = std::move(node);
    return S_OK;
  });
}

HRESULT CreateChildNode(XMLNodePtr* out, const PathToken& name, CoXMLNode* parent) {
  if (!out) return E_POINTER;
  out->Reset();
  return HResultBarrier([&] {
    XMLNodePtr node;
    HRESULT hr = NewNode(&node, parent);
    if (FAILED(hr)) return hr;
    const int32_t length = name.NameLength();
    if (length < 0 || (length > 0 && !name.start)) return E_INVALIDARG;
    const ScopedBstr text(ThrowIfNull(SysAllocStringLen(name.start, static_cast<UINT>(length))));
    PropValueSetBstr(node->m_name, text.Get());
    node->m_pszValueKey = parent ? parent->m_pszValueKey : nullptr;
    *out = std::move(node);
    return S_OK;
  });
}

HRESULT CreateTextNode(XMLNodePtr* out, const OLECHAR* text, CoXMLNode* parent) {
  if (!out) return E_POINTER;
  out->Reset();
  return HResultBarrier([&] {
    XMLNodePtr node;
    HRESULT hr = NewNode(&node, parent);
    if (FAILED(hr)) return hr;
    node->m_bText = true;
    PropValueSetText(node->m_name, text);
    *out = std::move(node);
    return S_OK;
  });
}

// ---------------------------------------------------------------- attributes

int NodeNameEquals(XMLNodeImpl* node, const PathToken* name) {
  const OLECHAR* key = node->m_pszValueKey;
  if (!key || !*key) return 0;
  if (!name) return 2;
  for (int32_t i = 0; i < name->length; ++i) {
    if (key[i] == 0 || key[i] != name->start[i]) return 0;
  }
  return 1;
}

PropValue* NodeGetAttr(XMLNodeImpl* node, const PathToken& name, bool bCreate, int32_t insertPosition) {
  RWLockGuard guard(node->m_pAttrLock, false);
  if (NodeNameEquals(node, &name) == 1) {
    // The name is the child lock's: looked at under it (the attribute lock
    // first, as everywhere); callers that use the record hold both.
    RWLockGuard nameGuard(&node->m_childLock, false);
    if (node->m_bsTagName && node->m_name.text) return &node->m_name;
  }
  int32_t at = node->m_attrs.NodeFindIndex(name.start, name.length);
  if (at >= 0) return &node->m_attrs.ValueAt(at);
  if (!bCreate) return nullptr;
  // The attribute lock is one critical section for both sides, so taking
  // the write side here is re-entering it.
  RWLockGuard write(node->m_pAttrLock, true);
  at = node->m_attrs.NodeFindIndex(name.start, name.length);
  if (at >= 0) return &node->m_attrs.ValueAt(at);
  if (name.length < 0) ThrowHr(E_INVALIDARG);
  // An empty token is stored as an empty name, not a null one, so that it
  // is found again under the empty name's hash.
  const ScopedBstr stored(ThrowIfNull(SysAllocStringLen(name.start, static_cast<UINT>(name.length))));
  const PropValue empty;
  const bool added = insertPosition < 0 ? node->m_attrs.NodeAttrAdd(stored.Get(), empty)
                                        : node->m_attrs.NodeAttrInsert(insertPosition, stored.Get(), empty);
  const int32_t found = added ? node->m_attrs.NodeAttrIndexOf(stored.Get()) : -1;
  return found >= 0 ? &node->m_attrs.ValueAt(found) : nullptr;
}

bool NodeRemoveAttr(XMLNodeImpl* node, const PathToken& name) {
  RWLockGuard guard(node->m_pAttrLock, true);
  return node->m_attrs.NodeAttrRemoveAt(node->m_attrs.NodeFindIndex(name.start, name.length));
}

int32_t NodeAttrGetNames(XMLNodeImpl* node, StringList* names) {
  RWLockGuard guard(node->m_pAttrLock, false);
  const int32_t n = node->m_attrs.Count();
  if (names) {
    for (int32_t i = 0; i < n; ++i) StringListAdd(*names, node->m_attrs.NameAt(i), -1);
  }
  return n;
}

BSTR NodeAttrNameAt(XMLNodeImpl* node, int32_t position, BSTR* out) {
  RWLockGuard guard(node->m_pAttrLock, false);
  if (position < 0 || position >= node->m_attrs.Count()) return nullptr;
  BSTR name = node->m_attrs.NameAt(position);
  if (out) *out = CopyName(name);
  return name;
}

BSTR NodeAttrValueAt(XMLNodeImpl* node, int32_t position, BSTR* out) {
  RWLockGuard guard(node->m_pAttrLock, false);
  if (position < 0 || position >= node->m_attrs.Count()) return nullptr;
  return PropValueGetText(node->m_attrs.ValueAt(position), out);
}

// ------------------------------------------------------------------ children

XMLNodePtr NodeFindChild(XMLNodeImpl* node, const PathToken& name) {
  RWLockGuard guard(&node->m_childLock, false);
  const int32_t at = node->m_children.ChildIndexFind(name);
  return at < 0 ? XMLNodePtr() : XMLNodePtr(node->m_children.NodeAt(at));
}

XMLNodePtr NodeTextChildAt(XMLNodeImpl* node, int32_t n) {
  RWLockGuard guard(&node->m_childLock, false);
  const int32_t at = node->m_children.ChildIndexFindAt(nullptr, n);
  return at < 0 ? XMLNodePtr() : XMLNodePtr(node->m_children.NodeAt(at));
}

int32_t NodeGetChildCount(XMLNodeImpl* node) {
  RWLockGuard guard(&node->m_childLock, false);
  return node->m_children.Count();
}

XMLNodePtr NodeGetChildAt(XMLNodeImpl* node, int32_t position) {
  RWLockGuard guard(&node->m_childLock, false);
  const int32_t n = node->m_children.Count();
  if (n == 0) return XMLNodePtr();
  if (position < 0 || position >= n) position = n - 1;
  return XMLNodePtr(node->m_children.NodeAt(position));
}

namespace {

// Calls f(child) for every element child whose name is not in the list, in
// order, until f returns true.
template <class F>
void ForEachOrdinaryChild(XMLNodeImpl* node, const OLECHAR* const* specialNames, F&& f) {
  RWLockGuard guard(&node->m_childLock, false);
  const OLECHAR* const* list = specialNames ? specialNames : node->m_pSpecialNames;
  for (int32_t i = 0; i < node->m_children.Count(); ++i) {
    CoXMLNode* child = node->m_children.NodeAt(i);
    if (child->m_bText) continue;
    if (list && NodeNameInList(child, list) >= 0) continue;
    if (f(child)) return;
  }
}

}  // namespace

int32_t NodeCountChildren(XMLNodeImpl* node, const OLECHAR* const* specialNames) {
  if (!specialNames && !node->m_pSpecialNames) {
    RWLockGuard guard(&node->m_childLock, false);
    return node->m_children.Count() - node->m_children.CountTextChildren();
  }
  int32_t count = 0;
  ForEachOrdinaryChild(node, specialNames, [&](CoXMLNode*) {
    ++count;
    return false;
  });
  return count;
}

XMLNodePtr NodeGetChildByIndex(XMLNodeImpl* node, int32_t i, const OLECHAR* const* specialNames) {
  XMLNodePtr found;
  if (i < 0) return found;
  ForEachOrdinaryChild(node, specialNames, [&](CoXMLNode* child) {
    if (i-- > 0) return false;
    found = XMLNodePtr(child);
    return true;
  });
  return found;
}

int32_t NodeNameInList(XMLNodeImpl* node, const OLECHAR* const* list, BSTR* rest, OLECHAR separator) {
  if (!list || node->m_bText) return -1;
  RWLockGuard guard(&node->m_childLock, false);
  const OLECHAR* name = NodeNameText(node, true);
  if (!name) return -1;
  for (int32_t i = 0; list[i]; ++i) {
    if (!rest) {
      if (EqualNoCase(name, list[i])) return i;
      continue;
    }
    const size_t n = WideLength(list[i]);
    if (WideLength(name) < n || CompareNoCaseN(name, list[i], n) != 0) continue;
    if (name[n] == 0) {
      *rest = nullptr;
      return i;
    }
    if (name[n] == separator) {
      *rest = CopyText(name + n + 1);
      return i;
    }
  }
  return -1;
}

XMLNodePtr NodeGetParent(XMLNodeImpl* node) {
  RWLockGuard guard(&node->m_childLock, false);
  CoXMLNode* parent = node->m_pParent;
  if (parent && parent->TryAddRef()) return XMLNodePtr::Attach(parent);
  return XMLNodePtr();
}

// ------------------------------------------------------------- name and text

const OLECHAR* NodeNameText(XMLNodeImpl* node, bool bPreferTagName) {
  if (node->m_bText) return nullptr;
  RWLockGuard guard(&node->m_childLock, false);
  if (bPreferTagName && node->m_bsTagName) return node->m_bsTagName;
  return PropValueGetText(node->m_name);
}

std::u16string NodeNameCopy(XMLNodeImpl* node, bool bPreferTagName) {
  RWLockGuard guard(&node->m_childLock, false);
  const OLECHAR* name = NodeNameText(node, bPreferTagName);
  return name ? std::u16string(name) : std::u16string();
}

void NodeGetName(XMLNodeImpl* node, BSTR* out, BSTR* out2, bool bPreferTagName) {
  RWLockGuard guard(&node->m_childLock, false);
  const OLECHAR* name = NodeNameText(node, bPreferTagName);
  if (out) *out = CopyText(name);
  if (out2 && !node->m_bText) *out2 = CopyText(name);
}

bool NodeSetText(XMLNodeImpl* node, const OLECHAR* text) {
  RWLockGuard guard(&node->m_childLock, true);
  const int32_t at = node->m_children.ChildIndexFindAt(nullptr, 0);
  if (at >= 0) {
    CoXMLNode* child = node->m_children.NodeAt(at);
    RWLockGuard childGuard(&child->m_childLock, true);
    PropValueSetText(child->m_name, text);
    return true;
  }
  XMLNodePtr child;
  const HRESULT hr = CreateTextNode(&child, text, node->Self());
  if (FAILED(hr)) ThrowHr(hr);
  return node->m_children.NodeChildAppend(nullptr, child);
}

bool NodeGetText(XMLNodeImpl* node, BSTR* out, int32_t n, BSTR* outName) {
  XMLNodePtr child = NodeTextChildAt(node, n);
  if (!child) return false;
  RWLockGuard guard(&child->m_childLock, false);
  const OLECHAR* text = PropValueGetText(child->m_name);
  ScopedBstr copy(CopyText(text));
  if (outName) *outName = CopyText(text);
  if (out) *out = copy.Detach();
  return true;
}

bool NodeAppendText(XMLNodeImpl* node, const OLECHAR* text) {
  if (!text || !*text) return false;
  RWLockGuard guard(&node->m_childLock, true);
  const int32_t n = node->m_children.Count();
  if (n > 0) {
    CoXMLNode* last = node->m_children.NodeAt(n - 1);
    if (last->m_bText) {
      RWLockGuard lastGuard(&last->m_childLock, true);
      const OLECHAR* old = PropValueGetText(last->m_name);
      const size_t a = WideLength(old);
      const size_t b = WideLength(text);
      if (a + b > 0x3FFFFFF0u) ThrowHr(E_OUTOFMEMORY);
      const ScopedBstr joined(ThrowIfNull(SysAllocStringLen(nullptr, static_cast<UINT>(a + b))));
      std::copy(old, old + a, joined.Get());
      std::copy(text, text + b, joined.Get() + a);
      g_unitsJoined.fetch_add(static_cast<int64_t>(a + b), std::memory_order_relaxed);
      PropValueSetBstr(last->m_name, joined.Get());
      return true;
    }
  }
  XMLNodePtr child;
  const HRESULT hr = CreateTextNode(&child, text, node->Self());
  if (FAILED(hr)) ThrowHr(hr);
  return node->m_children.NodeChildAppend(nullptr, child);
}

void NodeClearAll(XMLNodeImpl* node, bool bClearName) {
  {
    RWLockGuard guard(node->m_pAttrLock, true);
    if (bClearName) {
      RWLockGuard nameGuard(&node->m_childLock, true);
      node->m_name = PropValue();
      node->m_name.textCurrent = true;
    }
    node->m_attrs.NodeAttrRemoveAll();
  }
  node->m_objects.ObjectsMapRemove(nullptr);
  RWLockGuard guard(&node->m_childLock, true);
  node->m_children.NodeChildrenClear();
}

}  // namespace XMLParse
