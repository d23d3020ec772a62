/*
 * Blends two video pictures into an output picture by running a DirectX image transform over three
 * system-memory ARGB surfaces. Each transition call first makes the surfaces match the three
 * formats, then builds the transform if it was dropped or the transition string changed. It then
 * copies both pictures in, sets the progress, executes, and copies the result out. Surfaces,
 * transform, setup string and last progress are kept between calls, so a run of frames with the
 * same formats and string repeats only the copying and executing. The transform is bound to the
 * surfaces it was set up with, so replacing a surface also drops the transform.
 */
#include "converter/transition_dx.h"

#include <cmath>
#include <cstring>
#include <new>

#include "converter/transition_string.h"
#include "device_stand_ins/dxtrans/locked_surface.h"
#include "core/media/video_format.h"
#include "core/props/property_bag.h"
#include "core/props/prop_value.h"
#include "platform/text/case_fold.h"
#include "platform/window/window.h"

namespace {

using DirectDrawCreateFn = HRESULT (*)(GUID*, IDirectDraw**, IUnknown*);

// Null matches only null, so a null and an empty string count as different. Lengths come from the
// BSTR prefix, so characters after an embedded zero are compared too.
bool SameText(BSTR a, BSTR b) {
  if (!a || !b) return a == b;
  return SysStringLen(a) == SysStringLen(b) && std::memcmp(a, b, SysStringLen(a) * sizeof(OLECHAR)) == 0;
}

using dxtrans::LockedSurface;

// A locked surface as a frame's picture: the frame's record with the surface's ARGB layout.
K_VID_PROPS SurfaceProps(const LockedSurface& locked, const K_VID_PROPS& frame) {
  // Size, pitch and base address come from the lock, since the surface's pitch need not equal the
  // frame's row bytes. Fields not set here stay as the frame has them.
  const dxtrans::ArgbPicture& picture = locked.Picture();
  K_VID_PROPS p = frame;
  p.fccType = eZTCC_ARGB32;
  p.nWidth = picture.width;
  p.nHeight = -picture.height;
  p.nRowBytes = static_cast<int32_t>(picture.pitch);
  p.eScaleType = eKST_IgnoreAR;
  return p;
}

}  // namespace

// Interfaces whose code may live in the loaded module must be released before FreeLibrary, so the
// library goes last.
TransitionDxState::~TransitionDxState() {
  m_pTransformFactory.Reset();
  m_pSurfaceFactory.Reset();
  m_pDirectDraw.Reset();
  Reset();
  SysFreeString(m_bsSetup);
  m_bsSetup = nullptr;
  if (m_hDirectDraw) FreeLibrary(m_hDirectDraw);
}

// Clearing the string with the transform forces a new setup for the next named transition. The
// progress of -1.0 lies outside the clamped range 0 to 1, so it equals no real position.
void TransitionDxState::ReleaseTransitionTransforms() {
  m_pTransform.Reset();
  SysFreeString(m_bsSetup);
  m_bsSetup = nullptr;
  m_dblLastProgress = -1.0;
}

// DirectDraw and both factories survive this, so later surfaces can be made without loading the
// library again.
void TransitionDxState::Reset() {
  m_workspace.Reset();
  m_pInputs[0].Reset();
  m_pInputs[1].Reset();
  m_pOutput.Reset();
  m_inputProps[0] = m_inputProps[1] = m_outputProps = K_VID_PROPS{};
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(m_packed);
  ReleaseTransitionTransforms();
}

