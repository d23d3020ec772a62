// Many threads on one property store: sets by path and by name=value list,
// reads of values and of the whole tree as XML, renames, and XML applied to
// a node, as the objects' property methods and hosts holding node interfaces
// do them; hosts also walk up from deep nodes while other threads clear or
// replace the branches above them, so parents go while children ask for
// them. Each thread does a fixed number of rounds; the verdict is what the
// tree holds afterwards. Under ThreadSanitizer (CI runs *Threaded suites
// there) no data race and no lock-order inversion may be reported.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/props/node_interfaces.h"
#include "core/props/props_path.h"
#include "core/props/props_store.h"
#include "core/props/props_text.h"
#include "core/props/props_typed.h"
#include "core/props/props_xml.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::Get;
using props_test::MakeNode;
using props_test::Take;

constexpr int kThreads = 8;
constexpr int kRounds = 300;
constexpr int kKinds = 8;

// What hosts clear and set again through the node interfaces, and the deep
// nodes walked up from. The attributes and the children before "b" give a
// node that is going some work to do before it lets its last child go.
std::u16string BranchText() {
  std::u16string a = u"<a";
  for (char16_t c = u'a'; c <= u'z'; ++c) a += std::u16string(u" ") + c + u"='" + c + c + c + u"'";
  a += u">";
  for (int i = 0; i < 16; ++i) a += u"<x/>";
  return u"<branch n='1'>" + a + u"<d/><b k='2'><c/></b></a></branch>";
}
const std::u16string kBranch = BranchText();
const char16_t* const kBranchXml = kBranch.c_str();
const char16_t* const kDeepPaths[] = {u"branch::a::b::c", u"branch::a::d", u"shared::list::x", u"shared::list::y"};

// What the XML setters apply to "shared": each has element children, so
// that applying it adds children to the target while the parsed copy is
// read.
const char16_t* const kSharedXml[] = {
    u"<shared a='1'><item k='1'/><item k='2'>text &amp; more</item><list><x/><y z='0'/></list></shared>",
    u"<shared b='2' c='it&apos;s'><other>\r\n\t<item k='3'/>\r\n</other><item k='4'/></shared>",
    u"<shared d='3'>lead<item k='5'/>tail</shared>",
};

IKNode* AsNode(CoXMLNode* node) { return static_cast<IKNode*>(node); }
IKAttributes* AsAttributes(CoXMLNode* node) { return static_cast<IKAttributes*>(node); }

// The node only thread t writes, and a path of an attribute of it.
std::u16string OwnName(int t) { return u"own" + std::u16string(1, static_cast<char16_t>(u'0' + t)); }
std::u16string OwnPath(int t, const char16_t* attribute) { return OwnName(t) + u"::" + attribute; }

