/*
 * Plays DirectSound buffers through shared WASAPI streams. DirectSoundCreate8 resolves a GUID to a
 * render endpoint and wraps it in a DirectSound, whose CreateSoundBuffer makes the SoundBuffer
 * objects. Samples go from the caller into Lock's staging copies, by Unlock into the ring, and by
 * FeedOnce, with gains applied, into the stream. While a buffer plays, its own thread repeats
 * FeedOnce and shares the buffer's state with callers under m_m. Results and injected faults live
 * in one process-wide TestState; its mutex may be taken while m_m is held, never the other way
 * round.
 */
#include "device_stand_ins/audio/direct_sound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/audio/direct_sound_testing.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "platform/com/task_memory.h"

namespace {

// What the feeder keeps queued in the endpoint: less than the 10 ms chunks
// writers put in one after the other, so the next chunk always starts past
// the write cursor.
constexpr int kQueuedMs = 8;
// The feeder wakes about four times in the 8 ms its queue lasts, so a single late wake does not
// run the endpoint dry.
constexpr auto kFeedInterval = std::chrono::milliseconds(2);

// The calls of one name: how many since the reset, and the last ones with
// their place in the order of all calls.
struct CallsOfName {
  // Goes on rising when old entries of last are dropped.
  uint64_t count = 0;
  std::deque<std::pair<uint64_t, direct_sound_testing::Call>> last;
};

// m guards the faults, the calls and the sequence. The playing count is atomic because feeder
// threads change it without taking m.
struct TestState {
  std::mutex m;
  direct_sound_testing::Faults faults;
  // By name, so the rare calls (creations, formats) stay readable while the
  // writes of a long run come and go.
  std::map<std::string, CallsOfName> calls;
  // Numbers the calls across names, so that Calls() can merge the per-name lists. Reset leaves it
  // running, as only the relative order matters.
  uint64_t sequence = 0;
  std::atomic<int> playing{0};
};

TestState& State() {
  static TestState* s = new TestState;  // feeders may still run at exit
  return *s;
}

// Notes a finished call and hands hr back unchanged, so a method can end with "return
// Record(...)". The mutex is not recursive: the caller must not hold it.
HRESULT Record(const char* name, std::vector<int64_t> args, HRESULT hr) {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  CallsOfName& of = s.calls[name];
  ++of.count;
  // The number is taken when the call is recorded, so overlapping calls are ordered by when they
  // finished, not by when they began.
  of.last.emplace_back(s.sequence++, direct_sound_testing::Call{name, std::move(args), hr});
  if (of.last.size() > direct_sound_testing::kCallsKept) of.last.pop_front();
  return hr;
}

// Returns a copy, so the caller reads it without the lock; a later SetFaults shows only in the
// next copy.
direct_sound_testing::Faults CurrentFaults() {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  return s.faults;
}

// Testing and counting down under one lock makes n injected failures hit n Lock calls even when
// several threads lock buffers. The error is written only when the result is true.
bool TakeLockFailure(HRESULT* error) {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  if (s.faults.lockFailures <= 0) return false;
  --s.faults.lockFailures;
  *error = s.faults.lockError;
  return true;
}

// A PCM record the buffers can play: 1 to 8 channels of 8, 16, 24 or 32
// bits, its block and byte rate consistent.
bool IsPlayablePcm(const WAVEFORMATEX* f) {
  if (!f) return false;
  bool pcm = f->wFormatTag == WAVE_FORMAT_PCM;
  // The sub-format lies in the 22 bytes that follow the plain header, so cbSize has to vouch for
  // them before the cast is read.
  if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE && f->cbSize >= 22)
    pcm = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f)->SubFormat == KSDATAFORMAT_SUBTYPE_PCM;
  const int bits = f->wBitsPerSample;
  // For example 2 channels of 16 bits at 48000 Hz need a block of 4 bytes and 192000 bytes per
  // second. The feeder relies on the block size being right when it turns frames into bytes.
  return pcm && f->nChannels >= 1 && f->nChannels <= 8 && (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
         f->nSamplesPerSec >= 100 && f->nSamplesPerSec <= 384000 && f->nBlockAlign == f->nChannels * bits / 8 &&
         f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

// On success the caller owns one reference to the endpoint. A GUID is a hash and cannot be turned
// back into an identifier, so the active endpoints' identifiers are hashed in turn and compared.
HRESULT FindEndpoint(const GUID* device, IMMDevice** out) {
  *out = nullptr;
  RegisterAudioEndpointClass();
  IMMDeviceEnumerator* e = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&e));
  if (FAILED(hr)) return hr;
  if (!device || *device == GUID_NULL) {
    hr = e->GetDefaultAudioEndpoint(eRender, eMultimedia, out);
    e->Release();
    // A failed default lookup is reported as a missing driver whatever its cause; a failure to
    // list the endpoints, further down, is passed on as it is.
    return FAILED(hr) ? DSERR_NODRIVER : S_OK;
  }
  IMMDeviceCollection* list = nullptr;
  hr = e->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &list);
  e->Release();
  if (FAILED(hr)) return hr;
  UINT n = 0;
  list->GetCount(&n);
  for (UINT i = 0; i < n && !*out; ++i) {
    IMMDevice* d = nullptr;
    if (FAILED(list->Item(i, &d))) continue;
    LPWSTR id = nullptr;
    if (SUCCEEDED(d->GetId(&id)) && DirectSoundGuidFromEndpointId(id) == *device) {
      *out = d;
      // The reference now belongs to the caller; clearing d keeps the Release below from dropping
      // it.
      d = nullptr;
    }
    CoTaskMemFree(id);
    if (d) d->Release();
  }
  list->Release();
  return *out ? S_OK : DSERR_NODRIVER;
}