HRESULT TransitionDxState::LoadDirectDraw() {
  RegisterDirectDrawModule();
  HMODULE module = LoadLibraryW(u"DDRAW.DLL");
  if (!module) return E_ABORT;
  if (m_hDirectDraw && m_hDirectDraw != module) FreeLibrary(m_hDirectDraw);
  if (m_hDirectDraw == module) FreeLibrary(module);  // one reference is enough
  // Stored before the steps that can fail, so the destructor frees the module even when loading
  // stops halfway.
  m_hDirectDraw = module;
  auto create = reinterpret_cast<DirectDrawCreateFn>(GetProcAddress(module, "DirectDrawCreate"));
  if (!create) return E_ABORT;
  m_pDirectDraw.Reset();
  HRESULT hr = create(nullptr, m_pDirectDraw.Put(), nullptr);
  if (FAILED(hr)) return hr;
  if (!m_pDirectDraw) return E_UNEXPECTED;
  // DirectDraw requires a cooperative level before any surface is created; the normal level leaves
  // the display mode alone.
  hr = m_pDirectDraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL);
  if (FAILED(hr)) return hr;
  RegisterImageTransforms();
  m_pTransformFactory.Reset();
  hr = CoCreateInstance(CLSID_DXTransformFactory, nullptr, CLSCTX_ALL, IID_IDXTransformFactory,
                        m_pTransformFactory.PutVoid());
  if (FAILED(hr)) return hr;
  m_pSurfaceFactory.Reset();
  return m_pTransformFactory->QueryService(IID_IDXSurfaceFactory, IID_IDXSurfaceFactory, m_pSurfaceFactory.PutVoid());
}

HRESULT TransitionDxState::CreateTransitionSurfaces(const K_VID_PROPS* props, IDXSurface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!props) return E_POINTER;
  // Loads on first use. The second test covers a load that reports success but leaves an interface
  // null.
  if (!m_pSurfaceFactory || !m_pDirectDraw) {
    const HRESULT hr = LoadDirectDraw();
    if (FAILED(hr)) return hr;
    if (!m_pSurfaceFactory || !m_pDirectDraw) return E_UNEXPECTED;
  }
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  // The sign of the height gives only the row order, so -576 asks for 576 rows. Widening to 64
  // bits first keeps the absolute value defined for the lowest 32-bit height too.
  desc.dwHeight = static_cast<DWORD>(std::abs(static_cast<int64_t>(props->nHeight)));
  desc.dwWidth = static_cast<DWORD>(props->nWidth);
  desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
  // Filled as the surfaces are, though not marked valid.
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwFlags = DDPF_ALPHAPIXELS | DDPF_ALPHAPREMULT;
  desc.ddpfPixelFormat.dwRGBBitCount = 32;
  desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
  desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
  desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
  desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
  ComPtr<IDirectDrawSurface> surface;
  HRESULT hr = m_pDirectDraw->CreateSurface(&desc, surface.Put(), nullptr);
  if (FAILED(hr)) return hr;
  return m_pSurfaceFactory->CreateFromDDSurface(surface.Get(), nullptr, 0, nullptr, IID_IDXSurface,
                                                reinterpret_cast<void**>(out));
}

HRESULT TransitionDxState::EnsureTransitionSurfaces(const K_VID_PROPS* first, const K_VID_PROPS* second,
                                                    const K_VID_PROPS* output) {
  if (!first || !second || !output) return E_POINTER;
  if (!m_pTransformFactory) {
    const HRESULT hr = LoadDirectDraw();
    if (FAILED(hr)) return hr;
    if (!m_pTransformFactory) return E_UNEXPECTED;
  }
  struct Slot {
    ComPtr<IDXSurface>* surface;
    K_VID_PROPS* recorded;
    const K_VID_PROPS* wanted;
  } slots[] = {{&m_pInputs[0], &m_inputProps[0], first},
               {&m_pInputs[1], &m_inputProps[1], second},
               {&m_pOutput, &m_outputProps, output}};
  // Slots are checked one by one: if only the output format changes, both input surfaces stay and
  // the output is remade, but the transform still goes because it was set up with the old output.
  // The format is recorded only after success; a failed slot stays null and is tried again on the
  // next call.
  for (Slot& s : slots) {
    if (s.surface->Get() && CompareVideoProps(s.recorded, s.wanted, 1)) continue;
    s.surface->Reset();
    ReleaseTransitionTransforms();
    const HRESULT hr = CreateTransitionSurfaces(s.wanted, s.surface->Put());
    if (FAILED(hr)) return hr;
    *s.recorded = *s.wanted;
  }
  return S_OK;
}

HRESULT TransitionDxState::CopyFrameToSurface(const K_VID_PROPS* props, const uint8_t* picture, IDXSurface* surface) {
  if (!props || !picture) return E_POINTER;
  if (!surface) return E_UNEXPECTED;
  LockedSurface locked;
  const HRESULT hr = locked.Lock(surface);
  if (FAILED(hr)) return hr;
  const K_VID_PROPS target = SurfaceProps(locked, *props);
  return m_workspace.ConvertPixelFormatSliced(picture, locked.Picture().base, props, &target);
}

