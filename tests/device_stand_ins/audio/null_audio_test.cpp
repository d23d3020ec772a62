/*
 * Checks the null audio endpoints through the same COM calls a program makes: enumerate, activate
 * a client, initialize it, get a service, start, and exchange packets. The fixture puts time under
 * manual control, so frames are consumed or captured only when AdvanceClock moves it, and counts
 * can be compared exactly; one test switches to the real clock. Clock values are in units of 100
 * ns, so 10000 is 1 ms. Endpoints, faults and records are global state addressed by endpoint id,
 * which Reset clears around each test. DirectSound enumeration, class registration and thread
 * priorities are checked as well.
 */
#include "device_stand_ins/audio/null/null_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "device_stand_ins/audio/audio_backend.h"
#include "device_stand_ins/audio/direct_sound_enum.h"
#include "platform/com/class_table.h"
#include "platform/com/task_memory.h"
#include "platform/threads/event.h"
#include "platform/threads/thread_priority.h"

namespace {

using namespace null_audio;

// Owns one reference and releases it on destruction. operator& does not release a held pointer, so
// the tests pass the same Ref again only after a call that failed and left it empty.
template <class I>
struct Ref {
  I* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  I** operator&() { return &p; }
  I* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

class NullAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // Set before any stream exists, so that no real time enters the frame counts.
    UseManualClock(true);
    EndpointConfig speakers;
    speakers.flow = eRender;
    speakers.id = u"{render.1}";
    speakers.name = u"Speakers";
    AddEndpoint(speakers);
    EndpointConfig mic;
    mic.flow = eCapture;
    mic.id = u"{capture.1}";
    mic.name = u"Microphone";
    mic.mixFormat = PcmFormat(2, 48000, 16);
    // 100000 units are 10 ms, and 48000 * 0.010 gives the 480 frames.
    mic.minimumPeriod = 100000;  // 480 frames
    mic.source.kind = SourceKind::Ramp;
    AddEndpoint(mic);
    // Present in the configuration but not usable: it shows up only when the state mask asks for
    // it, and must be missing from active lists and from the DirectSound list.
    EndpointConfig gone;
    gone.flow = eRender;
    gone.id = u"{render.2}";
    gone.name = u"Old";
    gone.state = DEVICE_STATE_NOTPRESENT;
    AddEndpoint(gone);
    ASSERT_EQ(CreateEnumerator(&m_enum), S_OK);
  }
  // m_enum is still held here, since the fixture's members are destroyed after TearDown, so the
  // enumerator outlives the endpoints it lists.
  void TearDown() override { Reset(); }

  void Device(EDataFlow flow, IMMDevice** out) {
    ASSERT_EQ(m_enum->GetDefaultAudioEndpoint(flow, eMultimedia, out), S_OK);
  }
  // The device is released on return; the client keeps working without it. An endpoint fault on
  // activation has to be tested with Activate directly, because this helper asserts success.
  void Client(EDataFlow flow, IAudioClient** out) {
    Ref<IMMDevice> d;
    Device(flow, &d);
    ASSERT_EQ(d->Activate(IID_IAudioClient, 0x17, nullptr, reinterpret_cast<void**>(out)), S_OK);
  }

  Ref<IMMDeviceEnumerator> m_enum;
};

