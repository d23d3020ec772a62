/*
 * Drives ClassFactory and StaticClassFactory through argument checks, aggregation rules,
 * exceptions and module lock counting. CountingCreate records its calls in globals, which
 * separates a refusal by the factory itself from a result of the creation function; CThing is a
 * real object for the full path. Lock counts are compared with a value read at the start of the
 * test, so locks already held don't matter.
 */
#include <gtest/gtest.h>

#include <new>

#include "platform/com/static_class_factory.h"

namespace {

constexpr IID IID_IOther = {0x55555555, 0x5555, 0x5555, {5, 5, 5, 5, 5, 5, 5, 5}};

int g_calls = 0;
IUnknown* g_seenOuter = nullptr;

HRESULT CountingCreate(IUnknown* outer, REFIID, void** ppv) {
  ++g_calls;
  g_seenOuter = outer;
  *ppv = nullptr;
  return S_FALSE;  // a marker no real path returns
}
HRESULT ThrowingCreate(IUnknown*, REFIID, void**) { throw std::bad_alloc(); }

class CThing : public ComObjectRoot, public IUnknown {
 public:
  using Interfaces = InterfaceMap<IUnknown>;
};

TEST(ClassFactory, AggregationAndArguments) {
  IUnknown* outer = reinterpret_cast<IUnknown*>(0x1000);  // never called
  // An outer object gets through only if the factory allows aggregation and IUnknown is requested.
  // The third case allows it but asks for IID_IOther, so it is refused with 0 calls; the fourth
  // asks for IUnknown and reaches CountingCreate.
  struct Case {
    ClassFactory::Aggregation aggregation;
    IUnknown* outer;
    const IID* iid;
    HRESULT hr;
    int calls;
  } cases[] = {
      {ClassFactory::Aggregation::Refused, nullptr, &IID_IOther, S_FALSE, 1},
      {ClassFactory::Aggregation::Refused, outer, &IID_IUnknown, CLASS_E_NOAGGREGATION, 0},
      {ClassFactory::Aggregation::Allowed, outer, &IID_IOther, CLASS_E_NOAGGREGATION, 0},
      {ClassFactory::Aggregation::Allowed, outer, &IID_IUnknown, S_FALSE, 1},
  };
  for (const Case& c : cases) {
    ComStaticObject<ClassFactory> factory(&CountingCreate, c.aggregation);
    g_calls = 0;
    g_seenOuter = nullptr;
    // Starts non-null, so the check below proves the output is cleared even when CountingCreate is
    // never called.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory.CreateInstance(c.outer, *c.iid, &out), c.hr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(g_seenOuter, c.calls ? c.outer : nullptr);
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  }
  ComStaticObject<ClassFactory> throwing(&ThrowingCreate);
  void* out = nullptr;
  // A C++ exception must not leave a COM method, so bad_alloc comes back as a result code.
  EXPECT_EQ(throwing.CreateInstance(nullptr, IID_IUnknown, &out), E_OUTOFMEMORY);
}

TEST(ClassFactory, ServerLockCountsOnlyWhenAsked) {
  const LONG locks = ModuleLockCount();
  // By default LockServer reports success but leaves the module count alone.
  ComStaticObject<ClassFactory> ignoring(&CountingCreate);
  EXPECT_EQ(ignoring.LockServer(TRUE), S_OK);
  EXPECT_EQ(ModuleLockCount(), locks);
  ComStaticObject<ClassFactory> counting(&CountingCreate, ClassFactory::Aggregation::Refused,
                                         ClassFactory::ServerLock::Counted);
  EXPECT_EQ(counting.LockServer(TRUE), S_OK);
  EXPECT_EQ(ModuleLockCount(), locks + 1);
  EXPECT_EQ(counting.LockServer(FALSE), S_OK);
  EXPECT_EQ(ModuleLockCount(), locks);
}

TEST(ClassFactory, StaticFactoryMakesPlainObjects) {
  static StaticClassFactory<CThing> factory;
  EXPECT_EQ(factory.AddRef(), 2u);
  EXPECT_EQ(factory.Release(), 1u);
  void* f = nullptr;
  ASSERT_EQ(factory.QueryInterface(IID_IClassFactory, &f), S_OK);
  // Compared as IClassFactory, since the returned address is that of the interface, not
  // necessarily of the whole object.
  EXPECT_EQ(f, static_cast<IClassFactory*>(&factory));
  const LONG locks = ModuleLockCount();
  IUnknown* made = nullptr;
  ASSERT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&made)), S_OK);
  // A living object holds one module lock.
  EXPECT_EQ(ModuleLockCount(), locks + 1);
  void* none = reinterpret_cast<void*>(1);
  // The refused creation must not leave a lock either: the count returns to its start once made is
  // released.
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_IOther, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(made->Release(), 0u);
  EXPECT_EQ(ModuleLockCount(), locks);
}

}  // namespace