HRESULT TransitionDxState::CopySurfaceToFrame(IDXSurface* surface, uint8_t* picture, const K_VID_PROPS* props) {
  if (!surface) return E_UNEXPECTED;
  if (!picture || !props) return E_POINTER;
  LockedSurface locked;
  const HRESULT hr = locked.Lock(surface);
  if (FAILED(hr)) return hr;
  const K_VID_PROPS source = SurfaceProps(locked, *props);
  K_VID_PROPS target = *props;
  target.eScaleType = eKST_IgnoreAR;
  if (target.fccType != eZTCC_v210)
    return m_workspace.ConvertPixelFormatSliced(locked.Picture().base, picture, &source, &target);
  // The conversion table has no cell from RGB into v210: the picture goes
  // through UYVY, whose packing into v210 writes whole rows of groups. The
  // target is written only once the first step has succeeded.
  K_VID_PROPS packed = target;
  packed.fccType = eZTCC_UYVY;
  packed.nWidth = source.nWidth;
  // The source height was negated for the surface, so this turns it positive again, as the buffer
  // size below needs: -576 becomes 576.
  packed.nHeight = -source.nHeight;
  // UYVY holds two pixels in four bytes, so an odd width is rounded up to a whole pair: width 5
  // gives 6 / 2 * 4 = 12 bytes.
  packed.nRowBytes = (source.nWidth + 1) / 2 * 4;
  try {
    m_packed.resize(static_cast<size_t>(packed.nRowBytes) * static_cast<size_t>(packed.nHeight));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT first = m_workspace.ConvertPixelFormatSliced(locked.Picture().base, m_packed.data(), &source, &packed);
  if (FAILED(first)) return first;
  return m_workspace.ConvertPixelFormatSliced(m_packed.data(), picture, &packed, &target);
}

HRESULT TransitionDxState::SetupDxTransition(BSTR transition) {
  if (!m_pTransformFactory) return E_UNEXPECTED;
  CCoPropertyBag* made = nullptr;
  ComPtr<IPropertyBag> bag;
  ComPtr<IErrorLog> log;
  // Without a bag the parameters would reach the transform only by name, or not at all.
  if (FAILED(CCoPropertyBag::CreateInstance(&made)) || !made ||
      FAILED(made->QueryInterface(IID_IPropertyBag, bag.PutVoid())))
    return E_OUTOFMEMORY;
  bag->QueryInterface(IID_IErrorLog, log.PutVoid());
  DxTransitionParams params;
  CLSID clsid = GUID_NULL;
  if (transition) {
    params = SplitDxTransitionString(transition);
    if (!params.hasName) return E_INVALIDARG;
    // The name gives the default mode and a force_update item overrides it; with several such
    // items the last one wins.
    int32_t mode = ForceUpdateModeOfName(params.name);
    for (const auto& [name, text] : params.items)
      if (EqualNoCase(std::u16string_view(name), std::u16string_view(u"force_update"))) {
        PropValue v = PropValueFromText(text.c_str());
        mode = PropValueAsInt(v);
      }
    if (FAILED(TransformClassOfName(params.name, &clsid))) return E_INVALIDARG;
    // Stored only once the name has resolved to a class, so an unknown name leaves the previous
    // mode and transform untouched.
    m_nForceUpdate = mode;
    for (const auto& [name, text] : params.items) {
      VARIANT value;
      if (FAILED(TransformParamValue(text.c_str(), &value))) return E_OUTOFMEMORY;
      bag->Write(name.c_str(), &value);
      VariantClear(&value);
    }
  }
  // From here the old transform is gone. The string is recorded again only after Setup succeeds,
  // so a named transition that fails on the way is set up anew on the next call.
  ReleaseTransitionTransforms();
  HRESULT hr = m_pTransformFactory->CreateTransform(nullptr, 0, nullptr, 0, bag.Get(), log.Get(), clsid,
                                                    IID_IDXTransform, m_pTransform.PutVoid());
  // Second try without bag and error log, for a transform that cannot be created with them; its
  // parameters can then still arrive by name below.
  if (FAILED(hr) && !m_pTransform)
    hr = m_pTransformFactory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, clsid, IID_IDXTransform,
                                              m_pTransform.PutVoid());
  if (FAILED(hr)) {
    m_pTransform.Reset();
    return hr;
  }
  ComPtr<IDispatch> dispatch;
  // Parameters are also set as automation properties, before Setup. A name the transform does not
  // know is skipped and does not fail the transition.
  if (SUCCEEDED(m_pTransform->QueryInterface(IID_IDispatch, dispatch.PutVoid())))
    for (const auto& [name, text] : params.items) {
      std::u16string lookup = name.substr(0, 259);
      LPOLESTR names[] = {lookup.data()};
      DISPID id = DISPID_UNKNOWN;
      if (FAILED(dispatch->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) continue;
      VARIANT arg;
      VariantInit(&arg);
      arg.vt = VT_BSTR;
      arg.bstrVal = SysAllocString(text.c_str());
      if (!arg.bstrVal) continue;
      // Automation expects the new value of a property put as a named argument with this id, hence
      // one argument and one named argument.
      DISPID put = DISPID_PROPERTYPUT;
      DISPPARAMS args{&arg, &put, 1, 1};
      dispatch->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &args, nullptr, nullptr, nullptr);
      VariantClear(&arg);
    }
  IUnknown* inputs[] = {m_pInputs[0].Get(), m_pInputs[1].Get()};
  IUnknown* outputs[] = {m_pOutput.Get()};
  hr = m_pTransform->Setup(inputs, 2, outputs, 1, 0);
  if (FAILED(hr)) return hr;
  SysFreeString(m_bsSetup);
  m_bsSetup = transition ? SysAllocStringLen(transition, SysStringLen(transition)) : nullptr;
  if (transition && !m_bsSetup) return E_OUTOFMEMORY;
  return S_OK;
}

