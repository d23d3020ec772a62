#pragma once
// Capture from an audio endpoint, or from the loopback of a render
// endpoint, on a thread of its own that hands every packet to the owner's
// callback. T is the owner class (it derives from KCaptureWASAPI<T>); it
// provides StopForReopen(), its own stop operation, which the opening runs
// before it switches devices.
//
// The device lock serialises Start, Open and Close; the capture thread
// never takes it, so a stop can wait for the thread without limit.
#include <atomic>

#include "audio/audio_format.h"
#include "audio/audio_wasapi.h"
#include "core/props/props_typed.h"
#include "core/threads/rate_clock.h"
#include "platform/threads/worker_thread.h"
#include "platform/com/apartment.h"
#include "platform/com/class_table.h"
#include "platform/com/task_memory.h"
#include "platform/threads/performance_counter.h"
#include "platform/threads/thread_priority.h"

// (context, capture format, interleaved samples or null for silence, bytes).
using AudioPacketCallback = bool (*)(void* context, const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes);

inline constexpr const OLECHAR* kLoopbackMarker = u"(Loopback)";

template <class T>
class KCaptureWASAPI : public KAudioWASAPI {
 public:
  KCaptureWASAPI() { timeBeginPeriod(1); }
  ~KCaptureWASAPI() {
    Close(false);
    timeEndPeriod(1);
    StopThread(&m_thread, INFINITE, false, false);
    SysFreeString(m_bsDevice);
  }

