#include "core/props/props_declared.h"

#include <string>

#include "core/props/props_path.h"
#include "core/props/props_store.h"
#include "core/props/props_typed.h"
#include "platform/text/case_fold.h"
#include "platform/text/wide_string.h"

namespace XMLParse {

namespace {

const OLECHAR kAttributesInfo[] = u"attributes_info";
const OLECHAR* const kKindAttribute[] = {nullptr, u"type", u"default", u"values", u"min", u"max"};

// A chain of "inherit" texts in a linked declaration tree can come back to
// a group already seen; it is followed this far and no further.
constexpr int kMaxInheritSteps = 64;

XMLNodePtr ChildAtPath(XMLNodeImpl* node, const OLECHAR* path, bool create) {
  return node ? FindChildByPath(node, path, create) : XMLNodePtr();
}

XMLNodePtr AddChild(XMLNodeImpl* node, const OLECHAR* path, const OLECHAR* text) {
  return AddChildByPath(node, path, text, -1);
}

// A copy of the attribute's text, or null when it is absent (or has no text).
BSTR AttrText(XMLNodeImpl* node, const OLECHAR* name) {
  BSTR text = nullptr;
  PropsGetText(node, &text, name, nullptr, nullptr);
  return text;
}

bool Empty(const OLECHAR* s) { return !s || !*s; }

// A declarations child lets names through to the parent unless it says "inherit" false.
bool Inherits(XMLNodeImpl* declarations) { return PropsGetBool(declarations, u"inherit", true, nullptr); }

void AddChildNames(XMLNodeImpl* declarations, PropNameSet* names) {
  RWLockGuard lock(&declarations->m_childLock, false);
  names->NodeAddAttrNames(declarations->m_children, 1);
}

// The group of a linked declaration tree that serves the node: named like
// the node, or like the part of its name before the first '.'.
XMLNodePtr LinkedGroup(XMLNodeImpl* node, XMLNodeImpl* tree) {
  const std::u16string copy = NodeNameCopy(node, true);
  const OLECHAR* name = copy.c_str();
  if (Empty(name)) return XMLNodePtr();
  XMLNodePtr group = NodeFindChild(tree, TokenOf(name));
  if (!group) {
    if (const OLECHAR* dot = WideFindChar(name, u'.')) {
      PathToken head = TokenOf(name);
      head.length = static_cast<int32_t>(dot - name);
      group = NodeFindChild(tree, head);
    }
  }
  return group;
}

XMLNodePtr FindInLinkedTree(XMLNodeImpl* node, const OLECHAR* name) {
  XMLNodePtr tree = FindAttributeInfoNode(node, kAttributesInfo, false, nullptr);
  if (!tree) return XMLNodePtr();
  XMLNodePtr group = LinkedGroup(node, tree);
  for (int step = 0; group && step < kMaxInheritSteps; ++step) {
    XMLNodePtr entry = NodeFindChild(group, TokenOf(name));
    if (entry) return entry;
    const ScopedBstr inherit(AttrText(group, u"inherit"));
    if (Empty(inherit.Get())) break;
    group = NodeFindChild(tree, TokenOf(inherit.Get()));
  }
  return XMLNodePtr();
}

// Names of the entry's element children, each followed by "|".
std::u16string JoinChildNames(XMLNodeImpl* entry) {
  std::u16string joined;
  const int32_t n = NodeCountChildren(entry);
  for (int32_t i = 0; i < n; ++i) {
    XMLNodePtr child = NodeGetChildByIndex(entry, i);
    if (!child) continue;
    joined += NodeNameCopy(child, true);
    joined += u'|';
  }
  return joined;
}

BSTR NewBstr(const std::u16string& s) { return ThrowIfNull(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))); }

}  // namespace

const OLECHAR* DeclarationsChildName(XMLNodeImpl* node) {
  if (node->m_bInfoFirst && node->m_pSpecialNames && node->m_pSpecialNames[0]) return node->m_pSpecialNames[0];
  return kAttributesInfo;
}

bool NodeHasAttributesInfo(XMLNodeImpl* node) {
  return node && static_cast<bool>(ChildAtPath(node, DeclarationsChildName(node), false));
}