TEST_F(NullAudio, EnumeratesByFlowStateAndDefault) {
  Ref<IMMDeviceCollection> all;
  ASSERT_EQ(m_enum->EnumAudioEndpoints(eRender, DEVICE_STATEMASK_ALL, &all), S_OK);
  UINT n = 0;
  all->GetCount(&n);
  EXPECT_EQ(n, 2u);
  Ref<IMMDeviceCollection> active;
  m_enum->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE | DEVICE_STATE_UNPLUGGED, &active);
  active->GetCount(&n);
  EXPECT_EQ(n, 1u);
  Ref<IMMDevice> d;
  // With one active endpoint the only valid index is 0. The failed call leaves d empty, so it can
  // be filled by the next line.
  EXPECT_EQ(active->Item(1, &d), E_INVALIDARG);
  Device(eCapture, &d);
  LPWSTR id = nullptr;
  ASSERT_EQ(d->GetId(&id), S_OK);
  EXPECT_EQ(std::u16string(id), u"{capture.1}");
  // The id string belongs to the caller and is freed once it has been compared.
  CoTaskMemFree(id);
  Ref<IPropertyStore> store;
  ASSERT_EQ(d->OpenPropertyStore(STGM_READ, &store), S_OK);
  PROPVARIANT v;
  ASSERT_EQ(store->GetValue(PKEY_Device_FriendlyName, &v), S_OK);
  ASSERT_EQ(v.vt, VT_LPWSTR);
  EXPECT_EQ(std::u16string(v.pwszVal), u"Microphone");
  // Clearing frees the string and resets the type, so the name has to be read before this.
  EXPECT_EQ(PropVariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  SetDefault(eRender, u"");
  Ref<IMMDevice> none;
  EXPECT_EQ(m_enum->GetDefaultAudioEndpoint(eRender, eMultimedia, &none), E_NOTFOUND);
  // eAll is no single direction, so it is refused as a bad argument and not reported as a missing
  // default.
  EXPECT_EQ(m_enum->GetDefaultAudioEndpoint(eAll, eMultimedia, &none), E_INVALIDARG);
}

TEST_F(NullAudio, RenderConsumesAtTheNominalRate) {
  Ref<IAudioClient> c;
  Client(eRender, &c);
  const WAVEFORMATEXTENSIBLE f = FloatFormat(2, 48000);
  // A duration of 1000000 is 100 ms, which at 48000 Hz makes the 4800 frames checked below.
  ASSERT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 1000000, 0, &f.Format, nullptr), S_OK);
  EXPECT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 1000000, 0, &f.Format, nullptr), AUDCLNT_E_ALREADY_INITIALIZED);
  UINT32 size = 0;
  ASSERT_EQ(c->GetBufferSize(&size), S_OK);
  EXPECT_EQ(size, 4800u);
  Ref<IAudioRenderClient> r;
  ASSERT_EQ(c->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&r)), S_OK);
  Ref<IAudioStreamVolume> vol;
  ASSERT_EQ(c->GetService(IID_IAudioStreamVolume, reinterpret_cast<void**>(&vol)), S_OK);
  // One gain per channel, each at most 1. A wrong count or a gain of 1.5 is refused, and the
  // refused calls leave no entry in Volumes.
  const float gains[2] = {1.0f, 0.5f};
  ASSERT_EQ(vol->SetAllVolumes(2, gains), S_OK);
  const float bad[2] = {1.5f, 0.0f};
  EXPECT_EQ(vol->SetAllVolumes(2, bad), E_INVALIDARG);
  EXPECT_EQ(vol->SetAllVolumes(1, gains), E_INVALIDARG);
  BYTE* data = nullptr;
  // Asks for more than the 4800 frames of the whole buffer; the stream stays usable afterwards.
  EXPECT_EQ(r->GetBuffer(5000, &data), AUDCLNT_E_BUFFER_TOO_LARGE);
  ASSERT_EQ(r->GetBuffer(480, &data), S_OK);
  // 480 frames of 2 channels are 960 floats, or 3840 bytes.
  std::vector<float> written(960);
  for (size_t i = 0; i < written.size(); ++i) written[i] = float(i) / 1000.0f;
  std::memcpy(data, written.data(), written.size() * 4);
  ASSERT_EQ(r->ReleaseBuffer(480, 0), S_OK);
  ASSERT_EQ(c->Start(), S_OK);
  UINT32 padding = 0;
  // 5 ms consume 240 of the 480 queued frames.
  AdvanceClock(50000);  // 5 ms
  c->GetCurrentPadding(&padding);
  EXPECT_EQ(padding, 240u);
  // 10 ms would take 480 frames but only 240 are left. Padding stops at 0, and the record gets no
  // silence for the shortfall, so its size still equals what was written.
  AdvanceClock(100000);
  c->GetCurrentPadding(&padding);
  EXPECT_EQ(padding, 0u);
  int ch = 0;
  const std::vector<float> rendered = Rendered(u"{render.1}", &ch);
  EXPECT_EQ(ch, 2);
  ASSERT_EQ(rendered.size(), written.size());
  // Exact comparison works because the expected value is computed with the same float gains; the
  // record holds the sound after the stream volume.
  for (size_t i = 0; i < written.size(); ++i) ASSERT_EQ(rendered[i], written[i] * gains[i % 2]) << i;
  EXPECT_EQ(Volumes(u"{render.1}").size(), 1u);
  EXPECT_EQ(c->Stop(), S_OK);
  EXPECT_EQ(StartCount(u"{render.1}"), 1);
  EXPECT_EQ(StopCount(u"{render.1}"), 1);
  const auto inits = Initializes(u"{render.1}");
  // Refused Initialize calls are recorded with their result, in the order they were made.
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[0].duration, 1000000);
  EXPECT_EQ(inits[0].result, S_OK);
  EXPECT_EQ(inits[1].result, AUDCLNT_E_ALREADY_INITIALIZED);
  EXPECT_EQ(inits[0].format.Format.nSamplesPerSec, 48000u);
}

