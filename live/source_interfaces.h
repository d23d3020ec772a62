/*
 * Defines two COM interfaces through which a host pulls frames from the live source, and ties each
 * to its identifier. The first covers the plain and converted getters by position, number or time;
 * the second offers one converted getter by time for hosts that count in milliseconds.
 */
#pragma once
// The live source's frame getters as hosts call them: IZTSource (waits in
// 100-ns units) and IZTSourceVB6 (a wait in milliseconds). Methods are
// declared in slot order.
#include "core/media/core_module_interfaces.h"
#include "platform/com/bstr.h"

struct IZTSource : IUnknown {
  virtual HRESULT SourceAVPropsGet(K_AV_PROPS* _pAVProps) = 0;
  virtual HRESULT SourceFrameGet(int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) = 0;
  virtual HRESULT SourceFrameConvertedGet(K_AV_PROPS* _pAVPropsOut, int64_t _rtMaxWait, IZTFrame** _ppFrame,
                                          BSTR _bsHints) = 0;
  virtual HRESULT SourceFrameGetByTime(double _dblTimeSec, int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) = 0;
  virtual HRESULT SourceFrameGetByNumber(int32_t _nFrameNo, int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) = 0;
  virtual HRESULT SourceFrameConvertedGetByTime(K_AV_PROPS* _pAVPropsOut, double _dblTimeSec, int64_t _rtMaxWait,
                                                IZTFrame** _ppFrame, BSTR _bsHints) = 0;
  virtual HRESULT SourceFrameConvertedGetByNumber(K_AV_PROPS* _pAVPropsOut, int32_t _nFrameNo, int64_t _rtMaxWait,
                                                  IZTFrame** _ppFrame, BSTR _bsHints) = 0;

 protected:
  // Protected and not virtual: deleting through the interface pointer does not compile, so
  // lifetime goes through Release, and no destructor entry shifts the method slots.
  ~IZTSource() = default;
};

struct IZTSourceVB6 : IUnknown {
  virtual HRESULT SourceFrameConvertedGetByTimeVB6(K_AV_PROPS* _pAVPropsOut, double _dblTimeSec, int32_t _nMaxWaitMsec,
                                                   IZTFrame** _ppFrame, BSTR _bsHints) = 0;

 protected:
  ~IZTSourceVB6() = default;
};

// The two identifiers differ only in the last digit of the first field, 77 against 78. Hosts built
// against them find the interfaces by these values, so they must stay fixed.
inline constexpr IID IID_IZTSource = {0xCD799B77, 0x3FD4, 0x4237, {0x92, 0xD4, 0xD1, 0x87, 0xB5, 0x88, 0xD9, 0x99}};
inline constexpr IID IID_IZTSourceVB6 = {0xCD799B78, 0x3FD4, 0x4237, {0x92, 0xD4, 0xD1, 0x87, 0xB5, 0x88, 0xD9, 0x99}};

// Lets templates find the identifier from the interface type at compile time.
template <>
struct InterfaceId<IZTSource> {
  static constexpr const IID& value = IID_IZTSource;
};
template <>
struct InterfaceId<IZTSourceVB6> {
  static constexpr const IID& value = IID_IZTSourceVB6;
};
