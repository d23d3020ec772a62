/*
 * Checks how a capture opens a device by name, agrees on a format, delivers packets and copes with
 * a lost device, using null endpoints whose clock the tests move by hand. The fixture builds the
 * endpoints; a test then starts an owner, whose capture thread hands over the packets. Feed
 * advances the clock until enough bytes have arrived, after which the signal tests close the owner
 * and compare its packets with the known source. Faults set on an endpoint steer the failing
 * paths. Clock and endpoints are shared state, so the fixture resets them around each test.
 */
#include "audio/capture_wasapi.h"

#include <gtest/gtest.h>

#include "capture_test_support.h"

namespace {

using namespace null_audio;
using namespace capture_test;

class CaptureThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    UseManualClock(true);
    AddEndpoint(Endpoint(eRender, u"{r1}", u"Speakers", FloatFormat(2, 48000), SourceKind::Silence));
    EndpointConfig mic = Endpoint(eCapture, u"{c1}", u"Mic", PcmFormat(2, 48000, 16), SourceKind::Ramp);
    // The microphone takes this second format besides its mix format, so the closest match offered
    // in the negotiation test can be initialized.
    mic.accepted.push_back(PcmFormat(2, 32000, 16));
    AddEndpoint(mic);
    AddEndpoint(Endpoint(eCapture, u"{c2}", u"Line (loopback)", PcmFormat(1, 48000, 16), SourceKind::Silence));
  }
  void TearDown() override { Reset(); }

  // Moves the clock in 1 ms steps until the owner has `bytes`.
  static bool Feed(TestCaptureOwner& o, uint64_t bytes, int maxSteps = 5000) {
    // The clock counts units of 100 ns, so 10000 is 1 ms and the default limit is 5 s of device
    // time. The inner wait gives the capture thread up to 2 ms of real time to deliver; running
    // out of it is no failure and just leads to the next step.
    for (int i = 0; i < maxSteps && o.Bytes() < bytes; ++i) {
      AdvanceClock(10000);
      WaitUntil([&] { return o.Bytes() >= bytes; }, 2);
    }
    return o.Bytes() >= bytes;
  }
};

TEST_F(CaptureThreaded, OpeningRules) {
  TestCaptureOwner o;
  EXPECT_EQ(o.StartCapture(nullptr), E_INVALIDARG);
  EXPECT_EQ(o.StartCapture(u"Nothing"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(o.StartCapture(u"mic"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));  // names compare exactly

  ASSERT_EQ(o.StartCapture(u"PC Sounds (Loopback)"), S_OK);
  EXPECT_TRUE(o.IsLoopback());
  auto inits = Initializes(u"{r1}");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].flags, AUDCLNT_STREAMFLAGS_LOOPBACK);
  EXPECT_EQ(inits[0].duration, 100000);
  EXPECT_EQ(inits[0].periodicity, 100000);
  // The endpoint mixes in 32-bit float; the negative bit count marks float samples.
  EXPECT_EQ(o.CaptureFormat().nBitsPerSample, -32);

  // A lower-case marker is not the loopback marker.
  ASSERT_EQ(o.StartCapture(u"Line (loopback)"), S_OK);
  EXPECT_FALSE(o.IsLoopback());
  inits = Initializes(u"{c2}");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].flags, AUDCLNT_STREAMFLAGS_EVENTCALLBACK);
  // Every opening of another device (the failed ones too) stops the owner first.
  EXPECT_EQ(o.reopenStops, 4);

  // The same name again keeps the device and the thread; a null name reuses it.
  ASSERT_EQ(o.StartCapture(u"Line (loopback)"), S_OK);
  ASSERT_EQ(o.StartCapture(nullptr), S_OK);
  // Still the four stops from before: "Nothing", "mic", the loopback and the line. The first call,
  // with a null name and no device to reuse, was refused without one.
  EXPECT_EQ(o.reopenStops, 4);
  EXPECT_EQ(Initializes(u"{c2}").size(), 1u);
  EXPECT_TRUE(WaitUntil([] { return StartCount(u"{c2}") == 1; }));
  EXPECT_EQ(StartCount(u"{c2}"), 1);
  EXPECT_EQ(WorkerThreadState(&o.CaptureThread()), 1);
  // Close(true) also forgets the device name, so the null name that worked above has nothing left
  // to reuse.
  o.Close(true);
  EXPECT_EQ(o.DeviceName(), nullptr);
  EXPECT_EQ(o.StartCapture(nullptr), E_INVALIDARG);
}

