// The input side of the live source's frame road: the frame request with
// its queue and input thread, and the production of one input frame from
// the device, the no-signal generator or the external audio alone.
#include <algorithm>
#include <chrono>

#include "audio/audio_format.h"
#include "core/media/core_module_client.h"
#include "core/props/props_typed.h"
#include "live/external_audio.h"
#include "live/live_source.h"
#include "live/video_format_props.h"
#include "platform/com/apartment.h"
#include "platform/sync/sleep.h"
#include "platform/threads/event.h"
#include "platform/threads/performance_counter.h"
#include "platform/threads/waitable_timer.h"
#include "platform/window/window.h"

using namespace XMLParse;

namespace {

constexpr HRESULT kEmpty = HRESULT_FROM_WIN32(ERROR_EMPTY);
constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
constexpr int64_t kAudioOnlyDuration = 200'000;  // 20 ms
constexpr int64_t kRetryPauseMs = 20;            // the input thread's pause after a failed try

BSTR CopyBstr(BSTR text) { return text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr; }

// A threaded getter's wait of 0 or below: at most a second for a frame.
constexpr int64_t kDefaultQueueWait = 10'000'000;

// A getter's limit (100-ns units, none at 0 or below), counted from its
// start. It holds for the device lock as well: a device change keeps the
// write side for as long as it takes (seconds, when it starts the sharing
// server), and a getter given a limit returns within it.
class GetterLimit {
 public:
  explicit GetterLimit(int64_t limit) : m_limit(limit), m_start(std::chrono::steady_clock::now()) {}

  // The read side, waited for within what is left of the limit (without
  // limit when there is none); false when the limit ran out first.
  bool LockRead(CRWSynchroLiteRW& lock) {
    if (lock.LockRead(false)) return true;
    const DWORD ms = WaitMs();
    if (ms == INFINITE) return lock.LockRead(true);
    return ms != 0 && lock.LockReadWithin(ms);
  }
  // The milliseconds left of the limit (rounded up; INFINITE without a
  // limit) for a wait that keeps it; from then on the limit counts as
  // waited on, so what follows gets only what is left.
  DWORD WaitMs() {
    m_waited = true;
    if (m_limit <= 0) return INFINITE;
    const int64_t left = Left();
    if (left <= 0) return 0;
    // Rounded up, without the overflow of an addition to a limit near 2^63.
    const int64_t ms = left / 10'000 + (left % 10'000 != 0);
    return static_cast<DWORD>(ms < 0x7FFFFFFF ? ms : 0x7FFFFFFF);
  }
  // Nothing is left of a limit that the lock's wait used up.
  bool Spent() const { return m_waited && m_limit > 0 && Left() <= 0; }
  // The wait to go on with: the caller's own while nothing was waited for
  // (so the device and the queue get exactly what the host asked), else
  // what is left of the limit.
  int64_t WaitLeft(int64_t wait) const { return m_waited && m_limit > 0 ? Left() : wait; }

 private:
  int64_t Left() const {
    const auto gone = std::chrono::steady_clock::now() - m_start;
    return m_limit - std::chrono::duration_cast<std::chrono::nanoseconds>(gone).count() / 100;
  }

  const int64_t m_limit;
  const std::chrono::steady_clock::time_point m_start;
  bool m_waited = false;
};

}  // namespace

size_t CCoZTLive::QueuedFrames() {
  CriticalSectionLock lock(m_queueLock);
  return m_inputQueue.Size();
}

void CCoZTLive::StopInputThread() { StopInputThreadWithin(INFINITE); }

bool CCoZTLive::StopInputThreadWithin(DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  if (!EnterCriticalSectionWithin(m_inputThreadLock.Get(), timeoutMs)) return false;
  CriticalSectionLock lock(m_inputThreadLock, std::adopt_lock);
  DWORD left = timeoutMs;
  if (timeoutMs != INFINITE) {
    const ULONGLONG gone = GetTickCount64() - start;
    left = gone >= timeoutMs ? 0 : timeoutMs - static_cast<DWORD>(gone);
  }
  return StopThread(&m_inputThread, left, false, false) != kTimeout;
}

