/*
 * Creates a marshaler object aggregated into an outer unknown, whose IMarshal methods all answer
 * E_NOTIMPL. Two atomics serve tests: a count of live marshalers and a result that can make
 * creation fail.
 */
#include "platform/com/free_threaded_marshaler.h"

#include <atomic>

#include "platform/com/aggregation.h"

namespace {

std::atomic<LONG> g_alive{0};
std::atomic<HRESULT> g_injected{S_OK};

class FreeThreadedMarshaler : public ComObjectRoot, public IMarshal {
 public:
  using Interfaces = InterfaceMap<IMarshal>;
  // Counting in the constructor and destructor covers every way an object goes, including a
  // creation that fails after construction.
  FreeThreadedMarshaler() { g_alive.fetch_add(1); }
  ~FreeThreadedMarshaler() { g_alive.fetch_sub(1); }

  HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID*) override { return E_NOTIMPL; }
  HRESULT GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
  HRESULT DisconnectObject(DWORD) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
  if (!marshaler) return E_POINTER;
  *marshaler = nullptr;
  if (!outer) return E_INVALIDARG;
  const HRESULT injected = g_injected.load();
  // Only failure codes stop creation, and an injected one stays in force for later calls until it
  // is replaced. Argument errors are reported ahead of it.
  if (FAILED(injected)) return injected;
  ComAggObject<FreeThreadedMarshaler>* inner = nullptr;
  const HRESULT hr = ComAggObject<FreeThreadedMarshaler>::CreateInstance(outer, &inner);
  if (FAILED(hr)) return hr;
  // This is the reference the caller receives and must release.
  inner->AddRef();
  *marshaler = inner;
  return S_OK;
}

LONG FreeThreadedMarshalerCount() { return g_alive.load(); }

void InjectFreeThreadedMarshalerFailure(HRESULT hr) { g_injected.store(hr); }
