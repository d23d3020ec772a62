/*
 * Presents ALSA sound devices through the WASAPI interfaces: an enumerator lists endpoints, a
 * device activates a client, and the client's services read or write sound. The client and its
 * services share one Stream, which holds the PCM and does the non-blocking transfers and the fault
 * recovery under its mutex. Initialize has to succeed before Start or any service, and GetBuffer
 * and ReleaseBuffer come in pairs. The process-wide Seam holds the test configuration and the
 * rendered sound that loopback reads. Where locks nest, the order is Stream, DefaultAnswer, Seam.
 */
#include "device_stand_ins/audio/alsa/alsa_audio.h"
#include "device_stand_ins/audio/alsa/alsa_calls.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "device_stand_ins/audio/null/null_objects.h"
#include "platform/com/task_memory.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/event.h"

namespace alsa_audio {
namespace {

using null_audio::NullObject;
using null_audio::PropertyStore;

// State shared by the whole process. m guards the fields, and code that holds it takes neither a
// stream's lock nor the default answer's, so it may be taken under either.
struct Seam {
  std::mutex m;
  // True from SetTestConfiguration to ClearTestConfiguration. While it is, endpoints is listed as
  // given and no card is asked.
  bool set = false;
  // Used only while a PCM opens (libasound keeps no reference to it).
  snd_config_t* config = nullptr;
  std::vector<EndpointSpec> endpoints;
  // Process-local loopback: what render streams played, per endpoint id,
  // interleaved float stereo at 48 kHz.
  std::map<std::u16string, std::vector<float>> rendered;
};

Seam& S() {
  static Seam* s = new Seam;  // pollers may still run at exit
  return *s;
}

// The table of the real library. The initialisers are positional, so their order must follow the
// fields of PcmCalls. Only open needs a wrapper: given a configuration tree it opens through
// snd_pcm_open_lconf, otherwise through the global configuration.
const PcmCalls& Libasound() {
  static const PcmCalls* calls = new PcmCalls{
      [](snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode, snd_config_t* lconf) {
        return lconf ? snd_pcm_open_lconf(pcm, name, stream, mode, lconf) : snd_pcm_open(pcm, name, stream, mode);
      },
      snd_pcm_close,
      snd_pcm_prepare,
      snd_pcm_resume,
      snd_pcm_start,
      snd_pcm_drop,
      snd_pcm_state,
      snd_pcm_avail,
      snd_pcm_delay,
      snd_pcm_writei,
      snd_pcm_readi,
      snd_card_next,
      snd_card_get_name,
  };
  return *calls;
}

// Null means libasound. Only the pointer is kept, so a table given to SetPcmCalls has to outlive
// its use, also by the streams that took it in Initialize.
std::atomic<const PcmCalls*> g_calls{nullptr};

const PcmCalls& Calls() {
  const PcmCalls* c = g_calls.load();
  return c ? *c : Libasound();
}

// libasound prints its errors to stderr by default. An empty handler drops them, as asking for
// devices that do not open is routine here.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

void SilenceErrors() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(Quiet); });
}

// -EBADFD, a PCM in the wrong state, counts as a lost device like a removed one. Start therefore
// lets that error pass before it could reach Recover.
HRESULT FromAlsa(int err) {
  if (err == -ENODEV || err == -ENXIO || err == -EBADFD || err == -ENOENT) return AUDCLNT_E_DEVICE_INVALIDATED;
  if (err == -ENOMEM) return E_OUTOFMEMORY;
  if (err == -EBUSY) return AUDCLNT_E_DEVICE_IN_USE;
  if (err == -EINVAL) return AUDCLNT_E_UNSUPPORTED_FORMAT;
  return E_FAIL;
}

bool Gone(int err) { return FromAlsa(err) == AUDCLNT_E_DEVICE_INVALIDATED; }

// Opens in non-blocking mode, so later reads and writes answer -EAGAIN instead of waiting. The
// seam lock is held through the open because setting or clearing the test configuration deletes
// the tree under that lock.
int OpenPcm(const PcmCalls& calls, snd_pcm_t** pcm, const std::string& name, snd_pcm_stream_t stream) {
  SilenceErrors();
  Seam& s = S();
  std::lock_guard<std::mutex> g(s.m);
  return calls.open(pcm, name.c_str(), stream, SND_PCM_NONBLOCK, s.set ? s.config : nullptr);
}

// The cards libasound lists (a look at the control devices: no sound server
// is asked). Bounded, whatever the answers.
std::vector<int> Cards(const PcmCalls& calls) {
  SilenceErrors();
  std::vector<int> cards;
  // snd_card_next starts from -1 and gives -1 again after the last card.
  int card = -1;
  while (cards.size() < 64 && calls.cardNext(&card) == 0 && card >= 0) cards.push_back(card);
  return cards;
}

// What the "default" PCM of each flow answered while no card was listed.
// Opening it may connect to a sound server, so it is asked once and again
// only when the answer may have changed:
// - a card was listed since (the default then maps to other things);
// - libasound re-read its configuration: a new global tree, after its files
//   changed or ALSA_CONFIG_PATH moved (checking is a look at file times). The
//   reference held on the tree the answer came from keeps its address from
//   being reused by a later one;
// - a stream failed to open or lost its device.
// A sound server that starts later without any of these is seen at the
// next of them.
struct DefaultAnswer {
  std::mutex m;
  bool known = false;
  snd_config_t* config = nullptr;
  bool opens[2] = {false, false};
};

DefaultAnswer& Answer() {
  static DefaultAnswer* a = new DefaultAnswer;  // streams may still fail at exit
  return *a;
}

// The caller holds a.m. Once the reference is given up a later tree may get the same address, so
// known has to become false along with it.
void ForgetLocked(DefaultAnswer& a) {
  a.known = false;
  if (a.config) snd_config_unref(a.config);
  a.config = nullptr;
}

void ForgetDefault() {
  DefaultAnswer& a = Answer();
  std::lock_guard<std::mutex> g(a.m);
  ForgetLocked(a);
}

// A default PCM that another stream holds (a hardware default) still exists.
bool DefaultOpens(const PcmCalls& calls, snd_pcm_stream_t stream) {
  snd_pcm_t* pcm = nullptr;
  const int err = OpenPcm(calls, &pcm, "default", stream);
  if (err >= 0 && pcm) calls.close(pcm);
  return err >= 0 || err == -EBUSY;
}