TEST_F(CaptureThreaded, FormatNegotiationAndInitializeRetries) {
  K_AUD_PROPS requested = {1, 44100, 0, 0};
  EndpointFaults f;
  f.giveClosest = true;
  f.closest = PcmFormat(2, 32000, 16);
  f.initializeFailures = 3;
  SetFaults(u"{c1}", f);
  TestCaptureOwner o;
  ASSERT_EQ(o.StartCapture(u"Mic", &requested), S_OK);
  auto inits = Initializes(u"{c1}");
  ASSERT_EQ(inits.size(), 4u);  // three failures, then the closest match works
  EXPECT_EQ(inits[3].format.Format.nSamplesPerSec, 32000u);
  // The capture reports the format that was really opened, not the 44100 Hz mono that was
  // requested.
  EXPECT_EQ(o.CaptureFormat().nSamplesPerSec, 32000);
  EXPECT_EQ(o.CaptureFormat().nChannels, 2);
  o.Close(true);

  // Four failures: the opening fails with the last one and nothing is open.
  f = EndpointFaults{};
  f.initializeFailures = 4;
  f.initializeError = E_ACCESSDENIED;
  SetFaults(u"{c1}", f);
  TestCaptureOwner p;
  EXPECT_EQ(p.StartCapture(u"Mic"), E_ACCESSDENIED);
  EXPECT_FALSE(p.IsOpen());
  EXPECT_EQ(WorkerThreadState(&p.CaptureThread()), 0);

  // Refused outright, and the owner's exclusive mode.
  f = EndpointFaults{};
  f.formatSupported = AUDCLNT_E_UNSUPPORTED_FORMAT;
  SetFaults(u"{c1}", f);
  EXPECT_EQ(p.StartCapture(u"Mic"), AUDCLNT_E_UNSUPPORTED_FORMAT);
  // Default faults lift the refusal; with it in place the exclusive opening below would fail too.
  SetFaults(u"{c1}", EndpointFaults{});
  XMLParse::XMLNodePtr props;
  XMLParse::CreatePropsNode(&props, u"k-props", nullptr, nullptr);
  XMLParse::PropsSetBool(props, u"audio.exclusive_mode", true);
  ASSERT_EQ(p.StartCapture(u"Mic", nullptr, props), S_OK);
  EXPECT_EQ(Initializes(u"{c1}").back().mode, AUDCLNT_SHAREMODE_EXCLUSIVE);
}

TEST_F(CaptureThreaded, RampStaysUnbrokenThroughBacklogAndSilentPackets) {
  TestCaptureOwner o;
  ASSERT_EQ(o.StartCapture(u"Mic"), S_OK);
  ASSERT_TRUE(WaitUntil([] { return StartCount(u"{c1}") == 1; }));
  // 480 frames of 4 bytes make one 10 ms packet, so five packets (9600 bytes) arrive before the
  // faults begin. The later target of 20 packets is a running total, not 20 more.
  ASSERT_TRUE(Feed(o, 480 * 4 * 5));
  EndpointFaults f;
  f.backlogPeriods = 4;
  f.silentPackets = 2;
  f.getBufferFailures = 1;
  SetFaults(u"{c1}", f);
  ASSERT_TRUE(Feed(o, 480 * 4 * 20));
  o.Close(false);
  const auto packets = o.Packets();
  int64_t frame = 0;
  int silent = 0;
  for (const auto& p : packets) {
    ASSERT_EQ(p.bytes.size() % 4, 0u);
    const int64_t n = int64_t(p.bytes.size() / 4);
    EXPECT_EQ(p.bytes.size(), 1920u);  // 480 frames of 16-bit stereo
    if (p.silent) {
      ++silent;
      for (uint8_t b : p.bytes) ASSERT_EQ(b, 0);
    } else {
      const int16_t* s = reinterpret_cast<const int16_t*>(p.bytes.data());
      for (int64_t i = 0; i < n; ++i) {
        // The source counts frames up from -32768 and wraps after 65536, so frame 480, the first
        // of the second packet, must hold -32288. A lost or repeated frame would shift all values
        // after it.
        const int16_t want = int16_t(((frame + i) & 0xFFFF) - 32768);
        ASSERT_EQ(s[2 * i], want) << frame + i;
        ASSERT_EQ(s[2 * i + 1], want);
      }
    }
    // Silent packets advance the count as well: the ramp runs on beneath them, and the next
    // audible packet must continue behind the frames they covered.
    frame += n;
  }
  EXPECT_EQ(silent, 2);
  EXPECT_GE(frame, 480 * 20);
}

