/*
 * Plays sound through a looping DirectSound buffer used as a ring. PreviewAudioIntake opens the
 * device for the frame's format, converts through m_line where the formats differ, and hands
 * chunks to WriteDirectSoundAudio, which finds room, copies and starts playback. Each intake that
 * gets through then arms m_hPumpTimer; when it expires, the pump thread writes silence. m_written
 * and the total from GetPlayPosition are byte counts in one endless stream, and the remainder by
 * m_size gives the place in the ring. m_soundLock guards this state and is entered again by nested
 * calls on the same thread.
 */
#include "audio/direct_sound_out.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/audio_format.h"
#include "audio/device_list.h"
#include "core/props/props_typed.h"
#include "platform/threads/event.h"
#include "platform/threads/waitable_timer.h"

namespace {

// SetBufferFormat asks for these capabilities first and falls back to kSecondFlags when the device
// refuses them. The fallback gives up pan control.
constexpr DWORD kFirstFlags =
    DSBCAPS_TRUEPLAYPOSITION | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;              // 0x880C0
constexpr DWORD kSecondFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;  // 0x18080
// The writer returns this for a chunk without room, and the pump reads it as a full buffer, not as
// a failure.
constexpr DWORD kErrorBufferOverflow = 111;
// Negative due times are relative, so this one lies about 29,000 years ahead.
constexpr LONGLONG kNever = INT64_MIN;

// Rounds alike on both sides of zero: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double v) { return v < 0 ? -int64_t(-v + 0.5) : int64_t(v + 0.5); }

LONG Limit(int64_t v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : LONG(v); }

// Zeroes the whole buffer through one lock.
HRESULT ClearBuffer(IDirectSoundBuffer* buffer) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  HRESULT hr = buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
  if (FAILED(hr)) return hr;
  if (p1) std::memset(p1, 0, n1);
  if (p2) std::memset(p2, 0, n2);
  return buffer->Unlock(p1, n1, p2, n2);
}

}  // namespace

// ---- D3DSoundOut ----

D3DSoundOut::D3DSoundOut() { m_hWaitTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr); }

