/*
 * Creates the core factory and the frame service on demand, keeps them in two process-wide
 * pointers, and builds the frame helpers on them. The getters read the pointers without a lock and
 * take it only to create what is missing. The make-local functions try the factory and then the
 * service through MakeLocalAs, while CreatePlainFrame picks the service only when there is no
 * factory. CreateClearedFrame works with a service its caller passes in.
 */
#include "core/media/core_module_client.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/media/video_format.h"

#include "platform/base/hr_exception.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "platform/process/activation_context.h"
#include "platform/process/file_attributes.h"
#include "platform/process/module_file_name.h"
#include "platform/sync/critical_section.h"
#include "platform/threads/wait.h"

namespace {

// Set once, read without the lock afterwards.
std::atomic<IZTFactory*> g_pCoreFactory{nullptr};
std::atomic<IKFrameService*> g_pCoreService{nullptr};

// Recursive: the service getter takes the factory getter under it.
CriticalSection& CoreModuleLock() {
  // Allocated and never deleted, so a call made while statics are being destroyed still finds a
  // live lock.
  static CriticalSection* lock = new CriticalSection;
  return *lock;
}

template <class I>
I* CreateCoreObject(REFCLSID clsid) {
  // The manifest's context stays active until this function returns, after the object is made.
  // Whether the activation worked is not checked, so creation is tried without a manifest too.
  HostManifestActivation activation;
  I* object = nullptr;
  try {
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC, InterfaceId<I>::value, reinterpret_cast<void**>(&object))))
      object = nullptr;
  } catch (...) {
    object = nullptr;
  }
  return object;
}

template <class I>
HRESULT QueryInto(IUnknown* object, I** out) {
  return object->QueryInterface(InterfaceId<I>::value, reinterpret_cast<void**>(out));
}

// The two ways of MakeFrameLocal, handing out interface I.
template <class I>
HRESULT MakeLocalAs(IUnknown* frame, I** out, bool bAlwaysClone) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IZTFrame> byFactory;
  // The result is dropped: when no frame comes back, or one that lacks interface I, the service is
  // tried next.
  MakeFrameLocalByFactory(frame, byFactory.Put(), bAlwaysClone);
  if (byFactory && SUCCEEDED(QueryInto(byFactory.Get(), out))) return S_OK;
  *out = nullptr;
  ComPtr<IKFrameInternal> byService;
  const HRESULT hr = MakeFrameLocalByService(frame, byService.Put(), bAlwaysClone);
  if (byService) return QueryInto(byService.Get(), out);
  // A success that brought no object must not look like one to the caller, so it becomes
  // E_NOINTERFACE.
  return FAILED(hr) ? hr : E_NOINTERFACE;
}

}  // namespace

IZTFactory* GetCoreFactory() {
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the finished object, without taking the lock.
  if (IZTFactory* factory = g_pCoreFactory.load(std::memory_order_acquire)) return factory;
  CriticalSectionLock lock(CoreModuleLock());
  // Another thread may have made the factory while this one waited for the lock; the second look
  // keeps it from being made twice.
  if (!g_pCoreFactory.load(std::memory_order_relaxed))
    g_pCoreFactory.store(CreateCoreObject<IZTFactory>(CLSID_ZTFactory), std::memory_order_release);
  return g_pCoreFactory.load(std::memory_order_acquire);
}

IKFrameService* GetCoreServiceObject() {
  if (IKFrameService* service = g_pCoreService.load(std::memory_order_acquire)) return service;
  CriticalSectionLock lock(CoreModuleLock());
  if (!g_pCoreService.load(std::memory_order_relaxed)) {
    IKFrameService* service = nullptr;
    // With a factory the service is asked of it, and a failed query leaves null until the next
    // call; the class identifier is used only when there is no factory.
    if (IZTFactory* factory = GetCoreFactory()) {
      if (FAILED(QueryInto(factory, &service))) service = nullptr;
    } else {
      service = CreateCoreObject<IKFrameService>(CLSID_KFrameService);
    }
    g_pCoreService.store(service, std::memory_order_release);
  }
  return g_pCoreService.load(std::memory_order_acquire);
}

