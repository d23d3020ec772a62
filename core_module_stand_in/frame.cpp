/*
 * Keeps a frame's record, time, audio, data items and picture under m_lock and serves them as
 * copies, raw addresses, clones and cuts. A new picture is a PictureBuffer, which SetPicture
 * installs together with its address, size and id; PictureSnapshot takes the picture and its
 * record out in one step as well. Addresses handed out point into the frame's own memory and hold
 * no reference to it. The lock is not recursive, so code that holds it must not call a method that
 * takes it.
 */
#include "core_module_stand_in/frame.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/media/video_format.h"
#include "platform/base/hr_exception.h"
#include "core_module_stand_in/core_module.h"
#include "core_module_stand_in/core_stats.h"
#include "core_module_stand_in/picture_pool.h"

namespace zt_core_module {

// The block is larger than the request: 100 bytes round up to 128, and 32 more make 160. A request
// of 0 still gets 32.
PictureBuffer::PictureBuffer(size_t bytes, PictureFill fill) {
  CheckAllocation();
  // Rounded up to whole 32-byte blocks, so that the last row of a view may be read whole.
  const size_t rounded = (bytes + 31) / 32 * 32 + 32;
  if (fill == PictureFill::Zero && rounded > kPooledPictureBytes) {
    // Too large to be kept: the system's zeroed pages, touched only where
    // written (a host's padded record may name a gigabyte of rows of a few
    // pixels), instead of a pass over every byte.
    m_raw = std::calloc(rounded + 32, 1);
    if (!m_raw) throw std::bad_alloc();
    // Moves up to the next 32-byte boundary: 0x1010 + 31 = 0x102F, masked to 0x1020. The shift is
    // at most 31 bytes, which the 32 extra bytes of the allocation cover. m_raw keeps the address
    // that free needs.
    m_data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_raw) + 31) & ~uintptr_t{31});
  } else {
    m_data = TakePictureBlock(rounded);
    if (!m_data) throw std::bad_alloc();
    // A pool block may still hold an earlier picture. Zero clears it whole; Written clears only
    // the padding, as the maker overwrites the rest.
    if (fill == PictureFill::Zero)
      std::memset(m_data, 0, rounded);
    else
      std::memset(m_data + bytes, 0, rounded - bytes);
  }
  m_size = bytes;
  m_block = rounded;
  // Counted last: a constructor that throws gets no destructor call, so counting before the
  // allocation would leave LiveBuffers too high after a failure.
  BufferMade();
}

PictureBuffer::~PictureBuffer() {
  if (m_raw)
    std::free(m_raw);
  else
    GivePictureBlock(m_data, m_block);
  BufferGone();
}

// Ids start at 1 and rise by one across all frames, which leaves 0 to mean no picture, as
// SetPicture stores it.
int64_t NextVideoId() {
  static std::atomic<int64_t> next{1};
  return next.fetch_add(1);
}

// The sign of the depth is ignored and part bytes round up: 20 gives 27 / 8 = 3, -32 gives 39 / 8
// = 4.
int32_t PackedSampleBytes(int32_t bits) {
  // Widened first: the magnitude of the lowest depth, and 7 more than the highest, leave 32 bits.
  const int64_t magnitude = bits < 0 ? -int64_t{bits} : int64_t{bits};
  return static_cast<int32_t>((magnitude + 7) / 8);
}

CoreFrame::CoreFrame() { FrameMade(); }
CoreFrame::~CoreFrame() { FrameGone(); }

ComPtr<CoreFrame> CoreFrame::Make() {
  CheckAllocation();
  ComObject<CoreFrame>* p = nullptr;
  const HRESULT hr = ComObject<CoreFrame>::CreateInstance(&p);
  if (FAILED(hr)) ThrowHr(hr);
  return ComPtr<CoreFrame>(p);
}

// The pointer returned carries no reference, since the one from the query is released here. It
// stays valid only while the caller holds the object.
CoreFrame* CoreFrame::From(IUnknown* object) {
  if (!object) return nullptr;
  ICoreFrameSelf* self = nullptr;
  if (FAILED(object->QueryInterface(InterfaceId<ICoreFrameSelf>::value, reinterpret_cast<void**>(&self))) || !self)
    return nullptr;
  // A frame from another loaded copy of the module may answer the same interface id, but it
  // compares the tag with its own address and returns null, so its memory is not used as a
  // CoreFrame of this copy.
  CoreFrame* frame = self->Self(ModuleTag());
  self->Release();
  return frame;
}

