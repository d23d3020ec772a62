// The converter inside an outer object: identity and counts go to the
// outer, the inner unknown keeps its own; IMarshal through the marshaler.
#include <gtest/gtest.h>

#include "converter/converter_object.h"
#include "platform/com/free_threaded_marshaler.h"

namespace {

// Answers IUnknown itself and hands every other identifier to the inner converter.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    if (inner) return inner->QueryInterface(riid, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count); }
  ULONG Release() override { return static_cast<ULONG>(--count); }
  LONG count = 1;
  IUnknown* inner = nullptr;
};

TEST(ConverterAggregation, InnerAnswersThroughTheOuter) {
  const LONG locks = ModuleLockCount();
  const LONG marshalers = FreeThreadedMarshalerCount();
  Outer outer;
  EXPECT_EQ(CreateAggregatedConverterObject(&outer, nullptr), E_POINTER);
  IUnknown* raw = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CreateAggregatedConverterObject(nullptr, &raw), E_INVALIDARG);
  EXPECT_EQ(raw, nullptr);
  ASSERT_EQ(CreateAggregatedConverterObject(&outer, &raw), S_OK);
  EXPECT_EQ(raw->AddRef(), 1u);  // the inner unknown starts at 0
  outer.inner = raw;
  EXPECT_EQ(outer.count, 1);
  EXPECT_EQ(ModuleLockCount(), locks + 2);  // the object and its marshaler
  EXPECT_EQ(FreeThreadedMarshalerCount(), marshalers + 1);

  ComPtr<IUnknown> self;
  ASSERT_EQ(raw->QueryInterface(IID_IUnknown, self.PutVoid()), S_OK);
  EXPECT_EQ(self.Get(), raw);  // the inner unknown answers IUnknown itself
  self.Reset();

  IZTConverter* conv = nullptr;
  ASSERT_EQ(raw->QueryInterface(IID_IZTConverter, reinterpret_cast<void**>(&conv)), S_OK);
  EXPECT_EQ(outer.count, 2);  // the interface's reference is the outer's
  IUnknown* identity = nullptr;
  ASSERT_EQ(conv->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, &outer);
  identity->Release();
  IZTTransition* trans = nullptr;
  ASSERT_EQ(conv->QueryInterface(IID_IZTTransition, reinterpret_cast<void**>(&trans)), S_OK);
  EXPECT_EQ(outer.count, 3);
  IMarshal* marshal = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
  EXPECT_EQ(marshal->DisconnectObject(0), E_NOTIMPL);
  marshal->Release();
  trans->Release();
  // The line maps work as in a plain object.
  EXPECT_EQ(conv->ConverterReset(nullptr), S_OK);
  conv->Release();
  EXPECT_EQ(outer.count, 1);

  void* none = &outer;
  EXPECT_EQ(raw->QueryInterface(IID_IKFrameInternal, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(ModuleLockCount(), locks);
  EXPECT_EQ(FreeThreadedMarshalerCount(), marshalers);
}

TEST(ConverterAggregation, PlainObjectAnswersIMarshal) {
  IUnknown* raw = nullptr;
  ASSERT_EQ(CreateConverterObject(&raw), S_OK);
  ComPtr<IUnknown> u(raw);
  ComPtr<IMarshal> m;
  ASSERT_EQ(u->QueryInterface(IID_IMarshal, m.PutVoid()), S_OK);
  ComPtr<IUnknown> back;
  ASSERT_EQ(m->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
  EXPECT_EQ(back.Get(), u.Get());  // the marshaler answers for the object's identity
}

// A marshaler that cannot be made fails the creation and leaves nothing behind.
TEST(ConverterAggregation, MarshalerFailureFailsCreation) {
  const LONG locks = ModuleLockCount();
  Outer outer;
  for (bool aggregated : {false, true}) {
    InjectFreeThreadedMarshalerFailure(E_OUTOFMEMORY);
    IUnknown* raw = reinterpret_cast<IUnknown*>(1);
    const HRESULT hr = aggregated ? CreateAggregatedConverterObject(&outer, &raw) : CreateConverterObject(&raw);
    InjectFreeThreadedMarshalerFailure(S_OK);
    EXPECT_EQ(hr, E_OUTOFMEMORY) << aggregated;
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(ModuleLockCount(), locks);
    EXPECT_EQ(outer.count, 1);
  }
}

}  // namespace
