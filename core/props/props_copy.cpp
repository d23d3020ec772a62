#include "core/props/props_copy.h"

#include <string>
#include <vector>

#include "core/memory/bstr_holder.h"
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

int32_t CopyAttributes(XMLNodeImpl* source, XMLNodeImpl* target, int32_t mode, const OLECHAR* const* include,
                       const OLECHAR* const* exclude, const OLECHAR* const* children, int32_t depth) {
  if (!source || !target || source == target) return -1;
  if (depth > kMaxNodeNesting) return -1;
  const bool replace = mode == eCopyMode_Overwrite;
  int32_t count = 0;
  {
    RWLockGuard guard(source->m_pAttrLock, false);
    if (mode == eCopyMode_Replace) NodeRemoveAttributes(target);
    const OLECHAR* key = source->m_pszValueKey;
    if (key && source->m_bsTagName && Accepted(key, include, exclude)) {
      BstrHolder name;
      NodeGetName(source, &name.s);
      if (NodeSetAttrPropValue(target, TokenOf(key), name.s, replace, -1)) ++count;
    }
    NodeAttrMap& attrs = source->m_attrs;
    for (int32_t i = 0; i < attrs.Count(); ++i) {
      BSTR name = attrs.NameAt(i);
      if (!Accepted(name, include, exclude)) continue;
      PropValue& value = attrs.ValueAt(i);
      PropValueGetText(value);
      if (NodeSetAttrPropValue(target, TokenOf(name ? name : u""), value.text, replace, -1)) ++count;
    }
  }
  if (!children) return count;
  const OLECHAR* const* accept = children[0] ? children : nullptr;
  RWLockGuard guard(&source->m_childLock, false);
  for (int32_t i = 0; i < source->m_children.Count(); ++i) {
    CoXMLNode* child = source->m_children.NodeAt(i);
    BSTR name = source->m_children.NameAt(i);
    if (child->m_bText || !name || !NameInListNoCase(name, accept)) continue;
    // The stored name is one node name, never split as a path.
    PathToken token = TokenOf(name);
    XMLNodePtr targetChild = NodeFindChild(target, token);
    if (!targetChild) targetChild = AddChildNode(target, token, nullptr, -1);
    if (!targetChild) continue;
    const int32_t n = CopyAttributes(child, targetChild, mode, include, exclude, children, depth + 1);
    if (n < 0) return -1;
    count += n;
  }
  return count;
}

int32_t CopyContent(XMLNodeImpl* source, XMLNodeImpl* target, bool bCopyName, int32_t mode,
                    const OLECHAR* const* skip, int32_t depth) {
  if (!source || source->m_bText || !target || source == target) return -1;
  if (depth > kMaxNodeNesting) return -1;
  NodeRemoveChildren(target);
  if (bCopyName) {
    BstrHolder name;
    NodeGetName(source, &name.s, nullptr, source->m_pszValueKey && source->m_bsTagName);
    if (name.s) NodeSetName(target, name.s);
  }
  CopyAttributes(source, target, mode, nullptr, nullptr, nullptr, depth);
  int32_t count = 0;
  RWLockGuard guard(&source->m_childLock, false);
  for (int32_t i = 0; i < source->m_children.Count(); ++i) {
    CoXMLNode* child = source->m_children.NodeAt(i);
    if (child->m_bText) {
      BstrHolder text;
      {
        RWLockGuard textGuard(&child->m_childLock, false);
        text.s = CopyText(PropValueGetText(child->m_name));
      }
      NodeAppendText(target, text.s);
      continue;
    }
    BSTR name = source->m_children.NameAt(i);
    if (NameInList(name, skip)) continue;
    XMLNodePtr copy = AddChildNode(target, TokenOf(name ? name : u""), nullptr, -1);
    if (!copy) continue;
    const int32_t n = CopyContent(child, copy, true, mode, skip, depth + 1);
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