std::u16string Number(int n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

std::u16string XmlOf(XMLNodeImpl* node) {
  BSTR text = nullptr;
  EXPECT_EQ(NodeToXmlText(node, &text), S_OK);
  return Take(text);
}

struct Tally {
  int unexpected = 0;  // answers no interleaving allows
  int applied = 0;     // XML texts applied to "shared"
};

// One thread's rounds; the kind of each follows from the thread's number
// and the round.
void Work(PropsStore& store, int t, Tally& tally) {
  int& unexpected = tally.unexpected;
  const XMLNodePtr root = store.m_root;
  for (int i = 0; i < kRounds; ++i) {
    switch ((t + i) % kKinds) {
      case 0: {  // a property set by path, as PropsSet with a name does
        RWLockGuard guard(&store.m_lock, true);
        if (!PropsSetString(root, OwnPath(t, u"count").c_str(), Number(i).c_str())) ++unexpected;
        break;
      }
      case 1: {  // a name=value list applied to the root
        RWLockGuard guard(&store.m_lock, true);
        const std::u16string list =
            OwnPath(t, u"count") + u"=" + Number(i) + u" " + OwnPath(t, u"list") + u"='v " + Number(i) + u"'";
        if (ApplyPropsSet(root, nullptr, list.c_str(), 1, true) != S_OK) ++unexpected;
        break;
      }
      case 2: {  // XML applied to a node by name; refused while it is renamed
        RWLockGuard guard(&store.m_lock, true);
        const HRESULT hr = ApplyPropsSet(root, u"shared", kSharedXml[(t + i) % 3], 0, true);
        if (hr == S_OK) ++tally.applied;
        if (hr != S_OK && hr != E_INVALIDARG) ++unexpected;
        break;
      }
      case 3: {  // the whole tree as XML and a value, as PropsGet does
        RWLockGuard guard(&store.m_lock, false);
        BSTR xml = nullptr;
        if (NodeToXmlText(root, &xml) != S_OK || !xml) ++unexpected;
        // What was written reads back.
        XMLNodePtr copy = MakeNode(u"copy");
        if (ParseXmlText(copy, xml) != S_OK) ++unexpected;
        SysFreeString(xml);
        BSTR text = nullptr;
        PropsGetText(root, &text, u"shared::a", nullptr, nullptr);
        SysFreeString(text);
        break;
      }
      case 4: {  // a host renames nodes through their interfaces, no store lock
        XMLNodePtr shared = FindChildByPath(root, u"shared", false);
        if (shared && AsNode(shared)->NodeNameSet(i % 2 ? u"shared" : u"Shared") != S_OK) ++unexpected;
        if (XMLNodePtr item = FindChildByPath(root, u"shared::item", false)) {
          if (AsNode(item)->NodeNameSet(i % 2 ? u"item" : u"ITEM") != S_OK) ++unexpected;
        }
        BSTR name = nullptr;
        if (shared) AsNode(shared)->NodeNameGet(&name);
        SysFreeString(name);
        break;
      }
      case 6: {  // a host walks up from deep nodes to the root, no store lock
        for (const char16_t* path : kDeepPaths) {
          XMLNodePtr deep = FindChildByPath(root, path, false);
          if (!deep) continue;
          // Its parent asked for again and again while it may be going.
          for (int again = 0; again < 8; ++again) {
            ComPtr<IKNode> parent;
            if (FAILED(AsNode(deep)->NodeParentGet(parent.Put()))) ++unexpected;
          }
          ComPtr<IKNode> node(AsNode(deep));
          // A node is at most three below the root; a detached one stops early.
          for (int up = 0; node && up < 4; ++up) {
            ComPtr<IKNode> parent;
            const HRESULT hr = node->NodeParentGet(parent.Put());
            if (hr != S_OK && hr != S_FALSE) ++unexpected;
            if ((hr == S_OK) != static_cast<bool>(parent)) ++unexpected;
            node = parent;
          }
        }
        break;
      }
      case 7: {  // a host clears the branch and sets it again; a store copy sets it too
        XMLNodePtr branch = FindChildByPath(root, u"branch", false);
        if (!branch) {
          ++unexpected;
          break;
        }
        switch (i % 3) {
          case 0:
            if (AsNode(branch)->NodeClear(FALSE) != S_OK) ++unexpected;
            break;
          case 1:
            if (AsNode(branch)->NodeXmlSet(kBranchXml, FALSE) != S_OK) ++unexpected;
            break;
          default: {
            RWLockGuard guard(&store.m_lock, true);
            if (ApplyPropsSet(root, u"branch", kBranchXml, 0, true) != S_OK) ++unexpected;
            break;
          }
        }
        break;
      }
      default: {  // a host sets and reads through node interfaces, no store lock
        XMLNodePtr own = FindChildByPath(root, OwnName(t).c_str(), false);
        if (!own || AsAttributes(own)->AttributesSet(u"host", Number(i).c_str()) != S_OK) ++unexpected;
        BSTR xml = nullptr;
        if (XMLNodePtr shared = FindChildByPath(root, u"shared", false)) AsNode(shared)->NodeXmlGet(&xml);
        SysFreeString(xml);
        BSTR path = nullptr;
        if (XMLNodePtr item = FindChildByPath(root, u"shared::item", false)) AsNode(item)->NodePathGet(&path, nullptr);
        SysFreeString(path);
        break;
      }
    }
  }
}

TEST(PropsStoreThreaded, SetGetRenameAndXmlOnOneTree) {
  PropsStore store;
  ASSERT_TRUE(FindChildByPath(store.m_root, u"shared", true));
  for (int t = 0; t < kThreads; ++t) ASSERT_TRUE(FindChildByPath(store.m_root, OwnName(t).c_str(), true));
  XMLNodePtr branch = FindChildByPath(store.m_root, u"branch", true);
  ASSERT_TRUE(branch);
  ASSERT_EQ(AsNode(branch)->NodeXmlSet(kBranchXml, FALSE), S_OK);
  std::vector<Tally> tallies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { Work(store, t, tallies[t]); });
  for (auto& thread : threads) thread.join();
  int applied = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(tallies[t].unexpected, 0) << "thread " << t;
    applied += tallies[t].applied;
  }

  const XMLNodePtr root = store.m_root;
  // Only thread t writes own<t>: its last writes are what it holds.
  for (int t = 0; t < kThreads; ++t) {
    int lastCount = -1;
    int lastList = -1;
    int lastHost = -1;
    for (int i = 0; i < kRounds; ++i) {
      const int kind = (t + i) % kKinds;
      if (kind == 0 || kind == 1) lastCount = i;
      if (kind == 1) lastList = i;
      if (kind == 5) lastHost = i;
    }
    EXPECT_EQ(Get(root, OwnPath(t, u"count").c_str()), Number(lastCount));
    EXPECT_EQ(Get(root, OwnPath(t, u"list").c_str()), u"v " + Number(lastList));
    EXPECT_EQ(Get(root, OwnPath(t, u"host").c_str()), Number(lastHost));
  }
  // The XML setters were serialised by the store's lock, so "shared" holds
  // one of the texts whole (or, when every one was refused during a rename,
  // nothing): written out, it is what that text gives a fresh node. The
  // renames change only the case of names, which the writer keeps, so the
  // node and its first item (the one the renamers reach) are named back.
  XMLNodePtr shared = FindChildByPath(root, u"shared", false);
  ASSERT_TRUE(shared);
  ASSERT_EQ(AsNode(shared)->NodeNameSet(u"shared"), S_OK);
  if (XMLNodePtr item = FindChildByPath(shared, u"item", false)) {
    ASSERT_EQ(AsNode(item)->NodeNameSet(u"item"), S_OK);
  }
  const std::u16string written = XmlOf(shared);
  int matches = 0;
  for (const char16_t* xml : kSharedXml) {
    XMLNodePtr expected = MakeNode(u"shared");
    ASSERT_EQ(ParseXmlText(expected, xml), S_OK);
    if (XmlOf(expected) == written) ++matches;
  }
  EXPECT_EQ(matches, applied > 0 ? 1 : 0) << std::string(written.begin(), written.end());
  if (applied == 0) {
    EXPECT_EQ(written, u"<shared/>");
  }
  // The branch was cleared (its children, not its attribute) or set whole,
  // and its nodes name their parents.
  const std::u16string branchXml = XmlOf(branch);
  XMLNodePtr fullBranch = MakeNode(u"branch");
  ASSERT_EQ(ParseXmlText(fullBranch, kBranchXml), S_OK);
  EXPECT_TRUE(branchXml == u"<branch n='1'/>" || branchXml == XmlOf(fullBranch))
      << std::string(branchXml.begin(), branchXml.end());
  if (XMLNodePtr c = FindChildByPath(root, u"branch::a::b::c", false)) {
    EXPECT_EQ(NodeGetParent(NodeGetParent(NodeGetParent(c)).get()).get(), branch.get());
  }
  // Every child of the root is found by its name, and the root's children
  // are the ones made before the threads ran.
  EXPECT_EQ(NodeGetChildCount(root), kThreads + 2);
  for (int32_t i = 0; i < NodeGetChildCount(root); ++i) {
    XMLNodePtr child = NodeGetChildAt(root, i);
    EXPECT_EQ(FindChildByPath(root, NodeNameCopy(child, false).c_str(), false).get(), child.get());
  }
}

