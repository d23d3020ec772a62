/*
 * Keeps named text properties in an XML tree and serves them by "::" path, by index, or as
 * declared infos and options. A name can mean an attribute, a child node or a fact about the
 * module itself, and each method fixes the order in which these are tried. SetLocked takes no lock
 * and must run with the write lock held. GetCount and GetByIndex share a list of names together
 * with the node it was made for, and Remove discards both.
 */
#include "live/props_object.h"

#include <string>
#include <vector>

#include "core/props/props_declared.h"
#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "core/text/file_version.h"
#include "core/text/string_list.h"
#include "platform/base/hr_exception.h"
#include "platform/process/module_file_name.h"
#include "platform/text/case_fold.h"
#include "platform/text/format_text.h"
#include "platform/text/utf_convert.h"
#include "platform/text/wide_string.h"

using namespace XMLParse;

namespace {

constexpr HRESULT kInvalidIndex = HRESULT_FROM_WIN32(1413);  // ERROR_INVALID_INDEX
constexpr HRESULT kFileNotFound = HRESULT_FROM_WIN32(2);

bool IsEmpty(const OLECHAR* s) { return !s || !*s; }

// A null out means the caller does not want the text and counts as success. A null text is handed
// over as an allocated empty string, and on failure *out is left alone.
HRESULT CopyOut(const OLECHAR* text, BSTR* out) {
  if (!out) return S_OK;
  BSTR copy = SysAllocString(text ? text : u"");
  if (!copy) return E_OUTOFMEMORY;
  *out = copy;
  return S_OK;
}

// The option list of a property: its declared "values", split at '|' when
// the text holds one, else at blanks, TAB, CR, LF, ';' and ','. A leading
// separator gives an empty first item; other runs count as one.
std::vector<std::u16string> OptionList(XMLNodeImpl* root, const OLECHAR* name) {
  std::vector<std::u16string> items;
  ScopedBstr text;
  // A property without declared values has an empty list, which makes every index invalid for the
  // callers.
  if (!AttributesInfoText(root, name, eKIT_Values, text.Put()) || !text) return items;
  const std::u16string values(text.Get());
  text.Reset();
  // One '|' anywhere turns blanks and commas into ordinary characters: "on screen|off" gives "on
  // screen" and "off", while "on off" gives "on" and "off".
  const bool bars = values.find(u'|') != std::u16string::npos;
  auto isSeparator = [bars](OLECHAR c) {
    return bars ? c == u'|' : (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u';' || c == u',');
  };
  size_t i = 0;
  // The text "|a||b" gives an empty item, "a" and "b". A separator at the end adds no item.
  if (!values.empty() && isSeparator(values[0])) {
    items.emplace_back();
    while (i < values.size() && isSeparator(values[i])) ++i;
  }
  while (i < values.size()) {
    size_t j = i;
    while (j < values.size() && !isSeparator(values[j])) ++j;
    items.emplace_back(values.substr(i, j - i));
    while (j < values.size() && isSeparator(values[j])) ++j;
    i = j;
  }
  return items;
}

// The help of an option: the text of the node its "select_from" selects.
void OptionHelp(XMLNodeImpl* root, const OLECHAR* name, const OLECHAR* value, BSTR* help) {
  if (!help) return;
  XMLNodePtr node = FindSelectFromNode(root, name, value);
  // Without a matching node *help stays as the caller set it.
  if (!node) return;
  ScopedBstr text;
  if (NodeGetText(node, text.Put()) && text) *help = text.Detach();
}

}  // namespace

// True means the name is a known module fact, not that the text exists: the allocation may have
// failed and left *value null, which the caller has to test.
bool ModuleInfoText(const OLECHAR* name, BSTR* value) {
  if (IsEmpty(name)) return false;
  const bool version = EqualNoCase(name, u"dll-version");
  const bool fileVersion = EqualNoCase(name, u"dll-file-version");
  if (version || fileVersion) {
    OLECHAR path[1040] = {};
    GetModuleFileNameW(GetCurrentModuleHandle(), path, 1040);
    uint32_t words[4] = {};
    ReadFileVersion(path, words);
    const uint32_t hi = words[version ? 0 : 2];
    const uint32_t lo = words[version ? 1 : 3];
    OLECHAR text[64];
    FormatText(text, 64, u"%d.%d.%d.%d", static_cast<int>(hi >> 16), static_cast<int>(hi & 0xFFFF),
               static_cast<int>(lo >> 16), static_cast<int>(lo & 0xFFFF));
    *value = SysAllocString(text);
    return true;
  }
  if (EqualNoCase(name, u"dll-path")) {
    OLECHAR path[1040] = {};
    GetModuleFileNameW(GetCurrentModuleHandle(), path, 1040);
    *value = SysAllocString(path);
    return true;
  }
  if (EqualNoCase(name, u"dll-date")) {
    *value = BstrFromAnsi(ModuleBuildDateText());
    return true;
  }
  return false;
}

