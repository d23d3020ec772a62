#pragma once
// The one frame class of the core module: answers IZTFrame, IKFrameInternal
// and IKFrameObject. Props, time, audio, data items and the picture live
// under a per-frame lock. The picture is a counted, 32-byte aligned buffer
// shared by views and reference clones; it and the record that describes it
// may be replaced while other threads read the frame, so whatever walks the
// picture by the record takes both in one snapshot that holds the picture.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "platform/com/object_base.h"
#include "core_module_stand_in/async_work.h"

namespace zt_core_module {

// Picture memory, recycled through the picture pool. A picture is zero
// unless its maker writes all of its bytes itself (PictureFill::Written);
// the padding past its bytes is zero either way, so nothing of an earlier
// picture ever shows.
enum class PictureFill { Zero, Written };

class PictureBuffer {
 public:
  // Throws std::bad_alloc.
  explicit PictureBuffer(size_t bytes, PictureFill fill = PictureFill::Zero);
  ~PictureBuffer();
  PictureBuffer(const PictureBuffer&) = delete;
  PictureBuffer& operator=(const PictureBuffer&) = delete;
  uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  // Asynchronous writes still to come on these bytes. Kept apart so that
  // the worker can report an item done after the item's frames are gone.
  const std::shared_ptr<AsyncWork>& Work() const { return m_work; }

 private:
  uint8_t* m_data = nullptr;
  void* m_raw = nullptr;  // a block of the system's zeroed pages, not the pool's
  size_t m_size = 0;
  size_t m_block = 0;
  std::shared_ptr<AsyncWork> m_work = std::make_shared<AsyncWork>();
};
using PicturePtr = std::shared_ptr<PictureBuffer>;

// A picture in image rows (top first), whatever its stored orientation.
struct PictureLayout {
  // The frame picture the bytes belong to, held while the layout is in use
  // (null for bytes that are not a frame picture of this module).
  PicturePtr picture;
  eZTCC fcc = eZTCC_Default;
  int32_t width = 0;
  int32_t height = 0;  // magnitude
  ptrdiff_t rowBytes = 0;
  bool bottomUp = false;
  uint8_t* base = nullptr;
  int64_t size = 0;
  uint8_t* Row(int32_t y) const { return base + (bottomUp ? height - 1 - y : y) * rowBytes; }
};

struct DataItem {
  uint32_t id;
  std::vector<uint8_t> bytes;
};

// The private interface through which a frame of this module copy finds its own kind.
struct ICoreFrameSelf : IUnknown {
  virtual class CoreFrame* Self(const void* tag) = 0;

 protected:
  ~ICoreFrameSelf() = default;
};

struct AudioSnapshot {
  K_AUD_PROPS props{};
  std::vector<uint8_t> bytes;
};

class CoreFrame : public ComObjectRoot, public IZTFrame, public IKFrameInternal, public ICoreFrameSelf {
 public:
  using Interfaces = InterfaceMap<IZTFrame, IKFrameInternal, IKFrameObject, ICoreFrameSelf>;

  CoreFrame();
  ~CoreFrame();

  // One set of IUnknown entries for all the interfaces (ComObject gives the bodies).
  HRESULT QueryInterface(REFIID riid, void** ppv) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

  // A new frame (one reference for the caller); throws on failure.
  static ComPtr<CoreFrame> Make();
  // The frame behind an interface when it is one of this module copy's.
  static CoreFrame* From(IUnknown* object);

  // The picture, its bytes at video inside it. A frame already handed out
  // may get another: readers hold the one their snapshot took.
  void SetPicture(PicturePtr picture, uint8_t* video, int32_t bytes, int64_t id);
  // A new picture with a new id: zero-filled, or for a maker that writes
  // every byte at once (before the frame is handed out), as it is.
  void NewPicture(int32_t bytes, PictureFill fill = PictureFill::Zero);
  void SetPropsRaw(const K_AV_PROPS& props);
  void SetTimeRaw(const K_TIME& time);
  void SetAudioRaw(const K_AUD_PROPS& props, std::vector<uint8_t> bytes);
  void SetDataRaw(std::vector<DataItem> items);

