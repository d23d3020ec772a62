#pragma once
// The toolkit's core module as this module uses it: frames, the frame
// factory and the frame service live there and are reached through COM.
// Each interface declares its methods in slot order, as far as this module
// calls them.
#include "core/media/media_records.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_ZTFactory = {
    0x4F365177, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr CLSID CLSID_KFrameService = {
    0x4F365165, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IZTFactory = {0x4F365010, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IKFrameService = {
    0x4F367778, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IZTFrame = {0x4F377000, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IKFrameInternal = {
    0x4F367777, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
// The frame object interface, also of objects that come from another process.
inline constexpr IID IID_IKFrameObject = {
    0x4F366000, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};

// A frame of the core module.
struct IZTFrame : IUnknown {
 protected:
  ~IZTFrame() = default;
};

// The core module's internal view of a frame.
struct IKFrameInternal : IUnknown {
 protected:
  ~IKFrameInternal() = default;
};

// The core module's frame object, which may belong to another process.
struct IKFrameObject : IUnknown {
 protected:
  ~IKFrameObject() = default;
};

struct IZTFactory : IUnknown {
  // 3: a frame usable in this process (the frame itself or a copy).
  virtual HRESULT ZTFrameMakeLocal(IUnknown* frame, IZTFrame** local, int32_t bAlwaysClone) = 0;
  // 4
  virtual HRESULT ZTFrameClone(IZTFrame* frame, IZTFrame** clone, eKFrameClone kind, eZTCC fcc) = 0;
  // 5: a frame over caller memory, or filled as the property list says.
  virtual HRESULT ZTFrameCreateFromMem(K_AV_PROPS* props, int64_t video, int32_t audioSamples, int64_t audio,
                                       IZTFrame** frame, BSTR propList) = 0;
  // 6 to 8: not called by this module.
  virtual HRESULT ZTFactorySlot6() = 0;
  virtual HRESULT ZTFactorySlot7() = 0;
  virtual HRESULT ZTFactorySlot8() = 0;
  // 9: a frame with a video buffer of that many bytes (0: no video).
  virtual HRESULT ZTFrameCreatePlain(int32_t videoBytes, IZTFrame** frame) = 0;

 protected:
  ~IZTFactory() = default;
};

struct IKFrameService : IUnknown {
  // 3: the local counterpart of a frame object; the result answers IKFrameInternal.
  virtual HRESULT FrameMakeLocal(IKFrameObject* object, IUnknown** local, uint8_t bAlwaysClone) = 0;

 protected:
  ~IKFrameService() = default;
};

template <>
struct InterfaceId<IZTFrame> {
  static constexpr const IID& value = IID_IZTFrame;
};
template <>
struct InterfaceId<IKFrameInternal> {
  static constexpr const IID& value = IID_IKFrameInternal;
};
template <>
struct InterfaceId<IKFrameObject> {
  static constexpr const IID& value = IID_IKFrameObject;
};
template <>
struct InterfaceId<IZTFactory> {
  static constexpr const IID& value = IID_IZTFactory;
};
template <>
struct InterfaceId<IKFrameService> {
  static constexpr const IID& value = IID_IKFrameService;
};