bool NodeNameMatches(XMLNodeImpl* node, const OLECHAR* name, BSTR* rest, OLECHAR separator) {
  if (rest) *rest = nullptr;
  if (!node || node->m_bText) return false;
  // The name is compared, and its rest copied, under the node's child lock:
  // a rename on another thread frees the text it replaces.
  RWLockGuard guard(&node->m_childLock, false);
  const OLECHAR* own = NodeNameText(node, true);
  if (!name) return !Empty(own);
  if (!own) return false;
  if (!rest) return EqualNoCase(own, name);
  if (!StartsWithNoCase(own, name)) return false;
  const OLECHAR* after = own + WideLength(name);
  if (*after && *after != separator) return false;
  if (*after) *rest = ThrowIfNull(SysAllocString(after));
  return true;
}

XMLNodePtr FindAncestorByName(XMLNodeImpl* node, const OLECHAR* name) {
  XMLNodePtr p = NodeGetParent(node);
  if (Empty(name)) return p;
  while (p && !NodeNameMatches(p, name, nullptr, 0)) p = NodeGetParent(p);
  return p;
}

XMLNodePtr FindAttrInfo(XMLNodeImpl* node, const OLECHAR* name, XMLNodePtr* declarations, bool bCreate) {
  XMLNodePtr own = ChildAtPath(node, DeclarationsChildName(node), bCreate);
  XMLNodePtr last = own;
  XMLNodePtr entry = own ? ChildAtPath(own, name, bCreate) : XMLNodePtr();
  if (!entry) {
    XMLNodePtr parent = FindAncestorByName(node, nullptr);
    // One level up only: the parent's own "inherit" is not followed.
    if (parent && (!own || Inherits(own))) {
      last = ChildAtPath(parent, DeclarationsChildName(parent), false);
      if (last) entry = ChildAtPath(last, name, false);
    }
  }
  if (!entry) entry = FindInLinkedTree(node, name);
  if (declarations) *declarations = last;
  return entry;
}

XMLNodePtr ListDeclaredProps(XMLNodeImpl* node, int32_t* count, int32_t* index, PropNameSet* names,
                             bool bCreateMissing) {
  if (count) *count = 0;
  XMLNodePtr own = ChildAtPath(node, DeclarationsChildName(node), false);
  XMLNodePtr parent = FindAncestorByName(node, nullptr);
  auto parentDeclarations = [&] {
    return parent ? ChildAtPath(parent, DeclarationsChildName(parent), false) : XMLNodePtr();
  };
  if (bCreateMissing && own) {
    StringList present;
    NodeAttrGetNames(node, &present);
    const bool inherits = Inherits(own);
    XMLNodePtr up = inherits ? parentDeclarations() : XMLNodePtr();
    for (const OLECHAR* const* it = present.Names(); *it; ++it) {
      if (ChildAtPath(own, *it, false) || (up && ChildAtPath(up, *it, false))) continue;
      AddChild(own, *it, nullptr);
    }
  }
  int32_t total = 0;
  XMLNodePtr chosen;
  if (own) {
    total += NodeGetChildCount(own);
    if (names) AddChildNames(own, names);
    chosen = own;
  }
  if (!own || Inherits(own)) {
    if (XMLNodePtr up = parentDeclarations()) {
      const int32_t upCount = NodeGetChildCount(up);
      total += upCount;
      if (names) AddChildNames(up, names);
      if (!own) {
        chosen = up;
      } else if (index && *index < upCount) {
        chosen = up;
      } else if (index) {
        *index -= upCount;
      }
    }
  }
  if (!own && !chosen) {
    if (XMLNodePtr tree = FindAttributeInfoNode(node, kAttributesInfo, false, nullptr)) {
      chosen = LinkedGroup(node, tree);
      if (chosen) total += NodeGetChildCount(chosen);
    }
  }
  if (names && chosen) {
    RWLockGuard lock(node->m_pAttrLock, false);
    names->NodeAddAttrNames(node->m_attrs, 0);
  }
  if (count) *count = total;
  return chosen;
}

