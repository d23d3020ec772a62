// The node interfaces of XMLParse::CoXMLNode. Every method turns a C++
// exception from the tree operations (a failed copy raises E_OUTOFMEMORY)
// into its HRESULT, so none crosses the interface.
#include <string>

#include "core/props/node_attr_exists.h"
#include "core/props/props_copy.h"
#include "core/props/props_declared.h"
#include "core/props/props_node.h"
#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

namespace {

const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
const HRESULT kBadIndex = HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);

// A prefix of a linked child's attribute names is cut to this many characters.
constexpr size_t kMaxPrefix = 259;

bool Empty(const OLECHAR* s) { return !s || !*s; }

// A null out is a success: the caller only wanted the operation done or the node's existence
// confirmed. Otherwise *out is cleared first, and QueryInterface gives the caller a reference of
// its own.
HRESULT GiveNode(CoXMLNode* node, IKNode** out) {
  if (!out) return S_OK;
  *out = nullptr;
  if (!node) return E_NOINTERFACE;
  return node->QueryInterface(IID_IKNode, reinterpret_cast<void**>(out));
}

// The children whose attributes are presented after the node's own: the
// special names after the first (when it names the declarations child).
std::vector<XMLNodePtr> LinkedChildren(XMLNodeImpl* node, std::vector<const OLECHAR*>* names) {
  // When names is given, it stays parallel to the returned children: a special name without a
  // child is skipped in both. The entries are the pointers from m_pSpecialNames, not copies of the
  // text.
  std::vector<XMLNodePtr> children;
  const OLECHAR* const* list = node->m_pSpecialNames;
  // The list ends with a null entry. Testing the first entry here matters because the loop may
  // start at list + 1, which exists only when the list is not empty.
  if (!list || !*list) return children;
  // With the names A, B, C and m_bInfoFirst set, only B and C are looked up; with it clear, all
  // three are. The lookup does not create missing children.
  for (const OLECHAR* const* it = node->m_bInfoFirst ? list + 1 : list; *it; ++it) {
    if (XMLNodePtr child = FindChildByPath(node, *it, false)) {
      children.push_back(child);
      if (names) names->push_back(*it);
    }
  }
  return children;
}

BSTR NewBstr(const std::u16string& s) { return ThrowIfNull(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))); }

}  // namespace

// IKAttributes

HRESULT CoXMLNode::AttributesGetCount(LONG* count) {
  return HResultBarrier([&] {
    // The total covers the node's own attributes and those of its linked children, the same range
    // that AttributesGetByIndex accepts. A total of zero is still stored in *count but returns
    // S_FALSE, which SUCCEEDED does not tell apart from S_OK.
    int32_t n = NodeAttrGetNames(this, nullptr);
    for (const XMLNodePtr& child : LinkedChildren(this, nullptr)) n += NodeAttrGetNames(child, nullptr);
    if (count) *count = n;
    return n == 0 ? S_FALSE : S_OK;
  });
}

HRESULT CoXMLNode::AttributesGetByIndex(LONG index, BSTR* name, BSTR* value) {
  return HResultBarrier([&]() -> HRESULT {
    if (index < 0) return kBadIndex;
    std::vector<const OLECHAR*> names;
    const std::vector<XMLNodePtr> children = LinkedChildren(this, &names);
    // The lock spans both the count and the lookup of an own attribute, so the index compared with
    // own is still the right one when the name and value are read.
    RWLockGuard lock(m_pAttrLock, false);
    const int32_t own = m_attrs.Count();
    if (index < own) {
      if (name) NodeAttrNameAt(this, index, name);
      if (value) NodeAttrValueAt(this, index, value);
      return S_OK;
    }
    // Past the node's own attributes, the index runs on through the linked children in order. With
    // 3 own attributes and children holding 2 and 4, index 6 gives rest 3, which drops to 1 after
    // the first child and so picks the second child's attribute 1. Index 9 is left over after both
    // children and ends as kBadIndex.
    int32_t rest = index - own;
    for (size_t i = 0; i < children.size(); ++i) {
      const int32_t n = NodeAttrGetNames(children[i], nullptr);
      if (rest < n) {
        if (name) {
          ScopedBstr bare;
          NodeAttrNameAt(children[i], rest, bare.Put());
          // A linked attribute is reported as the child's special name, "::" and the bare name, so
          // equal names in different children stay distinct.
          std::u16string full = names[i];
          full += u"::";
          if (bare) full.append(bare.Get(), SysStringLen(bare.Get()));
          bare.Reset();
          *name = NewBstr(full);
        }
        if (value) NodeAttrValueAt(children[i], rest, value);
        return S_OK;
      }
      rest -= n;
    }
    return kBadIndex;
  });
}

