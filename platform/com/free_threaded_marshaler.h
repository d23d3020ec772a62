#pragma once
// The free-threaded marshaler: an object that aggregates it answers IMarshal,
// which tells callers it may be used from any thread. There is no
// cross-apartment marshalling in this system, so its IMarshal calls all
// return E_NOTIMPL; only its presence matters.
#include "platform/com/unknown.h"

inline constexpr IID IID_IMarshal = {0x00000003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IStream;

struct IMarshal : IUnknown {
  virtual HRESULT GetUnmarshalClass(REFIID riid, void* pv, DWORD destContext, void* reserved, DWORD flags,
                                    CLSID* clsid) = 0;
  virtual HRESULT GetMarshalSizeMax(REFIID riid, void* pv, DWORD destContext, void* reserved, DWORD flags,
                                    DWORD* size) = 0;
  virtual HRESULT MarshalInterface(IStream* stream, REFIID riid, void* pv, DWORD destContext, void* reserved,
                                   DWORD flags) = 0;
  virtual HRESULT UnmarshalInterface(IStream* stream, REFIID riid, void** ppv) = 0;
  virtual HRESULT ReleaseMarshalData(IStream* stream) = 0;
  virtual HRESULT DisconnectObject(DWORD reserved) = 0;

 protected:
  ~IMarshal() = default;
};
template <>
struct InterfaceId<IMarshal> {
  static constexpr const IID& value = IID_IMarshal;
};

// Creates a marshaler aggregated into outer and returns its inner unknown
// (one reference): E_INVALIDARG without an outer unknown, E_POINTER for a
// null out pointer.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);

// The number of marshalers alive now (a read-back for tests).
LONG FreeThreadedMarshalerCount();
// Makes the next creations fail with hr (S_OK clears), to test callers' failure paths.
void InjectFreeThreadedMarshalerFailure(HRESULT hr);
