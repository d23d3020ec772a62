#pragma once
// The common body of the software transforms: connection to two input
// surfaces and one output surface, the progress, parameters by name
// (through the property bag at creation and through dispatch puts) and an
// execution that reads the inputs into pictures of the output's size
// (transparent black outside an input) and renders into the output.
#include <mutex>
#include <vector>

#include "platform/com/object_base.h"
#include "device_stand_ins/dxtrans/dxtrans.h"
#include "device_stand_ins/dxtrans/transform_render.h"

namespace dxtrans {

struct TransformParam {
  const OLECHAR* name;
  DISPID id;
};

class SoftwareTransform : public ComObjectRoot, public IDXTransform, public IDXEffect, public IPersistPropertyBag {
 public:
  using Interfaces = InterfaceMap<IDXTransform, IDXEffect, IDispatch, IPersistPropertyBag>;

  // IDXTransform
  HRESULT Setup(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs, ULONG outputCount,
                DWORD flags) override;
  HRESULT Execute(const GUID* requestId, const DXBNDS* clipBounds, const DXVEC* placement) override;
  // IDXEffect
  HRESULT put_Progress(float progress) override;
  // IDispatch: puts of the transform's parameters only.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;
  // IPersistPropertyBag: each parameter the bag holds; values it cannot take are reported to the log.
  HRESULT Load(IPropertyBag* bag, IErrorLog* errorLog) override;

 protected:
  SoftwareTransform() = default;
  ~SoftwareTransform() = default;

  // The parameters and how a value is taken (E_INVALIDARG: kept as it was).
  virtual std::vector<TransformParam> Params() const = 0;
  virtual HRESULT PutParam(DISPID id, const VARIANT& value) = 0;
  virtual void Render(float progress, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) = 0;

  // Conversions of parameter values.
  static HRESULT IntOf(const VARIANT& value, int32_t low, int32_t high, int32_t* out);
  static HRESULT DoubleOf(const VARIANT& value, double low, double high, double* out);
  // The index of the value's text among choices (compared without regard to case).
  static HRESULT ChoiceOf(const VARIANT& value, std::initializer_list<const OLECHAR*> choices, int32_t* out);

  std::mutex m_lock;  // every call; the parameters too

 private:
  ComPtr<IDXSurface> m_inputs[2];
  ComPtr<IDXSurface> m_output;
  float m_progress = 0.0f;
};

}  // namespace dxtrans