// Whether the default of each flow opens (render, capture), for a machine
// without a listed card.
std::array<bool, 2> DefaultFlows(const PcmCalls& calls) {
  DefaultAnswer& a = Answer();
  // Held through both opens, so a second caller waits for the answer instead of opening the
  // default again.
  std::lock_guard<std::mutex> g(a.m);
  snd_config_t* now = nullptr;
  if (snd_config_update_ref(&now) < 0) now = nullptr;
  // snd_config_update_ref hands out a new reference each time. When the kept answer stands, that
  // reference is dropped; otherwise the answer takes it over, after ForgetLocked has released the
  // old one.
  if (a.known && a.config == now) {
    if (now) snd_config_unref(now);
  } else {
    ForgetLocked(a);
    a.config = now;
    a.opens[0] = DefaultOpens(calls, SND_PCM_STREAM_PLAYBACK);
    a.opens[1] = DefaultOpens(calls, SND_PCM_STREAM_CAPTURE);
    a.known = true;
  }
  return {a.opens[0], a.opens[1]};
}

std::vector<EndpointSpec> Endpoints() {
  Seam& s = S();
  {
    std::lock_guard<std::mutex> g(s.m);
    if (s.set) return s.endpoints;
  }
  const PcmCalls& calls = Calls();
  const std::vector<int> cards = Cards(calls);
  // With a card listed, both defaults are taken as present without being opened.
  std::array<bool, 2> defaults = {true, true};
  if (cards.empty())
    defaults = DefaultFlows(calls);
  else
    ForgetDefault();
  std::vector<EndpointSpec> list;
  // The defaults go in before the cards, since GetDefaultAudioEndpoint returns the first endpoint
  // of its flow. With cards 1 and 2 listed, the exclusive PCM of the default is hw:1.
  for (int flow = 0; flow < 2; ++flow) {
    if (!defaults[size_t(flow)]) continue;
    EndpointSpec d;
    d.flow = EDataFlow(flow);
    d.id = flow ? u"alsa:default:capture" : u"alsa:default:render";
    d.name = u"Default";
    d.sharedPcm = "default";
    // Without a card the default is all there is, in either mode.
    d.exclusivePcm = cards.empty() ? "default" : "hw:" + std::to_string(cards.front());
    list.push_back(d);
  }
  for (const int card : cards) {
    char* name = nullptr;
    // A card whose name cannot be read is left out in both flows. libasound allocates the name,
    // and it is freed here once converted.
    if (calls.cardName(card, &name) < 0 || !name) continue;
    const std::u16string n = Utf8ToUtf16(name);
    std::free(name);
    const std::string c = std::to_string(card);
    for (int flow = 0; flow < 2; ++flow) {
      // For card 1 the render entry is alsa:1:render, shared through plug over dmix:1 and
      // exclusive through hw:1. dmix mixes several players and dsnoop shares one recording, while
      // hw goes to the device without conversion.
      EndpointSpec e;
      e.flow = EDataFlow(flow);
      e.id = Utf8ToUtf16(("alsa:" + c + (flow ? ":capture" : ":render")).c_str());
      e.name = n;
      e.sharedPcm = flow ? "plug:\"dsnoop:" + c + "\"" : "plug:\"dmix:" + c + "\"";
      e.exclusivePcm = "hw:" + c;
      list.push_back(e);
    }
  }
  return list;
}

// Stereo 32-bit float at 48 kHz, 2 * 32 / 8 = 8 bytes a frame. cbSize 22 is what
// WAVEFORMATEXTENSIBLE adds to WAVEFORMATEX, and channel mask 3 is front left plus front right.
WAVEFORMATEXTENSIBLE MixFormat() {
  WAVEFORMATEXTENSIBLE f{};
  f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f.Format.nChannels = 2;
  f.Format.nSamplesPerSec = 48000;
  f.Format.wBitsPerSample = 32;
  f.Format.nBlockAlign = 8;
  f.Format.nAvgBytesPerSec = 48000 * 8;
  f.Format.cbSize = 22;
  f.Samples.wValidBitsPerSample = 32;
  f.dwChannelMask = 3;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  return f;
}

// A wave format reduced to what a stream needs. Callers test alsa: SND_PCM_FORMAT_UNKNOWN means
// the format cannot be used.
struct Format {
  int channels = 0, rate = 0, bits = 0, validBits = 0;
  bool isFloat = false;
  snd_pcm_format_t alsa = SND_PCM_FORMAT_UNKNOWN;
};

Format Describe(const WAVEFORMATEX* f) {
  Format d;
  if (!f) return d;
  bool pcm = f->wFormatTag == WAVE_FORMAT_PCM;
  d.isFloat = f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  d.validBits = f->wBitsPerSample;
  // The sub-format is read only when cbSize says the extension is there. With a shorter one pcm
  // and isFloat stay false, and the format ends up unknown.
  if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE && f->cbSize >= 22) {
    const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
    pcm = x->SubFormat == KSDATAFORMAT_SUBTYPE_PCM;
    d.isFloat = x->SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    d.validBits = x->Samples.wValidBitsPerSample;
  }
  d.channels = f->nChannels;
  d.rate = int(f->nSamplesPerSec);
  d.bits = f->wBitsPerSample;
  // Channels and rate of at least 1 let later code divide by them. Samples must be packed: stereo
  // 24-bit needs 2 * 24 / 8 = 6 bytes a frame.
  if (d.channels < 1 || d.channels > 32 || d.rate < 1 || f->nBlockAlign != d.channels * d.bits / 8) return Format{};
  if (d.isFloat && d.bits == 32)
    d.alsa = SND_PCM_FORMAT_FLOAT_LE;
  else if (pcm && d.bits == 8)
    d.alsa = SND_PCM_FORMAT_U8;
  else if (pcm && d.bits == 16)
    d.alsa = SND_PCM_FORMAT_S16_LE;
  else if (pcm && d.bits == 24)
    d.alsa = SND_PCM_FORMAT_S24_3LE;
  else if (pcm && d.bits == 32)
    d.alsa = SND_PCM_FORMAT_S32_LE;
  return d;
}

