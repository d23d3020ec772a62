/*
 * Checks COM aggregation from both sides: an outer object that owns the identity, and inner
 * objects that send their interfaces' reference counts and IUnknown queries to it. CInner is made
 * through CreateComInstance and reports through file-level globals, while Outer forwards queries
 * to raw pointers the tests set. Creation hands back the inner's own IUnknown, which counts apart
 * from the outer and is released last. The globals outlive a test, so a forced construction result
 * has to be put back to S_OK.
 */
#include "platform/com/aggregation.h"

#include <gtest/gtest.h>

#include "platform/com/free_threaded_marshaler.h"

namespace {

struct IInner : IUnknown {
  virtual int Value() = 0;

 protected:
  // Protected and non-virtual, so a caller can't delete through the interface and has to use
  // Release.
  ~IInner() = default;
};
constexpr IID IID_IInner = {0x44444444, 0x4444, 0x4444, {4, 4, 4, 4, 4, 4, 4, 4}};
constexpr IID IID_INothing = {0x55555555, 0x5555, 0x5555, {5, 5, 5, 5, 5, 5, 5, 5}};

}  // namespace

// Stands at global scope because a specialization can't be declared inside the unnamed namespace,
// which is closed above and opened again below.
template <>
struct InterfaceId<IInner> {
  static constexpr const IID& value = IID_IInner;
};

namespace {

// Objects constructed and not yet destroyed; back at 0, it shows that a failed creation deleted
// its object.
int g_innerAlive = 0;
// What FinalConstruct returns, so a test can make creation fail after the constructor has run.
HRESULT g_innerConstruct = S_OK;
IUnknown* g_seenControlling = nullptr;

class CInner : public ComObjectRoot, public IInner {
 public:
  using Interfaces = InterfaceMap<IInner>;
  CInner() { ++g_innerAlive; }
  ~CInner() { --g_innerAlive; }
  HRESULT FinalConstruct() {
    g_seenControlling = GetControllingUnknown();
    return g_innerConstruct;
  }
  int Value() override { return 7; }
};

// A hand-written outer object: answers IUnknown itself and passes the rest to its inner objects.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // Settled before the inner is asked: its own IUnknown would answer with itself, and the
    // aggregate would then have two identities.
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    // No AddRef here, since the inner's interface already counts on the outer when it is handed
    // out.
    if (inner && SUCCEEDED(inner->QueryInterface(riid, ppv))) return S_OK;
    if (marshaler) return marshaler->QueryInterface(riid, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count); }
  // Never deletes, as the tests keep Outer on the stack. The count starts at 1 for the test
  // itself, so a return to 1 means every reference was given back.
  ULONG Release() override { return static_cast<ULONG>(--count); }
  LONG count = 1;
  // Neither pointer is owned: the test that sets it also releases it.
  IUnknown* inner = nullptr;
  IUnknown* marshaler = nullptr;
};

