#include "live/ltc_capture.h"

#include <gtest/gtest.h>
#include <ltc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "device_stand_ins/audio/null/null_audio.h"
#include "core_module_stand_in/frame_test_support.h"
#include "fake_devices.h"
#include "live/live_source.h"
#include "support/blocked_threads.h"
#include "support/props_test_nodes.h"
#include "support/temp_registry.h"

namespace {

// The endpoints below live on the null audio back-end, whatever the machine has.
const bool kNullBackend = [] { return ::setenv("ZT_AUDIO_BACKEND", "null", 0) == 0; }();

using namespace null_audio;

struct LtcRef {
  KCaptureLTC* p = nullptr;
  ~LtcRef() {
    if (p) p->Release();
  }
  KCaptureLTC* operator->() const { return p; }
};

template <class F>
bool WaitUntil(F f, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!f()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// LTC from libltc's own encoder, as full-scale floats, starting at 10:00:00:00.
std::vector<float> EncodeLtc(double fps, int frames, int rate = 48000) {
  const LTC_TV_STANDARD standard = std::lround(fps) == 25 ? LTC_TV_625_50 : LTC_TV_525_60;
  LTCEncoder* e = ltc_encoder_create(rate, fps, standard, LTC_USE_DATE);
  SMPTETimecode st{};
  std::strcpy(st.timezone, "+0000");
  st.years = 26;
  st.months = 12;
  st.days = 28;
  st.hours = 10;
  ltc_encoder_set_timecode(e, &st);
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) {
    ltc_encoder_encode_frame(e);
    ltcsnd_sample_t* buf = nullptr;
    const int n = ltc_encoder_get_bufferptr(e, &buf, 1);
    for (int k = 0; k < n; ++k) out.push_back((float(buf[k]) - 128.0f) / 128.0f);
    ltc_encoder_inc_timecode(e);
  }
  ltc_encoder_free(e);
  return out;
}

TEST(LtcFlagsFromRate, Table) {
  struct Case {
    int32_t rate;
    bool drop;
    int32_t flags;
  } cases[] = {{30, true, 65},   {30, false, 64}, {60, true, 321}, {50, true, 288},  {29, true, 0},
               {59, false, 256}, {24, false, 16}, {25, true, 32},  {48, false, 272}, {60, false, 320}};
  for (const Case& c : cases) {
    int32_t flags = 0x1000;
    EXPECT_EQ(LtcFlagsFromRate(c.rate, c.drop, &flags), c.flags) << c.rate;
    EXPECT_EQ(flags, c.flags | 0x1000) << c.rate;
    EXPECT_EQ(LtcFlagsFromRate(c.rate, c.drop, nullptr), c.flags);
  }
}

// The first channel only, read at the sample's own size: the packet is sized
// exactly, so a read past it shows under the address sanitizer.
TEST(ConvertLtcSamples, FirstChannelOfEverySampleSize) {
  const int frames = 64;
  for (int bits : {8, 16, 24, 32, -32}) {
    const int width = std::abs(bits) / 8;
    const K_AUD_PROPS f{3, 48000, bits, 0};
    std::vector<BYTE> packet(size_t(frames) * 3 * width);
    std::vector<uint8_t> expected;
    for (int i = 0; i < frames; ++i) {
      const double x = std::sin(i * 0.3) * 0.9;  // left; the others carry noise
      for (int c = 0; c < 3; ++c) {
        BYTE* p = &packet[(size_t(i) * 3 + c) * width];
        const double v = c == 0 ? x : (c == 1 ? -0.7 : 0.33);
        if (bits == 8) {
          p[0] = BYTE(std::lround(v * 127) + 128);
        } else if (bits == 16) {
          const int16_t s = int16_t(std::lround(v * 32767));
          std::memcpy(p, &s, 2);
        } else if (bits == 24) {
          const int32_t s = int32_t(std::lround(v * 8388607));
          p[0] = BYTE(s), p[1] = BYTE(s >> 8), p[2] = BYTE(s >> 16);
        } else if (bits == 32) {
          const int32_t s = int32_t(std::lround(v * 2147483647.0));
          std::memcpy(p, &s, 4);
        } else {
          const float s = float(v);
          std::memcpy(p, &s, 4);
        }
      }
      // The oracle: the left sample on the 8-bit scale, offset to 128.
      expected.push_back(uint8_t(std::clamp<long>(std::lround(x * 128), -128, 127) + 128));
    }
    std::vector<uint8_t> out;
    ASSERT_EQ(ConvertLtcSamples(&f, packet.data(), uint32_t(packet.size()), out), S_OK) << bits;
    ASSERT_EQ(out.size(), size_t(frames)) << bits;
    for (int i = 0; i < frames; ++i) EXPECT_NEAR(out[size_t(i)], expected[size_t(i)], 1) << bits << " at " << i;
  }
  // Nothing usable: no samples, no failure.
  std::vector<uint8_t> out{1, 2};
  const K_AUD_PROPS none{0, 48000, 16, 0};
  const BYTE byte = 0;
  EXPECT_EQ(ConvertLtcSamples(&none, &byte, 1, out), S_OK);
  EXPECT_TRUE(out.empty());
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  EXPECT_EQ(ConvertLtcSamples(&stereo, nullptr, 400, out), S_OK);
  EXPECT_TRUE(out.empty());
}

class LtcCaptureThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    ASSERT_EQ(KCaptureLTC::Create(&m_ltc.p), S_OK);
  }
  void TearDown() override {
    if (m_ltc.p) m_ltc->Close(false);
    Reset();
  }
  void AddLtcEndpoint(const std::u16string& id, const std::u16string& name, const WAVEFORMATEXTENSIBLE& mix,
                      std::vector<float> samples) {
    EndpointConfig c;
    c.flow = eCapture;
    c.id = id;
    c.name = name;
    c.mixFormat = mix;
    c.minimumPeriod = c.defaultPeriod = 100000;  // 10 ms packets
    c.source.kind = SourceKind::Buffer;
    c.source.buffer = std::move(samples);
    AddEndpoint(c);
  }
  LtcRef m_ltc;
};

