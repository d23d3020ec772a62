/*
 * Connects two inputs and an output, takes parameters and progress, and produces the blended
 * picture in the output surface. Execute locks the output, copies both inputs into private
 * pictures of its size, and hands them to the derived class's Render with the stored progress.
 * Parameters come through Load or Invoke, and both end in the derived class's PutParam, which may
 * use the conversion helpers at the end. One mutex covers connection, progress and parameters, so
 * a put waits until a running execution is over.
 */
#include "device_stand_ins/dxtrans/software_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device_stand_ins/ddraw/ddraw.h"
#include "device_stand_ins/dxtrans/locked_surface.h"
#include "platform/text/case_fold.h"

namespace dxtrans {

namespace {

constexpr HRESULT kUnknownInterface = MakeHr(0x80020001u);  // DISP_E_UNKNOWNINTERFACE

// The input copied into a picture of the output's size.
void FitInput(const ArgbPicture& input, std::vector<uint32_t>* pixels, ArgbPicture* fitted) {
  // The caller sets only the width and height of fitted; base and pitch are filled here and point
  // into pixels, so the vector must outlive the picture and keep its size.
  pixels->assign(static_cast<size_t>(fitted->width) * fitted->height, 0);
  fitted->base = reinterpret_cast<uint8_t*>(pixels->data());
  fitted->pitch = static_cast<ptrdiff_t>(fitted->width) * 4;
  // Nothing is scaled: a 100 x 50 input for an 80 x 60 output gives its top-left 80 x 50 pixels,
  // and the last 10 rows stay 0.
  const int32_t w = std::min(input.width, fitted->width), h = std::min(input.height, fitted->height);
  for (int32_t y = 0; y < h; ++y) std::memcpy(fitted->Row(y), input.Row(y), static_cast<size_t>(w) * 4);
}

}  // namespace

HRESULT SoftwareTransform::Setup(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs, ULONG outputCount,
                                 DWORD flags) {
  if (flags != 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_lock);
  if (inputCount == 0 && outputCount == 0) {
    m_inputs[0].Reset();
    m_inputs[1].Reset();
    m_output.Reset();
    return S_OK;
  }
  if (inputCount != 2 || outputCount != 1 || !inputs || !outputs) return E_INVALIDARG;
  // All three surfaces are queried into locals first, so a call that fails leaves the earlier
  // connection in place.
  ComPtr<IDXSurface> in[2], out;
  for (int i = 0; i < 2; ++i)
    if (!inputs[i] || FAILED(inputs[i]->QueryInterface(IID_IDXSurface, in[i].PutVoid()))) return E_INVALIDARG;
  if (!outputs[0] || FAILED(outputs[0]->QueryInterface(IID_IDXSurface, out.PutVoid()))) return E_INVALIDARG;
  m_inputs[0] = in[0];
  m_inputs[1] = in[1];
  m_output = out;
  return S_OK;
}

HRESULT SoftwareTransform::Execute(const GUID*, const DXBNDS* clipBounds, const DXVEC* placement) {
  // Empty bounds (left equal to right) pass this check and later draw nothing.
  if (clipBounds && (clipBounds->right < clipBounds->left || clipBounds->bottom < clipBounds->top)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_output) return E_UNEXPECTED;
  return HResultBarrier([&]() -> HRESULT {
    // The output stays locked until the lambda returns, while an input is locked only for its own
    // pass of the loop. One surface can therefore serve as both inputs without being locked twice
    // at once.
    LockedSurface out;
    HRESULT hr = out.Lock(m_output.Get());
    if (FAILED(hr)) return hr;
    ArgbPicture fitted[2];
    std::vector<uint32_t> pixels[2];
    for (int i = 0; i < 2; ++i) {
      fitted[i].width = out.Picture().width;
      fitted[i].height = out.Picture().height;
      ComPtr<IDirectDrawSurface> dd;
      hr = m_inputs[i]->GetDirectDrawSurface(IID_IDirectDrawSurface, dd.PutVoid());
      if (FAILED(hr)) return hr;
      ComPtr<IUnknown> identity;
      dd->QueryInterface(IID_IUnknown, identity.PutVoid());
      // An input that is the output itself is read before anything is written.
      if (identity.Get() == out.Identity()) {
        // The output is locked already, so its pixels are taken through that lock instead of
        // asking for a second one on the same surface.
        FitInput(out.Picture(), &pixels[i], &fitted[i]);
        continue;
      }
      LockedSurface in;
      hr = in.Lock(m_inputs[i].Get());
      if (FAILED(hr)) return hr;
      FitInput(in.Picture(), &pixels[i], &fitted[i]);
    }
    if (!clipBounds && !placement) {
      Render(m_progress, fitted[0], fitted[1], out.Picture());
      return S_OK;
    }
    // The whole picture aside, then the part asked for into its place.
    const ArgbPicture& target = out.Picture();
    ArgbPicture whole;
    whole.width = target.width;
    whole.height = target.height;
    std::vector<uint32_t> wholePixels;
    // An empty input has no rows to copy, so this call only allocates a zeroed picture of the
    // output's size.
    FitInput(ArgbPicture{}, &wholePixels, &whole);
    Render(m_progress, fitted[0], fitted[1], whole);
    // The edges are 64-bit so that the offsets below cannot overflow, even with extreme 32-bit
    // bounds and placements.
    const int64_t left = clipBounds ? std::max(clipBounds->left, 0) : 0;
    const int64_t top = clipBounds ? std::max(clipBounds->top, 0) : 0;
    const int64_t right = clipBounds ? std::min(clipBounds->right, whole.width) : whole.width;
    const int64_t bottom = clipBounds ? std::min(clipBounds->bottom, whole.height) : whole.height;
    // Offsets from the part to the output, the placement relative to the bounds' own corner.
    const int64_t dx = placement ? placement->x - (clipBounds ? int64_t{clipBounds->left} : 0) : 0;
    const int64_t dy = placement ? placement->y - (clipBounds ? int64_t{clipBounds->top} : 0) : 0;
    // The columns are cut to those that land inside the output. With bounds 10 to 30, placement 5
    // and a width of 100, dx is -5, and columns 10 to 29 land on 5 to 24. With left at -4 and
    // placement 0, dx is 4, so the clipped column 0 lands on 4.
    const int64_t x0 = std::max(left, -dx), x1 = std::min(right, target.width - dx);
    for (int64_t y = std::max(top, -dy); y < std::min(bottom, target.height - dy); ++y) {
      if (x1 <= x0) break;
      std::memcpy(target.Row(static_cast<int32_t>(y + dy)) + x0 + dx, whole.Row(static_cast<int32_t>(y)) + x0,
                  static_cast<size_t>(x1 - x0) * 4);
    }
    return S_OK;
  });
}

HRESULT SoftwareTransform::put_Progress(float progress) {
  if (!(progress >= 0.0f && progress <= 1.0f)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_lock);
  m_progress = progress;
  return S_OK;
}

HRESULT SoftwareTransform::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT SoftwareTransform::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT SoftwareTransform::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != GUID_NULL) return kUnknownInterface;
  if (!names || !ids) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  const std::vector<TransformParam> params = Params();
  for (UINT i = 0; i < count; ++i) {
    // Each identifier starts as unknown, so one unmatched name makes the whole call return
    // DISP_E_UNKNOWNNAME, while a first name that matched still gets its identifier.
    ids[i] = DISPID_UNKNOWN;
    // Only the first name is a member; the parameters take no named arguments.
    if (i == 0 && names[0])
      for (const TransformParam& p : params)
        if (EqualNoCase(names[0], p.name)) ids[0] = p.id;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT SoftwareTransform::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT* argError) {
  if (riid != GUID_NULL) return kUnknownInterface;
  if (result) VariantInit(result);
  const std::vector<TransformParam> known = Params();
  if (std::none_of(known.begin(), known.end(), [&](const TransformParam& p) { return p.id == member; }))
    return DISP_E_MEMBERNOTFOUND;
  if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
  if (!params || !params->rgvarg) return E_INVALIDARG;
  if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
  // A property put carries its new value as one argument named DISPID_PROPERTYPUT, which is why
  // the value is read from rgvarg[0].
  if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
    return DISP_E_PARAMNOTOPTIONAL;
  // PutParam runs with the lock held, here and in Load; an override must not take m_lock again,
  // because std::mutex is not recursive.
  std::lock_guard<std::mutex> guard(m_lock);
  const HRESULT hr = HResultBarrier([&] { return PutParam(member, params->rgvarg[0]); });
  if (FAILED(hr) && argError) *argError = 0;
  return hr;
}

