// The landed getters against the real core module, found through the
// registry. Each case needs a process of its own (ctest runs it so); run
// together, the later cases skip.
#include <gtest/gtest.h>

#include "core/media/core_module_client.h"
#include "support/core_module_fixture.h"

namespace {

// Set once a case has made the process-wide objects (asking would make them).
bool g_made = false;

TEST(CoreModuleGetters, UnregisteredTheyStayNull) {
  TempRegistry registry;
  if (g_made) GTEST_SKIP() << "the core-module singletons exist already in this process";
  EXPECT_EQ(GetCoreFactory(), nullptr);
  EXPECT_EQ(GetCoreServiceObject(), nullptr);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_INPROC, IID_IZTFactory, &p), REGDB_E_CLASSNOTREG);
}

TEST(CoreModuleGetters, RegisteredTheyLoadTheSharedObject) {
  CoreModuleRegistration core;
  ASSERT_EQ(core.Result(), S_OK);
  g_made = true;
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

}  // namespace