// Converts one sample to float with full scale at 1: 8-bit 128 gives 0, 8-bit 0 gives -1, and
// 16-bit -32768 gives -1. Any width other than 8, 16 and 24 is read as four bytes, so f must be a
// format Describe accepted.
float ReadSample(const Format& f, const BYTE* p) {
  switch (f.bits) {
    case 8:
      return float(int(p[0]) - 128) / 128.0f;
    case 16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return float(v) / 32768.0f;
    }
    case 24: {
      // The three bytes go to the top of the word so that the sign lands in bit 31: bytes 00 00 80
      // give 0x80000000, which is -1.0.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
      return float(double(v) / 2147483648.0);
    }
    default: {
      if (f.isFloat) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
      }
      int32_t v;
      std::memcpy(&v, p, 4);
      return float(double(v) / 2147483648.0);
    }
  }
}

// Applies a gain in place. SetAllVolumes admits only gains from 0 to 1, so the 24-bit and 32-bit
// paths do without a clamp.
void ScaleSample(const Format& f, BYTE* p, float g) {
  switch (f.bits) {
    case 8:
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
      // Shifting down by 8 after loading the top bytes extends the sign: bytes 00 00 80 become
      // -8388608, which at gain 0.5 is -4194304, stored as 00 00 C0.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      v = int32_t(std::lround(v * g));
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
      p[2] = BYTE(v >> 16);
      break;
    }
    default:
      if (f.isFloat) {
        float v;
        std::memcpy(&v, p, 4);
        v *= g;
        std::memcpy(p, &v, 4);
      } else {
        int32_t v;
        std::memcpy(&v, p, 4);
        // Multiplied as double, since a float has 24 significant bits and would lose the low bits
        // of a 32-bit sample.
        v = int32_t(double(v) * g);
        std::memcpy(p, &v, 4);
      }
  }
}

// REFERENCE_TIME counts units of 100 ns, 1e7 a second: 100000 at 48000 Hz is 480 frames.
UINT32 FramesOf(REFERENCE_TIME t, int rate) { return UINT32(std::llround(double(t) * rate / 1e7)); }

// One open PCM or loopback reader, with its buffers and fault state. The methods that touch the
// PCM or the fault state expect the caller to hold m. StopPoller must run without it, because the
// poller thread takes it too. Client objects share the stream by shared_ptr, and the PCM is closed
// when the last reference goes.
struct Stream {
  std::mutex m;
  EndpointSpec spec;
  // Null until Initialize has opened it, and always null for loopback, which reads the seam's
  // store instead.
  snd_pcm_t* pcm = nullptr;
  Format fmt;
  WAVEFORMATEXTENSIBLE record{};
  int frameBytes = 0;
  // lost is never reset: once the device counts as gone, calls that check Usable keep failing and
  // the user needs a new client.
  bool initialized = false, started = false, lost = false, loopback = false, eventDriven = false;
  // Set by Recover and reported once, with the next captured packet.
  bool discontinuity = false;
  // For a PCM, Configure replaces the requested sizes by those the device granted.
  UINT32 bufferFrames = 0, periodFrames = 0;
  // The memory GetBuffer lends out. It must not be resized while held is true, as the user has a
  // pointer into it.
  std::vector<BYTE> staging;
  UINT32 asked = 0;
  bool held = false;
  std::vector<BYTE> pending;  // render bytes libasound has not taken yet
  // One gain per channel, applied to rendered samples in ReleaseBuffer.
  std::vector<float> gains;
  // Read position in the seam's rendered store, in samples, two to a frame.
  size_t loopPos = 0;
  // The user's handle: the poller signals it, and nothing here closes it.
  HANDLE event = nullptr;
  std::thread poller;
  // Atomic because StopPoller clears it without the lock.
  std::atomic<bool> polling{false};

  // The calls this stream makes, fixed when it opens.
  const PcmCalls* calls = &Libasound();
  // Recoveries in a row; a recovery worked once frames moved again and the
  // PCM's state was read without a fault since.
  int failedRecoveries = 0;
  bool movedSinceRecovery = false, cleanSinceRecovery = false;

