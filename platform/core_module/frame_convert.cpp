// A frame converted into another video format on the caller's thread.
#include <string_view>

#include "convert/frame_processor.h"
#include "platform/base/hr_exception.h"
#include "platform/com/class_table.h"
#include "platform/core_module/core_module.h"
#include "platform/core_module/frame.h"

namespace zt_core_module {

HRESULT CoreFrame::ZTConvert(const K_AV_PROPS* target, IZTFrame** converted, int32_t /*rest*/, BSTR props,
                             BSTR /*line*/) {
  if (!converted) return E_POINTER;
  *converted = nullptr;
  if (!target) return E_POINTER;
  // The asynchronous form is the converter's, not this module's.
  if (props && std::u16string_view(props).find(u"_async_call_") != std::u16string_view::npos) return E_NOTIMPL;
  return HResultBarrier([&, this]() -> HRESULT {
    ComPtr<IClassFactory> factory;
    ComPtr<IKFrameService> service;
    HRESULT hr = CoreModuleGetClassObject(CLSID_KFrameService, IID_IClassFactory, factory.PutVoid());
    if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IKFrameService, service.PutVoid());
    if (FAILED(hr)) return hr;
    // A processor per call: its lane threads and the frames it holds end with the call.
    FrameProcessor processor;
    ComPtr<IKFrameInternal> out;
    hr = processor.FrameGeometryProcess(service.Get(), this, nullptr, &target->vidProps, 2, out.Put(), nullptr);
    if (FAILED(hr)) return hr;
    return out->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(converted));
  });
}

}  // namespace zt_core_module
