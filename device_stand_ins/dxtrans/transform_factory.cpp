// The transform factory, its surface factory service, surfaces over
// DirectDraw surfaces, and the classes the factory may create.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/com/object_base.h"
#include "platform/com/prog_id.h"
#include "platform/com/static_class_factory.h"
#include "device_stand_ins/ddraw/ddraw.h"
#include "device_stand_ins/dxtrans/builtin_transforms.h"
#include "device_stand_ins/dxtrans/dxtrans.h"

namespace {

// What is needed to undo one registration: the class table's cookie and the ProgID. The class
// identifier is what IsTransformClass looks for.
struct RegisteredTransform {
  CLSID clsid;
  DWORD cookie;  // of the class table
  std::u16string progId;
};

struct TransformClasses {
  std::mutex lock;
  std::vector<RegisteredTransform> entries;
};

// The table is allocated once and not freed, so it stays usable while other static objects are
// being destroyed at exit.
TransformClasses& Classes() {
  static TransformClasses* table = new TransformClasses;
  return *table;
}

// The lock covers only the search, so CreateTransform goes on to create the object without holding
// it.
bool IsTransformClass(REFCLSID clsid) {
  TransformClasses& t = Classes();
  std::lock_guard<std::mutex> guard(t.lock);
  return std::any_of(t.entries.begin(), t.entries.end(),
                     [&](const RegisteredTransform& e) { return e.clsid == clsid; });
}

// Holds a reference to the DirectDraw surface for its whole life, so the pixels stay available
// after the caller lets go of its own pointer.
class Surface : public ComObjectRoot, public IDXSurface {
 public:
  using Interfaces = InterfaceMap<IDXSurface>;
  explicit Surface(IDirectDrawSurface* surface) : m_surface(surface) {}

  HRESULT GetDirectDrawSurface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Passing the query straight on lets callers ask for any interface the underlying object has,
    // IUnknown included.
    return m_surface->QueryInterface(riid, ppv);
  }

 private:
  ComPtr<IDirectDrawSurface> m_surface;
};

class SurfaceFactory : public ComObjectRoot, public IDXSurfaceFactory {
 public:
  using Interfaces = InterfaceMap<IDXSurfaceFactory>;

  HRESULT CreateFromDDSurface(IUnknown* ddSurface, const GUID* format, DWORD flags, IUnknown* outer, REFIID riid,
                              void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!ddSurface || format || flags) return E_INVALIDARG;
    ComPtr<IDirectDrawSurface> dd;
    // The caller may pass any interface of the object; one without IDirectDrawSurface counts as a
    // bad argument, whatever error the query gave.
    if (FAILED(ddSurface->QueryInterface(IID_IDirectDrawSurface, dd.PutVoid()))) return E_INVALIDARG;
    ComObject<Surface>* made = nullptr;
    HRESULT hr = ComObject<Surface>::CreateInstance(&made, dd.Get());
    if (FAILED(hr)) return hr;
    // This reference keeps the new object alive during the query. After the Release only the
    // pointer given to the caller holds it, so a riid it does not support leaves no object behind.
    made->AddRef();
    hr = made->QueryInterface(riid, ppv);
    made->Release();
    return hr;
  }
};

class TransformFactory : public ComObjectRoot, public IDXTransformFactory {
 public:
  using Interfaces = InterfaceMap<IDXTransformFactory, IServiceProvider>;

