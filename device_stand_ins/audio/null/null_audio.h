#pragma once
// The null audio back-end: endpoints that a test describes, on a clock that
// is real (monotonic) or moved by hand. Render streams consume at their
// nominal rate times the endpoint's skew and record what they consumed,
// with the stream volumes applied; capture streams produce a chosen signal
// at that rate, signalling their event once per period (loopback streams
// never signal). A stream's buffer holds at least two default periods, a
// capture stream's at least half a second. Faults are injected per
// endpoint; what the streams were asked to do is read back. A shared
// stream initialised with AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM takes any
// format its rate and channels describe; its samples are recorded as they
// come (a stream of other channels starts a new record).
#include <string>
#include <vector>

#include "device_stand_ins/audio/core_audio.h"

namespace null_audio {

enum class SourceKind { Silence, Sine, Ramp, Biphase, Buffer, Loopback };

// What a capture endpoint hears. Every channel carries the same signal.
struct CaptureSource {
  SourceKind kind = SourceKind::Silence;
  double frequency = 1000.0;  // sine, Hz
  double amplitude = 0.5;     // sine and biphase, full scale 1.0
  // Biphase mark: cells of bitRate per second; every cell starts with a
  // transition, a 1 has another in its middle. The pattern repeats.
  std::vector<uint8_t> bits;
  double bitRate = 2400.0;
  // Buffer: one value per frame (full scale 1.0), then silence.
  std::vector<float> buffer;
  // Loopback: the identifier of a render endpoint whose consumed audio is heard.
  std::u16string loopbackOf;
};
// Ramp: frame f carries the 16-bit value (f mod 65536) - 32768 on every
// channel (scaled to the stream's depth), so a gap or a repeat shows.

struct EndpointConfig {
  EDataFlow flow = eRender;
  std::u16string id;
  std::u16string name;
  bool nameReadable = true;  // false: the property store has no friendly name
  DWORD state = DEVICE_STATE_ACTIVE;
  WAVEFORMATEXTENSIBLE mixFormat{};  // zero: float stereo at 48 kHz
  REFERENCE_TIME defaultPeriod = 100000;
  REFERENCE_TIME minimumPeriod = 30000;
  // Formats IsFormatSupported accepts besides the mix format (compared by
  // channels, rate, container and valid bits, float or integer).
  std::vector<WAVEFORMATEXTENSIBLE> accepted;
  double rateSkew = 1.0;  // the endpoint's clock runs this much faster
  CaptureSource source;
};

struct EndpointFaults {
  HRESULT activate = S_OK;         // Activate fails with this
  HRESULT formatSupported = S_OK;  // IsFormatSupported fails with this
  bool giveClosest = false;        // IsFormatSupported answers S_FALSE with `closest`
  WAVEFORMATEXTENSIBLE closest{};
  int initializeFailures = 0;  // the next n Initialize calls fail
  HRESULT initializeError = AUDCLNT_E_UNSUPPORTED_FORMAT;
  bool noRenderClient = false;
  bool noCaptureClient = false;
  int getBufferFailures = 0;  // the next n GetBuffer calls fail (capture and render)
  HRESULT getBufferError = AUDCLNT_E_BUFFER_ERROR;
  int silentPackets = 0;   // the next n capture packets are flagged silent and hold garbage
  int backlogPeriods = 0;  // the next event comes only after n periods
};

struct InitializeRecord {
  AUDCLNT_SHAREMODE mode;
  DWORD flags;
  REFERENCE_TIME duration;
  REFERENCE_TIME periodicity;
  WAVEFORMATEXTENSIBLE format;  // the first cbSize + 18 bytes as given
  HRESULT result;
};

// Forgets every endpoint, stream record and fault; the clock becomes real.
void Reset();
// Adds an endpoint (a zero mix format becomes float stereo at 48 kHz).
void AddEndpoint(const EndpointConfig& config);
// The default endpoint of a flow; an empty id means none. Without a call the
// first active endpoint of the flow is the default.
void SetDefault(EDataFlow flow, const std::u16string& id);

// Manual clock: time moves only by AdvanceClock, which also signals the
// events that fall due. A real clock reads the performance counter.
void UseManualClock(bool manual);
void AdvanceClock(REFERENCE_TIME delta);
// The back-end's clock in 100-ns units.
REFERENCE_TIME ClockNow();

void SetFaults(const std::u16string& id, const EndpointFaults& faults);
EndpointFaults GetFaults(const std::u16string& id);
// Appends frames (one value each, full scale 1.0) to a capture endpoint's
// buffer source (another source becomes an empty buffer first). They are
// heard from now on: a running stream that has passed the buffer's end
// hears them next, as if a cable had just been plugged in.
void PushCaptureSamples(const std::u16string& id, const std::vector<float>& values);
// A stalled endpoint's clock stands still: nothing is consumed or captured.
void StallClock(const std::u16string& id, bool stalled);
// At clock time `at` (now when at is at or before now) the endpoint is lost:
// its streams answer AUDCLNT_E_DEVICE_INVALIDATED from then on, an
// event-driven capture stream gets its event set once, and Activate fails
// the same way until RestoreEndpoint.
void LoseEndpoint(const std::u16string& id, REFERENCE_TIME at);
void RestoreEndpoint(const std::u16string& id);

// Read-back.
std::vector<InitializeRecord> Initializes(const std::u16string& id);
int StartCount(const std::u16string& id);
int StopCount(const std::u16string& id);
int EventHandlesSet(const std::u16string& id);
// Frames the endpoint's capture streams (loopback included) have released.
int64_t CapturedFrames(const std::u16string& id);
// What the endpoint's render streams consumed, interleaved, as float (full
// scale 1.0) with the volumes applied; *channels gets the channel count.
// Only the last kRecordKeptSeconds (at the playing stream's rate) are kept,
// so an endpoint that plays for hours holds a bounded record.
inline constexpr int kRecordKeptSeconds = 20;
std::vector<float> Rendered(const std::u16string& id, int* channels);
// Frames the endpoint's render streams consumed since its record began
// (Reset, or a stream of other channels), the ones no longer kept included.
int64_t RenderedFrames(const std::u16string& id);
// Every SetAllVolumes call, in order.
std::vector<std::vector<float>> Volumes(const std::u16string& id);

// Helpers for configurations.
WAVEFORMATEXTENSIBLE FloatFormat(int channels, int rate);
WAVEFORMATEXTENSIBLE PcmFormat(int channels, int rate, int bits);

// The back-end's enumerator (what CoCreateInstance hands out when the null
// back-end serves the process).
HRESULT CreateEnumerator(IMMDeviceEnumerator** out);

}  // namespace null_audio