// An endpoint that plays for hours keeps the last seconds of its record
// (memory stays flat), counts every frame, and a loopback stream that fell
// behind that window hears on from its start, flagged as a gap.
TEST_F(NullAudio, RenderRecordKeepsTheLastSecondsOnly) {
  Ref<IAudioClient> c, loop;
  Client(eRender, &c);
  Client(eRender, &loop);
  const WAVEFORMATEXTENSIBLE f = FloatFormat(2, 48000);
  ASSERT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, &f.Format, nullptr), S_OK);  // 1 s
  ASSERT_EQ(loop->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, &f.Format, nullptr), S_OK);
  Ref<IAudioRenderClient> r;
  ASSERT_EQ(c->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&r)), S_OK);
  Ref<IAudioCaptureClient> lcap;
  ASSERT_EQ(loop->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&lcap)), S_OK);
  // The loopback stream starts first and is not read until the end, so it falls behind by the
  // whole run.
  ASSERT_EQ(loop->Start(), S_OK);
  ASSERT_EQ(c->Start(), S_OK);
  // Frame i carries i on the left and -i on the right (exact in float).
  constexpr int64_t kChunk = 4800;  // 100 ms
  // Five seconds more than the record keeps, so exactly 240000 frames are dropped. Floats hold
  // whole numbers exactly up to 16777216, about 349 s at this rate, which limits how long this run
  // may get.
  constexpr int64_t kTotal = (kRecordKeptSeconds + 5) * 48000;
  for (int64_t done = 0; done < kTotal; done += kChunk) {
    BYTE* data = nullptr;
    ASSERT_EQ(r->GetBuffer(UINT32(kChunk), &data), S_OK);
    float* v = reinterpret_cast<float*>(data);
    for (int64_t i = 0; i < kChunk; ++i) {
      v[2 * i] = float(done + i);
      v[2 * i + 1] = -float(done + i);
    }
    ASSERT_EQ(r->ReleaseBuffer(UINT32(kChunk), 0), S_OK);
    // 100 ms consume exactly the chunk just written, so the next GetBuffer finds an empty buffer.
    AdvanceClock(1000000);
  }
  const int64_t kept = int64_t(kRecordKeptSeconds) * 48000;
  EXPECT_EQ(RenderedFrames(u"{render.1}"), kTotal);
  int ch = 0;
  const std::vector<float> rendered = Rendered(u"{render.1}", &ch);
  EXPECT_EQ(ch, 2);
  ASSERT_EQ(int64_t(rendered.size()), kept * 2);
  // The first frame kept is kTotal - kept = 240000, and the last is kTotal - 1.
  for (int64_t i = 0; i < kept; ++i) {
    ASSERT_EQ(rendered[size_t(2 * i)], float(kTotal - kept + i)) << i;
    ASSERT_EQ(rendered[size_t(2 * i + 1)], -float(kTotal - kept + i)) << i;
  }
  BYTE* data = nullptr;
  UINT32 frames = 0;
  DWORD flags = 0;
  // The reader's position, frame 0, is no longer kept, so it is moved to frame 240000 and the jump
  // is flagged.
  ASSERT_EQ(lcap->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
  ASSERT_GT(frames, 0u);
  EXPECT_NE(flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY, 0u);
  for (UINT32 i = 0; i < frames; ++i) ASSERT_EQ(reinterpret_cast<float*>(data)[2 * i], float(kTotal - kept + i)) << i;
  EXPECT_EQ(lcap->ReleaseBuffer(frames), S_OK);
}

