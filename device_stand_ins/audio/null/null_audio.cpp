/*
 * Simulates audio endpoints in memory behind the WASAPI interfaces, on a real or a hand-driven
 * clock. One World holds the endpoints and weak references to the streams, and its mutex guards
 * their state; a client and its service objects share one Stream. No thread moves audio: calls
 * first work out how many frames the clock has passed, then consume or produce that much. Rendered
 * samples go from ReleaseBuffer into a pending queue and, once played, into the endpoint's record,
 * which loopback streams and Rendered read. Tick signals events, called by a background thread or
 * by AdvanceClock.
 */
#include "device_stand_ins/audio/null/null_audio.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "device_stand_ins/audio/null/null_objects.h"
#include "platform/com/task_memory.h"
#include "platform/threads/event.h"
#include "platform/threads/performance_counter.h"

namespace null_audio {
namespace {

// Times are in units of 100 ns.
constexpr double kUnitsPerSecond = 10000000.0;

// The state of one simulated device. It is held by shared_ptr, so devices and streams made earlier
// stay usable after Reset has dropped it from the world.
struct Endpoint {
  EndpointConfig cfg;
  EndpointFaults faults;
  bool stalled = false;
  double local = 0.0;  // the endpoint's own clock, 100-ns units
  // The world time up to which the endpoint's own clock has been advanced.
  REFERENCE_TIME lastWorld = 0;
  bool lost = false;
  // World time of a planned loss; INT64_MAX stands for none.
  REFERENCE_TIME lossAt = INT64_MAX;
  // Goes up with each loss. A stream remembers the value it was opened under and is invalid from
  // the moment they differ.
  int generation = 0;
  // The last kRecordKeptSeconds of what the render streams consumed;
  // recordFirst is the frame of the record that comes first in it.
  std::deque<float> record;
  int64_t recordFirst = 0;
  int recordChannels = 0;
  std::vector<InitializeRecord> inits;
  int starts = 0, stops = 0, events = 0;
  int64_t captured = 0;  // frames released by its capture streams
  std::vector<std::vector<float>> volumes;
};

// The whole state of one stream, shared by the AudioClient and the service objects made from it.
// Its fields are used under the world's mutex.
struct Stream {
  std::shared_ptr<Endpoint> ep;
  int generation = 0;
  bool initialized = false, started = false, loopback = false, eventDriven = false;
  HANDLE event = nullptr;
  WAVEFORMATEXTENSIBLE fmt{};
  int channels = 0, rate = 0, containerBits = 0, frameBytes = 0;
  bool isFloat = false;
  UINT32 bufferFrames = 0, periodFrames = 0;
  double startLocal = 0.0;
  // deviceFrames counts the frames the clock has passed in total; baseFrames is that count at the
  // last Start, so it carries on over a stop.
  int64_t baseFrames = 0, deviceFrames = 0;
  // Render.
  std::vector<float> pending;  // interleaved, not yet consumed
  size_t pendingHead = 0;      // first unconsumed value
  int64_t consumedUpTo = 0;    // device frame up to which consumption ran
  std::vector<BYTE> renderBuffer;
  UINT32 renderAsked = 0;
  bool renderHeld = false;
  std::vector<float> gains;
  // Capture.
  int64_t readFrames = 0;
  bool discontinuity = false;
  std::vector<BYTE> packet;
  UINT32 packetFrames = 0;
  bool packetHeld = false;
  // Period boundaries already dealt with by Tick, whether the event was set for them or held back.
  int64_t signalledPeriods = 0;
  int backlogLeft = 0;
  bool lossSignalled = false;
  int64_t loopPos = -1;  // next frame of the loopback record; -1 until the first start