CoreFrame* CoreFrame::Self(const void* tag) { return tag == ModuleTag() ? this : nullptr; }

// The lock covers only the fetch of the work state. Waiting with it held would block any worker
// that needs this frame's lock to finish. The state belongs to the picture, so frames that share a
// picture wait for the same work.
HRESULT CoreFrame::WaitPicture() const {
  std::shared_ptr<AsyncWork> work;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_picture) work = m_picture->Work();
  }
  return work ? work->Wait() : S_OK;
}

HRESULT CoreFrame::PostPictureWork(std::function<HRESULT()> work) {
  std::shared_ptr<AsyncWork> state;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_picture) state = m_picture->Work();
  }
  if (!state) return work();
  PostAsyncWork(std::move(state), std::move(work));
  return S_OK;
}

void CoreFrame::SetPicture(PicturePtr picture, uint8_t* video, int32_t bytes, int64_t id) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // A null picture forces address, size and id to 0 whatever was passed, so the four fields
    // never disagree.
    const bool has = picture != nullptr;
    m_picture.swap(picture);
    m_video = has ? video : nullptr;
    m_cbVideo = has ? bytes : 0;
    m_videoId = has ? id : 0;
  }
  // The picture before goes back to the pool outside the frame's lock.
  picture.reset();
}

void CoreFrame::NewPicture(int32_t bytes, PictureFill fill) {
  if (bytes <= 0) {
    SetPicture(nullptr, nullptr, 0, 0);
    return;
  }
  // Built before the frame is touched, so a failed allocation leaves the earlier picture in place.
  auto picture = std::make_shared<PictureBuffer>(static_cast<size_t>(bytes), fill);
  uint8_t* data = picture->Data();
  SetPicture(std::move(picture), data, bytes, NextVideoId());
}

void CoreFrame::SetPropsRaw(const K_AV_PROPS& props) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_props = props;
}
void CoreFrame::SetTimeRaw(const K_TIME& time) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_time = time;
}
void CoreFrame::SetAudioRaw(const K_AUD_PROPS& props, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_props.audProps = props;
  m_audio = std::move(bytes);
  // Channel blocks were made for the audio just replaced, so they go with it.
  m_channelBlocks.clear();
}
void CoreFrame::SetDataRaw(std::vector<DataItem> items) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_data = std::move(items);
}

K_AV_PROPS CoreFrame::PropsCopy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_props;
}
K_TIME CoreFrame::TimeCopy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_time;
}
AudioSnapshot CoreFrame::AudioCopy() const {
  CheckAllocation();
  std::lock_guard<std::mutex> guard(m_lock);
  return AudioSnapshot{m_props.audProps, m_audio};
}
std::vector<DataItem> CoreFrame::DataCopy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_data.empty()) CheckAllocation();
  return m_data;
}

PictureLayout LayoutOfProps(const K_VID_PROPS& v, uint8_t* base, int64_t size) {
  PictureLayout l;
  l.fcc = v.fccType;
  // Sides beyond any picture's (a host may relabel a frame with any record)
  // describe none, so no size computed from them can overflow.
  // A height of 1 or -1 stands for a standard format's height.
  const int32_t rows = CompletedVideoHeight(v);
  const int64_t height = rows < 0 ? -int64_t{rows} : int64_t{rows};
  // An oversized side zeroes both width and height, which PictureFits refuses. A negative width
  // passes here and is refused there too.
  const bool sized = v.nWidth <= kPictureMaxSide && height <= kPictureMaxSide;
  l.width = sized ? v.nWidth : 0;
  l.height = sized ? static_cast<int32_t>(height) : 0;
  l.rowBytes = v.nRowBytes ? v.nRowBytes : RowBytesOfProps(&v);
  // RGB with a positive height is stored last row first, so Row(0) of a 4-row picture starts at
  // base + 3 * rowBytes. Other formats run top first whatever the sign.
  l.bottomUp = IsRgbFourCC(v.fccType) && v.nHeight > 0;
  l.base = base;
  l.size = size;
  return l;
}