// A tree whose nodes carry a value-attribute key: setting that attribute
// renames the node, reading it reads the name. Renames by attribute, reads of
// it by path and by value, the tree written and cloned, all at once.
TEST(PropsStoreThreaded, NameAttributeAgainstReadersAndWriters) {
  XMLNodePtr root = MakeNode(u"keyed", u"id");
  XMLNodePtr item = FindChildByPath(root, u"item", true);
  ASSERT_TRUE(item);
  ASSERT_TRUE(PropsSetString(root, u"item::id", u"item"));
  std::vector<Tally> tallies(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Tally& tally = tallies[t];
      for (int i = 0; i < kRounds / 2; ++i) {
        switch ((t + i) % 4) {
          case 0:
            // Only the case changes: the path keeps finding the node.
            if (!PropsSetString(root, u"item::id", i % 2 ? u"item" : u"ITEM")) ++tally.unexpected;
            break;
          case 1: {
            const std::u16string name = Get(root, u"item::id");
            if (name != u"item" && name != u"ITEM") ++tally.unexpected;
            break;
          }
          case 2: {
            int32_t position = -1;
            XMLNodePtr found = FindChildByAttrValue(root, u"id", u"item", &position, false);
            if (found.get() != item.get() || position != 0) ++tally.unexpected;
            break;
          }
          default: {
            const std::u16string xml = XmlOf(root);
            if (xml.find(u"id='item'") == std::u16string::npos && xml.find(u"id='ITEM'") == std::u16string::npos) {
              ++tally.unexpected;
            }
            IKNode* clone = nullptr;
            if (AsNode(root)->NodeClone(&clone) != S_OK || !clone) {
              ++tally.unexpected;
            } else {
              clone->Release();
            }
            break;
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(tallies[t].unexpected, 0) << "thread " << t;
  EXPECT_EQ(NodeGetChildCount(root), 1);
  EXPECT_EQ(FindChildByPath(root, u"item", false).get(), item.get());
  ASSERT_TRUE(PropsSetString(root, u"item::id", u"renamed"));
  EXPECT_EQ(FindChildByPath(root, u"renamed", false).get(), item.get());
  EXPECT_EQ(NodeNameCopy(item, true), u"item");
}

}  // namespace