HRESULT ActivateHostManifest(HostManifestContext* context, const OLECHAR* manifestPath) {
  if (!context) return E_INVALIDARG;
  if (context->m_hActCtx) return S_FALSE;
  std::u16string path;
  if (manifestPath) {
    path = manifestPath;
  } else {
    OLECHAR exe[2081];
    const DWORD n = GetModuleFileNameW(nullptr, exe, 2081);
    // A result of 2081 means the path was cut off, so the 2080 characters before the terminator
    // are taken.
    path.assign(exe, n < 2081 ? n : 2080);
    path += u".manifest";
  }
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  ACTCTXW description{sizeof(ACTCTXW), 0, path.c_str()};
  HANDLE actCtx = CreateActCtxW(&description);
  if (actCtx == INVALID_HANDLE_VALUE) return E_INVALIDARG;
  context->m_hActCtx = actCtx;
  if (!ActivateActCtx(actCtx, &context->m_ulCookie)) {
    // Clearing both fields keeps DeactivateHostManifest from touching a context that was never
    // activated and is already released.
    ReleaseActCtx(actCtx);
    context->m_hActCtx = nullptr;
    context->m_ulCookie = 0;
  }
  return S_OK;
}

void DeactivateHostManifest(HostManifestContext* context) {
  if (!context) return;
  // The context is deactivated before its handle is released, and on the thread that activated it,
  // since activation is kept per thread. Clearing the fields makes a second call do nothing.
  if (context->m_ulCookie) DeactivateActCtx(0, context->m_ulCookie);
  if (context->m_hActCtx) ReleaseActCtx(context->m_hActCtx);
  context->m_ulCookie = 0;
  context->m_hActCtx = nullptr;
}

HRESULT MakeFrameLocalByFactory(IUnknown* frame, IZTFrame** local, bool bAlwaysClone) {
  if (!local) return E_POINTER;
  *local = nullptr;
  ComPtr<IZTFrame> asFrame;
  if (!frame || FAILED(QueryInto(frame, asFrame.Put())) || !asFrame) return E_NOINTERFACE;
  IZTFactory* factory = GetCoreFactory();
  if (!factory) return E_UNEXPECTED;
  return HResultBarrier([&] { return factory->ZTFrameMakeLocal(frame, local, bAlwaysClone ? 1 : 0); });
}

HRESULT MakeFrameLocalByService(IUnknown* object, IKFrameInternal** local, bool bAlwaysClone) {
  if (!local) return E_POINTER;
  *local = nullptr;
  ComPtr<IKFrameObject> frameObject;
  if (!object || FAILED(QueryInto(object, frameObject.Put())) || !frameObject) return E_NOINTERFACE;
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  ComPtr<IUnknown> made;
  const HRESULT hr =
      HResultBarrier([&] { return service->FrameMakeLocal(frameObject.Get(), made.Put(), bAlwaysClone ? 1 : 0); });
  // A success without an object passes through with *local null; MakeLocalAs turns it into a
  // failure.
  if (FAILED(hr) || !made) return hr;
  return QueryInto(made.Get(), local);
}

HRESULT MakeFrameLocal(IUnknown* frame, IZTFrame** local, bool bAlwaysClone) {
  return MakeLocalAs(frame, local, bAlwaysClone);
}

HRESULT MakeFrameLocalExt(IUnknown* frame, IKFrameInternal** local, bool bAlwaysClone) {
  return MakeLocalAs(frame, local, bAlwaysClone);
}

HRESULT MakeObjectLocal(IUnknown* object, IKFrameObject** local, bool bAlwaysClone) {
  return MakeLocalAs(object, local, bAlwaysClone);
}