TEST_F(NullAudio, SkewAndStall) {
  // The flow is left at its default, which the render list below shows to be a render endpoint.
  EndpointConfig fast;
  fast.id = u"{render.fast}";
  fast.name = u"Fast";
  fast.rateSkew = 1.01;
  AddEndpoint(fast);
  Ref<IMMDeviceCollection> list;
  m_enum->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &list);
  Ref<IMMDevice> d;
  // Index 1 because the ordinary speakers come first; the endpoint that is not present is filtered
  // out.
  ASSERT_EQ(list->Item(1, &d), S_OK);
  Ref<IAudioClient> c;
  ASSERT_EQ(d->Activate(IID_IAudioClient, 0x17, nullptr, reinterpret_cast<void**>(&c)), S_OK);
  const WAVEFORMATEXTENSIBLE f = FloatFormat(2, 48000);
  ASSERT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, &f.Format, nullptr), S_OK);
  Ref<IAudioRenderClient> r;
  c->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&r));
  BYTE* data = nullptr;
  // Fills the whole 1 s buffer, so every consumed frame shows directly as missing padding.
  ASSERT_EQ(r->GetBuffer(48000, &data), S_OK);
  r->ReleaseBuffer(48000, AUDCLNT_BUFFERFLAGS_SILENT);
  c->Start();
  // 100 ms are nominally 4800 frames; 4800 * 1.01 gives 4848.
  AdvanceClock(1000000);  // 100 ms at 1.01
  UINT32 padding = 0;
  c->GetCurrentPadding(&padding);
  EXPECT_EQ(padding, 48000u - 4848u);
  // While stalled, time passes but nothing is consumed. After the stall only the new 100 ms count:
  // the total is 2 * 4848 = 9696, with no catching up.
  StallClock(u"{render.fast}", true);
  AdvanceClock(1000000);
  c->GetCurrentPadding(&padding);
  EXPECT_EQ(padding, 48000u - 4848u);
  StallClock(u"{render.fast}", false);
  AdvanceClock(1000000);
  c->GetCurrentPadding(&padding);
  EXPECT_EQ(padding, 48000u - 2 * 4848u);
}