// Scales one sample of the buffer's format in place (saturating).
void ScaleSample(BYTE* p, int bits, double g) {
  switch (bits) {
    case 8:
      // 8-bit PCM is unsigned with silence at 128, so the gain works on the distance from 128: 228
      // at gain 0.5 becomes 50 + 128 = 178.
      p[0] = BYTE(std::clamp(std::lround((int(p[0]) - 128) * g), -128L, 127L) + 128);
      break;
    case 16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      v = int16_t(std::clamp(std::lround(v * g), -32768L, 32767L));
      std::memcpy(p, &v, 2);
      break;
    }
    case 24: {
      // The three bytes go to the top of the word and are shifted back down, which carries the
      // sign along: FF FF FF becomes 0xFFFFFF00 and then -1.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      v = int32_t(std::clamp(std::lround(v * g), -8388608L, 8388607L));
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
      p[2] = BYTE(v >> 16);
      break;
    }
    case 32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      // Clamped as a double, which holds every 32-bit value exactly. The cast drops the fraction,
      // where the narrower depths round.
      v = int32_t(std::clamp(double(v) * g, -2147483648.0, 2147483647.0));
      std::memcpy(p, &v, 4);
      break;
    }
  }
}

// One class serves both kinds of buffer. A primary one has no endpoint and no ring and only keeps
// its settings; a secondary one owns a ring, and a stream and a thread while it plays. Of the
// private helpers, PlayImpl, StopFeeding and FeedLoop take m_m themselves; the others expect the
// caller to hold it.
class SoundBuffer : public ComHeapObject<SoundBuffer, IDirectSoundBuffer8> {
 public:
  // The primary buffer has no IDirectSoundBuffer8.
  bool HasBuffer8() const { return !m_primary; }
  using Interfaces = InterfaceMap<InterfaceAs<IDirectSoundBuffer8, IID_IDirectSoundBuffer>,
                                  InterfaceIf<IDirectSoundBuffer8, &SoundBuffer::HasBuffer8>>;

