#pragma once
// Playback of the preview's audio through a render endpoint. The caller's
// thread appends each frame's audio to one line in the endpoint's format
// (StartAudioOutput); a playback thread keeps the endpoint between three
// quarters full and full from that line. The two meet through the
// need-data event and the playback lock.
//
// The device lock serialises the caller's operations that switch or close
// the endpoint; the playback thread never takes it, so those operations
// stop the thread (run flag cleared, woken, joined) without holding the
// playback lock, which the thread takes in every round.
#include <atomic>

#include "audio/audio_line.h"
#include "audio/audio_wasapi.h"
#include "core/memory/auto_obj_base.h"
#include "core/props/props_node.h"
#include "core/threads/rate_clock.h"
#include "platform/threads/worker_thread.h"

inline constexpr int32_t kPlayGainCount = 32;

class KPlayWASAPI : public KAudioWASAPI, public AutoObjBase<KPlayWASAPI, IUnknown> {
 public:
  // A new object with one reference; E_POINTER for a null pointer.
  static HRESULT Create(KPlayWASAPI** out);

  KPlayWASAPI();
  ~KPlayWASAPI() override;

  // Appends the frame's audio, opening the device first when needed.
  // maxWait below 0 waits for room on the need-data event alone.
  HRESULT StartAudioOutput(const OLECHAR* name, IUnknown* frame, int64_t maxWait, XMLParse::CoXMLNode* owner);
  HRESULT SelectAudioOutputDevice(const OLECHAR* name, const K_AUD_PROPS* requested, XMLParse::CoXMLNode* owner);
  HRESULT SetVolume(int32_t channel, double levelDb);
  HRESULT ApplyVolume();
  void Close(bool freeName);
  void GetLineFormat(K_AUD_PROPS* format, int64_t* samples);

  // Read-back for tests and the demo.
  UINT32 BufferFrames();
  bool IsOpen();
  // The playback thread ended because the endpoint went away.
  bool IsLost() const { return m_bLost.load(); }
  float Gain(int32_t channel);
  WorkerThread& PlaybackThread() { return m_thread; }

 private:
  HRESULT OpenAudioEndpointOutput(const OLECHAR* name, const K_AUD_PROPS* requested, XMLParse::CoXMLNode* owner);
  // Stops the thread (without the playback lock), then drops the client
  // and the line (and the name) under it.
  void CloseOutput(bool freeName);
  HRESULT ApplyVolumeLocked();

  static DWORD PlaybackThreadProc(void* self);
  void AudioPlaybackLoop();
  // One round after a wake; false when the thread must end.
  bool PlaybackRound(IAudioClient* client, IAudioRenderClient* render, bool* started);
  void PauseOnePeriod();
  bool SkipRound();
  bool Lost();

  CriticalSection m_deviceLock;
  XMLParse::XMLNodePtr m_owner;
  CriticalSection m_playLock;
  IAudioClient* m_pClient = nullptr;
  BSTR m_bsDevice = nullptr;
  KAudioBuffer2* m_pLine = nullptr;
  UINT32 m_nBufferFrames = 0;
  REFERENCE_TIME m_period = 100000;
  HANDLE m_hNeedData = nullptr;
  HANDLE m_hWaitTimer = nullptr;
  WorkerThread m_thread;
  float m_gains[kPlayGainCount];
  std::atomic<bool> m_bLost{false};
  // The loop's pacing timer, created and closed by the playback thread.
  WaitTimer m_pacing;
};
