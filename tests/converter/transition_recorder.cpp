/*
 * Provides a transform that copies its second input to its output and logs what its caller did, so
 * that tests can see which values reached it. A registration object points several ProgIDs at one
 * class factory, and each object the factory makes writes to one log shared by the process and
 * guarded by its mutex. Setup has to come before Execute, which uses the surfaces kept there.
 * Values put through the property bag, IDispatch and put_Progress land in separate lists, each in
 * call order.
 */
#include <cstring>

#include "device_stand_ins/ddraw/ddraw.h"
#include "transition_test_support.h"

namespace {

// Load asks the bag for these names alone, so a property missing here leaves no trace in the log.
const char16_t* const kBagNames[] = {u"dxname", u"clsid", u"orientation", u"motion", u"spokes", u"x", u"force_update",
                                     u"a",      u"b",     u"c",           u"d",      u"e",      u"f", u"p"};

// The tag keeps values apart that read the same as text: a VT_I4 of 8 gives "I4:8", a string
// "BSTR:8". Converting into a second variant leaves the caller's value unchanged, and a failed
// conversion leaves the bare tag.
std::u16string Describe(const VARIANT& v) {
  VARIANT text;
  VariantInit(&text);
  std::u16string out = std::u16string(v.vt == VT_I4     ? u"I4:"
                                      : v.vt == VT_R8   ? u"R8:"
                                      : v.vt == VT_BSTR ? u"BSTR:"
                                                        : u"?:");
  if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)) && text.bstrVal) out += text.bstrVal;
  VariantClear(&text);
  return out;
}

class RecordingTransform : public ComObjectRoot, public IDXTransform, public IDXEffect, public IPersistPropertyBag {
 public:
  using Interfaces = InterfaceMap<IDXTransform, IDXEffect, IDispatch, IPersistPropertyBag>;
  RecordingTransform() {
    std::lock_guard<std::mutex> g(Recorded().lock);
    ++Recorded().created;
  }

  HRESULT Setup(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs, ULONG outputCount,
                DWORD) override {
    if (inputCount != 2 || outputCount != 1) return E_INVALIDARG;
    inputs[1]->QueryInterface(IID_IDXSurface, m_second.PutVoid());
    outputs[0]->QueryInterface(IID_IDXSurface, m_output.PutVoid());
    std::lock_guard<std::mutex> g(Recorded().lock);
    ++Recorded().setups;
    return S_OK;
  }
  HRESULT Execute(const GUID*, const DXBNDS*, const DXVEC*) override {
    {
      // The inner block ends the lock before the surface calls, so the log is not held while
      // pixels are copied.
      std::lock_guard<std::mutex> g(Recorded().lock);
      Recorded().executed.push_back(m_progress);
    }
    // The output becomes the second input, row by row through both pitches.
    ComPtr<IDirectDrawSurface> in, out;
    m_second->GetDirectDrawSurface(IID_IDirectDrawSurface, in.PutVoid());
    m_output->GetDirectDrawSurface(IID_IDirectDrawSurface, out.PutVoid());
    DDSURFACEDESC a{}, b{};
    a.dwSize = b.dwSize = sizeof(DDSURFACEDESC);
    if (FAILED(in->Lock(nullptr, &a, DDLOCK_WAIT, nullptr))) return E_FAIL;
    if (SUCCEEDED(out->Lock(nullptr, &b, DDLOCK_WAIT, nullptr))) {
      // The smaller height and width bound the copy, at 4 bytes a pixel: with 8 pixels in common,
      // 32 bytes move per row, whatever padding either pitch adds.
      for (DWORD y = 0; y < std::min(a.dwHeight, b.dwHeight); ++y)
        std::memcpy(static_cast<uint8_t*>(b.lpSurface) + y * b.lPitch,
                    static_cast<uint8_t*>(a.lpSurface) + y * a.lPitch, std::min(a.dwWidth, b.dwWidth) * 4);
      out->Unlock(nullptr);
    }
    in->Unlock(nullptr);
    return S_OK;
  }
  HRESULT put_Progress(float progress) override {
    m_progress = progress;
    std::lock_guard<std::mutex> g(Recorded().lock);
    Recorded().progress.push_back(progress);
    return S_OK;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Every name is a member: the log shows what was put.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1) return DISP_E_UNKNOWNNAME;
    // Ids are positions counted from 1: the first lookup returns 1, the next 2. A repeated name
    // gets a new id, and Invoke maps both back to the same text.
    m_names.emplace_back(names[0]);
    ids[0] = static_cast<DISPID>(m_names.size());
    return S_OK;
  }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // Accepts just a property put with a single value, tagged DISPID_PROPERTYPUT; the range check
    // protects the index below.
    if (!(flags & DISPATCH_PROPERTYPUT) || params->cArgs != 1 || params->cNamedArgs != 1 ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT || member < 1 ||
        static_cast<size_t>(member) > m_names.size())
      return DISP_E_MEMBERNOTFOUND;
    std::lock_guard<std::mutex> g(Recorded().lock);
    Recorded().puts.emplace_back(m_names[static_cast<size_t>(member) - 1], Describe(params->rgvarg[0]));
    return S_OK;
  }
  HRESULT Load(IPropertyBag* bag, IErrorLog* log) override {
    for (const char16_t* name : kBagNames) {
      VARIANT v;
      VariantInit(&v);
      if (SUCCEEDED(bag->Read(name, &v, log))) {
        std::lock_guard<std::mutex> g(Recorded().lock);
        Recorded().bag.emplace_back(name, Describe(v));
      }
      VariantClear(&v);
    }
    return S_OK;
  }

 private:
  ComPtr<IDXSurface> m_second, m_output;
  float m_progress = 0;
  std::vector<std::u16string> m_names;
};

class RecorderClass : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    ComObject<RecordingTransform>* made = nullptr;
    HRESULT hr = ComObject<RecordingTransform>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    // This reference keeps the object alive during QueryInterface; after Release the caller's is
    // the one left.
    made->AddRef();
    hr = made->QueryInterface(riid, ppv);
    made->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

const char16_t* const kStandIns[] = {u"Barn", u"Wheel", u"Pixelate"};

}  // namespace

RecorderLog& Recorded() {
  static RecorderLog* log = new RecorderLog;
  return *log;
}

RecorderRegistration::RecorderRegistration() {
  static RecorderClass factory;
  // The built-in names go in first, so the loop below can redirect three of them.
  RegisterImageTransforms();
  EXPECT_EQ(RegisterImageTransform(CLSID_RecordingTransform, kRecorderProgId, &factory, &m_cookie), S_OK);
  for (const char16_t* name : kStandIns)
    RegisterInProcessProgID((std::u16string(kTransformProgIdPrefix) + name).c_str(), CLSID_RecordingTransform);
  Recorded().Clear();
}

RecorderRegistration::~RecorderRegistration() {
  RevokeImageTransform(m_cookie);
  for (const dxtrans::BuiltInTransform& t : dxtrans::BuiltInTransforms())
    RegisterInProcessProgID((std::u16string(kTransformProgIdPrefix) + t.name).c_str(), t.clsid);
}