// The last row needs only its pixels, not a full stride: 4 rows of 128 bytes with 100 used need
// 128 * 3 + 100 = 484. Requiring rowBytes >= rowSpan also refuses negative row bytes.
bool PictureFits(const PictureLayout& l, int64_t rowSpan) {
  return l.base && l.width > 0 && l.height > 0 && rowSpan > 0 && l.rowBytes >= rowSpan &&
         l.rowBytes * (l.height - 1) + rowSpan <= l.size;
}

CoreFrame::Snapshot CoreFrame::PictureSnapshot() const {
  Snapshot snap{};
  PicturePtr picture;
  uint8_t* video;
  int32_t bytes;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    snap.props = m_props;
    picture = m_picture;
    video = m_video;
    bytes = m_cbVideo;
    snap.videoId = m_videoId;
  }
  snap.layout = LayoutOfProps(snap.props.vidProps, video, bytes);
  // Holding the picture keeps the layout's base address valid even if another thread gives the
  // frame a new picture meanwhile.
  snap.layout.picture = std::move(picture);
  return snap;
}

uint8_t* CoreFrame::Video() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_video;
}

int32_t CoreFrame::VideoBytes() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_cbVideo;
}

// ---- IKFrameObject / IKFrameInternal ----

HRESULT CoreFrame::AVPropsGet(K_AV_PROPS* props) {
  if (!props) return E_POINTER;
  *props = PropsCopy();
  return S_OK;
}

HRESULT CoreFrame::AVPropsSet(const K_AV_PROPS* props) {
  if (!props) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  m_props = *props;
  // The audio bytes stay, so their sample count now follows the new record, while channel blocks
  // cut for the old one are dropped.
  m_channelBlocks.clear();
  return S_OK;
}

HRESULT CoreFrame::TimeGet(K_TIME* time) {
  if (!time) return E_POINTER;
  *time = TimeCopy();
  return S_OK;
}

HRESULT CoreFrame::TimeSet(const K_TIME* time) {
  if (!time) return E_POINTER;
  SetTimeRaw(*time);
  return S_OK;
}

HRESULT CoreFrame::AudioRefGet(int32_t* bytes, int64_t* address) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (bytes) *bytes = static_cast<int32_t>(m_audio.size());
  // An empty vector may still return a non-null pointer, so no audio is reported as 0 explicitly.
  // The address holds until the audio is replaced or the frame goes.
  if (address) *address = m_audio.empty() ? 0 : reinterpret_cast<int64_t>(m_audio.data());
  return S_OK;
}

HRESULT CoreFrame::AudioRefSet(int32_t bytes, int64_t address) {
  if (bytes < 0) return E_INVALIDARG;
  return HResultBarrier([&] {
    // Built before the lock is taken, because PropsCopy locks m_lock itself and would deadlock
    // under it.
    std::vector<uint8_t> block = AudioBlockOf(bytes, address, SilenceByte(PropsCopy().audProps.nBitsPerSample));
    std::lock_guard<std::mutex> guard(m_lock);
    m_audio = std::move(block);
    m_channelBlocks.clear();
    return S_OK;
  });
}

HRESULT CoreFrame::VideoGetBytes(int32_t* bytes, int64_t* address) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (bytes) *bytes = m_cbVideo;
  if (address) *address = reinterpret_cast<int64_t>(m_video);
  return S_OK;
}

HRESULT CoreFrame::VideoIdGet(int64_t* id) {
  if (!id) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_lock);
  *id = m_videoId;
  return S_OK;
}

HRESULT CoreFrame::FrameInfoGet(K_TIME* time, K_AV_PROPS* props, int32_t* audioBytes, int64_t* audio,
                                int32_t* videoBytes, int64_t* video) {
  // One snapshot: the record with the picture it describes.
  std::lock_guard<std::mutex> guard(m_lock);
  if (time) *time = m_time;
  if (props) *props = m_props;
  if (audioBytes) *audioBytes = static_cast<int32_t>(m_audio.size());
  if (audio) *audio = m_audio.empty() ? 0 : reinterpret_cast<int64_t>(m_audio.data());
  if (videoBytes) *videoBytes = m_cbVideo;
  if (video) *video = reinterpret_cast<int64_t>(m_video);
  return S_OK;
}

