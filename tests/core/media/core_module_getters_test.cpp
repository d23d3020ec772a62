// The landed getters against the real core module, found through the
// registry. The process-wide objects they make live as long as the process,
// so each case runs in a fresh child process of this binary.
#include <gtest/gtest.h>

#include "core/media/core_module_client.h"
#include "support/core_module_fixture.h"

namespace {

void Unregistered() {
  TempRegistry registry;
  EXPECT_EQ(GetCoreFactory(), nullptr);
  EXPECT_EQ(GetCoreServiceObject(), nullptr);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_INPROC, IID_IZTFactory, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_KFrameService, nullptr, CLSCTX_INPROC, IID_IKFrameService, &p), REGDB_E_CLASSNOTREG);
}

void Registered() {
  CoreModuleRegistration core;
  ASSERT_EQ(core.Result(), S_OK);
  IZTFactory* factory = GetCoreFactory();
  IKFrameService* service = GetCoreServiceObject();
  ASSERT_NE(factory, nullptr);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(GetCoreFactory(), factory);
  LiveCountsCheck counts(service);
  // A frame made by the factory is made local by the service without a copy.
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(factory->ZTFrameCreatePlain(256, frame.Put()), S_OK);
  ComPtr<IKFrameInternal> local;
  ASSERT_EQ(MakeFrameLocalExt(frame.Get(), local.Put(), false), S_OK);
  EXPECT_EQ(QueryAs<IUnknown>(local.Get()).Get(), QueryAs<IUnknown>(frame.Get()).Get());
  int32_t bytes = 0;
  int64_t address = 0;
  EXPECT_EQ(local->VideoGetBytes(&bytes, &address), S_OK);
  EXPECT_EQ(bytes, 256);
  EXPECT_EQ(address % 32, 0);
}

ZT_CHILD_BODY(CoreModuleUnregistered) {
  Unregistered();
  return !::testing::Test::HasFailure();
}

ZT_CHILD_BODY(CoreModuleRegistered) {
  Registered();
  return !::testing::Test::HasFailure();
}

TEST(CoreModuleGetters, UnregisteredTheyStayNull) {
  EXPECT_TRUE(WaitChild(StartChild("CoreModuleUnregistered", ""))) << "the child process failed";
}
TEST(CoreModuleGetters, RegisteredTheyLoadTheSharedObject) {
  EXPECT_TRUE(WaitChild(StartChild("CoreModuleRegistered", ""))) << "the child process failed";
}

}  // namespace