HRESULT CoXMLNode::AttributesRemove(LPCOLESTR path) {
  return HResultBarrier([&] { return PropsRemoveAttr(this, path) ? S_OK : kNotFound; });
}

HRESULT CoXMLNode::AttributesRemoveAll() {
  return HResultBarrier([&] {
    NodeRemoveAttributes(this);
    return S_OK;
  });
}

HRESULT CoXMLNode::AttributesSet(LPCOLESTR path, LPCOLESTR text) {
  return HResultBarrier([&] { return PropsSetValueByPath(this, path, text, true, false, -1) ? S_OK : E_INVALIDARG; });
}

HRESULT CoXMLNode::AttributesSetBool(LPCOLESTR path, BOOL value) {
  return HResultBarrier([&] { return PropsSetBool(this, path, value != 0, true, false, -1) ? S_OK : E_INVALIDARG; });
}

HRESULT CoXMLNode::AttributesSetInt(LPCOLESTR path, LONG value) {
  return HResultBarrier([&] { return PropsSetInt(this, path, value, true, false, -1) ? S_OK : E_INVALIDARG; });
}

HRESULT CoXMLNode::AttributesSetDouble(LPCOLESTR path, double value) {
  return HResultBarrier([&] { return PropsSetDouble(this, path, value, true, false, -1) ? S_OK : E_INVALIDARG; });
}

HRESULT CoXMLNode::AttributesGetOrDefault(LPCOLESTR path, BOOL* found, BSTR* text) {
  return HResultBarrier([&] {
    bool present = false;
    ScopedBstr value;
    PropsGetText(this, value.Put(), path, nullptr, &present);
    // The default stands in only when the attribute is missing. The caller can tell the two apart
    // by found or by S_FALSE, and may pass null for either output; a text nobody takes is freed by
    // ScopedBstr.
    if (!present) AttributesInfoText(this, path, eAttrInfo_Default, value.Put());
    if (found) *found = present ? 1 : 0;
    if (text) *text = value.Detach();
    return present ? S_OK : S_FALSE;
  });
}

HRESULT CoXMLNode::AttributesGet(LPCOLESTR path, BSTR* text) {
  if (!text) return E_POINTER;
  return HResultBarrier([&] {
    bool present = false;
    BSTR value = nullptr;
    PropsGetText(this, &value, path, nullptr, &present);
    // *text is written only on success, so on kNotFound the caller's variable keeps its earlier
    // content.
    if (!present) return kNotFound;
    *text = value;
    return S_OK;
  });
}

HRESULT CoXMLNode::AttributesGetInt(LPCOLESTR path, LONG* value) {
  if (!value) return E_POINTER;
  return HResultBarrier([&] {
    // Unlike AttributesGet, this also writes the output when the attribute is missing, as 0. Only
    // the HRESULT separates that from a stored 0; the Bool and Double forms work the same way.
    bool present = false;
    *value = PropsGetInt(this, path, 0, &present);
    return present ? S_OK : kNotFound;
  });
}

HRESULT CoXMLNode::AttributesGetBool(LPCOLESTR path, BOOL* value) {
  if (!value) return E_POINTER;
  return HResultBarrier([&] {
    bool present = false;
    *value = PropsGetBool(this, path, false, &present) ? 1 : 0;
    return present ? S_OK : kNotFound;
  });
}