  // Primary buffer.
  explicit SoundBuffer(DWORD flags, bool priority) : m_primary(true), m_flags(flags), m_priority(priority) {}
  // Secondary buffer on an endpoint.
  SoundBuffer(IMMDevice* endpoint, DWORD flags, DWORD bytes, const WAVEFORMATEX& format)
      : m_primary(false), m_flags(flags), m_endpoint(endpoint), m_format(format), m_ring(bytes, 0) {
    // The buffer holds its own reference because it may outlive the DirectSound that made it.
    m_endpoint->AddRef();
  }
  // The feeder thread uses this object, so it has to be joined before any member goes away.
  ~SoundBuffer() override {
    StopFeeding();
    if (m_endpoint) m_endpoint->Release();
  }

  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    std::lock_guard<std::mutex> g(m_m);
    if (m_primary) return DSERR_INVALIDCALL;
    if (HRESULT hr = LostCheck(); FAILED(hr)) return hr;
    // Read into locals, so a failure leaves the caller's values untouched; either pointer may be
    // null.
    DWORD p = 0, w = 0;
    const HRESULT hr = Cursors(&p, &w);
    if (FAILED(hr)) return hr;
    if (play) *play = p;
    if (write) *write = w;
    return S_OK;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
               DWORD flags) override {
    std::lock_guard<std::mutex> g(m_m);
    HRESULT hr = LockImpl(offset, bytes, part1, bytes1, part2, bytes2, flags);
    // The arguments are recorded as passed: with DSBLOCK_ENTIREBUFFER the byte count shown is the
    // caller's, not the ring's size.
    return Record("Lock", {offset, bytes, flags}, hr);
  }

  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    HRESULT hr = PlayImpl(flags);
    return Record("Play", {flags}, hr);
  }

  // Moves the place the feeder reads from next. Frames already handed to the endpoint, up to about
  // 8 ms, are not taken back.
  HRESULT SetCurrentPosition(DWORD position) override {
    std::lock_guard<std::mutex> g(m_m);
    HRESULT hr = S_OK;
    if (m_primary)
      hr = DSERR_INVALIDCALL;
    else if (position >= m_ring.size())
      hr = DSERR_INVALIDPARAM;
    else
      m_feedPos = position;
    return Record("SetCurrentPosition", {position}, hr);
  }

  // The format of a primary buffer is checked and kept but changes no sound, since a primary
  // buffer opens no stream. The kind of buffer and the priority are checked before the format
  // itself.
  HRESULT SetFormat(const WAVEFORMATEX* format) override {
    std::lock_guard<std::mutex> g(m_m);
    HRESULT hr = S_OK;
    if (!m_primary)
      hr = DSERR_INVALIDCALL;
    else if (!m_priority)
      hr = DSERR_PRIOLEVELNEEDED;
    else if (!IsPlayablePcm(format))
      hr = format ? DSERR_BADFORMAT : DSERR_INVALIDPARAM;
    else
      m_format = *format;
    const WAVEFORMATEX f = format ? *format : WAVEFORMATEX{};
    return Record("SetFormat", {f.nChannels, f.nSamplesPerSec, f.wBitsPerSample}, hr);
  }

  // Takes effect with the next batch the feeder queues; what is already queued keeps its old
  // level.
  HRESULT SetVolume(LONG volume) override {
    std::lock_guard<std::mutex> g(m_m);
    HRESULT hr = S_OK;
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
      hr = DSERR_CONTROLUNAVAIL;
    else if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
      hr = DSERR_INVALIDPARAM;
    else
      m_volume = volume;
    return Record("SetVolume", {volume}, hr);
  }

  HRESULT SetPan(LONG pan) override {
    std::lock_guard<std::mutex> g(m_m);
    HRESULT hr = S_OK;
    if (!(m_flags & DSBCAPS_CTRLPAN))
      hr = DSERR_CONTROLUNAVAIL;
    else if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
      hr = DSERR_INVALIDPARAM;
    else
      m_pan = pan;
    return Record("SetPan", {pan}, hr);
  }

  // Works in two steps: the playing flag is cleared and the stream closed under m_m, then the
  // thread is joined without it. The feeder needs m_m to see the flag, so joining under the lock
  // would deadlock.
  HRESULT Stop() override {
    if (m_primary) return Record("Stop", {}, S_OK);
    HRESULT hr = S_OK;
    {
      std::lock_guard<std::mutex> g(m_m);
      if (m_playing) {
        // The cursor stays where the endpoint had played up to.
        DWORD p = 0, w = 0;
        // Goes back to what was queued but not heard, so the next Play repeats nothing and skips
        // nothing. With the feeder at byte 4000 and 100 frames of 4 bytes still queued, the
        // position becomes 3600.
        if (SUCCEEDED(Cursors(&p, &w))) m_feedPos = p;
        m_playing = false;
        CloseStream();
      }
    }
    // Called even when nothing was playing, because a feeder that ended on a loss still has to be
    // joined.
    StopFeeding();
    return Record("Stop", {}, hr);
  }

  // Copies the staged bytes into the ring. The byte counts may be smaller than what was locked;
  // then only that much of each part is taken in.
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override {
    std::lock_guard<std::mutex> g(m_m);
    HRESULT hr = S_OK;
    // The pointers must be those Lock gave out, and a null second part goes only with a count of
    // 0. A refused call leaves the lock in place, so the caller can unlock again with the right
    // values.
    if (!m_locked || part1 != m_stage1.data() || (part2 && part2 != m_stage2.data()) || bytes1 > m_stage1.size() ||
        bytes2 > (part2 ? m_stage2.size() : 0)) {
      hr = DSERR_INVALIDPARAM;
    } else {
      const size_t size = m_ring.size();
      std::memcpy(m_ring.data() + m_lockOffset, m_stage1.data(), bytes1);
      // The second part is placed by the locked length of the first, not by bytes1, so a short
      // first part does not shift it. For a ring of 1000 bytes locked at 900, (900 + 100) % 1000 =
      // 0.
      if (bytes2) std::memcpy(m_ring.data() + (m_lockOffset + m_stage1.size()) % size, m_stage2.data(), bytes2);
      m_locked = false;
    }
    return Record("Unlock", {bytes1, bytes2}, hr);
  }

 private:
  // m_lost is never cleared, so a buffer that lost its device stays lost. The injected loss lasts
  // only as long as the fault is set.
  HRESULT LostCheck() {
    if (m_lost || CurrentFaults().deviceLost) return DSERR_BUFFERLOST;
    return S_OK;
  }

  // The write cursor is the feeder's position and the play cursor lies behind it by what is still
  // queued. Adding the size first keeps the unsigned difference from wrapping: position 100, 300
  // queued, size 1000 gives 800.
  HRESULT Cursors(DWORD* play, DWORD* write) {
    const size_t size = m_ring.size();
    size_t queued = 0;
    if (m_playing && m_client) {
      UINT32 padding = 0;
      const HRESULT hr = m_client->GetCurrentPadding(&padding);
      if (hr == AUDCLNT_E_DEVICE_INVALIDATED) {
        m_lost = true;
        return DSERR_BUFFERLOST;
      }
      // A ring can be smaller than the queue, hence the modulo. A padding call that fails for
      // another reason than a loss counts as nothing queued.
      if (SUCCEEDED(hr)) queued = size_t(padding) * m_format.nBlockAlign % size;
    }
    *write = DWORD(m_feedPos);
    *play = DWORD((m_feedPos + size - queued) % size);
    return S_OK;
  }

  // Clears the outputs before any other check, so a failed call leaves null pointers and zero
  // counts behind.
  HRESULT LockImpl(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2, DWORD flags) {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2) *part2 = nullptr;
    if (bytes2) *bytes2 = 0;
    if (m_primary) return DSERR_INVALIDCALL;
    if (HRESULT hr = LostCheck(); FAILED(hr)) return hr;
    // Comes before the range checks, so a Lock with bad arguments also uses up one injected
    // failure.
    if (HRESULT hr; TakeLockFailure(&hr)) return hr;
    const size_t size = m_ring.size();
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = DWORD(size);
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    if (m_locked) return DSERR_INVALIDCALL;
    // A range past the end is split in two: 300 bytes at offset 900 of a 1000-byte ring give 100
    // there and 200 from the start.
    const size_t first = std::min<size_t>(bytes, size - offset);
    const size_t second = bytes - first;
    // Refused before any state changes, so a caller who passed no second part is not left with a
    // half-described lock.
    if (second && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
    // The caller writes into copies, taken in again by Unlock: the feeder
    // never reads memory the caller is writing.
    m_stage1.assign(m_ring.begin() + ptrdiff_t(offset), m_ring.begin() + ptrdiff_t(offset + first));
    m_stage2.assign(m_ring.begin(), m_ring.begin() + ptrdiff_t(second));
    m_lockOffset = offset;
    m_locked = true;
    *part1 = m_stage1.data();
    *bytes1 = DWORD(first);
    if (second) {
      *part2 = m_stage2.data();
      *bytes2 = DWORD(second);
    }
    return S_OK;
  }

  // Starting a buffer that already plays succeeds and changes nothing. Otherwise the stream is
  // opened, filled once on the calling thread, and then handed to a new feeder.
  HRESULT PlayImpl(DWORD flags) {
    std::lock_guard<std::mutex> g(m_m);
    if (m_primary) return S_OK;
    if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    if (HRESULT hr = LostCheck(); FAILED(hr)) return hr;
    if (m_playing) return S_OK;
    HRESULT hr = OpenStream();
    if (FAILED(hr)) return hr == AUDCLNT_E_DEVICE_INVALIDATED ? DSERR_BUFFERLOST : hr;
    m_playing = true;
    // The first batch is queued before Play returns: a playing buffer's
    // write cursor is past its play cursor from the start.
    if (!FeedOnce()) {
      m_playing = false;
      CloseStream();
      return DSERR_BUFFERLOST;
    }
    if (m_feeder.joinable()) m_feeder.join();  // ended on an earlier loss
    // The new thread waits for m_m, which is held here until Play is done.
    m_feeder = std::thread([this] { FeedLoop(); });
    return S_OK;
  }

  // The members are set only once every step has succeeded; on a failure the interfaces obtained
  // so far are released and the buffer stays without a stream.
  HRESULT OpenStream() {
    IAudioClient* client = nullptr;
    HRESULT hr = m_endpoint->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client));
    if (FAILED(hr)) return hr;
    // The length asked for below is 2 * 8 * 10000 = 160000 units of 100 ns: 16 ms, twice what the
    // feeder keeps queued.
    WAVEFORMATEX f = m_format;
    // Nothing follows this local copy in memory, so no extra bytes may be announced.
    f.cbSize = 0;
    // Any PCM format is accepted: the stream converts to the endpoint's own.
    hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM, 2 * kQueuedMs * 10000, 0, &f,
                            nullptr);
    IAudioRenderClient* render = nullptr;
    if (SUCCEEDED(hr)) hr = client->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&render));
    UINT32 frames = 0;
    if (SUCCEEDED(hr)) hr = client->GetBufferSize(&frames);
    if (FAILED(hr)) {
      if (render) render->Release();
      client->Release();
      return hr;
    }
    m_client = client;
    m_render = render;
    m_streamFrames = frames;
    m_started = false;
    return S_OK;
  }

  // Clears the pointers as well, so a second call does nothing and Cursors sees that there is no
  // stream.
  void CloseStream() {
    if (m_client) m_client->Stop();
    if (m_render) m_render->Release();
    if (m_client) m_client->Release();
    m_render = nullptr;
    m_client = nullptr;
  }

  void StopFeeding() {
    // Keeps two callers from joining the same std::thread at once, which is undefined.
    std::lock_guard<std::mutex> j(m_joinLock);
    {
      std::lock_guard<std::mutex> g(m_m);
      if (m_playing) {
        m_playing = false;
        CloseStream();
      }
    }
    if (m_feeder.joinable() && m_feeder.get_id() != std::this_thread::get_id()) m_feeder.join();
  }

  void FeedLoop() {
    TestState& s = State();
    // Counted by the thread itself, so PlayingBuffers may lag a moment behind Play. After Stop has
    // joined the thread, the count is already down.
    ++s.playing;
    for (;;) {
      {
        std::lock_guard<std::mutex> g(m_m);
        if (!m_playing || !m_client) break;
        if (!FeedOnce()) break;
      }
      // Sleeps outside the lock, so callers get at the buffer between two batches.
      std::this_thread::sleep_for(kFeedInterval);
    }
    --s.playing;
  }

  // Tops the endpoint's queue up to about 10 ms; false when it was lost.
  bool FeedOnce() {
    // An injected loss queues nothing but keeps the feeder alive, so the sound goes on once the
    // fault is taken back.
    if (CurrentFaults().deviceLost) return true;
    UINT32 padding = 0;
    HRESULT hr = m_client->GetCurrentPadding(&padding);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lose();
    // Other failures are treated as passing: the next wake tries again.
    if (FAILED(hr)) return true;
    // At 48000 Hz this is 48000 * 8 / 1000 = 384 frames. At 100 Hz the division gives 0, so at
    // least one frame is asked for, and never more than the stream holds.
    const UINT32 target =
        std::min<UINT32>(m_streamFrames, std::max<UINT32>(1, m_format.nSamplesPerSec * kQueuedMs / 1000));
    if (padding >= target) return true;
    const UINT32 n = target - padding;
    BYTE* data = nullptr;
    hr = m_render->GetBuffer(n, &data);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lose();
    if (FAILED(hr) || !data) return true;
    const size_t size = m_ring.size();
    const size_t bytes = size_t(n) * m_format.nBlockAlign;
    // Copies in runs up to the ring's end. With 1000 bytes and the position at 900, a batch of 300
    // takes 100, then 200, and ends at 200; a ring shorter than the batch goes round several
    // times.
    for (size_t done = 0; done < bytes;) {
      const size_t k = std::min(bytes - done, size - m_feedPos);
      std::memcpy(data + done, m_ring.data() + m_feedPos, k);
      done += k;
      m_feedPos = (m_feedPos + k) % size;
    }
    // The gains go onto the endpoint's copy and never onto the ring, or they would add up each
    // time the loop comes round.
    ApplyGains(data, n);
    hr = m_render->ReleaseBuffer(n, 0);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lose();
    // The stream is started only after its first data is in, so it does not begin on an empty
    // queue.
    if (!m_started) {
      hr = m_client->Start();
      if (hr == AUDCLNT_E_DEVICE_INVALIDATED) return Lose();
      m_started = SUCCEEDED(hr);
    }
    return true;
  }

  // Returns false so FeedOnce can pass it straight on. When the feeder meets the loss, the stream
  // stays open until Stop or the destructor closes it.
  bool Lose() {
    m_lost = true;
    return false;
  }

  void ApplyGains(BYTE* data, UINT32 frames) {
    // At full level the samples pass through bit for bit. Pan has no effect on a mono buffer.
    if (m_volume == 0 && (m_pan == 0 || m_format.nChannels < 2)) return;
    // Volume is in hundredths of a decibel: -600 gives 10^-0.3, about 0.5. The lowest volume,
    // -10000, gives 0.00001 and not zero.
    const double g = std::pow(10.0, m_volume / 2000.0);
    double left = g, right = g;
    if (m_format.nChannels >= 2) {
      // Pan only ever lowers the opposite side, on top of the volume: -1000 multiplies the right
      // channel by about 0.32. Channels after the second get the volume alone.
      if (m_pan < 0) right *= std::pow(10.0, m_pan / 2000.0);
      if (m_pan > 0) left *= std::pow(10.0, -m_pan / 2000.0);
    }
    const int bits = m_format.wBitsPerSample;
    const int width = bits / 8;
    for (UINT32 f = 0; f < frames; ++f)
      for (int c = 0; c < m_format.nChannels; ++c)
        ScaleSample(data + size_t(f) * m_format.nBlockAlign + c * width, bits, c == 0 ? left : c == 1 ? right : g);
  }

  const bool m_primary;
  const DWORD m_flags;
  // The cooperative level as it was at creation; a later SetCooperativeLevel does not reach an
  // existing buffer.
  bool m_priority = false;
  IMMDevice* m_endpoint = nullptr;
  WAVEFORMATEX m_format{};
  std::mutex m_m;
  std::mutex m_joinLock;
  std::vector<BYTE> m_ring;
  // The next byte of the ring to feed; in a secondary buffer always below the ring's size.
  size_t m_feedPos = 0;
  LONG m_volume = 0, m_pan = 0;
  bool m_playing = false, m_started = false, m_lost = false;
  IAudioClient* m_client = nullptr;
  IAudioRenderClient* m_render = nullptr;
  UINT32 m_streamFrames = 0;
  bool m_locked = false;
  size_t m_lockOffset = 0;
  // The caller holds pointers into these between Lock and Unlock, so they must not be resized
  // while m_locked is set.
  std::vector<BYTE> m_stage1, m_stage2;
  std::thread m_feeder;
};

