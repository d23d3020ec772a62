#pragma once
// The property-bag protocol: a component reads its named parameters from an
// IPropertyBag and reports problems with them to an IErrorLog.
#include "platform/com/variant.h"

struct IErrorLog : IUnknown {
  virtual HRESULT AddError(LPCOLESTR propName, EXCEPINFO* excepInfo) = 0;

 protected:
  ~IErrorLog() = default;
};

struct IPropertyBag : IUnknown {
  // value->vt names the wanted type on entry (VT_EMPTY: the stored one).
  virtual HRESULT Read(LPCOLESTR propName, VARIANT* value, IErrorLog* errorLog) = 0;
  virtual HRESULT Write(LPCOLESTR propName, VARIANT* value) = 0;

 protected:
  ~IPropertyBag() = default;
};

inline constexpr IID IID_IErrorLog = {0x3127CA40, 0x446E, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

template <>
struct InterfaceId<IErrorLog> {
  static constexpr const IID& value = IID_IErrorLog;
};
template <>
struct InterfaceId<IPropertyBag> {
  static constexpr const IID& value = IID_IPropertyBag;
};