HRESULT CoXMLNode::AttributesGetDouble(LPCOLESTR path, double* value) {
  if (!value) return E_POINTER;
  return HResultBarrier([&] {
    bool present = false;
    *value = PropsGetDouble(this, path, 0.0, &present);
    return present ? S_OK : kNotFound;
  });
}

HRESULT CoXMLNode::AttributesSetString(LPCOLESTR list, LONG mode) {
  if (!list) return E_INVALIDARG;
  // The reader's bool becomes the HRESULT: S_FALSE when something was stored.
  return HResultBarrier(
      [&] { return ParsePropsString(this, list, nullptr, false, mode, true, nullptr) ? S_FALSE : S_OK; });
}

HRESULT CoXMLNode::AttributesGetAll(BSTR* text) {
  if (!text) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    ScopedBstr own;
    HRESULT hr = NodeAttributesToText(this, own.Put(), false, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    std::vector<const OLECHAR*> names;
    const std::vector<XMLNodePtr> children = LinkedChildren(this, &names);
    // Without linked children the node's own text is handed over as it is, with no second
    // allocation.
    if (children.empty()) {
      *text = own.Detach();
      return S_OK;
    }
    // SysStringLen gives 0 for a null BSTR, so a node without attribute text starts with an empty
    // string.
    std::u16string all(own ? own.Get() : u"", SysStringLen(own.Get()));
    own.Reset();
    for (size_t i = 0; i < children.size(); ++i) {
      std::u16string prefix = names[i];
      prefix += u"::";
      // The limit counts the "::" as well, so a name of up to 257 characters keeps its whole
      // separator.
      if (prefix.size() > kMaxPrefix) prefix.resize(kMaxPrefix);
      ScopedBstr list;
      hr = NodeAttributesToText(children[i], list.Put(), false, prefix.c_str(), nullptr);
      if (FAILED(hr)) return hr;
      // The space is added before each child's list even if that list or the text so far is empty,
      // so the result can begin or end with a space. *text is set only after the last child, which
      // leaves it untouched when one of them fails.
      all += u' ';
      if (list) all.append(list.Get(), SysStringLen(list.Get()));
    }
    *text = NewBstr(all);
    return S_OK;
  });
}

HRESULT CoXMLNode::AttributesCopyGet(IKAttributes** copy) {
  return HResultBarrier([&]() -> HRESULT {
    if (copy) *copy = nullptr;
    XMLNodePtr node;
    // The attributes go into a newly created node, and the reference taken by QueryInterface keeps
    // it alive once the local pointer is released.
    const HRESULT hr = CreatePropsNode(&node, u"m_attributes", nullptr, nullptr);
    if (FAILED(hr)) return hr;
    if (!node) return E_NOINTERFACE;
    CopyNodeAttributes(this, node, 0, nullptr, nullptr, nullptr);
    return node->QueryInterface(IID_IKAttributes, reinterpret_cast<void**>(copy));
  });
}

HRESULT CoXMLNode::AttributesCopyFrom(IKAttributes* source, LONG mode) {
  if (!source) return E_INVALIDARG;
  return HResultBarrier([&] {
    // Take a node with a=1, b=2 and a source with b=3, c=4. Mode 0 gives a=1, b=2, c=4; mode 2
    // empties the node first and gives b=3, c=4; any other mode overwrites and gives a=1, b=3,
    // c=4.
    if (mode == 2) NodeRemoveAttributes(this);
    // Starting from zero means that a source whose count call fails without setting it copies
    // nothing. That failure, like an entry that cannot be read, is skipped and the result is still
    // S_OK.
    LONG count = 0;
    source->AttributesGetCount(&count);
    for (LONG i = 0; i < count; ++i) {
      ScopedBstr name;
      ScopedBstr value;
      if (SUCCEEDED(source->AttributesGetByIndex(i, name.Put(), value.Put())) && name) {
        // Mode 0 keeps what this node has already.
        if (mode != 0 || !NodeAttrExists(this, name.Get()))
          PropsSetBstr(this, name.Get(), value.Get(), false, false, -1);
      }
    }
    return S_OK;
  });
}

