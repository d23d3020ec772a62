#pragma once
// DirectSound output of the preview: a short looping 16-bit buffer of at
// most two channels, written in 10 ms chunks behind the device's play
// cursor, a skip ahead when the writer fell behind, bounded waits for room
// and a pump thread that silences the buffer once when no audio came for
// one buffer length (the looping buffer would repeat stale sound for ever).
// D3DSoundOut owns the DirectSound object, its buffers and the hidden
// window the cooperative level needs.
#include <atomic>

#include "audio/audio_line.h"
#include "core/memory/auto_obj_base.h"
#include "core/props/props_node.h"
#include "platform/threads/worker_thread.h"
#include "device_stand_ins/audio/direct_sound.h"
#include "platform/window/window_base.h"

class D3DSoundOut : public KWindowBase<D3DSoundOut> {
 public:
  D3DSoundOut();
  ~D3DSoundOut() override;

  HRESULT OpenDirectSound(const K_AUD_PROPS* props, DWORD level);
  HRESULT SetBufferFormat(const K_AUD_PROPS* props);
  HRESULT StartPlayback();
  HRESULT StopPlayback();
  void CloseDirectSound(bool closeWindow);
  // The played total in bytes, or a failure (negative).
  int64_t GetPlayPosition(DWORD* playCursor, DWORD* writeCursor);
  HRESULT WriteDirectSoundAudio(const BYTE* data, DWORD bytes, bool start, bool wait, XMLParse::CoXMLNode* stat);
  HRESULT SelectDevice(const OLECHAR* rendererName);
  int64_t BufferDuration(const K_AUD_PROPS* props = nullptr);

  // Milliseconds; 0 takes 100, others are kept within 20..5,000.
  void SetBufferLength(uint32_t ms);
  GUID Device();
  DWORD BufferSize();
  WAVEFORMATEX BufferFormat();
  bool IsPlaying();

 protected:
  // The duration of bytes in the buffer's format, 100-ns units.
  int64_t DurationOfBytes(int64_t bytes) const;

  IDirectSound8* m_pDS = nullptr;
  IDirectSoundBuffer* m_pPrimary = nullptr;
  IDirectSoundBuffer8* m_pBuffer = nullptr;
  WAVEFORMATEX m_format{};
  bool m_bPlaying = false;
  int64_t m_written = 0;
  int64_t m_played = 0;
  int64_t m_wraps = 0;
  DWORD m_lastPlay = 0;
  DWORD m_size = 0;
  uint32_t m_lengthMs = 250;
  HANDLE m_hWaitTimer = nullptr;
  CriticalSection m_soundLock;
  GUID m_device = GUID_NULL;
  // The failure of the last DirectSoundCreate8, kept until a close or a
  // change of device.
  HRESULT m_createFailure = S_OK;
};

inline constexpr int32_t kSoundGainCount = 32;

class D3DSound_Preview : public AutoObjBase<D3DSound_Preview, IUnknown>, private D3DSoundOut {
 public:
  // A new object with one reference; E_POINTER for a null pointer.
  static HRESULT Create(D3DSound_Preview** out);
  D3DSound_Preview();
  ~D3DSound_Preview() override;

  HRESULT PreviewAudioIntake(const K_AUD_PROPS* props, const void* data, int64_t bytes, XMLParse::CoXMLNode* stat);
  void SetEnabled(bool enabled);
  void SetBlockingWrite(bool blocking) { m_bBlocking.store(blocking); }
  // How long after the last audio the pump writes silence over the buffer,
  // in 100-ns units, from the next intake on; negative (the default): the
  // buffer's length. Tests hold the pump off with a long delay and start it
  // with 0, so its round never races the clock they drive.
  void SetSilenceDelay(int64_t delay) { m_silenceDelay.store(delay); }
  // A channel's gain in dB (below 0 or not below 32: all); E_INVALIDARG for NaN.
  HRESULT SetGain(int32_t channel, double db);
  double Gain(int32_t channel);
  void ApplyVolume();

  using D3DSoundOut::BufferDuration;
  using D3DSoundOut::BufferFormat;
  using D3DSoundOut::BufferSize;
  using D3DSoundOut::CloseDirectSound;
  using D3DSoundOut::Device;
  using D3DSoundOut::GetPlayPosition;
  using D3DSoundOut::IsPlaying;
  using D3DSoundOut::SelectDevice;
  using D3DSoundOut::SetBufferLength;
  using D3DSoundOut::StopPlayback;
  WorkerThread& PumpThread() { return m_pump; }

 private:
  static DWORD PumpThreadProc(void* self);
  void AudioPumpLoop();
  void DisarmPump();

  double m_gains[kSoundGainCount] = {};
  std::atomic<bool> m_bEnabled{false};
  std::atomic<bool> m_bBlocking{false};
  std::atomic<int64_t> m_silenceDelay{-1};
  KAudioBuffer2 m_line;
  WorkerThread m_pump;
  HANDLE m_hPumpTimer = nullptr;
};