XMLNodePtr PropsOptionInfo(XMLNodeImpl* node, const OLECHAR* name, const OLECHAR* const* values,
                           const OLECHAR* const* descriptions, bool bFixed, std::vector<XMLNodePtr>* nodes) {
  if (Empty(name)) return XMLNodePtr();
  XMLNodePtr entry = FindAttrInfo(node, name, nullptr, true);
  if (!entry) return entry;
  NodeClearAll(entry, false);
  if (!descriptions && !nodes) {
    std::u16string joined;
    for (const OLECHAR* const* v = values; v && *v; ++v) {
      if (v != values) joined += u'|';
      joined += *v;
    }
    PropsSetStringPtr(entry, u"values", joined.c_str(), false, false, -1);
  } else {
    const OLECHAR* const* d = descriptions;
    for (const OLECHAR* const* v = values; v && *v; ++v) {
      const OLECHAR* text = nullptr;
      if (d && *d) {
        if (**d) text = *d;
        ++d;  // descriptions advance with the values until their terminating null
      }
      XMLNodePtr child = AddChild(entry, *v, text);
      if (nodes && child) nodes->push_back(child);
    }
    PropsRemoveAttr(entry, u"values");
  }
  PropsSetStringPtr(entry, u"type", bFixed ? u"option_fixed" : u"option", false, false, -1);
  return entry;
}

XMLNodePtr FindSelectFromNode(XMLNodeImpl* node, const OLECHAR* name, const OLECHAR* value) {
  ScopedBstr current;
  if (Empty(value)) {
    current.Reset(AttrText(node, name));
    value = current.Get();
  }
  XMLNodePtr found;
  if (!Empty(value)) {
    XMLNodePtr declarations;
    XMLNodePtr entry = FindAttrInfo(node, name, &declarations, false);
    if (entry) {
      found = NodeFindChild(entry, TokenOf(value));
      if (!found) {
        const ScopedBstr selectFrom(AttrText(entry, u"select_from"));
        if (!Empty(selectFrom.Get()) && declarations) {
          if (XMLNodePtr other = ChildAtPath(declarations, selectFrom.Get(), false))
            found = NodeFindChild(other, TokenOf(value));
        }
      }
    }
  }
  return found;
}

XMLNodePtr FindAttributeInfoNode(XMLNodeImpl* node, const OLECHAR* name, bool bNoSearch, XMLNodePtr* holder) {
  if (holder) holder->Reset();
  if (bNoSearch || !node) return XMLNodePtr();
  XMLNodePtr at(node->Self());
  while (at) {
    XMLNodePtr found;
    if (at->m_objects.ObjectsMapGetNode(&found, name) && found) {
      if (holder) *holder = at;
      return found;
    }
    at = NodeGetParent(at);
  }
  return XMLNodePtr();
}

bool NodeTypeInfoText(XMLNodeImpl* node, const OLECHAR* attributeName, BSTR* out) {
  XMLNodePtr tree = FindAttributeInfoNode(node, kAttributesInfo, false, nullptr);
  if (!tree) return false;
  XMLNodePtr group = LinkedGroup(node, tree);
  if (Empty(attributeName)) return group && NodeGetText(group, out, 0);
  for (int step = 0; group && step < kMaxInheritSteps; ++step) {
    bool found = false;
    ScopedBstr text;
    PropsGetText(group, text.Put(), attributeName, nullptr, &found);
    if (found) {
      *out = text.Detach();
      return true;
    }
    text.Reset();
    const ScopedBstr inherit(AttrText(group, u"inherit"));
    group = Empty(inherit.Get()) ? XMLNodePtr() : NodeFindChild(tree, TokenOf(inherit.Get()));
  }
  return false;
}

bool AttributesInfoText(XMLNodeImpl* node, const OLECHAR* name, int32_t kind, BSTR* out) {
  if (out) *out = nullptr;
  if (Empty(name) || kind < eAttrInfo_Description || kind > eAttrInfo_Max) return false;
  XMLNodePtr declarations;
  XMLNodePtr entry = FindAttrInfo(node, name, &declarations, false);
  if (!entry) return true;
  ScopedBstr text;
  if (kind == eAttrInfo_Description) {
    NodeGetText(entry, text.Put(), 0);
  } else {
    text.Reset(AttrText(entry, kKindAttribute[kind]));
  }
  if (kind == eAttrInfo_Values && Empty(text.Get())) {
    text.Reset();
    {
      const ScopedBstr selectFrom(AttrText(entry, u"select_from"));
      if (!Empty(selectFrom.Get()) && NodeCountChildren(entry) == 0 && declarations) {
        if (XMLNodePtr other = ChildAtPath(declarations, selectFrom.Get(), false)) {
          entry = other;
          text.Reset(AttrText(entry, u"values"));
        }
      }
    }
    if (Empty(text.Get())) {
      text.Reset();
      const std::u16string joined = JoinChildNames(entry);
      text.Reset(joined.empty() ? nullptr : NewBstr(joined));
    }
  }
  if (out) *out = text.Detach();
  return true;
}

}  // namespace XMLParse
