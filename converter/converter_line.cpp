/*
 * Carries a line's state from one call to the next and lets go of it in part or whole. Side data
 * take their own path: Push reduces an input to a clone and a caption key, PushClone decides
 * whether the queue takes it, and Apply later gives the oldest clone's data to an output. That
 * queue locks itself; the line's other queues and its audio are changed here without a lock and
 * rely on the caller's.
 */
#include "converter/converter_line.h"

#include <cstring>
#include <new>

#include "core/media/core_module_client.h"
#include "platform/com/bstr.h"

// The count is tested before the insert. With limit 5, captioned clones are taken until 11 are
// queued, those without captions only while at most 5 are, and an unbroken run of the latter stops
// at 4. A refused clone is simply released. The 64-bit math keeps 2 * l from overflowing.
int32_t SideDataQueue::PushClone(ComPtr<IKFrameInternal> clone, uint32_t key, int32_t limit) {
  CriticalSectionLock lock(m_cs);
  const int64_t c = static_cast<int64_t>(m_queue.size());
  const int64_t l = limit;
  bool keep = true;
  if (c > 2 * l)
    keep = false;
  else if (c > l && key == kNoCaptionKey)
    keep = false;
  else if (c > 3 && m_queue.back().second == kNoCaptionKey && key == kNoCaptionKey)
    keep = false;
  if (keep) m_queue.emplace_back(std::move(clone), key);
  return static_cast<int32_t>(m_queue.size());
}

int32_t SideDataQueue::Push(IKFrameInternal* frame, int32_t limit) {
  if (!frame) return 0;
  uint32_t id = 0;
  int32_t bytes = 0;
  int64_t address = 0;
  if (frame->DataItemGet(0, &id, &bytes, &address) != S_OK) return 0;
  uint32_t key = kNoCaptionKey;
  BYTE head[4] = {};
  int32_t size = 0;
  if (frame->DataGet(kFourCC_C608, nullptr, 0, &size) == S_OK && size >= 4) {
    // Read through a copy of the whole item: the item may be larger than 4 bytes.
    std::unique_ptr<BYTE[]> item(new BYTE[static_cast<size_t>(size)]);
    int32_t got = 0;
    if (frame->DataGet(kFourCC_C608, item.get(), size, &got) == S_OK && got >= 4) {
      std::memcpy(head, item.get(), 4);
      // First byte lowest. An item that starts with four 0x80 bytes yields kNoCaptionKey and so
      // counts as having no captions.
      key = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
            static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
    }
  }
  ComPtr<IKFrameInternal> clone;
  // The clone must keep the data items it exists to carry: a bare props
  // clone has none.
  if (FAILED(frame->Clone(eKFC_Data, static_cast<eZTCC>(0), clone.Put())) || !clone) return Count();
  return PushClone(std::move(clone), key, limit);
}

bool SideDataQueue::Apply(IKFrameInternal* frame, bool remove) {
  // Holds its own reference, so the data copy can run after the lock is given back. With a null
  // frame and remove set, the oldest clone is just dropped.
  ComPtr<IKFrameInternal> clone;
  {
    CriticalSectionLock lock(m_cs);
    if (!m_queue.empty()) {
      clone = m_queue.front().first;
      if (remove) m_queue.pop_front();
    }
  }
  if (frame && clone) frame->DataCopyFrom(clone.Get());
  return static_cast<bool>(clone.Get());
}

void SideDataQueue::Clear() {
  // Declared outside the locked block, so the clones are released only after the lock is given
  // back.
  std::deque<std::pair<ComPtr<IKFrameInternal>, uint32_t>> gone;
  {
    CriticalSectionLock lock(m_cs);
    gone.swap(m_queue);
  }
}

int32_t SideDataQueue::Count() {
  CriticalSectionLock lock(m_cs);
  return static_cast<int32_t>(m_queue.size());
}

