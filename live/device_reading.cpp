/*
 * Reads frames from a live capture device and bridges the times when it delivers none.
 * GetDeviceFrame normally pulls straight from the device; on a timeout it starts the no-signal
 * generator and a pull thread that keeps asking the device in the background. While that thread
 * runs, callers get generated frames; once it has ended, the next call joins it and reads the
 * device directly again. m_pullDevice is set before the thread starts and released only after the
 * join, so the thread uses it without a reference of its own. FrameTimeLine separately marks jumps
 * in frame times.
 */
#include "live/device_reading.h"

#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/threads/rate_clock.h"
#include "platform/com/apartment.h"
#include "platform/text/case_fold.h"
#include "platform/threads/wait.h"

namespace {

constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
constexpr int64_t kDefaultDeviceWait = 5'000'000;  // 0.5 s
constexpr int64_t kPullWait = 10'000'000;          // 1 s: bounds every stop of the pull thread

bool IsRemoveCommand(const OLECHAR* text) { return text && EqualNoCase(text, u"remove_reader"); }

HRESULT FrameOfObject(IUnknown* object, IZTFrame** out) {
  return object->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
}

}  // namespace

// Compares a frame's start with the end expected from the one before. With frames of 400'000 units
// ending at 400'000, a start at 600'000 still follows and 600'001 does not. A change of origin
// breaks the line even if the times match. The first frame is never marked, and one already
// carrying a break returns false.
bool FrameTimeLine::Follow(IZTFrame* frame, FrameOrigin origin) {
  if (!frame) return false;
  K_TIME t{};
  if (FAILED(frame->ZTTimeGet(&t))) return false;
  K_AV_PROPS props{};
  frame->ZTAVPropsGet(&props, nullptr);
  // Half a frame either way is jitter of the device's clock, not a lost frame.
  __int128 span = static_cast<__int128>(t.rtEndTime) - t.rtStartTime;
  if (span <= 0) span = SnappedFrameDuration(props.vidProps.dblRate, 400'000);
  // Taken in 128 bits, since the difference of two extreme 64-bit times would overflow.
  const __int128 gap = static_cast<__int128>(t.rtStartTime) - m_llEnd;
  const bool follows = m_bHave && m_origin == origin && gap <= span / 2 && -gap <= span / 2;
  const bool mark = m_bHave && !follows && !(t.eFFlags & eKFF_Break);
  if (mark) {
    SetBreak(&t);
    frame->ZTTimeSet(&t);
  }
  // Updated even after a jump, so the next frame is measured from the new position and one jump
  // gives one mark.
  m_bHave = true;
  m_origin = origin;
  const __int128 end = static_cast<__int128>(t.rtStartTime) + span;
  m_llEnd = end > INT64_MAX ? INT64_MAX : static_cast<int64_t>(end);
  return mark;
}

// On success the reference in *held is released and replaced by the local copy. S_FALSE means no
// copy was made, and *held is untouched then and on failure.
HRESULT MakeReaderFrameLocal(IUnknown** held, bool bAlwaysClone) {
  if (!held) return E_POINTER;
  IZTFrame* local = nullptr;
  const HRESULT hr = MakeFrameLocal(*held, &local, bAlwaysClone);
  if (FAILED(hr)) {
    if (local) local->Release();
    return hr;
  }
  if (!local) return S_FALSE;
  if (*held) (*held)->Release();
  *held = local;
  return S_OK;
}

HRESULT PullReaderFrame(IUnknown* device, int64_t* readerId, IZTFrame** out, int64_t maxWait, BSTR text) {
  if (!out || !readerId) return E_POINTER;
  *out = nullptr;
  if (!device) return E_NOINTERFACE;
  const bool remove = IsRemoveCommand(text);
  IUnknown* object = nullptr;
  HRESULT hr;
  IKLiveDevice* live = nullptr;
  if (SUCCEEDED(device->QueryInterface(IID_IKLiveDevice, reinterpret_cast<void**>(&live))) && live) {
    hr = live->ReaderFrameGet(readerId, &object, maxWait, text);
    live->Release();
    // An object that does not offer IZTFrame directly is first made local and then asked again;
    // this costs nothing for frames that answer at once.
    if (SUCCEEDED(hr) && !remove && object && FAILED(FrameOfObject(object, out))) {
      hr = MakeReaderFrameLocal(&object, false);
      if (SUCCEEDED(hr)) hr = FrameOfObject(object, out);
    }
  } else {
    IKLiveDeviceQueue* queue = nullptr;
    if (FAILED(device->QueryInterface(IID_IKLiveDeviceQueue, reinterpret_cast<void**>(&queue))) || !queue)
      return E_NOINTERFACE;
    hr = queue->QueueFrameGet(readerId, maxWait, &object, remove ? -1 : 0);
    queue->Release();
    if (SUCCEEDED(hr) && !remove && object && FAILED(FrameOfObject(object, out))) {
      hr = MakeHeldObjectLocal(&object, false);
      if (SUCCEEDED(hr)) hr = FrameOfObject(object, out);
    }
  }
  // Success without an object would leave the caller with a null frame, so it becomes an error,
  // except for a remove, which expects none.
  if (SUCCEEDED(hr) && !remove && !object) hr = E_UNEXPECTED;
  // *out holds its own reference from QueryInterface, so the object's can go.
  if (object) object->Release();
  if (FAILED(hr) && *out) {
    (*out)->Release();
    *out = nullptr;
  }
  if (remove && *out) {
    (*out)->Release();
    *out = nullptr;
  }
  return FAILED(hr) ? hr : S_OK;
}

void KDeviceReading::EndPullThread() {
  // The pull thread's read is bounded to 1 s, so the join is too; only
  // then may its device go.
  StopThread(&m_pullThread, INFINITE, false, false);
  if (m_pullDevice) {
    IUnknown* device = m_pullDevice;
    // Cleared before the Release, so code run by the release cannot find the old pointer here.
    m_pullDevice = nullptr;
    device->Release();
  }
}

// The last frame goes too, so a timeout after this has no picture to freeze and no format to copy
// until a device frame has been read.
void KDeviceReading::Stop() {
  EndPullThread();
  m_timeLine.Reset();
  m_generator->Reset();
  if (m_lastFrame) {
    IZTFrame* last = m_lastFrame;
    m_lastFrame = nullptr;
    last->Release();
  }
}

HRESULT KDeviceReading::GetDeviceFrame(IUnknown* device, int64_t* readerId, IZTFrame** out, int64_t maxWait, BSTR hints,
                                       int32_t* state, const OLECHAR* caption, const OLECHAR* picture) {
  if (!out || !state || !readerId) return E_POINTER;
  *out = nullptr;
  *state = kDeviceFrame;
  // m_pullDevice stays set after the pull loop ends by itself, which is how the first direct read
  // afterwards is told apart as kDeviceFrameAgain.
  const bool sameDevice = device && m_pullDevice == device;
  if (sameDevice && WorkerThreadState(&m_pullThread) == 1) {
    *state = kNoSignalRunning;
    return m_generator->WaitGeneratorFrame(out, maxWait);
  }
  *state = sameDevice ? kDeviceFrameAgain : kDeviceFrame;
  // Joined before the direct read, so the old thread is not pulling from the device at the same
  // time. This also covers a change of device.
  EndPullThread();
  m_generator->Reset();

  HRESULT hr = PullReaderFrame(device, readerId, out, maxWait > 0 ? maxWait : kDefaultDeviceWait, hints);
  if (hr == kTimeout) {
    K_AV_PROPS format{};
    if (m_lastFrame) m_lastFrame->ZTAVPropsGet(&format, nullptr);
    // Without a usable format from the last frame, the generator falls back to this one.
    if (!IsVideoPropsValid(&format.vidProps)) format.vidProps.eVideoFormat = eKVF_HD1080_5994i;
    if (picture && EqualNoCase(picture, u"last") && m_lastFrame) {
      m_generator->RestartNoSignalGenerator(m_lastFrame);
    } else {
      m_generator->BuildNoSignalFrame(&format, picture, caption);
    }
    // The thread reads m_pullDevice as it starts, so the reference and the member must be in place
    // first.
    device->AddRef();
    m_pullDevice = device;
    if (SUCCEEDED(StartWorkerThread(&m_pullThread, this, &KDeviceReading::ReaderPullProc, 0)))
      WakeWorkerThread(&m_pullThread, nullptr);
    *state = kNoSignalStarted;
    return m_generator->WaitGeneratorFrame(out, -1);
  }
  // Only a timeout brings in the generator; other failures go to the caller, and the last good
  // frame is kept.
  if (FAILED(hr)) return hr;
  if (m_lastFrame) m_lastFrame->Release();
  m_lastFrame = *out;
  m_lastFrame->AddRef();
  return S_OK;
}

// COM is set up per thread, so the whole loop, with its interface calls and releases, runs between
// these two calls.
DWORD KDeviceReading::ReaderPullProc(void* owner) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<KDeviceReading*>(owner)->ReaderPullLoop();
  CoUninitialize();
  return 0;
}

