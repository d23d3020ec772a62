#include "core/props/props_path.h"

#include <algorithm>

#include "platform/text/case_fold.h"
#include "platform/text/integer_parse.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

namespace {

bool IsDigit(OLECHAR c) { return c >= u'0' && c <= u'9'; }

// True when text[open..end) is "(", an optional sign, decimal digits and ")".
bool IsIndexSuffix(const OLECHAR* text, int32_t open, int32_t end) {
  if (open < 0 || end - open < 3 || text[open] != u'(' || text[end - 1] != u')') return false;
  int32_t i = open + 1;
  if (text[i] == u'-' || text[i] == u'+') ++i;
  if (i >= end - 1) return false;
  for (; i < end - 1; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

BSTR CopyText(const OLECHAR* text) { return text ? ThrowIfNull(SysAllocString(text)) : nullptr; }

// The node's IUnknown identity.
IUnknown* IdentityOf(IUnknown* object) {
  IUnknown* identity = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return nullptr;
  identity->Release();
  return identity;
}

}  // namespace

int32_t NodeLevel(XMLNodeImpl* node) {
  int32_t level = 1;
  for (XMLNodePtr at = NodeGetParent(node); at && level <= kMaxNodeNesting; at = NodeGetParent(at)) ++level;
  return level;
}

bool NodeLevelsFit(XMLNodeImpl* node, size_t levels) {
  if (levels == 0) return true;
  return levels <= size_t(kMaxNodeNesting) && size_t(NodeLevel(node)) + levels <= size_t(kMaxNodeNesting);
}

size_t PathTokenCount(const OLECHAR* path, const OLECHAR* end) {
  if (!path) return 0;
  size_t count = 1;
  for (const OLECHAR* p = path; (!end || p < end) && *p; ++p) {
    if (p[0] == u':' && (!end || p + 1 < end) && p[1] == u':') {
      ++count;
      ++p;
    }
  }
  return count;
}

const OLECHAR* NextPathToken(const OLECHAR* p, int32_t* length, int32_t* index, int32_t* nameLength) {
  if (index) *index = 0;
  int32_t n = 0;
  int32_t open = -1;
  const OLECHAR* end = nullptr;
  if (p) {
    for (;; ++n) {
      if (p[n] == 0) break;
      if (p[n] == u':' && p[n + 1] == u':') {
        end = p + n;
        break;
      }
      if (p[n] == u'(') {
        open = n;
        // The number that follows the "(", whatever comes after it; a later
        // "(" of the token replaces it. The reading stops at the first
        // character that is not a digit, so it never passes the "::".
        if (index) *index = ParseInt32(p + n + 1, nullptr, 10);
      }
    }
  }
  if (length) *length = n;
  // Only a well-formed suffix at the token's end is cut from the name.
  if (nameLength) *nameLength = IsIndexSuffix(p, open, n) ? open : n;
  return end;
}

int32_t SplitPropsPath(const OLECHAR* path, std::vector<PathToken>* tokens) {
  if (!path || !tokens) return 0;
  int32_t count = 0;
  const OLECHAR* p = path;
  for (;;) {
    PathToken token;
    token.start = p;
    const OLECHAR* end = NextPathToken(p, &token.length, &token.index, &token.nameLength);
    tokens->push_back(token);
    ++count;
    if (!end) break;
    p = end + 2;
  }
  return count;
}

XMLNodePtr FindOrCreateNodeByPath(XMLNodeImpl* start, const OLECHAR* path, int32_t index, PathToken* lastToken,
                                  bool bCreate, int32_t insertPosition, XMLNodePtr* parentOnMiss,
                                  const OLECHAR** tokenStartOnMiss) {
  if (parentOnMiss) parentOnMiss->Reset();
  if (!start) return XMLNodePtr();
  if (!path || !*path) {
    if (lastToken) *lastToken = PathToken{path ? path : u"", 0, 0, -1};
    return XMLNodePtr(start->Self());
  }
  // Nodes beyond the tree's nesting limit are never made: such a tree could
  // not be written or read back. Refused before anything is created.
  if (bCreate && !NodeLevelsFit(start, PathTokenCount(path) - (lastToken ? 1 : 0))) return XMLNodePtr();
  std::vector<PathToken> tokens;
  SplitPropsPath(path, &tokens);
  size_t walked = tokens.size();
  if (lastToken) {
    *lastToken = tokens.back();
    --walked;
  }
  if (index > 0 && walked > 0) tokens[walked - 1].index = index;

  XMLNodePtr current(start->Self());
  for (size_t i = 0; i < walked; ++i) {
    const PathToken& token = tokens[i];
    XMLNodePtr child = NodeFindChild(current, token);
    if (!child && bCreate) {
      // Looked up again under the write lock, so two creators of one
      // missing node make it once.
      RWLockGuard guard(&current->m_childLock, true);
      const int32_t at = current->m_children.ChildIndexFind(token);
      if (at >= 0) {
        child = XMLNodePtr(current->m_children.NodeAt(at));
      } else {
        XMLNodePtr made;
        if (FAILED(CreateChildNode(&made, token, current))) return XMLNodePtr();
        const OLECHAR* name = NodeNameText(made, false);
        const int32_t count = current->m_children.Count();
        const bool stored = insertPosition < 0
                                ? current->m_children.NodeChildAppend(name, made)
                                : current->m_children.NodeChildInsertAt(std::min(insertPosition, count), name, made);
        if (!stored) return XMLNodePtr();
        child = std::move(made);
      }
    }
    if (!child) {
      if (i + 1 == walked) {
        if (parentOnMiss) *parentOnMiss = current;
        if (tokenStartOnMiss) *tokenStartOnMiss = token.start;
      }
      return XMLNodePtr();
    }
    current = std::move(child);
  }
  return current;
}

XMLNodePtr FindChildByPath(XMLNodeImpl* start, const OLECHAR* path, bool bCreate, int32_t insertPosition,
                           XMLNodePtr* parentOnMiss, const OLECHAR** tokenStartOnMiss) {
  return FindOrCreateNodeByPath(start, path, -1, nullptr, bCreate, insertPosition, parentOnMiss, tokenStartOnMiss);
}

XMLNodePtr AddChildNode(XMLNodeImpl* node, const PathToken& name, const OLECHAR* text, int32_t insertPosition) {
  if (!node || node->m_bText) return XMLNodePtr();
  XMLNodePtr child;
  if (FAILED(CreateChildNode(&child, name, node->Self()))) return XMLNodePtr();
  if (text) NodeSetText(child, text);
  RWLockGuard guard(&node->m_childLock, true);
  const OLECHAR* stored = NodeNameText(child, false);
  const int32_t count = node->m_children.Count();
  const bool ok = insertPosition >= 0 && insertPosition < count
                      ? node->m_children.NodeChildInsertAt(insertPosition, stored, child)
                      : node->m_children.NodeChildAppend(stored, child);
  return ok ? child : XMLNodePtr();
}

XMLNodePtr AddChildByPath(XMLNodeImpl* start, const OLECHAR* path, const OLECHAR* text, int32_t insertPosition) {
  if (!start || start->m_bText || !path) return XMLNodePtr();
  if (!NodeLevelsFit(start, PathTokenCount(path))) return XMLNodePtr();
  PathToken last;
  XMLNodePtr parent = FindOrCreateNodeByPath(start, path, -1, &last, true, insertPosition);
  if (!parent) return XMLNodePtr();
  return AddChildNode(parent, last, text, insertPosition);
}

PropValue* PropsGetValue(XMLNodeImpl* start, const OLECHAR* path, XMLNodePtr* outNode, CoXMLNode** outChild) {
  if (outNode) outNode->Reset();
  if (outChild) *outChild = nullptr;
  if (!start || !path || !*path) return nullptr;
  PathToken last;
  XMLNodePtr node = FindOrCreateNodeByPath(start, path, -1, &last, false, -1);
  if (!node) return nullptr;
  PropValue* value = NodeGetAttr(node, last, false, -1);
  if (outChild) {
    // Held by its parent; the caller uses it at once.
    *outChild = NodeFindChild(node, last).get();
  }
  if (outNode) *outNode = std::move(node);
  return value;
}

bool PropsSetNodeText(XMLNodeImpl* start, const OLECHAR* path, const OLECHAR* text, bool bCreate) {
  if (!start || !path) return false;
  XMLNodePtr node = FindChildByPath(start, path, bCreate);
  return node && NodeSetText(node, text);
}

bool PropsRemoveAttr(XMLNodeImpl* start, const OLECHAR* path) {
  if (!start || !path || !*path) return false;
  PathToken last;
  XMLNodePtr node = FindOrCreateNodeByPath(start, path, -1, &last, false, -1);
  return node && NodeRemoveAttr(node, last);
}

bool PropsRemoveNode(XMLNodeImpl* start, const OLECHAR* path) {
  if (!start || start->m_bText || !path || !*path) return false;
  XMLNodePtr node = FindChildByPath(start, path, false);
  if (!node || node.get() == start->Self()) return false;
  XMLNodePtr parent = NodeGetParent(node);
  return parent && NodeRemoveChildObject(parent, node);
}

XMLNodePtr FindChildByAttrValue(XMLNodeImpl* node, const OLECHAR* attrName, const OLECHAR* value, int32_t* position,
                                bool bCaseSensitive) {
  if (position) *position = -1;
  if (!node || !value) return XMLNodePtr();
  const std::u16string wanted = bCaseSensitive ? std::u16string(value) : LowerCopy(value);
  RWLockGuard guard(&node->m_childLock, false);
  for (int32_t i = 0; i < node->m_children.Count(); ++i) {
    CoXMLNode* child = node->m_children.NodeAt(i);
    if (child->m_bText) continue;
    PathToken last;
    XMLNodePtr owner = FindOrCreateNodeByPath(child, attrName, -1, &last, false, -1);
    if (!owner || !attrName || !*attrName) continue;
    bool equal;
    {
      RWLockGuard attrGuard(owner->m_pAttrLock, false);
      RWLockGuard nameGuard(NodeNameEquals(owner, &last) == 1 ? &owner->m_childLock : nullptr, false);
      PropValue* v = NodeGetAttr(owner, last, false, -1);
      if (!v) continue;
      const OLECHAR* text = PropValueGetText(*v);
      if (!text) continue;
      equal = bCaseSensitive ? wanted == text : wanted == LowerCopy(text);
    }
    if (equal) {
      if (position) *position = i;
      return XMLNodePtr(child);
    }
  }
  return XMLNodePtr();
}

bool NodeRemoveChildren(XMLNodeImpl* node) {
  RWLockGuard guard(&node->m_childLock, true);
  node->m_children.NodeChildrenClear();
  return true;
}

bool NodeRemoveChild(XMLNodeImpl* node, int32_t position) {
  if (node->m_bText) return false;
  RWLockGuard guard(&node->m_childLock, true);
  NodeChildMap& children = node->m_children;
  if (!children.NodeChildRemoveAt(position)) return false;
  const int32_t i = position;
  if (i >= 2 && i <= children.Count() - 2) {
    CoXMLNode* before = children.NodeAt(i - 1);
    CoXMLNode* after = children.NodeAt(i);
    if (before->m_bText && after->m_bText) {
      ScopedBstr text;
      {
        RWLockGuard afterGuard(&after->m_childLock, false);
        text.Reset(CopyText(PropValueGetText(after->m_name)));
      }
      // Joins the runs the way text is appended everywhere else.
      const OLECHAR* head;
      {
        RWLockGuard beforeGuard(&before->m_childLock, false);
        head = PropValueGetText(before->m_name);
        const size_t a = WideLength(head);
        const size_t b = WideLength(text.Get());
        ScopedBstr joined(SysAllocStringLen(nullptr, static_cast<UINT>(a + b)));
        if (!joined) ThrowHr(E_OUTOFMEMORY);
        std::copy(head, head + a, joined.Get());
        std::copy(text.Get(), text.Get() + b, joined.Get() + a);
        PropValueSetBstr(before->m_name, joined.Get());
      }
      text.Reset();
      children.NodeChildRemoveAt(i);
    }
  }
  return true;
}

bool NodeRemoveChildObject(XMLNodeImpl* node, CoXMLNode* child) {
  if (node->m_bText || !child) return false;
  RWLockGuard guard(&node->m_childLock, true);
  return node->m_children.NodeChildRemoveAt(node->m_children.PositionOf(child));
}

namespace {

bool InExactList(const OLECHAR* name, const OLECHAR* const* list) {
  if (!name || !list) return false;
  for (size_t i = 0; list[i]; ++i) {
    if (WideEqual(name, list[i])) return true;
  }
  return false;
}

}  // namespace

void NodeRemoveAttributes(XMLNodeImpl* node, const OLECHAR* const* remove, const OLECHAR* const* keep) {
  RWLockGuard guard(node->m_pAttrLock, true);
  NodeAttrMap& attrs = node->m_attrs;
  if (!remove && !keep) {
    attrs.NodeAttrRemoveAll();
    return;
  }
  if (!remove) {
    for (int32_t i = attrs.Count() - 1; i >= 0; --i) {
      if (!InExactList(attrs.NameAt(i), keep)) attrs.NodeAttrRemoveAt(i);
    }
    return;
  }
  for (size_t i = 0; remove[i]; ++i) {
    if (InExactList(remove[i], keep)) continue;
    attrs.NodeAttrRemoveAt(attrs.NodeAttrIndexOf(remove[i]));
  }
}

bool NodeSetName(XMLNodeImpl* node, const OLECHAR* name) {
  if (node->m_bText || !name) return false;
  // The parent's lock first, then the node's: the name and the parent's
  // index of it change together, so two renames never leave them apart.
  for (;;) {
    XMLNodePtr parent = NodeGetParent(node);
    if (!parent) {
      RWLockGuard guard(&node->m_childLock, true);
      PropValueSetText(node->m_name, name);
      return true;
    }
    RWLockGuard parentGuard(&parent->m_childLock, true);
    RWLockGuard guard(&node->m_childLock, true);
    if (node->m_pParent != parent.get()) continue;  // moved meanwhile
    PropValueSetText(node->m_name, name);
    const int32_t at = parent->m_children.PositionOf(node->Self());
    return at >= 0 && parent->m_children.NodeChildRekey(at, name, node->Self());
  }
}

BSTR NodePathBuild(XMLNodeImpl* node, BSTR* out, XMLNodeImpl* stopNode, IUnknown* stopObject) {
  if (!node || node->m_bText || !out) return nullptr;
  IUnknown* stopIdentity = stopObject ? IdentityOf(stopObject) : nullptr;
  std::vector<std::u16string> names;
  XMLNodePtr current(node->Self());
  for (;;) {
    if (current.get() == stopNode) break;
    if (stopIdentity && IdentityOf(current.get()) == stopIdentity) break;
    XMLNodePtr parent = NodeGetParent(current);
    if (!parent) break;
    ScopedBstr name;
    NodeGetName(current, name.Put());
    names.emplace_back(name ? name.Get() : u"");
    current = std::move(parent);
  }
  if (names.empty()) return nullptr;
  std::u16string path;
  for (size_t i = names.size(); i-- > 0;) {
    path += names[i];
    if (i) path += u"::";
  }
  *out = ThrowIfNull(SysAllocStringLen(path.data(), static_cast<UINT>(path.size())));
  return *out;
}

BSTR AttrFullNameByIndex(XMLNodeImpl* node, int32_t position, BSTR* out, XMLNodeImpl* stopNode, IUnknown* stopObject) {
  BSTR name;
  std::u16string full;
  {
    RWLockGuard guard(node->m_pAttrLock, false);
    if (position < 0 || position >= node->m_attrs.Count()) return nullptr;
    name = node->m_attrs.NameAt(position);
    if (name) full = name;
  }
  if (out) {
    // The path is built after the attribute lock is released: it takes the
    // ancestors' locks, which are never taken below a descendant's.
    ScopedBstr path;
    NodePathBuild(node, path.Put(), stopNode, stopObject);
    if (path && *path.Get()) full.insert(0, std::u16string(path.Get()) + u"::");
    *out = ThrowIfNull(SysAllocStringLen(full.data(), static_cast<UINT>(full.size())));
  }
  return name;
}

}  // namespace XMLParse