  bool Invalid() const { return generation != ep->generation; }
  // Gives 0 before Initialize, when there are no channels to divide by.
  int64_t PendingFrames() const { return channels ? int64_t(pending.size() - pendingHead) / channels : 0; }
};

struct World {
  std::recursive_mutex m;
  std::vector<std::shared_ptr<Endpoint>> endpoints;
  std::u16string defaults[2];
  // Kept apart from the identifiers, so a default that names no known endpoint means "no default"
  // and does not fall back to the first active one.
  bool defaultSet[2] = {false, false};
  bool manual = false;
  REFERENCE_TIME manualNow = 0;
  // Weak, so the list keeps no stream alive; Tick removes the expired ones.
  std::vector<std::weak_ptr<Stream>> streams;
  bool tickerRunning = false;
};

World& W() {
  // Never destroyed: the ticker thread may still run at exit.
  static World* w = new World;
  return *w;
}

// The counter is taken directly as 100-ns units, which relies on it running at 10 MHz.
REFERENCE_TIME WorldNow(World& w) {
  if (w.manual) return w.manualNow;
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}

std::shared_ptr<Endpoint> FindEndpoint(World& w, const std::u16string& id) {
  for (auto& e : w.endpoints)
    if (e->cfg.id == id) return e;
  return nullptr;
}

// Does nothing on an endpoint already lost, so the generation rises once per loss.
void LoseNow(Endpoint& e) {
  if (e.lost) return;
  e.lost = true;
  e.lossAt = INT64_MAX;
  ++e.generation;
}

// Moves the endpoint's own clock to the world's time.
void UpdateClock(World& w, Endpoint& e) {
  const REFERENCE_TIME now = WorldNow(w);
  if (now > e.lastWorld) {
    // Time is added piece by piece, so a stall or a skew applies only to the time it was in force.
    // At a skew of 1.001 a second adds 10010000 units.
    if (!e.stalled) e.local += double(now - e.lastWorld) * e.cfg.rateSkew;
    e.lastWorld = now;
  }
  // Compared with the world's time, not the endpoint's, so a stalled endpoint can still be lost.
  if (!e.lost && e.lossAt <= now) LoseNow(e);
}

// Works out the frame count from the last start and does not add up steps, so rounding does not
// build up. 100000 units at 48000 Hz are 480 frames. A stopped stream keeps its count.
void UpdateFrames(World& w, Stream& s) {
  UpdateClock(w, *s.ep);
  if (s.started)
    s.deviceFrames = s.baseFrames + int64_t(std::floor((s.ep->local - s.startLocal) * s.rate / kUnitsPerSecond));
}

// ---- Samples ----

// Reads one value of a frame in the stream's format as float.
float ReadSample(const Stream& s, const BYTE* p) {
  if (s.isFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (s.containerBits) {
    case 8:
      return float(int(p[0]) - 128) / 128.0f;
    case 16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return float(v) / 32768.0f;
    }
    case 24: {
      // Placed in the top three bytes, so the sign comes out right and the 32-bit divisor fits as
      // well.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
      return float(double(v) / 2147483648.0);
    }
    case 32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return float(double(v) / 2147483648.0);
    }
  }
  return 0.0f;
}

int32_t Saturate(double v, double lo, double hi) {
  if (v >= hi) return int32_t(hi);
  if (v <= lo) return int32_t(lo);
  return int32_t(std::lround(v));
}

// Integer depths saturate; float samples are written as they are, even beyond 1.0.
void WriteSample(const Stream& s, BYTE* p, double x) {
  if (s.isFloat) {
    const float f = float(x);
    std::memcpy(p, &f, 4);
    return;
  }
  switch (s.containerBits) {
    case 8:
      p[0] = BYTE(Saturate(x * 128.0, -128, 127) + 128);
      break;
    case 16: {
      const int16_t v = int16_t(Saturate(x * 32768.0, -32768, 32767));
      std::memcpy(p, &v, 2);
      break;
    }
    case 24: {
      const int32_t v = Saturate(x * 8388608.0, -8388608, 8388607);
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
      p[2] = BYTE(v >> 16);
      break;
    }
    case 32: {
      const int32_t v = Saturate(x * 2147483648.0, -2147483648.0, 2147483647.0);
      std::memcpy(p, &v, 4);
      break;
    }
  }
}

// The ramp is exact in every integer depth: the 16-bit value scaled up.
void WriteRamp(const Stream& s, BYTE* p, int64_t frame) {
  // Frame 0 gives -32768, frame 32768 gives 0, and the ramp starts again after 65536 frames.
  const int32_t v16 = int32_t(frame & 0xFFFF) - 32768;
  if (s.isFloat) {
    const float f = float(v16) / 32768.0f;
    std::memcpy(p, &f, 4);
    return;
  }
  switch (s.containerBits) {
    case 8:
      // Only the top byte is left, so the 8-bit value steps once in 256 frames.
      p[0] = BYTE((v16 >> 8) + 128);
      break;
    case 16: {
      const int16_t v = int16_t(v16);
      std::memcpy(p, &v, 2);
      break;
    }
    case 24: {
      const int32_t v = v16 * 256;
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
      p[2] = BYTE(v >> 16);
      break;
    }
    case 32: {
      // Shifted as unsigned, so no negative value is shifted left.
      const int32_t v = int32_t(uint32_t(v16) << 16);
      std::memcpy(p, &v, 4);
      break;
    }
  }
}

// Gives the level of a biphase-mark signal at any frame without stepping through the earlier ones.
// The level flips at each cell's start and again in the middle of a 1, so the parity of the flips
// so far decides the sign.
double BiphaseValue(const CaptureSource& src, int64_t frame, int rate) {
  if (src.bits.empty() || src.bitRate <= 0) return 0.0;
  const double cells = double(frame) * src.bitRate / rate;
  const int64_t cell = int64_t(std::floor(cells));
  const double frac = cells - double(cell);
  const int64_t n = int64_t(src.bits.size());
  int64_t onesPerPattern = 0;
  for (uint8_t b : src.bits) onesPerPattern += b ? 1 : 0;
  // Whole repeats of the pattern are counted at once and the rest bit by bit. For bits 1, 0 in
  // cell 2, one full repeat gives one 1 and the rest gives none.
  int64_t ones = (cell / n) * onesPerPattern;
  for (int64_t i = 0; i < cell % n; ++i) ones += src.bits[size_t(i)] ? 1 : 0;
  const bool bit = src.bits[size_t(cell % n)] != 0;
  // In that cell 2, at 0.6 of its length, the flips are 3 cell starts + 1 earlier + 1 in the
  // middle = 5; odd, so the level is positive.
  const int64_t transitions = (cell + 1) + ones + ((bit && frac >= 0.5) ? 1 : 0);
  return (transitions % 2) ? src.amplitude : -src.amplitude;
}

// Fills frames [first, first + count) of a capture endpoint's own signal.
void Generate(const Stream& s, BYTE* out, int64_t first, UINT32 count) {
  // The signal depends only on the frame number, so after lost frames a reader finds it exactly
  // where it would have been.
  const CaptureSource& src = s.ep->cfg.source;
  const int bytes = s.frameBytes / s.channels;
  for (UINT32 i = 0; i < count; ++i) {
    const int64_t f = first + i;
    BYTE* frame = out + size_t(i) * s.frameBytes;
    for (int c = 0; c < s.channels; ++c) {
      BYTE* p = frame + c * bytes;
      switch (src.kind) {
        case SourceKind::Ramp:
          WriteRamp(s, p, f);
          break;
        case SourceKind::Sine:
          WriteSample(s, p, src.amplitude * std::sin(2.0 * M_PI * src.frequency * double(f) / s.rate));
          break;
        case SourceKind::Biphase:
          WriteSample(s, p, BiphaseValue(src, f, s.rate));
          break;
        case SourceKind::Buffer:
          // Past the last pushed value the source is silent. A value stands for a whole frame and
          // goes to each channel.
          WriteSample(s, p, f < int64_t(src.buffer.size()) ? src.buffer[size_t(f)] : 0.0);
          break;
        // Also reached by a loopback source whose endpoint is not found: it records silence.
        default:
          WriteSample(s, p, 0.0);
          break;
      }
    }
  }
}

// The frame after the last of the endpoint's record.
int64_t RecordEnd(const Endpoint& e) {
  // Counts from the record's beginning, including the frames already dropped from its front.
  return e.recordChannels ? e.recordFirst + int64_t(e.record.size()) / e.recordChannels : 0;
}

// The render record a loopback stream (or a loopback source) hears.
Endpoint* LoopbackSource(World& w, const Stream& s) {
  // The result is a bare pointer, good only while the world's mutex is held.
  if (s.loopback) return s.ep.get();
  if (s.ep->cfg.source.kind == SourceKind::Loopback) {
    auto e = FindEndpoint(w, s.ep->cfg.source.loopbackOf);
    return e ? e.get() : nullptr;
  }
  return nullptr;
}

// Consumes what the render stream's clock has played since the last update.
void ConsumeRender(World& w, Stream& s) {
  UpdateFrames(w, s);
  const int64_t elapsed = s.deviceFrames - s.consumedUpTo;
  // Moves on by the full elapsed time even if less was pending. Time spent with an empty queue is
  // gone: data queued later is not played in arrears, and the gap leaves no silence in the record.
  s.consumedUpTo = s.deviceFrames;
  const int64_t k = std::min(elapsed, s.PendingFrames());
  if (k <= 0) return;
  Endpoint& e = *s.ep;
  if (e.recordChannels != s.channels) {
    e.record.clear();  // a new channel layout starts a new record
    e.recordFirst = 0;
    e.recordChannels = s.channels;
  }
  // The gains are applied as the frames are consumed, so a volume change affects what has not been
  // played yet.
  for (int64_t f = 0; f < k; ++f)
    for (int c = 0; c < s.channels; ++c) e.record.push_back(s.pending[s.pendingHead++] * s.gains[size_t(c)]);
  // A stream that plays for hours keeps a window, not all it played.
  const int64_t kept = int64_t(kRecordKeptSeconds) * s.rate;
  const int64_t held = int64_t(e.record.size()) / s.channels;
  if (held > kept) {
    // recordFirst moves on by as many frames as are erased, which keeps the positions of loopback
    // readers valid.
    e.record.erase(e.record.begin(), e.record.begin() + (held - kept) * s.channels);
    e.recordFirst += held - kept;
  }
  if (s.pendingHead == s.pending.size()) {
    s.pending.clear();
    s.pendingHead = 0;
  }
}

// Brings every render stream of the endpoint up to date, so its record
// holds all that was played by now.
void ConsumeEndpoint(World& w, Endpoint* e) {
  for (auto& weak : w.streams)
    if (auto r = weak.lock())
      if (r->ep.get() == e && r->initialized && !r->loopback && e->cfg.flow == eRender && !r->Invalid())
        ConsumeRender(w, *r);
}

// Brings the stream up to date and returns the frames ready to read. It may also move the read
// position and mark a discontinuity, so it is more than a query.
int64_t CaptureAvailable(World& w, Stream& s) {
  UpdateFrames(w, s);
  if (Endpoint* src = LoopbackSource(w, s)) {
    ConsumeEndpoint(w, src);
    if (s.loopPos < 0) return 0;
    if (s.loopPos < src->recordFirst) {
      // Fell behind the window the record keeps: what it lost is a gap.
      s.loopPos = src->recordFirst;
      s.discontinuity = true;
    }
    // A new channel layout restarts the record at 0, which can leave the reader's position past
    // its end; this then counts as nothing available.
    return std::max<int64_t>(0, RecordEnd(*src) - s.loopPos);
  }
  int64_t avail = s.deviceFrames - s.readFrames;
  if (avail > s.bufferFrames) {
    // Overrun: the oldest whole periods are lost.
    const int64_t drop = ((avail - s.bufferFrames + s.periodFrames - 1) / s.periodFrames) * s.periodFrames;
    s.readFrames += drop;
    avail -= drop;
    s.discontinuity = true;
  }
  return avail;
}

// A loopback packet may be shorter than a period, while a capture endpoint delivers whole periods
// only.
UINT32 NextPacket(World& w, Stream& s) {
  const int64_t avail = CaptureAvailable(w, s);
  if (LoopbackSource(w, s)) return UINT32(std::min<int64_t>(avail, s.periodFrames));
  return avail >= s.periodFrames ? s.periodFrames : 0;
}

void Tick(World& w) {
  // The clocks go first, so a loss that is due shows in the streams in this same pass.
  for (auto& e : w.endpoints) UpdateClock(w, *e);
  for (auto it = w.streams.begin(); it != w.streams.end();) {
    auto s = it->lock();
    if (!s) {
      it = w.streams.erase(it);
      continue;
    }
    ++it;
    if (!s->eventDriven || !s->event) continue;
    if (s->Invalid()) {
      if (!s->lossSignalled) {
        // The event of a lost stream is set once, so a thread waiting on it wakes, calls in and is
        // told of the loss.
        s->lossSignalled = true;
        SetEvent(s->event);
      }
      continue;
    }
    if (!s->started) continue;
    UpdateFrames(w, *s);
    // The fault is handed to the first running event-driven stream that gets here and cleared, so
    // it strikes once.
    if (s->ep->faults.backlogPeriods > 0) {
      s->backlogLeft = s->ep->faults.backlogPeriods;
      s->ep->faults.backlogPeriods = 0;
    }
    // Several boundaries passed since the last tick set the event once, so a woken reader should
    // empty the stream and not take just one packet.
    const int64_t periods = s->deviceFrames / s->periodFrames;
    if (periods <= s->signalledPeriods) continue;
    const int64_t delta = periods - s->signalledPeriods;
    s->signalledPeriods = periods;
    if (s->backlogLeft > 0) {
      // With a backlog of 3 and one period per tick, the first two boundaries stay silent and the
      // third sets the event.
      s->backlogLeft -= int(std::min<int64_t>(delta, s->backlogLeft));
      if (s->backlogLeft > 0) continue;
    }
    SetEvent(s->event);
  }
}

// An event-driven stream that is not started counts too until its loss was signalled, since it may
// still need waking.
bool AnyStarted(World& w) {
  for (auto& weak : w.streams)
    if (auto s = weak.lock())
      if (s->started || (s->eventDriven && !s->lossSignalled)) return true;
  return false;
}

// Starts the background thread unless one runs or the clock is manual. The caller must hold the
// world's mutex, which guards tickerRunning.
void EnsureTicker(World& w) {
  if (w.manual || w.tickerRunning) return;
  w.tickerRunning = true;
  std::thread([] {
    World& w = W();
    for (;;) {
      {
        std::lock_guard<std::recursive_mutex> g(w.m);
        Tick(w);
        // The decision to end and the clearing of the flag happen under one lock, so a Start that
        // comes right after sees the flag down and starts a new thread.
        if (w.manual || !AnyStarted(w)) {
          w.tickerRunning = false;
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }).detach();
}

// ---- Formats ----

struct FormatInfo {
  int channels = 0, rate = 0, containerBits = 0, validBits = 0;
  bool isFloat = false;
  bool ok = false;
};

// Reduces a format header to what the streams need. ok stays false for a null pointer, an unknown
// tag, an unsupported depth or a block size that does not fit.
FormatInfo Describe(const WAVEFORMATEX* f) {
  FormatInfo i;
  if (!f) return i;
  i.channels = f->nChannels;
  i.rate = int(f->nSamplesPerSec);
  i.containerBits = f->wBitsPerSample;
  i.validBits = f->wBitsPerSample;
  if (f->wFormatTag == WAVE_FORMAT_PCM) {
    i.ok = true;
  } else if (f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
    i.isFloat = true;
    i.ok = true;
  } else if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE && f->cbSize >= 22) {
    const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
    i.validBits = x->Samples.wValidBitsPerSample;
    if (x->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) {
      i.isFloat = true;
      i.ok = true;
    } else if (x->SubFormat == KSDATAFORMAT_SUBTYPE_PCM) {
      i.ok = true;
    }
  }
  if (i.isFloat && i.containerBits != 32) i.ok = false;
  if (!i.isFloat && i.containerBits != 8 && i.containerBits != 16 && i.containerBits != 24 && i.containerBits != 32)
    i.ok = false;
  if (i.channels < 1 || i.rate < 1) i.ok = false;
  // For example 24-bit stereo needs a block of 2 * 24 / 8 = 6 bytes.
  if (f->nBlockAlign != i.channels * i.containerBits / 8) i.ok = false;
  return i;
}

// Both sides must be valid, so two unreadable formats never match. Valid bits count too: 24 bits
// in a 32-bit container differ from full 32 bits.
bool SameFormat(const FormatInfo& a, const FormatInfo& b) {
  return a.ok && b.ok && a.channels == b.channels && a.rate == b.rate && a.containerBits == b.containerBits &&
         a.validBits == b.validBits && a.isFloat == b.isFloat;
}

bool Accepted(const Endpoint& e, const WAVEFORMATEX* f) {
  const FormatInfo i = Describe(f);
  if (SameFormat(i, Describe(&e.cfg.mixFormat.Format))) return true;
  for (const auto& a : e.cfg.accepted)
    if (SameFormat(i, Describe(&a.Format))) return true;
  return false;
}

// How much of a caller's header to copy: the plain part plus its extra bytes, capped at the size
// of the structure it is copied into.
size_t RecordBytes(const WAVEFORMATEX* f) {
  const size_t n = sizeof(WAVEFORMATEX) + f->cbSize;
  return n > sizeof(WAVEFORMATEXTENSIBLE) ? sizeof(WAVEFORMATEXTENSIBLE) : n;
}

// The caller frees the copy with CoTaskMemFree. Null means no memory, which the callers report as
// E_OUTOFMEMORY.
WAVEFORMATEX* TaskCopy(const WAVEFORMATEXTENSIBLE& f) {
  auto* p = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEXTENSIBLE)));
  if (p) std::memcpy(p, &f, sizeof(WAVEFORMATEXTENSIBLE));
  return p;
}