class DirectSound : public ComHeapObject<DirectSound, IDirectSound8> {
 public:
  // Takes over the caller's reference without an AddRef; the destructor gives it back.
  explicit DirectSound(IMMDevice* endpoint) : m_endpoint(endpoint) {}
  ~DirectSound() override { m_endpoint->Release(); }

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override {
    HRESULT hr = CreateImpl(desc, buffer, outer);
    const WAVEFORMATEX f = desc && desc->lpwfxFormat ? *desc->lpwfxFormat : WAVEFORMATEX{};
    return Record(
        "CreateSoundBuffer",
        {desc ? desc->dwFlags : 0, desc ? desc->dwBufferBytes : 0, f.nChannels, f.nSamplesPerSec, f.wBitsPerSample},
        hr);
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    HRESULT hr = S_OK;
    if (!IsWindow(window) || (level != DSSCL_NORMAL && level != DSSCL_PRIORITY && level != 3)) {
      hr = DSERR_INVALIDPARAM;
    } else {
      m_level.store(level);
    }
    return Record("SetCooperativeLevel", {int64_t(reinterpret_cast<uintptr_t>(window)), level}, hr);
  }

 private:
  // A primary buffer must come without a size and a format, a secondary one needs both. The
  // structure size has to match exactly.
  HRESULT CreateImpl(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      *buffer = new SoundBuffer(desc->dwFlags, m_level.load() >= DSSCL_PRIORITY);
      return S_OK;
    }
    if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!IsPlayablePcm(desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    if ((desc->dwFlags & DSBCAPS_TRUEPLAYPOSITION) && CurrentFaults().refuseTruePosition) return DSERR_INVALIDPARAM;
    *buffer = new SoundBuffer(m_endpoint, desc->dwFlags, desc->dwBufferBytes, *desc->lpwfxFormat);
    return S_OK;
  }