HRESULT TransitionDxState::MakeVideoTransition(const uint8_t* first, const K_VID_PROPS* firstProps,
                                               const uint8_t* second, const K_VID_PROPS* secondProps, uint8_t* output,
                                               const K_VID_PROPS* outputProps, double position, BSTR transition) {
  // Surfaces come first because Setup takes their pointers, and a replaced surface clears
  // m_pTransform, which triggers the setup below.
  HRESULT hr = EnsureTransitionSurfaces(firstProps, secondProps, outputProps);
  if (FAILED(hr)) return hr;
  if (!m_pTransform || !SameText(transition, m_bsSetup)) {
    hr = SetupDxTransition(transition);
    if (FAILED(hr)) return hr;
  }
  hr = CopyFrameToSurface(firstProps, first, m_pInputs[0].Get());
  if (FAILED(hr)) return hr;
  hr = CopyFrameToSurface(secondProps, second, m_pInputs[1].Get());
  if (FAILED(hr)) return hr;
  ComPtr<IDXEffect> effect;
  if (!m_pTransform || FAILED(m_pTransform->QueryInterface(IID_IDXEffect, effect.PutVoid())) || !effect)
    return E_UNEXPECTED;
  // NaN fails both comparisons of the clamp and would pass through it, so it is replaced first.
  // For example, NaN gives 0.0 and 1.7 gives 1.0.
  double p = std::isnan(position) ? 0.0 : position;
  p = p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
  // Mode 2 sweeps the progress through 1 and 0 on each call, mode 1 only when the position
  // repeats. In mode 1, 0.5 followed by 0.5 executes once, then three times: at 1.0, 0.0 and 0.5.
  if (m_nForceUpdate == 2 || (m_nForceUpdate == 1 && p == m_dblLastProgress)) {
    effect->put_Progress(1.0f);
    m_pTransform->Execute(nullptr, nullptr, nullptr);
    effect->put_Progress(0.0f);
    m_pTransform->Execute(nullptr, nullptr, nullptr);
  }
  m_dblLastProgress = p;
  effect->put_Progress(static_cast<float>(p));
  m_pTransform->Execute(nullptr, nullptr, nullptr);
  // A picture that cannot be copied out is the caller's failure, not a frame left as it came.
  return CopySurfaceToFrame(m_pOutput.Get(), output, outputProps);
}