TEST_F(LtcCaptureThreaded, CreateAndStartRefusals) {
  EXPECT_EQ(KCaptureLTC::Create(nullptr), E_POINTER);
  // No capture endpoint at all: nothing to name.
  EXPECT_EQ(m_ltc->StartLtcCapture(nullptr), VFW_E_NO_AUDIO_HARDWARE);
  EXPECT_EQ(m_ltc->StartLtcCapture(u""), VFW_E_NO_AUDIO_HARDWARE);
  EXPECT_EQ(m_ltc->StartLtcCapture(u"Nowhere"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  K_TIMECODE tc{};
  EXPECT_EQ(m_ltc->WaitLtcTimecode(25, nullptr, 0, nullptr), E_POINTER);
  int64_t value = 7;
  EXPECT_EQ(m_ltc->WaitLtcTimecode(25, &tc, 0, &value), S_FALSE);
  EXPECT_EQ(value, 0);
}

TEST_F(LtcCaptureThreaded, WaitsEndAtOnceAfterTheirTimeOrOnClose) {
  K_TIMECODE tc{};
  // No wait: S_FALSE at once (a timed wait that ran out answers ERROR_TIMEOUT,
  // so the code, not a clock, shows that nothing was waited for).
  EXPECT_EQ(m_ltc->WaitLtcTimecode(25, &tc, 0, nullptr), S_FALSE);
  // A timed wait lasts at least its time. Only that bound is checked: how
  // soon after its time the waiter runs again depends on the machine's load.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(m_ltc->WaitLtcTimecode(25, &tc, 400000, nullptr), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(35));
  // Nothing captured: a wait without limit has nothing to wait for.
  EXPECT_EQ(m_ltc->WaitLtcTimecode(25, &tc, -1, nullptr), S_FALSE);
  // A waiter without limit on a running capture of silence wakes when the
  // capture closes, with nothing read. The close comes once it waits.
  UseManualClock(true);
  AddLtcEndpoint(u"{ltc-silent}", u"LTC Silent", FloatFormat(2, 48000), std::vector<float>(9600, 0.0f));
  LtcRef silent;  // a capture of its own: a capture keeps the endpoint list it first read
  ASSERT_EQ(KCaptureLTC::Create(&silent.p), S_OK);
  ASSERT_EQ(silent->StartLtcCapture(u"LTC Silent"), S_OK);
  HRESULT result = E_FAIL;
  std::atomic<pid_t> waiterId{0};
  std::thread waiter([&] {
    waiterId = test_support::ThisThreadId();
    result = silent->WaitLtcTimecode(25, &tc, -1, nullptr);
  });
  while (waiterId.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(test_support::AwaitThreadsBlocked({waiterId.load()}));
  silent->Close(false);
  waiter.join();
  EXPECT_EQ(result, S_FALSE);
  // One that starts after the close does not wait for ever.
  EXPECT_EQ(silent->WaitLtcTimecode(25, &tc, -1, nullptr), S_FALSE);
}

// LTC made by libltc's encoder, played by a null endpoint, decoded by the
// capture at the rate the waiter asks for. Above 45 frames a second the LTC
// runs at half the rate (its frame field cannot count to 49) and each
// timecode serves two frames: the first with 0x100, the second with 0x200.
struct RateCase {
  double fps;  // the waiter's
  double ltcFps;
  int32_t nominal;  // timecode frames a second
  WAVEFORMATEXTENSIBLE mix;
  int32_t flags;        // the first frame of a pair, or every frame
  int32_t secondFlags;  // the second frame of a pair; 0 without pairs
  int32_t samplesPerFrame;
};

TEST_F(LtcCaptureThreaded, DecodesEncodedLtcAtTheWaitersRate) {
  const RateCase cases[] = {
      {25.0, 25.0, 25, PcmFormat(2, 48000, 16), 0x1020, 0, 1920},
      {30.0, 30.0, 30, FloatFormat(2, 48000), 0x1040, 0, 1600},
      {30000.0 / 1001.0, 30000.0 / 1001.0, 30, PcmFormat(2, 48000, 24), 0x1041, 0, 1602},
      {50.0, 25.0, 25, PcmFormat(2, 48000, 16), 0x1120, 0x1220, 1920},
      {60000.0 / 1001.0, 30000.0 / 1001.0, 30, PcmFormat(2, 48000, 16), 0x1141, 0x1241, 1602},
  };
  int n = 0;
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.fps);
    Reset();
    UseManualClock(true);
    const std::u16string id = u"{ltc" + std::u16string(1, char16_t(u'0' + n)) + u"}";
    const std::u16string name = u"LTC In " + std::u16string(1, char16_t(u'0' + n++));
    AddLtcEndpoint(id, name, c.mix, EncodeLtc(c.ltcFps, 100));
    // A capture of its own: a capture keeps the endpoint list it first read.
    LtcRef ltc;
    ASSERT_EQ(KCaptureLTC::Create(&ltc.p), S_OK);
    ASSERT_EQ(ltc->StartLtcCapture(name.c_str()), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return StartCount(id) == 1; }));
    K_TIMECODE tc{};
    // Before a waiter names its rate nothing is decoded.
    EXPECT_EQ(ltc->WaitLtcTimecode(c.fps, &tc, 0, nullptr), S_FALSE);
    std::vector<K_TIMECODE> read;
    for (int step = 1; step <= 300; ++step) {
      AdvanceClock(100000);
      ASSERT_TRUE(WaitUntil([&] { return CapturedFrames(id) >= int64_t(step) * 480; }));
      while (ltc->WaitLtcTimecode(c.fps, &tc, 0, nullptr) == S_OK) read.push_back(tc);
    }
    EXPECT_EQ(ltc->DecoderSamplesPerFrame(), c.samplesPerFrame);
    const int perTimecode = c.secondFlags ? 2 : 1;
    ASSERT_GE(read.size(), size_t(c.nominal * 2 * perTimecode));  // of the 3 s played
    // Frames counted at the waiter's rate: a pair's second frame is one more.
    auto count = [&](const K_TIMECODE& t) {
      return (t.nSeconds * c.nominal + t.nFrames) * perTimecode + (t.eTCFlags == c.secondFlags ? 1 : 0);
    };
    for (size_t i = 0; i < read.size(); ++i) {
      if (c.secondFlags) {
        EXPECT_EQ(read[i].eTCFlags, i % 2 ? c.secondFlags : c.flags) << i;
        EXPECT_LT(read[i].nFrames, c.nominal) << i;
      } else {
        EXPECT_EQ(read[i].eTCFlags, c.flags) << i;
      }
      EXPECT_EQ(read[i].nHours, 10) << i;
      if (i == 0) continue;
      EXPECT_EQ(count(read[i]), count(read[i - 1]) + 1) << i;
    }
    ltc->Close(false);
    EXPECT_EQ(ltc->DecoderSamplesPerFrame(), -1);
    EXPECT_EQ(ltc->WaitLtcTimecode(c.fps, &tc, 0, nullptr), S_FALSE);
  }
}