TEST_F(NullAudio, CaptureSignalsOncePerPeriodAndLoopbackHearsTheRender) {
  Ref<IAudioClient> c;
  Client(eCapture, &c);
  const WAVEFORMATEXTENSIBLE f = PcmFormat(2, 48000, 16);
  ASSERT_EQ(
      c->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 100000, 100000, &f.Format, nullptr),
      S_OK);
  // A stream initialized for event callbacks must be given its event before it can start.
  EXPECT_EQ(c->Start(), AUDCLNT_E_EVENTHANDLE_NOT_SET);
  // An auto-reset event, initially unset: each successful wait takes the signal, so a later wait
  // sees only a new one.
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(c->SetEventHandle(ev), S_OK);
  Ref<IAudioCaptureClient> cap;
  ASSERT_EQ(c->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&cap)), S_OK);
  ASSERT_EQ(c->Start(), S_OK);
  // 9 ms are short of the 10 ms period; the next 1 ms completes it and sets the event.
  AdvanceClock(90000);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  AdvanceClock(10000);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  UINT32 n = 0;
  ASSERT_EQ(cap->GetNextPacketSize(&n), S_OK);
  EXPECT_EQ(n, 480u);
  BYTE* data = nullptr;
  UINT32 frames = 0;
  DWORD flags = 0;
  UINT64 pos = 0;
  ASSERT_EQ(cap->GetBuffer(&data, &frames, &flags, &pos, nullptr), S_OK);
  const int16_t* s = reinterpret_cast<const int16_t*>(data);
  // The ramp starts at the lowest 16-bit value and rises by one per frame, alike on both channels.
  // Index 2 * 479 + 1 is the right sample of the last frame, -32289.
  EXPECT_EQ(s[0], -32768);
  EXPECT_EQ(s[2 * 479 + 1], -32768 + 479);
  EXPECT_EQ(cap->ReleaseBuffer(frames), S_OK);
  cap->GetNextPacketSize(&n);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(EventHandlesSet(u"{capture.1}"), 1);

  // Loopback of the render endpoint: exactly what it consumed, no events.
  Ref<IAudioClient> render, loop;
  Client(eRender, &render);
  Client(eRender, &loop);
  const WAVEFORMATEXTENSIBLE ff = FloatFormat(2, 48000);
  ASSERT_EQ(render->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 1000000, 0, &ff.Format, nullptr), S_OK);
  ASSERT_EQ(loop->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK, 0, 0, &ff.Format, nullptr), S_OK);
  // The loopback stream was initialized without the event flag, so it takes no event.
  EXPECT_EQ(loop->SetEventHandle(ev), AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED);
  Ref<IAudioCaptureClient> lcap;
  ASSERT_EQ(loop->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&lcap)), S_OK);
  Ref<IAudioRenderClient> rc;
  render->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&rc));
  // Loopback is running before the render stream consumes anything, so it misses no frame.
  loop->Start();
  render->Start();
  ASSERT_EQ(rc->GetBuffer(100, &data), S_OK);
  // Multiples of 1/256 are exact in float, so the samples can be compared for equality.
  for (int i = 0; i < 200; ++i) reinterpret_cast<float*>(data)[i] = float(i) / 256.0f;
  rc->ReleaseBuffer(100, 0);
  // Time for 4800 frames passes, but only 100 were queued. Loopback delivers those 100 and adds no
  // silence.
  AdvanceClock(1000000);
  ASSERT_EQ(lcap->GetNextPacketSize(&n), S_OK);
  EXPECT_EQ(n, 100u);
  ASSERT_EQ(lcap->GetBuffer(&data, &frames, &flags, &pos, nullptr), S_OK);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(reinterpret_cast<float*>(data)[i], float(i) / 256.0f);
  lcap->ReleaseBuffer(frames);
  CloseHandle(ev);
}

TEST_F(NullAudio, FaultsAreInjected) {
  const std::u16string mic = u"{capture.1}";
  EndpointFaults faults;
  faults.activate = E_ACCESSDENIED;
  SetFaults(mic, faults);
  Ref<IMMDevice> d;
  Device(eCapture, &d);
  Ref<IAudioClient> c;
  EXPECT_EQ(d->Activate(IID_IAudioClient, 0x17, nullptr, reinterpret_cast<void**>(&c)), E_ACCESSDENIED);

  // SetFaults replaces the whole set, so starting from a fresh value removes the activation error.
  faults = EndpointFaults{};
  faults.giveClosest = true;
  faults.closest = PcmFormat(1, 44100, 16);
  faults.initializeFailures = 2;
  faults.noCaptureClient = true;
  SetFaults(mic, faults);
  ASSERT_EQ(d->Activate(IID_IAudioClient, 0x17, nullptr, reinterpret_cast<void**>(&c)), S_OK);
  const WAVEFORMATEXTENSIBLE f = PcmFormat(2, 48000, 16);
  WAVEFORMATEX* closest = nullptr;
  // S_FALSE comes with an allocated suggestion, which the caller must free. The request equals the
  // endpoint's own mix format, so the refusal is purely the fault's doing.
  ASSERT_EQ(c->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, &f.Format, &closest), S_FALSE);
  ASSERT_NE(closest, nullptr);
  EXPECT_EQ(closest->nSamplesPerSec, 44100u);
  CoTaskMemFree(closest);
  // Two failures are used up, and neither marks the client as initialized, so the third call on
  // the same client succeeds.
  EXPECT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 0, 0, &f.Format, nullptr), AUDCLNT_E_UNSUPPORTED_FORMAT);
  EXPECT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 0, 0, &f.Format, nullptr), AUDCLNT_E_UNSUPPORTED_FORMAT);
  EXPECT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 0, 0, &f.Format, nullptr), S_OK);
  Ref<IAudioCaptureClient> cap;
  EXPECT_EQ(c->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&cap)), E_NOINTERFACE);
  // A render service is refused on a capture stream in any case, so cap stays empty and the
  // mismatched pointer type does no harm.
  EXPECT_EQ(c->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&cap)), E_NOINTERFACE);
}