  ~Stream() {
    StopPoller();
    if (pcm) calls->close(pcm);
  }
  void StopPoller() {
    polling.store(false);
    if (poller.joinable()) poller.join();
  }
  // A loopback stream sits on a render endpoint but is read from, so it counts as capture.
  bool Render() const { return spec.flow == eRender && !loopback; }
  HRESULT Usable() const {
    if (lost) return AUDCLNT_E_DEVICE_INVALIDATED;
    return initialized ? S_OK : AUDCLNT_E_NOT_INITIALIZED;
  }
  // Turns an ALSA error into the result to return and marks the stream lost when the device is
  // gone. The kept answer about the default goes too, as that device may have been behind it.
  HRESULT Fail(int err) {
    const HRESULT hr = FromAlsa(err);
    if (hr == AUDCLNT_E_DEVICE_INVALIDATED) {
      lost = true;
      ForgetDefault();
    }
    return hr;
  }
  // One sign alone does not prove a recovery: a PCM may take frames after every prepare and still
  // show a fault at the next look at its state. Only both together reset the count.
  void Worked() {
    if (movedSinceRecovery && cleanSinceRecovery) failedRecoveries = 0;
  }
  void Moved(snd_pcm_sframes_t frames) {
    if (frames <= 0) return;
    movedSinceRecovery = true;
    Worked();
  }
  void Clean() {
    cleanSinceRecovery = true;
    Worked();
  }
  // An underrun, an overrun, a suspend or another fault of a PCM that is
  // still there: resumed or prepared again (and capture restarted when
  // running). 0 when the stream goes on (what was queued is lost: a
  // discontinuity), else the error to report. Every call is one attempt; a
  // PCM that keeps failing (no frames moved, or its state read with a fault,
  // between two attempts) is reported gone after kMaxFailedRecoveries, so its
  // user takes the path of a removed device (re-open or another output)
  // instead of a break on every round.
  int Recover(int err) {
    if (Gone(err)) return err;
    // -ENODEV is one of the errors that make Fail mark the stream lost.
    if (++failedRecoveries > kMaxFailedRecoveries) return -ENODEV;
    movedSinceRecovery = cleanSinceRecovery = false;
    discontinuity = true;
    int r = 0;
    if (err == -ESTRPIPE) {
      r = calls->resume(pcm);
      // Still waking: asked again at the next call.
      if (r == -EAGAIN) return 0;
      // No resume of its own (-ENOSYS) or a failed one: started afresh.
      if (r < 0) r = calls->prepare(pcm);
    } else {
      r = calls->prepare(pcm);
    }
    // Capture has to be started again here. Render does not: its buffer is empty after a prepare,
    // and Flush starts it once frames are written.
    if (r >= 0 && !Render() && started) r = calls->start(pcm);
    // A device gone now says so; any other failure waits for the next
    // attempt, which the bound above ends.
    return r < 0 && Gone(r) ? r : 0;
  }
  // A plugin without a delay of its own may answer the delay query with a
  // stale figure through an underrun: the room and the state tell. 0, or
  // the error to recover from (-EPIPE for an underrun).
  int Underrun() {
    const snd_pcm_sframes_t room = calls->avail(pcm);
    if (room < 0) return int(room);
    return calls->state(pcm) == SND_PCM_STATE_XRUN ? -EPIPE : 0;
  }
  // Hands the staging bytes to libasound without blocking; one recovery at
  // most per call, so a failing PCM is not retried in a tight loop.
  HRESULT Flush() {
    bool recovered = false;
    while (!pending.empty()) {
      // pending holds whole frames. If 480 wait and 200 are taken, 280 stay, and the short count
      // means the device has no more room, so the loop ends until the next call.
      const snd_pcm_sframes_t frames = snd_pcm_sframes_t(pending.size() / frameBytes);
      snd_pcm_sframes_t n = calls->writei(pcm, pending.data(), snd_pcm_uframes_t(frames));
      if (n == -EAGAIN) return S_OK;
      if (n < 0) {
        if (recovered) return S_OK;  // what is pending waits for the next call
        if (const int err = Recover(int(n)); err < 0) return Fail(err);
        recovered = true;
        continue;
      }
      Moved(n);
      pending.erase(pending.begin(), pending.begin() + ptrdiff_t(n) * frameBytes);
      // The start threshold keeps writes from starting the PCM. One the user has started but that
      // is only prepared, as after a recovery, is started here once it has frames. Errors short of
      // a lost device are left to show at a later call.
      if (started && calls->state(pcm) == SND_PCM_STATE_PREPARED) {
        if (const int err = calls->start(pcm); err < 0 && Gone(err)) return Fail(err);
      }
      if (n < frames) return S_OK;
    }
    return S_OK;
  }
  // Frames queued for render, or ready to read for capture and loopback, never more than
  // bufferFrames. Asking also does work: it flushes pending bytes and recovers from faults, and a
  // fault that was recovered from shows as an empty device, not as an error.
  HRESULT Padding(UINT32* out) {
    *out = 0;
    if (Render()) {
      if (HRESULT hr = Flush(); FAILED(hr)) return hr;
      snd_pcm_sframes_t d = 0;
      int err = Underrun();
      if (err == 0) err = calls->delay(pcm, &d);
      if (err < 0) {
        if (const int r = Recover(err); r < 0) return Fail(r);
        // What the device had queued is gone after a recovery, but the pending bytes still count
        // below.
        d = 0;
      } else {
        Clean();
      }
      // A delay of 300 frames and 1920 pending bytes at 8 bytes a frame make 300 + 240 = 540.
      const int64_t p = int64_t(d < 0 ? 0 : d) + int64_t(pending.size() / frameBytes);
      *out = UINT32(std::min<int64_t>(p, bufferFrames));
      return S_OK;
    }
    if (loopback) {
      Seam& s = S();
      std::lock_guard<std::mutex> g(s.m);
      // Two samples make a frame: 4800 stored and 2880 read leave 960 frames. The inner min keeps
      // the subtraction from wrapping when the store is shorter than the read position, as after
      // ClearTestConfiguration.
      const auto& r = s.rendered[spec.id];
      *out = UINT32(std::min<size_t>((r.size() - std::min(loopPos, r.size())) / 2, bufferFrames));
      return S_OK;
    }
    snd_pcm_sframes_t a = calls->avail(pcm);
    if (a < 0) {
      if (const int r = Recover(int(a)); r < 0) return Fail(r);
      a = 0;
    } else {
      Clean();
    }
    *out = UINT32(std::min<int64_t>(a, bufferFrames));
    return S_OK;
  }
};

using StreamPtr = std::shared_ptr<Stream>;
using Lock = std::lock_guard<std::mutex>;

// Playback side of a stream. GetBuffer lends zeroed staging memory; ReleaseBuffer scales it,
// copies it for loopback and appends it to pending, from where Flush writes it to the PCM.
class RenderClient : public NullObject<IAudioRenderClient> {
 public:
  explicit RenderClient(StreamPtr s) : m_s(std::move(s)) {}
  HRESULT GetBuffer(UINT32 frames, BYTE** data) override {
    if (!data) return E_POINTER;
    *data = nullptr;
    Stream& s = *m_s;
    Lock g(s.m);
    if (HRESULT hr = s.Usable(); FAILED(hr)) return hr;
    if (s.held) return AUDCLNT_E_OUT_OF_ORDER;
    UINT32 padding = 0;
    if (HRESULT hr = s.Padding(&padding); FAILED(hr)) return hr;
    // Added in 64 bits, as a huge frame count could wrap 32 bits and pass the test.
    if (int64_t(frames) + padding > s.bufferFrames) return AUDCLNT_E_BUFFER_TOO_LARGE;
    // The extra byte gives a usable pointer even when zero frames are asked for.
    s.staging.assign(size_t(frames) * s.frameBytes + 1, 0);
    s.asked = frames;
    s.held = true;
    *data = s.staging.data();
    return S_OK;
  }
  HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) override {
    Stream& s = *m_s;
    Lock g(s.m);
    if (s.lost) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!s.held) return frames ? AUDCLNT_E_OUT_OF_ORDER : S_OK;
    // A refused size leaves the buffer held, so the user can release it again with a fitting one.
    if (frames > s.asked) return AUDCLNT_E_INVALID_SIZE;
    s.held = false;
    const size_t bytes = size_t(frames) * s.frameBytes;
    if (flags & AUDCLNT_BUFFERFLAGS_SILENT) std::memset(s.staging.data(), 0, bytes);
    const int width = s.frameBytes / s.fmt.channels;
    // A gain of exactly 1 is skipped, which leaves those samples bit for bit as the user wrote
    // them.
    for (UINT32 f = 0; f < frames; ++f)
      for (int c = 0; c < s.fmt.channels; ++c)
        if (s.gains[size_t(c)] != 1.0f)
          ScaleSample(s.fmt, s.staging.data() + size_t(f) * s.frameBytes + c * width, s.gains[size_t(c)]);
    // What this process renders is what the endpoint's loopback hears.
    if (s.fmt.channels == 2 && s.fmt.rate == 48000) {
      // Runs after the gains, so loopback hears the sound at the set volume. Other rates and
      // channel counts are left out because the store has one fixed layout.
      Seam& seam = S();
      Lock l(seam.m);
      auto& r = seam.rendered[s.spec.id];
      for (UINT32 f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
          r.push_back(ReadSample(s.fmt, s.staging.data() + size_t(f) * s.frameBytes + c * width));
      // Keep about ten seconds.
      if (r.size() > 48000 * 2 * 20) r.erase(r.begin(), r.begin() + 48000 * 2 * 10);
    }
    // Queued even when the device has no room now: Flush hands over what fits, and the rest goes
    // with later calls.
    s.pending.insert(s.pending.end(), s.staging.begin(), s.staging.begin() + ptrdiff_t(bytes));
    return s.Flush();
  }

 private:
  StreamPtr m_s;
};