// The frame production's LTC step over a property root.
class StampLtcThreaded : public FrameTestBase {
 protected:
  void SetUp() override {
    Reset();
    UseManualClock(true);
    EndpointConfig c;
    c.flow = eCapture;
    c.id = u"{ltc}";
    c.name = u"LTC In";
    c.mixFormat = PcmFormat(2, 48000, 16);
    c.minimumPeriod = c.defaultPeriod = 100000;
    c.source.kind = SourceKind::Buffer;
    c.source.buffer = EncodeLtc(25.0, 200);
    AddEndpoint(c);
    XMLParse::PropsSetBool(root, u"ltc.enabled", true);
  }
  void TearDown() override {
    slot.Close();
    Reset();
  }
  K_TIMECODE TimecodeOf(IZTFrame* frame) {
    K_TIME t{};
    EXPECT_EQ(frame->ZTTimeGet(&t), S_OK);
    return t.tcFrame;
  }
  XMLParse::XMLNodePtr root = props_test::MakeNode(u"props");
  LtcCaptureSlot slot;
};

TEST_F(StampLtcThreaded, AMissingEndpointSwitchesLtcOff) {
  XMLParse::PropsSetString(root, u"ltc.audio_device", u"Nowhere");
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 16, 16));
  StampLtcTimecode(slot, root, frame.Get(), 25.0, 400000);
  EXPECT_EQ(TimecodeOf(frame.Get()).eTCFlags, 0);
  EXPECT_FALSE(XMLParse::PropsGetBool(root, u"ltc.enabled", true));
  EXPECT_EQ(slot.Get(), nullptr);
}