// An empty name takes the value as text for the whole tree. Any other name is a path: an existing
// node receives the value as its text, else the value is stored by path. A null value stores an
// empty text but is refused for the whole tree.
HRESULT PropsObjectStore::SetLocked(const OLECHAR* name, BSTR value) {
  XMLNodePtr root = Root();
  if (!root) return E_FAIL;
  if (IsEmpty(name)) {
    if (!value) return E_INVALIDARG;
    // A text the readers refuse leaves the tree as it was.
    ScopedBstr before;
    if (FAILED(NodeToXmlText(root, before.Put()))) before.Detach();  // a failed write hands nothing over
    const HRESULT hr = ApplyPropsSet(root, nullptr, value, 0, true);
    if (FAILED(hr) && before) {
      // The failed set may have applied a part of its text, so the tree is emptied before the
      // snapshot is read back. Without the clearing, leftovers would mix with the old content.
      NodeClearAll(root, false);
      ApplyPropsSet(root, nullptr, before.Get(), 0, true);
    }
    return hr;
  }
  {
    // A path with an empty token names nothing: storing it would make a node
    // without a name, which the tree could not write back as XML.
    const std::u16string path(name);
    // Refuses "::a", "a::" and "a::::b" while "a::b" passes. The size test keeps size() - 2 from
    // wrapping on a one-character name.
    if (path.compare(0, 2, u"::") == 0 || (path.size() >= 2 && path.compare(path.size() - 2, 2, u"::") == 0) ||
        path.find(u"::::") != std::u16string::npos)
      return E_INVALIDARG;
  }
  // Nodes are looked for first, so that no attribute is added under a name that already belongs to
  // a node.
  if (XMLNodePtr node = FindChildByPath(root, name, false)) {
    NodeSetText(node, value ? value : u"");
    return S_OK;
  }
  if (!PropsSetValueByPath(root, name, value ? value : u"")) return E_INVALIDARG;
  // A name names a node or an attribute, never both: an attribute at the
  // parent path becomes the parent node's text.
  BstrList tokens;
  // Setting "a::b::c" gives three tokens and the parent "a::b". A plain name has no parent and
  // needs no clean-up.
  if (SUCCEEDED(SplitByString(name, tokens, u"::")) && tokens.Count() >= 2) {
    BstrList parentTokens;
    for (size_t i = 0; i + 1 < tokens.Count(); ++i) {
      parentTokens.Append(tokens[i], tokens[i] ? WideLength(tokens[i]) : 0);
    }
    ScopedBstr parent;
    if (SUCCEEDED(JoinBstrList(parentTokens, parent.Put(), u"::")) && parent) {
      bool found = false;
      ScopedBstr text;
      // The found flag tells an attribute with an empty text from one that does not exist; only an
      // existing one is moved.
      PropsGetText(root, text.Put(), parent.Get(), nullptr, &found);
      if (found) {
        // If node "a" had an attribute "b" with the text "5", node "a::b" now gets the text "5"
        // and the attribute goes. The value was read into a local text beforehand, so removing the
        // attribute does not lose it.
        PropsSetNodeText(root, parent.Get(), text ? text.Get() : u"", false);
        PropsRemoveAttr(root, parent.Get());
      }
    }
  }
  return S_OK;
}

// Tried in this order: the whole tree for an empty name, a module fact, an attribute, a node's
// text, and last the node written as XML. The first that answers wins.
HRESULT PropsObjectStore::Get(const OLECHAR* name, BSTR* value) {
  if (!value) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_store.m_lock, false);
    XMLNodePtr root = Root();
    if (IsEmpty(name)) {
      if (!root) return E_FAIL;
      return NodeToXmlText(root, value);
    }
    BSTR info = nullptr;
    // Asked before the tree, so names such as "dll-path" are answered even without a root, and a
    // property stored under such a name is hidden by the module's fact.
    if (ModuleInfoText(name, &info)) {
      if (!info) return E_OUTOFMEMORY;
      *value = info;
      return S_OK;
    }
    if (!root) return E_FAIL;
    bool found = false;
    ScopedBstr text;
    PropsGetText(root, text.Put(), name, nullptr, &found);
    if (found && text) {
      *value = text.Detach();
      return S_OK;
    }
    text.Reset();
    if (XMLNodePtr node = FindChildByPath(root, name, false)) {
      ScopedBstr nodeText;
      if (NodeGetText(node, nodeText.Put()) && nodeText) {
        *value = nodeText.Detach();
        return S_OK;
      }
      nodeText.Reset();
      // The node exists but has no text of its own, so the caller receives it written as XML.
      return NodeToXmlText(node, value);
    }
    // An unknown name is no failure: S_FALSE passes a SUCCEEDED test while *value was never
    // written. Callers that need the text must compare with S_OK.
    return S_FALSE;
  });
}