TEST(Aggregation, InnerDelegatesToOuterAndKeepsItsOwnCount) {
  Outer outer;
  void* p = nullptr;
  ASSERT_EQ(CreateComInstance<CInner>(&outer, IID_IUnknown, &p), S_OK);
  outer.inner = static_cast<IUnknown*>(p);
  EXPECT_EQ(g_innerAlive, 1);
  EXPECT_EQ(g_seenControlling, &outer);
  EXPECT_EQ(outer.count, 1);  // creation took no lasting outer reference

  IInner* face = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IInner, reinterpret_cast<void**>(&face)), S_OK);
  EXPECT_EQ(face->Value(), 7);
  EXPECT_EQ(outer.count, 2);  // the interface's AddRef went to the outer
  IUnknown* identity = nullptr;
  ASSERT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, &outer);  // identity is the outer's
  identity->Release();
  face->Release();
  EXPECT_EQ(outer.count, 1);

  // Starts non-null, so the null afterwards shows that a failed query clears its output.
  void* none = &outer;
  EXPECT_EQ(outer.inner->QueryInterface(IID_INothing, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // The inner's own count was still 1, whatever was added to and taken from the outer, so this
  // call destroys it.
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(g_innerAlive, 0);
}

TEST(Aggregation, CreationRules) {
  Outer outer;
  void* p = &outer;
  // An aggregated object may be asked only for IUnknown at creation, because the outer needs the
  // inner's own one to control it.
  EXPECT_EQ(CreateComInstance<CInner>(&outer, IID_IInner, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CreateComInstance<CInner>(nullptr, IID_IInner, nullptr), E_POINTER);
  // The construction error must reach the caller unchanged, with or without an outer, and leave
  // neither a live inner nor an extra outer reference.
  g_innerConstruct = E_ACCESSDENIED;
  EXPECT_EQ(CreateComInstance<CInner>(&outer, IID_IUnknown, &p), E_ACCESSDENIED);
  EXPECT_EQ(CreateComInstance<CInner>(nullptr, IID_IInner, &p), E_ACCESSDENIED);
  g_innerConstruct = S_OK;
  EXPECT_EQ(g_innerAlive, 0);
  EXPECT_EQ(outer.count, 1);

  // Plain creation: the controlling unknown is the object's own, a missing interface deletes it.
  ASSERT_EQ(CreateComInstance<CInner>(nullptr, IID_IInner, &p), S_OK);
  // The void pointer holds an IInner address, so it is cast back to that type before converting to
  // IUnknown.
  EXPECT_EQ(g_seenControlling, static_cast<IUnknown*>(static_cast<IInner*>(p)));
  static_cast<IInner*>(p)->Release();
  EXPECT_EQ(CreateComInstance<CInner>(nullptr, IID_INothing, &p), E_NOINTERFACE);
  EXPECT_EQ(g_innerAlive, 0);
  EXPECT_EQ(ModuleLockCount(), 0);
}

TEST(FreeThreadedMarshaler, AnswersIMarshalForItsOuter) {
  Outer outer;
  IUnknown* m = nullptr;
  EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &m), E_INVALIDARG);
  EXPECT_EQ(CoCreateFreeThreadedMarshaler(&outer, nullptr), E_POINTER);
  ASSERT_EQ(CoCreateFreeThreadedMarshaler(&outer, &m), S_OK);
  outer.marshaler = m;
  // A count of 1 also shows that the two refused calls above left no marshaler behind.
  EXPECT_EQ(FreeThreadedMarshalerCount(), 1);

  IMarshal* marshal = nullptr;
  // With no inner set, the outer passes the query to the marshaler, and the reference taken lands
  // on the outer.
  ASSERT_EQ(outer.QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
  CLSID cls{};
  DWORD size = 0;
  EXPECT_EQ(marshal->GetUnmarshalClass(IID_IUnknown, nullptr, 0, nullptr, 0, &cls), E_NOTIMPL);
  EXPECT_EQ(marshal->GetMarshalSizeMax(IID_IUnknown, nullptr, 0, nullptr, 0, &size), E_NOTIMPL);
  EXPECT_EQ(marshal->MarshalInterface(nullptr, IID_IUnknown, nullptr, 0, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(marshal->UnmarshalInterface(nullptr, IID_IUnknown, nullptr), E_NOTIMPL);
  EXPECT_EQ(marshal->ReleaseMarshalData(nullptr), E_NOTIMPL);
  EXPECT_EQ(marshal->DisconnectObject(0), E_NOTIMPL);
  IUnknown* identity = nullptr;
  ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, &outer);
  identity->Release();
  marshal->Release();
  EXPECT_EQ(outer.count, 1);

  EXPECT_EQ(m->Release(), 0u);
  EXPECT_EQ(FreeThreadedMarshalerCount(), 0);

  InjectFreeThreadedMarshalerFailure(E_OUTOFMEMORY);
  EXPECT_EQ(CoCreateFreeThreadedMarshaler(&outer, &m), E_OUTOFMEMORY);
  // Cleared again so that later creations in this process aren't made to fail.
  InjectFreeThreadedMarshalerFailure(S_OK);
}

}  // namespace