TEST_F(CaptureThreaded, LoopbackEqualsWhatTheRenderEndpointConsumed) {
  TestCaptureOwner o;
  ASSERT_EQ(o.StartCapture(u"PC Sounds (Loopback)"), S_OK);
  // Loopback hears what is played after its stream started.
  ASSERT_TRUE(WaitUntil([] { return StartCount(u"{r1}") == 1; }));
  // Play 0.1 s of a known signal on the render endpoint.
  IMMDeviceEnumerator* e = nullptr;
  ASSERT_EQ(CreateEnumerator(&e), S_OK);
  IMMDevice* d = nullptr;
  e->GetDefaultAudioEndpoint(eRender, eMultimedia, &d);
  IAudioClient* c = nullptr;
  d->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&c));
  const WAVEFORMATEXTENSIBLE fmt = FloatFormat(2, 48000);
  ASSERT_EQ(c->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 2000000, 0, &fmt.Format, nullptr), S_OK);
  IAudioRenderClient* r = nullptr;
  c->GetService(IID_IAudioRenderClient, reinterpret_cast<void**>(&r));
  BYTE* data = nullptr;
  ASSERT_EQ(r->GetBuffer(4800, &data), S_OK);
  std::vector<float> played(9600);
  // Multiples of 1/512 between -500/512 and 499/512 are exact in float, so the comparisons below
  // can demand equality.
  for (size_t i = 0; i < played.size(); ++i) played[i] = float(int(i % 1000) - 500) / 512.0f;
  std::memcpy(data, played.data(), played.size() * 4);
  r->ReleaseBuffer(4800, 0);
  c->Start();
  ASSERT_TRUE(Feed(o, played.size() * 4));
  o.Close(false);
  std::vector<float> heard;
  for (const auto& p : o.Packets()) {
    const float* f = reinterpret_cast<const float*>(p.bytes.data());
    heard.insert(heard.end(), f, f + p.bytes.size() / 4);
  }
  int ch = 0;
  // Equal vectors also have equal lengths: 9600 samples, with no silence before or after the
  // signal.
  EXPECT_EQ(heard, Rendered(u"{r1}", &ch));
  EXPECT_EQ(heard, played);
  // The test's own render client sets no event handle, so the one counted belongs to the capture.
  EXPECT_EQ(EventHandlesSet(u"{r1}"), 1);
  r->Release();
  c->Release();
  d->Release();
  e->Release();
}

TEST_F(CaptureThreaded, DeviceLossEndsTheThreadAndRestoreCapturesAgain) {
  TestCaptureOwner o;
  ASSERT_EQ(o.StartCapture(u"Mic"), S_OK);
  ASSERT_TRUE(Feed(o, 480 * 4 * 3));
  LoseEndpoint(u"{c1}", ClockNow());
  // Close has not been called yet: the thread must notice the loss and end by itself.
  ASSERT_TRUE(WaitUntil([&] { return WorkerThreadState(&o.CaptureThread()) == 0; }));
  EXPECT_TRUE(o.IsLost());
  o.Close(false);  // returns: the thread has ended
  EXPECT_EQ(o.StartCapture(u"Mic"), AUDCLNT_E_DEVICE_INVALIDATED);
  RestoreEndpoint(u"{c1}");
  const uint64_t before = o.Bytes();
  ASSERT_EQ(o.StartCapture(u"Mic"), S_OK);
  EXPECT_FALSE(o.IsLost());
  // The byte count runs over the owner's whole life. Without adding the earlier bytes, Feed would
  // find its target already met and return true with nothing newly captured.
  EXPECT_TRUE(Feed(o, before + 480 * 4 * 3));
}

}  // namespace
