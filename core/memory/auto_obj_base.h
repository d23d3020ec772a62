#pragma once
// The base of the system's internal reference-counted objects: answers only
// IUnknown (or the interface I it is built over, whose identifier is not
// looked for). The count starts at 0: whoever creates an object takes the
// first reference. The last Release deletes the object through its virtual
// destructor, which follows the IUnknown slots in the table.
#include "platform/base/hresult.h"
#include "platform/com/unknown.h"
#include "platform/sync/interlocked.h"

template <class T, class I = IUnknown>
class AutoObjBase : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IUnknown*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }
  ULONG Release() override {
    const LONG n = InterlockedDecrement(&m_nRefCount);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  virtual ~AutoObjBase() = default;

  LONG RefCount() const { return InterlockedRead(&m_nRefCount); }

 protected:
  AutoObjBase() = default;

 private:
  volatile LONG m_nRefCount = 0;
};