HRESULT CCoZTLive::TakeInputFrame(double, int32_t, int64_t maxWait, IZTFrame** out, BSTR hints) {
  if (!out) return E_POINTER;
  SetThreadExecutionState(ES_SYSTEM_REQUIRED);
  SetThreadExecutionState(ES_DISPLAY_REQUIRED);
  XMLNodePtr root = PropsRoot();
  ComPtr<IZTFrame> frame;
  HRESULT hr;
  const int32_t buffers = PropsGetInt(root, u"input.buffers", 0);
  GetterLimit limit(maxWait > 0 ? maxWait : buffers > 0 ? kDefaultQueueWait : 0);
  {
    RWLockGuard guard;
    if (!limit.LockRead(m_deviceLock)) return kTimeout;
    guard.m_pLock = &m_deviceLock;  // the guard gives the read side back
    if (!m_holder.device) return kEmpty;
  }
  if (buffers <= 0 && WorkerThreadState(&m_inputThread) != 0) {
    // "input.buffers" went back to 0: the thread stops (outside the device
    // lock, which it takes for each frame) and what it queued is handed
    // out before the device is read directly, so no frame is lost unread.
    // The stop keeps the caller's limit: a thread still inside a device
    // read then ends by itself when the read returns (its run flag stays
    // clear), and this caller gets the time-out without a read of its own
    // beside the thread's.
    if (!StopInputThreadWithin(limit.WaitMs())) return kTimeout;
  }
  {
    RWLockGuard guard;
    if (!limit.LockRead(m_deviceLock)) return kTimeout;
    guard.m_pLock = &m_deviceLock;
    if (!m_holder.device) return kEmpty;
    if (limit.Spent()) return kTimeout;
    bool fromQueue = false;
    if (buffers <= 0) {
      CriticalSectionLock lock(m_queueLock);
      if (IZTFrame* front = m_inputQueue.Front()) {
        frame = front;
        m_inputQueue.FrameQueuePopFront();
        if (m_inputQueue.Size() == 0) ResetEvent(m_frameEvent);
        fromQueue = true;
      }
    }
    hr = fromQueue ? S_OK : PopInputFrame(limit.WaitLeft(maxWait), frame.Put(), hints, buffers > 0, &guard);
  }
  if (FAILED(hr)) return hr;
  if (frame) {
    K_VID_PROPS override{};
    ApplyVideoFormatProps(root.get(), &override);
    K_AV_PROPS props{};
    frame->ZTAVPropsGet(&props, nullptr);
    if (ApplyVideoOverride(&props.vidProps, &override) > 0) frame->ZTAVPropsSet(&props, nullptr);
    frame->ZTAudioGain(nullptr, 0.0, 0.0);
    hr = frame->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
  }
  return hr;
}

HRESULT CCoZTLive::PopInputFrame(int64_t maxWait, IZTFrame** out, BSTR hints, bool threaded, RWLockGuard* deviceHold) {
  if (!out) return E_POINTER;
  if (!threaded) return ProduceInputFrame(maxWait, out, hints);
  uint64_t firstTry;
  {
    CriticalSectionLock lock(m_inputThreadLock);
    {
      // The tries begun before this caller came are not its own: one under
      // way read the device as it was then and may fail just after it came
      // (a read that times out then). Counted before the thread starts, so
      // the first try of a thread this caller starts is its own, and under
      // the start/stop lock, so no stop comes between.
      CriticalSectionLock queue(m_queueLock);
      firstTry = m_inputTries + 1;
    }
    if (WorkerThreadState(&m_inputThread) == 0) {
      ResetEvent(m_frameEvent);
      StartWorkerThread(&m_inputThread, this, &CCoZTLive::InputThreadProc, 0);
      WakeWorkerThread(&m_inputThread, nullptr);
    }
  }
  size_t queued;
  {
    CriticalSectionLock lock(m_queueLock);
    BSTR copy = CopyBstr(hints);
    if (hints && !copy) return E_OUTOFMEMORY;
    SysFreeString(m_hints);
    m_hints = copy;
    queued = m_inputQueue.Size();
  }
  // The wait for the input thread holds no part of the device lock: a
  // device change that queues for the write side goes ahead at once instead
  // of keeping the thread (which stands back while a writer waits) from
  // producing the frame waited for until the wait runs out. The thread was
  // started under the read side, so a DeviceClose stops it after.
  if (deviceHold) RWLockGuardLeave(*deviceHold);
  if (queued < 1) {
    const HRESULT waited = WaitForQueuedFrame(maxWait, firstTry);
    if (waited != S_OK) return waited;
  }
  CriticalSectionLock lock(m_queueLock);
  IZTFrame* front = m_inputQueue.Front();
  if (!front) {
    ResetEvent(m_frameEvent);
    return kEmpty;
  }
  front->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
  m_inputQueue.FrameQueuePopFront();
  if (m_inputQueue.Size() == 0) ResetEvent(m_frameEvent);
  return S_OK;
}

