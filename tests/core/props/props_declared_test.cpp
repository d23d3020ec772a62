/*
 * Checks the declarations that describe a node's attributes, kept as entries in a child named
 * "attributes_info". FindAttrInfo finds or creates an entry, PropsOptionInfo fills one with a list
 * of choices, and AttributesInfoText reads one kind of information back as text. A node also sees
 * its parent's declarations, so the fixture's root and its child "video" serve to test inheritance
 * and its limits.
 */
#include "core/props/props_declared.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/props/props_path.h"
#include "core/props/props_store.h"
#include "core/props/props_typed.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::Take;

// A true result may come with null text, which shows as "<null>"; that tells an entry lacking this
// information from a failed look-up.
std::u16string Info(XMLNodeImpl* node, const OLECHAR* name, int32_t kind) {
  BSTR text = nullptr;
  EXPECT_TRUE(AttributesInfoText(node, name, kind, &text));
  return Take(text);
}

class DeclaredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreatePropsNode(&m_root, u"k-props", nullptr, nullptr), S_OK);
    m_child = FindChildByPath(m_root, u"video", true);
    ASSERT_TRUE(m_child);
  }
  XMLNodePtr m_root;
  XMLNodePtr m_child;
};

TEST_F(DeclaredTest, OptionListWithoutDescriptions) {
  const OLECHAR* values[] = {u"a", u"b", u"c", nullptr};
  XMLNodePtr entry = PropsOptionInfo(m_root, u"mode", values, nullptr, false, nullptr);
  ASSERT_TRUE(entry);
  EXPECT_EQ(Info(m_root, u"mode", eAttrInfo_Values), u"a|b|c");
  EXPECT_EQ(Info(m_root, u"mode", eAttrInfo_Type), u"option");
  // The declarations child is not an ordinary child.
  EXPECT_EQ(NodeCountChildren(m_root), 1);
  EXPECT_TRUE(NodeHasAttributesInfo(m_root));
  // This asks about the node's own declarations child; the one on the parent does not count.
  EXPECT_FALSE(NodeHasAttributesInfo(m_child));
}

TEST_F(DeclaredTest, OptionListWithDescriptionsReplacesTheEarlierOne) {
  const OLECHAR* first[] = {u"x", u"y", nullptr};
  PropsOptionInfo(m_root, u"mode", first, nullptr, true, nullptr);
  const OLECHAR* values[] = {u"a", u"b", nullptr};
  const OLECHAR* descriptions[] = {u"first", u"second", nullptr};
  std::vector<XMLNodePtr> nodes;
  // Descriptions change the storage: each value gets a node of its own, returned in order, with
  // the description as its text.
  XMLNodePtr entry = PropsOptionInfo(m_root, u"mode", values, descriptions, false, &nodes);
  ASSERT_EQ(nodes.size(), 2u);
  BSTR text = nullptr;
  ASSERT_TRUE(NodeGetText(nodes[1], &text, 0));
  EXPECT_EQ(Take(text), u"second");
  // The "values" attribute must not linger from the first list, or x and y would remain beside the
  // new choices.
  EXPECT_FALSE(PropsGetValue(entry, u"values"));
  // Values gathered from nodes each end with a bar, so this is "a|b|" where a plain list gives
  // "a|b|c".
  EXPECT_EQ(Info(m_root, u"mode", eAttrInfo_Values), u"a|b|");
  EXPECT_EQ(Info(m_root, u"mode", eAttrInfo_Type), u"option");
  XMLNodePtr b = FindSelectFromNode(m_root, u"mode", u"b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b.get(), nodes[1].get());
  // With no value given, the attribute's current text picks the child.
  PropsSetStringPtr(m_root, u"mode", u"a", false, false, -1);
  EXPECT_EQ(FindSelectFromNode(m_root, u"mode", nullptr).get(), nodes[0].get());
}

TEST_F(DeclaredTest, InheritanceGoesOneLevelUp) {
  FindAttrInfo(m_root, u"x", nullptr, true);
  XMLNodePtr declarations;
  EXPECT_TRUE(FindAttrInfo(m_child, u"x", &declarations, false));
  EXPECT_TRUE(declarations);
  // The grandchild does not see the root's declarations through the child.
  XMLNodePtr grandchild = FindChildByPath(m_child, u"deep", true);
  FindAttrInfo(m_child, u"y", nullptr, true);
  // y is declared on "video", directly above the grandchild; x on the root is two levels up.
  EXPECT_TRUE(FindAttrInfo(grandchild, u"y", nullptr, false));
  EXPECT_FALSE(FindAttrInfo(grandchild, u"x", nullptr, false));
  // A declarations child that says "inherit" false stops the look-up.
  XMLNodePtr own = FindChildByPath(m_child, u"attributes_info", false);
  ASSERT_TRUE(own);
  PropsSetStringPtr(own, u"inherit", u"false", false, false, -1);
  EXPECT_FALSE(FindAttrInfo(m_child, u"x", nullptr, false));
  // Turning inheritance off hides the root's x but not the node's own y.
  EXPECT_TRUE(FindAttrInfo(m_child, u"y", nullptr, false));
}

TEST_F(DeclaredTest, ListingCountsTheParentsEntriesFirst) {
  for (const OLECHAR* n : {u"p1", u"p2", u"p3"}) FindAttrInfo(m_root, n, nullptr, true);
  for (const OLECHAR* n : {u"c1", u"c2"}) FindAttrInfo(m_child, n, nullptr, true);
  PropsSetStringPtr(m_child, u"present", u"1", false, false, -1);
  int32_t count = 0;
  ListDeclaredProps(m_child, &count, nullptr, nullptr, false);
  // Three entries of the parent and two of its own; "present" is set but not declared, so it is
  // not counted.
  EXPECT_EQ(count, 5);
  XMLNodePtr parentDeclarations = FindChildByPath(m_root, u"attributes_info", false);
  XMLNodePtr ownDeclarations = FindChildByPath(m_child, u"attributes_info", false);
  for (int32_t i = 0; i < 5; ++i) {
    // index goes in as a position over both lists and comes back as one within the chosen list: 3
    // and 4 become 0 and 1 in the child's own.
    int32_t index = i;
    XMLNodePtr chosen = ListDeclaredProps(m_child, nullptr, &index, nullptr, false);
    EXPECT_EQ(chosen.get(), (i < 3 ? parentDeclarations : ownDeclarations).get());
    EXPECT_EQ(index, i < 3 ? i : i - 3);
  }
  PropNameSet names;
  ListDeclaredProps(m_child, nullptr, nullptr, &names, false);
  ASSERT_EQ(names.Count(), 6);
  // The name set is ordered differently from the positions above: c1 and c2 come first. Flag 1
  // marks declared names, 0 the one that is merely present.
  const std::u16string expected[] = {u"c1", u"c2", u"p1", u"p2", u"p3", u"present"};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(std::u16string(names.NameAt(i)), expected[i]);
    EXPECT_EQ(names.FlagAt(i), i < 5 ? 1 : 0);
  }
}

