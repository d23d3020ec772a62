// The tree's XML text read by libxml2: every attribute value and every text
// is what was set, white space (TAB, LF, CR) and the characters XML treats
// specially included; and set again through the tree's own reader, the text
// gives back the same values.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "platform/text/utf_convert.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::Get;
using props_test::MakeNode;
using props_test::Take;

// Values a host may set, each used as an attribute value and as a text.
const char16_t* const kValues[] = {
    u"x\ty",
    u"x\ny",
    u"x\ry",
    u"x\r\ny",
    u"\tlead and trail\t",
    u"\r\n",
    u"\t",
    u" ",
    u"   ",
    u"  two  spaces  ",
    u"a < b > c & d",
    u"it's",
    u"say \"hi\"",
    u"both ' and \"",
    u"]]> -- --> <!-- c --> <?pi?> <![CDATA[x]]>",
    u"&amp; &#9; &#32; &nbsp; &",
    u"/> = <a b='c'>",
    u"\u00E9\u4E2D \U0001F600",
    u"\uFDD0edge\uFFEF",
    u"\uFDEF",
    u"\u00A0nbsp\u00A0",
};

std::string Utf8(const char16_t* s) { return Utf16ToUtf8(std::u16string_view(s)); }

std::u16string Xml(XMLNodeImpl* node) {
  BSTR text = nullptr;
  EXPECT_EQ(NodeToXmlText(node, &text), S_OK);
  return Take(text);
}

std::u16string Text(XMLNodeImpl* node, int32_t n) {
  BSTR text = nullptr;
  if (!NodeGetText(node, &text, n)) return u"<none>";
  return Take(text);
}

// The tree: per value i, an element "v<i>" with attribute "a" and the value
// as its only text, and an element "m<i>" with mixed content: the value as
// text, an element child "e", the value as text again.
XMLNodePtr HostileTree() {
  XMLNodePtr root = MakeNode(u"k-props");
  for (size_t i = 0; i < std::size(kValues); ++i) {
    const std::u16string v = u"v" + Utf8ToUtf16(std::to_string(i));
    const std::u16string m = u"m" + Utf8ToUtf16(std::to_string(i));
    EXPECT_TRUE(PropsSetString(root, (v + u"::a").c_str(), kValues[i]));
    EXPECT_TRUE(PropsSetNodeText(root, v.c_str(), kValues[i], true));
    XMLNodePtr mixed = FindChildByPath(root, m.c_str(), true);
    EXPECT_TRUE(NodeSetText(mixed, kValues[i]));
    EXPECT_TRUE(FindChildByPath(mixed, u"e", true));
    EXPECT_TRUE(NodeAppendText(mixed, kValues[i]));
  }
  return root;
}

struct XmlDocument {
  xmlDocPtr doc = nullptr;
  ~XmlDocument() {
    if (doc) xmlFreeDoc(doc);
  }
};

std::u16string FromXml(const xmlChar* text) {
  return text ? Utf8ToUtf16(reinterpret_cast<const char*>(text)) : u"<null>";
}

std::u16string Attribute(xmlNodePtr element, const char* name) {
  xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
  std::u16string s = FromXml(value);
  xmlFree(value);
  return s;
}

std::string NameOf(xmlNodePtr node) { return reinterpret_cast<const char*>(node->name); }

// Cuts the writer's layout off a text node of mixed content: the line break
// and TABs that come before the text, and those before what follows.
std::u16string WithoutLayout(std::u16string text, const std::u16string& before, const std::u16string& after) {
  EXPECT_EQ(text.substr(0, before.size()), before);
  EXPECT_GE(text.size(), before.size() + after.size());
  if (text.size() < before.size() + after.size()) return text;
  EXPECT_EQ(text.substr(text.size() - after.size()), after);
  return text.substr(before.size(), text.size() - before.size() - after.size());
}

TEST(PropsXmlLibxml2, ValuesAndTextsReadBackAsSet) {
  LIBXML_TEST_VERSION
  XMLNodePtr root = HostileTree();
  const std::string xml = Utf16ToUtf8(Xml(root));
  XmlDocument parsed;
  parsed.doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "props.xml", "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ASSERT_NE(parsed.doc, nullptr) << "not well-formed:\n" << xml;
  xmlNodePtr top = xmlDocGetRootElement(parsed.doc);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(NameOf(top), "k-props");

  std::vector<xmlNodePtr> elements;
  for (xmlNodePtr n = top->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) elements.push_back(n);
  }
  ASSERT_EQ(elements.size(), 2 * std::size(kValues));
  for (size_t i = 0; i < std::size(kValues); ++i) {
    SCOPED_TRACE("value " + std::to_string(i) + ": " + Utf8(kValues[i]));
    const std::u16string value = kValues[i];
    xmlNodePtr only = elements[2 * i];
    ASSERT_EQ(NameOf(only), "v" + std::to_string(i));
    EXPECT_EQ(Attribute(only, "a"), value);
    // Written on one line: the element's content is the text alone.
    ASSERT_NE(only->children, nullptr);
    EXPECT_EQ(only->children->type, XML_TEXT_NODE);
    EXPECT_EQ(only->children->next, nullptr);
    xmlChar* content = xmlNodeGetContent(only);
    EXPECT_EQ(FromXml(content), value);
    xmlFree(content);

    // Mixed content: each child on its own line, one TAB deeper than the
    // element, the closing tag on a line of its own.
    xmlNodePtr mixed = elements[2 * i + 1];
    ASSERT_EQ(NameOf(mixed), "m" + std::to_string(i));
    xmlNodePtr first = mixed->children;
    ASSERT_TRUE(first && first->type == XML_TEXT_NODE);
    xmlNodePtr e = first->next;
    ASSERT_TRUE(e && e->type == XML_ELEMENT_NODE && NameOf(e) == "e");
    xmlNodePtr second = e->next;
    ASSERT_TRUE(second && second->type == XML_TEXT_NODE && !second->next);
    EXPECT_EQ(WithoutLayout(FromXml(first->content), u"\n\t\t", u"\n\t\t"), value);
    EXPECT_EQ(WithoutLayout(FromXml(second->content), u"\n\t\t", u"\n\t"), value);
  }
}

// The same text set through PropsSet's reader gives every value and text
// back, and is written again as it was.
TEST(PropsXmlLibxml2, OwnReaderGivesTheSameBack) {
  XMLNodePtr root = HostileTree();
  const std::u16string xml = Xml(root);
  XMLNodePtr back = MakeNode(u"k-props");
  ASSERT_EQ(ApplyPropsSet(back, nullptr, xml.c_str(), 1, true), S_OK);
  for (size_t i = 0; i < std::size(kValues); ++i) {
    SCOPED_TRACE("value " + std::to_string(i) + ": " + Utf8(kValues[i]));
    const std::u16string v = u"v" + Utf8ToUtf16(std::to_string(i));
    const std::u16string m = u"m" + Utf8ToUtf16(std::to_string(i));
    EXPECT_EQ(Get(back, (v + u"::a").c_str()), kValues[i]);
    XMLNodePtr only = FindChildByPath(back, v.c_str(), false);
    ASSERT_TRUE(only);
    EXPECT_EQ(NodeGetChildCount(only), 1);
    EXPECT_EQ(Text(only, 0), kValues[i]);
    XMLNodePtr mixed = FindChildByPath(back, m.c_str(), false);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(NodeGetChildCount(mixed), 3);
    EXPECT_EQ(Text(mixed, 0), kValues[i]);
    EXPECT_EQ(Text(mixed, 1), kValues[i]);
  }
  EXPECT_EQ(Xml(back), xml);
}

}  // namespace
