#pragma once
// The toolkit's core module as this module uses it: frames, the frame
// factory and the frame service live there and are reached through COM.
// Each interface declares its methods in slot order; slots nothing here
// calls are placeholders that answer E_NOTIMPL.
#include "core/media/media_records.h"
#include "platform/base/rect.h"
#include "platform/base/hresult.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_ZTFactory = {0x4F365177, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr CLSID CLSID_KFrameService = {
    0x4F365165, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IZTFactory = {0x4F365010, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IKFrameService = {
    0x4F367778, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IZTFrame = {0x4F377000, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr IID IID_IKFrameInternal = {
    0x4F367777, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
// The frame object interface, also of objects that come from another process.
inline constexpr IID IID_IKFrameObject = {0x4F366000, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};

// Slots the system never calls answer E_NOTIMPL; they keep the numbering.
#define ZT_CORE_PLACEHOLDER(name) \
  virtual HRESULT name() { return E_NOTIMPL; }

// A frame of the core module. Slot numbers count IUnknown's three.
struct IZTFrame : IUnknown {
  ZT_CORE_PLACEHOLDER(ZTFrameSlot3)
  // 4: the media properties and the audio samples per channel (0 without audio); either may be null.
  virtual HRESULT ZTAVPropsGet(K_AV_PROPS* props, int32_t* audioSamples) = 0;
  // 5: relabels: fields given as zero keep their value. The remap text
  // "j0, j1, ..." lays the audio out again: output channel k takes input channel jk.
  virtual HRESULT ZTAVPropsSet(const K_AV_PROPS* props, BSTR channelRemap) = 0;
  virtual HRESULT ZTTimeGet(K_TIME* time) = 0;        // 6
  virtual HRESULT ZTTimeSet(const K_TIME* time) = 0;  // 7
  ZT_CORE_PLACEHOLDER(ZTFrameSlot8)
  // 9: everything at once (zeroed first).
  virtual HRESULT ZTAllGet(ZT_FRAME_INFO* info) = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot10)
  // 11: a writable block of one channel's samples (create: add missing channels).
  virtual HRESULT ZTAudioChannelGetBytes(int32_t channel, int32_t create, int32_t* bytes, int64_t* address) = 0;
  // 12: the channel blocks handed out are written back into the frame's audio.
  virtual HRESULT ZTAudioChannelsUpdate() = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot13)
  // 14: the frame's audio becomes bytes of that format (address 0: silence);
  // null props and 0 bytes remove the audio.
  virtual HRESULT ZTAudioSet(const K_AUD_PROPS* props, int32_t bytes, int64_t address) = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot15)
  // 16: the other frame's audio mixed in with a gain ramp; symmetric: own x (1 - g) + other x g.
  virtual HRESULT ZTAudioMix(IZTFrame* other, double startDb, double endDb, int32_t symmetric, BSTR bufferId) = 0;
  // 17: the target's audio replaced by this frame's (a list: those channels only).
  virtual HRESULT ZTAudioCopyTo(BSTR channelList, IZTFrame* target) = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot18)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot19)
  // 20: a gain ramp on the listed channels (null: all).
  virtual HRESULT ZTAudioGain(BSTR channelList, double startDb, double endDb) = 0;
  // 21: the picture's address, writable, and its size.
  virtual HRESULT ZTVideoGetBytes(int32_t* bytes, int64_t* address) = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot22)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot23)
  // 24: a view of a rectangle (null: all) of a field (-1, 0: both; 1, 2: in time order).
  virtual HRESULT ZTCut(int32_t field, const RECT* rect, IZTFrame** view) = 0;
  // 25
  virtual HRESULT ZTClone(IZTFrame** clone, eKFrameClone kind, eZTCC fcc) = 0;
  // 26: the other frame's picture blended in at (x, y).
  virtual HRESULT ZTOverlay(IZTFrame* overlay, IZTFrame* mask, int32_t x, int32_t y, double alpha, BSTR props,
                            const ZT_RECT* target) = 0;
  // 27
  virtual HRESULT ZTConvert(const K_AV_PROPS* target, IZTFrame** converted, int32_t rest, BSTR props, BSTR line) = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot28)
  // 29
  virtual HRESULT ZTTransition(IZTFrame* from, IZTFrame** result, double position, BSTR transition, BSTR props,
                               BSTR line) = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot30)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot31)
  // 32: a data item named by a four-character id (size 0: an item without data).
  virtual HRESULT ZTDataSet(BSTR id, int32_t bytes, int64_t address) = 0;
  ZT_CORE_PLACEHOLDER(ZTFrameSlot33)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot34)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot35)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot36)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot37)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot38)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot39)
  ZT_CORE_PLACEHOLDER(ZTFrameSlot40)
  // 41: asynchronous work of the frame done.
  virtual HRESULT ZTWaitAsync() = 0;
  // 42: text drawn in the built-in font, size x 8 by 16 pixels a character.
  virtual HRESULT ZTPrint(BSTR text, double size, const ZT_RECT* rect, eZTTextFlags flags, BSTR extra) = 0;

 protected:
  ~IZTFrame() = default;
};