// Read side of a device or loopback stream, handing out at most one period at a time. Device
// frames leave the PCM already in GetBuffer, while the loopback position moves only in
// ReleaseBuffer.
class CaptureClient : public NullObject<IAudioCaptureClient> {
 public:
  explicit CaptureClient(StreamPtr s) : m_s(std::move(s)) {}
  HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                    UINT64* counterPosition) override {
    if (!data || !frames || !flags) return E_POINTER;
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    Stream& s = *m_s;
    Lock g(s.m);
    if (HRESULT hr = s.Usable(); FAILED(hr)) return hr;
    if (s.held) return AUDCLNT_E_OUT_OF_ORDER;
    UINT32 avail = 0;
    if (HRESULT hr = s.Padding(&avail); FAILED(hr)) return hr;
    // Loopback gives what is there up to a period, a device a whole period or nothing. With a
    // period of 480 and 300 frames ready, loopback hands out 300 and a device reports an empty
    // buffer.
    const UINT32 n = s.loopback ? std::min(avail, s.periodFrames) : (avail >= s.periodFrames ? s.periodFrames : 0);
    if (n == 0) return AUDCLNT_S_BUFFER_EMPTY;
    s.staging.assign(size_t(n) * s.frameBytes, 0);
    if (s.loopback) {
      Seam& seam = S();
      Lock l(seam.m);
      const auto& r = seam.rendered[s.spec.id];
      // 8 bytes a frame, because Initialize admits loopback only as stereo 32-bit float, the
      // layout of the store.
      std::memcpy(s.staging.data(), r.data() + s.loopPos, size_t(n) * 8);
    } else {
      const snd_pcm_sframes_t got = s.calls->readi(s.pcm, s.staging.data(), n);
      if (got == -EAGAIN) return AUDCLNT_S_BUFFER_EMPTY;
      if (got < 0) {
        if (const int err = s.Recover(int(got)); err < 0) return s.Fail(err);
        // The recovery dropped what was queued, so there is nothing to hand out now. The next
        // packet carries the discontinuity flag.
        return AUDCLNT_S_BUFFER_EMPTY;
      }
      s.Moved(got);
      if (got < snd_pcm_sframes_t(n)) return AUDCLNT_S_BUFFER_EMPTY;
    }
    *flags = s.discontinuity ? AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY : 0;
    s.discontinuity = false;
    s.asked = n;
    s.held = true;
    *data = s.staging.data();
    *frames = n;
    if (devicePosition) *devicePosition = 0;
    if (counterPosition) *counterPosition = 0;
    return S_OK;
  }
  HRESULT ReleaseBuffer(UINT32 frames) override {
    Stream& s = *m_s;
    Lock g(s.m);
    if (s.lost) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (!s.held) return frames ? AUDCLNT_E_OUT_OF_ORDER : S_OK;
    // A packet is released whole or with 0. For loopback, 0 leaves the position where it was, so
    // the same frames are offered again.
    if (frames != 0 && frames != s.asked) return AUDCLNT_E_INVALID_SIZE;
    s.held = false;
    if (s.loopback) s.loopPos += size_t(frames) * 2;
    return S_OK;
  }
  HRESULT GetNextPacketSize(UINT32* frames) override {
    if (!frames) return E_POINTER;
    *frames = 0;
    Stream& s = *m_s;
    Lock g(s.m);
    if (HRESULT hr = s.Usable(); FAILED(hr)) return hr;
    if (s.held) {
      *frames = s.asked;
      return S_OK;
    }
    // The rule for the size is the one in GetBuffer. The two must agree, or a user told of a
    // packet would get none.
    UINT32 avail = 0;
    if (HRESULT hr = s.Padding(&avail); FAILED(hr)) return hr;
    *frames = s.loopback ? std::min(avail, s.periodFrames) : (avail >= s.periodFrames ? s.periodFrames : 0);
    return S_OK;
  }

 private:
  StreamPtr m_s;
};

class StreamVolume : public NullObject<IAudioStreamVolume> {
 public:
  explicit StreamVolume(StreamPtr s) : m_s(std::move(s)) {}
  HRESULT GetChannelCount(UINT32* count) override {
    if (!count) return E_POINTER;
    Lock g(m_s->m);
    *count = UINT32(m_s->fmt.channels);
    return S_OK;
  }
  HRESULT SetAllVolumes(UINT32 count, const float* gains) override {
    if (!gains) return E_POINTER;
    Lock g(m_s->m);
    if (count != UINT32(m_s->fmt.channels)) return E_INVALIDARG;
    // All gains are checked before any is stored, so a refused call changes nothing. The negated
    // range test also refuses NaN, which fails every comparison.
    for (UINT32 i = 0; i < count; ++i)
      if (!(gains[i] >= 0.0f && gains[i] <= 1.0f)) return E_INVALIDARG;
    m_s->gains.assign(gains, gains + count);
    return S_OK;
  }

 private:
  StreamPtr m_s;
};

