#pragma once
// Property tree nodes: the record every object's settings live in.
//
// A node is an element (a name, ordered attributes, ordered children) or a
// text node (a run of text among an element's children, without name,
// attributes or children). The text of an element is the text of its first
// text child. Attribute and child names are indexed by NameBucket64 with
// folding and matched code unit by code unit with ASCII letters folded, so
// 'Width' and 'width' are one name and 'a[b' and 'a{b' are two.
//
// Locks. Each node has two critical-section locks (readers exclude each
// other too; the owning thread may re-enter): the attribute lock guards the
// attributes and their values (conversions of a value included); the child
// lock guards the children, the name, the parent pointer and, for a text
// node, its text. No lock covers a tree.
//
// Lock order, the one order for holding two of these locks at once:
//   - within one node, the attribute lock before the child lock;
//   - across nodes, an ancestor's locks before a descendant's (the parent's
//     child lock, then the child's attribute or child lock);
//   - the locks of two nodes neither of which lies below the other (a copy's
//     source and target, a scratch node and the tree it is applied to) are
//     never held together: what is needed from the one is copied out before
//     the other is locked.
// So a node never asks for its parent's lock while it holds one of its own
// (a rename lets the node's attribute lock go before it takes the parent's
// child lock), and the store's lock, when taken, comes before all of them.
//
// Results follow the tree's convention: bool for success, null or -1 for a
// missing item; failed string copies throw E_OUTOFMEMORY (HResultException).
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/props/node_interfaces.h"
#include "core/props/objects_map.h"
#include "core/props/prop_value.h"
#include "core/threads/rw_lock.h"
#include "core/text/string_list.h"
#include "platform/com/object_base.h"
#include "platform/win.h"

namespace XMLParse {

class CoXMLNode;
class XMLNodeImpl;

// A counted reference to a node (AddRef on copy, Release on destruction).
class XMLNodePtr {
 public:
  XMLNodePtr() = default;
  XMLNodePtr(CoXMLNode* node);  // takes a new reference
  XMLNodePtr(const XMLNodePtr& other) : XMLNodePtr(other.m_p) {}
  XMLNodePtr(XMLNodePtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  XMLNodePtr& operator=(const XMLNodePtr& other);
  XMLNodePtr& operator=(XMLNodePtr&& other) noexcept;
  ~XMLNodePtr() { Reset(); }

  // Adopts a reference the caller already holds.
  static XMLNodePtr Attach(CoXMLNode* node);
  // Gives the reference up to the caller.
  CoXMLNode* Detach();
  void Reset();

  CoXMLNode* get() const { return m_p; }
  CoXMLNode* operator->() const { return m_p; }
  operator CoXMLNode*() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  CoXMLNode* m_p = nullptr;
};

// One token of a "::" path: the characters from start (not owned) for
// length units, an index suffix "(N)" included. Children are looked up and
// created by the first nameLength units (the token without its suffix;
// negative: all of it), and index selects the n-th child of that name (the
// number after the token's last "(", 0 without one). Attributes are named
// by the whole token.
struct PathToken {
  const OLECHAR* start = nullptr;
  int32_t length = 0;
  int32_t index = 0;
  int32_t nameLength = -1;

  int32_t NameLength() const { return nameLength < 0 ? length : nameLength; }
};

// The attributes of one node: names and values in attribute order, with an
// index from the name hash to the position. No locking of its own.
class NodeAttrMap {
 public:
  NodeAttrMap() = default;
  ~NodeAttrMap() { NodeAttrRemoveAll(); }
  NodeAttrMap(const NodeAttrMap&) = delete;
  NodeAttrMap& operator=(const NodeAttrMap&) = delete;

  // Position of the attribute, or -1.
  int32_t NodeAttrIndexOf(const OLECHAR* name) const;
  int32_t NodeFindIndex(const OLECHAR* name, int32_t length) const;
  // Appends a copy of name and value; false when the name is present or
  // the arrays cannot grow.
  bool NodeAttrAdd(const OLECHAR* name, const PropValue& value);
  // Inserts at 0..count; false outside that range, for a present name or
  // without room.
  bool NodeAttrInsert(int32_t position, const OLECHAR* name, const PropValue& value);
  bool NodeAttrRemoveAt(int32_t position);
  void NodeAttrRemoveAll();
  void NodeIndexInsert(const OLECHAR* name, int32_t position);
  void NodeIndexRebuild();

  int32_t Count() const { return static_cast<int32_t>(m_names.size()); }
  BSTR NameAt(int32_t position) const { return m_names[static_cast<size_t>(position)]; }
  PropValue& ValueAt(int32_t position) { return m_values[static_cast<size_t>(position)]; }
  bool Fold() const { return m_fold; }

