/*
 * Exercises the property bag through IPropertyBag, IErrorLog and the object itself, writing
 * VARIANTs and reading them back. A new bag starts with no references, so the first QueryInterface
 * or AddRef keeps it alive and the matching Release destroys it. The type a VARIANT carries into
 * Read is the type asked for, and an empty one takes the stored type.
 */
#include "core/props/property_bag.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// m_bag holds the one reference the fixture owns; m_object is a borrowed pointer to the same bag,
// valid until TearDown.
class PropertyBagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CCoPropertyBag* p = nullptr;
    ASSERT_EQ(CCoPropertyBag::CreateInstance(&p), S_OK);
    ASSERT_EQ(p->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&m_bag)), S_OK);
    m_object = p;
  }
  void TearDown() override {
    if (m_bag) m_bag->Release();
  }
  HRESULT WriteI4(const char16_t* name, LONG v) {
    VARIANT var;
    VariantInit(&var);
    var.vt = VT_I4;
    var.lVal = v;
    return m_bag->Write(name, &var);
  }
  IPropertyBag* m_bag = nullptr;
  CCoPropertyBag* m_object = nullptr;
};

TEST_F(PropertyBagTest, ReadConvertsToTheWantedType) {
  ASSERT_EQ(WriteI4(u"A", 5), S_OK);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;  // wanted type only; no text to free
  ASSERT_EQ(m_bag->Read(u"A", &v, nullptr), S_OK);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(v.bstrVal), u"5");
  VariantClear(&v);

  // VariantClear left v empty, so this read returns the stored integer unconverted.
  ASSERT_EQ(m_bag->Read(u"A", &v, nullptr), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 5);

  // Changing vt by hand leaves the integer 5 in the union, so v is no real object reference and
  // must not be cleared afterwards.
  v.vt = VT_DISPATCH;
  EXPECT_EQ(m_bag->Read(u"A", &v, nullptr), E_FAIL);
  EXPECT_EQ(v.vt, VT_DISPATCH);  // left as it was
}

TEST_F(PropertyBagTest, NamesAreExactAndRewritesMoveToTheEnd) {
  ASSERT_EQ(WriteI4(u"A", 1), S_OK);
  ASSERT_EQ(WriteI4(u"B", 2), S_OK);
  ASSERT_EQ(WriteI4(u"A", 3), S_OK);
  EXPECT_EQ(m_object->Names(), (std::vector<std::u16string>{u"B", u"A"}));
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(m_bag->Read(u"A", &v, nullptr), S_OK);
  EXPECT_EQ(v.lVal, 3);
  VariantInit(&v);
  EXPECT_EQ(m_bag->Read(u"a", &v, nullptr), E_INVALIDARG);
  EXPECT_EQ(m_bag->Read(u"never", &v, nullptr), E_INVALIDARG);
}

TEST_F(PropertyBagTest, NullArguments) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(m_bag->Read(nullptr, &v, nullptr), E_POINTER);
  // Nothing named "A" is stored, yet the null VARIANT is reported first, as E_POINTER and not
  // E_INVALIDARG.
  EXPECT_EQ(m_bag->Read(u"A", nullptr, nullptr), E_POINTER);
  EXPECT_EQ(m_bag->Write(nullptr, &v), E_POINTER);
  EXPECT_EQ(m_bag->Write(u"A", nullptr), E_POINTER);
  EXPECT_EQ(CCoPropertyBag::CreateInstance(nullptr), E_POINTER);
}

TEST_F(PropertyBagTest, StoredTextIsACopy) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"fade");
  ASSERT_EQ(m_bag->Write(u"name", &v), S_OK);
  // Freeing the caller's string before the read exposes a bag that kept just the pointer.
  VariantClear(&v);
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(m_bag->Read(u"name", &r, nullptr), S_OK);
  EXPECT_EQ(std::u16string(r.bstrVal), u"fade");
  VariantClear(&r);
}

TEST_F(PropertyBagTest, ErrorLogAndObjectName) {
  IErrorLog* log = nullptr;
  ASSERT_EQ(m_bag->QueryInterface(IID_IErrorLog, reinterpret_cast<void**>(&log)), S_OK);
  EXPECT_EQ(log->AddError(u"A", nullptr), S_OK);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(log->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(m_bag->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  // COM identity: IUnknown asked for through either interface must be the same pointer.
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  log->Release();
  EXPECT_EQ(std::u16string(m_object->GetObjectName()), u"CCoPropertyBag");
}

TEST(PropertyBag, LastReleaseUnlocksTheModule) {
  const LONG before = ModuleLockCount();
  CCoPropertyBag* p = nullptr;
  ASSERT_EQ(CCoPropertyBag::CreateInstance(&p), S_OK);
  // The module is locked on creation, before the first AddRef.
  EXPECT_EQ(ModuleLockCount(), before + 1);
  p->AddRef();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"kept until the bag goes");
  ASSERT_EQ(p->Write(u"t", &v), S_OK);
  VariantClear(&v);
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(ModuleLockCount(), before);
}

TEST(PropertyBagThreaded, ConcurrentWritersAndReaders) {
  CCoPropertyBag* p = nullptr;
  ASSERT_EQ(CCoPropertyBag::CreateInstance(&p), S_OK);
  p->AddRef();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([p, t] {
      // Each thread writes its own name, 'a' to 'd', while all four read "a", so rewrites and
      // conversions overlap on one entry.
      const char16_t name[] = {char16_t(u'a' + t), 0};
      for (int i = 0; i < 500; ++i) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = i;
        p->Write(name, &v);
        VariantInit(&v);
        v.vt = VT_BSTR;
        // A read may come before the first write of "a"; v then has no string to free, so it is
        // cleared on success only.
        if (p->Read(u"a", &v, nullptr) == S_OK) VariantClear(&v);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(p->Names().size(), 4u);
  p->Release();
}

}  // namespace