HRESULT CoXMLNode::AttributesInfoGetCount(LONG* count) {
  if (!count) return E_POINTER;
  return HResultBarrier([&] {
    int32_t n = 0;
    ListDeclaredProps(this, &n, nullptr, nullptr, false);
    *count = n;
    return n < 1 ? S_FALSE : S_OK;
  });
}

HRESULT CoXMLNode::AttributesInfoGetByIndex(LONG index, BSTR* name) {
  if (index < 0) return E_INVALIDARG;
  if (!name) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    // The index is copied because ListDeclaredProps receives it by pointer; what at holds after
    // the call is used as the position inside the returned declarations node.
    int32_t at = index;
    XMLNodePtr declarations = ListDeclaredProps(this, nullptr, &at, nullptr, false);
    if (!declarations) return kBadIndex;
    const int32_t entries = NodeCountChildren(declarations);
    // The position just past the end has its own code: with 3 entries, position 3 returns
    // kNotFound and position 4 returns kBadIndex.
    if (at == entries) return kNotFound;
    if (at > entries) return kBadIndex;
    XMLNodePtr entry = NodeGetChildByIndex(declarations, at);
    if (!entry) return kBadIndex;
    NodeGetName(entry, name);
    return S_OK;
  });
}

HRESULT CoXMLNode::AttributesInfoGet(LPCOLESTR name, LONG kind, BSTR* text) {
  if (Empty(name) || kind < eAttrInfo_Description || kind > eAttrInfo_Max) return E_INVALIDARG;
  return HResultBarrier([&] {
    ScopedBstr value;
    AttributesInfoText(this, name, kind, value.Put());
    // The result must be worked out before Detach, which leaves value empty. When there is no text
    // the caller gets S_FALSE and a null *text.
    const HRESULT hr = value ? S_OK : S_FALSE;
    if (text) *text = value.Detach();
    return hr;
  });
}

HRESULT CoXMLNode::AttributesSelectFromGet(LPCOLESTR name, LPCOLESTR value, LPCOLESTR valueAttribute, BSTR* text) {
  if (Empty(name) || Empty(value)) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr node = FindSelectFromNode(this, name, value);
    // The search comes before the check of text, so a missing match returns S_FALSE even with a
    // null text; E_POINTER is returned only when a match exists.
    if (!node) return S_FALSE;
    if (!text) return E_POINTER;
    *text = nullptr;
    // This inner handler replaces whatever code an HResultException carries with E_OUTOFMEMORY.
    // Other exceptions still go on to the barrier.
    try {
      if (!Empty(valueAttribute)) {
        PropsGetText(node, text, valueAttribute, nullptr, nullptr);
      } else {
        NodeGetText(node, text, 0);
      }
    } catch (const HResultException&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  });
}

// IKNode

