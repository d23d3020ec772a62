/*
 * Plays the sound of frames through a WASAPI endpoint. StartAudioOutput makes sure the wanted
 * device is open, waits for m_hNeedData, puts the frame's audio into m_pLine and wakes the
 * playback thread, which moves samples from the line to the endpoint and signals m_hNeedData when
 * the line runs low. m_deviceLock covers opening and closing, m_playLock the line, client, name
 * and gains; where both are held, m_deviceLock is taken first. A device that disappears sets
 * m_bLost, and the next SelectAudioOutputDevice opens the output again.
 */
#include "audio/play_wasapi.h"

#include <cmath>
#include <new>
#include <string>

#include "audio/audio_format.h"
#include "core/media/core_module_interfaces.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "platform/com/apartment.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "platform/com/task_memory.h"
#include "platform/threads/event.h"
#include "platform/threads/performance_counter.h"
#include "platform/threads/thread_priority.h"
#include "platform/threads/waitable_timer.h"

namespace {

constexpr int64_t kOneSecond = 10000000;

// A wait of (a + b + c) 100-ns units in milliseconds, saturated and kept
// below INFINITE so a huge request never becomes a wait without end.
DWORD WaitMs(int64_t a, int64_t b, int64_t c = 0) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum) || __builtin_add_overflow(sum, c, &sum)) sum = INT64_MAX;
  if (sum <= 0) return 0;
  const int64_t ms = sum / 10000;
  return ms >= int64_t(INFINITE) ? INFINITE - 1 : DWORD(ms);
}