HRESULT PropsObjectStore::GetCount(const OLECHAR* nodeName, int32_t* count) {
  if (!count) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    // Takes the write side although nothing in the tree changes, because the shared name list is
    // rebuilt below.
    RWLockGuard guard(&m_store.m_lock, true);
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    XMLNodePtr node = IsEmpty(nodeName) ? root : FindChildByPath(root, nodeName, false);
    if (!node) return E_INVALIDARG;
    m_store.m_names.Clear();
    XMLNodePtr declarations = ListDeclaredProps(node, nullptr, nullptr, &m_store.m_names, false);
    // Remembered only for comparison, so that GetByIndex can tell whose names the list holds.
    m_namesNode = node.get();
    // Children are counted after the names, matching the order of GetByIndex: with three names and
    // two child nodes the count is 5, indexes 0 to 2 are names, and 3 and 4 are nodes.
    const int32_t children = NodeCountChildren(node);
    *count = (declarations ? m_store.m_names.Count() : NodeAttrGetNames(node, nullptr)) + children;
    return S_OK;
  });
}

HRESULT PropsObjectStore::GetByIndex(const OLECHAR* nodeName, int32_t index, BSTR* name, BSTR* value, LONG* isNode) {
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_store.m_lock, true);
    if (isNode) *isNode = 0;
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    XMLNodePtr node = IsEmpty(nodeName) ? root : FindChildByPath(root, nodeName, false);
    if (!node) {
      // When no node bears this name, "_info_" lists the root's declared properties instead. Any
      // other unknown node is an error.
      if (!EqualNoCase(nodeName, u"_info_")) return E_INVALIDARG;
      ScopedBstr declared;
      root->AttributesInfoGetByIndex(index, declared.Put());
      if (IsEmpty(declared.Get())) return E_INVALIDARG;
      ScopedBstr text;
      // A declared property without a value still succeeds; only its name is then known and *value
      // is not written.
      if (SUCCEEDED(root->AttributesGet(declared.Get(), text.Put())) && text && value) *value = text.Detach();
      return S_OK;
    }
    if (index < 0) return kInvalidIndex;
    // The list is rebuilt when it was made for another node, so indexes always
    // count this node's names.
    if ((m_store.m_names.Count() == 0 && NodeHasAttributesInfo(node)) ||
        (m_store.m_names.Count() > 0 && m_namesNode != node.get())) {
      m_store.m_names.Clear();
      ListDeclaredProps(node, nullptr, nullptr, &m_store.m_names, false);
      m_namesNode = node.get();
    }
    int32_t rest = index;
    // With no listed names the node's plain attributes are counted instead. GetCount makes the
    // same distinction, so the two agree on where child nodes begin.
    if (m_store.m_names.Count() == 0) {
      const int32_t attrs = NodeAttrGetNames(node, nullptr);
      if (rest < attrs) {
        if (name && !NodeAttrNameAt(node, rest, name)) return E_OUTOFMEMORY;
        if (value) NodeAttrValueAt(node, rest, value);
        return S_OK;
      }
      // What remains is an index among the child nodes: index 4 with three attributes becomes
      // child 1.
      rest -= attrs;
    } else {
      const int32_t listed = m_store.m_names.Count();
      if (rest < listed) {
        const BSTR listedName = m_store.m_names.NameAt(rest);
        // The list keeps its own string, so the caller gets a copy to free.
        if (FAILED(CopyOut(listedName, name))) return E_OUTOFMEMORY;
        if (value) {
          bool found = false;
          ScopedBstr text;
          PropsGetText(node, text.Put(), listedName, nullptr, &found);
          // A name may be declared without having a value; the name is then returned and *value is
          // left untouched.
          if (found) *value = text.Detach();
        }
        return S_OK;
      }
      rest -= listed;
    }
    if (rest < NodeCountChildren(node)) {
      XMLNodePtr child = NodeGetChildByIndex(node, rest);
      if (!child) return E_UNEXPECTED;
      if (name) NodeGetName(child, name);
      if (value) NodeGetText(child, value);
      // Set only for child nodes. Names and attributes leave the 0 written at the start.
      if (isNode) *isNode = 1;
      return S_OK;
    }
    return kInvalidIndex;
  });
}