// May run repeatedly, as the line's destructor and then this type's own both call it: the strings
// are nulled after freeing, and SysFreeString accepts null.
void RepeatDetector::Clear() {
  SysFreeString(rotate);
  SysFreeString(crop);
  SysFreeString(mirror);
  rotate = crop = mirror = nullptr;
  frame.Reset();
  target = K_VID_PROPS{};
}

KConverterRC_AV::KConverterRC_AV() { spanCalc.Clear(); }

KConverterRC_AV::~KConverterRC_AV() {
  repeat.Clear();
  sideData.Clear();
  lastOutput.Clear();
  readyQueue.clear();
  rateQueue.clear();
  // The lane threads end before the line audio goes away.
  processor.Stop();
  blankFrame.Reset();
}

void KConverterRC_AV::ResetStream(const K_TIME* inputTime) {
  rateQueue.clear();
  readyQueue.clear();
  sideData.Clear();
  lineAudio.Flush();
  audioFrameCount = 0;
  if (inputTime) audioBaseTime = *inputTime;
}

// With a mark of 8,000,000 bytes, a target of 3,000,000 stops the processor and becomes the new
// mark; 4,000,000 is not below half and changes nothing. A size of 0 or less leaves the mark
// alone.
void KConverterRC_AV::ReleaseWorkAfterCall(HRESULT result, int64_t targetPictureBytes) {
  if (FAILED(result)) {
    processor.Stop();
    {
      CriticalSectionLock guard(processor.Lock());
      processor.m_jobTarget.Reset();
      processor.m_jobSource.Reset();
      processor.m_jobSourceChecked = nullptr;
    }
    blankFrame.Reset();
    workPictureBytes = 0;
    return;
  }
  if (targetPictureBytes <= 0) return;
  if (targetPictureBytes < workPictureBytes / 2) {
    processor.Stop();
    workPictureBytes = targetPictureBytes;
    return;
  }
  if (targetPictureBytes > workPictureBytes) workPictureBytes = targetPictureBytes;
}

HRESULT CreateConverterLine(KConverterRC_AV** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  KConverterRC_AV* line = new (std::nothrow) KConverterRC_AV();
  if (!line) return E_OUTOFMEMORY;
  // This reference belongs to the caller, which attaches it without adding another.
  line->AddRef();
  *out = line;
  return S_OK;
}

// Tries the factory's clone first, then falls back to the service's FrameClone when an interface
// is absent or the first way fails. An out-of-memory result from the first way is reported only if
// the second fails too.
HRESULT CloneFrameInternal(IUnknown* frame, IKFrameInternal** out, eKFrameClone kind, eZTCC fcc) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!frame) return E_INVALIDARG;
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  ComPtr<IZTFactory> factory;
  ComPtr<IZTFrame> zt;
  HRESULT hr = S_OK;
  if (SUCCEEDED(service->QueryInterface(IID_IZTFactory, factory.PutVoid())) &&
      SUCCEEDED(frame->QueryInterface(IID_IZTFrame, zt.PutVoid()))) {
    ComPtr<IZTFrame> clone;
    hr = factory->ZTFrameClone(zt.Get(), clone.Put(), kind, fcc);
    if (SUCCEEDED(hr) && clone.Get() &&
        SUCCEEDED(clone->QueryInterface(IID_IKFrameInternal, reinterpret_cast<void**>(out))))
      return S_OK;
  }
  // Running out of memory on either way is told as it is, not as a missing interface.
  const HRESULT failed = hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_NOINTERFACE;
  ComPtr<IKFrameObject> object;
  if (FAILED(frame->QueryInterface(IID_IKFrameObject, object.PutVoid()))) return failed;
  ComPtr<IUnknown> clone;
  hr = service->FrameClone(object.Get(), clone.Put(), kind, fcc);
  if (hr == E_OUTOFMEMORY) return hr;
  if (FAILED(hr) || !clone.Get()) return failed;
  if (FAILED(clone->QueryInterface(IID_IKFrameInternal, reinterpret_cast<void**>(out)))) return E_NOINTERFACE;
  return S_OK;
}