  // Makes the one surface factory that QueryService hands out for as long as this transform
  // factory lives; if that fails, the construction fails too.
  HRESULT FinalConstruct() {
    ComObject<SurfaceFactory>* made = nullptr;
    const HRESULT hr = ComObject<SurfaceFactory>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    m_surfaces = static_cast<IDXSurfaceFactory*>(made);
    return S_OK;
  }

  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The service identifier selects the object, and riid then selects the interface on it.
    if (service != IID_IDXSurfaceFactory) return E_NOINTERFACE;
    return m_surfaces->QueryInterface(riid, ppv);
  }

  // The order is check, create, load, connect, query. The new transform is held by a local
  // pointer, so a failure at any step releases it and the caller's pointer stays null.
  HRESULT CreateTransform(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs, ULONG outputCount,
                          IPropertyBag* bag, IErrorLog* errorLog, REFCLSID clsid, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only transforms: a class identifier from a caller's text must not reach any other registered class.
    if (!IsTransformClass(clsid)) return REGDB_E_CLASSNOTREG;
    ComPtr<IDXTransform> transform;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDXTransform, transform.PutVoid());
    if (FAILED(hr)) return hr;
    if (!transform) return E_UNEXPECTED;
    if (bag) {
      ComPtr<IPersistPropertyBag> persist;
      // A transform without IPersistPropertyBag is still created and the bag is ignored; only a
      // Load that fails ends the creation.
      if (SUCCEEDED(transform->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()))) {
        hr = persist->Load(bag, errorLog);
        if (FAILED(hr)) return hr;
      }
    }
    // One nonzero count is enough to call Setup, so two inputs without an output reach it and its
    // verdict decides the creation.
    if (inputCount || outputCount) {
      hr = transform->Setup(inputs, inputCount, outputs, outputCount, 0);
      if (FAILED(hr)) return hr;
    }
    return transform->QueryInterface(riid, ppv);
  }

 private:
  ComPtr<IDXSurfaceFactory> m_surfaces;
};

}  // namespace

// Registers the class object, then the ProgID, then the entry that lets CreateTransform accept the
// class. The cookie is the class table's own and is set to 0 first, so it is 0 after a failed
// registration.
HRESULT RegisterImageTransform(REFCLSID clsid, LPCOLESTR progId, IClassFactory* classObject, DWORD* cookie) {
  if (!classObject || !cookie || !progId || !progId[0]) return E_INVALIDARG;
  *cookie = 0;
  return HResultBarrier([&]() -> HRESULT {
    DWORD tableCookie = 0;
    HRESULT hr = CoRegisterClassObject(clsid, classObject, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &tableCookie);
    if (FAILED(hr)) return hr;
    hr = RegisterInProcessProgID(progId, clsid);
    if (FAILED(hr)) {
      // Without this the class would stay registered with no cookie given to the caller to revoke
      // it.
      CoRevokeClassObject(tableCookie);
      return hr;
    }
    TransformClasses& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    t.entries.push_back(RegisteredTransform{clsid, tableCookie, std::u16string(progId)});
    *cookie = tableCookie;
    return S_OK;
  });
}

HRESULT RevokeImageTransform(DWORD cookie) {
  RegisteredTransform gone{};
  {
    // The entry is removed under the lock before the two registrations go, so CreateTransform
    // starts refusing the class first. A second call with the same cookie finds no entry and gets
    // E_INVALIDARG.
    TransformClasses& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = std::find_if(t.entries.begin(), t.entries.end(),
                           [&](const RegisteredTransform& e) { return e.cookie == cookie; });
    if (it == t.entries.end()) return E_INVALIDARG;
    gone = *it;
    t.entries.erase(it);
  }
  RevokeInProcessProgID(gone.progId.c_str());
  return CoRevokeClassObject(gone.cookie);
}

void RegisterImageTransforms() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Static because the class table is given its address and uses it after this function has
    // returned.
    static StaticClassFactory<TransformFactory> factory;
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_DXTransformFactory, &factory, CLSCTX_ALL, REGCLS_MULTIPLEUSE, &cookie);
    // Each pass overwrites the cookie and none is kept, so the built-in transforms are meant to
    // stay registered.
    for (const dxtrans::BuiltInTransform& t : dxtrans::BuiltInTransforms())
      RegisterImageTransform(t.clsid, (std::u16string(kTransformProgIdPrefix) + t.name).c_str(), t.classObject,
                             &cookie);
  });
}
