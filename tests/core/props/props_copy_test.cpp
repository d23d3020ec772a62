/*
 * Copies trees between property nodes and checks what arrives, what stays and what is counted.
 * CopyNodeContent carries attributes, text and children down the tree and returns the number of
 * elements copied below the root; CopyNodeAttributes returns the number of attributes set and
 * descends into children chosen by its last list. A mode decides how values already in the target
 * are treated, name lists are arrays ended by a null pointer, and -1 reports a refused copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/props/props_copy.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::AppendChain;
using props_test::Get;
using props_test::MakeNode;
using props_test::Names;

TEST(PropsCopy, ContentReplacesChildrenAndMergesAttributes) {
  XMLNodePtr a = MakeNode(u"a");
  PropsSetString(a, u"x", u"ax");
  PropsSetInt(a, u"n", 5);
  PropsSetString(a, u"kid::k", u"1");
  PropsSetString(a, u"kid::deep::d", u"2");
  NodeAppendText(a, u"text");
  PropsSetString(a, u"attributes_info::x", u"declared");
  PropsSetString(a, u"kid::attributes_info::k", u"declared");

  XMLNodePtr b = MakeNode(u"b");
  PropsSetString(b, u"x", u"bx");
  PropsSetString(b, u"only_b", u"1");
  PropsSetString(b, u"old::o", u"1");

  // The skip list holds at each level, so the declarations under "kid" are left out as well as
  // those directly under "a".
  const OLECHAR* const skip[] = {u"attributes_info", nullptr};
  // The result counts "kid" and "kid::deep"; the text node and the skipped children add nothing.
  // The true argument also renames the target to "a".
  EXPECT_EQ(CopyNodeContent(a, b, true, eCopyMode_Replace, skip), 2);
  EXPECT_EQ(std::u16string(NodeNameText(b, false)), u"a");
  EXPECT_EQ(Names(b), u"x,n");
  EXPECT_EQ(Get(b, u"x"), u"ax");
  EXPECT_FALSE(FindChildByPath(b, u"old", false));
  EXPECT_FALSE(FindChildByPath(b, u"attributes_info", false));
  EXPECT_FALSE(FindChildByPath(b, u"kid::attributes_info", false));
  EXPECT_EQ(Get(b, u"kid::deep::d"), u"2");
  BSTR text = nullptr;
  ASSERT_TRUE(NodeGetText(b, &text));
  EXPECT_EQ(std::u16string(text), u"text");
  SysFreeString(text);
  // The typed value arrives as its printed text, untyped.
  PropsReadValue(b, u"n", [](PropValue& v) {
    EXPECT_EQ(v.tag, 0);
    EXPECT_EQ(std::u16string(v.text), u"5");
  });
}

TEST(PropsCopy, ModesDecideExistingValues) {
  struct Case {
    int32_t mode;
    const char16_t* x;
    const char16_t* names;
  };
  // The target starts with x and only_b. AddMissing leaves x at "bx" and Overwrite sets "ax"; both
  // keep only_b and append n, while Replace drops only_b.
  const Case cases[] = {
      {eCopyMode_AddMissing, u"bx", u"x,only_b,n"},
      {eCopyMode_Overwrite, u"ax", u"x,only_b,n"},
      {eCopyMode_Replace, u"ax", u"x,n"},
  };
  for (const auto& c : cases) {
    XMLNodePtr a = MakeNode(u"a");
    PropsSetString(a, u"x", u"ax");
    PropsSetString(a, u"n", u"1");
    XMLNodePtr b = MakeNode(u"b");
    PropsSetString(b, u"x", u"bx");
    PropsSetString(b, u"only_b", u"1");
    CopyNodeContent(a, b, false, c.mode);
    EXPECT_EQ(Get(b, u"x"), c.x) << c.mode;
    EXPECT_EQ(Names(b), c.names) << c.mode;
    EXPECT_EQ(std::u16string(NodeNameText(b, false)), u"b");
  }
}

TEST(PropsCopy, IncludeAndExcludeLists) {
  XMLNodePtr a = MakeNode(u"a");
  for (const char16_t* name : {u"x", u"y", u"z"}) PropsSetString(a, name, u"1");
  const OLECHAR* const include[] = {u"x", nullptr};
  const OLECHAR* const exclude[] = {u"y", nullptr};
  XMLNodePtr both = MakeNode(u"t");
  // With both lists given, the include list does not narrow the copy: z is in neither and still
  // arrives, and just y is held back.
  EXPECT_EQ(CopyNodeAttributes(a, both, eCopyMode_Overwrite, include, exclude), 2);
  EXPECT_EQ(Names(both), u"x,z");
  XMLNodePtr onlyInclude = MakeNode(u"t");
  EXPECT_EQ(CopyNodeAttributes(a, onlyInclude, eCopyMode_Overwrite, include), 1);
  EXPECT_EQ(Names(onlyInclude), u"x");
  XMLNodePtr onlyExclude = MakeNode(u"t");
  EXPECT_EQ(CopyNodeAttributes(a, onlyExclude, eCopyMode_Overwrite, nullptr, exclude), 2);
  EXPECT_EQ(Names(onlyExclude), u"x,z");
}

TEST(PropsCopy, ChildListMergesChildren) {
  XMLNodePtr a = MakeNode(u"a");
  PropsSetString(a, u"video::w", u"1");
  PropsSetString(a, u"audio::c", u"2");
  XMLNodePtr b = MakeNode(u"b");
  PropsSetString(b, u"video::h", u"3");
  const OLECHAR* const videoOnly[] = {u"VIDEO", nullptr};
  // The listed name matches without regard to ASCII case, and the child is merged: h stays and w
  // is added, one attribute.
  EXPECT_EQ(CopyNodeAttributes(a, b, eCopyMode_AddMissing, nullptr, nullptr, videoOnly), 1);
  EXPECT_EQ(Names(FindChildByPath(b, u"video", false)), u"h,w");
  EXPECT_FALSE(FindChildByPath(b, u"audio", false));
  // A list with no names does not limit the children, so audio is copied too. "video::w" is
  // already present, which leaves audio's c as the one attribute counted.
  const OLECHAR* const all[] = {nullptr};
  EXPECT_EQ(CopyNodeAttributes(a, b, eCopyMode_AddMissing, nullptr, nullptr, all), 1);
  EXPECT_EQ(Get(b, u"audio::c"), u"2");
}

TEST(PropsCopy, RefusesItselfTextAndTooDeepTrees) {
  XMLNodePtr a = MakeNode(u"a");
  PropsSetString(a, u"x", u"1");
  EXPECT_EQ(CopyNodeContent(a, a, true, eCopyMode_Replace), -1);
  EXPECT_EQ(CopyNodeAttributes(a, a, eCopyMode_Replace), -1);
  EXPECT_EQ(CopyNodeAttributes(a, nullptr, eCopyMode_Replace), -1);
  // Replace drops target attributes, and in a self-copy the target is the source, so the refusal
  // has to come before any change; x is still here.
  EXPECT_EQ(Names(a), u"x");
  XMLNodePtr text;
  ASSERT_EQ(CreateTextNode(&text, u"t", nullptr), S_OK);
  EXPECT_EQ(CopyNodeContent(text, a, true, eCopyMode_Replace), -1);

  XMLNodePtr deep = MakeNode(u"deep");
  AppendChain(deep, u"n", kMaxNodeNesting + 1);
  XMLNodePtr copy = MakeNode(u"copy");
  EXPECT_EQ(CopyNodeContent(deep, copy, true, eCopyMode_Replace), -1);
  std::u16string path;
  // 254 prefixes and the last name give 255 nested nodes, a depth that is still accepted; the
  // result counts them without the root.
  for (int i = 0; i < kMaxNodeNesting - 2; ++i) path += u"n::";
  path += u"n";  // 255 levels below the root: 256 in all
  XMLNodePtr shallow = MakeNode(u"shallow");
  ASSERT_TRUE(FindChildByPath(shallow, path.c_str(), true));
  EXPECT_EQ(CopyNodeContent(shallow, copy, true, eCopyMode_Replace), kMaxNodeNesting - 1);
}

}  // namespace