TEST_F(NullAudio, SilentPacketsBacklogAndLoss) {
  const std::u16string mic = u"{capture.1}";
  Ref<IAudioClient> c;
  Client(eCapture, &c);
  const WAVEFORMATEXTENSIBLE f = PcmFormat(2, 48000, 16);
  ASSERT_EQ(
      c->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 1000000, 100000, &f.Format, nullptr),
      S_OK);
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  c->SetEventHandle(ev);
  Ref<IAudioCaptureClient> cap;
  c->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&cap));
  EndpointFaults faults;
  // The three faults act together: the first packet is silent, the event waits until three periods
  // have piled up, and the first GetBuffer fails. The 100 ms buffer holds ten periods, so the
  // backlog fits.
  faults.silentPackets = 1;
  faults.backlogPeriods = 3;
  faults.getBufferFailures = 1;
  SetFaults(mic, faults);
  c->Start();
  // 20 ms are two periods, one short of the backlog; 30 ms reach it.
  AdvanceClock(200000);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  AdvanceClock(100000);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  BYTE* data = nullptr;
  UINT32 frames = 0;
  DWORD flags = 0;
  EXPECT_EQ(cap->GetBuffer(&data, &frames, &flags, nullptr, nullptr), AUDCLNT_E_BUFFER_ERROR);
  EXPECT_EQ(data, nullptr);
  // The failed call did not consume its packet: the silent one is still delivered, and three
  // packets are counted in all.
  ASSERT_EQ(cap->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
  EXPECT_TRUE(flags & AUDCLNT_BUFFERFLAGS_SILENT);
  cap->ReleaseBuffer(frames);
  int packets = 1;
  UINT32 n = 0;
  while (SUCCEEDED(cap->GetNextPacketSize(&n)) && n) {
    ASSERT_EQ(cap->GetBuffer(&data, &frames, &flags, nullptr, nullptr), S_OK);
    EXPECT_EQ(flags & AUDCLNT_BUFFERFLAGS_SILENT, 0u);
    cap->ReleaseBuffer(frames);
    ++packets;
  }
  EXPECT_EQ(packets, 3);

  // The loss is set 5 ms ahead, so calls before that time still succeed.
  LoseEndpoint(mic, ClockNow() + 50000);
  EXPECT_EQ(cap->GetNextPacketSize(&n), S_OK);
  AdvanceClock(50000);
  // The signal comes after half a period and without a backlog, so it stems from the loss. It
  // wakes a waiting thread, which then gets the error from its next call.
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);  // the loss is signalled once
  AdvanceClock(300000);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  EXPECT_EQ(cap->GetNextPacketSize(&n), AUDCLNT_E_DEVICE_INVALIDATED);
  EXPECT_EQ(c->Stop(), AUDCLNT_E_DEVICE_INVALIDATED);
  Ref<IMMDevice> d;
  // A lost endpoint is still found as the default; it is Activate that reports the loss.
  Device(eCapture, &d);
  Ref<IAudioClient> again;
  EXPECT_EQ(d->Activate(IID_IAudioClient, 0x17, nullptr, reinterpret_cast<void**>(&again)),
            AUDCLNT_E_DEVICE_INVALIDATED);
  // Restoring lets new clients be activated but does not revive existing ones: a program has to
  // build its stream again.
  RestoreEndpoint(mic);
  EXPECT_EQ(d->Activate(IID_IAudioClient, 0x17, nullptr, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(cap->GetNextPacketSize(&n), AUDCLNT_E_DEVICE_INVALIDATED);  // old streams stay lost
  CloseHandle(ev);
}

TEST_F(NullAudio, RealClockConsumesInRealTime) {
  UseManualClock(false);
  Ref<IAudioClient> c;
  Client(eRender, &c);
  const WAVEFORMATEXTENSIBLE f = FloatFormat(2, 48000);
  ASSERT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 0, &f.Format, nullptr), S_OK);
  Ref<IAudioRenderClient> r;
  c->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&r));
  BYTE* data = nullptr;
  // 4800 frames last 100 ms. The silent flag means the buffer need not be written.
  ASSERT_EQ(r->GetBuffer(4800, &data), S_OK);
  r->ReleaseBuffer(4800, AUDCLNT_BUFFERFLAGS_SILENT);
  c->Start();
  UINT32 padding = 4800;
  // Ends as soon as the buffer is empty; the 2000 rounds allow at least about 2 s before the test
  // fails.
  for (int i = 0; i < 2000 && padding > 0; ++i) {
    Sleep(1);
    c->GetCurrentPadding(&padding);
  }
  EXPECT_EQ(padding, 0u);
}

