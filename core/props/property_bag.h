#pragma once
// CCoPropertyBag: named VARIANT values in memory, handed to components that
// take their parameters through the property-bag protocol. Created only from
// code; not registered.
#include <string>
#include <vector>

#include "platform/com/object_base.h"
#include "platform/com/property_bag.h"

class CCoPropertyBag : public ComObjectRoot, public IPropertyBag, public IErrorLog {
 public:
  using Interfaces = InterfaceMap<IPropertyBag, IErrorLog>;

  // A new bag with a reference count of 0: the caller takes the first reference.
  static HRESULT CreateInstance(CCoPropertyBag** out);

  // One set of IUnknown entries for both interfaces, so callers holding the
  // object itself reach them (ComObject gives the bodies).
  HRESULT QueryInterface(REFIID riid, void** ppv) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

  HRESULT Read(LPCOLESTR propName, VARIANT* value, IErrorLog* errorLog) override;
  HRESULT Write(LPCOLESTR propName, VARIANT* value) override;
  virtual const OLECHAR* GetObjectName();

  HRESULT AddError(LPCOLESTR propName, EXCEPINFO* excepInfo) override;

  // The stored names in their order (read back by tests).
  std::vector<std::u16string> Names();

 protected:
  CCoPropertyBag() = default;
  ~CCoPropertyBag();

 private:
  int IndexOf(LPCOLESTR name) const;
  void RemoveAt(int index);

  std::vector<BSTR> m_names;
  std::vector<VARIANT> m_values;
  int m_count = 0;
  int m_capacity = 0;
  bool m_modified = false;
};