// Rounds to the nearest frame: 100000 units at 44100 Hz give 441.
UINT32 FramesOf(REFERENCE_TIME t, int rate) { return UINT32(std::llround(double(t) * rate / kUnitsPerSecond)); }

// ---- Objects ----

using Lock = std::lock_guard<std::recursive_mutex>;

// Takes samples in pairs of calls: GetBuffer lends out a buffer and ReleaseBuffer queues what was
// written. renderHeld marks the time between them and lives in the stream, so it holds across
// several render clients of one stream.
class RenderClient : public NullObject<IAudioRenderClient> {
 public:
  explicit RenderClient(std::shared_ptr<Stream> s) : m_s(std::move(s)) {}
  HRESULT GetBuffer(UINT32 frames, BYTE** data) override {
    World& w = W();
    Lock g(w.m);
    if (!data) return E_POINTER;
    *data = nullptr;
    Stream& s = *m_s;
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (s.renderHeld) return AUDCLNT_E_OUT_OF_ORDER;
    if (s.ep->faults.getBufferFailures > 0) {
      --s.ep->faults.getBufferFailures;
      return s.ep->faults.getBufferError;
    }
    // Consumes first, so the room freed by frames already played counts for this request.
    ConsumeRender(w, s);
    // Added in 64 bits, so a huge request cannot wrap round and pass.
    if (int64_t(frames) + s.PendingFrames() > s.bufferFrames) return AUDCLNT_E_BUFFER_TOO_LARGE;
    // One byte more than needed: a request for 0 frames still gets a pointer that is not null.
    s.renderBuffer.assign(size_t(frames) * s.frameBytes + 1, 0);
    s.renderAsked = frames;
    s.renderHeld = true;
    *data = s.renderBuffer.data();
    return S_OK;
  }
  HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) override {
    World& w = W();
    Lock g(w.m);
    Stream& s = *m_s;
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!s.renderHeld) return frames ? AUDCLNT_E_OUT_OF_ORDER : S_OK;
    // Leaves the buffer held, so the caller can release it again with a valid count.
    if (frames > s.renderAsked) return AUDCLNT_E_INVALID_SIZE;
    s.renderHeld = false;
    const int bytes = s.frameBytes / s.channels;
    // Samples are converted to float here, in the stream's own format. With the silent flag the
    // buffer's contents are ignored and zeros are queued.
    for (UINT32 f = 0; f < frames; ++f)
      for (int c = 0; c < s.channels; ++c)
        s.pending.push_back((flags & AUDCLNT_BUFFERFLAGS_SILENT)
                                ? 0.0f
                                : ReadSample(s, s.renderBuffer.data() + size_t(f) * s.frameBytes + c * bytes));
    return S_OK;
  }

 private:
  std::shared_ptr<Stream> m_s;
};