// A critical-section hold that can end early.
class HeldLock {
 public:
  explicit HeldLock(CriticalSection& cs) : m_cs(cs.Get()) { EnterCriticalSection(m_cs); }
  ~HeldLock() { Unlock(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  // Clears the pointer, so the destructor does not leave the section a second time after an early
  // unlock.
  void Unlock() {
    if (m_cs) LeaveCriticalSection(m_cs);
    m_cs = nullptr;
  }

 private:
  CRITICAL_SECTION* m_cs;
};

// Without an owner the result is empty, and callers test it before they write a statistic.
XMLParse::XMLNodePtr StatNode(XMLParse::CoXMLNode* owner) {
  if (!owner) return {};
  return XMLParse::FindChildByPath(owner, u"stat", true);
}

// The values this output writes into the owner's "stat" node. The node is
// the owner's (the preview keeps its video counts there too): an opening
// clears these alone.
constexpr const char16_t* kOwnStats[] = {u"audio_latency_msec", u"audio_buffer_msec", u"audio_dup",
                                         u"audio_drop",         u"audio_breaks",      u"audio_padding_msec",
                                         u"audio_input_msec"};

}  // namespace

HRESULT KPlayWASAPI::Create(KPlayWASAPI** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* p = new (std::nothrow) KPlayWASAPI;
  if (!p) return E_OUTOFMEMORY;
  p->AddRef();
  *out = p;
  return S_OK;
}

KPlayWASAPI::KPlayWASAPI() {
  for (float& g : m_gains) g = 1.0f;
  // Asks for 1 ms timer resolution, which the short waits of the playback need; the destructor
  // gives it back with the matching timeEndPeriod.
  timeBeginPeriod(1);
}

KPlayWASAPI::~KPlayWASAPI() {
  // Close ends the playback thread first; that thread signals m_hNeedData, so the handle is closed
  // after it.
  Close(false);
  timeEndPeriod(1);
  StopThread(&m_thread, INFINITE, false, false);
  if (m_hNeedData) CloseHandle(m_hNeedData);
  if (m_hWaitTimer) CloseHandle(m_hWaitTimer);
  SysFreeString(m_bsDevice);
}

HRESULT KPlayWASAPI::StartAudioOutput(const OLECHAR* name, IUnknown* frame, int64_t maxWait,
                                      XMLParse::CoXMLNode* owner) {
  if (!frame) return E_POINTER;
  ComPtr<IZTFrame> f;
  if (FAILED(frame->QueryInterface(IID_IZTFrame, f.PutVoid())) || !f) return E_NOINTERFACE;
  ZT_FRAME_INFO info{};
  HRESULT hr = f->ZTAllGet(&info);
  if (FAILED(hr)) return hr;
  const K_AUD_PROPS& audio = info.avProps.audProps;
  if (!IsAudioPropsValid(&audio, true) || info.cbAudio == 0 || info.lpAudio == 0) return S_FALSE;

  hr = SelectAudioOutputDevice(name, nullptr, owner);
  if (FAILED(hr)) return hr;

  K_AUD_PROPS lineFormat{};
  int64_t held = 0;
  GetLineFormat(&lineFormat, &held);
  // The playing time of what is already queued. It lengthens the waits below, as a full line needs
  // about that long to drain.
  const int64_t t = AudioTimeFromSamples(&lineFormat, held);

  // Wait for room without any lock: the playback thread signals need-data.
  DWORD waited = WAIT_FAILED;
  if (maxWait < 0) {
    waited = WaitForSingleObject(m_hNeedData, WaitMs(t, kOneSecond));
  } else {
    if (!m_hWaitTimer) m_hWaitTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    if (m_hWaitTimer) {
      // The timer keeps maxWait in 100-ns units, and the millisecond timeout is a backstop about a
      // second later. If both handles are signaled the lower index is reported, so need-data wins
      // over the time limit.
      const LONGLONG due = -maxWait;
      SetWaitableTimer(m_hWaitTimer, &due, 0, nullptr, nullptr, FALSE);
      const HANDLE handles[2] = {m_hNeedData, m_hWaitTimer};
      waited = WaitForMultipleObjects(2, handles, FALSE, WaitMs(maxWait, kOneSecond, t));
    } else {
      waited = WaitForSingleObject(m_hNeedData, WaitMs(maxWait, kOneSecond, t));
    }
  }

  // A switch on another thread never leaves this call between two lines.
  CriticalSectionLock device(m_deviceLock);
  CriticalSectionLock lock(m_playLock);
  // Running out of time drops the frame only if the line holds more than this frame plus one
  // endpoint buffer. With 1,600 samples in the frame and 1,056 in the buffer, that is more than
  // 2,656; below that the audio is still added.
  if (waited != WAIT_OBJECT_0 && m_pLine &&
      m_pLine->GetSampleCount() > int64_t(info.lAudioSamples) + int64_t(m_nBufferFrames)) {
    if (XMLParse::XMLNodePtr stat = StatNode(m_owner)) XMLParse::PropsStepInt64(stat, u"audio_drop", 1);
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  }
  // The output may have been closed by another thread during the wait, which held no lock.
  if (!m_pLine) return E_FAIL;
  const bool pause = (info.mTime.eFFlags & eKFF_Pause) == eKFF_Pause;
  // A paused frame passes no data but keeps its byte count, so the line takes silence of the same
  // length.
  const void* data = pause ? nullptr : reinterpret_cast<const void*>(info.lpAudio);
  // Audio the line refuses (a depth it has no rule for) is left out;
  // the output stays open for the frames after it.
  const int64_t droppedBefore = m_pLine->SamplesDroppedAtLimit();
  m_pLine->PutAudio(&audio, data, int64_t(info.cbAudio), false, true);
  // A line at its bound makes room by dropping its oldest sound: that frame
  // lost sound as surely as one dropped for want of room.
  if (m_pLine->SamplesDroppedAtLimit() != droppedBefore)
    if (XMLParse::XMLNodePtr stat = StatNode(m_owner)) XMLParse::PropsStepInt64(stat, u"audio_drop", 1);
  const int64_t count = m_pLine->GetSampleCount();
  if (count > 0) WakeWorkerThread(&m_thread, nullptr);
  const double bufferMax = m_owner ? XMLParse::PropsGetDouble(m_owner, u"audio_play.buffer_max", 0.0) : 0.0;
  // The event is manual-reset and stays set until the line holds both buffer_max seconds and more
  // than one endpoint buffer. From then on the next call waits until the playback thread sets it
  // again.
  if (m_pLine->GetDurationSeconds() >= bufferMax && count > int64_t(m_nBufferFrames)) ResetEvent(m_hNeedData);
  return S_OK;
}

HRESULT KPlayWASAPI::SelectAudioOutputDevice(const OLECHAR* name, const K_AUD_PROPS* requested,
                                             XMLParse::CoXMLNode* owner) {
  CriticalSectionLock device(m_deviceLock);
  std::u16string wanted;
  bool reopen = false;
  {
    CriticalSectionLock lock(m_playLock);
    // A null name means the device now open. The name is copied into wanted because it may be
    // m_bsDevice itself, which opening frees.
    if (!name && m_pClient && m_bsDevice) name = m_bsDevice;
    wanted = name ? name : u"";
    reopen = !m_pClient || m_bLost.load() || !m_bsDevice || wanted != std::u16string(m_bsDevice);
  }
  if (m_devices.Count() == 0) EnumAudioOutputDevices(0, m_devices);
  if (reopen) {
    // The name is kept, so a failed opening still leaves the last device name in place.
    CloseOutput(false);
    const HRESULT hr = OpenAudioEndpointOutput(wanted.c_str(), requested, owner);
    if (FAILED(hr)) return hr;
  }
  // Taken over after a successful opening only; a null owner leaves the former one.
  if (owner) {
    CriticalSectionLock lock(m_playLock);
    m_owner = owner;
  }
  return S_OK;
}

HRESULT KPlayWASAPI::OpenAudioEndpointOutput(const OLECHAR* name, const K_AUD_PROPS* r, XMLParse::CoXMLNode* owner) {
  // The playback thread is stopped here (the caller closed the output).
  CriticalSectionLock lock(m_playLock);
  ComPtr<IAudioClient> client;
  HRESULT hr = ActivateEndpointClient(name, false, client.Put());
  if (FAILED(hr)) return hr;

  XMLParse::CoXMLNode* settings = owner ? owner : m_owner.get();
  const bool exclusive = settings && XMLParse::PropsGetBool(settings, u"audio.exclusive_mode", false);
  const AUDCLNT_SHAREMODE mode = exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED;
  WAVEFORMATEXTENSIBLE record;
  K_AUD_PROPS format;
  hr = NegotiateStreamFormat(client.Get(), r, mode, &record, &format);
  if (FAILED(hr)) return hr;
  REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
  hr = client->GetDevicePeriod(&defaultPeriod, &minimumPeriod);
  if (FAILED(hr)) return hr;
  // The fourth failure is returned, so the preview can fall back to DirectSound.
  hr = InitializeAudioClient(client.Get(), mode, 0, minimumPeriod, 0, &record.Format);
  if (FAILED(hr)) return hr;
  UINT32 frames = 0;
  hr = client->GetBufferSize(&frames);
  if (FAILED(hr)) return hr;
  REFERENCE_TIME latency = 0;
  // The latency is used for a statistic alone, so its failure does not stop the opening.
  if (FAILED(client->GetStreamLatency(&latency))) latency = 0;

  KAudioBuffer2* line = nullptr;
  hr = KAudioBuffer2::Create(&line);
  if (FAILED(hr)) return hr;
  // The line takes the negotiated format, so what is read from it matches the endpoint's buffer.
  hr = line->ChangeFormat(&format);
  if (FAILED(hr)) {
    line->Release();
    return hr;
  }
  // Copied before the old name is freed, so a failed allocation changes no member.
  BSTR copy = SysAllocString(name ? name : u"");
  if (!copy) {
    line->Release();
    return E_OUTOFMEMORY;
  }
  SysFreeString(m_bsDevice);
  m_bsDevice = copy;
  m_pLine = line;
  m_pClient = client.Detach();
  m_nBufferFrames = frames;
  // Used as the pause after a failed round; 100,000 units, or 10 ms, when the device reports no
  // period.
  m_period = defaultPeriod > 0 ? defaultPeriod : 100000;
  m_bLost.store(false);

  if (!owner) owner = m_owner.get();
  if (XMLParse::XMLNodePtr stat = StatNode(owner)) {
    for (const char16_t* key : kOwnStats) XMLParse::PropsRemoveAttr(stat.get(), key);
    XMLParse::PropsSetDouble(stat, u"audio_latency_msec", double(latency) / 10000.0);
    XMLParse::PropsSetDouble(stat, u"audio_buffer_msec", double(AudioTimeFromSamples(&format, frames)) / 10000.0);
    XMLParse::PropsSetInt64(stat, u"audio_dup", 0);
    XMLParse::PropsSetInt64(stat, u"audio_drop", 0);
  }
  // The result is not checked: a stream without volume control still plays.
  ApplyVolumeLocked();
  if (!m_hNeedData) m_hNeedData = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_hNeedData) return E_OUTOFMEMORY;
  // Set from the start, so the first frame after an opening does not wait for a playback round.
  SetEvent(m_hNeedData);
  return StartWorkerThread(&m_thread, this, &KPlayWASAPI::PlaybackThreadProc, 0);
}

