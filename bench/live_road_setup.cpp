/*
 * Builds and takes down the surroundings the live benchmarks need. Open points the registry at a
 * temporary folder before it registers the core module, then creates the live source, sets its
 * properties and opens the device. The destructor closes the device, releases it and then removes
 * the folder. The frame service and the preview are made independently of the source.
 */
#include "bench/live_road_setup.h"

#include <stdlib.h>

#include <filesystem>

#include "core/props/props_typed.h"
#include "core_module_stand_in/core_module.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "live/plugin_loader.h"
#include "platform/com/class_table.h"
#include "platform/loader/loader.h"
#include "platform/registry/hive_store.h"
#include "platform/text/utf_convert.h"
#include "platform/window/window_testing.h"

void SetLiveProp(IZTProps* props, const char16_t* name, const char16_t* value) {
  const ScopedBstr n(SysAllocString(name)), v(SysAllocString(value));
  props->PropsSet(n.Get(), v.Get());
}

PatternLiveSource::~PatternLiveSource() {
  if (opened_) device_->DeviceClose();
  // All three pointers are interfaces of one device object; they are dropped while the module name
  // and the registry folder still stand, and only then are those two undone.
  source_ = nullptr;
  props_ = nullptr;
  device_ = nullptr;
  SetModuleFileNameForTests(nullptr);
  if (!registry_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(registry_, ignored);
  }
}

std::string PatternLiveSource::Open(const char16_t* const* props) {
  char pattern[] = "/tmp/zt_bench_registry_XXXXXX";
  if (const char* dir = ::mkdtemp(pattern)) {
    registry_ = dir;
    ::setenv(kRegistryDirVariable, dir, 1);
  }
  HMODULE core = LoadLibraryW(Utf8ToUtf16(ZT_MODULE_DIR "/ZTCore.dll").c_str());
  auto reg = reinterpret_cast<HRESULT (*)()>(core ? GetProcAddress(core, "DllRegisterServer") : nullptr);
  if (!reg || FAILED(reg()) || !GetCoreFactory()) return "the core module cannot be loaded";
  SetModuleFileNameForTests(Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so").c_str());
  if (FAILED(CreateZTLive(nullptr, IID_IZTDevice, device_.PutVoid())) ||
      FAILED(device_->QueryInterface(IID_IZTSource, source_.PutVoid())) ||
      FAILED(device_->QueryInterface(IID_IZTProps, props_.PutVoid())))
    return "no live source";
  SetLiveProp(props_.Get(), u"device_sharing", u"false");
  // The list is walked two at a time up to a null name: interlace, top, null sets one property and
  // stops at i = 2. The caller's pairs come after device_sharing and before the device is opened.
  for (size_t i = 0; props && props[i]; i += 2) SetLiveProp(props_.Get(), props[i], props[i + 1]);
  HRESULT hr;
  {
    const ScopedBstr params(SysAllocString(u"format=HD1080-25p"));
    hr = device_->DeviceSet(eZTDT_Video, 0, params.Get());
  }
  if (SUCCEEDED(hr)) hr = device_->DeviceOpen(nullptr, nullptr);
  if (FAILED(hr)) return "the test-pattern device cannot be opened";
  opened_ = true;
  return {};
}

ComPtr<IKFrameService> BenchFrameService() {
  // The result of the first call is kept, null included, so a failed creation is not tried again.
  static ComPtr<IKFrameService> service = [] {
    ComPtr<IClassFactory> factory;
    ComPtr<IKFrameService> s;
    CoreModuleGetClassObject(CLSID_KFrameService, IID_IClassFactory, factory.PutVoid());
    if (factory) factory->CreateInstance(nullptr, IID_IKFrameService, s.PutVoid());
    return s;
  }();
  return service;
}

PreviewInHost::PreviewInHost() {
  host_ = null_window::CreateForeignWindow(nullptr, {0, 0, 1280, 720});
  XMLParse::CreatePropsNode(&settings_, u"k-props", nullptr, nullptr);
  XMLParse::PropsSetString(settings_, u"maintain_ar", u"true");
  preview_ = std::make_unique<D3DPreviewEx2>(settings_);
  preview_->PreviewAttachWindow(nullptr, reinterpret_cast<intptr_t>(host_), 0);
  preview_->PreviewShowVideo(false, true);
}

PreviewInHost::~PreviewInHost() {
  // The preview is attached to the host window, so it goes first; after Reset this line does
  // nothing.
  preview_.reset();
  null_window::DestroyForeignWindow(host_);
}
