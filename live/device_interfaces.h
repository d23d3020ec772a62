/*
 * Declares COM interfaces as abstract classes and ties each to its identifier, both as a constant
 * and through InterfaceId. Callers and implementers built separately agree only on slot positions
 * and identifiers, so inserting, removing or reordering a method, or changing a parameter, breaks
 * modules built against the earlier layout. IUnknown fills slots 0 to 2, and the methods here
 * follow from slot 3. The destructors are protected and not virtual: they take no slot, and an
 * object cannot be deleted through these pointers, only given up with Release.
 */
#pragma once
// The interfaces shared by the live source, its hosts and the device
// plug-in modules: IZTDevice (device lists, choice, open, close), IZTFormat
// (format lists and choices) with the devices' IKDeviceFormat (the same
// table), and the capture interfaces IKLiveDevice and IKLiveDeviceQueue.
// Methods are declared in slot order.
#include "core/media/media_records.h"
#include "platform/com/bstr.h"
#include "platform/com/connection_point.h"
#include "platform/com/unknown.h"

struct IZTDevice : IUnknown {
  virtual HRESULT DeviceGetCount(eZTDeviceType _eDevType, int32_t* _pnCount) = 0;
  virtual HRESULT DeviceGetByIndex(eZTDeviceType _eDevType, int32_t _nIndex, BSTR* _pbsName, int32_t* _pbBusy) = 0;
  virtual HRESULT DeviceSet(eZTDeviceType _eDevType, int32_t _nIndex, BSTR _bsParam) = 0;
  virtual HRESULT DeviceGet(eZTDeviceType _eDevType, int32_t* _pnIndex, BSTR* _pbsName) = 0;
  virtual HRESULT DeviceShowProps(eZTDeviceType _eDevType, BSTR _bsPropsType, LONG _lWndHandle) = 0;
  virtual HRESULT DeviceOpen(BSTR _bsDeviceConfig, BSTR _bsPropsList) = 0;
  virtual HRESULT DeviceClose() = 0;
  virtual HRESULT DeviceGetInternal(eZTDeviceType _eDevType, IUnknown** _ppObject) = 0;

 protected:
  ~IZTDevice() = default;
};

struct IZTFormat : IUnknown {
  virtual HRESULT FormatVideoGetCount(eKFormatType _eFormatType, int32_t* _pnCount) = 0;
  virtual HRESULT FormatVideoGetByIndex(eKFormatType _eFormatType, int32_t _nIndex, K_VID_PROPS* _pVidProps,
                                        BSTR* _pbsName) = 0;
  virtual HRESULT FormatVideoSet(eKFormatType _eFormatType, K_VID_PROPS* _pVidProps) = 0;
  virtual HRESULT FormatVideoGet(eKFormatType _eFormatType, K_VID_PROPS* _pVidProps, int32_t* _pnIndex,
                                 BSTR* _pbsName) = 0;
  virtual HRESULT FormatAudioGetCount(eKFormatType _eFormatType, int32_t* _pnCount) = 0;
  virtual HRESULT FormatAudioGetByIndex(eKFormatType _eFormatType, int32_t _nIndex, K_AUD_PROPS* _pAudProps,
                                        BSTR* _pbsName) = 0;
  virtual HRESULT FormatAudioSet(eKFormatType _eFormatType, K_AUD_PROPS* _pAudProps) = 0;
  virtual HRESULT FormatAudioGet(eKFormatType _eFormatType, K_AUD_PROPS* _pAudProps, int32_t* _pnIndex,
                                 BSTR* _pbsName) = 0;

 protected:
  ~IZTFormat() = default;
};

// Adds no methods, so its slots are those of IZTFormat. It has an identifier of its own, which
// means a caller must ask for it by that one; the two differ only in their first field.
struct IKDeviceFormat : IZTFormat {
 protected:
  ~IKDeviceFormat() = default;
};

// A device object's capture interface; slot 3 is not used by the live source.
struct IKLiveDevice : IUnknown {
  // Holds slot 3, so it must stay declared even though unused, or every method after it would move
  // up by one.
  virtual HRESULT LiveDeviceReserved() = 0;
  // The wait is in units of 100 ns, so 10'000'000 is one second. The reader id is passed by
  // pointer, which lets the device change it during a read.
  virtual HRESULT ReaderFrameGet(int64_t* _pnReaderId, IUnknown** _ppFrame, int64_t _rtMaxWait, BSTR _bsCommand) = 0;
  virtual HRESULT ReaderAdd(int64_t* _pnReaderId) = 0;
  virtual HRESULT ReaderRemove(int64_t _nReaderId) = 0;
  virtual HRESULT ProcessAttach(DWORD _dwProcessId) = 0;
  virtual HRESULT ProcessDetach(DWORD _dwProcessId) = 0;

 protected:
  ~IKLiveDevice() = default;
};

// The queue form asked for when IKLiveDevice is missing; remove is -1 for
// the "remove_reader" command, else 0.
struct IKLiveDeviceQueue : IUnknown {
  virtual HRESULT LiveDeviceQueueReserved() = 0;
  // The wait comes before the frame here, the reverse of ReaderFrameGet, and a flag stands in
  // place of the command text, so other hints cannot be passed in this form.
  virtual HRESULT QueueFrameGet(int64_t* _pnReaderId, int64_t _rtMaxWait, IUnknown** _ppFrame, int32_t _bRemove) = 0;

 protected:
  ~IKLiveDeviceQueue() = default;
};

inline constexpr IID IID_IZTDevice = {0x10DB43D6, 0x89AF, 0x4CD2, {0x90, 0xA4, 0xFB, 0x91, 0xB3, 0x2D, 0xB3, 0xE0}};
inline constexpr IID IID_IZTFormat = {0x4F366705, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
// Close to IID_IZTFormat, so compare the first field with care when copying either.
inline constexpr IID IID_IKDeviceFormat = {
    0x4F366105, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IKLiveDevice = {0xCD799A77, 0x3FD4, 0x4237, {0x92, 0xD4, 0xD1, 0x87, 0xB5, 0x88, 0xD9, 0x99}};
inline constexpr IID IID_IKLiveDeviceQueue = {
    0xCD799F77, 0x3FD4, 0x4237, {0x92, 0xD4, 0xD1, 0x87, 0xB5, 0x88, 0xD9, 0x99}};

// Lets templates get from an interface type to its identifier at compile time, which keeps the
// pointer type and the identifier asked for in step. The value is a reference to the constant
// above, not a second copy.
template <>
struct InterfaceId<IZTDevice> {
  static constexpr const IID& value = IID_IZTDevice;
};
template <>
struct InterfaceId<IZTFormat> {
  static constexpr const IID& value = IID_IZTFormat;
};
template <>
struct InterfaceId<IKDeviceFormat> {
  static constexpr const IID& value = IID_IKDeviceFormat;
};
template <>
struct InterfaceId<IKLiveDevice> {
  static constexpr const IID& value = IID_IKLiveDevice;
};
template <>
struct InterfaceId<IKLiveDeviceQueue> {
  static constexpr const IID& value = IID_IKLiveDeviceQueue;
};