// Hands out one packet at a time. The read position moves only in ReleaseBuffer, so a packet
// released with 0 frames is offered again.
class CaptureClient : public NullObject<IAudioCaptureClient> {
 public:
  explicit CaptureClient(std::shared_ptr<Stream> s) : m_s(std::move(s)) {}
  HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                    UINT64* counterPosition) override {
    World& w = W();
    Lock g(w.m);
    if (!data || !frames || !flags) return E_POINTER;
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    Stream& s = *m_s;
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (s.packetHeld) return AUDCLNT_E_OUT_OF_ORDER;
    if (s.ep->faults.getBufferFailures > 0) {
      --s.ep->faults.getBufferFailures;
      return s.ep->faults.getBufferError;
    }
    const UINT32 n = NextPacket(w, s);
    if (n == 0) return AUDCLNT_S_BUFFER_EMPTY;
    s.packet.assign(size_t(n) * s.frameBytes, 0);
    DWORD f = s.discontinuity ? AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY : 0;
    // The gap is reported on a single packet, the first one after it.
    s.discontinuity = false;
    if (s.ep->faults.silentPackets > 0) {
      --s.ep->faults.silentPackets;
      // The bytes are deliberately not zero: a reader has to go by the silent flag and not by the
      // data.
      for (size_t i = 0; i < s.packet.size(); ++i) s.packet[i] = BYTE(0xA5 ^ i);
      f |= AUDCLNT_BUFFERFLAGS_SILENT;
    } else if (Endpoint* src = LoopbackSource(w, s)) {
      const int bytes = s.frameBytes / s.channels;
      for (UINT32 i = 0; i < n; ++i)
        for (int c = 0; c < s.channels; ++c) {
          // The record's first channels are matched one to one; channels the record does not have
          // stay silent.
          const double v = c < src->recordChannels
                               ? src->record[size_t((s.loopPos - src->recordFirst + i) * src->recordChannels + c)]
                               : 0.0;
          WriteSample(s, s.packet.data() + size_t(i) * s.frameBytes + c * bytes, v);
        }
    } else {
      Generate(s, s.packet.data(), s.readFrames, n);
    }
    s.packetFrames = n;
    s.packetHeld = true;
    *data = s.packet.data();
    *frames = n;
    *flags = f;
    // The position of the packet's first frame: in the record for loopback, otherwise in the
    // endpoint's own signal.
    if (devicePosition) *devicePosition = UINT64(s.loopPos >= 0 && LoopbackSource(w, s) ? s.loopPos : s.readFrames);
    if (counterPosition) *counterPosition = UINT64(WorldNow(w));
    return S_OK;
  }
  HRESULT ReleaseBuffer(UINT32 frames) override {
    World& w = W();
    Lock g(w.m);
    Stream& s = *m_s;
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!s.packetHeld) return frames ? AUDCLNT_E_OUT_OF_ORDER : S_OK;
    // A packet is taken whole or not at all; any other count is refused and the packet stays held.
    if (frames != 0 && frames != s.packetFrames) return AUDCLNT_E_INVALID_SIZE;
    s.packetHeld = false;
    if (LoopbackSource(w, s))
      s.loopPos += frames;
    else
      s.readFrames += frames;
    s.ep->captured += frames;
    return S_OK;
  }
  // While a packet is held its own size is given, otherwise the size the next GetBuffer would
  // deliver.
  HRESULT GetNextPacketSize(UINT32* frames) override {
    World& w = W();
    Lock g(w.m);
    if (!frames) return E_POINTER;
    *frames = 0;
    Stream& s = *m_s;
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    *frames = s.packetHeld ? s.packetFrames : NextPacket(w, s);
    return S_OK;
  }

 private:
  std::shared_ptr<Stream> m_s;
};

