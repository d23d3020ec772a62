#pragma once
// Helpers shared by the property-store tests: a fresh root node, an
// attribute's text by path, a node's attribute names, and a BSTR taken over
// as a string, and a chain of children made without the path walkers.
#include <gtest/gtest.h>

#include <string>

#include "core/props/props_node.h"
#include "core/props/props_typed.h"
#include "platform/com/bstr.h"

namespace props_test {

// A root node named name, with valueKey key when one is given.
inline XMLParse::XMLNodePtr MakeNode(const char16_t* name, const char16_t* key = nullptr) {
  XMLParse::XMLNodePtr node;
  EXPECT_EQ(XMLParse::CreatePropsNode(&node, name, nullptr, key), S_OK);
  return node;
}

// The text at path; "<absent>" when nothing is there, "<null>" for a null text.
inline std::u16string Get(XMLParse::XMLNodeImpl* node, const char16_t* path) {
  BSTR text = nullptr;
  bool found = false;
  XMLParse::PropsGetText(node, &text, path, nullptr, &found);
  std::u16string s = found ? (text ? std::u16string(text) : u"<null>") : u"<absent>";
  SysFreeString(text);
  return s;
}

// The node's attribute names in order, separated by commas.
inline std::u16string Names(XMLParse::XMLNodeImpl* node) {
  std::u16string s;
  for (int32_t i = 0; i < node->m_attrs.Count(); ++i) {
    if (i) s += u",";
    s += node->m_attrs.NameAt(i);
  }
  return s;
}

// Appends `levels` elements named name below the node, each the only child
// of the one before, by the child map itself: a tree deeper than the
// walkers make, as no path could build it.
inline void AppendChain(XMLParse::XMLNodeImpl* node, const char16_t* name, int levels) {
  XMLParse::XMLNodePtr at(node->Self());
  for (int i = 0; i < levels; ++i) {
    XMLParse::XMLNodePtr child;
    ASSERT_EQ(XMLParse::CreateChildNode(&child, XMLParse::TokenOf(name), at), S_OK);
    ASSERT_TRUE(at->m_children.NodeChildAppend(name, child));
    at = child;
  }
}

// The BSTR's text ("<null>" for null); the BSTR is freed.
inline std::u16string Take(BSTR b) {
  std::u16string s = b ? std::u16string(b, SysStringLen(b)) : u"<null>";
  SysFreeString(b);
  return s;
}

}  // namespace props_test