D3DSoundOut::~D3DSoundOut() {
  // Releases the DirectSound objects without posting WM_CLOSE, since the window thread is stopped
  // explicitly below.
  CloseDirectSound(false);
  if (m_hWaitTimer) CloseHandle(m_hWaitTimer);
  // The window thread calls this object's operations: it ends first.
  if (FAILED(StopWindowThread(10'000, true))) StopWindowThread(INFINITE, false);
}

void D3DSoundOut::SetBufferLength(uint32_t ms) {
  CriticalSectionLock lock(m_soundLock);
  // The length is read when a buffer is made, so a change has no effect on the present buffer
  // until the format changes or the device is opened again.
  m_lengthMs = ms == 0 ? 100 : ms < 20 ? 20 : ms > 5000 ? 5000 : ms;
}

GUID D3DSoundOut::Device() {
  CriticalSectionLock lock(m_soundLock);
  return m_device;
}

DWORD D3DSoundOut::BufferSize() {
  CriticalSectionLock lock(m_soundLock);
  return m_pBuffer ? m_size : 0;
}

WAVEFORMATEX D3DSoundOut::BufferFormat() {
  CriticalSectionLock lock(m_soundLock);
  return m_format;
}

bool D3DSoundOut::IsPlaying() {
  CriticalSectionLock lock(m_soundLock);
  return m_bPlaying;
}

// Passes on the result of SetBufferFormat: S_OK for a newly made buffer, S_FALSE when the present
// one already fits. PreviewAudioIntake depends on that difference.
HRESULT D3DSoundOut::OpenDirectSound(const K_AUD_PROPS* props, DWORD level) {
  CriticalSectionLock lock(m_soundLock);
  if (!m_pDS) {
    // A device that could not be made (a machine without a card) is not
    // asked again for every frame: a close or another device tries afresh.
    if (FAILED(m_createFailure)) return m_createFailure;
    HRESULT hr = DirectSoundCreate8(m_device == GUID_NULL ? nullptr : &m_device, &m_pDS, nullptr);
    if (FAILED(hr)) {
      m_pDS = nullptr;
      m_createFailure = hr;
      return hr;
    }
    // Without the window or its level the next open starts again.
    hr = EnsureWindow();
    const HWND hwnd = m_hWnd.load();
    if (SUCCEEDED(hr) && !hwnd) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr) && IsWindow(hwnd)) hr = m_pDS->SetCooperativeLevel(hwnd, level);
    if (FAILED(hr)) {
      m_pDS->Release();
      m_pDS = nullptr;
      return hr;
    }
    m_written = 0;
    m_wraps = 0;
    m_lastPlay = 0;
    std::memset(&m_format, 0, sizeof(m_format));
  }
  return SetBufferFormat(props);
}

HRESULT D3DSoundOut::SetBufferFormat(const K_AUD_PROPS* props) {
  if (!props) return E_INVALIDARG;
  CriticalSectionLock lock(m_soundLock);
  if (!m_pDS) return CO_E_NOTINITIALIZED;
  // An invalid record leaves this zeroed. Its block size of 0 then ends the call with E_INVALIDARG
  // at the size check at the latest, when the old buffer is already gone.
  WAVEFORMATEX wanted{};
  if (IsAudioPropsValid(props, true)) {
    const K_AUD_PROPS a{props->nChannels > 2 ? 2 : props->nChannels, props->nSamplesPerSec, 16, 0};
    wanted = WaveFormatFromAudioProps(&a);
  }
  // The same format keeps the buffer, its sound and its position counters. The comparison is made
  // with the reduced format, so a 6-channel and a 2-channel source of one rate share a buffer.
  if (m_pBuffer && std::memcmp(&wanted, &m_format, sizeof(WAVEFORMATEX)) == 0) return S_FALSE;
  if (m_pBuffer) StopPlayback();
  if (m_pPrimary) {
    m_pPrimary->Release();
    m_pPrimary = nullptr;
  }
  if (m_pBuffer) {
    m_pBuffer->Release();
    m_pBuffer = nullptr;
  }
  // Clears the format tag and the channel count. With 0 channels DurationOfBytes returns 0, so no
  // duration is computed from a buffer that is gone.
  std::memset(&m_format, 0, 4);

  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  // A primary buffer is described without size or format, so those fields are filled in later, for
  // the secondary buffer. The primary one is held just long enough to set the device format.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &primary, nullptr);
  if (FAILED(hr)) return hr;
  hr = primary->SetFormat(&wanted);
  primary->Release();
  if (FAILED(hr)) return hr;

  // 64-bit: a long buffer of a high rate must not wrap.
  const int64_t bytes = int64_t(wanted.nAvgBytesPerSec) * m_lengthMs / 1000;
  // Cut down to whole sample frames, so that the ring wraps between frames. At 44,100 Hz, 16-bit
  // stereo, 25 ms are 4,410 bytes, which become 4,408.
  const int64_t size = wanted.nBlockAlign ? bytes / wanted.nBlockAlign * wanted.nBlockAlign : 0;
  if (size <= 0 || size > int64_t(DSBSIZE_MAX)) return E_INVALIDARG;
  desc.dwFlags = kFirstFlags;
  desc.dwBufferBytes = DWORD(size);
  desc.lpwfxFormat = &wanted;
  IDirectSoundBuffer* buffer = nullptr;
  hr = m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr);
  if (FAILED(hr)) {
    desc.dwFlags = kSecondFlags;
    hr = m_pDS->CreateSoundBuffer(&desc, &buffer, nullptr);
    if (FAILED(hr)) return hr;
  }
  IDirectSoundBuffer8* buffer8 = nullptr;
  hr = buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8));
  // The queried interface has its own reference, so the first one is released whether or not the
  // query succeeded.
  buffer->Release();
  if (FAILED(hr)) return hr;
  hr = ClearBuffer(buffer8);
  if (FAILED(hr)) {
    buffer8->Release();
    return hr;
  }
  // The members are set only after the last step that can fail; until then m_pBuffer stays null
  // and other calls report an uninitialized output.
  m_pBuffer = buffer8;
  m_size = DWORD(size);
  m_format = wanted;
  m_bPlaying = false;
  m_written = 0;
  m_wraps = 0;
  m_lastPlay = 0;
  return S_OK;
}

HRESULT D3DSoundOut::StartPlayback() {
  CriticalSectionLock lock(m_soundLock);
  if (!m_pBuffer) return CO_E_NOTINITIALIZED;
  if (!m_bPlaying) {
    // Playback begins at offset 0, which is where the first chunk goes while m_written is 0.
    m_pBuffer->SetCurrentPosition(0);
    const HRESULT hr = m_pBuffer->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(hr)) return hr;
    m_bPlaying = true;
  }
  return S_OK;
}