class StreamVolume : public NullObject<IAudioStreamVolume> {
 public:
  explicit StreamVolume(std::shared_ptr<Stream> s) : m_s(std::move(s)) {}
  HRESULT GetChannelCount(UINT32* count) override {
    Lock g(W().m);
    if (!count) return E_POINTER;
    if (m_s->Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    *count = UINT32(m_s->channels);
    return S_OK;
  }
  HRESULT SetAllVolumes(UINT32 count, const float* gains) override {
    World& w = W();
    Lock g(w.m);
    Stream& s = *m_s;
    if (!gains) return E_POINTER;
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (count != UINT32(s.channels)) return E_INVALIDARG;
    // Written as a negated range test so that NaN is refused as well. The values are checked
    // before any of them is applied.
    for (UINT32 i = 0; i < count; ++i)
      if (!(gains[i] >= 0.0f && gains[i] <= 1.0f)) return E_INVALIDARG;
    // Audio already played keeps its old level.
    ConsumeRender(w, s);
    s.gains.assign(gains, gains + count);
    // Each accepted change is added to the endpoint's history, which Volumes returns.
    s.ep->volumes.push_back(s.gains);
    return S_OK;
  }

 private:
  std::shared_ptr<Stream> m_s;
};

// The entry to a stream: Initialize must succeed once before the buffer, timing, event and service
// calls work, while the format and period queries work without it. The state lives in the shared
// Stream, not here.
class AudioClient : public NullObject<IAudioClient> {
 public:
  explicit AudioClient(std::shared_ptr<Stream> s) : m_s(std::move(s)) {}

  HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME duration, REFERENCE_TIME periodicity,
                     const WAVEFORMATEX* format, const GUID*) override {
    World& w = W();
    Lock g(w.m);
    Stream& s = *m_s;
    Endpoint& e = *s.ep;
    // Each attempt is recorded with its result, including the ones that fail.
    InitializeRecord rec{mode, flags, duration, periodicity, {}, S_OK};
    if (format) std::memcpy(&rec.format, format, RecordBytes(format));
    const HRESULT hr = DoInitialize(w, s, e, mode, flags, duration, periodicity, format);
    rec.result = hr;
    e.inits.push_back(rec);
    return hr;
  }
  HRESULT GetBufferSize(UINT32* frames) override {
    Lock g(W().m);
    if (!frames) return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr)) return hr;
    *frames = m_s->bufferFrames;
    return S_OK;
  }
  HRESULT GetStreamLatency(REFERENCE_TIME* latency) override {
    Lock g(W().m);
    if (!latency) return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr)) return hr;
    *latency = m_s->ep->cfg.defaultPeriod;
    return S_OK;
  }
  HRESULT GetCurrentPadding(UINT32* frames) override {
    World& w = W();
    Lock g(w.m);
    if (!frames) return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr)) return hr;
    Stream& s = *m_s;
    // For rendering the padding is what was queued and not yet played; for capture and loopback it
    // is what waits to be read, at most a buffer full.
    if (s.ep->cfg.flow == eRender && !s.loopback) {
      ConsumeRender(w, s);
      *frames = UINT32(s.PendingFrames());
    } else {
      *frames = UINT32(std::min<int64_t>(CaptureAvailable(w, s), s.bufferFrames));
    }
    return S_OK;
  }
  HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format, WAVEFORMATEX** closest) override {
    Lock g(W().m);
    if (closest) *closest = nullptr;
    if (!format) return E_POINTER;
    Stream& s = *m_s;
    Endpoint& e = *s.ep;
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    // The injected answers come before the real check, so they also apply to formats the endpoint
    // would accept.
    if (FAILED(e.faults.formatSupported)) return e.faults.formatSupported;
    if (e.faults.giveClosest) {
      if (!closest) return AUDCLNT_E_UNSUPPORTED_FORMAT;
      *closest = TaskCopy(e.faults.closest);
      return *closest ? S_FALSE : E_OUTOFMEMORY;
    }
    if (Accepted(e, format)) return S_OK;
    // A suggestion is made only in shared mode and only if the caller gave a place for it; it is
    // the mix format.
    if (mode == AUDCLNT_SHAREMODE_EXCLUSIVE || !closest) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    *closest = TaskCopy(e.cfg.mixFormat);
    return *closest ? S_FALSE : E_OUTOFMEMORY;
  }
  HRESULT GetMixFormat(WAVEFORMATEX** format) override {
    Lock g(W().m);
    if (!format) return E_POINTER;
    *format = nullptr;
    if (m_s->Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    *format = TaskCopy(m_s->ep->cfg.mixFormat);
    return *format ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) override {
    Lock g(W().m);
    if (!defaultPeriod && !minimumPeriod) return E_POINTER;
    if (m_s->Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (defaultPeriod) *defaultPeriod = m_s->ep->cfg.defaultPeriod;
    if (minimumPeriod) *minimumPeriod = m_s->ep->cfg.minimumPeriod;
    return S_OK;
  }
  HRESULT Start() override {
    World& w = W();
    Lock g(w.m);
    if (HRESULT hr = Usable(); FAILED(hr)) return hr;
    Stream& s = *m_s;
    if (s.started) return AUDCLNT_E_NOT_STOPPED;
    if (s.eventDriven && !s.event) return AUDCLNT_E_EVENTHANDLE_NOT_SET;
    // Done while the stream still counts as stopped, so the time it stood still adds no frames.
    UpdateFrames(w, s);
    ++s.ep->starts;
    s.started = true;
    s.startLocal = s.ep->local;
    // A restart goes on from the old count: stopped at frame 4800, the stream counts on from 4800
    // and not from 0.
    s.baseFrames = s.deviceFrames;
    if (Endpoint* src = LoopbackSource(w, s); src && s.loopPos < 0) {
      // A first start begins at the present end of the record, so the reader hears only what is
      // played from now on. A later start keeps its position.
      ConsumeEndpoint(w, src);
      s.loopPos = RecordEnd(*src);
    }
    EnsureTicker(w);
    return S_OK;
  }
  HRESULT Stop() override {
    World& w = W();
    Lock g(w.m);
    if (HRESULT hr = Usable(); FAILED(hr)) return hr;
    Stream& s = *m_s;
    // Counted before the check, so stopping a stream that is not running shows in StopCount too.
    ++s.ep->stops;
    if (!s.started) return S_FALSE;
    // Has to come before started is cleared, since a stopped stream's frame count no longer
    // advances. Frames still pending stay queued for the next Start.
    if (s.ep->cfg.flow == eRender && !s.loopback) ConsumeRender(w, s);
    UpdateFrames(w, s);
    s.started = false;
    return S_OK;
  }
  HRESULT SetEventHandle(HANDLE event) override {
    Lock g(W().m);
    Stream& s = *m_s;
    ++s.ep->events;
    if (!event) return E_INVALIDARG;
    if (HRESULT hr = Usable(); FAILED(hr)) return hr;
    if (!s.eventDriven) return AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED;
    // Stored as given and not duplicated, so the handle must stay open for as long as the stream
    // may signal it.
    s.event = event;
    return S_OK;
  }
  HRESULT GetService(REFIID iid, void** ppv) override {
    Lock g(W().m);
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (HRESULT hr = Usable(); FAILED(hr)) return hr;
    Stream& s = *m_s;
    // A loopback stream sits on a render endpoint but is read from, so it gets a capture client
    // and no render client.
    const bool render = s.ep->cfg.flow == eRender && !s.loopback;
    if (iid == IID_IAudioRenderClient) {
      if (!render || s.ep->faults.noRenderClient) return E_NOINTERFACE;
      *ppv = static_cast<IAudioRenderClient*>(new RenderClient(m_s));
      return S_OK;
    }
    if (iid == IID_IAudioCaptureClient) {
      if (render || s.ep->faults.noCaptureClient) return E_NOINTERFACE;
      *ppv = static_cast<IAudioCaptureClient*>(new CaptureClient(m_s));
      return S_OK;
    }
    if (iid == IID_IAudioStreamVolume) {
      *ppv = static_cast<IAudioStreamVolume*>(new StreamVolume(m_s));
      return S_OK;
    }
    return E_NOINTERFACE;
  }

 private:
  // A loss is reported ahead of a missing Initialize.
  HRESULT Usable() const {
    if (m_s->Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!m_s->initialized) return AUDCLNT_E_NOT_INITIALIZED;
    return S_OK;
  }

  // The checks come first and the stream is changed only after the last one, so a refused call
  // leaves it uninitialized and free to try again.
  static HRESULT DoInitialize(World& w, Stream& s, Endpoint& e, AUDCLNT_SHAREMODE mode, DWORD flags,
                              REFERENCE_TIME duration, REFERENCE_TIME periodicity, const WAVEFORMATEX* format) {
    if (s.Invalid()) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (s.initialized) return AUDCLNT_E_ALREADY_INITIALIZED;
    if (!format) return E_POINTER;
    if (e.faults.initializeFailures > 0) {
      --e.faults.initializeFailures;
      return e.faults.initializeError;
    }
    const bool loopback = (flags & AUDCLNT_STREAMFLAGS_LOOPBACK) != 0;
    if (loopback && (e.cfg.flow != eRender || mode != AUDCLNT_SHAREMODE_SHARED)) return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
    if (duration < 0 || periodicity < 0) return E_INVALIDARG;
    const FormatInfo i = Describe(format);
    // With automatic conversion, shared mode takes any format Describe understands. The stream
    // keeps that format: the record has its channels and rate, not those of the mix format.
    const bool convert = (flags & AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM) && mode == AUDCLNT_SHAREMODE_SHARED && i.ok;
    if (!convert && !Accepted(e, format)) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    s.loopback = loopback;
    s.eventDriven = (flags & AUDCLNT_STREAMFLAGS_EVENTCALLBACK) != 0;
    std::memcpy(&s.fmt, format, RecordBytes(format));
    s.channels = i.channels;
    s.rate = i.rate;
    s.containerBits = i.containerBits;
    s.isFloat = i.isFloat;
    s.frameBytes = format->nBlockAlign;
    // A period of 0 means the endpoint's default, and none may be shorter than its minimum.
    REFERENCE_TIME period = periodicity > 0 ? periodicity : e.cfg.defaultPeriod;
    if (period < e.cfg.minimumPeriod) period = e.cfg.minimumPeriod;
    // Capture streams keep at least half a second, so a late reader loses nothing.
    REFERENCE_TIME buffer = std::max(duration, 2 * e.cfg.defaultPeriod);
    if (loopback || e.cfg.flow == eCapture) buffer = std::max<REFERENCE_TIME>(buffer, 5000000);
    // With a default period of 100000 at 48000 Hz a period is 480 frames. A render stream asking
    // for 160000 is raised to two periods, 200000, and gets a buffer of 960.
    s.periodFrames = std::max<UINT32>(1, FramesOf(period, s.rate));
    s.bufferFrames = std::max(s.periodFrames, FramesOf(buffer, s.rate));
    s.gains.assign(size_t(s.channels), 1.0f);
    s.initialized = true;
    (void)w;
    return S_OK;
  }

  std::shared_ptr<Stream> m_s;
};

class Device : public NullObject<IMMDevice> {
 public:
  explicit Device(std::shared_ptr<Endpoint> e) : m_e(std::move(e)) {}
  HRESULT Activate(REFIID iid, DWORD, PROPVARIANT*, void** ppv) override {
    World& w = W();
    Lock g(w.m);
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IAudioClient) return E_NOINTERFACE;
    // Brings the clock up to date first, so a loss that is due already refuses the new client.
    UpdateClock(w, *m_e);
    if (m_e->lost || !(m_e->cfg.state & DEVICE_STATE_ACTIVE)) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (FAILED(m_e->faults.activate)) return m_e->faults.activate;
    auto s = std::make_shared<Stream>();
    s->ep = m_e;
    // Ties the stream to the present generation; the next loss makes it invalid for good.
    s->generation = m_e->generation;
    w.streams.push_back(s);
    *ppv = static_cast<IAudioClient*>(new AudioClient(std::move(s)));
    return S_OK;
  }
  HRESULT OpenPropertyStore(DWORD, IPropertyStore** store) override {
    Lock g(W().m);
    if (!store) return E_POINTER;
    *store = nullptr;
    if (!m_e->cfg.nameReadable) return E_ACCESSDENIED;
    *store = new PropertyStore(m_e->cfg.name);
    return S_OK;
  }
  HRESULT GetId(LPWSTR* id) override {
    Lock g(W().m);
    if (!id) return E_POINTER;
    const std::u16string& s = m_e->cfg.id;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
    // The length below includes the closing null, which c_str guarantees.
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  HRESULT GetState(DWORD* state) override {
    Lock g(W().m);
    if (!state) return E_POINTER;
    *state = m_e->cfg.state;
    return S_OK;
  }

 private:
  std::shared_ptr<Endpoint> m_e;
};

// A fixed snapshot of the endpoints that matched. It never changes after construction, so its
// methods need no lock, and endpoints added later do not show up.
class Collection : public NullObject<IMMDeviceCollection> {
 public:
  explicit Collection(std::vector<std::shared_ptr<Endpoint>> list) : m_list(std::move(list)) {}
  HRESULT GetCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = UINT(m_list.size());
    return S_OK;
  }
  HRESULT Item(UINT index, IMMDevice** device) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    if (index >= m_list.size()) return E_INVALIDARG;
    *device = new Device(m_list[index]);
    return S_OK;
  }

 private:
  std::vector<std::shared_ptr<Endpoint>> m_list;
};

