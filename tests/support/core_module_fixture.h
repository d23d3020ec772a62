#pragma once
// Test support: ZTCore.so registered, through its own DllRegisterServer, in
// a private registry store; and the live counts of a module copy, checked
// back at their start when a test ends.
#include <gtest/gtest.h>

#include <string>

#include "core/media/core_module_interfaces.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "core_module_stand_in/core_module.h"
#include "platform/loader/loader.h"
#include "platform/text/utf_convert.h"
#include "support/temp_registry.h"

// The shared object as the build places it.
inline std::u16string CoreModulePath() { return Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.so"); }

class CoreModuleRegistration {
 public:
  CoreModuleRegistration() {
    // Loaded once and kept, as the class resolver keeps it.
    HMODULE module = LoadLibraryW(CoreModulePath().c_str());
    auto reg = reinterpret_cast<HRESULT (*)()>(module ? GetProcAddress(module, "DllRegisterServer") : nullptr);
    m_result = reg ? reg() : E_FAIL;
  }
  HRESULT Result() const { return m_result; }
  const TempRegistry& Registry() const { return m_registry; }

 private:
  TempRegistry m_registry;
  HRESULT m_result = E_FAIL;
};

// Counts of the module copy behind a service object.
inline void CoreLiveCounts(IUnknown* service, int64_t* frames, int64_t* buffers) {
  *frames = *buffers = -1;
  ComPtr<IKCoreModuleTest> test;
  if (service && SUCCEEDED(service->QueryInterface(IID_IKCoreModuleTest, test.PutVoid())))
    test->LiveCounts(frames, buffers);
}

// Expects the counts back at their start when it goes.
class LiveCountsCheck {
 public:
  explicit LiveCountsCheck(IUnknown* service) : m_service(service) { CoreLiveCounts(service, &m_frames, &m_buffers); }
  ~LiveCountsCheck() {
    int64_t frames = 0, buffers = 0;
    CoreLiveCounts(m_service.Get(), &frames, &buffers);
    EXPECT_EQ(frames, m_frames) << "frames left alive";
    EXPECT_EQ(buffers, m_buffers) << "picture buffers left alive";
  }

 private:
  ComPtr<IUnknown> m_service;
  int64_t m_frames = 0;
  int64_t m_buffers = 0;
};

// The service object of the linked-in module copy (no registry involved).
inline ComPtr<IKFrameService> LinkedCoreService() {
  ComPtr<IClassFactory> factory;
  ComPtr<IKFrameService> service;
  if (SUCCEEDED(CoreModuleGetClassObject(CLSID_KFrameService, IID_IClassFactory, factory.PutVoid())))
    factory->CreateInstance(nullptr, IID_IKFrameService, service.PutVoid());
  return service;
}

template <class I>
ComPtr<I> QueryAs(IUnknown* object) {
  ComPtr<I> out;
  if (object) object->QueryInterface(InterfaceId<I>::value, out.PutVoid());
  return out;
}