HRESULT CoXMLNode::NodeNameGet(BSTR* name) {
  if (!name) return E_POINTER;
  return HResultBarrier([&] {
    NodeGetName(this, name);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodeNameSet(LPCOLESTR name) {
  if (Empty(name)) return E_INVALIDARG;
  return HResultBarrier([&] {
    NodeSetName(this, name);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodeValueGet(BSTR* text) {
  if (!text) return E_POINTER;
  return HResultBarrier([&] {
    NodeGetText(this, text, 0);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodeValueSet(LPCOLESTR text) {
  return HResultBarrier([&] {
    NodeSetText(this, text);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodePathGet(BSTR* path, IUnknown* relativeTo) {
  return HResultBarrier([&] {
    NodePathBuild(this, path, nullptr, relativeTo);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodeParentGet(IKNode** parent) {
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr p = NodeGetParent(this);
    // A node without a parent returns S_FALSE even when the output pointer is null; the pointer is
    // required only when there is a parent to return.
    if (!p) {
      if (parent) *parent = nullptr;
      return S_FALSE;
    }
    if (!parent) return E_POINTER;
    return p->QueryInterface(IID_IKNode, reinterpret_cast<void**>(parent));
  });
}

HRESULT CoXMLNode::NodeDetach() {
  return HResultBarrier([&] {
    XMLNodePtr p = NodeGetParent(this);
    // A node that has no parent is left as it is, with its content not cleared.
    if (!p) return S_FALSE;
    XMLNodePtr self(this);  // the parent's reference may be the last one
    NodeClearAll(this, false);
    NodeRemoveChildObject(p, this);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodeChildGetCount(LONG* count) {
  if (!count) return E_POINTER;
  return HResultBarrier([&] {
    *count = NodeCountChildren(this);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodeChildGetByIndex(LONG index, BSTR* name, IKNode** child) {
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr c = NodeGetChildByIndex(this, index);
    // The range check is left to NodeGetChildByIndex: a null result becomes kBadIndex before name
    // or child is written.
    if (!c) return kBadIndex;
    if (name) NodeGetName(c, name);
    return GiveNode(c, child);
  });
}

HRESULT CoXMLNode::NodeChildAdd(LPCOLESTR path, LPCOLESTR text, IKNode** child) {
  if (Empty(path)) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr c = AddChildByPath(this, path, text, -1);
    if (!c) return E_FAIL;
    // The child is in the tree by now, so an error from GiveNode does not undo the addition.
    return GiveNode(c, child);
  });
}

HRESULT CoXMLNode::NodeChildGet(LPCOLESTR path, BOOL create, IKNode** child) {
  if (Empty(path)) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr c = FindChildByPath(this, path, create != 0);
    // With create set, a null here means the child could not be made, and that is reported as
    // kNotFound too.
    if (!c) return kNotFound;
    return GiveNode(c, child);
  });
}

HRESULT CoXMLNode::NodeChildRemove(LPCOLESTR path) {
  if (Empty(path)) return E_INVALIDARG;
  return HResultBarrier([&] { return PropsRemoveNode(this, path) ? S_OK : S_FALSE; });
}

HRESULT CoXMLNode::NodeClear(BOOL attributes) {
  return HResultBarrier([&] {
    // Linked children are ordinary children, so their "::" attributes disappear from the attribute
    // methods even when attributes is FALSE.
    NodeRemoveChildren(this);
    if (attributes) NodeRemoveAttributes(this);
    return S_OK;
  });
}

HRESULT CoXMLNode::NodeXmlSet(LPCOLESTR xml, BOOL takeRootName) {
  return HResultBarrier([&]() -> HRESULT {
    ScopedBstr before;
    // The name is saved before parsing because the parser can give the node the root element's
    // name. A node "cfg" that reads XML with the root "data" is "cfg" again afterwards, unless
    // takeRootName is set or the node had no name before. After a failed parse the name is not put
    // back.
    NodeGetName(this, before.Put());
    const HRESULT hr = ParseXmlText(this, xml, nullptr, false, false);
    if (SUCCEEDED(hr) && !takeRootName && !Empty(before.Get())) NodeSetName(this, before.Get());
    // Success codes other than S_OK are flattened to S_OK.
    return FAILED(hr) ? hr : S_OK;
  });
}

HRESULT CoXMLNode::NodeXmlGet(BSTR* xml) {
  if (!xml) return E_POINTER;
  return HResultBarrier([&] { return NodeToXmlText(this, xml, 0, false); });
}

HRESULT CoXMLNode::NodeClone(IKNode** clone) {
  if (!clone) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    *clone = nullptr;
    XMLNodePtr node;
    const HRESULT hr = CreatePropsNode(&node, u"clone", nullptr, nullptr);
    if (FAILED(hr)) return hr;
    if (!node) return E_NOINTERFACE;
    // The copy is completed before the caller gets a reference. If it throws, the local pointer
    // releases the partly filled node and *clone stays null.
    CopyNodeContent(this, node, true, 2, nullptr);
    return node->QueryInterface(IID_IKNode, reinterpret_cast<void**>(clone));
  });
}

HRESULT CoXMLNode::NodeReserved(void*, void*) { return E_NOTIMPL; }

HRESULT CoXMLNode::NodeTypeInfoGet(LPCOLESTR attributeName, BSTR* text) {
  if (!text) return E_POINTER;
  return HResultBarrier([&] { return NodeTypeInfoText(this, attributeName, text) ? S_OK : S_FALSE; });
}

}  // namespace XMLParse