HRESULT PropsObjectStore::Remove(const OLECHAR* name) {
  if (IsEmpty(name)) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_store.m_lock, true);
    // Dropped before anything is deleted: the list could name removed properties, and the
    // remembered address could later belong to a different node.
    m_store.m_names.Clear();
    m_namesNode = nullptr;
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    // Clears the root's attributes only; the child nodes stay, and "_all_nodes_" below does the
    // reverse.
    if (EqualNoCase(name, u"_all_props_")) {
      NodeRemoveAttributes(root);
      return S_OK;
    }
    if (EqualNoCase(name, u"_all_nodes_")) {
      NodeRemoveChildren(root);
      return S_OK;
    }
    // An attribute goes before a node of the same name, and one call removes one of them, not
    // both. A name that matches neither is E_INVALIDARG.
    if (PropsRemoveAttr(root, name)) return S_OK;
    if (PropsRemoveNode(root, name)) return S_OK;
    return E_INVALIDARG;
  });
}

HRESULT PropsObjectStore::InfoGet(const OLECHAR* name, eKInfoType type, BSTR* info) {
  if (IsEmpty(name)) return E_INVALIDARG;
  return HResultBarrier([&]() -> HRESULT {
    RWLockGuard guard(&m_store.m_lock, false);
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    if (type < eKIT_Help || type > eKIT_Max) return E_INVALIDARG;
    ScopedBstr text;
    // Two kinds of nothing are kept apart: a property without this info is E_INVALIDARG, while an
    // info that exists but is empty gives S_FALSE with *info not written.
    if (!AttributesInfoText(root, name, type, text.Put())) return E_INVALIDARG;
    if (IsEmpty(text.Get())) return S_FALSE;
    // A null info is accepted, so a caller can test whether the text exists without receiving it.
    if (info) *info = text.Detach();
    return S_OK;
  });
}

HRESULT PropsObjectStore::OptionGetCount(const OLECHAR* name, int32_t* count) {
  if (!count) return E_POINTER;
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    *count = static_cast<int32_t>(OptionList(root, name).size());
    return S_OK;
  });
}

HRESULT PropsObjectStore::OptionGetByIndex(const OLECHAR* name, int32_t index, BSTR* option, BSTR* help) {
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    const auto options = OptionList(root, name);
    // Checked as a signed number before the cast; a negative index would otherwise become a huge
    // position.
    if (index < 0 || index >= static_cast<int32_t>(options.size())) return kInvalidIndex;
    const std::u16string& chosen = options[static_cast<size_t>(index)];
    // Option and help may each be null when not wanted. The help is fetched only after the option
    // text was copied.
    if (FAILED(CopyOut(chosen.c_str(), option))) return E_OUTOFMEMORY;
    OptionHelp(root, name, chosen.c_str(), help);
    return S_OK;
  });
}

// The same choice as OptionGetByIndex but without the help lookup; PropsOptionSetByIndex uses it
// to turn an index into the text to set.
HRESULT PropsObjectStore::OptionAt(const OLECHAR* name, int32_t index, BSTR* option) {
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    const auto options = OptionList(root, name);
    if (index < 0 || index >= static_cast<int32_t>(options.size())) return kInvalidIndex;
    return CopyOut(options[static_cast<size_t>(index)].c_str(), option);
  });
}

// Finds which option the current value is. A property without a value gives the file-not-found
// code, whereas a value outside the options succeeds with index -1.
HRESULT PropsObjectStore::OptionGet(const OLECHAR* name, int32_t* index, BSTR* help) {
  return HResultBarrier([&]() -> HRESULT {
    XMLNodePtr root = Root();
    if (!root) return E_FAIL;
    bool found = false;
    ScopedBstr current;
    PropsGetText(root, current.Put(), name, nullptr, &found);
    if (!found) return kFileNotFound;
    const auto options = OptionList(root, name);
    int32_t at = -1;
    for (size_t i = 0; i < options.size(); ++i) {
      // With the options "low|mid|high" and the value "mid" the index is 1. The first match ends
      // the search, so a repeated option reports its lowest index.
      if (WideEqual(options[i].c_str(), current ? current.Get() : u"")) {
        at = static_cast<int32_t>(i);
        break;
      }
    }
    if (index) *index = at;
    // Looked up by the current value and not by the index, so help can be found even for a value
    // missing from the options.
    OptionHelp(root, name, current.Get(), help);
    return S_OK;
  });
}