TEST_F(DeclaredTest, InformationKinds) {
  XMLNodePtr entry = FindAttrInfo(m_root, u"speed", nullptr, true);
  PropsSetStringPtr(entry, u"default", u"7", false, false, -1);
  PropsSetStringPtr(entry, u"min", u"1", false, false, -1);
  PropsSetStringPtr(entry, u"max", u"9", false, false, -1);
  NodeSetText(entry, u"How fast");
  EXPECT_EQ(Info(m_root, u"speed", eAttrInfo_Description), u"How fast");
  EXPECT_EQ(Info(m_root, u"speed", eAttrInfo_Default), u"7");
  EXPECT_EQ(Info(m_root, u"speed", eAttrInfo_Min), u"1");
  EXPECT_EQ(Info(m_root, u"speed", eAttrInfo_Max), u"9");
  EXPECT_EQ(Info(m_root, u"speed", eAttrInfo_Values), u"<null>");
  EXPECT_EQ(Info(m_child, u"speed", eAttrInfo_Default), u"7");
  BSTR text = nullptr;
  // An empty name or the kind 6 is refused with false, unlike the absent values above, which
  // succeed with null text.
  EXPECT_FALSE(AttributesInfoText(m_root, u"", eAttrInfo_Default, &text));
  EXPECT_FALSE(AttributesInfoText(m_root, u"speed", 6, &text));
}

TEST_F(DeclaredTest, SelectFromBorrowsAnotherEntrysValues) {
  const OLECHAR* values[] = {u"slow", u"fast", nullptr};
  PropsOptionInfo(m_root, u"modes", values, nullptr, false, nullptr);
  XMLNodePtr entry = FindAttrInfo(m_root, u"speed", nullptr, true);
  // speed has no values of its own; "select_from" names the entry whose list is read instead.
  PropsSetStringPtr(entry, u"select_from", u"modes", false, false, -1);
  EXPECT_EQ(Info(m_root, u"speed", eAttrInfo_Values), u"slow|fast");
}

TEST_F(DeclaredTest, NameMatching) {
  XMLNodePtr node = FindChildByPath(m_root, u"Preview.Audio", true);
  BSTR rest = nullptr;
  EXPECT_TRUE(NodeNameMatches(node, u"preview.audio", nullptr, u'.'));
  // A match may stop at the separator, and rest then holds the remainder with the separator
  // included.
  EXPECT_TRUE(NodeNameMatches(node, u"PREVIEW", &rest, u'.'));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(std::u16string(rest), u".Audio");
  SysFreeString(rest);
  // rest still holds the freed pointer here, so a whole-name match has to set it to null itself.
  EXPECT_TRUE(NodeNameMatches(node, u"preview.AUDIO", &rest, u'.'));
  EXPECT_EQ(rest, nullptr);
  // "Prev" ends inside the first part instead of at a dot, so it does not match.
  EXPECT_FALSE(NodeNameMatches(node, u"Prev", &rest, u'.'));
  EXPECT_EQ(rest, nullptr);
  EXPECT_TRUE(NodeNameMatches(node, nullptr, nullptr, u'.'));
  XMLNodePtr deep = FindChildByPath(node, u"x::y", true);
  EXPECT_EQ(FindAncestorByName(deep, u"preview.AUDIO").get(), node.get());
  EXPECT_FALSE(FindAncestorByName(deep, u"nothing"));
  // A null name accepts the nearest ancestor, here the parent x.
  EXPECT_EQ(FindAncestorByName(deep, nullptr).get(), FindChildByPath(node, u"x", false).get());
}

}  // namespace