struct IKFrameInternal;

// The frame object interface: slots 3 to 16 of the internal interface below.
struct IKFrameObject : IUnknown {
  virtual HRESULT AVPropsGet(K_AV_PROPS* props) = 0;                  // 3
  virtual HRESULT AVPropsSet(const K_AV_PROPS* props) = 0;            // 4: replaces the record
  virtual HRESULT TimeGet(K_TIME* time) = 0;                          // 5
  virtual HRESULT TimeSet(const K_TIME* time) = 0;                    // 6
  virtual HRESULT AudioRefGet(int32_t* bytes, int64_t* address) = 0;  // 7
  // 8: the picture's address (at least the bytes the frame was made with).
  virtual HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) = 0;
  ZT_CORE_PLACEHOLDER(FrameSlot9)
  ZT_CORE_PLACEHOLDER(FrameSlot10)
  ZT_CORE_PLACEHOLDER(FrameSlot11)
  // 12: the data item at an index (id, size, address).
  virtual HRESULT DataItemGet(int32_t index, uint32_t* id, int32_t* bytes, int64_t* address) = 0;
  // 13: a copy of the item with that four-character code into data (room
  // bytes); *bytes receives its size. Null data asks for the size only.
  virtual HRESULT DataGet(uint32_t id, BYTE* data, int32_t room, int32_t* bytes) = 0;
  // 14: the item becomes a copy of bytes at data (null data and 0: removed).
  virtual HRESULT DataSet(uint32_t id, const BYTE* data, int32_t bytes) = 0;
  // 15
  virtual HRESULT Clone(eKFrameClone kind, eZTCC fcc, IKFrameInternal** clone) = 0;
  // 16: a view (see IZTFrame::ZTCut).
  virtual HRESULT Cut(int32_t field, const RECT* rect, IKFrameInternal** view) = 0;

 protected:
  ~IKFrameObject() = default;
};

// The core module's internal view of a frame.
struct IKFrameInternal : IKFrameObject {
  ZT_CORE_PLACEHOLDER(FrameSlot17)
  ZT_CORE_PLACEHOLDER(FrameSlot18)
  ZT_CORE_PLACEHOLDER(FrameSlot19)
  ZT_CORE_PLACEHOLDER(FrameSlot20)
  // 21: equal for frames that share a picture by reference.
  virtual HRESULT VideoIdGet(int64_t* id) = 0;
  ZT_CORE_PLACEHOLDER(FrameSlot22)
  ZT_CORE_PLACEHOLDER(FrameSlot23)
  ZT_CORE_PLACEHOLDER(FrameSlot24)
  // 25: the audio becomes a copy of bytes at address (0: a zeroed block).
  virtual HRESULT AudioRefSet(int32_t bytes, int64_t address) = 0;
  ZT_CORE_PLACEHOLDER(FrameSlot26)
  // 27: any of the outputs may be null.
  virtual HRESULT FrameInfoGet(K_TIME* time, K_AV_PROPS* props, int32_t* audioBytes, int64_t* audio,
                               int32_t* videoBytes, int64_t* video) = 0;
  HRESULT AllGet(K_TIME* time, K_AV_PROPS* props, int32_t* audioBytes, int64_t* audio, int32_t* videoBytes,
                 int64_t* video) {
    return FrameInfoGet(time, props, audioBytes, audio, videoBytes, video);
  }
  ZT_CORE_PLACEHOLDER(FrameSlot28)
  // 29: the other frame's data items copied into this one.
  virtual HRESULT DataCopyFrom(IKFrameObject* other) = 0;

