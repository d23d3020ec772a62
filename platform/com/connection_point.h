#pragma once
// Connection points: an object's outgoing interface and the sinks connected
// to it, each known by a cookie.
#include <vector>

#include "platform/com/unknown.h"

inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHr(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHr(0x80040201u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHr(0x80040202u);
inline constexpr HRESULT CONNECT_E_OVERRIDDEN = MakeHr(0x80040203u);

inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections = {
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  // Up to count entries; each handed-out sink carries a reference the caller releases.
  // S_FALSE when fewer than count were left.
  virtual HRESULT Next(ULONG count, CONNECTDATA* data, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;

 protected:
  ~IEnumConnections() = default;
};

struct IEnumConnectionPoints;
struct IConnectionPoint;

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

template <>
struct InterfaceId<IConnectionPointContainer> {
  static constexpr const IID& value = IID_IConnectionPointContainer;
};
template <>
struct InterfaceId<IConnectionPoint> {
  static constexpr const IID& value = IID_IConnectionPoint;
};
template <>
struct InterfaceId<IEnumConnections> {
  static constexpr const IID& value = IID_IEnumConnections;
};

// An enumerator over a snapshot of connections (it holds a reference to
// every sink); E_POINTER for a null out pointer, else one reference.
HRESULT CreateConnectionEnumerator(const std::vector<CONNECTDATA>& connections, IEnumConnections** out);
