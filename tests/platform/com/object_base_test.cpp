#include "platform/com/object_base.h"

#include <gtest/gtest.h>

namespace {

struct IFirst : IUnknown {
  virtual int First() = 0;

 protected:
  ~IFirst() = default;
};
struct ISecond : IUnknown {
  virtual int Second() = 0;

 protected:
  ~ISecond() = default;
};
constexpr IID IID_IFirst = {0x11111111, 0x1111, 0x1111, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr IID IID_ISecond = {0x22222222, 0x2222, 0x2222, {2, 2, 2, 2, 2, 2, 2, 2}};
constexpr IID IID_IOther = {0x33333333, 0x3333, 0x3333, {3, 3, 3, 3, 3, 3, 3, 3}};

}  // namespace

template <>
struct InterfaceId<IFirst> {
  static constexpr const IID& value = IID_IFirst;
};
template <>
struct InterfaceId<ISecond> {
  static constexpr const IID& value = IID_ISecond;
};

namespace {

int g_destroyed = 0;

class CTwoFaces : public ComObjectRoot, public IFirst, public ISecond {
 public:
  using Interfaces = InterfaceMap<IFirst, ISecond>;
  int First() override { return 1; }
  int Second() override { return 2; }
  HRESULT FinalConstruct() { return m_fail ? E_ACCESSDENIED : S_OK; }

 protected:
  explicit CTwoFaces(bool fail = false) : m_fail(fail) {}
  ~CTwoFaces() { ++g_destroyed; }

 private:
  bool m_fail;
};

TEST(ComObject, CreatedWithCountZeroAndModuleLocked) {
  const LONG before = ModuleLockCount();
  ComObject<CTwoFaces>* p = nullptr;
  ASSERT_EQ(ComObject<CTwoFaces>::CreateInstance(&p), S_OK);
  EXPECT_EQ(p->RefCount(), 0);
  EXPECT_EQ(ModuleLockCount(), before + 1);
  EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
  EXPECT_EQ(p->AddRef(), 1u);
  const int destroyed = g_destroyed;
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(g_destroyed, destroyed + 1);
  EXPECT_EQ(ModuleLockCount(), before);
  EXPECT_EQ(ModuleCanUnloadNow(), before == 0 ? S_OK : S_FALSE);
}

TEST(ComObject, QueryInterfaceFollowsTheMap) {
  ComObject<CTwoFaces>* p = nullptr;
  ASSERT_EQ(ComObject<CTwoFaces>::CreateInstance(&p), S_OK);
  p->AddRef();
  IFirst* first = nullptr;
  ISecond* second = nullptr;
  IUnknown* unk1 = nullptr;
  IUnknown* unk2 = nullptr;
  void* other = reinterpret_cast<void*>(1);
  ASSERT_EQ(p->GetUnknown()->QueryInterface(IID_IFirst, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(first->QueryInterface(IID_ISecond, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(first->First(), 1);
  EXPECT_EQ(second->Second(), 2);
  // Identity: IUnknown from any interface is the same pointer.
  ASSERT_EQ(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk1)), S_OK);
  ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk2)), S_OK);
  EXPECT_EQ(unk1, unk2);
  EXPECT_EQ(second->QueryInterface(IID_IOther, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(second->QueryInterface(IID_IFirst, nullptr), E_POINTER);
  EXPECT_EQ(p->RefCount(), 5);
  unk2->Release();
  unk1->Release();
  second->Release();
  first->Release();
  EXPECT_EQ(p->Release(), 0u);
}

TEST(ComObject, FailedConstructionDeletesAndUnlocks) {
  const LONG before = ModuleLockCount();
  const int destroyed = g_destroyed;
  ComObject<CTwoFaces>* p = reinterpret_cast<ComObject<CTwoFaces>*>(8);
  EXPECT_EQ(ComObject<CTwoFaces>::CreateInstance(&p, true), E_ACCESSDENIED);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_destroyed, destroyed + 1);
  EXPECT_EQ(ModuleLockCount(), before);
  EXPECT_EQ(ComObject<CTwoFaces>::CreateInstance(nullptr), E_POINTER);
}

TEST(ComPtr, HoldsAndReleasesOneReference) {
  ComObject<CTwoFaces>* p = nullptr;
  ASSERT_EQ(ComObject<CTwoFaces>::CreateInstance(&p), S_OK);
  const int destroyed = g_destroyed;
  {
    ComPtr<IFirst> first(p);
    EXPECT_EQ(p->RefCount(), 1);
    ComPtr<ISecond> second;
    ASSERT_EQ(first->QueryInterface(IID_ISecond, second.PutVoid()), S_OK);
    ComPtr<ISecond> copy = second;
    EXPECT_EQ(p->RefCount(), 3);
  }
  EXPECT_EQ(g_destroyed, destroyed + 1);
}

}  // namespace