TEST_F(NullAudio, BackendClassAndDirectSoundList) {
  EXPECT_STREQ(CurrentAudioBackend().name, "null");
  // The class has to be registered before CoCreateInstance can find it.
  RegisterAudioEndpointClass();
  Ref<IMMDeviceEnumerator> e;
  ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                             reinterpret_cast<void**>(&e)),
            S_OK);
  struct Seen {
    std::vector<std::u16string> names;
    std::vector<GUID> guids;
    int withoutGuid = 0;
  } seen;
  // The lambda captures nothing, so it converts to a plain callback pointer; results go through
  // the context pointer instead. Returning TRUE keeps the enumeration going.
  auto cb = [](GUID* g, LPCWSTR desc, LPCWSTR, void* ctx) -> BOOL {
    auto* s = static_cast<Seen*>(ctx);
    s->names.push_back(desc);
    if (g)
      s->guids.push_back(*g);
    else
      ++s->withoutGuid;
    return TRUE;
  };
  ASSERT_EQ(DirectSoundEnumerateW(cb, &seen), S_OK);
  // The entry without a GUID comes first, followed by the one active endpoint. It adds a name but
  // no GUID, so guids[0] belongs to names[1].
  ASSERT_EQ(seen.names.size(), 2u);
  EXPECT_EQ(seen.withoutGuid, 1);
  EXPECT_EQ(seen.names[1], u"Speakers");
  EXPECT_EQ(seen.guids[0], DirectSoundGuidFromEndpointId(u"{render.1}"));
  EXPECT_NE(seen.guids[0], DirectSoundGuidFromEndpointId(u"{render.2}"));
  EXPECT_EQ(DirectSoundEnumerateW(nullptr, nullptr), E_INVALIDARG);
}