  IMMDevice* m_endpoint;
  // 0 until SetCooperativeLevel succeeds, so a primary buffer made before that may not set its
  // format.
  std::atomic<DWORD> m_level{0};
};

}  // namespace

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, IUnknown* outer) {
  // Recorded arguments are numbers, so the GUID is noted only as 1 for the default device or 0 for
  // a named one.
  const int64_t isDefault = !device || *device == GUID_NULL;
  if (!out) return Record("DirectSoundCreate8", {isDefault}, DSERR_INVALIDPARAM);
  *out = nullptr;
  if (outer) return Record("DirectSoundCreate8", {isDefault}, DSERR_NOAGGREGATION);
  if (FAILED(CurrentFaults().create)) return Record("DirectSoundCreate8", {isDefault}, CurrentFaults().create);
  IMMDevice* endpoint = nullptr;
  const HRESULT hr = FindEndpoint(device, &endpoint);
  if (FAILED(hr)) return Record("DirectSoundCreate8", {isDefault}, hr);
  *out = new DirectSound(endpoint);
  return Record("DirectSoundCreate8", {isDefault}, S_OK);
}

namespace direct_sound_testing {

// Leaves the sequence and the count of playing buffers alone: feeders still running will count
// themselves down.
void Reset() {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  s.faults = Faults{};
  s.calls.clear();
}

void SetFaults(const Faults& faults) {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  s.faults = faults;
}

std::vector<Call> Calls() {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  std::vector<std::pair<uint64_t, Call>> all;
  for (const auto& [name, of] : s.calls) all.insert(all.end(), of.last.begin(), of.last.end());
  // The map is ordered by name, so the lists have to be merged by number. The numbers are unique,
  // so an unstable sort gives one fixed order.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Call> out;
  out.reserve(all.size());
  for (auto& c : all) out.push_back(std::move(c.second));
  return out;
}

std::vector<Call> Calls(const std::string& name) {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  std::vector<Call> out;
  const auto it = s.calls.find(name);
  // Uses find, not the index operator, so asking for an unknown name adds no entry.
  if (it != s.calls.end())
    for (const auto& c : it->second.last) out.push_back(c.second);
  return out;
}

// After 3000 Lock calls this gives 3000, while Calls("Lock") holds the last 1024.
uint64_t CallCount(const std::string& name) {
  TestState& s = State();
  std::lock_guard<std::mutex> g(s.m);
  const auto it = s.calls.find(name);
  return it != s.calls.end() ? it->second.count : 0;
}

int PlayingBuffers() { return State().playing.load(); }

}  // namespace direct_sound_testing