 private:
  bool Reserve();
  bool Place(int32_t position, const OLECHAR* name, const PropValue& value);

  std::vector<BSTR> m_names;  // owned
  std::vector<PropValue> m_values;
  std::multimap<uint64_t, int32_t> m_index;
  bool m_fold = true;
};

// The children of one node, each held by one reference, with the name each
// had when stored (null for text children) and an index from the name hash
// to the ascending positions of the children of that name (text children
// under hash 0). No locking of its own. Letting a child go clears its
// parent pointer.
class NodeChildMap {
 public:
  explicit NodeChildMap(XMLNodeImpl* owner) : m_owner(owner) {}
  ~NodeChildMap() { NodeChildrenClear(); }
  NodeChildMap(const NodeChildMap&) = delete;
  NodeChildMap& operator=(const NodeChildMap&) = delete;

  bool NodeChildAppend(const OLECHAR* name, CoXMLNode* node);
  bool NodeChildInsertAt(int32_t position, const OLECHAR* name, CoXMLNode* node);
  // Replaces name and node at the position (the old node is let go unless
  // it is the same node).
  bool NodeChildRekey(int32_t position, const OLECHAR* name, CoXMLNode* node);
  // Removes the entry at the position and lets its node go.
  bool NodeChildRemoveAt(int32_t position);
  void NodeChildrenClear();

  // Position of the token.index-th child of the token's name, or -1 (also
  // for a negative index).
  int32_t ChildIndexFind(const PathToken& token) const;
  // The same for a whole name; a null name counts text children.
  int32_t ChildIndexFindAt(const OLECHAR* name, int32_t n) const;
  void NameIndexInsert(const OLECHAR* name, int32_t position);
  void NameIndexRebuild();
  int32_t CountTextChildren() const;
  // Position of that node (by identity), or -1.
  int32_t PositionOf(const CoXMLNode* node) const;

  int32_t Count() const { return static_cast<int32_t>(m_nodes.size()); }
  CoXMLNode* NodeAt(int32_t position) const { return m_nodes[static_cast<size_t>(position)]; }
  BSTR NameAt(int32_t position) const { return m_names[static_cast<size_t>(position)]; }

 private:
  bool Reserve();
  void LetGo(CoXMLNode* node);
  // The n-th child named by the first length units of name (negative: all).
  int32_t Find(const OLECHAR* name, int32_t length, int32_t n) const;

  XMLNodeImpl* m_owner;
  std::vector<BSTR> m_names;  // owned
  std::vector<CoXMLNode*> m_nodes;
  std::map<uint64_t, std::vector<int32_t>> m_index;
  bool m_fold = true;
};

// Element levels the recursive tree operations (XML reading and writing,
// node copying) go down at most; deeper input fails with E_INVALIDARG
// instead of running out of stack.
inline constexpr int32_t kMaxNodeNesting = 256;

// The system's special child names: children not counted or enumerated as
// ordinary children. The first names the declarations child.
extern const OLECHAR* const kSystemSpecialNames[];

// The node record. Fields are public for the node's own operations (in
// this file and the props_* files beside it) and the node interfaces; the
// comment of each says which lock guards it.
class XMLNodeImpl {
 public:
  XMLNodeImpl();
  virtual ~XMLNodeImpl();
  XMLNodeImpl(const XMLNodeImpl&) = delete;
  XMLNodeImpl& operator=(const XMLNodeImpl&) = delete;

  CoXMLNode* Self();

  ObjectsMap m_objects;      // own lock
  bool m_bInfoFirst = true;  // the special list's first entry names the declarations child
  const OLECHAR* const* m_pSpecialNames = kSystemSpecialNames;  // not owned
  PropValue m_name;                                             // element: its name; text node: its text (child lock)
  BSTR m_bsTagName = nullptr;  // first name, kept when the value key renames the node (child lock)
  NodeAttrMap m_attrs;         // attribute lock
  NodeChildMap m_children;     // child lock
  CRWSynchroLiteCS m_attrLock;
  bool m_bText = false;             // a text node
  CoXMLNode* m_pParent = nullptr;   // not owning; cleared when the parent lets go (child lock)
  CRWSynchroLiteBase* m_pAttrLock;  // always &m_attrLock
  CRWSynchroLiteCS m_childLock;
  const OLECHAR* m_pszValueKey = nullptr;  // not owned: an attribute that stands for the node's name