// Reads `frames` float frames of a capture endpoint configured with `source`.
std::vector<float> CaptureFloat(const CaptureSource& source, UINT32 frames) {
  EndpointConfig c;
  c.flow = eCapture;
  c.id = u"{capture.source}";
  c.name = u"Source";
  c.mixFormat = FloatFormat(1, 48000);
  c.minimumPeriod = 100000;
  c.source = source;
  AddEndpoint(c);
  // Needed because the fixture's microphone may already be the default capture endpoint.
  SetDefault(eCapture, c.id);
  Ref<IMMDeviceEnumerator> e;
  CreateEnumerator(&e);
  Ref<IMMDevice> d;
  e->GetDefaultAudioEndpoint(eCapture, eMultimedia, &d);
  Ref<IAudioClient> client;
  d->Activate(IID_IAudioClient, 0x17, nullptr, reinterpret_cast<void**>(&client));
  client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 10000000, 100000, &c.mixFormat.Format, nullptr);
  Ref<IAudioCaptureClient> cap;
  client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&cap));
  client->Start();
  // Converts frames to clock units, multiplying first to keep precision: 4800 frames become
  // 1000000, or 100 ms. All of it is captured before the first read, so it must fit the 1 s
  // buffer.
  AdvanceClock(REFERENCE_TIME(frames) * 10000000 / 48000);
  std::vector<float> out;
  UINT32 n = 0;
  while (SUCCEEDED(cap->GetNextPacketSize(&n)) && n && out.size() < frames) {
    BYTE* data = nullptr;
    UINT32 got = 0;
    DWORD flags = 0;
    cap->GetBuffer(&data, &got, &flags, nullptr, nullptr);
    // The format is mono, so frames and floats are the same count. Whole packets are appended; the
    // result has exactly the requested length when that is a multiple of 480.
    out.insert(out.end(), reinterpret_cast<float*>(data), reinterpret_cast<float*>(data) + got);
    cap->ReleaseBuffer(got);
  }
  return out;
}

TEST_F(NullAudio, BiphaseMarkAndBufferSources) {
  // 2400 cells a second at 48 kHz: 20 samples a cell. Every cell starts with
  // a transition; a 1 has one more in its middle.
  CaptureSource ltc;
  ltc.kind = SourceKind::Biphase;
  ltc.bits = {0, 1, 1, 0, 1, 0, 0, 0};
  ltc.amplitude = 0.25;
  const std::vector<float> wave = CaptureFloat(ltc, 4800);
  ASSERT_EQ(wave.size(), 4800u);
  // Cell 0 is skipped because its first sample has no predecessor to compare with. The bits repeat
  // every 8 cells.
  for (size_t cell = 1; cell + 1 < wave.size() / 20; ++cell) {
    int flips = 0;
    // The comparison with the sample before includes the transition at the cell's start. Cell 1
    // carries a 1 and has two flips, cell 3 carries a 0 and has one.
    for (size_t i = cell * 20; i < cell * 20 + 20; ++i) flips += (wave[i] != wave[i - 1]) ? 1 : 0;
    EXPECT_EQ(flips, 1 + ltc.bits[cell % ltc.bits.size()]) << cell;
    EXPECT_EQ(std::fabs(wave[cell * 20]), 0.25f);
  }
  // Removes the first source endpoint so that its id can be added again. The manual clock is
  // chosen anew after Reset, as in SetUp.
  Reset();
  UseManualClock(true);
  CaptureSource buf;
  buf.kind = SourceKind::Buffer;
  buf.buffer = {0.5f, -0.25f, 0.125f};
  const std::vector<float> b = CaptureFloat(buf, 480);
  ASSERT_EQ(b.size(), 480u);
  EXPECT_EQ(b[0], 0.5f);
  EXPECT_EQ(b[1], -0.25f);
  EXPECT_EQ(b[2], 0.125f);
  // Past its last sample the buffer source gives silence and does not repeat.
  EXPECT_EQ(b[3], 0.0f);
}

TEST(ThreadPriority, BestEffortOnTheCallingThread) {
  EXPECT_EQ(SetThreadPriority(GetCurrentThread(), 7), FALSE);
  // Only the calling thread can be changed; another handle is refused, as is the priority value 7.
  EXPECT_EQ(SetThreadPriority(reinterpret_cast<HANDLE>(1), THREAD_PRIORITY_NORMAL), FALSE);
  EXPECT_EQ(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL), TRUE);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
  // Puts the thread back to normal, since later tests run on it too.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

}  // namespace
