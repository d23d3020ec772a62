// The converter object: creation, its tables, and the two line maps.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "converter/converter_object.h"
#include "platform/com/bstr.h"

namespace {

struct Converter {
  Converter() {
    IUnknown* raw = nullptr;
    EXPECT_EQ(CreateConverterObject(&raw), S_OK);  // count 0: the holder takes the first reference
    unk = raw;
    unk->QueryInterface(IID_IZTConverter, conv.PutVoid());
    unk->QueryInterface(IID_IZTTransition, trans.PutVoid());
    object = static_cast<CCoZTConverter*>(conv.Get());
  }
  ComPtr<IUnknown> unk;
  ComPtr<IZTConverter> conv;
  ComPtr<IZTTransition> trans;
  CCoZTConverter* object = nullptr;
};

TEST(ConverterObject, CreationAndInterfaces) {
  EXPECT_EQ(CreateConverterObject(nullptr), E_POINTER);
  const LONG locks = ModuleLockCount();
  {
    IUnknown* raw = nullptr;
    ASSERT_EQ(CreateConverterObject(&raw), S_OK);
    EXPECT_EQ(raw->AddRef(), 1u);             // created at 0
    EXPECT_EQ(ModuleLockCount(), locks + 2);  // the object and its marshaler
    ComPtr<IUnknown> u = ComPtr<IUnknown>::Attach(raw);
    ComPtr<IZTConverter> c;
    ComPtr<IZTTransition> t;
    ComPtr<IUnknown> again, other;
    EXPECT_EQ(u->QueryInterface(IID_IZTConverter, c.PutVoid()), S_OK);
    EXPECT_EQ(u->QueryInterface(IID_IZTTransition, t.PutVoid()), S_OK);
    EXPECT_EQ(t->QueryInterface(IID_IUnknown, again.PutVoid()), S_OK);
    EXPECT_EQ(again.Get(), u.Get());
    EXPECT_EQ(static_cast<void*>(c.Get()), static_cast<void*>(u.Get()));
    EXPECT_EQ(u->QueryInterface(IID_IKFrameInternal, other.PutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(other.Get());
  }
  EXPECT_EQ(ModuleLockCount(), locks);
}

// The tables are called by slot number from other modules.
TEST(ConverterObject, SlotOrder) {
  Converter c;
  c.object->FindOrCreateConverterLine(u"a");
  c.object->FindOrCreateTransitionLine(u"a");
  BSTR name = SysAllocString(u"a");
  using Reset = HRESULT (*)(void*, BSTR);
  void** primary = *reinterpret_cast<void***>(c.conv.Get());
  void** second = *reinterpret_cast<void***>(c.trans.Get());
  // IZTTransition slot 4: the transition line only.
  EXPECT_EQ(reinterpret_cast<Reset>(second[4])(c.trans.Get(), name), S_OK);
  EXPECT_EQ(c.object->TransitionLines().Count(), 0);
  EXPECT_EQ(c.object->ConversionLines().Count(), 1);
  // IZTConverter slot 4: both.
  c.object->FindOrCreateTransitionLine(u"a");
  EXPECT_EQ(reinterpret_cast<Reset>(primary[4])(c.conv.Get(), name), S_OK);
  EXPECT_EQ(c.object->TransitionLines().Count(), 0);
  EXPECT_EQ(c.object->ConversionLines().Count(), 0);
  // Slot 3 of each: the make calls, which create their lines.
  using Convert = HRESULT (*)(void*, BSTR, IZTFrame*, K_AV_PROPS*, IZTFrame**, int32_t*, BSTR);
  reinterpret_cast<Convert>(primary[3])(c.conv.Get(), name, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(c.object->ConversionLines().Count(), 1);
  using Make = HRESULT (*)(void*, BSTR, IZTFrame*, IZTFrame*, double, IZTFrame**, BSTR, BSTR);
  EXPECT_EQ(reinterpret_cast<Make>(second[3])(c.trans.Get(), name, nullptr, nullptr, 0.5, nullptr, nullptr, nullptr),
            E_POINTER);
  EXPECT_EQ(c.object->TransitionLines().Count(), 1);
  SysFreeString(name);
}

TEST(ConverterObject, LineNames) {
  Converter c;
  CCoZTConverter* o = c.object;
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {nullptr, u"", true},
      {u"Line", u"LINE", true},
      {u"line", u"lIne", true},
      {u"[a]", u"{a}", false},
      {u"a", u"b", false},
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", true},
      {u"a", u"a ", false},
      // Deseret letters: a surrogate pair folds as one character.
      {u"\U00010400bc", u"\U00010428BC", true},
      {u"\U00010400", u"\U00010401", false},
  };
  for (const auto& k : cases) {
    ComPtr<KConverterRC_AV> x = o->FindOrCreateConverterLine(k.a);
    ComPtr<KConverterRC_AV> y = o->FindOrCreateConverterLine(k.b);
    ASSERT_TRUE(x.Get() && y.Get());
    EXPECT_EQ(x.Get() == y.Get(), k.same) << (k.b ? std::string(k.b, k.b + 1).c_str() : "null");
    o->ConverterReset(nullptr);
  }
}

TEST(ConverterObject, Resets) {
  Converter c;
  CCoZTConverter* o = c.object;
  for (const char16_t* n : {u"", u"a", u"b"}) {
    o->FindOrCreateConverterLine(n);
    o->FindOrCreateTransitionLine(n);
  }
  BSTR a = SysAllocString(u"A");
  BSTR missing = SysAllocString(u"zz");
  BSTR empty = SysAllocString(u"");
  EXPECT_EQ(o->TransitionReset(a), S_OK);
  EXPECT_EQ(o->TransitionLines().Count(), 2);
  EXPECT_EQ(o->ConversionLines().Count(), 3);
  EXPECT_EQ(o->ConverterReset(missing), S_OK);
  EXPECT_EQ(o->ConversionLines().Count(), 3);
  EXPECT_EQ(o->ConverterReset(a), S_OK);
  EXPECT_EQ(o->ConversionLines().Count(), 2);
  // A reset with the empty name drops every line, not only "".
  EXPECT_EQ(o->ConversionLines().Remove(u"b"), 1);
  EXPECT_EQ(o->ConversionLines().Remove(u"b"), 0);
  o->FindOrCreateConverterLine(u"b");
  EXPECT_EQ(o->ConverterReset(empty), S_OK);
  EXPECT_EQ(o->ConversionLines().Count(), 0);
  EXPECT_EQ(o->TransitionLines().Count(), 0);
  // A state held by a call outlives its reset; the next use gets a new one.
  ComPtr<KConverterRC_AV> held = o->FindOrCreateConverterLine(u"x");
  o->ConverterReset(nullptr);
  EXPECT_EQ(held->RefCount(), 1);
  EXPECT_NE(o->FindOrCreateConverterLine(u"x").Get(), held.Get());
  SysFreeString(a);
  SysFreeString(missing);
  SysFreeString(empty);
}

TEST(ConverterObjectThreaded, ConcurrentFirstUseAndResets) {
  for (int32_t round = 0; round < 20; ++round) {
    Converter c;
    std::vector<KConverterRC_AV*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] {
        ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(i % 2 ? u"Shared" : u"sHARED");
        seen[i] = line.Get();
      });
    for (std::thread& t : threads) t.join();
    for (KConverterRC_AV* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(c.object->ConversionLines().Count(), 1);
    // Uses and resets racing: every use gets a state.
    threads.clear();
    for (int32_t i = 0; i < 4; ++i)
      threads.emplace_back([&, i] {
        for (int32_t j = 0; j < 50; ++j) {
          if (i == 0)
            c.object->ConverterReset(nullptr);
          else
            EXPECT_TRUE(c.object->FindOrCreateConverterLine(u"shared").Get());
        }
      });
    for (std::thread& t : threads) t.join();
  }
}

TEST(ConverterObject, CloneFrameInternalRefusesNull) {
  IKFrameInternal* out = reinterpret_cast<IKFrameInternal*>(1);
  EXPECT_EQ(CloneFrameInternal(nullptr, &out, eKFC_Video, static_cast<eZTCC>(0)), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CloneFrameInternal(nullptr, nullptr, eKFC_Video, static_cast<eZTCC>(0)), E_POINTER);
}

}  // namespace

namespace {

TEST(ConverterObject, EntryRefusesUnusableRatesAndResetsOneLine) {
  Converter c;
  CCoZTConverter* o = c.object;
  ComPtr<KConverterRC_AV> a = o->FindOrCreateConverterLine(u"a");
  ComPtr<KConverterRC_AV> empty = o->FindOrCreateConverterLine(u"");
  const char16_t* bad[] = {u"rate=nan", u"rate=inf", u"rate=0.0005", u"rate=-0.0001", u"rate=1001", u"rate=-5000"};
  for (const char16_t* text : bad) {
    BSTR props = SysAllocString(text);
    BSTR name = SysAllocString(u"b");
    EXPECT_EQ(o->ConverterFrameConvert(name, nullptr, nullptr, nullptr, nullptr, props), E_INVALIDARG)
        << std::string(text, text + 6);
    EXPECT_EQ(o->ConversionLines().Count(), 2);  // nothing created
    SysFreeString(props);
    SysFreeString(name);
  }
  // "reset" with the empty name drops only the line "", not every line.
  BSTR props = SysAllocString(u"reset=true");
  o->ConverterFrameConvert(nullptr, nullptr, nullptr, nullptr, nullptr, props);
  EXPECT_EQ(o->ConversionLines().Count(), 2);
  EXPECT_EQ(o->FindOrCreateConverterLine(u"a").Get(), a.Get());
  EXPECT_NE(o->FindOrCreateConverterLine(u"").Get(), empty.Get());
  BSTR name = SysAllocString(u"A");
  o->ConverterFrameConvert(name, nullptr, nullptr, nullptr, nullptr, props);
  EXPECT_NE(o->FindOrCreateConverterLine(u"a").Get(), a.Get());
  SysFreeString(props);
  SysFreeString(name);
}

}  // namespace