HRESULT SoftwareTransform::Load(IPropertyBag* bag, IErrorLog* errorLog) {
  if (!bag) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  return HResultBarrier([&] {
    for (const TransformParam& p : Params()) {
      VARIANT value;
      VariantInit(&value);
      // A parameter that cannot be read or is refused does not stop the loop: the remaining ones
      // are still tried and the result stays S_OK.
      if (SUCCEEDED(bag->Read(p.name, &value, errorLog)) && FAILED(PutParam(p.id, value)) && errorLog)
        errorLog->AddError(p.name, nullptr);
      VariantClear(&value);
    }
    return S_OK;
  });
}

// The output is written only on success, so a parameter's own field can be passed and keeps its
// value on a refusal. With limits 1 to 50, the text "12" gives 12 and 51 is refused. A VT_I4
// result owns no memory and needs no clearing.
HRESULT SoftwareTransform::IntOf(const VARIANT& value, int32_t low, int32_t high, int32_t* out) {
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, &value, 0, VT_I4))) return E_INVALIDARG;
  if (number.lVal < low || number.lVal > high) return E_INVALIDARG;
  *out = number.lVal;
  return S_OK;
}

HRESULT SoftwareTransform::DoubleOf(const VARIANT& value, double low, double high, double* out) {
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) return E_INVALIDARG;
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused as
  // well.
  if (!(number.dblVal >= low && number.dblVal <= high)) return E_INVALIDARG;
  *out = number.dblVal;
  return S_OK;
}

// With the choices "in" and "out", the text "OUT" gives 1. The order of the list therefore fixes
// the meaning of the index for the caller.
HRESULT SoftwareTransform::ChoiceOf(const VARIANT& value, std::initializer_list<const OLECHAR*> choices, int32_t* out) {
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return E_INVALIDARG;
  HRESULT hr = E_INVALIDARG;
  int32_t i = 0;
  for (const OLECHAR* c : choices) {
    if (text.bstrVal && EqualNoCase(text.bstrVal, c)) {
      *out = i;
      hr = S_OK;
      break;
    }
    ++i;
  }
  // The converted text is a BSTR owned here, so it is freed whether or not a choice matched.
  VariantClear(&text);
  return hr;
}

}  // namespace dxtrans
