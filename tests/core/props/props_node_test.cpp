/*
 * Checks the node tree that carries the properties: attributes, named and text children, linked
 * objects, and parent links once nodes are let go. Names are compared with ASCII case folded, so
 * pairs whose hashes agree are run through the attribute map, the child list, the name set and the
 * object map alike. Small helpers build the trees, and the fixture compares the count of live
 * nodes before and after, so a leaked reference fails the test that caused it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/props/props_node.h"
#include "core/props/props_path.h"
#include "core/props/props_store.h"
#include "core/props/props_typed.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::MakeNode;

// Appends without looking for an existing child, so two calls with one name give two children.
XMLNodePtr AppendChild(XMLNodeImpl* parent, const char16_t* name) {
  XMLNodePtr child = AddChildNode(parent, TokenOf(name), nullptr, -1);
  EXPECT_TRUE(child);
  return child;
}

// CreateTextNode records the parent but does not put the node in its child list; the append does
// that, under the parent's child lock.
void AppendTextChild(XMLNodeImpl* parent, const char16_t* text) {
  XMLNodePtr child;
  ASSERT_EQ(CreateTextNode(&child, text, parent->Self()), S_OK);
  RWLockGuard guard(&parent->m_childLock, true);
  ASSERT_TRUE(parent->m_children.NodeChildAppend(nullptr, child));
}

std::u16string Text(const OLECHAR* s) { return s ? std::u16string(s) : u"<null>"; }

std::u16string NodeText(XMLNodeImpl* node, int32_t n = 0) {
  BSTR text = nullptr;
  if (!NodeGetText(node, &text, n)) return u"<none>";
  std::u16string s = Text(text);
  SysFreeString(text);
  return s;
}

// Every test must leave no node alive.
class PropsNode : public ::testing::Test {
 protected:
  void SetUp() override { m_live = NodeTestLiveCount(); }
  // TearDown runs after the test body, so the test's local node handles are gone by now and a
  // higher count means a leaked node.
  void TearDown() override { EXPECT_EQ(NodeTestLiveCount(), m_live); }

 private:
  int32_t m_live = 0;
};

TEST_F(PropsNode, CreationGivesNamedElementsAndTextNodes) {
  XMLNodePtr root = MakeNode(u"k-props");
  EXPECT_EQ(Text(NodeNameText(root, false)), u"k-props");
  EXPECT_FALSE(NodeGetParent(root));
  XMLNodePtr text;
  ASSERT_EQ(CreateTextNode(&text, u"hello", root), S_OK);
  EXPECT_TRUE(text->m_bText);
  EXPECT_EQ(NodeNameText(text, false), nullptr);
  EXPECT_EQ(NodeGetParent(text).get(), root.get());
  EXPECT_EQ(CreatePropsNode(nullptr, u"x", nullptr, nullptr), E_POINTER);
  CoXMLNode* raw = nullptr;
  ASSERT_EQ(CoXMLNode::CreateInstance(&raw), S_OK);
  EXPECT_EQ(raw->AddRef(), 1u);  // created with a count of 0
  EXPECT_EQ(raw->Release(), 0u);
}

// Pairs of names whose hashes agree; only those that differ in ASCII case
// alone are one name.
struct NamePair {
  const char16_t* first;
  const char16_t* second;
  bool one;
};
// The rows marked false reach equal hashes in different ways. U+0436 has the low byte 0x36, which
// is '6'. '[' and '{' are 0x5B and 0x7B, apart by the same 0x20 as upper and lower case though
// they are not letters. U+0141 combines both: its low byte 0x41 folds to 'a'. The accented letters
// differ in case, but outside ASCII, so they stay two names.
const NamePair kNamePairs[] = {
    {u"Width", u"width", true}, {u"ABC_z", u"abc_Z", true},
    {u"b6", u"b\u0436", false}, {u"a[b", u"a{b", false},
    {u"a@", u"a`", false},      {u"x\\y", u"x|y", false},
    {u"\u0141", u"a", false},   {u"\u00C9t\u00E9", u"\u00E9T\u00C9", false},
};

TEST_F(PropsNode, OnlyNamesDifferingInAsciiCaseAreOneName) {
  for (const NamePair& c : kNamePairs) {
    SCOPED_TRACE(std::u16string(c.first).size() * 100 + std::u16string(c.second).size());
    XMLNodePtr node = MakeNode(u"n");
    PropValue* v = NodeGetAttr(node, TokenOf(c.first), true, -1);
    ASSERT_NE(v, nullptr);
    PropValueSetText(*v, u"1");
    PropValue* w = NodeGetAttr(node, TokenOf(c.second), true, -1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w == v, c.one);
    EXPECT_EQ(node->m_attrs.Count(), c.one ? 1 : 2);
    EXPECT_EQ(Text(node->m_attrs.NameAt(0)), c.first);  // the first spelling stays
    EXPECT_EQ(node->m_attrs.NodeAttrIndexOf(c.second), c.one ? 0 : 1);
    EXPECT_EQ(node->m_attrs.NodeAttrIndexOf(c.first), 0);

    // Both children exist even when the names are one; look-up then gives the first, and position
    // 1 among equal names gives the second.
    XMLNodePtr a = AppendChild(node, c.first);
    XMLNodePtr b = AppendChild(node, c.second);
    EXPECT_EQ(NodeFindChild(node, TokenOf(c.second)).get(), c.one ? a.get() : b.get());
    EXPECT_EQ(NodeFindChild(node, TokenOf(c.first)).get(), a.get());
    EXPECT_EQ(node->m_children.ChildIndexFindAt(c.second, 1), c.one ? 1 : -1);

    PropNameSet names;
    EXPECT_EQ(names.NodeAddAttrName(c.first, 1), 1);
    EXPECT_EQ(names.NodeAddAttrName(c.second, 1), c.one ? 0 : 1);
    EXPECT_EQ(names.IndexOf(c.second), c.one ? 0 : 1);

    ObjectsMap& map = node->m_objects;
    RWLockGuard guard(&map.m_lock, true);
    EXPECT_TRUE(map.ObjectsMapAdd(c.first, new ObjectVal<int>(1)));
    auto* second = new ObjectVal<int>(2);
    // The test's own reference keeps the object alive if the map refuses it, so the Release below
    // is right in both cases.
    second->AddRef();
    EXPECT_EQ(map.ObjectsMapAdd(c.second, second), !c.one);
    EXPECT_EQ(map.ObjectsMapIndexOf(c.second), c.one ? 0 : 1);
    second->Release();
  }
}

TEST_F(PropsNode, CreatedAttributeIsEmptyAndFoundAgain) {
  XMLNodePtr node = MakeNode(u"n");
  PropValue* v = NodeGetAttr(node, TokenOf(u"w"), true, -1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->text, nullptr);
  EXPECT_EQ(v->tag, 0);
  EXPECT_EQ(NodeGetAttr(node, TokenOf(u"w"), true, -1), v);
  EXPECT_EQ(NodeGetAttr(node, TokenOf(u"missing"), false, -1), nullptr);
  // An insertion position beyond the count creates nothing.
  EXPECT_EQ(NodeGetAttr(node, TokenOf(u"x"), true, 5), nullptr);
  EXPECT_EQ(node->m_attrs.Count(), 1);
}

TEST_F(PropsNode, AttributesByPosition) {
  XMLNodePtr node = MakeNode(u"n");
  PropsSetString(node, u"a", u"x");
  PropsSetInt(node, u"b", 7);
  StringList names;
  EXPECT_EQ(NodeAttrGetNames(node, &names), 2);
  ASSERT_EQ(names.Count(), 2u);
  EXPECT_EQ(Text(names[1]), u"b");
  EXPECT_EQ(NodeAttrGetNames(node, nullptr), 2);
  BSTR copy = nullptr;
  EXPECT_EQ(Text(NodeAttrNameAt(node, 1, &copy)), u"b");
  EXPECT_EQ(Text(copy), u"b");
  SysFreeString(copy);
  // Clearing the freed pointer keeps the next check from reading an old string.
  copy = nullptr;
  // The typed value is printed for its text.
  EXPECT_EQ(Text(NodeAttrValueAt(node, 1, &copy)), u"7");
  EXPECT_EQ(Text(copy), u"7");
  SysFreeString(copy);
  EXPECT_EQ(NodeAttrNameAt(node, 2, nullptr), nullptr);
  EXPECT_EQ(NodeAttrValueAt(node, -1, nullptr), nullptr);
  // Removal folds case, so "A" takes out "a" and the second call finds nothing; b then moves from
  // position 1 to 0.
  EXPECT_TRUE(NodeRemoveAttr(node, TokenOf(u"A")));
  EXPECT_FALSE(NodeRemoveAttr(node, TokenOf(u"a")));
  EXPECT_EQ(node->m_attrs.NodeAttrIndexOf(u"b"), 0);
}

TEST_F(PropsNode, EmptyAttributeNameIsStoredAndFoundAgain) {
  XMLNodePtr node = MakeNode(u"n");
  const PathToken empty = TokenOf(u"");
  PropValue* v = NodeGetAttr(node, empty, true, -1);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(node->m_attrs.NameAt(0), nullptr);
  EXPECT_EQ(Text(node->m_attrs.NameAt(0)), u"");
  EXPECT_EQ(NodeGetAttr(node, empty, false, -1), v);
  EXPECT_EQ(NodeGetAttr(node, empty, true, -1), v);
  EXPECT_EQ(node->m_attrs.Count(), 1);
}

TEST_F(PropsNode, AttributeInsertPositions) {
  NodeAttrMap map;
  const PropValue value = PropValueFromText(u"v");
  EXPECT_TRUE(map.NodeAttrAdd(u"a", value));
  EXPECT_FALSE(map.NodeAttrAdd(u"A", value));       // present under folding
  EXPECT_TRUE(map.NodeAttrInsert(1, u"b", value));  // at count: appends
  // Insert positions run from 0 to the count, here 2, so 3 and -1 are refused without change.
  // Inserting c at 0 then shifts a to 1 and b to 2.
  EXPECT_FALSE(map.NodeAttrInsert(3, u"c", value));
  EXPECT_FALSE(map.NodeAttrInsert(-1, u"c", value));
  EXPECT_TRUE(map.NodeAttrInsert(0, u"c", value));
  ASSERT_EQ(map.Count(), 3);
  EXPECT_EQ(Text(map.NameAt(0)), u"c");
  EXPECT_EQ(map.NodeAttrIndexOf(u"a"), 1);
  EXPECT_EQ(map.NodeAttrIndexOf(u"b"), 2);
  EXPECT_TRUE(map.NodeAttrRemoveAt(0));
  EXPECT_FALSE(map.NodeAttrRemoveAt(2));
  EXPECT_EQ(map.NodeAttrIndexOf(u"b"), 1);
  // The length 1 limits the comparison to "b", so a name can be looked up from inside a longer
  // text.
  EXPECT_EQ(map.NodeFindIndex(u"bcd", 1), 1);
}

TEST_F(PropsNode, SameNamedChildrenAreFoundByIndex) {
  XMLNodePtr list = MakeNode(u"list");
  XMLNodePtr first = AppendChild(list, u"item");
  XMLNodePtr second = AppendChild(list, u"item");
  PathToken token = TokenOf(u"item");
  EXPECT_EQ(NodeFindChild(list, token).get(), first.get());
  token.index = 1;
  EXPECT_EQ(NodeFindChild(list, token).get(), second.get());
  // Negative indexes and those past the last match find nothing rather than falling back to the
  // first item.
  for (int32_t index : {2, -1, INT32_MIN}) {
    token.index = index;
    EXPECT_FALSE(NodeFindChild(list, token)) << index;
  }
  EXPECT_EQ(list->m_children.ChildIndexFindAt(u"ITEM", 1), 1);
}

TEST_F(PropsNode, TextAndSpecialChildrenAreNotCounted) {
  XMLNodePtr node = MakeNode(u"n");
  AppendChild(node, u"a");
  AppendTextChild(node, u"x");
  AppendChild(node, u"attributes_info");
  AppendTextChild(node, u"y");
  EXPECT_EQ(NodeGetChildCount(node), 4);
  // NodeGetChildCount takes the whole list; this count leaves out text and "attributes_info", and
  // NodeGetChildByIndex below numbers the children in the same way.
  EXPECT_EQ(NodeCountChildren(node), 1);
  EXPECT_EQ(node->m_children.CountTextChildren(), 2);
  EXPECT_EQ(NodeText(node), u"x");
  EXPECT_EQ(NodeText(node, 1), u"y");
  EXPECT_EQ(NodeText(node, 2), u"<none>");
  EXPECT_EQ(Text(NodeNameText(NodeGetChildByIndex(node, 0), false)), u"a");
  EXPECT_FALSE(NodeGetChildByIndex(node, 1));
  // An explicit empty list replaces the default exclusion, so "attributes_info" is counted too;
  // text still is not.
  const OLECHAR* const none[] = {nullptr};
  EXPECT_EQ(NodeCountChildren(node, none), 2);
  // A position past the end gives the last child.
  EXPECT_TRUE(NodeGetChildAt(node, 9)->m_bText);
  XMLNodePtr empty = MakeNode(u"e");
  EXPECT_FALSE(NodeGetChildAt(empty, 0));
}

TEST_F(PropsNode, TextIsSetAppendedAndJoined) {
  XMLNodePtr node = MakeNode(u"n");
  EXPECT_FALSE(NodeAppendText(node, u""));
  EXPECT_TRUE(NodeAppendText(node, u"a"));
  EXPECT_TRUE(NodeAppendText(node, u"b"));
  // The second append extends the last text node rather than adding one. Once an element follows,
  // as below, appended text becomes a new node after it.
  EXPECT_EQ(NodeGetChildCount(node), 1);
  EXPECT_EQ(NodeText(node), u"ab");
  AppendChild(node, u"e");
  EXPECT_TRUE(NodeAppendText(node, u"c"));
  EXPECT_EQ(NodeGetChildCount(node), 3);
  EXPECT_TRUE(NodeSetText(node, u"new"));
  // Setting replaces the first text and leaves the one after the element alone.
  EXPECT_EQ(NodeText(node), u"new");
  EXPECT_EQ(NodeText(node, 1), u"c");
  XMLNodePtr bare = MakeNode(u"b");
  EXPECT_TRUE(NodeSetText(bare, u"t"));
  EXPECT_EQ(NodeText(bare), u"t");
}

TEST_F(PropsNode, NameInListWithRest) {
  XMLNodePtr node = MakeNode(u"Video.Main");
  const OLECHAR* const list[] = {u"audio", u"video", nullptr};
  EXPECT_EQ(NodeNameInList(node, list), -1);
  BSTR rest = nullptr;
  EXPECT_EQ(NodeNameInList(node, list, &rest, u'.'), 1);
  // The separator is dropped from rest here, whereas NodeNameMatches keeps it.
  EXPECT_EQ(Text(rest), u"Main");
  SysFreeString(rest);
  const OLECHAR* const whole[] = {u"VIDEO.main", nullptr};
  EXPECT_EQ(NodeNameInList(node, whole), 0);
}

TEST_F(PropsNode, LetGoChildReportsNoParent) {
  XMLNodePtr root = MakeNode(u"root");
  XMLNodePtr kept = AppendChild(root, u"a");
  XMLNodePtr removed = AppendChild(root, u"b");
  EXPECT_EQ(NodeGetParent(kept).get(), root.get());
  ASSERT_TRUE(NodeRemoveChildObject(root, removed));
  EXPECT_FALSE(NodeGetParent(removed));
  NodeClearAll(root, false);
  EXPECT_FALSE(NodeGetParent(kept));
  // The handle to "c" is a temporary, so after this line the root's child list is what keeps "c"
  // alive; holding "d" does not keep its parent.
  XMLNodePtr orphan = AppendChild(AppendChild(root, u"c"), u"d");
  NodeRemoveChildren(root);
  EXPECT_FALSE(NodeGetParent(orphan));  // "c" went with the clearing
  root.Reset();
  // Its old parent is gone; the child lives on without one.
  BSTR path = nullptr;
  EXPECT_EQ(NodePathBuild(kept, &path), nullptr);
  EXPECT_EQ(Text(NodeNameText(kept, false)), u"a");
}

TEST_F(PropsNode, DeepTreeIsTornDownWithoutRecursion) {
  XMLNodePtr root = MakeNode(u"root");
  XMLNodePtr current = root;
  // One level per node: teardown by recursion would need 50000 nested calls and could exhaust the
  // stack.
  for (int i = 0; i < 50000; ++i) current = AppendChild(current, u"a");
  // The deepest handle goes first, so resetting root frees the entire chain at once; the fixture's
  // count confirms that nothing is left.
  current.Reset();
  root.Reset();
}

TEST_F(PropsNode, ClearAllKeepsTheNameUnlessAsked) {
  XMLNodePtr node = MakeNode(u"n");
  NodeGetAttr(node, TokenOf(u"a"), true, -1);
  AppendChild(node, u"c");
  NodeClearAll(node, false);
  EXPECT_EQ(node->m_attrs.Count(), 0);
  EXPECT_EQ(NodeGetChildCount(node), 0);
  EXPECT_EQ(Text(NodeNameText(node, false)), u"n");
  NodeClearAll(node, true);
  EXPECT_EQ(NodeNameText(node, false), nullptr);
}

TEST_F(PropsNode, ObjectsMapFindsOnlyNodeLinks) {
  XMLNodePtr node = MakeNode(u"n");
  XMLNodePtr linked = MakeNode(u"attributes_info");
  ObjectsMap& map = node->m_objects;
  {
    RWLockGuard guard(&map.m_lock, true);
    EXPECT_TRUE(map.ObjectsMapAdd(u"link", new ObjectVal<XMLNodePtr>(linked)));
    EXPECT_TRUE(map.ObjectsMapAdd(u"number", new ObjectVal<int>(5)));
    auto* refused = new ObjectVal<int>(6);
    refused->AddRef();
    EXPECT_FALSE(map.ObjectsMapAdd(u"LINK", refused));
    // A count of 0 shows that the refused add kept no reference.
    EXPECT_EQ(refused->Release(), 0u);
  }
  XMLNodePtr found;
  EXPECT_TRUE(map.ObjectsMapGetNode(&found, u"Link"));
  EXPECT_EQ(found.get(), linked.get());
  // The entry exists but holds an int, so the look-up fails and also empties found, which still
  // held the earlier node.
  EXPECT_FALSE(map.ObjectsMapGetNode(&found, u"number"));
  EXPECT_FALSE(found);
  EXPECT_FALSE(map.ObjectsMapRemove(u"missing"));
  EXPECT_TRUE(map.ObjectsMapRemove(u"number"));
  EXPECT_EQ(map.Count(), 1);
  // A null name empties the map.
  EXPECT_TRUE(map.ObjectsMapRemove(nullptr));
  EXPECT_EQ(map.Count(), 0);
}

}  // namespace