// The wait for the frame event: the timer for a limit (the time-out a
// little later as a fallback), a second without one. A try of the input
// thread that ends without a frame ends the wait too, with its failure, so
// a caller never outwaits a road that produces nothing: the failure of a
// try begun before the caller came is not its own and only makes it look
// again after the thread's pause.
HRESULT CCoZTLive::WaitForQueuedFrame(int64_t maxWait, uint64_t firstTry) {
  int64_t ms = 1000;
  if (maxWait > 0) {
    const LONGLONG due = -maxWait;
    SetWaitableTimer(m_waitTimer, &due, 0, nullptr, nullptr, FALSE);
    ms = std::min<int64_t>(maxWait / 10'000 + 20, 0x7FFFFFFF);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  bool watchFailures = true;
  while (true) {
    HANDLE handles[3] = {m_frameEvent};
    DWORD count = 1;
    if (maxWait > 0) handles[count++] = m_waitTimer;
    const DWORD failureIndex = count;
    if (watchFailures) handles[count++] = m_failureEvent;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    const int64_t timeout = std::max<int64_t>(0, watchFailures ? left : std::min<int64_t>(left, kRetryPauseMs));
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(timeout));
    if (waited == WAIT_OBJECT_0) return S_OK;
    if (watchFailures && waited == WAIT_OBJECT_0 + failureIndex) {
      CriticalSectionLock lock(m_queueLock);
      if (m_inputQueue.Size() > 0) return S_OK;
      if (m_failedTry >= firstTry) return m_inputFailure;
      watchFailures = false;
      continue;
    }
    if (!watchFailures && waited == WAIT_TIMEOUT && left > kRetryPauseMs) {
      watchFailures = true;
      continue;
    }
    return kTimeout;
  }
}

void CCoZTLive::EndInputTry(HRESULT failure) {
  CriticalSectionLock lock(m_queueLock);
  if (failure == S_OK) return;
  m_failedTry = m_inputTries;
  m_inputFailure = failure;
  SetEvent(m_failureEvent);
}

DWORD CCoZTLive::InputThreadProc(void* owner) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<CCoZTLive*>(owner)->InputThreadLoop();
  CoUninitialize();
  return 0;
}

void CCoZTLive::InputThreadLoop() {
  XMLNodePtr root = PropsRoot();
  while (m_inputThread.m_bRun.load()) {
    WaitForSingleObject(m_inputThread.m_hWake, INFINITE);
    if (!m_inputThread.m_bRun.load()) break;
    ScopedBstr hints;
    {
      CriticalSectionLock lock(m_queueLock);
      hints.Reset(CopyBstr(m_hints));
      ++m_inputTries;
      ResetEvent(m_failureEvent);
    }
    if (m_tryStart) m_tryStart();
    IZTFrame* frame = nullptr;
    HRESULT hr = kEmpty;
    bool tried = false;
    {
      // A device change that waits for the lock goes first: this thread
      // does not queue behind it but pauses and tries again, like after a
      // failed production. Queued behind it, the thread would hold up the
      // frame requests that wait for it with the read side held, and so
      // the change itself, and a stop of the thread under the start/stop
      // lock would never end.
      RWLockGuard guard;
      if (m_deviceLock.LockRead(false)) {
        guard.m_pLock = &m_deviceLock;  // the guard gives the read side back
        hr = HResultBarrier([&] { return ProduceInputFrame(-1, &frame, hints.Get()); });
        tried = true;
      }
    }
    hints.Reset();
    if (FAILED(hr) || !frame) {
      if (frame) frame->Release();
      // Standing back for a device change is no failure of the road.
      EndInputTry(!tried ? S_OK : FAILED(hr) ? hr : E_UNEXPECTED);
      if (m_retryPause)
        m_retryPause(kRetryPauseMs);
      else
        Sleep(kRetryPauseMs);
      WakeWorkerThread(&m_inputThread, nullptr);
      continue;
    }
    {
      CriticalSectionLock lock(m_queueLock);
      m_inputQueue.FrameQueuePushBack(frame);
      const int64_t buffers = PropsGetInt(root, u"input.buffers", 0);
      if (static_cast<int64_t>(m_inputQueue.Size()) > buffers + 1) {
        m_inputQueue.FrameQueuePopFront();
        if (IZTFrame* oldest = m_inputQueue.Front()) {
          K_TIME time{};
          oldest->ZTTimeGet(&time);
          SetBreak(&time);
          oldest->ZTTimeSet(&time);
        }
      }
      SetEvent(m_frameEvent);
    }
    frame->Release();
    WakeWorkerThread(&m_inputThread, nullptr);
  }
  // Stopped (the device closed, or the input buffers back to 0): no frame
  // will come for the callers still waiting on the queue, as after a last
  // try that found none.
  {
    CriticalSectionLock lock(m_queueLock);
    ++m_inputTries;
  }
  EndInputTry(kEmpty);
}