// Waits for the device to answer again, not for the frame itself, which is dropped. Any result
// other than a timeout or an unknown reader ends the loop, other errors included, so that the next
// GetDeviceFrame meets them itself.
void KDeviceReading::ReaderPullLoop() {
  int64_t readerId = 0;
  IUnknown* device = m_pullDevice;
  while (m_pullThread.m_bRun.load()) {
    WaitForSingleObject(m_pullThread.m_hWake, 1000);
    // Tested again because a stop may have come during the wait, and a pull could then hold up the
    // join for another second.
    if (!m_pullThread.m_bRun.load()) break;
    // A device of the reader form hands out frames only to readers it has
    // added: the pull thread registers its own (the queue form adds one on
    // a read with id 0 by itself).
    if (readerId == 0) {
      IKLiveDevice* live = nullptr;
      if (SUCCEEDED(device->QueryInterface(IID_IKLiveDevice, reinterpret_cast<void**>(&live))) && live) {
        const HRESULT added = live->ReaderAdd(&readerId);
        live->Release();
        if (FAILED(added)) {
          readerId = 0;
          continue;  // asked again after the next second's wait
        }
      }
    }
    IZTFrame* frame = nullptr;
    const HRESULT hr = PullReaderFrame(device, &readerId, &frame, kPullWait, nullptr);
    if (hr == kNotFound || hr == kTimeout) {
      // The device no longer knows this reader, so id 0 makes the next round register a new one.
      if (hr == kNotFound) readerId = 0;
      // The pull has its own wait, so the loop wakes itself rather than adding another second.
      WakeWorkerThread(&m_pullThread, nullptr);
      continue;
    }
    if (frame) frame->Release();
    const ScopedBstr remove(SysAllocString(u"remove_reader"));
    IZTFrame* none = nullptr;
    // Takes the thread's own reader off the device, which would otherwise keep it after the thread
    // ends.
    if (readerId != 0) PullReaderFrame(device, &readerId, &none, kPullWait, remove.Get());
    if (none) none->Release();
    break;
  }
}