  friend class CoXMLNode;
};

// The reference-counted node object and its interfaces (IKNode over
// IKAttributes, implemented in xml_node_object.cpp). Every live node holds
// one module lock; the allocated object is ComObject<CoXMLNode>.
class CoXMLNode : public ComObjectRoot, public IKNode, public XMLNodeImpl {
 public:
  using Interfaces = InterfaceMap<IKNode, IKAttributes>;

  // A new empty element with a reference count of 0: the caller takes the
  // first reference. E_POINTER for a null out, E_OUTOFMEMORY.
  static HRESULT CreateInstance(CoXMLNode** out);

  // A new reference unless the node is being destroyed (then false).
  bool TryAddRef() { return InternalTryAddRef(); }
  // Runs the last Release's teardown (see props_node.cpp).
  static void DestroyObject(CoXMLNode* node, void (*destroy)(CoXMLNode*));

  // IKAttributes
  HRESULT AttributesGetCount(LONG* count) override;
  HRESULT AttributesGetByIndex(LONG index, BSTR* name, BSTR* value) override;
  HRESULT AttributesRemove(LPCOLESTR path) override;
  HRESULT AttributesRemoveAll() override;
  HRESULT AttributesSet(LPCOLESTR path, LPCOLESTR text) override;
  HRESULT AttributesSetBool(LPCOLESTR path, BOOL value) override;
  HRESULT AttributesSetInt(LPCOLESTR path, LONG value) override;
  HRESULT AttributesSetDouble(LPCOLESTR path, double value) override;
  HRESULT AttributesGetOrDefault(LPCOLESTR path, BOOL* found, BSTR* text) override;
  HRESULT AttributesGet(LPCOLESTR path, BSTR* text) override;
  HRESULT AttributesGetInt(LPCOLESTR path, LONG* value) override;
  HRESULT AttributesGetBool(LPCOLESTR path, BOOL* value) override;
  HRESULT AttributesGetDouble(LPCOLESTR path, double* value) override;
  HRESULT AttributesSetString(LPCOLESTR list, LONG mode) override;
  HRESULT AttributesGetAll(BSTR* text) override;
  HRESULT AttributesCopyGet(IKAttributes** copy) override;
  HRESULT AttributesCopyFrom(IKAttributes* source, LONG mode) override;
  HRESULT AttributesInfoGetCount(LONG* count) override;
  HRESULT AttributesInfoGetByIndex(LONG index, BSTR* name) override;
  HRESULT AttributesInfoGet(LPCOLESTR name, LONG kind, BSTR* text) override;
  HRESULT AttributesSelectFromGet(LPCOLESTR name, LPCOLESTR value, LPCOLESTR valueAttribute, BSTR* text) override;

  // IKNode
  HRESULT NodeNameGet(BSTR* name) override;
  HRESULT NodeNameSet(LPCOLESTR name) override;
  HRESULT NodeValueGet(BSTR* text) override;
  HRESULT NodeValueSet(LPCOLESTR text) override;
  HRESULT NodePathGet(BSTR* path, IUnknown* relativeTo) override;
  HRESULT NodeParentGet(IKNode** parent) override;
  HRESULT NodeDetach() override;
  HRESULT NodeChildGetCount(LONG* count) override;
  HRESULT NodeChildGetByIndex(LONG index, BSTR* name, IKNode** child) override;
  HRESULT NodeChildAdd(LPCOLESTR path, LPCOLESTR text, IKNode** child) override;
  HRESULT NodeChildGet(LPCOLESTR path, BOOL create, IKNode** child) override;
  HRESULT NodeChildRemove(LPCOLESTR path) override;
  HRESULT NodeClear(BOOL attributes) override;
  HRESULT NodeXmlSet(LPCOLESTR xml, BOOL takeRootName) override;
  HRESULT NodeXmlGet(BSTR* xml) override;
  HRESULT NodeClone(IKNode** clone) override;
  HRESULT NodeReserved(void* first, void* second) override;
  HRESULT NodeTypeInfoGet(LPCOLESTR attributeName, BSTR* text) override;

 protected:
  CoXMLNode() = default;
  ~CoXMLNode() override;