  K_AV_PROPS PropsCopy() const;
  K_TIME TimeCopy() const;
  AudioSnapshot AudioCopy() const;
  std::vector<DataItem> DataCopy() const;
  // The record and the picture as one (the layout holds the picture).
  struct Snapshot {
    K_AV_PROPS props;
    PictureLayout layout;
    int64_t videoId;
  };
  Snapshot PictureSnapshot() const;
  PictureLayout Layout() const { return PictureSnapshot().layout; }
  // The picture's bytes, for its maker before the frame is handed out.
  uint8_t* Video() const;
  int32_t VideoBytes() const;

  ComPtr<CoreFrame> CloneFrame(eKFrameClone kind, eZTCC fcc);
  ComPtr<CoreFrame> CutFrame(int32_t field, const RECT* rect);

  // IZTFrame
  HRESULT ZTAVPropsGet(K_AV_PROPS* props, int32_t* audioSamples) override;
  HRESULT ZTAVPropsSet(const K_AV_PROPS* props, BSTR channelRemap) override;
  HRESULT ZTTimeGet(K_TIME* time) override { return TimeGet(time); }
  HRESULT ZTTimeSet(const K_TIME* time) override { return TimeSet(time); }
  HRESULT ZTAllGet(ZT_FRAME_INFO* info) override;
  HRESULT ZTAudioChannelGetBytes(int32_t channel, int32_t create, int32_t* bytes, int64_t* address) override;
  HRESULT ZTAudioChannelsUpdate() override;
  HRESULT ZTAudioSet(const K_AUD_PROPS* props, int32_t bytes, int64_t address) override;
  HRESULT ZTAudioMix(IZTFrame* other, double startDb, double endDb, int32_t symmetric, BSTR bufferId) override;
  HRESULT ZTAudioCopyTo(BSTR channelList, IZTFrame* target) override;
  HRESULT ZTAudioGain(BSTR channelList, double startDb, double endDb) override;
  HRESULT ZTVideoGetBytes(int32_t* bytes, int64_t* address) override { return VideoGetBytes(bytes, address); }
  HRESULT ZTCut(int32_t field, const RECT* rect, IZTFrame** view) override;
  HRESULT ZTClone(IZTFrame** clone, eKFrameClone kind, eZTCC fcc) override;
  HRESULT ZTOverlay(IZTFrame* overlay, IZTFrame* mask, int32_t x, int32_t y, double alpha, BSTR props,
                    const ZT_RECT* target) override;
  // The frame converted into the format through a frame processor of its
  // own (whole frame, no options); with "_async_call_" in props, this
  // frame's picture written later, on the worker, by the calling thread's
  // caller (IKCoreAsyncCallers).
  HRESULT ZTConvert(const K_AV_PROPS* target, IZTFrame** converted, int32_t rest, BSTR props, BSTR line) override;
  // The asynchronous form only ("_async_call_" in props): the calling
  // thread's caller is called back on the worker.
  HRESULT ZTTransition(IZTFrame* from, IZTFrame** result, double position, BSTR transition, BSTR props,
                       BSTR line) override;
  HRESULT ZTDataSet(BSTR id, int32_t bytes, int64_t address) override;
  // Until the asynchronous work on the picture has run; its last result.
  HRESULT ZTWaitAsync() override { return WaitPicture(); }
  HRESULT ZTPrint(BSTR text, double size, const ZT_RECT* rect, eZTTextFlags flags, BSTR extra) override;

  // IKFrameObject / IKFrameInternal
  HRESULT AVPropsGet(K_AV_PROPS* props) override;
  HRESULT AVPropsSet(const K_AV_PROPS* props) override;
  HRESULT TimeGet(K_TIME* time) override;
  HRESULT TimeSet(const K_TIME* time) override;
  HRESULT AudioRefGet(int32_t* bytes, int64_t* address) override;
  HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) override;
  HRESULT DataItemGet(int32_t index, uint32_t* id, int32_t* bytes, int64_t* address) override;
  HRESULT DataGet(uint32_t id, BYTE* data, int32_t room, int32_t* bytes) override;
  HRESULT DataSet(uint32_t id, const BYTE* data, int32_t bytes) override;
  HRESULT Clone(eKFrameClone kind, eZTCC fcc, IKFrameInternal** clone) override;
  HRESULT Cut(int32_t field, const RECT* rect, IKFrameInternal** view) override;
  HRESULT VideoIdGet(int64_t* id) override;
  HRESULT AudioRefSet(int32_t bytes, int64_t address) override;
  HRESULT FrameInfoGet(K_TIME* time, K_AV_PROPS* props, int32_t* audioBytes, int64_t* audio, int32_t* videoBytes,
                       int64_t* video) override;
  HRESULT DataCopyFrom(IKFrameObject* other) override;

