/*
 * Takes an enumerator over three connections through stepping, skipping, rewinding, cloning and
 * release. The objects' own counts show which references the enumerator, its clone and the
 * receiver of each connection hold.
 */
#include "platform/com/connection_point.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class Counted final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes: the objects are on the test's stack, and their counts are read after both
  // enumerators are gone.
  ULONG Release() override { return --refs; }
  std::atomic<ULONG> refs{1};
};

TEST(ConnectionEnumerator, NextSkipResetCloneAndReferences) {
  Counted a, b, c;
  IEnumConnections* e = nullptr;
  EXPECT_EQ(CreateConnectionEnumerator({}, nullptr), E_POINTER);
  ASSERT_EQ(CreateConnectionEnumerator({{&a, 1}, {&b, 4}, {&c, 7}}, &e), S_OK);
  // The snapshot holds its own references.
  EXPECT_EQ(a.refs, 2u);
  CONNECTDATA d[3]{};
  ULONG got = 9;
  EXPECT_EQ(e->Next(2, d, nullptr), E_POINTER);  // more than one needs a count
  EXPECT_EQ(e->Next(1, d, nullptr), S_OK);
  EXPECT_EQ(d[0].pUnk, &a);
  EXPECT_EQ(d[0].dwCookie, 1u);
  // Next hands out a reference with each connection, and the receiver must release it.
  d[0].pUnk->Release();
  EXPECT_EQ(e->Skip(1), S_OK);
  // One was taken and one skipped, so three are asked for and only the last is left.
  EXPECT_EQ(e->Next(3, d, &got), S_FALSE);
  ASSERT_EQ(got, 1u);
  EXPECT_EQ(d[0].dwCookie, 7u);
  d[0].pUnk->Release();
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  // Stops before the second connection, where the clone must start.
  EXPECT_EQ(e->Skip(1), S_OK);
  IEnumConnections* copy = nullptr;
  ASSERT_EQ(e->Clone(&copy), S_OK);
  EXPECT_EQ(e->Clone(nullptr), E_POINTER);
  e->Release();
  // The copy keeps its position and its references.
  EXPECT_EQ(b.refs, 2u);
  EXPECT_EQ(copy->Next(1, d, &got), S_OK);
  EXPECT_EQ(d[0].dwCookie, 4u);
  d[0].pUnk->Release();
  void* p = nullptr;
  EXPECT_EQ(copy->QueryInterface(IID_IEnumConnections, &p), S_OK);
  EXPECT_EQ(p, copy);
  copy->Release();
  EXPECT_EQ(copy->QueryInterface(IID_IConnectionPoint, &p), E_NOINTERFACE);
  copy->Release();
  EXPECT_EQ(a.refs, 1u);
  EXPECT_EQ(b.refs, 1u);
  EXPECT_EQ(c.refs, 1u);
}

}  // namespace
