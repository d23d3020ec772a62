// The live source's frames as a host reaches them with the host header
// alone: nothing of the platform layer or of the module's own headers is
// included here, so this file compiles only while the header carries the
// live source's frame interfaces.
#include "module/zentrim_lib.h"

namespace {

template <class I>
I* Query(IUnknown* object, REFIID iid) {
  void* p = nullptr;
  return object && SUCCEEDED(object->QueryInterface(iid, &p)) ? static_cast<I*>(p) : nullptr;
}

HRESULT SetSetting(IZTProps* settings, const OLECHAR* name, const OLECHAR* value) {
  BSTR n = SysAllocString(name), v = SysAllocString(value);
  const HRESULT hr = settings->PropsSet(n, v);
  SysFreeString(n);
  SysFreeString(v);
  return hr;
}

}  // namespace

// Opens the first test-pattern device of a ZTLive object in the given format
// (without the sharing server), pulls one frame through IZTSource and gives
// back its properties; the device is closed again. rotate, when given, is
// the source's "rotate" setting.
HRESULT PullFrameAsAHost(IUnknown* live, const OLECHAR* format, K_AV_PROPS* props, const OLECHAR* rotate) {
  IZTProps* settings = Query<IZTProps>(live, IID_IZTProps);
  IZTDevice* device = Query<IZTDevice>(live, IID_IZTDevice);
  IZTSource* source = Query<IZTSource>(live, IID_IZTSource);
  HRESULT hr = settings && device && source ? S_OK : E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = SetSetting(settings, u"device_sharing", u"false");
  if (SUCCEEDED(hr) && rotate) hr = SetSetting(settings, u"rotate", rotate);
  if (SUCCEEDED(hr)) {
    BSTR params = SysAllocString(format);
    hr = device->DeviceSet(eZTDT_Video, 0, params);
    SysFreeString(params);
  }
  if (SUCCEEDED(hr)) hr = device->DeviceOpen(nullptr, nullptr);
  if (SUCCEEDED(hr)) {
    IZTFrame* frame = nullptr;
    hr = source->SourceFrameGet(100'000'000, &frame, nullptr);  // up to 10 s: a loaded machine is slow
    if (SUCCEEDED(hr) && !frame) hr = E_UNEXPECTED;
    if (frame) {
      *props = K_AV_PROPS{};
      frame->ZTAVPropsGet(props, nullptr);
      frame->Release();
    }
    device->DeviceClose();
  }
  if (source) source->Release();
  if (device) device->Release();
  if (settings) settings->Release();
  return hr;
}
