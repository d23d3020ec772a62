/*
 * Exercises the typed getters, setters and steppers on values reached by path, and the tie between
 * a value's typed form and its text. Reading a value as another type converts the stored record in
 * place, and a typed write leaves the text to be printed when next asked for. GetText therefore
 * looks at a value as a reader would, while TagOf and PropsReadValue look at the record itself.
 * The last test has readers convert one record while a writer sets it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::MakeNode;

// The "absent:" prefix keeps a returned default apart from a stored value, and "<null>" keeps a
// null text apart from an empty one.
std::u16string GetText(XMLNodeImpl* node, const char16_t* path) {
  BSTR text = nullptr;
  bool found = false;
  PropsGetText(node, &text, path, u"<default>", &found);
  std::u16string s = text ? std::u16string(text) : u"<null>";
  SysFreeString(text);
  return found ? s : u"absent:" + s;
}

// Looks at the record without asking for a conversion. The tag stays -1 when there is no value,
// since the callback then doesn't run.
int32_t TagOf(XMLNodeImpl* node, const char16_t* path) {
  int32_t tag = -1;
  PropsReadValue(node, path, [&](PropValue& v) { tag = v.tag; });
  return tag;
}

TEST(PropsTyped, GettersGiveDefaultsAndConvert) {
  XMLNodePtr root = MakeNode(u"k-props");
  bool found = true;
  EXPECT_EQ(PropsGetInt(root, u"a::n", 42, &found), 42);
  EXPECT_FALSE(found);
  EXPECT_EQ(GetText(root, u"a::n"), u"absent:<default>");
  ASSERT_TRUE(PropsSetString(root, u"a::n", u"0x20"));
  EXPECT_EQ(PropsGetInt(root, u"a::n", 42, &found), 32);
  EXPECT_TRUE(found);
  EXPECT_EQ(TagOf(root, u"a::n"), 2);
  // Conversions go through the text, which still reads "0x20".
  EXPECT_EQ(PropsGetDouble(root, u"a::n"), 0.0);
  // Reading as a double has changed the stored tag from 2 to 7: a getter writes to the record.
  EXPECT_EQ(TagOf(root, u"a::n"), 7);
  ASSERT_TRUE(PropsSetInt(root, u"i", 7));
  EXPECT_EQ(PropsGetDouble(root, u"i"), 7.0);
  // The text "7" made for the conversion is still current, so it isn't printed anew as "7.0".
  EXPECT_EQ(GetText(root, u"i"), u"7");
  ASSERT_TRUE(PropsSetString(root, u"on", u"YES"));
  EXPECT_TRUE(PropsGetBool(root, u"on"));
  EXPECT_EQ(std::u16string(PropsGetTextRef(root, u"on")), u"YES");
  EXPECT_EQ(PropsGetTextRef(root, u"missing", u"d"), std::u16string(u"d"));
  // Starts as a non-null pointer to prove that the getter itself writes null when there is neither
  // a value nor a default.
  BSTR none = reinterpret_cast<BSTR>(1);
  PropsGetText(root, &none, u"missing");
  EXPECT_EQ(none, nullptr);
}

// Matching ignores case, so "on" finds "On" at index 1, and the list ends at its null entry. An
// unknown text and a missing value get the same answer: -1, or the caller's own fallback from
// PropsGetOptionIndex.
TEST(PropsTyped, ChoicesAndOptions) {
  XMLNodePtr root = MakeNode(u"k-props");
  const OLECHAR* const choices[] = {u"Off", u"On", nullptr};
  PropsSetString(root, u"mode", u"on");
  PropsSetString(root, u"other", u"yes");
  EXPECT_EQ(PropsGetChoiceIndex(root, u"mode", choices), 1);
  EXPECT_EQ(PropsGetChoiceIndex(root, u"other", choices), -1);
  EXPECT_EQ(PropsGetChoiceIndex(root, u"missing", choices), -1);
  EXPECT_EQ(PropsGetOptionIndex(root, u"mode", choices, 7), 1);
  EXPECT_EQ(PropsGetOptionIndex(root, u"other", choices, 7), 7);
  EXPECT_EQ(PropsGetOptionIndex(root, u"missing", choices, 7), 7);
}

TEST(PropsTyped, Steppers) {
  XMLNodePtr root = MakeNode(u"k-props");
  PropsSetInt(root, u"c", 3);
  // The last argument is a modulus applied after the step: (3 + 1) % 4 = 0, which is both stored
  // and returned.
  EXPECT_EQ(PropsStepInt(root, u"c", 1, true, 4), 0);
  EXPECT_EQ(PropsGetInt(root, u"c"), 0);
  // Without leave to create, a missing counter answers -1 and stays missing. A counter can also
  // really hold -1, as "neg" does.
  EXPECT_EQ(PropsStepInt(root, u"missing", 1, false), -1);
  EXPECT_EQ(TagOf(root, u"missing"), -1);
  // A created counter counts from 0, so the first step of 5 gives 5.
  EXPECT_EQ(PropsStepInt(root, u"made", 5, true), 5);
  EXPECT_EQ(PropsGetInt(root, u"made"), 5);
  PropsSetInt(root, u"neg", -1);
  EXPECT_EQ(PropsStepInt(root, u"neg", -3, true, 3), -1);  // -4 % 3
  // A counter in a missing node is not created.
  EXPECT_EQ(PropsStepInt(root, u"stat::frames", 1, true), -1);
  EXPECT_FALSE(FindChildByPath(root, u"stat", false));
  PropsSetInt(root, u"max", INT32_MAX);
  // The step wraps round at the top of the 32-bit range.
  EXPECT_EQ(PropsStepInt(root, u"max", 1, true), INT32_MIN);
  EXPECT_EQ(PropsStepInt64(root, u"big", int64_t{1} << 40, true), int64_t{1} << 40);
  EXPECT_EQ(PropsStepDouble(root, u"d", 0.5, true), 0.5);
  // 0.5 and 0.25 are exact in binary, so comparing for equality holds.
  EXPECT_EQ(PropsStepDouble(root, u"d", 0.25, true), 0.75);
  EXPECT_EQ(PropsStepDouble(root, u"none", 1.0, false), -1.0);
}

TEST(PropsTyped, SettersKeepReplaceCreateAndPlace) {
  XMLNodePtr root = MakeNode(u"k-props");
  ASSERT_TRUE(PropsSetInt(root, u"x", 1));
  // The fifth argument keeps an existing value: the call answers false and x stays 1.
  EXPECT_FALSE(PropsSetInt(root, u"x", 2, true, true));
  EXPECT_EQ(PropsGetInt(root, u"x"), 1);
  EXPECT_TRUE(PropsSetInt(root, u"x", 2, true, false));
  EXPECT_EQ(PropsGetInt(root, u"x"), 2);

  FindChildByPath(root, u"a", true);
  // The fourth argument false forbids making the missing node b, so nothing is set.
  EXPECT_FALSE(PropsSetInt(root, u"a::b::x", 1, false));
  EXPECT_FALSE(FindChildByPath(root, u"a::b", false));
  EXPECT_TRUE(PropsSetInt(root, u"a::b::x", 1, true));
  EXPECT_EQ(PropsGetInt(root, u"a::b::x"), 1);

  // The sixth argument is the position of a new attribute. Root holds just x here, so 5 is out of
  // range and refused, while 0 goes in front of x.
  EXPECT_FALSE(PropsSetInt(root, u"late", 1, true, false, 5));
  EXPECT_TRUE(PropsSetInt(root, u"first", 1, true, false, 0));
  EXPECT_EQ(std::u16string(root->m_attrs.NameAt(0)), u"first");

  // A typed value over a text leaves the old text stale until printed.
  PropsSetString(root, u"s", u"7");
  PropsSetInt(root, u"s", 9);
  PropsReadValue(root, u"s", [](PropValue& v) {
    EXPECT_EQ(std::u16string(v.text), u"7");
    EXPECT_FALSE(v.textCurrent);
  });
  EXPECT_EQ(GetText(root, u"s"), u"9");

  const GUID g = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  PropsSetGuid(root, u"g", g);
  EXPECT_EQ(GetText(root, u"g"), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  PropsSetStringA(root, u"u", "caf\xC3\xA9");
  EXPECT_EQ(GetText(root, u"u"), u"caf\u00E9");
  // An empty multi-byte text is a value: read back as an empty text, not null.
  EXPECT_TRUE(PropsSetStringA(root, u"empty", ""));
  EXPECT_EQ(GetText(root, u"empty"), u"");
  PropsSetBool(root, u"b", true);
  EXPECT_EQ(GetText(root, u"b"), u"true");
  PropsSetInt64(root, u"i64", -5);
  PropsSetDouble(root, u"dbl", 2.0);
  EXPECT_EQ(GetText(root, u"i64") + u"," + GetText(root, u"dbl"), u"-5,2.0");
}

TEST(PropsTyped, BoolValueIsStoredDirectly) {
  XMLNodePtr root = MakeNode(u"k-props");
  // Here the fifth argument means the opposite of PropsSetInt's: the value must already exist. The
  // absent flag is refused, and the same arguments succeed below once it is there.
  EXPECT_FALSE(PropsSetBoolValue(root, u"flag", true, true, true));
  EXPECT_TRUE(PropsSetBoolValue(root, u"flag", true));
  EXPECT_EQ(TagOf(root, u"flag"), 1);
  EXPECT_EQ(GetText(root, u"flag"), u"true");
  EXPECT_TRUE(PropsSetBoolValue(root, u"flag", false, true, true));
  EXPECT_EQ(GetText(root, u"flag"), u"false");
}

TEST(PropsTyped, ValueAttributeKeyRenamesTheNode) {
  XMLNodePtr parent = MakeNode(u"list");
  XMLNodePtr node = MakeNode(u"item", u"name");
  // The node is linked by hand in both directions, and the parent's child list is changed under
  // its write lock.
  node->m_pParent = parent;
  {
    RWLockGuard guard(&parent->m_childLock, true);
    parent->m_children.NodeChildAppend(u"item", node);
  }
  EXPECT_TRUE(PropsSetString(node, u"name", u"first"));
  EXPECT_EQ(std::u16string(NodeNameText(node, false)), u"first");
  EXPECT_EQ(std::u16string(NodeNameText(node, true)), u"item");
  // No attribute record is made: the value lives in the node's name, and reading "name" gives that
  // name back.
  EXPECT_EQ(node->m_attrs.Count(), 0);
  EXPECT_EQ(GetText(node, u"name"), u"first");
  // The parent listed the child as "item", so the rename must also reach the parent's list.
  EXPECT_EQ(FindChildByPath(parent, u"first", false).get(), node.get());
}

// Readers and a writer on one record: every conversion and copy happens
// under the node's lock, so no text is freed twice (the sanitizer runs).
TEST(PropsTypedThreaded, ConcurrentReadersConvertOneRecordSafely) {
  XMLNodePtr root = MakeNode(u"k-props");
  // Set before the threads start, so that readers always find a value. It also makes the node
  // "shared", which PropsStepInt would not create for "count".
  PropsSetInt(root, u"shared::value", 1);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      while (!stop.load()) {
        // Odd threads ask for text and even ones for a double, so the record keeps changing form
        // while the writer puts integers in it.
        if (t % 2) {
          BSTR text = nullptr;
          PropsGetText(root, &text, u"shared::value");
          EXPECT_NE(text, nullptr);
          SysFreeString(text);
        } else {
          // The writer stores 1 to 2000, so no read may fall below 1.
          EXPECT_GE(PropsGetDouble(root, u"shared::value"), 1.0);
        }
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 2000; ++i) {
      PropsSetInt(root, u"shared::value", i + 1);
      PropsStepInt(root, u"shared::count", 1, true);
    }
    // Set after the last write; the readers loop until they see it, and the joins wait for them.
    stop = true;
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(PropsGetInt(root, u"shared::count"), 2000);
}

}  // namespace