HRESULT D3DSoundOut::StopPlayback() {
  CriticalSectionLock lock(m_soundLock);
  if (!m_pBuffer) return CO_E_NOTINITIALIZED;
  if (m_bPlaying) {
    const HRESULT hr = m_pBuffer->Stop();
    if (FAILED(hr)) return hr;
    // Cleared after the stop, so that a restart does not loop old sound. The counters go back to 0
    // together with the cursor, because the stream total and the ring offset must agree.
    ClearBuffer(m_pBuffer);
    m_pBuffer->SetCurrentPosition(0);
    m_bPlaying = false;
    m_written = 0;
    m_played = 0;
    m_wraps = 0;
    m_lastPlay = 0;
  }
  return S_OK;
}

void D3DSoundOut::CloseDirectSound(bool closeWindow) {
  CriticalSectionLock lock(m_soundLock);
  if (m_pBuffer) StopPlayback();
  if (m_pBuffer) m_pBuffer->Release();
  if (m_pPrimary) m_pPrimary->Release();
  if (m_pDS) m_pDS->Release();
  m_pBuffer = nullptr;
  m_pPrimary = nullptr;
  m_pDS = nullptr;
  m_bPlaying = false;
  m_createFailure = S_OK;
  std::memset(&m_format, 0, 4);
  // Posted, not sent, so this thread does not wait for the window thread while it holds
  // m_soundLock.
  if (closeWindow)
    if (const HWND hwnd = m_hWnd.load()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

int64_t D3DSoundOut::GetPlayPosition(DWORD* playCursor, DWORD* writeCursor) {
  CriticalSectionLock lock(m_soundLock);
  if (!m_pBuffer || m_size == 0) return int64_t(E_UNEXPECTED);
  DWORD play = 0, write = 0;
  const HRESULT hr = m_pBuffer->GetCurrentPosition(&play, &write);
  if (FAILED(hr)) return int64_t(hr);
  if (play == write) write = DWORD((uint64_t(play) + 2048) % m_size);
  // A cursor behind the last one seen means one more loop. With a 23,040-byte buffer, going from
  // 20,000 to 1,000 gives one wrap and a total of 24,040. Two calls more than a loop apart count a
  // single wrap at most, so the position has to be asked for more often than that.
  if (play < m_lastPlay) ++m_wraps;
  m_lastPlay = play;
  // The write cursor is returned unwrapped, at or beyond the play cursor, and may exceed the
  // buffer size: play 22,000 and write 1,000 in 23,040 bytes give 24,040, so their difference is
  // 2,040.
  if (write < play) write += m_size;
  if (playCursor) *playCursor = play;
  if (writeCursor) *writeCursor = write;
  return m_wraps * int64_t(m_size) + play;
}

// Takes no lock; the callers hold m_soundLock. At 48,000 Hz, 16-bit stereo, 23,040 bytes are
// 1,200,000 units, or 120 ms.
int64_t D3DSoundOut::DurationOfBytes(int64_t bytes) const {
  const int64_t perSecond = int64_t(m_format.nSamplesPerSec) * ((m_format.wBitsPerSample + 7) / 8) * m_format.nChannels;
  if (perSecond <= 0) return 0;
  return RoundHalfAway(double(bytes) * 10000000.0 / double(perSecond));
}

int64_t D3DSoundOut::BufferDuration(const K_AUD_PROPS* props) {
  CriticalSectionLock lock(m_soundLock);
  // Without a record this is the buffer's real length; with one, it is the time the same number of
  // bytes would last in that format.
  if (!props) return DurationOfBytes(m_size);
  if (!IsAudioPropsValid(props, true)) return 0;
  // In double: the three 32-bit factors of a record may exceed 64 bits together.
  const double perSecond =
      double(props->nSamplesPerSec) * StorageBytesPerSample(props->nBitsPerSample, false) * double(props->nChannels);
  return perSecond > 0 ? RoundHalfAway(double(m_size) * 10000000.0 / perSecond) : 0;
}

// Writes one chunk, which must fit into the buffer as a whole; null data writes silence.
HRESULT D3DSoundOut::WriteDirectSoundAudio(const BYTE* data, DWORD n, bool start, bool wait,
                                           XMLParse::CoXMLNode* stat) {
  CriticalSectionLock lock(m_soundLock);
  if (!m_pBuffer) return CO_E_NOTINITIALIZED;
  if (n == 0) return S_FALSE;
  if (n > m_size) return E_INVALIDARG;
  const uint64_t S = m_size;
  // With wait there are up to ten checks with at most 10 ms asked for between them. Without it
  // there is one check and a 1 ms pause before the chunk is dropped.
  int tries = wait ? 10 : 1;
  bool room = false;
  int64_t total = 0;
  while (tries-- > 0) {
    DWORD P = 0, W = 0;
    total = GetPlayPosition(&P, &W);
    if (total < 0) return HRESULT(total);
    // Where the device stands in the stream: the play cursor's total and the
    // write cursor at or after it. Bytes before the write cursor are played
    // or being played; a writer there has fallen behind, whether or not its
    // chunk would meet the cursors in the ring, and writing there would be
    // heard a loop late, out of order. It skips to the write cursor.
    const int64_t writeCursor = total + int64_t(W - P);
    // Nothing written yet: the chunk goes to the start of the ring, whatever the cursors say.
    if (m_written == 0 || P == W) {
      room = true;
      break;
    }
    if (m_written < writeCursor) {
      const int64_t gap = writeCursor - m_written;
      m_written = writeCursor;
      if (stat) XMLParse::PropsStepDouble(stat, u"audio_dup", double(DurationOfBytes(gap)) / 10000000.0);
      room = true;
      break;
    }
    // The bytes written but not yet played are m_written - total, and the rest of the ring is
    // free. With S 23,040, total 100,000, m_written 122,000 and n 1,920 the result is -880: at
    // 192,000 bytes a second that is 45,833 units of playing, plus the 1 ms margin.
    const int64_t freeBytes = int64_t(S) + total - m_written - int64_t(n);
    if (freeBytes >= 0) {
      room = true;
      break;
    }
    int64_t waitUnits = DurationOfBytes(-freeBytes) + 10000;
    const int64_t cap = wait ? 100000 : 10000;
    if (waitUnits > cap) waitUnits = cap;
    if (m_hWaitTimer) {
      const LONGLONG due = -waitUnits;
      SetWaitableTimer(m_hWaitTimer, &due, 0, nullptr, nullptr, FALSE);
      WaitForSingleObject(m_hWaitTimer, 1000);
    }
    // A stopped buffer does not advance, so waiting longer would free nothing.
    if (!m_bPlaying) break;
  }
  m_played = total;
  if (!room) {
    // Written anyway it would overwrite audio not yet played.
    if (stat) XMLParse::PropsStepDouble(stat, u"audio_drop", double(DurationOfBytes(n)) / 10000000.0);
    return HRESULT_FROM_WIN32(kErrorBufferOverflow);
  }
  if (stat) {
    XMLParse::PropsSetDouble(stat, u"audio_played", double(DurationOfBytes(m_played)) / 10000000.0);
    XMLParse::PropsStepDouble(stat, u"audio_received", double(DurationOfBytes(n)) / 10000000.0);
  }
  const DWORD pos = DWORD(uint64_t(m_written) % S);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A chunk that crosses the end of the ring comes back in two pieces: 1,920 bytes at offset
  // 22,080 of 23,040 are 960 at the end and 960 at the start. Otherwise p2 is null.
  HRESULT hr = m_pBuffer->Lock(pos, n, &p1, &n1, &p2, &n2, 0);
  if (FAILED(hr)) return hr;
  m_written += n;
  if (data) {
    std::memcpy(p1, data, n1);
    if (p2) std::memcpy(p2, data + n1, n2);
  } else {
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
  }
  m_pBuffer->Unlock(p1, n1, p2, n2);
  // Playback starts after the copy, so the device finds the chunk in place. The pump passes false
  // and leaves a stopped buffer stopped.
  if (start) return StartPlayback();
  return S_OK;
}

HRESULT D3DSoundOut::SelectDevice(const OLECHAR* rendererName) {
  // Looked up before the lock is taken, so the device enumeration does not hold up a writer.
  const GUID wanted = FindAudioRendererGuid(rendererName);
  CriticalSectionLock lock(m_soundLock);
  if (wanted == m_device) return S_FALSE;
  const GUID old = m_device;
  m_device = wanted;
  m_createFailure = S_OK;
  if (m_pDS) {
    // Read before the close, which clears the channel count in m_format. If the new device fails,
    // the old one is opened again with the same record, and the caller gets the new device's
    // failure.
    const K_AUD_PROPS props = AudioPropsFromWaveFormat(&m_format);
    CloseDirectSound(false);
    const HRESULT hr = OpenDirectSound(&props, DSSCL_PRIORITY);
    if (FAILED(hr)) {
      m_device = old;
      CloseDirectSound(false);
      OpenDirectSound(&props, DSSCL_PRIORITY);
      return hr;
    }
  }
  return S_OK;
}

// ---- D3DSound_Preview ----

HRESULT D3DSound_Preview::Create(D3DSound_Preview** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* p = new (std::nothrow) D3DSound_Preview;
  if (!p) return E_OUTOFMEMORY;
  p->AddRef();
  *out = p;
  return S_OK;
}

D3DSound_Preview::D3DSound_Preview() {
  // Replaces the base's 250 ms; this makes room for twelve 10 ms chunks.
  m_lengthMs = 120;
  m_hPumpTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
}

D3DSound_Preview::~D3DSound_Preview() {
  // The pump waits on m_hPumpTimer and uses the buffer, so it has to end before either goes away.
  StopThread(&m_pump, INFINITE, false, false);
  // The window thread calls this object's virtual operations: it ends
  // before the object starts to change into its base.
  if (FAILED(StopWindowThread(10'000, true))) StopWindowThread(INFINITE, false);
  if (m_hPumpTimer) CloseHandle(m_hPumpTimer);
  m_hPumpTimer = nullptr;
}

void D3DSound_Preview::SetEnabled(bool enabled) {
  // The flag goes first, so that later intakes turn back at once. The pump is then stopped without
  // m_soundLock held: its round takes that lock, and waiting for it with the lock held could hang.
  m_bEnabled.store(enabled);
  if (!enabled) {
    CloseDirectSound(true);
    StopThread(&m_pump, INFINITE, false, false);
  }
}

// Stores the gain only; it is heard after the next ApplyVolume.
HRESULT D3DSound_Preview::SetGain(int32_t channel, double db) {
  if (std::isnan(db)) return E_INVALIDARG;
  CriticalSectionLock lock(m_soundLock);
  if (channel < 0 || channel >= kSoundGainCount) {
    for (double& g : m_gains) g = db;
  } else {
    m_gains[channel] = db;
  }
  return S_OK;
}

double D3DSound_Preview::Gain(int32_t channel) {
  CriticalSectionLock lock(m_soundLock);
  return channel >= 0 && channel < kSoundGainCount ? m_gains[channel] : -1.0;
}

// Turns the first two gains into one volume and a pan, both in hundredths of a decibel: the louder
// channel sets the volume and the difference turns the other down. Gains of -6 and 0 dB give
// volume 0 and pan +600, which lowers the left channel by 6 dB.
void D3DSound_Preview::ApplyVolume() {
  CriticalSectionLock lock(m_soundLock);
  if (!m_pBuffer) return;
  const double g0 = m_gains[0], g1 = m_gains[1];
  // The buffer takes -10,000..0: a gain above 0 dB plays at full level.
  const LONG volume = Limit(RoundHalfAway(100.0 * (g0 > g1 ? g0 : g1)), DSBVOLUME_MIN, DSBVOLUME_MAX);
  const LONG pan = Limit(RoundHalfAway(100.0 * (g1 - g0)), DSBPAN_LEFT, DSBPAN_RIGHT);
  // A buffer made without pan control refuses the pan, unnoticed.
  m_pBuffer->SetPan(pan);
  m_pBuffer->SetVolume(volume);
}

void D3DSound_Preview::DisarmPump() {
  // Setting the timer anew also takes it out of the signaled state, which cancelling it would not
  // do.
  if (m_hPumpTimer) SetWaitableTimer(m_hPumpTimer, &kNever, 0, nullptr, nullptr, FALSE);
}

HRESULT D3DSound_Preview::PreviewAudioIntake(const K_AUD_PROPS* props, const void* data, int64_t bytes,
                                             XMLParse::CoXMLNode* stat) {
  if (!m_bEnabled.load()) return S_FALSE;
  if (!props || bytes < 0) return E_INVALIDARG;
  HRESULT hr = OpenDirectSound(props, DSSCL_PRIORITY);
  if (FAILED(hr)) return hr;
  if (WorkerThreadState(&m_pump) != 1) {
    const HRESULT started = StartWorkerThread(&m_pump, this, &D3DSound_Preview::PumpThreadProc, 0);
    if (FAILED(started)) return started;
  }
  // A newly made buffer knows nothing of the stored gains; with S_FALSE the old buffer still has
  // them.
  if (hr == S_OK) ApplyVolume();

  // Held until the timer is armed, so that the pump cannot put silence between the chunks of a
  // frame.
  CriticalSectionLock lock(m_soundLock);
  const K_AUD_PROPS buffer = AudioPropsFromWaveFormat(&m_format);
  const BYTE* out = static_cast<const BYTE*>(data);
  int64_t n = bytes;
  if (!data || props->nChannels != buffer.nChannels || props->nBitsPerSample != buffer.nBitsPerSample ||
      props->nSamplesPerSec != buffer.nSamplesPerSec) {
    // Another format or a paused frame (silence of the same length).
    if (m_line.Format().nChannels != buffer.nChannels || m_line.Format().nBitsPerSample != buffer.nBitsPerSample ||
        m_line.Format().nSamplesPerSec != buffer.nSamplesPerSec) {
      hr = m_line.ChangeFormat(&buffer);
      if (FAILED(hr)) return hr;
    }
    hr = m_line.PutAudio(props, data, bytes, false, true);
    if (FAILED(hr)) return hr;
    void* block = nullptr;
    const int32_t got = m_line.ReadAudioAlloc(nullptr, &block, -1, 0, 0, false);
    // A result of -1 is turned into E_FAIL; other negative results are passed on as HRESULTs.
    if (got < 0) return got == -1 ? E_FAIL : HRESULT(got);
    m_line.RemoveSamples(got);
    out = static_cast<const BYTE*>(block);
    n = AudioBytesFromSamples(&buffer, got);
  }
  // Writing may block for longer than the remaining delay. Without this the timer could expire
  // meanwhile, and a round of silence would follow the frame at once.
  DisarmPump();
  // 10 ms, for example 1,920 bytes at 48,000 Hz, 16-bit stereo. The buffer lasts at least 20 ms,
  // so a chunk fits.
  const int64_t chunk = AudioBytesFromTime(&buffer, 100000);
  if (chunk <= 0) return E_UNEXPECTED;
  for (int64_t done = 0; done < n;) {
    const int64_t k = n - done < chunk ? n - done : chunk;
    hr = WriteDirectSoundAudio(out + done, DWORD(k), true, m_bBlocking.load(), stat);
    if (FAILED(hr)) return hr;
    done += k;
  }
  if (m_hPumpTimer) {
    const int64_t delay = m_silenceDelay.load();
    const LONGLONG due = -(delay < 0 ? DurationOfBytes(m_size) : delay);
    SetWaitableTimer(m_hPumpTimer, &due, 0, nullptr, nullptr, FALSE);
  }
  return S_OK;
}

DWORD D3DSound_Preview::PumpThreadProc(void* self) {
  static_cast<D3DSound_Preview*>(self)->AudioPumpLoop();
  return 0;
}

void D3DSound_Preview::AudioPumpLoop() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  while (m_pump.m_bRun.load()) {
    const HANDLE handles[2] = {m_pump.m_hWake, m_hPumpTimer};
    const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (!m_pump.m_bRun.load()) break;
    // The wake handle serves to have m_bRun looked at again; a round of silence is due on the
    // timer alone.
    if (r != WAIT_OBJECT_0 + 1) continue;
    bool failed = false;
    {
      CriticalSectionLock lock(m_soundLock);
      const K_AUD_PROPS buffer = AudioPropsFromWaveFormat(&m_format);
      const int64_t chunk = AudioBytesFromTime(&buffer, 100000);
      // One buffer length of silence replaces everything the loop could repeat. The writes wait
      // for room, so sound still queued is played first.
      for (int64_t done = 0; chunk > 0 && done < int64_t(m_size);) {
        const int64_t k = int64_t(m_size) - done < chunk ? int64_t(m_size) - done : chunk;
        const HRESULT hr = WriteDirectSoundAudio(nullptr, DWORD(k), false, true, nullptr);
        // A write without room was dropped: the buffer is as full as it gets.
        if (hr == HRESULT_FROM_WIN32(kErrorBufferOverflow)) break;
        if (FAILED(hr)) {
          failed = true;
          break;
        }
        done += k;
      }
      // The timer is a manual-reset one and would stay signaled, making the next wait return at
      // once. Done under the lock, this cannot undo a delay that an intake has just armed.
      DisarmPump();
    }
    // Any other failure ends the thread; PreviewAudioIntake checks the thread's state with each
    // frame and can start it again.
    if (failed) break;
  }
  CoUninitialize();
}