  // Opens the device (a null name: the open one) and starts the capture
  // thread when it is not running; the callback replaces an earlier one.
  HRESULT Start(const OLECHAR* name, const K_AUD_PROPS* requested, XMLParse::CoXMLNode* owner,
                AudioPacketCallback callback, void* context) {
    CriticalSectionLock lock(m_deviceLock);
    HRESULT hr = Open(name, requested, owner);
    if (FAILED(hr)) return hr;
    m_owner = owner;
    m_context.store(context);
    m_callback.store(callback);
    if (WorkerThreadState(&m_thread) != 1) {
      hr = StartWorkerThread(&m_thread, this, &KCaptureWASAPI::CaptureThreadProc, 0);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  HRESULT Open(const OLECHAR* name, const K_AUD_PROPS* requested, XMLParse::CoXMLNode* owner) {
    CriticalSectionLock lock(m_deviceLock);
    if (!name) {
      if (!m_bsDevice || !m_pClient) return E_INVALIDARG;
      name = m_bsDevice;
    }
    if (m_devices.Count() == 0) EnumAudioOutputDevices(3, m_devices);
    const bool same = m_bsDevice && std::u16string(m_bsDevice) == std::u16string(name);
    if (!same || !m_pClient || m_bLost.load()) {
      // The owner's stop may free the name the caller passed in: keep a copy.
      const ScopedBstr wanted(SysAllocString(name));
      if (!wanted) return E_OUTOFMEMORY;
      static_cast<T*>(this)->StopForReopen();
      const HRESULT hr = OpenAudioCaptureDevice(wanted.Get(), requested, owner);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // Stops the thread and the client and releases it; with freeName the
  // device name is forgotten too.
  void Close(bool freeName) {
    CriticalSectionLock lock(m_deviceLock);
    StopThread(&m_thread, INFINITE, false, false);
    if (m_pClient) {
      m_pClient->Stop();
      m_pClient->Release();
      m_pClient = nullptr;
    }
    if (freeName) {
      SysFreeString(m_bsDevice);
      m_bsDevice = nullptr;
    }
  }

  CriticalSection& DeviceLock() { return m_deviceLock; }
  const K_AUD_PROPS& CaptureFormat() const { return m_format; }
  bool IsLoopback() const { return m_bLoopback; }
  bool IsOpen() const { return m_pClient != nullptr; }
  // The capture thread ended because the endpoint was lost.
  bool IsLost() const { return m_bLost.load(); }
  const OLECHAR* DeviceName() const { return m_bsDevice; }
  WorkerThread& CaptureThread() { return m_thread; }

 private:
  HRESULT OpenAudioCaptureDevice(const OLECHAR* name, const K_AUD_PROPS* r, XMLParse::CoXMLNode* owner) {
    // A loopback entry of the map captures what its render endpoint plays.
    m_bLoopback =
        name && *name && m_devices.Find(name) && std::u16string(name).find(kLoopbackMarker) != std::u16string::npos;
    IAudioClient* client = nullptr;
    HRESULT hr = ActivateEndpointClient(name, true, &client);
    if (FAILED(hr)) return hr;
    hr = Negotiate(client, r, owner);
    if (FAILED(hr)) {
      client->Release();
      return hr;
    }
    BSTR copy = SysAllocString(name ? name : u"");
    if (!copy) {
      client->Release();
      return E_OUTOFMEMORY;
    }
    SysFreeString(m_bsDevice);
    m_bsDevice = copy;
    m_pClient = client;
    m_bLost.store(false);
    return S_OK;
  }

  HRESULT Negotiate(IAudioClient* client, const K_AUD_PROPS* r, XMLParse::CoXMLNode* owner) {
    const bool exclusive = owner && XMLParse::PropsGetBool(owner, u"audio.exclusive_mode", false);
    const AUDCLNT_SHAREMODE mode = exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED;
    WAVEFORMATEXTENSIBLE record;
    HRESULT hr = NegotiateStreamFormat(client, r, mode, &record, nullptr);
    if (FAILED(hr)) return hr;
    REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
    hr = client->GetDevicePeriod(&defaultPeriod, &minimumPeriod);
    if (FAILED(hr)) return hr;
    const DWORD flags = m_bLoopback ? AUDCLNT_STREAMFLAGS_LOOPBACK : AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
    hr = InitializeAudioClient(client, mode, flags, minimumPeriod, minimumPeriod, &record.Format);
    if (FAILED(hr)) return hr;
    m_format = AudioPropsFromWaveFormat(&record.Format);
    return S_OK;
  }

  static DWORD CaptureThreadProc(void* self) {
    static_cast<KCaptureWASAPI*>(self)->AudioCaptureLoop();
    return 0;
  }

  void AudioCaptureLoop() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    timeBeginPeriod(1);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    IAudioClient* client = m_pClient;
    IAudioCaptureClient* capture = nullptr;
    bool started = false;
    HRESULT hr = client ? client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)) : E_FAIL;
    if (SUCCEEDED(hr) && capture) {
      client->SetEventHandle(m_thread.m_hWake);
      hr = client->Start();
      started = SUCCEEDED(hr);
      if (hr == AUDCLNT_E_DEVICE_INVALIDATED) m_bLost.store(true);
    }
    if (started) {
      // A loopback stream signals no buffer events: it is polled.
      if (m_bLoopback) WakeWorkerThread(&m_thread, nullptr);
      RateTimerCreate(&m_pacing);
      while (m_thread.m_bRun.load()) {
        WaitForSingleObject(m_thread.m_hWake, INFINITE);
        if (!m_thread.m_bRun.load()) break;
        if (!CaptureRound(capture)) break;
      }
      client->Stop();
    }
    if (capture) capture->Release();
    WaitTimerClose(&m_pacing);
    timeEndPeriod(1);
    CoUninitialize();
  }

  // One wake: every packet that is ready (one per round in loopback, which
  // is paced by the packets' duration). False when the endpoint was lost.
  bool CaptureRound(IAudioCaptureClient* capture) {
    bool any = false;
    for (;;) {
      UINT32 n = 0;
      HRESULT hr = capture->GetNextPacketSize(&n);
      if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lost();
      if (FAILED(hr) || n == 0) break;
      BYTE* data = nullptr;
      UINT32 frames = 0;
      DWORD flags = 0;
      UINT64 devicePosition = 0, counterPosition = 0;
      hr = capture->GetBuffer(&data, &frames, &flags, &devicePosition, &counterPosition);
      if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lost();
      // Any other failure counts as no packet.
      if (FAILED(hr) || hr == AUDCLNT_S_BUFFER_EMPTY || frames == 0) break;
      // A packet flagged silent holds no defined samples: it is handed on as silence.
      if (flags & AUDCLNT_BUFFERFLAGS_SILENT) data = nullptr;
      if (AudioPacketCallback cb = m_callback.load())
        cb(m_context.load(), &m_format, data, uint32_t(AudioBytesFromSamples(&m_format, frames)));
      hr = capture->ReleaseBuffer(frames);
      if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lost();
      any = true;
      if (m_bLoopback) {
        const int64_t d = AudioTimeFromSamples(&m_format, frames);
        if (d > 10000) RateTimerWait(&m_pacing, d - 10000, nullptr, false);
        break;
      }
    }
    if (!any) Sleep(1);
    if (m_bLoopback) WakeWorkerThread(&m_thread, nullptr);
    return true;
  }

  bool Lost() {
    m_bLost.store(true);
    return false;
  }

 protected:
  XMLParse::XMLNodePtr m_owner;
  CriticalSection m_deviceLock;
  IAudioClient* m_pClient = nullptr;
  BSTR m_bsDevice = nullptr;
  K_AUD_PROPS m_format{};
  bool m_bLoopback = false;
  WorkerThread m_thread;
  std::atomic<AudioPacketCallback> m_callback{nullptr};
  std::atomic<void*> m_context{nullptr};
  std::atomic<bool> m_bLost{false};
  // The loop's pacing timer, created and closed by the capture thread.
  WaitTimer m_pacing;
};
