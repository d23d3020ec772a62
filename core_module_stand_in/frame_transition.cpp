// A frame's asynchronous transition: the work is the caller's, so the frame
// calls it back on the module's worker.
#include <memory>
#include <string_view>
#include <utility>

#include "platform/base/hr_exception.h"
#include "platform/com/bstr.h"
#include "core_module_stand_in/core_module.h"
#include "core_module_stand_in/frame.h"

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
  return HResultBarrier([&, this] {
    // The callback receives this frame as its output; the work holds every
    // frame and text it passes until it has run.
    auto texts = std::make_shared<std::pair<ScopedBstr, ScopedBstr>>(HeldCopy(line), HeldCopy(transition));
    auto marker = std::make_shared<ScopedBstr>(HeldCopy(u"_async_call_", true));
    ComPtr<IZTFrame> first(from), second(*result), self(static_cast<IZTFrame*>(this));
    return PostPictureWork([caller, first, second, self, texts, marker, position]() mutable {
      IZTFrame* output = self.Get();
      return caller->AsyncTransitionMake(texts->first.Get(), first.Get(), second.Get(), position, &output,
                                         texts->second.Get(), marker->Get());
    });
  });
}

}  // namespace zt_core_module