// Two channels of 16 bits make a block of 4, so 7680 bytes are 1920 samples. A part sample at the
// end is dropped, and no channels or no depth gives 0.
int32_t CoreFrame::SamplesLocked() const {
  const int64_t block = int64_t{m_props.audProps.nChannels} * PackedSampleBytes(m_props.audProps.nBitsPerSample);
  return block > 0 ? static_cast<int32_t>(static_cast<int64_t>(m_audio.size()) / block) : 0;
}

HRESULT CoreFrame::ZTAVPropsGet(K_AV_PROPS* props, int32_t* audioSamples) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (props) *props = m_props;
  if (audioSamples) *audioSamples = SamplesLocked();
  return S_OK;
}

HRESULT CoreFrame::ZTAllGet(ZT_FRAME_INFO* info) {
  if (!info) return E_POINTER;
  std::memset(info, 0, sizeof(*info));
  std::lock_guard<std::mutex> guard(m_lock);
  info->llVideoID = m_videoId;
  info->mTime = m_time;
  info->avProps = m_props;
  info->cbAudio = static_cast<uint32_t>(m_audio.size());
  info->cbVideo = static_cast<uint32_t>(m_cbVideo);
  info->lpVideo = reinterpret_cast<int64_t>(m_video);
  info->lpAudio = m_audio.empty() ? 0 : reinterpret_cast<int64_t>(m_audio.data());
  info->lAudioSamples = SamplesLocked();
  // Tells the reader which process the addresses above belong to; they mean nothing in another.
  info->dwProcessID = static_cast<uint32_t>(::getpid());
  info->nDataCount = static_cast<int32_t>(m_data.size());
  return S_OK;
}

// ---- Data items ----

uint32_t FourCCFromText(const OLECHAR* text) {
  if (!text || !text[0]) return 0;
  uint32_t code = 0;
  int n = 0;
  for (; text[n]; ++n) {
    // Tested before the shift, so n is at most 3 there and the shift at most 24. A fifth character
    // or one outside printable ASCII voids the whole text. "ABCD" gives 0x44434241 and "AB" gives
    // 0x4241.
    if (n == 4 || text[n] < 0x20 || text[n] > 0x7E) return 0;
    code |= static_cast<uint32_t>(text[n]) << (8 * n);
  }
  return code;
}

HRESULT CoreFrame::DataItemGet(int32_t index, uint32_t* id, int32_t* bytes, int64_t* address) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_data.size()) {
    if (id) *id = 0;
    if (bytes) *bytes = 0;
    if (address) *address = 0;
    // Marks the end of the list: DataCopyFrom walks the indexes from 0 until a result other than
    // S_OK.
    return S_FALSE;
  }
  const DataItem& item = m_data[static_cast<size_t>(index)];
  if (id) *id = item.id;
  if (bytes) *bytes = static_cast<int32_t>(item.bytes.size());
  if (address) *address = item.bytes.empty() ? 0 : reinterpret_cast<int64_t>(item.bytes.data());
  return S_OK;
}

