// A frame converted into another video format on the caller's thread, and
// the asynchronous form a converter asks for, which runs on the worker.
#include <memory>
#include <string_view>
#include <utility>

#include "convert/frame_processor.h"
#include "platform/base/hr_exception.h"
#include "platform/com/class_table.h"
#include "core_module_stand_in/core_module.h"
#include "core_module_stand_in/frame.h"
#include "platform/text/case_fold.h"

namespace zt_core_module {

HRESULT CoreFrame::ZTConvert(const K_AV_PROPS* target, IZTFrame** converted, int32_t rest, BSTR props, BSTR line) {
  if (!converted) return E_POINTER;
  if (props && EqualNoCase(std::u16string_view(props), std::u16string_view(u"_async_call_"))) {
    // The source comes in *converted; this frame is the output, written on
    // the worker through the converter's given-frame form with the packed word.
    IZTFrame* source = *converted;
    if (!source) return E_POINTER;
    IUnknown* caller = CurrentAsyncCaller();
    if (!caller) return E_UNEXPECTED;
    ComPtr<IZTConverter> converter;
    if (FAILED(caller->QueryInterface(IID_IZTConverter, converter.PutVoid()))) return E_NOINTERFACE;
    return HResultBarrier([&, this] {
      // The call back carries the marker of the asynchronous calls, as a
      // transition's does: the converter writes the picture of its line's own request.
      auto held = std::make_shared<std::pair<ScopedBstr, ScopedBstr>>(HeldCopy(line), HeldCopy(u"_async_call_", true));
      ComPtr<IZTFrame> in(source), self(static_cast<IZTFrame*>(this));
      return PostPictureWork([converter, in, self, held, rest]() mutable {
        IZTFrame* out = self.Get();
        int32_t word = rest;
        return converter->ConverterFrameConvert(held->first.Get(), in.Get(), nullptr, &out, &word, held->second.Get());
      });
    });
  }
  *converted = nullptr;
  if (!target) return E_POINTER;
  return HResultBarrier([&, this]() -> HRESULT {
    WaitPicture();
    ComPtr<IClassFactory> factory;
    ComPtr<IKFrameService> service;
    HRESULT hr = CoreModuleGetClassObject(CLSID_KFrameService, IID_IClassFactory, factory.PutVoid());
    if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IKFrameService, service.PutVoid());
    if (FAILED(hr)) return hr;
    // The conversion reads a reference clone made of one snapshot, which
    // holds the picture and keeps its record whatever happens to this frame.
    ComPtr<CoreFrame> source = CloneFrame(eKFC_Reference, eZTCC_Default);
    // A processor per call: its lane threads and the frames it holds end with the call.
    FrameProcessor processor;
    ComPtr<IKFrameInternal> out;
    hr = processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &target->vidProps, 2, out.Put(), nullptr);
    if (FAILED(hr)) return hr;
    return out->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(converted));
  });
}

}  // namespace zt_core_module
