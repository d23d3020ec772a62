/*
 * Ties each interface to its IID through InterfaceId, so templated code can get the IID from the
 * type alone. Callers reach the methods by vtable position: IUnknown takes slots 0 to 2, so the
 * methods declared here start at 3, and changing their order breaks callers already built.
 */
#pragma once
// The converter's two interfaces as other modules call them, by slot.
#include <cstdint>

#include "core/media/core_module_interfaces.h"

inline constexpr CLSID CLSID_ZTConverter = {
    0x0792B97B, 0xE4CB, 0x4140, {0xB8, 0x48, 0xEE, 0x96, 0xC6, 0x66, 0x08, 0x37}};
inline constexpr IID IID_IZTConverter = {0xB22982B1, 0xE0D5, 0x4977, {0x84, 0x7D, 0x86, 0x8F, 0x5F, 0x0B, 0xB9, 0x0F}};
inline constexpr IID IID_IZTTransition = {0xB22982B7, 0xE0D5, 0x4977, {0x84, 0x7D, 0x86, 0x8F, 0x5F, 0x0B, 0xB9, 0x0F}};

struct IZTConverter : IUnknown {
  // 3
  virtual HRESULT ConverterFrameConvert(BSTR line, IZTFrame* in, K_AV_PROPS* propsOut, IZTFrame** out, int32_t* rest,
                                        BSTR propsList) = 0;
  // 4
  virtual HRESULT ConverterReset(BSTR line) = 0;

 protected:
  // Not virtual, so it adds no vtable slot; protected, so a holder cannot delete through the
  // interface and must call Release.
  ~IZTConverter() = default;
};
template <>
struct InterfaceId<IZTConverter> {
  static constexpr const IID& value = IID_IZTConverter;
};

struct IZTTransition : IUnknown {
  // 3
  virtual HRESULT TransitionMake(BSTR line, IZTFrame* from, IZTFrame* to, double pos, IZTFrame** out, BSTR transition,
                                 BSTR propsList) = 0;
  // 4
  virtual HRESULT TransitionReset(BSTR line) = 0;

 protected:
  ~IZTTransition() = default;
};
template <>
struct InterfaceId<IZTTransition> {
  static constexpr const IID& value = IID_IZTTransition;
};