void KPlayWASAPI::Close(bool freeName) {
  CriticalSectionLock device(m_deviceLock);
  CloseOutput(freeName);
}

// The caller holds m_deviceLock, or another thread could open the output in between.
void KPlayWASAPI::CloseOutput(bool freeName) {
  // Stopped before m_playLock is taken, because the loop takes that lock itself. It must also have
  // ended before the client is released: it uses m_pClient without a reference of its own.
  StopThread(&m_thread, INFINITE, false, false);
  CriticalSectionLock lock(m_playLock);
  if (m_pClient) {
    m_pClient->Stop();
    m_pClient->Release();
    m_pClient = nullptr;
  }
  if (freeName) {
    SysFreeString(m_bsDevice);
    m_bsDevice = nullptr;
  }
  if (m_pLine) {
    m_pLine->Release();
    m_pLine = nullptr;
  }
  m_nBufferFrames = 0;
}

HRESULT KPlayWASAPI::SetVolume(int32_t channel, double levelDb) {
  if (std::isnan(levelDb)) return E_INVALIDARG;
  CriticalSectionLock lock(m_playLock);
  // Decibels to a linear factor: 0 gives 1.0, -20 gives 0.1. Gains can be set while the output is
  // closed, and opening applies them.
  const float gain = float(std::pow(10.0, levelDb / 20.0));
  if (channel < 0 || channel >= kPlayGainCount) {
    for (float& g : m_gains) g = gain;
  } else {
    m_gains[channel] = gain;
  }
  return ApplyVolumeLocked();
}