HRESULT MakeHeldObjectLocal(IUnknown** held, bool bAlwaysClone) {
  if (!held) return E_POINTER;
  IKFrameObject* local = nullptr;
  const HRESULT hr = MakeObjectLocal(*held, &local, bAlwaysClone);
  if (FAILED(hr)) return hr;
  if (!local) return S_FALSE;
  // The new reference is already held at this point, so the object survives even when the local
  // counterpart is the held object itself.
  if (*held) (*held)->Release();
  *held = local;
  return S_OK;
}

HRESULT CreatePlainFrame(int32_t videoBytes, IZTFrame** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IZTFactory* factory = GetCoreFactory()) return factory->ZTFrameCreatePlain(videoBytes, out);
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  IKFrameInternal* object = nullptr;
  HRESULT hr = service->FramePlainCreate(videoBytes, 0, &object);
  if (FAILED(hr) || !object) {
    if (object) object->Release();
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  // The query adds the caller's reference and the Release below drops the one from creation, so a
  // failed query leaves none behind.
  hr = object->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
  object->Release();
  return hr;
}

HRESULT CreateClearedFrame(IKFrameService* service, int32_t videoBytes, const K_VID_PROPS* writtenAs,
                           IKFrameInternal** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!service) return E_UNEXPECTED;
  ComPtr<IKFrameInternal> made;
  HRESULT hr = service->FrameCreate(videoBytes, 0, 0, made.Put());
  if (FAILED(hr)) return hr;
  if (!made) return E_UNEXPECTED;
  int32_t room = 0;
  int64_t address = 0;
  hr = made->VideoGetBytes(&room, &address);
  if (FAILED(hr)) return hr;
  if (videoBytes > 0 && (!address || room < videoBytes)) return E_UNEXPECTED;
  auto* bytes = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
  const size_t total = videoBytes > 0 ? static_cast<size_t>(videoBytes) : 0;
  bool rowsOnly = false;
  if (writtenAs && total) {
    const eZTCC fcc = writtenAs->fccType;
    const bool packed = fcc == eZTCC_YUY2 || fcc == eZTCC_UYVY || fcc == eZTCC_HDYC || fcc == eZTCC_RGB32;
    // A negative height or row step counts by its magnitude, and 64-bit values keep rows * step
    // from overflowing.
    const int64_t width = writtenAs->nWidth, rows = std::abs(int64_t{writtenAs->nHeight});
    int64_t step = std::abs(int64_t{writtenAs->nRowBytes});
    if (packed && step == 0) step = RowBytesOfFourCC(fcc, writtenAs->nWidth);
    // Whole pixel pairs of a row: what every conversion into the layout writes.
    const int64_t dense = (width & ~int64_t{1}) * BitsPerPixelOfFourCC(fcc) / 8;
    // Rows at a step that is no multiple of 4 go through paths that may leave
    // more of a row: those pictures are cleared whole.
    // An interlaced target may keep a row of the field shift unwritten.
    const bool progressive = VideoFieldOrder(writtenAs) == 0;
    // The bounds on dense and rows * step keep the partial clearing inside the buffer; a picture
    // that fails one of these tests is cleared whole at the end.
    if (packed && progressive && width > 0 && rows > 0 && dense > 0 && dense <= step && step % 4 == 0 &&
        rows * step <= static_cast<int64_t>(total)) {
      rowsOnly = true;
      // A YUY2 row of width 101 at a step of 204 has 100 * 16 / 8 = 200 dense bytes, so its last 4
      // are cleared. With 10 such rows in 2100 bytes, used is 2040 and the last 60 bytes are
      // cleared after the loop.
      if (dense < step)
        for (int64_t y = 0; y < rows; ++y) std::memset(bytes + y * step + dense, 0, static_cast<size_t>(step - dense));
      const size_t used = static_cast<size_t>(rows * step);
      std::memset(bytes + used, 0, total - used);
    }
  }
  if (!rowsOnly && total) std::memset(bytes, 0, total);
  *out = made.Detach();
  return S_OK;
}