HRESULT CoreFrame::DataGet(uint32_t id, BYTE* data, int32_t room, int32_t* bytes) {
  if (room < 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_lock);
  for (const DataItem& item : m_data) {
    if (item.id != id) continue;
    const int32_t size = static_cast<int32_t>(item.bytes.size());
    // Set before the room is checked, so a caller can pass null data to learn the size, or read it
    // after a buffer that was too small.
    if (bytes) *bytes = size;
    if (!data) return S_OK;
    if (room < size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    if (size) std::memcpy(data, item.bytes.data(), item.bytes.size());
    return S_OK;
  }
  if (bytes) *bytes = 0;
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT CoreFrame::DataSet(uint32_t id, const BYTE* data, int32_t bytes) {
  if (!id || bytes < 0) return E_INVALIDARG;
  if (!data && bytes > 0) return E_POINTER;
  return HResultBarrier([&] {
    std::vector<uint8_t> copy;
    // Null data with 0 bytes removes the item, while a non-null address with 0 bytes stores an
    // empty one. Removing an id that is not there still succeeds.
    const bool remove = !data && bytes == 0;
    if (!remove) {
      CheckAllocation();
      copy.assign(data, data + bytes);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = std::find_if(m_data.begin(), m_data.end(), [&](const DataItem& d) { return d.id == id; });
    if (remove) {
      if (it != m_data.end()) m_data.erase(it);
    } else if (it != m_data.end()) {
      // Replaced in place, so the item keeps its index, but an address DataItemGet gave for it
      // earlier is no longer valid.
      it->bytes = std::move(copy);
    } else {
      m_data.push_back(DataItem{id, std::move(copy)});
    }
    return S_OK;
  });
}

HRESULT CoreFrame::ZTDataSet(BSTR id, int32_t bytes, int64_t address) {
  const uint32_t code = FourCCFromText(id);
  if (!code || bytes < 0) return E_INVALIDARG;
  if (bytes == 0) {
    // An item without data: the address is not read (callers pass -1).
    static const BYTE kNone = 0;
    // A non-null address is passed because DataSet would take null as a request to remove the
    // item.
    return DataSet(code, &kNone, 0);
  }
  if (!address) return E_POINTER;
  return DataSet(code, reinterpret_cast<const BYTE*>(address), bytes);
}

HRESULT CoreFrame::DataCopyFrom(IKFrameObject* other) {
  if (!other) return E_POINTER;
  return HResultBarrier([&] {
    std::vector<DataItem> items;
    if (CoreFrame* mine = From(other)) {
      if (mine == this) return S_OK;
      // The other frame's lock is released again before this one's is taken, so two frames copying
      // from each other cannot deadlock.
      items = mine->DataCopy();
    } else {
      for (int32_t i = 0;; ++i) {
        uint32_t id = 0;
        int32_t bytes = 0;
        int64_t address = 0;
        if (other->DataItemGet(i, &id, &bytes, &address) != S_OK) break;
        if (bytes < 0 || (bytes > 0 && !address)) ThrowHr(E_UNEXPECTED);
        CheckAllocation();
        const auto* p = reinterpret_cast<const uint8_t*>(address);
        items.push_back(DataItem{id, std::vector<uint8_t>(p, p + bytes)});
      }
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (DataItem& item : items) {
      // Merges by id: a matching item gets the new bytes, and items the other frame lacks stay.
      auto it = std::find_if(m_data.begin(), m_data.end(), [&](const DataItem& d) { return d.id == item.id; });
      if (it != m_data.end())
        it->bytes = std::move(item.bytes);
      else
        m_data.push_back(std::move(item));
    }
    return S_OK;
  });
}

// ---- Clones and views ----

HRESULT CoreFrame::Clone(eKFrameClone kind, eZTCC fcc, IKFrameInternal** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  return HResultBarrier([&] {
    ComPtr<CoreFrame> made = CloneFrame(kind, fcc);
    *clone = static_cast<IKFrameInternal*>(made.Detach());
    return S_OK;
  });
}

// Does the same as Clone through the shared CloneFrame; only the interface pointer handed out
// differs. Cut and ZTCut pair up over CutFrame in the same way.
HRESULT CoreFrame::ZTClone(IZTFrame** clone, eKFrameClone kind, eZTCC fcc) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  return HResultBarrier([&] {
    ComPtr<CoreFrame> made = CloneFrame(kind, fcc);
    *clone = static_cast<IZTFrame*>(made.Detach());
    return S_OK;
  });
}

HRESULT CoreFrame::Cut(int32_t field, const RECT* rect, IKFrameInternal** view) {
  if (!view) return E_POINTER;
  *view = nullptr;
  return HResultBarrier([&] {
    ComPtr<CoreFrame> made = CutFrame(field, rect);
    *view = static_cast<IKFrameInternal*>(made.Detach());
    return S_OK;
  });
}

HRESULT CoreFrame::ZTCut(int32_t field, const RECT* rect, IZTFrame** view) {
  if (!view) return E_POINTER;
  *view = nullptr;
  return HResultBarrier([&] {
    ComPtr<CoreFrame> made = CutFrame(field, rect);
    *view = static_cast<IZTFrame*>(made.Detach());
    return S_OK;
  });
}

}  // namespace zt_core_module