HRESULT CCoZTLive::ProduceInputFrame(int64_t maxWait, IZTFrame** out, BSTR hints) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CriticalSectionLock production(m_productionLock);
  XMLNodePtr root = PropsRoot();
  HRESULT hr = kEmpty;
  ComPtr<IZTFrame> frame;
  FrameOrigin origin = FrameOrigin::kDevice;
  IKLiveDevice* device = m_holder.device;
  if (device && !m_holder.readerPending) {
    const std::u16string caption = u" " + m_holder.name + u" \n No video signal ";
    for (int attempt = 0; attempt < 2; ++attempt) {
      int32_t state = 0;
      if (PropsGetBool(root, u"no_signal.enabled", false)) {
        const int64_t wait = static_cast<int64_t>(PropsGetInt(root, u"no_signal.max_wait_msec", 0)) * 10'000;
        ScopedBstr picture;
        PropsGetText(root, picture.Put(), u"no_signal.picture");
        hr = m_reading.GetDeviceFrame(device, &m_holder.readerId, frame.Put(), wait, nullptr, &state, caption.c_str(),
                                      picture.Get());
        picture.Reset();
      } else {
        hr = PullReaderFrame(device, &m_holder.readerId, frame.Put(), maxWait, hints);
      }
      if (hr == kNotFound) {
        m_holder.readerId = 0;
        continue;
      }
      if (state > 0) origin = FrameOrigin::kNoSignal;
      if (state > 0 && frame) {
        const ScopedBstr id(SysAllocString(u"NVSG"));
        frame->ZTDataSet(id.Get(), 0, -1);
      }
      m_audioOnlyFrames = 0;
      break;
    }
  }
  if (hr == kEmpty && PropsGetBool(root, u"ext_audio.enabled", false)) {
    // Frames of external audio alone only while that audio is captured:
    // they are paced by it; without it the request fails and the input
    // thread backs off instead of spinning.
    bool capturing = false;
    if (m_inserter) {
      CriticalSectionLock lock(m_inserter->DeviceLock());
      capturing = m_inserter->IsOpen();
    }
    if (capturing) {
      hr = CreatePlainFrame(0, frame.Put());
      origin = FrameOrigin::kAudioOnly;
      if (frame) {
        const int64_t c = m_audioOnlyFrames++;
        K_TIME time{};
        time.rtStartTime = c * kAudioOnlyDuration;
        time.rtEndTime = (c + 1) * kAudioOnlyDuration;
        time.eFFlags = c == 0 ? eKFF_Live_Break : eKFF_Live;
        frame->ZTTimeSet(&time);
      }
    }
    m_holder.readerPending = true;
  }
  if (FAILED(hr)) return hr;
  if (!frame) return E_UNEXPECTED;

  IUnknown* held = frame.Detach();
  MakeReaderFrameLocal(&held, false);
  IZTFrame* local = nullptr;
  hr = held->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(&local));
  held->Release();
  if (FAILED(hr) || !local) return FAILED(hr) ? hr : E_NOINTERFACE;
  frame = ComPtr<IZTFrame>::Attach(local);
  m_reading.m_timeLine.Follow(frame.Get(), origin);
  K_AV_PROPS props{};
  int32_t samples = 0;
  frame->ZTAVPropsGet(&props, &samples);
  const int64_t duration = SnappedFrameDuration(props.vidProps.dblRate, 0);
  StampLtcTimecode(m_ltc, root.get(), frame.Get(), props.vidProps.dblRate, duration);
  if (m_inserter) {
    bool capturing;
    {
      CriticalSectionLock lock(m_inserter->DeviceLock());
      capturing = m_inserter->IsOpen();
    }
    if (capturing) {
      if (PropsGetBool(root, u"ext_audio.enabled", false)) {
        // Half a frame for every frame: an audio-only frame (no duration)
        // waits at most a second per try, paced by the capture itself.
        ScopedBstr channels;
        PropsGetText(root, channels.Put(), u"ext_audio.insert_to_channels");
        InsertExternalAudio(m_inserter, frame.Get(), channels.Get(), duration / 2);
      } else {
        ResetExtAudioBuffer(m_inserter);
      }
    }
  }
  *out = frame.Detach();
  return S_OK;
}
