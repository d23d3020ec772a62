/*
 * Declares the property interface, its twin for devices, and the ids by which both are queried.
 * Properties travel as BSTR text, grouped in nodes and listed by index. The order of the virtual
 * methods is the binary contract between modules, so inserting or moving one breaks callers built
 * against the old table.
 */
#pragma once
// IZTProps: named properties set and read as text, the property interface of
// the preview, the live source and the device objects. IKDeviceProps is the
// devices' internal interface with the same method table.
#include "core/media/media_records.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

struct IZTProps : IUnknown {
  virtual HRESULT PropsSet(BSTR _bsPropName, BSTR _bsPropValue) = 0;
  virtual HRESULT PropsGet(BSTR _bsPropName, BSTR* _pbsPropValue) = 0;
  virtual HRESULT PropsGetCount(BSTR _bsNodeName, int32_t* _pnCount) = 0;
  virtual HRESULT PropsGetByIndex(BSTR _bsNodeName, int32_t _nIndex, BSTR* _pbsPropName, BSTR* _pbsPropValue,
                                  LONG* _pbNode) = 0;
  virtual HRESULT PropsRemove(BSTR _bsPropName) = 0;
  virtual HRESULT PropsInfoGet(BSTR _bsPropName, eKInfoType _eType, BSTR* _pbsInfo) = 0;
  virtual HRESULT PropsOptionGetCount(BSTR _bsPropName, int32_t* _pnOptionCount) = 0;
  virtual HRESULT PropsOptionGetByIndex(BSTR _bsPropName, int32_t _nOptionIdx, BSTR* _pbsOptionValue,
                                        BSTR* _pbsHelp) = 0;
  virtual HRESULT PropsOptionSetByIndex(BSTR _bsPropName, int32_t _nOptionInx) = 0;
  virtual HRESULT PropsOptionGet(BSTR _bsPropName, int32_t* _pnOptionIdx, BSTR* _pbsOptionValue, BSTR* _pbsHelp) = 0;

 protected:
  // Not reachable from outside: holders of the interface end their use with Release, never with
  // delete.
  ~IZTProps() = default;
};

// Adds no method of its own, which lets Forward in IKPropsImpl hold either interface in one
// IZTProps pointer.
struct IKDeviceProps : IZTProps {
 protected:
  ~IKDeviceProps() = default;
};

inline constexpr IID IID_IZTProps = {0x4F366720, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
// Differs from IID_IZTProps only in the first field (0x4F366020 against 0x4F366720), so the two
// are easily mixed up.
inline constexpr IID IID_IKDeviceProps = {0x4F366020, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};

// Lets templates find the id from the type, as InterfaceId<I>::value.
template <>
struct InterfaceId<IZTProps> {
  static constexpr const IID& value = IID_IZTProps;
};
template <>
struct InterfaceId<IKDeviceProps> {
  static constexpr const IID& value = IID_IKDeviceProps;
};
