/*
 * Drives the node objects through their COM interfaces and checks results, lifetimes and sharing
 * between threads. The fixture makes one root and holds it twice, through a smart pointer and a
 * raw interface pointer; children obtained from it carry a reference of their own that the test
 * must release. Many calls report "nothing there" with S_FALSE, not a failure, so the checks
 * compare exact codes. The last tests leave the fixture aside, to count live nodes from a known
 * start and to run several threads on one tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/props/node_interfaces.h"
#include "core/props/props_declared.h"
#include "core/props/props_node.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "platform/com/object_base.h"
#include "support/props_test_nodes.h"

namespace {

using props_test::Take;
using XMLParse::CoXMLNode;
using XMLParse::XMLNodePtr;

// A lookup by name that misses gives the first code; an attribute or child index out of range
// gives the second.
const HRESULT kNotFound = MakeHr(0x80070490u);
const HRESULT kBadIndex = MakeHr(0x80070585u);
// An interface the node does not offer, for the refused query below.
constexpr IID kOtherIid = {0x4F366003, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};

class NodeObjectTest : public ::testing::Test {
 protected:
  // The query adds a reference of its own for m_node, separate from the one m_root holds.
  void SetUp() override {
    ASSERT_EQ(XMLParse::CreatePropsNode(&m_root, u"k-props", nullptr, nullptr), S_OK);
    ASSERT_EQ(m_root->QueryInterface(IID_IKNode, reinterpret_cast<void**>(&m_node)), S_OK);
  }
  void TearDown() override {
    // The pointer is still null if creating the root failed. The reference of m_root goes later,
    // when the fixture is destroyed.
    if (m_node) m_node->Release();
  }
  // TRUE creates the missing steps of the path. The caller owns the returned reference and must
  // release it; after a failure the pointer is null.
  IKNode* Child(const char16_t* path) {
    IKNode* c = nullptr;
    EXPECT_EQ(m_node->NodeChildGet(path, TRUE, &c), S_OK);
    return c;
  }
  XMLNodePtr m_root;
  IKNode* m_node = nullptr;
};

TEST_F(NodeObjectTest, ResultsOfEveryEdgeCase) {
  // A declared default for "speed" and two declared entries.
  XMLParse::XMLNodePtr entry = XMLParse::FindAttrInfo(m_root, u"speed", nullptr, true);
  ASSERT_TRUE(entry);
  XMLParse::PropsSetStringPtr(entry, u"default", u"7", false, false, -1);
  XMLParse::FindAttrInfo(m_root, u"mode", nullptr, true);
  BSTR text = nullptr;
  // Neither 0 nor 1, so the check at the end shows that the call really stored its answer. The
  // count of -1 below does the same.
  BOOL found = 5;
  LONG count = -1;
  IKNode* out = nullptr;
  // The calls run later, in table order and on the same tree, and the lambdas write to the shared
  // variables above. A row that changed the tree would alter what the following rows see. With two
  // declared entries, info index 2 is "not found" and 3 is a bad index, while a negative one is an
  // invalid argument.
  const struct {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
  } rows[] = {
      {"absent child", [&] { return m_node->NodeChildGet(u"a", FALSE, &out); }, kNotFound},
      {"empty child path", [&] { return m_node->NodeChildGet(u"", TRUE, &out); }, E_INVALIDARG},
      {"absent attribute", [&] { return m_node->AttributesGet(u"nope", &text); }, kNotFound},
      {"absent attribute int",
       [&] {
         LONG v = 9;
         return m_node->AttributesGetInt(u"nope", &v);
       },
       kNotFound},
      {"null out of get", [&] { return m_node->AttributesGet(u"nope", nullptr); }, E_POINTER},
      {"no attributes", [&] { return m_node->AttributesGetCount(&count); }, S_FALSE},
      {"attribute index out of range", [&] { return m_node->AttributesGetByIndex(0, &text, nullptr); }, kBadIndex},
      {"negative attribute index", [&] { return m_node->AttributesGetByIndex(-1, &text, nullptr); }, kBadIndex},
      {"child index out of range", [&] { return m_node->NodeChildGetByIndex(0, nullptr, &out); }, kBadIndex},
      {"empty list stores nothing", [&] { return m_node->AttributesSetString(u"", 0); }, S_OK},
      {"null list", [&] { return m_node->AttributesSetString(nullptr, 0); }, E_INVALIDARG},
      {"info index equal to the entries", [&] { return m_node->AttributesInfoGetByIndex(2, &text); }, kNotFound},
      {"info index beyond", [&] { return m_node->AttributesInfoGetByIndex(3, &text); }, kBadIndex},
      {"negative info index", [&] { return m_node->AttributesInfoGetByIndex(-1, &text); }, E_INVALIDARG},
      {"info kind outside", [&] { return m_node->AttributesInfoGet(u"speed", 6, &text); }, E_INVALIDARG},
      {"info of nothing declared", [&] { return m_node->AttributesInfoGet(u"other", 2, &text); }, S_FALSE},
      {"select from without value", [&] { return m_node->AttributesSelectFromGet(u"mode", u"", nullptr, &text); },
       E_INVALIDARG},
      {"select from absent value", [&] { return m_node->AttributesSelectFromGet(u"mode", u"x", nullptr, &text); },
       S_FALSE},
      {"root has no parent", [&] { return m_node->NodeParentGet(&out); }, S_FALSE},
      {"root cannot detach", [&] { return m_node->NodeDetach(); }, S_FALSE},
      {"remove absent child", [&] { return m_node->NodeChildRemove(u"nope"); }, S_FALSE},
      {"remove absent attribute", [&] { return m_node->AttributesRemove(u"nope"); }, kNotFound},
      {"empty name", [&] { return m_node->NodeNameSet(u""); }, E_INVALIDARG},
      {"slot 40", [&] { return m_node->NodeReserved(nullptr, nullptr); }, E_NOTIMPL},
      {"no linked declarations", [&] { return m_node->NodeTypeInfoGet(nullptr, &text); }, S_FALSE},
      {"copy from nothing", [&] { return m_node->AttributesCopyFrom(nullptr, 0); }, E_INVALIDARG},
      {"null count", [&] { return m_node->NodeChildGetCount(nullptr); }, E_POINTER},
      {"null clone", [&] { return m_node->NodeClone(nullptr); }, E_POINTER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), row.expected);
    // None of the rows may leave a node behind, not even the ones that ask for creation. The text
    // is freed and reset so that one row can't leak into the next.
    EXPECT_EQ(out, nullptr);
    SysFreeString(text);
    text = nullptr;
  }
  // S_FALSE still fills the output: the row without attributes stored a real 0.
  EXPECT_EQ(count, 0);
  // The attribute itself was never set, so the declared default is returned, with S_FALSE and
  // found at 0 to tell it from a stored value.
  EXPECT_EQ(m_node->AttributesGetOrDefault(u"speed", &found, &text), S_FALSE);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(Take(text), u"7");
}

TEST_F(NodeObjectTest, ChildrenByPath) {
  IKNode* a = Child(u"a");
  ASSERT_NE(a, nullptr);
  LONG count = 0;
  ASSERT_EQ(m_node->NodeChildGetCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  for (int i = 0; i < 2; ++i) {
    IKNode* item = nullptr;
    // Each call appends a new item, but the list step of the path is reused, which gives one list
    // with two items.
    ASSERT_EQ(m_node->NodeChildAdd(u"list::item", u"x", &item), S_OK);
    item->Release();
  }
  IKNode* list = Child(u"list");
  ASSERT_EQ(list->NodeChildGetCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  for (LONG i = 0; i < 2; ++i) {
    BSTR name = nullptr;
    IKNode* item = nullptr;
    ASSERT_EQ(list->NodeChildGetByIndex(i, &name, &item), S_OK);
    EXPECT_EQ(Take(name), u"item");
    BSTR value = nullptr;
    ASSERT_EQ(item->NodeValueGet(&value), S_OK);
    EXPECT_EQ(Take(value), u"x");
    BSTR path = nullptr;
    ASSERT_EQ(item->NodePathGet(&path, nullptr), S_OK);
    // The path leaves out the root's name and carries no index, so both items report the same one.
    EXPECT_EQ(Take(path), u"list::item");
    IKNode* parent = nullptr;
    ASSERT_EQ(item->NodeParentGet(&parent), S_OK);
    // Asking for the parent gives the same interface pointer as before, plus a reference that has
    // to be released.
    EXPECT_EQ(parent, list);
    parent->Release();
    item->Release();
  }
  // A detached child keeps living for its holder and reports no parent.
  ASSERT_EQ(a->NodeDetach(), S_OK);
  IKNode* parent = nullptr;
  EXPECT_EQ(a->NodeParentGet(&parent), S_FALSE);
  ASSERT_EQ(m_node->NodeChildGetCount(&count), S_OK);
  // Only list is left, since detaching took a out of the tree.
  EXPECT_EQ(count, 1);
  // Removing takes the child out of the tree, but the reference held here keeps it usable for the
  // next call.
  ASSERT_EQ(m_node->NodeChildRemove(u"list"), S_OK);
  EXPECT_EQ(list->NodeParentGet(&parent), S_FALSE);
  list->Release();
  a->Release();
}

TEST_F(NodeObjectTest, AttributesThroughTheInterface) {
  // Both pairs are stored although the result is S_FALSE, as the count below shows, so callers
  // must not take it for a failure.
  EXPECT_EQ(m_node->AttributesSetString(u"a=1 b=2", 0), S_FALSE);
  EXPECT_EQ(m_node->AttributesSetInt(u"video::width", 640), S_OK);
  EXPECT_EQ(m_node->AttributesSetBool(u"flag", TRUE), S_OK);
  EXPECT_EQ(m_node->AttributesSetDouble(u"rate", 29.97), S_OK);
  EXPECT_EQ(m_node->AttributesSet(u"name", u"main"), S_OK);
  LONG count = 0;
  ASSERT_EQ(m_node->AttributesGetCount(&count), S_OK);
  EXPECT_EQ(count, 5);  // a, b, flag, rate, name; width belongs to the child
  BSTR name = nullptr;
  BSTR value = nullptr;
  // Indexes follow the order in which the attributes were set.
  ASSERT_EQ(m_node->AttributesGetByIndex(1, &name, &value), S_OK);
  EXPECT_EQ(Take(name), u"b");
  EXPECT_EQ(Take(value), u"2");
  LONG width = 0;
  ASSERT_EQ(m_node->AttributesGetInt(u"video::width", &width), S_OK);
  EXPECT_EQ(width, 640);
  BOOL flag = 0;
  ASSERT_EQ(m_node->AttributesGetBool(u"flag", &flag), S_OK);
  EXPECT_EQ(flag, 1);
  double rate = 0;
  ASSERT_EQ(m_node->AttributesGetDouble(u"rate", &rate), S_OK);
  // An exact comparison: the number must survive storing and reading without any rounding.
  EXPECT_EQ(rate, 29.97);
  BSTR text = nullptr;
  BOOL found = 0;
  ASSERT_EQ(m_node->AttributesGetOrDefault(u"name", &found, &text), S_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(Take(text), u"main");
  ASSERT_EQ(m_node->AttributesRemove(u"a"), S_OK);

  // A copy is a separate node; copying back in mode 0 keeps what is there.
  IKAttributes* copy = nullptr;
  ASSERT_EQ(m_node->AttributesCopyGet(&copy), S_OK);
  ASSERT_EQ(copy->AttributesSet(u"b", u"changed"), S_OK);
  ASSERT_EQ(copy->AttributesSet(u"extra", u"new"), S_OK);
  // Mode 0 only fills gaps: b keeps 2 and extra is added. That b is still 2 also shows that
  // changing the copy left the original alone. Mode 1 below overwrites.
  ASSERT_EQ(m_node->AttributesCopyFrom(copy, 0), S_OK);
  ASSERT_EQ(m_node->AttributesGet(u"b", &text), S_OK);
  EXPECT_EQ(Take(text), u"2");
  ASSERT_EQ(m_node->AttributesGet(u"extra", &text), S_OK);
  EXPECT_EQ(Take(text), u"new");
  ASSERT_EQ(m_node->AttributesCopyFrom(copy, 1), S_OK);
  ASSERT_EQ(m_node->AttributesGet(u"b", &text), S_OK);
  EXPECT_EQ(Take(text), u"changed");
  copy->Release();
  ASSERT_EQ(m_node->AttributesRemoveAll(), S_OK);
  EXPECT_EQ(m_node->AttributesGetCount(&count), S_FALSE);
}

TEST_F(NodeObjectTest, CloneAndXml) {
  m_node->AttributesSet(u"a", u"1");
  IKNode* c = Child(u"video");
  c->AttributesSet(u"w", u"2");
  c->NodeValueSet(u"text");
  BSTR xml = nullptr;
  ASSERT_EQ(m_node->NodeXmlGet(&xml), S_OK);
  IKNode* clone = nullptr;
  ASSERT_EQ(m_node->NodeClone(&clone), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(clone->NodeNameGet(&name), S_OK);
  EXPECT_EQ(Take(name), u"k-props");
  IKNode* parent = nullptr;
  EXPECT_EQ(clone->NodeParentGet(&parent), S_FALSE);
  BSTR cloned = nullptr;
  ASSERT_EQ(clone->NodeXmlGet(&cloned), S_OK);
  // Equal XML means that the child and its text were cloned along with the attributes.
  EXPECT_EQ(Take(cloned), Take(xml));

  // With FALSE the content is read but the node keeps its name; with TRUE it takes the name from
  // the XML as well.
  ASSERT_EQ(clone->NodeXmlSet(u"<other x=\"5\"/>", FALSE), S_OK);
  ASSERT_EQ(clone->NodeNameGet(&name), S_OK);
  EXPECT_EQ(Take(name), u"k-props");
  ASSERT_EQ(clone->NodeXmlSet(u"<other x=\"5\"/>", TRUE), S_OK);
  ASSERT_EQ(clone->NodeNameGet(&name), S_OK);
  EXPECT_EQ(Take(name), u"other");
  clone->Release();
  ASSERT_EQ(m_node->NodeClear(TRUE), S_OK);
  LONG count = 1;
  m_node->NodeChildGetCount(&count);
  // The count started at 1, so 0 must have been written. The child held in c has left the tree and
  // is released afterwards.
  EXPECT_EQ(count, 0);
  c->Release();
}

// A source whose listing throws, as a failed copy inside the tree does.
class ThrowingAttributes : public IKAttributes {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the stack of the test, so there is nothing to count; it just has to
  // outlive the call it is passed to.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Announces one attribute, so that the copying code goes on to fetch it and runs into the throw.
  HRESULT AttributesGetCount(LONG* count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT AttributesGetByIndex(LONG, BSTR*, BSTR*) override { ThrowHr(E_OUTOFMEMORY); }
  // The remaining calls answer E_NOTIMPL, so the out-of-memory result in the test can come from
  // the throw alone.
  HRESULT AttributesRemove(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT AttributesRemoveAll() override { return E_NOTIMPL; }
  HRESULT AttributesSet(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT AttributesSetBool(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  HRESULT AttributesSetInt(LPCOLESTR, LONG) override { return E_NOTIMPL; }
  HRESULT AttributesSetDouble(LPCOLESTR, double) override { return E_NOTIMPL; }
  HRESULT AttributesGetOrDefault(LPCOLESTR, BOOL*, BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesGet(LPCOLESTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesGetInt(LPCOLESTR, LONG*) override { return E_NOTIMPL; }
  HRESULT AttributesGetBool(LPCOLESTR, BOOL*) override { return E_NOTIMPL; }
  HRESULT AttributesGetDouble(LPCOLESTR, double*) override { return E_NOTIMPL; }
  HRESULT AttributesSetString(LPCOLESTR, LONG) override { return E_NOTIMPL; }
  HRESULT AttributesGetAll(BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesCopyGet(IKAttributes**) override { return E_NOTIMPL; }
  HRESULT AttributesCopyFrom(IKAttributes*, LONG) override { return E_NOTIMPL; }
  HRESULT AttributesInfoGetCount(LONG*) override { return E_NOTIMPL; }
  HRESULT AttributesInfoGetByIndex(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesInfoGet(LPCOLESTR, LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT AttributesSelectFromGet(LPCOLESTR, LPCOLESTR, LPCOLESTR, BSTR*) override { return E_NOTIMPL; }
};

TEST_F(NodeObjectTest, ExceptionsBecomeResults) {
  ThrowingAttributes source;
  // The exception must be caught inside the method and returned as its code, since callers of a
  // COM interface can't be expected to handle C++ exceptions.
  EXPECT_EQ(m_node->AttributesCopyFrom(&source, 1), E_OUTOFMEMORY);
}

TEST(NodeObject, ModuleLockFollowsTheNodes) {
  // Taken as the base, because the count belongs to the whole module and need not start at zero.
  const LONG before = ModuleLockCount();
  {
    XMLNodePtr root;
    ASSERT_EQ(XMLParse::CreatePropsNode(&root, u"k-props", nullptr, nullptr), S_OK);
    IKNode* node = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IKNode, reinterpret_cast<void**>(&node)), S_OK);
    IKNode* child = nullptr;
    ASSERT_EQ(node->NodeChildAdd(u"a::b", nullptr, &child), S_OK);
    // The three are the root, a and b; the path created both steps.
    EXPECT_EQ(ModuleLockCount(), before + 3);
    IKAttributes* attrs = nullptr;
    ASSERT_EQ(child->QueryInterface(IID_IKAttributes, reinterpret_cast<void**>(&attrs)), S_OK);
    // Both interfaces are served by one pointer, so a node can be passed where attributes are
    // expected.
    EXPECT_EQ(static_cast<void*>(attrs), static_cast<void*>(child));
    attrs->Release();
    void* none = nullptr;
    EXPECT_EQ(child->QueryInterface(kOtherIid, &none), E_NOINTERFACE);
    node->Release();
    // With both references gone the root and a are destroyed, and just b remains.
    root.Reset();
    // The child outlives its tree for its holder.
    EXPECT_EQ(ModuleLockCount(), before + 1);
    child->Release();
  }
  EXPECT_EQ(ModuleLockCount(), before);
}

}  // namespace

namespace {

TEST(NodeObjectThreaded, HostsOnSeveralThreads) {
  XMLNodePtr root;
  ASSERT_EQ(XMLParse::CreatePropsNode(&root, u"k-props", nullptr, nullptr), S_OK);
  IKNode* node = nullptr;
  ASSERT_EQ(root->QueryInterface(IID_IKNode, reinterpret_cast<void**>(&node)), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The pointer is captured without a reference of its own. It stays valid because the main
    // thread joins all workers before it releases the node.
    threads.emplace_back([node, t] {
      // One letter per thread, "a" to "d", so every thread has its own attribute next to the
      // shared one that all of them overwrite.
      const char16_t name[] = {char16_t(u'a' + t), 0};
      for (int i = 0; i < 200; ++i) {
        node->AttributesSetInt(name, i);
        node->AttributesSetInt(u"shared", i);
        LONG v = 0;
        node->AttributesGetInt(u"shared", &v);
        BSTR text = nullptr;
        // The text belongs to the caller only after success.
        if (node->AttributesGet(name, &text) == S_OK) SysFreeString(text);
        IKNode* child = nullptr;
        // All threads ask to create the same child, so the first one in makes it while others may
        // be asking at the same moment.
        if (node->NodeChildGet(u"list", TRUE, &child) == S_OK) {
          IKNode* item = nullptr;
          if (child->NodeChildAdd(u"item", u"x", &item) == S_OK) item->Release();
          LONG count = 0;
          child->NodeChildGetCount(&count);
          child->Release();
        }
      }
    });
  }
  // Must come before the count, which would otherwise be read while attributes are still being
  // added.
  for (auto& th : threads) th.join();
  LONG count = 0;
  ASSERT_EQ(node->AttributesGetCount(&count), S_OK);
  // Four private names plus "shared"; a race in adding a name could leave duplicates or lose one.
  EXPECT_EQ(count, 5);
  node->Release();
}

}  // namespace
