// A frame's asynchronous transition: the work is the caller's, so the frame
// calls it back at once on the calling thread.
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/core_module/core_module.h"
#include "platform/core_module/frame.h"

namespace zt_core_module {

namespace {

thread_local IUnknown* t_asyncCaller = nullptr;

}  // namespace

IUnknown* CurrentAsyncCaller() { return t_asyncCaller; }

HRESULT SwapAsyncCaller(IUnknown* caller, IUnknown** previous) {
  if (caller) caller->AddRef();
  IUnknown* before = t_asyncCaller;
  t_asyncCaller = caller;
  if (previous) {
    *previous = before;
  } else if (before) {
    before->Release();
  }
  return S_OK;
}

HRESULT CoreFrame::ZTTransition(IZTFrame* from, IZTFrame** result, double position, BSTR transition, BSTR props,
                                BSTR line) {
  // The synchronous form is the converter's, not this module's.
  if (!props || std::u16string_view(props).find(u"_async_call_") == std::u16string_view::npos) return E_NOTIMPL;
  if (!result) return E_POINTER;
  if (!t_asyncCaller) return E_UNEXPECTED;
  ComPtr<IKAsyncTransitionCaller> caller;
  if (FAILED(t_asyncCaller->QueryInterface(IID_IKAsyncTransitionCaller, caller.PutVoid()))) return E_NOINTERFACE;
  // The callback receives this frame as its output, held for the call.
  ComPtr<IZTFrame> self(static_cast<IZTFrame*>(this));
  IZTFrame* output = self.Get();
  BSTR marker = SysAllocString(u"_async_call_");
  if (!marker) return E_OUTOFMEMORY;
  const HRESULT hr = caller->AsyncTransitionMake(line, from, *result, position, &output, transition, marker);
  SysFreeString(marker);
  return hr;
}

}  // namespace zt_core_module