TEST_F(StampLtcThreaded, FramesGetTheDecodedTimecodeUntilLtcIsSwitchedOff) {
  XMLParse::PropsSetString(root, u"ltc.audio_device", u"LTC In");
  XMLParse::PropsSetBool(root, u"ltc.sync", true);
  std::atomic<bool> run{true};
  std::thread clock([&] {
    while (run) {
      AdvanceClock(100000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::vector<K_TIMECODE> stamped;
  for (int i = 0; i < 12; ++i) {
    ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 16, 16));
    StampLtcTimecode(slot, root, frame.Get(), 25.0, 400000);
    stamped.push_back(TimecodeOf(frame.Get()));
  }
  // A frame without a rate (audio only) is never stamped.
  K_VID_PROPS still = VideoOf(eZTCC_UYVY, 16, 16);
  still.dblRate = 0;
  ComPtr<IZTFrame> audioOnly = Make(still);
  StampLtcTimecode(slot, root, audioOnly.Get(), 0.0, 0);
  run = false;
  clock.join();
  EXPECT_EQ(TimecodeOf(audioOnly.Get()).eTCFlags, 0);
  // The first frame names the rate; later ones carry the LTC's timecodes.
  int withTimecode = 0;
  for (const K_TIMECODE& tc : stamped)
    if (tc.eTCFlags == 0x1020 && tc.nHours == 10) ++withTimecode;
  EXPECT_GE(withTimecode, 10);
  KCaptureLTC* held = slot.Get();
  ASSERT_NE(held, nullptr);
  held->Release();
  XMLParse::PropsSetBool(root, u"ltc.enabled", false);
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 16, 16));
  StampLtcTimecode(slot, root, frame.Get(), 25.0, 400000);
  EXPECT_EQ(slot.Get(), nullptr);
  EXPECT_EQ(TimecodeOf(frame.Get()).eTCFlags, 0);
}

TEST_F(StampLtcThreaded, DeviceCloseDropsTheLiveSourcesCapture) {
  TempRegistry registry;
  FakeDeviceRegistrations regs;
  ComPtr<IZTDevice> device;
  ASSERT_EQ(CreateZTLive(nullptr, IID_IZTDevice, device.PutVoid()), S_OK);
  auto* live = static_cast<CCoZTLive*>(device.Get());
  XMLParse::XMLNodePtr liveRoot = live->PropsRoot();
  XMLParse::PropsSetBool(liveRoot, u"ltc.enabled", true);
  XMLParse::PropsSetString(liveRoot, u"ltc.audio_device", u"LTC In");
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 16, 16));
  StampLtcTimecode(live->LtcCapture(), liveRoot, frame.Get(), 25.0, 0);
  KCaptureLTC* held = live->LtcCapture().Get();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(device->DeviceClose(), S_OK);
  EXPECT_EQ(live->LtcCapture().Get(), nullptr);
  // Closed: the capture no longer runs, and a wait ends at once.
  {
    CriticalSectionLock lock(held->DeviceLock());
    EXPECT_FALSE(held->IsOpen());
  }
  K_TIMECODE tc{};
  EXPECT_EQ(held->WaitLtcTimecode(25.0, &tc, 0, nullptr), S_FALSE);
  held->Release();
}

}  // namespace
