/*
 * Checks property text from the bottom up: how a text is classified, how a name=value list is read
 * into a node's attributes, and how ApplyPropsSet turns a text into a value, attributes, a subtree
 * or a removal. Each test builds its own trees and reads them back by path, so nothing passes
 * between tests, but steps inside one test build on what earlier steps left.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::Get;
using props_test::MakeNode;
using props_test::Names;

constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// In these rows a '=' outside quotes is what lifts a text above Plain: 'a=b' hides it in quotes
// and <a/> has none, so both are Plain.
TEST(PropsText, Classification) {
  const struct {
    const char16_t* text;
    int32_t kind;
  } cases[] = {
      {u"a='x=1'", ePropsValue_List}, {u"a='<b>'", ePropsValue_List}, {u"<a x=1/>", ePropsValue_Xml},
      {u"video", ePropsValue_Plain},  {u"'a=b'", ePropsValue_Plain},  {u"<a/>", ePropsValue_Plain},
      {u"", ePropsValue_Empty},       {nullptr, ePropsValue_Empty},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyPropsValue(c.text), c.kind) << (c.text ? std::u16string(c.text).size() : 0);
  }
  // The '>' at index 2 sits inside the quotes, so the answer is the one at index 7.
  const OLECHAR* text = u"'a>b' c>d";
  EXPECT_EQ(FindCharOutsideQuotes(text, u'>'), text + 7);
  EXPECT_EQ(FindCharOutsideQuotes(u"\"x'>\"", u'>'), nullptr);
  EXPECT_EQ(FindCharOutsideQuotes(nullptr, u'>'), nullptr);
}

// An unclosed quote runs to the end of the text, a repeated name keeps one attribute with the last
// value, a quote inside an unquoted value is kept, and U+FDD5 and U+FFEF part items as a space
// does.
TEST(PropsText, ListItems) {
  const struct {
    const char16_t* list;
    bool read;
    const char16_t* names;
    const char16_t* values;  // joined by "|"
  } cases[] = {
      {u"a=1 b = 2  c='x y' d=\"it's\"", true, u"a,b,c,d", u"1|2|x y|it's"},
      {u"a=\"x", true, u"a", u"x"},
      {u"a=   ", false, u"", u""},
      {u"a b=1", true, u"b", u"1"},
      {u"=5", true, u"", u"5"},
      {u"x=1 x=2", true, u"x", u"2"},
      {u"q=a'b", true, u"q", u"a'b"},
      {u"w=\uFF21\uFF22 v=1", true, u"w,v", u"\uFF21\uFF22|1"},
      {u"s=1\uFDD5t=2\uFFEFu=3", true, u"s,t,u", u"1|2|3"},
  };
  for (const auto& c : cases) {
    XMLNodePtr node = MakeNode(u"n");
    EXPECT_EQ(ParsePropsString(node, c.list, nullptr, false, 1, false), c.read) << std::u16string(c.list).size();
    EXPECT_EQ(Names(node), c.names);
    std::u16string values;
    for (int32_t i = 0; i < node->m_attrs.Count(); ++i) {
      if (i) values += u"|";
      values += PropValueGetText(node->m_attrs.ValueAt(i));
    }
    EXPECT_EQ(values, c.values);
  }
}

TEST(PropsText, BareNamesEndAndNameList) {
  XMLNodePtr node = MakeNode(u"n");
  StringList names;
  // With the fourth argument true, a name without '=' becomes an attribute with an empty text;
  // ListItems passes false, and there the same "a" is dropped.
  EXPECT_TRUE(ParsePropsString(node, u"a b=1", nullptr, true, 1, false, &names));
  EXPECT_EQ(Names(node), u"a,b");
  EXPECT_EQ(Get(node, u"a"), u"");
  ASSERT_EQ(names.Count(), 2u);
  EXPECT_EQ(std::u16string(names[0]), u"a");
  // The end bounds the text that is read.
  XMLNodePtr bounded = MakeNode(u"n");
  const OLECHAR* text = u"x=12 y=3";
  // Three characters cover "x=1", so the value is 1 and not 12.
  EXPECT_TRUE(ParsePropsString(bounded, text, text + 3, false, 1, false));
  EXPECT_EQ(Names(bounded), u"x");
  EXPECT_EQ(Get(bounded, u"x"), u"1");
  // An empty list leaves the attributes alone even in mode 2, which otherwise drops those the list
  // doesn't name.
  EXPECT_FALSE(ParsePropsString(bounded, u"", nullptr, false, 2, false));
  EXPECT_EQ(Names(bounded), u"x");
}

// Starting from a=5 z=1 and applying a=7: mode 0 keeps the 5, mode 1 replaces it and leaves z,
// mode 2 leaves nothing but a=7.
TEST(PropsText, ModesAndPaths) {
  const struct {
    int32_t mode;
    const char16_t* a;
    const char16_t* names;
  } cases[] = {{0, u"5", u"a,z"}, {1, u"7", u"a,z"}, {2, u"7", u"a"}};
  for (const auto& c : cases) {
    XMLNodePtr node = MakeNode(u"n");
    PropsSetString(node, u"a", u"5");
    PropsSetString(node, u"z", u"1");
    ParsePropsString(node, u"a=7", nullptr, false, c.mode, false);
    EXPECT_EQ(Get(node, u"a"), c.a) << c.mode;
    EXPECT_EQ(Names(node), c.names) << c.mode;
  }
  XMLNodePtr node = MakeNode(u"n");
  PropsSetString(node, u"video::enabled", u"false");
  // The last argument lets names be paths. Here a path replaces an existing value even in mode 0,
  // and missing nodes are made.
  EXPECT_TRUE(ParsePropsString(node, u"video::enabled=true x::y::z=1", nullptr, false, 0, true));
  EXPECT_EQ(Get(node, u"video::enabled"), u"true");
  EXPECT_EQ(Get(node, u"x::y::z"), u"1");
}

TEST(PropsText, ApplyWithoutName) {
  XMLNodePtr root = MakeNode(u"k-props");
  EXPECT_EQ(ApplyPropsSet(root, nullptr, u"x::y=3 rate_control=true", 1, true), S_OK);
  EXPECT_EQ(Get(root, u"x::y"), u"3");
  EXPECT_EQ(PropsGetInt(root, u"x::y"), 3);
  EXPECT_EQ(ApplyPropsSet(root, u"", u"hello", 1, true), S_OK);
  BSTR text = nullptr;
  ASSERT_TRUE(NodeGetText(root, &text));
  EXPECT_EQ(std::u16string(text), u"hello");
  SysFreeString(text);
  // No value follows the '=', so there is no item to set and the call fails.
  EXPECT_EQ(ApplyPropsSet(root, nullptr, u"a=", 1, true), E_FAIL);
  // An empty text strips attributes and children, but the node keeps its name.
  EXPECT_EQ(ApplyPropsSet(root, nullptr, u"", 1, true), S_OK);
  EXPECT_EQ(root->m_attrs.Count(), 0);
  EXPECT_EQ(NodeGetChildCount(root), 0);
  EXPECT_EQ(std::u16string(NodeNameText(root, false)), u"k-props");
  EXPECT_EQ(ApplyPropsSet(nullptr, nullptr, u"", 1, true), E_POINTER);
}

// With a name, an empty text removes what the path ends in, be it an attribute (a::b) or a whole
// node (a); removing it again answers kNotFound.
TEST(PropsText, ApplyWithName) {
  XMLNodePtr root = MakeNode(u"k-props");
  PropsSetString(root, u"a::b", u"1");
  PropsSetString(root, u"a::c", u"1");
  EXPECT_EQ(ApplyPropsSet(root, u"a::b", u"", 2, true), S_OK);
  EXPECT_EQ(Names(FindChildByPath(root, u"a", false)), u"c");
  EXPECT_EQ(ApplyPropsSet(root, u"a::b", u"", 2, true), kNotFound);
  EXPECT_EQ(ApplyPropsSet(root, u"a", u"", 2, true), S_OK);
  EXPECT_FALSE(FindChildByPath(root, u"a", false));
  EXPECT_EQ(ApplyPropsSet(root, u"a", u"", 2, true), kNotFound);

  EXPECT_EQ(ApplyPropsSet(root, u"v::w", u"12", 1, true), S_OK);
  EXPECT_EQ(Get(root, u"v::w"), u"12");
  EXPECT_EQ(ApplyPropsSet(root, u"q::w", u"12", 1, false), kNotFound);
  EXPECT_EQ(ApplyPropsSet(root, u"node", u"text", 0, false), kNotFound);
  EXPECT_EQ(ApplyPropsSet(root, u"node", u"text", 0, true), S_OK);

  EXPECT_EQ(ApplyPropsSet(root, u"dev", u"x=1 y='2 3'", 1, true), S_OK);
  EXPECT_EQ(Get(root, u"dev::y"), u"2 3");
  EXPECT_EQ(ApplyPropsSet(root, u"missing", u"x=1", 1, false), kNotFound);
  EXPECT_EQ(ApplyPropsSet(root, u"dev", u"x=", 1, true), E_FAIL);
}

// XML replaces the node's whole content, even in mode 1: "old" goes first, then "a" and "sub". The
// root tag must match the node's name, and a mismatch leaves the attributes as they were.
TEST(PropsText, ApplyXmlToNamedNode) {
  XMLNodePtr root = MakeNode(u"k-props");
  PropsSetString(root, u"cfg::old", u"1");
  XMLNodePtr cfg = FindChildByPath(root, u"cfg", false);
  EXPECT_EQ(ApplyPropsSet(root, u"cfg", u"<other a='1'/>", 1, true), E_INVALIDARG);
  EXPECT_EQ(Names(cfg), u"old");
  EXPECT_EQ(ApplyPropsSet(root, u"cfg", u"<CFG a='1'><sub b='2'/></CFG>", 1, true), S_OK);
  EXPECT_EQ(Names(cfg), u"a");
  EXPECT_EQ(Get(root, u"cfg::sub::b"), u"2");
  EXPECT_EQ(ApplyPropsSet(root, u"cfg", u"<cfg c='3'/>", 1, true), S_OK);
  EXPECT_EQ(Names(cfg), u"c");
  EXPECT_FALSE(FindChildByPath(cfg, u"sub", false));
  // A node whose name has capitals takes no XML: the root tag is lowered.
  PropsSetString(root, u"Cfg2::x", u"1");
  EXPECT_EQ(ApplyPropsSet(root, u"Cfg2", u"<Cfg2 a='1'/>", 1, true), E_INVALIDARG);
  EXPECT_EQ(ApplyPropsSet(root, u"nothing", u"<nothing a='1'/>", 1, false), kNotFound);
}

}  // namespace
