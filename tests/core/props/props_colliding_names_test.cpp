// Names whose code units agree in their low bytes share the stored hash but
// stay distinct names, however many there are and however they arrive (a
// name=value list, XML attributes, child nodes); ASCII case still folds.
#include <gtest/gtest.h>

#include <string>

#include "core/props/name_hash.h"
#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "core/props/props_xml.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::Get;
using props_test::MakeNode;

constexpr int kNames = 600;

// "n" and two units whose high bytes tell the names apart over the low
// byte 0x61 that every name shares: all hash alike under the stored hash.
std::u16string Colliding(int i) {
  return std::u16string(u"n") + char16_t((1 + i % 200) << 8 | 0x61) + char16_t((1 + i / 200) << 8 | 0x61);
}
std::u16string Value(int i) { return u"v" + std::u16string(1, char16_t(u'0' + i % 10)) + char16_t(u'a' + i % 26); }

TEST(PropsCollidingNames, StayDistinctAndFoldAsciiCase) {
  ASSERT_EQ(HashName64(Colliding(0).c_str(), true), HashName64(Colliding(kNames - 1).c_str(), true));
  std::u16string list, xml = u"<k-props";
  for (int i = 0; i < kNames; ++i) {
    list += Colliding(i) + u"=" + Value(i) + u" ";
    xml += u" " + Colliding(i) + u"='" + Value(i) + u"'";
  }
  xml += u"/>";
  const struct {
    const char* how;
    bool useXml;
  } ways[] = {{"list", false}, {"xml", true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    XMLNodePtr root = MakeNode(u"k-props");
    ASSERT_EQ(way.useXml ? ParseXmlText(root, xml.c_str()) : ApplyPropsSet(root, nullptr, list.c_str(), 0, false),
              S_OK);
    ASSERT_EQ(root->m_attrs.Count(), kNames);
    for (int i = 0; i < kNames; ++i) ASSERT_EQ(Get(root, Colliding(i).c_str()), Value(i)) << i;
    // "N" + the unit is the same name as "n" + the unit.
    const std::u16string upper = u"N" + Colliding(7).substr(1);
    EXPECT_EQ(Get(root, upper.c_str()), Value(7));
    ASSERT_EQ(ApplyPropsSet(root, upper.c_str(), u"changed", 1, false), S_OK);
    EXPECT_EQ(Get(root, Colliding(7).c_str()), u"changed");
    EXPECT_EQ(root->m_attrs.Count(), kNames);
    // A name alike only in its low bytes ('a' is 0x61) is another name.
    EXPECT_EQ(Get(root, u"naa"), u"<absent>");
    EXPECT_EQ(HashName64(u"naa", true), HashName64(Colliding(0).c_str(), true));
  }
}

TEST(PropsCollidingNames, ChildrenStayDistinct) {
  XMLNodePtr root = MakeNode(u"k-props");
  for (int i = 0; i < kNames; ++i) {
    XMLNodePtr child = FindChildByPath(root, Colliding(i).c_str(), true);
    ASSERT_TRUE(child);
    ASSERT_TRUE(PropsSetStringPtr(child, u"i", Value(i).c_str(), false, false, -1));
  }
  EXPECT_EQ(NodeGetChildCount(root), kNames);
  for (int i = 0; i < kNames; i += 37) {
    EXPECT_EQ(Get(root, (Colliding(i) + u"::i").c_str()), Value(i)) << i;
    EXPECT_EQ(Get(root, (u"N" + Colliding(i).substr(1) + u"::I").c_str()), Value(i)) << i;
  }
}

}  // namespace