// Opens, configures, starts and stops one Stream and hands out its services. A failed Initialize
// leaves initialized false, so it may be called again with another format or mode.
class AudioClient : public NullObject<IAudioClient> {
 public:
  explicit AudioClient(StreamPtr s) : m_s(std::move(s)) {}
  // The poller holds its own reference to the stream, which would live on for as long as the
  // thread runs, so the thread is ended here.
  ~AudioClient() override { m_s->StopPoller(); }

  HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME duration, REFERENCE_TIME periodicity,
                     const WAVEFORMATEX* format, const GUID*) override {
    if (!format) return E_POINTER;
    Stream& s = *m_s;
    Lock g(s.m);
    if (s.initialized) return AUDCLNT_E_ALREADY_INITIALIZED;
    if (duration < 0 || periodicity < 0) return E_INVALIDARG;
    const Format f = Describe(format);
    if (f.alsa == SND_PCM_FORMAT_UNKNOWN) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    s.loopback = (flags & AUDCLNT_STREAMFLAGS_LOOPBACK) != 0;
    if (s.loopback && (s.spec.flow != eRender || mode != AUDCLNT_SHAREMODE_SHARED))
      return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
    if (s.loopback && (f.channels != 2 || f.rate != 48000 || !f.isFloat)) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    s.eventDriven = (flags & AUDCLNT_STREAMFLAGS_EVENTCALLBACK) != 0;
    s.fmt = f;
    s.frameBytes = format->nBlockAlign;
    // Without a period 100000 is used, 10 ms. At 48 kHz and with no duration that makes a period
    // of 480 and a buffer of 960 frames. Capture and loopback ask for at least half a second,
    // 24000 frames, which gives a late reader room.
    const REFERENCE_TIME period = periodicity > 0 ? periodicity : 100000;
    REFERENCE_TIME buffer = std::max<REFERENCE_TIME>(duration, 2 * period);
    if (s.spec.flow == eCapture || s.loopback) buffer = std::max<REFERENCE_TIME>(buffer, 5000000);
    s.periodFrames = std::max<UINT32>(1, FramesOf(period, f.rate));
    s.bufferFrames = std::max(s.periodFrames, FramesOf(buffer, f.rate));
    if (!s.loopback) {
      const std::string& name = mode == AUDCLNT_SHAREMODE_EXCLUSIVE ? s.spec.exclusivePcm : s.spec.sharedPcm;
      const snd_pcm_stream_t dir = s.spec.flow == eRender ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
      // Fixed here so that the PCM is closed through the same table that opened it.
      s.calls = &Calls();
      int err = OpenPcm(*s.calls, &s.pcm, name, dir);
      if (err < 0) {
        s.pcm = nullptr;
        // The default may have gone with it: asked again at the next listing.
        ForgetDefault();
        return FromAlsa(err);
      }
      err = Configure(s, f);
      if (err < 0) {
        s.calls->close(s.pcm);
        // Cleared so that the stream's destructor does not close it a second time.
        s.pcm = nullptr;
        return err == -EINVAL ? AUDCLNT_E_UNSUPPORTED_FORMAT : FromAlsa(err);
      }
    } else {
      Seam& seam = S();
      Lock l(seam.m);
      // Starts at the end of the store, so only sound rendered from now on is heard.
      s.loopPos = seam.rendered[s.spec.id].size();
    }
    std::memcpy(&s.record, format, std::min<size_t>(sizeof(WAVEFORMATEX) + format->cbSize, sizeof(s.record)));
    s.gains.assign(size_t(f.channels), 1.0f);
    s.initialized = true;
    return S_OK;
  }
  HRESULT GetBufferSize(UINT32* frames) override {
    if (!frames) return E_POINTER;
    Lock g(m_s->m);
    if (HRESULT hr = m_s->Usable(); FAILED(hr)) return hr;
    *frames = m_s->bufferFrames;
    return S_OK;
  }
  HRESULT GetStreamLatency(REFERENCE_TIME* latency) override {
    if (!latency) return E_POINTER;
    Lock g(m_s->m);
    if (HRESULT hr = m_s->Usable(); FAILED(hr)) return hr;
    *latency = REFERENCE_TIME(double(m_s->periodFrames) * 1e7 / m_s->fmt.rate);
    return S_OK;
  }
  HRESULT GetCurrentPadding(UINT32* frames) override {
    if (!frames) return E_POINTER;
    Lock g(m_s->m);
    if (HRESULT hr = m_s->Usable(); FAILED(hr)) return hr;
    // For render this also flushes, so a user who only asks for the padding still moves pending
    // bytes along.
    return m_s->Padding(frames);
  }
  // Shared mode answers from the format alone. For one it does not know it offers the mix format,
  // in memory the caller frees with CoTaskMemFree. Exclusive mode opens the PCM for the test, so a
  // device in use returns that error and no answer about the format.
  HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format, WAVEFORMATEX** closest) override {
    if (closest) *closest = nullptr;
    if (!format) return E_POINTER;
    const Format f = Describe(format);
    if (mode == AUDCLNT_SHAREMODE_SHARED) {
      // plug converts every format it knows.
      if (f.alsa != SND_PCM_FORMAT_UNKNOWN) return S_OK;
      if (!closest) return AUDCLNT_E_UNSUPPORTED_FORMAT;
      WAVEFORMATEXTENSIBLE mix = MixFormat();
      *closest = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(mix)));
      if (!*closest) return E_OUTOFMEMORY;
      std::memcpy(*closest, &mix, sizeof(mix));
      return S_FALSE;
    }
    if (f.alsa == SND_PCM_FORMAT_UNKNOWN) return AUDCLNT_E_UNSUPPORTED_FORMAT;
    snd_pcm_t* pcm = nullptr;
    const snd_pcm_stream_t dir = m_s->spec.flow == eRender ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    const PcmCalls& calls = Calls();
    int err = OpenPcm(calls, &pcm, m_s->spec.exclusivePcm, dir);
    if (err < 0) return FromAlsa(err);
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_malloc(&hw);
    snd_pcm_hw_params_any(pcm, hw);
    const bool ok = snd_pcm_hw_params_test_format(pcm, hw, f.alsa) == 0 &&
                    snd_pcm_hw_params_test_channels(pcm, hw, unsigned(f.channels)) == 0 &&
                    snd_pcm_hw_params_test_rate(pcm, hw, unsigned(f.rate), 0) == 0;
    snd_pcm_hw_params_free(hw);
    calls.close(pcm);
    return ok ? S_OK : AUDCLNT_E_UNSUPPORTED_FORMAT;
  }
  HRESULT GetMixFormat(WAVEFORMATEX** format) override {
    if (!format) return E_POINTER;
    const WAVEFORMATEXTENSIBLE mix = MixFormat();
    *format = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(mix)));
    if (!*format) return E_OUTOFMEMORY;
    std::memcpy(*format, &mix, sizeof(mix));
    return S_OK;
  }
  // Fixed figures of 10 ms and 3 ms; the device is not asked. The first is also the period
  // Initialize takes when none is given.
  HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) override {
    if (!defaultPeriod && !minimumPeriod) return E_POINTER;
    if (defaultPeriod) *defaultPeriod = 100000;
    if (minimumPeriod) *minimumPeriod = 30000;
    return S_OK;
  }
  HRESULT Start() override {
    Stream& s = *m_s;
    Lock g(s.m);
    if (HRESULT hr = s.Usable(); FAILED(hr)) return hr;
    if (s.started) return AUDCLNT_E_NOT_STOPPED;
    if (s.eventDriven && !s.event) return AUDCLNT_E_EVENTHANDLE_NOT_SET;
    if (s.pcm) {
      // started is still false, so this Flush only fills the buffer, and the start below finds
      // sound already queued.
      if (s.Render() && FAILED(s.Flush())) return s.Fail(-ENODEV);
      // A render PCM with nothing queued may refuse to start (-EBADFD): it
      // starts at its first write.
      const int err = s.calls->start(s.pcm);
      if (err < 0 && err != -EBADFD) {
        if (const int r = s.Recover(err); r < 0) return s.Fail(r);
      }
    }
    s.started = true;
    if (s.eventDriven && !s.polling.load()) {
      s.polling.store(true);
      // The captured pointer keeps the stream alive for as long as the thread uses it.
      s.poller = std::thread([self = m_s] { Poll(self); });
    }
    return S_OK;
  }
  // Drops what is queued and prepares the PCM, so that a later Start finds it ready. A stream that
  // is not running returns S_FALSE and is left alone.
  HRESULT Stop() override {
    Stream& s = *m_s;
    HRESULT hr = S_OK;
    {
      Lock g(s.m);
      if (hr = s.Usable(); FAILED(hr)) return hr;
      if (!s.started) return S_FALSE;
      s.started = false;
      if (s.pcm) {
        s.calls->drop(s.pcm);
        s.pending.clear();
        // Any other failure of the prepare shows, and is recovered from, at
        // the next start.
        if (const int err = s.calls->prepare(s.pcm); err < 0 && Gone(err)) hr = s.Fail(err);
      }
    }
    // Outside the lock's scope: Poll takes the stream's lock in each round, and joining it with
    // the lock held would deadlock.
    s.StopPoller();
    return hr;
  }
  HRESULT SetEventHandle(HANDLE event) override {
    if (!event) return E_INVALIDARG;
    Lock g(m_s->m);
    if (HRESULT hr = m_s->Usable(); FAILED(hr)) return hr;
    if (!m_s->eventDriven) return AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED;
    m_s->event = event;
    return S_OK;
  }
  // Services exist only for an initialized stream, so they can count on fmt and gains being set.
  // Each call makes a new object on the same Stream. Loopback gets the capture service although
  // its endpoint renders.
  HRESULT GetService(REFIID iid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    Lock g(m_s->m);
    if (HRESULT hr = m_s->Usable(); FAILED(hr)) return hr;
    if (iid == IID_IAudioRenderClient) {
      if (!m_s->Render()) return E_NOINTERFACE;
      *ppv = static_cast<IAudioRenderClient*>(new RenderClient(m_s));
      return S_OK;
    }
    if (iid == IID_IAudioCaptureClient) {
      if (m_s->Render()) return E_NOINTERFACE;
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
  // The caller holds the stream's lock and closes the PCM on a negative result. Once a step has
  // failed, err skips those after it. Access, format, channels and rate must be met exactly, while
  // buffer and period are wishes the device may round.
  static int Configure(Stream& s, const Format& f) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(s.pcm, hw);
    if (err >= 0) err = snd_pcm_hw_params_set_access(s.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err >= 0) err = snd_pcm_hw_params_set_format(s.pcm, hw, f.alsa);
    if (err >= 0) err = snd_pcm_hw_params_set_channels(s.pcm, hw, unsigned(f.channels));
    if (err >= 0) err = snd_pcm_hw_params_set_rate(s.pcm, hw, unsigned(f.rate), 0);
    snd_pcm_uframes_t buffer = s.bufferFrames, period = s.periodFrames;
    if (err >= 0) snd_pcm_hw_params_set_buffer_size_near(s.pcm, hw, &buffer);
    if (err >= 0) snd_pcm_hw_params_set_period_size_near(s.pcm, hw, &period, nullptr);
    if (err >= 0) err = snd_pcm_hw_params(s.pcm, hw);
    if (err < 0) return err;
    // The granted sizes may differ from the wishes, and padding, packets and events all count in
    // them. The period is kept between 1 and the buffer size.
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    s.bufferFrames = UINT32(buffer);
    s.periodFrames = std::max<UINT32>(1, std::min(UINT32(period), UINT32(buffer)));
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(s.pcm, sw);
    // The boundary is where ALSA's frame counters wrap, far beyond the buffer size, so writes
    // never fill up to a threshold placed there.
    snd_pcm_uframes_t boundary = 0;
    snd_pcm_sw_params_get_boundary(sw, &boundary);
    // Render starts when the client is started, not at the first write.
    snd_pcm_sw_params_set_start_threshold(s.pcm, sw, s.spec.flow == eRender ? boundary : 1);
    snd_pcm_sw_params_set_avail_min(s.pcm, sw, s.periodFrames);
    snd_pcm_sw_params(s.pcm, sw);
    return s.calls->prepare(s.pcm);
  }

  // The capture events: one whenever a period is ready.
  static void Poll(StreamPtr s) {
    // About four looks a period, at least 500 microseconds apart: 480 frames at 48 kHz give 480 *
    // 250000 / 48000 = 2500.
    const auto nap = std::chrono::microseconds(std::max<int64_t>(500, int64_t(s->periodFrames) * 250000 / s->fmt.rate));
    while (s->polling.load()) {
      bool ready = false;
      HANDLE event = nullptr;
      {
        Lock g(s->m);
        UINT32 avail = 0;
        const HRESULT hr = s->Padding(&avail);
        event = s->event;
        // A failure counts as ready too, so that a waiting user wakes and learns of the error from
        // the next call. The loop then ends.
        ready = FAILED(hr) || avail >= s->periodFrames;
        if (FAILED(hr)) s->polling.store(false);
      }
      // Signalled after the lock is released, so the woken user does not run straight into it.
      if (ready && event) SetEvent(event);
      std::this_thread::sleep_for(nap);
    }
  }

  StreamPtr m_s;
};