class Enumerator : public NullObject<IMMDeviceEnumerator> {
 public:
  HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) override {
    World& w = W();
    Lock g(w.m);
    if (!devices) return E_POINTER;
    *devices = nullptr;
    if (flow < eRender || flow > eAll || (stateMask & ~DEVICE_STATEMASK_ALL)) return E_INVALIDARG;
    std::vector<std::shared_ptr<Endpoint>> list;
    // Keeps the order in which the endpoints were added, which is also the order the enumeration
    // reports.
    for (auto& e : w.endpoints)
      if ((flow == eAll || e->cfg.flow == flow) && (e->cfg.state & stateMask)) list.push_back(e);
    *devices = new Collection(std::move(list));
    return S_OK;
  }
  HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) override {
    World& w = W();
    Lock g(w.m);
    if (!device) return E_POINTER;
    *device = nullptr;
    // The flow is used as an index into the two defaults below, so eAll must not get through.
    if ((flow != eRender && flow != eCapture) || role < eConsole || role > eCommunications) return E_INVALIDARG;
    std::shared_ptr<Endpoint> e;
    // A default that was set is returned whatever its state; otherwise the first active endpoint
    // of that flow is taken.
    if (w.defaultSet[flow]) {
      e = FindEndpoint(w, w.defaults[flow]);
    } else {
      for (auto& c : w.endpoints)
        if (c->cfg.flow == flow && (c->cfg.state & DEVICE_STATE_ACTIVE)) {
          e = c;
          break;
        }
    }
    if (!e) return E_NOTFOUND;
    *device = new Device(e);
    return S_OK;
  }
};

}  // namespace

// Drops the endpoints and goes back to the real clock. Streams still held by clients stay in the
// list and keep their endpoint alive, but no identifier finds it any more.
void Reset() {
  World& w = W();
  Lock g(w.m);
  w.endpoints.clear();
  w.defaults[0].clear();
  w.defaults[1].clear();
  w.defaultSet[0] = w.defaultSet[1] = false;
  w.manual = false;
  w.manualNow = 0;
}

void AddEndpoint(const EndpointConfig& config) {
  World& w = W();
  Lock g(w.m);
  auto e = std::make_shared<Endpoint>();
  e->cfg = config;
  if (e->cfg.mixFormat.Format.wFormatTag == 0) e->cfg.mixFormat = FloatFormat(2, 48000);
  // Keeps the minimum period at 1 or more and the default no shorter than it; DoInitialize relies
  // on usable periods.
  if (e->cfg.minimumPeriod < 1) e->cfg.minimumPeriod = 1;
  if (e->cfg.defaultPeriod < e->cfg.minimumPeriod) e->cfg.defaultPeriod = e->cfg.minimumPeriod;
  // The endpoint's clock starts counting now; left at 0, it would take the whole world time so far
  // as played.
  e->lastWorld = WorldNow(w);
  w.endpoints.push_back(std::move(e));
}

void SetDefault(EDataFlow flow, const std::u16string& id) {
  if (flow != eRender && flow != eCapture) return;
  World& w = W();
  Lock g(w.m);
  w.defaults[flow] = id;
  w.defaultSet[flow] = true;
}