 private:
  CoXMLNode* m_pNextDoomed = nullptr;  // destruction list of the thread (see Release)
};

// Nodes alive in the process (to find leaked references in tests).
int32_t NodeTestLiveCount();
// Text units NodeAppendText has copied into joined runs in the process (to
// count in tests the work of joining text).
int64_t NodeTestTextUnitsJoined();

// Creation. Each gives the node with one reference in *out (null on
// failure); E_POINTER for a null out, E_OUTOFMEMORY. The node is not put
// among its parent's children: the caller appends or inserts it.
HRESULT CreatePropsNode(XMLNodePtr* out, const OLECHAR* name, CoXMLNode* parent, const OLECHAR* valueKey);
// An element named by the token's characters; the key is the parent's.
HRESULT CreateChildNode(XMLNodePtr* out, const PathToken& name, CoXMLNode* parent);
HRESULT CreateTextNode(XMLNodePtr* out, const OLECHAR* text, CoXMLNode* parent);

// A token over a whole zero-terminated name.
PathToken TokenOf(const OLECHAR* name);

// Attributes (attribute lock).

// The attribute's value inside the node, or null; with bCreate a missing
// attribute is added with an empty value (appended for a negative
// position). For the value-attribute key with a tag name and a name set,
// the node's name record. The pointer stays valid only while the caller
// holds the attribute lock and nobody adds or removes attributes.
PropValue* NodeGetAttr(XMLNodeImpl* node, const PathToken& name, bool bCreate, int32_t insertPosition);
bool NodeRemoveAttr(XMLNodeImpl* node, const PathToken& name);
// Appends every attribute name in order to names (when given); the count.
int32_t NodeAttrGetNames(XMLNodeImpl* node, StringList* names);
// The stored name at the position (a copy in *out when given), or null.
BSTR NodeAttrNameAt(XMLNodeImpl* node, int32_t position, BSTR* out);
// The value's text at the position, printed first when stale (a copy in
// *out when given), or null.
BSTR NodeAttrValueAt(XMLNodeImpl* node, int32_t position, BSTR* out);

// Children (child lock).

// The token.index-th child of that name, or null.
XMLNodePtr NodeFindChild(XMLNodeImpl* node, const PathToken& name);
// The n-th text child, or null.
XMLNodePtr NodeTextChildAt(XMLNodeImpl* node, int32_t n);
// All children, text children included.
int32_t NodeGetChildCount(XMLNodeImpl* node);
// The child at the position; a position past the end gives the last child,
// a node without children null.
XMLNodePtr NodeGetChildAt(XMLNodeImpl* node, int32_t position);
// Element children whose names are not in the list (null: the node's own).
int32_t NodeCountChildren(XMLNodeImpl* node, const OLECHAR* const* specialNames = nullptr);
XMLNodePtr NodeGetChildByIndex(XMLNodeImpl* node, int32_t i, const OLECHAR* const* specialNames = nullptr);
// Index of the node's name in the list (compared without regard to case),
// or -1. With rest given, an entry also matches as a prefix of the name
// followed by the separator, and *rest receives a copy of the text after
// the separator (null when the name ended).
int32_t NodeNameInList(XMLNodeImpl* node, const OLECHAR* const* list, BSTR* rest = nullptr, OLECHAR separator = u'.');
// The node's parent with a reference, or null.
XMLNodePtr NodeGetParent(XMLNodeImpl* node);

// Name and text.

// The node's name text: null for a text node; the tag name when preferred
// and set; else the name record's text (printed when stale). Not a copy:
// the caller holds the node's child lock while it uses the text (a rename
// frees it), unless no other thread can reach the node yet.
const OLECHAR* NodeNameText(XMLNodeImpl* node, bool bPreferTagName);
// A copy of NodeNameText taken under the child lock (empty for none), for
// nodes another thread may rename meanwhile.
std::u16string NodeNameCopy(XMLNodeImpl* node, bool bPreferTagName);
// Copies of NodeNameText into *out and, for an element, *out2 (when given).
void NodeGetName(XMLNodeImpl* node, BSTR* out, BSTR* out2 = nullptr, bool bPreferTagName = false);
// Sets the text of the first text child, appending one when there is none.
bool NodeSetText(XMLNodeImpl* node, const OLECHAR* text);
// A copy of the n-th text child's text in *out (and in *outName when given);
// false and *out untouched when there is no such child.
bool NodeGetText(XMLNodeImpl* node, BSTR* out, int32_t n = 0, BSTR* outName = nullptr);
// Joins text to a trailing text child, else appends a new one; false for
// null or empty text.
bool NodeAppendText(XMLNodeImpl* node, const OLECHAR* text);
// 0: no key or no match; 1: the key begins with the token's characters;
// 2: the node has a key and the token is null.
int NodeNameEquals(XMLNodeImpl* node, const PathToken* name);
// Removes every attribute (and the name text when asked), every attached
// object and every child.
void NodeClearAll(XMLNodeImpl* node, bool bClearName);

}  // namespace XMLParse