// One endpoint as it was when listed. Activate opens nothing and GetState reports active without
// asking, so a device that has gone shows only when a client opens its PCM.
class Device : public NullObject<IMMDevice> {
 public:
  explicit Device(EndpointSpec spec) : m_spec(std::move(spec)) {}
  HRESULT Activate(REFIID iid, DWORD, PROPVARIANT*, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IAudioClient) return E_NOINTERFACE;
    // Each activation gets a Stream of its own, so two clients of one device share neither buffers
    // nor volumes.
    auto s = std::make_shared<Stream>();
    s->spec = m_spec;
    *ppv = static_cast<IAudioClient*>(new AudioClient(std::move(s)));
    return S_OK;
  }
  HRESULT OpenPropertyStore(DWORD, IPropertyStore** store) override {
    if (!store) return E_POINTER;
    *store = new PropertyStore(m_spec.name);
    return S_OK;
  }
  HRESULT GetId(LPWSTR* id) override {
    if (!id) return E_POINTER;
    // The size plus one copies the terminating zero too. The caller frees the string with
    // CoTaskMemFree.
    const std::u16string& s = m_spec.id;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  HRESULT GetState(DWORD* state) override {
    if (!state) return E_POINTER;
    *state = DEVICE_STATE_ACTIVE;
    return S_OK;
  }

 private:
  EndpointSpec m_spec;
};