void UseManualClock(bool manual) {
  World& w = W();
  Lock g(w.m);
  // Settles the time that passed on the old clock before the switch.
  for (auto& e : w.endpoints) UpdateClock(w, *e);
  const REFERENCE_TIME now = WorldNow(w);
  w.manual = manual;
  // The new clock continues from the old one's reading.
  if (manual) {
    w.manualNow = now;
  } else {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // The counter may be far from the manual reading; starting from it keeps the jump from
    // counting as played time.
    for (auto& e : w.endpoints) e->lastWorld = c.QuadPart;
    EnsureTicker(w);
  }
}

// Does nothing on the real clock. The mutex is held throughout, so no other call sees a state
// between two steps.
void AdvanceClock(REFERENCE_TIME delta) {
  World& w = W();
  Lock g(w.m);
  if (!w.manual || delta <= 0) return;
  // In steps of at most a millisecond, so every period boundary signals.
  while (delta > 0) {
    // 25000 units are taken as 10000, 10000 and 5000.
    const REFERENCE_TIME step = delta < 10000 ? delta : 10000;
    w.manualNow += step;
    delta -= step;
    Tick(w);
  }
}

REFERENCE_TIME ClockNow() {
  World& w = W();
  Lock g(w.m);
  return WorldNow(w);
}

void SetFaults(const std::u16string& id, const EndpointFaults& faults) {
  World& w = W();
  Lock g(w.m);
  if (auto e = FindEndpoint(w, id)) e->faults = faults;
}

// The failure counts are counted down in place, so this also tells how many injected failures are
// still to come.
EndpointFaults GetFaults(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  return e ? e->faults : EndpointFaults{};
}

void PushCaptureSamples(const std::u16string& id, const std::vector<float>& values) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  if (!e) return;
  CaptureSource& src = e->cfg.source;
  // The first push replaces the endpoint's former signal; later ones are added to the end.
  if (src.kind != SourceKind::Buffer) {
    src.kind = SourceKind::Buffer;
    src.buffer.clear();
  }
  // What the running streams have already recorded stays as it was.
  int64_t now = 0;
  for (auto& weak : w.streams)
    if (auto s = weak.lock(); s && s->ep == e && s->started && !s->loopback) {
      UpdateFrames(w, *s);
      now = std::max(now, s->deviceFrames);
    }
  // Fills up with silence to the furthest frame reached, so new values are not placed in the past.
  // With 100 values held and a stream at frame 480, the new ones begin at 480.
  if (int64_t(src.buffer.size()) < now) src.buffer.resize(size_t(now), 0.0f);
  src.buffer.insert(src.buffer.end(), values.begin(), values.end());
}

void StallClock(const std::u16string& id, bool stalled) {
  World& w = W();
  Lock g(w.m);
  if (auto e = FindEndpoint(w, id)) {
    // The time up to now is counted under the old setting before it changes.
    UpdateClock(w, *e);
    e->stalled = stalled;
  }
}

// The time is absolute. One that has already come loses the endpoint at once and wakes its
// event-driven streams; a later one is noticed by the ticker or by AdvanceClock.
void LoseEndpoint(const std::u16string& id, REFERENCE_TIME at) {
  World& w = W();
  Lock g(w.m);
  if (auto e = FindEndpoint(w, id)) {
    e->lossAt = at;
    UpdateClock(w, *e);
    Tick(w);
    EnsureTicker(w);
  }
}

// Leaves the generation as it is, so streams opened before the loss stay invalid; a client has to
// activate a new one.
void RestoreEndpoint(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  if (auto e = FindEndpoint(w, id)) {
    e->lost = false;
    e->lossAt = INT64_MAX;
  }
}

std::vector<InitializeRecord> Initializes(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  return e ? e->inits : std::vector<InitializeRecord>{};
}

int StartCount(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  return e ? e->starts : 0;
}

int StopCount(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  return e ? e->stops : 0;
}

int64_t CapturedFrames(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  return e ? e->captured : 0;
}

int EventHandlesSet(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  return e ? e->events : 0;
}

std::vector<float> Rendered(const std::u16string& id, int* channels) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  // Brings the record up to the present first, so the result does not depend on when the streams
  // were last touched.
  if (e) ConsumeEndpoint(w, e.get());
  if (channels) *channels = e ? e->recordChannels : 0;
  return e ? std::vector<float>(e->record.begin(), e->record.end()) : std::vector<float>{};
}

// Counts what has been dropped from the record's window too, so it can exceed the frames Rendered
// returns.
int64_t RenderedFrames(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  if (e) ConsumeEndpoint(w, e.get());
  return e ? RecordEnd(*e) : 0;
}

std::vector<std::vector<float>> Volumes(const std::u16string& id) {
  World& w = W();
  Lock g(w.m);
  auto e = FindEndpoint(w, id);
  return e ? e->volumes : std::vector<std::vector<float>>{};
}

WAVEFORMATEXTENSIBLE FloatFormat(int channels, int rate) {
  WAVEFORMATEXTENSIBLE f{};
  f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f.Format.nChannels = WORD(channels);
  f.Format.nSamplesPerSec = DWORD(rate);
  f.Format.wBitsPerSample = 32;
  f.Format.nBlockAlign = WORD(channels * 4);
  f.Format.nAvgBytesPerSec = DWORD(rate) * f.Format.nBlockAlign;
  f.Format.cbSize = 22;
  f.Samples.wValidBitsPerSample = 32;
  // One bit per channel: 2 channels give 3. From 32 channels on the mask is set directly, since
  // shifting a 32-bit value by 32 is undefined.
  f.dwChannelMask = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  return f;
}

WAVEFORMATEXTENSIBLE PcmFormat(int channels, int rate, int bits) {
  WAVEFORMATEXTENSIBLE f = FloatFormat(channels, rate);
  // Rounds up to whole bytes: 20 bits go into a container of 24, with 20 kept as the valid bits.
  const int container = (bits + 7) / 8 * 8;
  f.Format.wBitsPerSample = WORD(container);
  f.Format.nBlockAlign = WORD(channels * container / 8);
  f.Format.nAvgBytesPerSec = DWORD(rate) * f.Format.nBlockAlign;
  f.Samples.wValidBitsPerSample = WORD(bits);
  f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return f;
}

HRESULT CreateEnumerator(IMMDeviceEnumerator** out) {
  if (!out) return E_POINTER;
  *out = new Enumerator;
  return S_OK;
}

}  // namespace null_audio
