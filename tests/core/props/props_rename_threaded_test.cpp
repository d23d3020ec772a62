// Renaming a node while other threads set XML on it by path or rename it
// too: every call sees a whole name, and the parent's index ends up naming
// the child by the name it has. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/props/node_interfaces.h"
#include "core/props/props_path.h"
#include "core/props/props_text.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;
using props_test::Get;
using props_test::MakeNode;
using props_test::Take;

constexpr int kRounds = 2000;

IKNode* AsNode(CoXMLNode* node) { return static_cast<IKNode*>(node); }

TEST(PropsRenameThreaded, RenameAgainstXmlSetByPath) {
  XMLNodePtr root = MakeNode(u"k-props");
  XMLNodePtr child = FindChildByPath(root, u"shared", true);
  ASSERT_TRUE(child);
  std::atomic<int> unexpected{0};
  std::thread renamer([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (AsNode(child)->NodeNameSet(i % 2 ? u"shared" : u"Shared") != S_OK) ++unexpected;
    }
  });
  std::thread setter([&] {
    for (int i = 0; i < kRounds; ++i) {
      // The root's name must match the node's exactly: while it is called
      // "Shared" the text is refused, never read from a freed name.
      const HRESULT hr = ApplyPropsSet(root, u"shared", u"<shared a='2'/>", 0, false);
      if (hr != S_OK && hr != E_INVALIDARG) ++unexpected;
    }
  });
  renamer.join();
  setter.join();
  EXPECT_EQ(unexpected.load(), 0);
  ASSERT_EQ(AsNode(child)->NodeNameSet(u"shared"), S_OK);
  EXPECT_EQ(ApplyPropsSet(root, u"shared", u"<shared a='2'/>", 0, false), S_OK);
  EXPECT_EQ(Get(root, u"shared::a"), u"2");
  EXPECT_EQ(FindChildByPath(root, u"SHARED", false).get(), child.get());
}

TEST(PropsRenameThreaded, ConcurrentRenamesLeaveTheIndexAgreeing) {
  XMLNodePtr root = MakeNode(u"k-props");
  XMLNodePtr child = FindChildByPath(root, u"alpha", true);
  XMLNodePtr other = FindChildByPath(root, u"other", true);
  ASSERT_TRUE(child && other);
  const char16_t* const names[] = {u"alpha", u"beta", u"gamma", u"delta"};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds / 4; ++i) {
        AsNode(child)->NodeNameSet(names[(t + i) % 4]);
        // Readers of the name and of the tree beside the renames.
        BSTR text = nullptr;
        AsNode(root)->NodeXmlGet(&text);
        SysFreeString(text);
        AsNode(child)->NodeNameGet(&text);
        SysFreeString(text);
      }
    });
  }
  for (auto& t : threads) t.join();
  BSTR name = nullptr;
  ASSERT_EQ(AsNode(child)->NodeNameGet(&name), S_OK);
  const std::u16string final = Take(name);
  for (const char16_t* n : names) {
    SCOPED_TRACE(std::string(n, n + std::char_traits<char16_t>::length(n)));
    EXPECT_EQ(FindChildByPath(root, n, false).get(), final == n ? child.get() : nullptr);
  }
  EXPECT_EQ(FindChildByPath(root, u"other", false).get(), other.get());
}

}  // namespace
