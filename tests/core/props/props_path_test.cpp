/*
 * Exercises property paths from the splitter up: a path is cut into tokens at "::", a walker
 * follows the tokens down a tree of XML nodes, and the last token names a node or an attribute.
 * SetAttr and GetAttr go through that walker, so the tests of lists, lookups and names rest on it
 * too. Tests that need a tree build their own root, which keeps their child counts and positions
 * independent of one another. BSTR results are copied or compared first and then freed by the
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/props/props_path.h"
#include "core/props/props_store.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::MakeNode;

// Turns a null string into a visible marker, because building a std::u16string from null is
// undefined and a failed comparison should still print.
std::u16string Text(const OLECHAR* s) { return s ? std::u16string(s) : u"<null>"; }

// Walks to the node that owns the attribute, creating missing nodes on the way, and gets the final
// token back in last instead of making a node for it. The ASSERT macros here leave this helper
// alone; the calling test goes on.
void SetAttr(XMLNodeImpl* node, const char16_t* path, const char16_t* value) {
  PathToken last;
  XMLNodePtr owner = FindOrCreateNodeByPath(node, path, -1, &last, true, -1);
  ASSERT_TRUE(owner);
  PropValue* v = NodeGetAttr(owner, last, true, -1);
  ASSERT_NE(v, nullptr);
  PropValueSetText(*v, value);
}

// Keeps two cases apart: "<absent>" means the path leads to no value, while "<null>" from Text
// means a value exists but has no text.
std::u16string GetAttr(XMLNodeImpl* node, const char16_t* path) {
  PropValue* v = PropsGetValue(node, path);
  return v ? Text(PropValueGetText(*v)) : u"<absent>";
}

std::u16string PathOf(XMLNodeImpl* node) {
  BSTR path = nullptr;
  NodePathBuild(node, &path);
  std::u16string s = path ? std::u16string(path) : u"<none>";
  SysFreeString(path);
  return s;
}

struct TokenCase {
  const char16_t* path;
  std::vector<std::u16string> names;  // the node-name part of each token
  // Length of the whole token, index suffix included: "item(2)" has length 7 although its name
  // part has 4 characters.
  std::vector<int32_t> lengths;
  // The number read after the last "(", or 0 when no number stands there; one too large for 32
  // bits is held at INT32_MAX.
  std::vector<int32_t> indexes;
};

// Two colons separate tokens and a single one belongs to the name, so "x:y::z" gives "x:y" and
// "z". Adjacent or trailing separators give tokens of length 0 rather than being merged. The last
// "(" alone counts: "a(1)(2)" has the name "a(1)" and index 2, and "a(2)(x" has index 0 because
// "x" is no number.
TEST(PropsPath, SplitsTokensAndIndexSuffixes) {
  const TokenCase cases[] = {
      {u"preview.downscale", {u"preview.downscale"}, {17}, {0}},
      {u"a::b", {u"a", u"b"}, {1, 1}, {0, 0}},
      {u"a::", {u"a", u""}, {1, 0}, {0, 0}},
      {u"a::::b", {u"a", u"", u"b"}, {1, 0, 1}, {0, 0, 0}},
      {u"x:y::z", {u"x:y", u"z"}, {3, 1}, {0, 0}},
      {u"list::item(2)", {u"list", u"item"}, {4, 7}, {0, 2}},
      {u"item(-1)", {u"item"}, {8}, {-1}},
      {u"item(99999999999)", {u"item"}, {17}, {INT32_MAX}},
      {u"a(1)(2)", {u"a(1)"}, {7}, {2}},
      {u"a(b)", {u"a(b)"}, {4}, {0}},
      // The number after a "(" is read whatever follows it; only a suffix
      // that ends the token is cut from the name.
      {u"a(1)x", {u"a(1)x"}, {5}, {1}},
      {u"a(2", {u"a(2"}, {3}, {2}},
      {u"a(2)b", {u"a(2)b"}, {5}, {2}},
      {u"(5", {u"(5"}, {2}, {5}},
      {u"a(+3", {u"a(+3"}, {4}, {3}},
      {u"a(12x)", {u"a(12x)"}, {6}, {12}},
      {u"a(2)(x", {u"a(2)(x"}, {6}, {0}},
      {u"a(7::b(1", {u"a(7", u"b(1"}, {3, 3}, {7, 1}},
      {u"a(::b", {u"a(", u"b"}, {2, 1}, {0, 0}},
      {u"()", {u"()"}, {2}, {0}},
  };
  for (const auto& c : cases) {
    std::vector<PathToken> tokens;
    // Fatal, since the loop below uses the token position to index the expected vectors. The
    // message is the length of the path, as a char16_t string cannot be streamed into it.
    ASSERT_EQ(SplitPropsPath(c.path, &tokens), static_cast<int32_t>(c.names.size())) << Text(c.path).size();
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(std::u16string(tokens[i].start, static_cast<size_t>(tokens[i].NameLength())), c.names[i]);
      EXPECT_EQ(tokens[i].length, c.lengths[i]);
      EXPECT_EQ(tokens[i].index, c.indexes[i]);
    }
  }
  // Both start at values the call must not leave behind, so an output that was never written shows
  // up.
  int32_t length = -1;
  int32_t index = 7;
  const OLECHAR* path = u"ab::c";
  // The result points at the separator, not past it. In "ab::c" that is offset 2, so the next
  // token starts at offset 4.
  EXPECT_EQ(NextPathToken(path, &length, &index), path + 2);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(index, 0);
  // Null marks the last token, and the index output may be left out.
  EXPECT_EQ(NextPathToken(path + 4, &length, nullptr), nullptr);
  EXPECT_EQ(length, 1);
}

TEST(PropsPath, WalkerFindsAndCreates) {
  XMLNodePtr root = MakeNode(u"k-props");
  EXPECT_EQ(FindChildByPath(root, u"", false).get(), root.get());
  // A null path has nothing to walk, so the start node itself is the result.
  EXPECT_EQ(FindChildByPath(root, nullptr, false).get(), root.get());
  XMLNodePtr parentOnMiss;
  const OLECHAR* path = u"a";
  const OLECHAR* tokenStart = nullptr;
  // A miss reports how far the walk got: the last node reached and the start of the token that had
  // no match below it.
  EXPECT_FALSE(FindChildByPath(root, path, false, -1, &parentOnMiss, &tokenStart));
  EXPECT_EQ(parentOnMiss.get(), root.get());
  EXPECT_EQ(tokenStart, path);
  XMLNodePtr a = FindChildByPath(root, u"a", true);
  ASSERT_TRUE(a);
  EXPECT_EQ(NodeGetParent(a).get(), root.get());
  // Names are matched without regard to case, so "A" finds the node created as "a" and a second
  // one is not needed.
  EXPECT_EQ(FindChildByPath(root, u"A", false).get(), a.get());

  XMLNodePtr c = FindChildByPath(root, u"x::y::z", true);
  ASSERT_TRUE(c);
  // A built path leaves out the root's own name, which is why the root has no path at all.
  EXPECT_EQ(PathOf(c), u"x::y::z");
  EXPECT_EQ(PathOf(a), u"a");
  EXPECT_EQ(PathOf(root), u"<none>");
  EXPECT_EQ(Text(NodeNameText(NodeGetParent(NodeGetParent(c)), false)), u"x");
  // A stop node ends the path below it.
  XMLNodePtr x = FindChildByPath(root, u"x", false);
  BSTR rel = nullptr;
  NodePathBuild(c, &rel, x);
  EXPECT_EQ(Text(rel), u"y::z");
  SysFreeString(rel);
  // SysFreeString does not clear the variable; resetting it keeps a build that writes nothing from
  // being compared through a freed pointer.
  rel = nullptr;
  // The stop node can also be handed over as an IUnknown pointer in the fourth argument, with the
  // same result.
  NodePathBuild(c, &rel, nullptr, static_cast<IUnknown*>(x.get()));
  EXPECT_EQ(Text(rel), u"y::z");
  SysFreeString(rel);

  // Insert positions place created nodes.
  FindChildByPath(root, u"first", true, 0);
  EXPECT_EQ(Text(NodeNameText(NodeGetChildAt(root, 0), false)), u"first");
}

TEST(PropsPath, ValuesAreReadWithoutCreating) {
  XMLNodePtr root = MakeNode(u"k-props");
  EXPECT_EQ(PropsGetValue(root, u"a::b::w"), nullptr);
  // The failed read of a three-token path must not have left "a" or "b" behind.
  EXPECT_EQ(NodeGetChildCount(root), 0);
  EXPECT_EQ(PropsGetValue(root, u""), nullptr);
  SetAttr(root, u"a::b::w", u"5");
  XMLNodePtr owner;
  CoXMLNode* child = nullptr;
  // The value is an attribute, so owner receives the node "b" that holds it and child comes back
  // null.
  PropValue* v = PropsGetValue(root, u"a::b::w", &owner, &child);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Text(v->text), u"5");
  EXPECT_EQ(Text(NodeNameText(owner, false)), u"b");
  EXPECT_EQ(child, nullptr);
  EXPECT_TRUE(PropsRemoveAttr(root, u"a::b::w"));
  EXPECT_FALSE(PropsRemoveAttr(root, u"a::b::w"));
  // Works without the create flag because removing the last attribute of "b" left the node in
  // place. "q" does not exist, so the same call fails for it until creation is allowed.
  EXPECT_TRUE(PropsSetNodeText(root, u"a::b", u"t", false));
  EXPECT_FALSE(PropsSetNodeText(root, u"q", u"t", false));
  EXPECT_TRUE(PropsSetNodeText(root, u"q", u"t", true));
}

// Indexes count from 0 among the children that share a name, and a token without one means the
// first.
TEST(PropsPath, IndexesSelectSameNamedChildren) {
  XMLNodePtr root = MakeNode(u"k-props");
  // Adding makes a new final node even if one of that name exists, but reuses the nodes above it:
  // two calls give one "list" with two "item" children.
  XMLNodePtr first = AddChildByPath(root, u"list::item", nullptr, -1);
  XMLNodePtr second = AddChildByPath(root, u"list::item", u"x", -1);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  XMLNodePtr list = FindChildByPath(root, u"list", false);
  EXPECT_EQ(NodeGetChildCount(list), 2);
  // The index can come as an argument when the token carries none; 1 selects the second item just
  // as "item(1)" does.
  EXPECT_EQ(FindOrCreateNodeByPath(root, u"list::item", 1, nullptr, false, -1).get(), second.get());
  EXPECT_EQ(FindChildByPath(root, u"list::item", false).get(), first.get());
  EXPECT_EQ(FindChildByPath(root, u"list::item(1)", false).get(), second.get());
  EXPECT_EQ(FindChildByPath(root, u"list::item(0)", false).get(), first.get());
  // Indexes below 0 or beyond 32 bits find nothing, however often asked.
  for (const char16_t* path : {u"list::item(-1)", u"list::item(4294967295)", u"list::item(2)"}) {
    EXPECT_FALSE(FindChildByPath(root, path, false));
  }
  // A number that does not close the token still selects: three children
  // literally named "x(1" and "x(1)y", the second of each.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(AddChildNode(list, TokenOf(u"x(1"), nullptr, -1));
    ASSERT_TRUE(AddChildNode(list, TokenOf(u"x(1)y"), nullptr, -1));
  }
  for (const char16_t* name : {u"x(1", u"x(1)y"}) {
    // Narrows the name one character at a time, which is enough for these ASCII names.
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    const std::u16string path = std::u16string(u"list::") + name;
    XMLNodePtr selected = FindChildByPath(root, path.c_str(), false);
    ASSERT_TRUE(selected);
    // Found by position among the children: each name's second one.
    int32_t seen = 0;
    int32_t selectedAt = -1;
    for (int32_t at = 0; at < NodeGetChildCount(list); ++at) {
      XMLNodePtr c = NodeGetChildAt(list, at);
      // Children with other names do not advance seen, so selectedAt is a position within one name
      // and can be compared with the index in the path.
      if (NodeNameCopy(c, false) != name) continue;
      if (c.get() == selected.get()) selectedAt = seen;
      ++seen;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(selectedAt, 1);
  }
  // There is no child of this name, and the number in the token must not make the walker settle
  // for a similar one.
  EXPECT_FALSE(FindChildByPath(root, u"list::x(3", false));
  // Two items plus three of each literal name make 8. The removals below count on that number.
  ASSERT_EQ(NodeGetChildCount(list), 8);
  // Position 2 is removed six times because the later children move down after each removal; the
  // two items at 0 and 1 stay.
  for (int i = 0; i < 6; ++i) NodeRemoveChild(list, 2);
  // Writing through an index must reach the existing second item; the final count of 2 shows that
  // no third was made.
  SetAttr(root, u"list::item(1)::w", u"2");
  EXPECT_EQ(GetAttr(second, u"w"), u"2");
  EXPECT_EQ(GetAttr(root, u"list::item(1)::w"), u"2");
  EXPECT_EQ(NodeGetChildCount(list), 2);
}

TEST(PropsPath, RemovingNodesAndChildren) {
  XMLNodePtr root = MakeNode(u"k-props");
  FindChildByPath(root, u"a::b", true);
  EXPECT_FALSE(PropsRemoveNode(root, u""));
  EXPECT_FALSE(PropsRemoveNode(root, u"a::missing"));
  EXPECT_TRUE(PropsRemoveNode(root, u"a::b"));
  // Removing "b" leaves its parent, even though "a" is now empty.
  EXPECT_TRUE(FindChildByPath(root, u"a", false));
  EXPECT_FALSE(FindChildByPath(root, u"a::b", false));

  // Text runs that meet after a removal are joined at positions 2..count-2.
  XMLNodePtr n = MakeNode(u"n");
  NodeAppendText(n, u"0");
  AddChildNode(n, TokenOf(u"e1"), nullptr, -1);
  NodeAppendText(n, u"x");
  AddChildNode(n, TokenOf(u"e2"), nullptr, -1);
  NodeAppendText(n, u"y");
  AddChildNode(n, TokenOf(u"e3"), nullptr, -1);
  ASSERT_EQ(NodeGetChildCount(n), 6);
  // The children are "0", e1, "x", e2, "y", e3. Taking out e2 at position 3 makes "x" and "y"
  // neighbours, and they merge, so the count falls from 6 to 4 rather than to 5.
  EXPECT_TRUE(NodeRemoveChild(n, 3));
  EXPECT_EQ(NodeGetChildCount(n), 4);
  BSTR text = nullptr;
  // The last argument picks a text run by number: run 0 is "0" and run 1 is the joined "xy".
  ASSERT_TRUE(NodeGetText(n, &text, 1));
  EXPECT_EQ(Text(text), u"xy");
  SysFreeString(text);
  // With four children left, 4 is one past the last position and is refused.
  EXPECT_FALSE(NodeRemoveChild(n, 4));
}

TEST(PropsPath, RemoveAndKeepLists) {
  XMLNodePtr n = MakeNode(u"n");
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) SetAttr(n, name, u"1");
  const OLECHAR* const remove[] = {u"a", u"b", u"C", nullptr};
  const OLECHAR* const keep[] = {u"b", nullptr};
  // Both lists end with a null pointer instead of carrying a count, so the terminator must stay
  // when names are added. Of a, b, c and d, the names b and d remain.
  NodeRemoveAttributes(n, remove, keep);
  // The shared name stays; "C" finds "c" by its hash.
  ASSERT_EQ(n->m_attrs.Count(), 2);
  EXPECT_EQ(Text(n->m_attrs.NameAt(0)), u"b");
  // The keep list compares exactly: "B" does not protect "b".
  SetAttr(n, u"e", u"1");
  const OLECHAR* const removeE[] = {u"e", nullptr};
  const OLECHAR* const keepUpper[] = {u"E", nullptr};
  // "e" is removed although "E" is on the keep list, which takes the count from 3 back to 2.
  NodeRemoveAttributes(n, removeE, keepUpper);
  ASSERT_EQ(n->m_attrs.Count(), 2);
  const OLECHAR* const keepD[] = {u"d", nullptr};
  // Without a remove list, everything not on the keep list goes; without either list, as below,
  // all attributes go.
  NodeRemoveAttributes(n, nullptr, keepD);
  ASSERT_EQ(n->m_attrs.Count(), 1);
  EXPECT_EQ(Text(n->m_attrs.NameAt(0)), u"d");
  NodeRemoveAttributes(n);
  EXPECT_EQ(n->m_attrs.Count(), 0);
}

TEST(PropsPath, RenameRekeysInTheParent) {
  XMLNodePtr root = MakeNode(u"k-props");
  XMLNodePtr a = FindChildByPath(root, u"a", true);
  ASSERT_TRUE(NodeSetName(a, u"renamed"));
  EXPECT_FALSE(FindChildByPath(root, u"a", false));
  // The same node must be reachable under the new name at once, again without regard to case, and
  // no longer under the old one.
  EXPECT_EQ(FindChildByPath(root, u"RENAMED", false).get(), a.get());
  EXPECT_EQ(NodeGetParent(a).get(), root.get());
  EXPECT_FALSE(NodeSetName(a, nullptr));
}

TEST(PropsPath, ChildByAttributeValue) {
  XMLNodePtr root = MakeNode(u"devices");
  // A text child takes up position 0, so d1 is at 1 and d2 at 2: the reported position counts all
  // children, not just elements.
  NodeAppendText(root, u"text first");
  SetAttr(root, u"d1::name", u"Other");
  SetAttr(root, u"d2::name", u"Main");
  int32_t position = 0;
  XMLNodePtr found = FindChildByAttrValue(root, u"name", u"MAIN", &position, false);
  ASSERT_TRUE(found);
  EXPECT_EQ(Text(NodeNameText(found, false)), u"d2");
  EXPECT_EQ(position, 2);
  // The last argument asks for an exact comparison, so "MAIN" no longer matches "Main". A miss
  // sets the position to -1 instead of leaving the 2 from before.
  EXPECT_FALSE(FindChildByAttrValue(root, u"name", u"MAIN", &position, true));
  EXPECT_EQ(position, -1);
  EXPECT_TRUE(FindChildByAttrValue(root, u"name", u"Main", nullptr, true));
}

TEST(PropsPath, AttributeFullNames) {
  XMLNodePtr root = MakeNode(u"k-props");
  SetAttr(root, u"w", u"1");
  SetAttr(root, u"a::w", u"2");
  BSTR full = nullptr;
  // The call returns the attribute's own name and builds the full path in the output. On the root
  // the two are equal; on "a" the output becomes "a::w".
  EXPECT_EQ(Text(AttrFullNameByIndex(root, 0, &full)), u"w");
  EXPECT_EQ(Text(full), u"w");
  SysFreeString(full);
  XMLNodePtr a = FindChildByPath(root, u"a", false);
  full = nullptr;
  AttrFullNameByIndex(a, 0, &full);
  EXPECT_EQ(Text(full), u"a::w");
  SysFreeString(full);
  // "a" has a single attribute, so index 1 is past the end and gives null.
  EXPECT_EQ(AttrFullNameByIndex(a, 1, &full), nullptr);
}

// Creators racing for one missing path make it once.
// The walkers make no node below the nesting limit (a root is level 1, so
// kMaxNodeNesting levels in all), counted from the root of the start's
// tree; a walk refused makes nothing. The deepest tree they make is one the
// XML writer writes and the reader reads back.
TEST(PropsPath, WalksMakeNothingBeyondTheNestingLimit) {
  // For kNode and kAddChild every token needs a node. For kAttribute the last token names the
  // attribute, so a path may have one token more before it is refused.
  enum Kind { kNode, kAttribute, kAddChild };
  auto path = [](int tokens) {
    std::u16string p;
    for (int i = 0; i < tokens; ++i) p += i ? u"::n" : u"n";
    return p;
  };
  // A start 100 levels down is itself level 101, which leaves kMaxNodeNesting - 101 nodes to make.
  // The rows with depth 255 expect their start to be the deepest node allowed, so they hold only
  // while kMaxNodeNesting is 256.
  const struct {
    int startDepth;  // levels of the start below its root
    Kind kind;
    int tokens;
    bool made;
  } rows[] = {
      {0, kNode, kMaxNodeNesting - 1, true},
      {0, kNode, kMaxNodeNesting, false},
      {0, kAttribute, kMaxNodeNesting, true},
      {0, kAttribute, kMaxNodeNesting + 1, false},
      {0, kAddChild, kMaxNodeNesting - 1, true},
      {0, kAddChild, kMaxNodeNesting, false},
      {100, kNode, kMaxNodeNesting - 101, true},
      {100, kNode, kMaxNodeNesting - 100, false},
      {100, kAttribute, kMaxNodeNesting - 100, true},
      {100, kAttribute, kMaxNodeNesting - 99, false},
      {255, kNode, 1, false},
      {255, kAttribute, 1, true},
      {0, kNode, 1000000, false},
      {0, kAttribute, 1000000, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.startDepth << " " << row.kind << " " << row.tokens);
    XMLNodePtr root = MakeNode(u"k-props");
    XMLNodePtr start = row.startDepth ? FindChildByPath(root, path(row.startDepth).c_str(), true) : root;
    ASSERT_TRUE(start);
    // Taken after the start has been built, so the difference below counts just the nodes made by
    // the walk under test.
    const int32_t live = NodeTestLiveCount();
    const std::u16string p = path(row.tokens);
    bool made = false;
    if (row.kind == kNode) {
      made = bool(FindChildByPath(start, p.c_str(), true));
    } else if (row.kind == kAttribute) {
      made = PropsSetString(start, p.c_str(), u"1", true, false, -1);
    } else {
      made = bool(AddChildByPath(start, p.c_str(), nullptr, -1));
    }
    EXPECT_EQ(made, row.made);
    const int32_t added = row.tokens - (row.kind == kAttribute ? 1 : 0);
    // A refused walk must leave the count unchanged: no partly built chain may remain.
    EXPECT_EQ(NodeTestLiveCount() - live, made ? added : 0);
    if (!made) continue;
    BSTR xml = nullptr;
    ASSERT_EQ(NodeToXmlText(root, &xml), S_OK);
    // The reader gets a fresh root of the same name, so success depends on the text alone.
    XMLNodePtr again = MakeNode(u"k-props");
    EXPECT_EQ(ParseXmlText(again, xml), S_OK);
    SysFreeString(xml);
  }
}

TEST(PropsPathThreaded, ConcurrentCreatorsMakeOneNode) {
  // How the threads interleave differs from run to run, so the race is repeated with a new root
  // each time.
  for (int round = 0; round < 50; ++round) {
    XMLNodePtr root = MakeNode(u"k-props");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] { EXPECT_TRUE(FindChildByPath(root, u"stat::video::frames", true)); });
    }
    // The threads hold root by reference and must end before it is read below or destroyed at the
    // end of the round.
    for (auto& t : threads) t.join();
    EXPECT_EQ(NodeGetChildCount(root), 1);
    EXPECT_EQ(NodeGetChildCount(FindChildByPath(root, u"stat", false)), 1);
  }
}

TEST(PropsStore, RootAndNodes) {
  PropsStore store;
  EXPECT_EQ(Text(NodeNameText(store.m_root, false)), u"k-props");
  EXPECT_EQ(PropsNodeGet(&store).get(), store.m_root.get());
  // PropsFindNode looks without creating, while PropsNodeGet makes the missing node; that is why
  // the order of these calls matters.
  EXPECT_FALSE(PropsFindNode(&store, u"stat"));
  XMLNodePtr stat = PropsNodeGet(&store, u"stat");
  ASSERT_TRUE(stat);
  EXPECT_EQ(PropsFindNode(&store, u"stat").get(), stat.get());

  PropNameSet& names = store.m_names;
  // Returns 1 for a new name and 0 for one already held, where a difference in case does not make
  // a name new.
  EXPECT_EQ(names.NodeAddAttrName(u"rate_control", 1), 1);
  EXPECT_EQ(names.NodeAddAttrName(u"RATE_CONTROL", 0), 0);
  SetAttr(store.m_root, u"rate_control", u"1");
  SetAttr(store.m_root, u"volume", u"1");
  // Returns how many names were new: rate_control is known already, so volume is the one added.
  EXPECT_EQ(names.NodeAddAttrNames(store.m_root->m_attrs, 0), 1);
  ASSERT_EQ(names.Count(), 2);
  // The flag is the one given at the first add; the repeated adds with 0 did not overwrite it.
  EXPECT_EQ(names.FlagAt(0), 1);
  EXPECT_EQ(names.FlagAt(1), 0);
  EXPECT_EQ(names.IndexOf(u"Volume"), 1);
}

}  // namespace
