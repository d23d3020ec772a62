#pragma once
// IServiceProvider: an object hands out the services it offers by a service
// identifier and an interface; E_NOINTERFACE for a service it does not offer.
#include "platform/com/unknown.h"

inline constexpr IID IID_IServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};

struct IServiceProvider : IUnknown {
  virtual HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) = 0;

 protected:
  ~IServiceProvider() = default;
};
template <>
struct InterfaceId<IServiceProvider> {
  static constexpr const IID& value = IID_IServiceProvider;
};