  // ICoreFrameSelf
  CoreFrame* Self(const void* tag) override;

  // Waits for the asynchronous work on the picture (none: S_OK at once).
  // Whatever reads or writes the pixels here waits first.
  HRESULT WaitPicture() const;
  // Queues work that writes this frame's picture (held for the work).
  // Throws when it cannot be queued; without a picture the work runs at
  // once and its result is returned.
  HRESULT PostPictureWork(std::function<HRESULT()> work);

 private:
  // Audio helpers; the caller holds m_lock.
  int32_t SamplesLocked() const;
  void RelayoutChannelsLocked(const std::vector<int32_t>& map);

  mutable std::mutex m_lock;
  K_AV_PROPS m_props{};
  K_TIME m_time{};
  std::vector<uint8_t> m_audio;
  // Channel blocks handed out by ZTAudioChannelGetBytes until ZTAudioChannelsUpdate.
  std::map<int32_t, std::vector<uint8_t>> m_channelBlocks;
  std::vector<DataItem> m_data;

  // Replaced together with m_props (SetPicture), so under m_lock too.
  PicturePtr m_picture;
  uint8_t* m_video = nullptr;
  int32_t m_cbVideo = 0;
  int64_t m_videoId = 0;
};

// The calling thread's caller of asynchronous work (see IKCoreAsyncCallers).
HRESULT SwapAsyncCaller(IUnknown* caller, IUnknown** previous);
// That caller, without a reference (null: none).
IUnknown* CurrentAsyncCaller();

// The picture a video description gives over a buffer.
PictureLayout LayoutOfProps(const K_VID_PROPS& video, uint8_t* base, int64_t size);
// The planes of a 4:2:0 picture of luma row bytes r and h rows: offsets and row bytes.
struct Planes420 {
  int64_t y, u, v;
  ptrdiff_t yRow, cRow;
  int32_t cRows;
};
Planes420 PlanesOf(eZTCC fcc, ptrdiff_t r, int32_t h);
// NV12, I420 or YV12 whose planes fit the buffer.
bool DescribesPlanar420(const PictureLayout& l);

// Bytes of a pixel of the formats whose bytes blend one by one (packed 8-bit
// 4:2:2: 2, RGB24: 3, RGB32 and ARGB32: 4); 0 for the others.
int32_t BlendBytesPerPixel(eZTCC fcc);
// The formats blends and text are drawn in: the 8-bit ones above, v210, r210, NV12, I420 and YV12.
bool HasPictureSamples(eZTCC fcc);
// The layout has pixels and its rows, of rowSpan bytes each, fit the buffer.
bool PictureFits(const PictureLayout& l, int64_t rowSpan);

// A copy of the caller's audio block of `bytes` at `address` (silence bytes
// when the address is 0, empty for no bytes); throws std::bad_alloc.
std::vector<uint8_t> AudioBlockOf(int32_t bytes, int64_t address, uint8_t silence = 0);
// The byte of silence of a sample depth: 128 for unsigned 8-bit, else 0.
inline uint8_t SilenceByte(int32_t bits) { return bits == 8 ? 128 : 0; }
// Bytes of one packed sample (24-bit: 3); 0 for no depth.
int32_t PackedSampleBytes(int32_t bits);
// The most audio channels a frame holds.
inline constexpr int32_t kMaxAudioChannels = 128;
// A new picture identifier.
int64_t NextVideoId();
// The 32-bit code of a four-character id text (first character lowest); 0 when it is not one.
uint32_t FourCCFromText(const OLECHAR* text);
// The value of name=value in a property text (quotes removed), when given.
bool PropsTextValue(const OLECHAR* text, std::u16string_view name, std::u16string* value);
// Fills a picture with one colour (0xAABBGGRR) in its pixel format.
void FillPicture(const PictureLayout& layout, uint32_t colour);
// Studio-range BT.601 components of a colour: Y, Cb, Cr.
void ColourToYuv(uint32_t colour, int32_t* y, int32_t* cb, int32_t* cr);

}  // namespace zt_core_module

template <>
struct InterfaceId<zt_core_module::ICoreFrameSelf> {
  static constexpr IID value = {0x5E8A0C3D, 0x21F4, 0x4B9E, {0x8D, 0x6A, 0x03, 0x7B, 0xC1, 0x94, 0xE2, 0x58}};
};
