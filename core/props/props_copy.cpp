#include "core/props/props_copy.h"

#include <string>
#include <vector>

#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "platform/text/case_fold.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

bool NameInList(const OLECHAR* name, const OLECHAR* const* list, int32_t* index) {
  if (!name || !list) return false;
  for (int32_t i = 0; list[i]; ++i) {
    if (WideEqual(name, list[i])) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

bool NameInListNoCase(const OLECHAR* name, const OLECHAR* const* list) {
  if (!name) return false;
  if (!list) return true;
  for (int32_t i = 0; list[i]; ++i) {
    if (EqualNoCase(name, list[i])) return true;
  }
  return false;
}

namespace {

bool Accepted(const OLECHAR* name, const OLECHAR* const* include, const OLECHAR* const* exclude) {
  if (include) {
    if (NameInList(name, include)) return true;
    return exclude && !NameInList(name, exclude);
  }
  return !exclude || !NameInList(name, exclude);
}

BSTR CopyText(const OLECHAR* text) { return text ? ThrowIfNull(SysAllocString(text)) : nullptr; }

// A copy of a BSTR, its length kept.
BSTR CopyBstr(BSTR text) { return text ? ThrowIfNull(SysAllocStringLen(text, SysStringLen(text))) : nullptr; }

// One attribute as copied out of its node.
struct AttrCopy {
  ScopedBstr name;
  ScopedBstr text;
};

// One child as copied out of its parent's map: the node (with a reference),
// the name it is stored under and, for a text child, its text.
struct ChildCopy {
  XMLNodePtr node;
  ScopedBstr name;
  ScopedBstr text;
};

// The children of source as they are now. The source's child lock is let go
// before anything is written to a target: the two are never locked together.
std::vector<ChildCopy> ChildrenOf(XMLNodeImpl* source) {
  std::vector<ChildCopy> children;
  RWLockGuard guard(&source->m_childLock, false);
  children.resize(static_cast<size_t>(source->m_children.Count()));
  for (int32_t i = 0; i < source->m_children.Count(); ++i) {
    ChildCopy& c = children[static_cast<size_t>(i)];
    c.node = XMLNodePtr(source->m_children.NodeAt(i));
    c.name.Reset(CopyBstr(source->m_children.NameAt(i)));
    if (c.node->m_bText) {
      // The parent's lock before the child's.
      RWLockGuard textGuard(&c.node->m_childLock, false);
      c.text.Reset(CopyText(PropValueGetText(c.node->m_name)));
    }
  }
  return children;
}

int32_t CopyAttributes(XMLNodeImpl* source, XMLNodeImpl* target, int32_t mode, const OLECHAR* const* include,
                       const OLECHAR* const* exclude, const OLECHAR* const* children, int32_t depth) {
  if (!source || !target || source == target) return -1;
  if (depth > kMaxNodeNesting) return -1;
  const bool replace = mode == eCopyMode_Overwrite;
  // The accepted attributes are copied out under the source's lock, then
  // stored in the target without it.
  std::vector<AttrCopy> copied;
  {
    RWLockGuard guard(source->m_pAttrLock, false);
    const OLECHAR* key = source->m_pszValueKey;
    if (key && source->m_bsTagName && Accepted(key, include, exclude)) {
      AttrCopy& c = copied.emplace_back();
      c.name.Reset(CopyText(key));
      NodeGetName(source, c.text.Put());
    }
    NodeAttrMap& attrs = source->m_attrs;
    for (int32_t i = 0; i < attrs.Count(); ++i) {
      BSTR name = attrs.NameAt(i);
      if (!Accepted(name, include, exclude)) continue;
      AttrCopy& c = copied.emplace_back();
      if (name) {
        c.name.Reset(CopyBstr(name));
      } else {
        c.name.Reset(ThrowIfNull(SysAllocString(u"")));
      }
      PropValue& value = attrs.ValueAt(i);
      PropValueGetText(value);
      c.text.Reset(CopyBstr(value.text));
    }
  }
  if (mode == eCopyMode_Replace) NodeRemoveAttributes(target);
  int32_t count = 0;
  for (const AttrCopy& c : copied) {
    if (NodeSetAttrPropValue(target, TokenOf(c.name.Get()), c.text.Get(), replace, -1)) ++count;
  }
  if (!children) return count;
  const OLECHAR* const* accept = children[0] ? children : nullptr;
  for (const ChildCopy& c : ChildrenOf(source)) {
    if (c.node->m_bText || !c.name.Get() || !NameInListNoCase(c.name.Get(), accept)) continue;
    // The stored name is one node name, never split as a path.
    PathToken token = TokenOf(c.name.Get());
    XMLNodePtr targetChild = NodeFindChild(target, token);
    if (!targetChild) targetChild = AddChildNode(target, token, nullptr, -1);
    if (!targetChild) continue;
    const int32_t n = CopyAttributes(c.node, targetChild, mode, include, exclude, children, depth + 1);
    if (n < 0) return -1;
    count += n;
  }
  return count;
}

int32_t CopyContent(XMLNodeImpl* source, XMLNodeImpl* target, bool bCopyName, int32_t mode, const OLECHAR* const* skip,
                    int32_t depth) {
  if (!source || source->m_bText || !target || source == target) return -1;
  if (depth > kMaxNodeNesting) return -1;
  NodeRemoveChildren(target);
  if (bCopyName) {
    ScopedBstr name;
    NodeGetName(source, name.Put(), nullptr, source->m_pszValueKey && source->m_bsTagName);
    if (name.Get()) NodeSetName(target, name.Get());
  }
  CopyAttributes(source, target, mode, nullptr, nullptr, nullptr, depth);
  int32_t count = 0;
  for (const ChildCopy& c : ChildrenOf(source)) {
    if (c.node->m_bText) {
      NodeAppendText(target, c.text.Get());
      continue;
    }
    if (NameInList(c.name.Get(), skip)) continue;
    XMLNodePtr copy = AddChildNode(target, TokenOf(c.name.Get() ? c.name.Get() : u""), nullptr, -1);
    if (!copy) continue;
    const int32_t n = CopyContent(c.node, copy, true, mode, skip, depth + 1);
    if (n < 0) return -1;
    count += n + 1;
  }
  return count;
}

}  // namespace

int32_t CopyNodeContent(XMLNodeImpl* source, XMLNodeImpl* target, bool bCopyName, int32_t mode,
                        const OLECHAR* const* skip) {
  return CopyContent(source, target, bCopyName, mode, skip, 1);
}

int32_t CopyNodeAttributes(XMLNodeImpl* source, XMLNodeImpl* target, int32_t mode, const OLECHAR* const* include,
                           const OLECHAR* const* exclude, const OLECHAR* const* children) {
  return CopyAttributes(source, target, mode, include, exclude, children, 1);
}

}  // namespace XMLParse