// A snapshot of the list: cards that come or go later do not change it.
class Collection : public NullObject<IMMDeviceCollection> {
 public:
  explicit Collection(std::vector<EndpointSpec> list) : m_list(std::move(list)) {}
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
  std::vector<EndpointSpec> m_list;
};

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
bool IsDefaultId(const std::u16string& id) { return id.rfind(u"alsa:default:", 0) == 0; }

class Enumerator : public NullObject<IMMDeviceEnumerator> {
 public:
  HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) override {
    if (!devices) return E_POINTER;
    *devices = nullptr;
    // An unknown flow or state bit is an error, but a valid mask without the active state gives an
    // empty collection.
    if (flow < eRender || flow > eAll || (stateMask & ~DEVICE_STATEMASK_ALL)) return E_INVALIDARG;
    std::vector<EndpointSpec> list;
    if (stateMask & DEVICE_STATE_ACTIVE) {
      const std::vector<EndpointSpec> all = Endpoints();
      // The default stands in the list only where no card's endpoint of its
      // flow does: through plugins it is then the one way to the sound.
      bool card[2] = {false, false};
      // Index 0 is render and 1 is capture. If a configured list has a card endpoint for render
      // only, the default render entry is hidden and the default capture entry stays.
      for (auto& e : all)
        if (!IsDefaultId(e.id)) card[e.flow == eCapture] = true;
      for (auto& e : all)
        if ((flow == eAll || e.flow == flow) && (!IsDefaultId(e.id) || !card[e.flow == eCapture])) list.push_back(e);
    }
    *devices = new Collection(std::move(list));
    return S_OK;
  }
  // The role is checked but does not change the choice: the first endpoint of the flow wins.
  HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    if ((flow != eRender && flow != eCapture) || role < eConsole || role > eCommunications) return E_INVALIDARG;
    const std::vector<EndpointSpec> all = Endpoints();
    for (auto& e : all)
      if (e.flow == flow) {
        *device = new Device(e);
        return S_OK;
      }
    return E_NOTFOUND;
  }
};

}  // namespace

// Tells whether sound can be offered, by the same steps as Endpoints but without building the
// list. A test configuration counts as available even when its endpoint list is empty.
bool Available() {
  Seam& s = S();
  {
    std::lock_guard<std::mutex> g(s.m);
    if (s.set) return true;
  }
  const PcmCalls& calls = Calls();
  if (!Cards(calls).empty()) {
    ForgetDefault();
    return true;
  }
  const std::array<bool, 2> defaults = DefaultFlows(calls);
  return defaults[0] || defaults[1];
}

const PcmCalls& LibasoundCalls() { return Libasound(); }

// Null brings libasound back. The answer about the default is forgotten because the other table
// gave it; streams already initialized keep the table they opened with.
void SetPcmCalls(const PcmCalls* calls) {
  g_calls.store(calls);
  ForgetDefault();
}

HRESULT CreateEnumerator(IMMDeviceEnumerator** out) {
  if (!out) return E_POINTER;
  *out = new Enumerator;
  return S_OK;
}

void SetTestConfiguration(const std::string& configText, const std::vector<EndpointSpec>& endpoints) {
  SilenceErrors();
  snd_config_t* top = nullptr;
  if (snd_config_top(&top) >= 0) {
    snd_input_t* in = nullptr;
    if (snd_input_buffer_open(&in, configText.data(), ssize_t(configText.size())) >= 0) {
      // Text that does not load leaves top null. The endpoints given still take effect, and their
      // PCMs then open through the global configuration.
      if (snd_config_load(top, in) < 0) {
        snd_config_delete(top);
        top = nullptr;
      }
      snd_input_close(in);
    }
  }
  Seam& s = S();
  std::lock_guard<std::mutex> g(s.m);
  // OpenPcm uses the tree only under this lock, so no open can be reading it while it is deleted.
  if (s.config) snd_config_delete(s.config);
  s.set = true;
  s.config = top;
  s.endpoints = endpoints;
}

// Returns listing and opening to the devices found through Calls and empties the loopback store,
// which stays as it is when one test configuration replaces another.
void ClearTestConfiguration() {
  Seam& s = S();
  std::lock_guard<std::mutex> g(s.m);
  s.set = false;
  if (s.config) snd_config_delete(s.config);
  s.config = nullptr;
  s.endpoints.clear();
  s.rendered.clear();
}

}  // namespace alsa_audio
