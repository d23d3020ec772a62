/*
 * Checks creating objects by class ID, first through a factory registered in this process and then
 * through a replaceable resolver. The first test follows one registration from start to end and
 * reads the factory's own counters to see what the table holds and how often it creates. The
 * second swaps the resolver asked about a class that has no registration. Registrations and the
 * resolver outlive a single call, so each test undoes what it set.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/class_table.h"
#include "platform/com/registry_classes.h"

namespace {

constexpr CLSID kClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kIidThing = {0x87654321, 0x4321, 0x8765, {8, 7, 6, 5, 4, 3, 2, 1}};

struct Thing final : IUnknown {
  std::atomic<ULONG> refs{1};
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != kIidThing) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    const ULONG n = --refs;
    if (n == 0) delete this;
    return n;
  }
};

struct Factory : IClassFactory {
  std::atomic<ULONG> refs{1};
  int created = 0;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes: the factory lives on the test's stack, and its count is there to be read.
  ULONG Release() override { return --refs; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    ++created;
    auto* thing = new Thing;
    const HRESULT hr = thing->QueryInterface(riid, ppv);
    // Gives back the creation reference. After a successful query the count goes 2 to 1 and the
    // caller holds the last one; after a refused query it goes 1 to 0 and the object deletes
    // itself.
    thing->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST(ClassTable, CreatesRegisteredClassesUntilRevoked) {
  Factory factory;
  // A non-null start value shows that the failing call writes null.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC, kIidThing, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);

  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  // One reference is the test's, the other the table's; revoking brings the count back to 1.
  EXPECT_EQ(factory.refs.load(), 2u);
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC, kIidThing, &p), S_OK);
  ASSERT_NE(p, nullptr);
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(factory.created, 1);
  // Errors of the factory and of the object's query pass through.
  constexpr IID kOther = {1, 2, 3, {0}};
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC, kOther, &p), E_NOINTERFACE);
  // The factory merely serves as some non-null outer object: CreateInstance refuses it before
  // creating anything.
  EXPECT_EQ(CoCreateInstance(kClass, reinterpret_cast<IUnknown*>(&factory), CLSCTX_INPROC, kIidThing, &p),
            CLASS_E_NOAGGREGATION);
  // A context the class was not registered for does not find it.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, kIidThing, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC, kIidThing, nullptr), E_POINTER);

  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.refs.load(), 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC, kIidThing, &p), REGDB_E_CLASSNOTREG);
}

HRESULT ResolveNothing(REFCLSID, DWORD, REFIID, void** ppv) {
  *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

TEST(ClassTable, UnknownClassesGoToTheResolver) {
  SetClassObjectResolver(ResolveNothing);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIidThing, &p), CLASS_E_CLASSNOTAVAILABLE);
  SetClassObjectResolver(nullptr);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIidThing, &p), REGDB_E_CLASSNOTREG);
  // Tests that run later in this process rely on registry lookup again.
  SetClassObjectResolver(RegistryClassObjectResolver);
}

}  // namespace