HRESULT KPlayWASAPI::ApplyVolume() {
  CriticalSectionLock lock(m_playLock);
  return ApplyVolumeLocked();
}

HRESULT KPlayWASAPI::ApplyVolumeLocked() {
  if (!m_pClient) return S_FALSE;
  ComPtr<IAudioStreamVolume> volume;
  HRESULT hr = m_pClient->GetService(IID_IAudioStreamVolume, volume.PutVoid());
  if (FAILED(hr)) return hr;
  if (!volume) return E_NOINTERFACE;
  UINT32 n = 0;
  hr = volume->GetChannelCount(&n);
  if (FAILED(hr)) return hr;
  if (n > UINT32(kPlayGainCount)) n = kPlayGainCount;
  // Gains above 1 (a positive level) are kept as set but passed at full scale.
  float gains[kPlayGainCount];
  for (UINT32 i = 0; i < n; ++i) gains[i] = m_gains[i] > 1.0f ? 1.0f : (m_gains[i] < 0.0f ? 0.0f : m_gains[i]);
  return volume->SetAllVolumes(n, gains);
}

void KPlayWASAPI::GetLineFormat(K_AUD_PROPS* format, int64_t* samples) {
  CriticalSectionLock lock(m_playLock);
  if (format) *format = m_pLine ? m_pLine->Format() : K_AUD_PROPS{};
  if (samples) *samples = m_pLine ? m_pLine->GetSampleCount() : 0;
}

UINT32 KPlayWASAPI::BufferFrames() {
  CriticalSectionLock lock(m_playLock);
  return m_nBufferFrames;
}

bool KPlayWASAPI::IsOpen() {
  CriticalSectionLock lock(m_playLock);
  return m_pClient != nullptr;
}

float KPlayWASAPI::Gain(int32_t channel) {
  CriticalSectionLock lock(m_playLock);
  return channel >= 0 && channel < kPlayGainCount ? m_gains[channel] : 0.0f;
}

DWORD KPlayWASAPI::PlaybackThreadProc(void* self) {
  static_cast<KPlayWASAPI*>(self)->AudioPlaybackLoop();
  return 0;
}

void KPlayWASAPI::AudioPlaybackLoop() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RateTimerCreate(&m_pacing);
  // A late round lets the endpoint run empty, which is heard as a gap.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  IAudioClient* client = nullptr;
  {
    CriticalSectionLock lock(m_playLock);
    client = m_pClient;
  }
  IAudioRenderClient* render = nullptr;
  HRESULT hr = client ? client->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&render)) : E_FAIL;
  if (hr == AUDCLNT_E_DEVICE_INVALIDATED) m_bLost.store(true);
  if (SUCCEEDED(hr) && render) {
    bool started = false;
    while (m_thread.m_bRun.load()) {
      // Woken by StartAudioOutput when there is audio, by the round itself while samples remain,
      // and to end the thread.
      WaitForSingleObject(m_thread.m_hWake, INFINITE);
      if (!m_thread.m_bRun.load()) break;
      if (!PlaybackRound(client, render, &started)) break;
    }
    CriticalSectionLock lock(m_playLock);
    if (started) client->Stop();
  }
  if (render) render->Release();
  WaitTimerClose(&m_pacing);
  CoUninitialize();
}

void KPlayWASAPI::PauseOnePeriod() { RateTimerWait(&m_pacing, m_period, nullptr, false); }