 protected:
  ~IKFrameInternal() = default;
};
struct IZTFactory : IUnknown {
  // 3: a frame usable in this process (the frame itself or a copy).
  virtual HRESULT ZTFrameMakeLocal(IUnknown* frame, IZTFrame** local, int32_t bAlwaysClone) = 0;
  // 4
  virtual HRESULT ZTFrameClone(IZTFrame* frame, IZTFrame** clone, eKFrameClone kind, eZTCC fcc) = 0;
  // 5: a frame over a copy of caller memory, or filled as the property list says.
  virtual HRESULT ZTFrameCreateFromMem(K_AV_PROPS* props, int64_t video, int32_t audioSamples, int64_t audio,
                                       IZTFrame** frame, BSTR propList) = 0;
  // 6 to 8: not called by this module.
  ZT_CORE_PLACEHOLDER(ZTFactorySlot6)
  ZT_CORE_PLACEHOLDER(ZTFactorySlot7)
  ZT_CORE_PLACEHOLDER(ZTFactorySlot8)
  // 9: a frame with a video buffer of that many bytes (0: no video).
  virtual HRESULT ZTFrameCreatePlain(int32_t videoBytes, IZTFrame** frame) = 0;

 protected:
  ~IZTFactory() = default;
};

struct IKFrameService : IUnknown {
  // 3: the local counterpart of a frame object; the result answers IKFrameInternal.
  virtual HRESULT FrameMakeLocal(IKFrameObject* object, IUnknown** local, uint8_t bAlwaysClone) = 0;
  // 4: a plain frame with a picture of that many bytes (0: none).
  virtual HRESULT FramePlainCreate(int32_t videoBytes, int32_t reserved, IKFrameInternal** frame) = 0;
  // 5: a frame of a format (video 0: black; audio 0: none).
  virtual HRESULT FrameCreateFromProps(const K_AV_PROPS* props, int64_t video, int64_t audio, IKFrameInternal** frame,
                                       BSTR propsText) = 0;
  // 6: a frame of a picture file (BMP, PNG).
  virtual HRESULT FrameFromFile(BSTR fileName, IUnknown** frame, BSTR propsText) = 0;
  ZT_CORE_PLACEHOLDER(ServiceSlot7)
  ZT_CORE_PLACEHOLDER(ServiceSlot8)
  // 9: a frame with a picture of that many bytes.
  virtual HRESULT FrameCreate(int32_t videoBytes, int32_t reserved1, int32_t reserved2, IKFrameInternal** frame) = 0;
  // 10: a clone of a frame object (fcc 0: its own pixel format).
  virtual HRESULT FrameClone(IKFrameObject* object, IUnknown** clone, eKFrameClone kind, eZTCC fcc) = 0;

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

// Asynchronous work of a frame calls back, at once and on the calling
// thread, whoever asked for it: a caller names itself to the service object
// of the module copy that made the frames for the length of its call.
inline constexpr IID IID_IKCoreAsyncCallers = {
    0x7A3C91E3, 0x5B0D, 0x4F61, {0x9E, 0x47, 0x2C, 0x1D, 0x88, 0x53, 0xA0, 0x16}};

struct IKCoreAsyncCallers : IUnknown {
  // The calling thread's caller becomes caller (null: none); previous (when
  // given) receives the one before, with its reference.
  virtual HRESULT AsyncCallerSwap(IUnknown* caller, IUnknown** previous) = 0;

 protected:
  ~IKCoreAsyncCallers() = default;
};
template <>
struct InterfaceId<IKCoreAsyncCallers> {
  static constexpr const IID& value = IID_IKCoreAsyncCallers;
};

// What the caller of an asynchronous ZTTransition answers. The frame O the
// call was made on calls it with (line, from, the frame the in-out pointer
// holds, position, a pointer holding O, transition, "_async_call_").
inline constexpr IID IID_IKAsyncTransitionCaller = {
    0x7A3C91E4, 0x5B0D, 0x4F61, {0x9E, 0x47, 0x2C, 0x1D, 0x88, 0x53, 0xA0, 0x16}};

struct IKAsyncTransitionCaller : IUnknown {
  virtual HRESULT AsyncTransitionMake(BSTR line, IZTFrame* from, IZTFrame* to, double position, IZTFrame** output,
                                      BSTR transition, BSTR props) = 0;

 protected:
  ~IKAsyncTransitionCaller() = default;
};
template <>
struct InterfaceId<IKAsyncTransitionCaller> {
  static constexpr const IID& value = IID_IKAsyncTransitionCaller;
};