// One pass: measure the endpoint's fill, sleep if it is still well filled, otherwise copy what
// fits and start the stream if needed. False ends the thread and is returned for a lost device.
bool KPlayWASAPI::PlaybackRound(IAudioClient* client, IAudioRenderClient* render, bool* started) {
  int64_t excess = 0;
  UINT32 freeFrames = 0;
  {
    HeldLock lock(m_playLock);
    if (!m_pLine) return true;
    const int64_t held = m_pLine->GetSampleCount();
    // No wake is set here, so the thread rests until the next frame arrives.
    if (held == 0) return true;
    UINT32 padding = 0;
    const HRESULT hr = client->GetCurrentPadding(&padding);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lost();
    if (FAILED(hr)) {
      // Unlocked before the pause, so that frames can still be added meanwhile.
      lock.Unlock();
      return SkipRound();
    }
    freeFrames = padding < m_nBufferFrames ? m_nBufferFrames - padding : 0;
    const K_AUD_PROPS& format = m_pLine->Format();
    // An empty endpoint after the start means that playback has run dry, which counts as a break.
    // Before the start it is the normal state.
    if (padding == 0 && *started) {
      if (XMLParse::XMLNodePtr stat = StatNode(m_owner)) {
        const int64_t breaks = XMLParse::PropsStepInt64(stat, u"audio_breaks", 1);
        XMLParse::PropsSetInt64(stat, u"audio_dup", breaks);
        XMLParse::PropsSetDouble(stat, u"audio_padding_msec", double(AudioTimeFromSamples(&format, padding)) / 10000.0);
        XMLParse::PropsSetDouble(stat, u"audio_input_msec", double(AudioTimeFromSamples(&format, held)) / 10000.0);
      }
    }
    // Signed: a padding below three quarters gives a negative excess, no sleep.
    const int64_t threeQuarters = int64_t((uint64_t(m_nBufferFrames) * 3) >> 2);
    // The time until the endpoint has drained to three quarters. With 1,056 frames the mark is
    // 792, so a padding of 1,000 at 48,000 Hz leaves 208 frames, or 43,333 units.
    excess = AudioTimeFromSamples(&format, int64_t(padding) - threeQuarters);
  }
  // Slept without the lock; the wake then brings a new round that measures again.
  if (excess > 0) {
    RateTimerWait(&m_pacing, excess, nullptr, false);
    WakeWorkerThread(&m_thread, nullptr);
    return true;
  }
  HeldLock lock(m_playLock);
  if (!m_pLine) return true;
  // Read again, since the line may have changed while the lock was free. freeFrames still holds:
  // this thread alone fills the endpoint, so its free space can only have grown.
  const int64_t held = m_pLine->GetSampleCount();
  const UINT32 n = UINT32(held < int64_t(freeFrames) ? held : int64_t(freeFrames));
  if (n > 0) {
    BYTE* data = nullptr;
    HRESULT hr = render->GetBuffer(n, &data);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lost();
    if (FAILED(hr) || !data) {
      lock.Unlock();
      return SkipRound();
    }
    m_pLine->ReadAudio(nullptr, data, n, 0, 0, false);
    hr = render->ReleaseBuffer(n, 0);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lost();
    // Removed after the hand-over to the endpoint, so the samples count as held until then.
    m_pLine->RemoveSamples(n);
  }
  const int64_t left = m_pLine->GetSampleCount();
  const double bufferMin = m_owner ? XMLParse::PropsGetDouble(m_owner, u"audio_play.buffer_min", 0.0) : 0.0;
  // The counterpart of the reset in StartAudioOutput: a line at or below buffer_min seconds, or
  // with less than one endpoint buffer, asks for more.
  if (m_pLine->GetDurationSeconds() <= bufferMin || left < int64_t(m_nBufferFrames)) SetEvent(m_hNeedData);
  if (left > 0) WakeWorkerThread(&m_thread, nullptr);
  lock.Unlock();
  // Started after the first copy, so the stream begins with sound in its buffer. If the start
  // fails without the device being lost, the next round tries again.
  if (!*started) {
    const HRESULT hr = client->Start();
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lost();
    *started = SUCCEEDED(hr);
  }
  return true;
}

bool KPlayWASAPI::SkipRound() {
  // No endpoint memory this round: try again after a device period.
  PauseOnePeriod();
  WakeWorkerThread(&m_thread, nullptr);
  return true;
}

bool KPlayWASAPI::Lost() {
  // The thread cannot reopen the output itself, because CloseOutput waits for it to end. It leaves
  // the flag for the next SelectAudioOutputDevice.
  m_bLost.store(true);
  return false;
}
