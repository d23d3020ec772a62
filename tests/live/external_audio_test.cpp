#include "live/external_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "device_stand_ins/audio/null/null_audio.h"
#include "core_module_stand_in/frame_test_support.h"
#include "support/sine_fit.h"

namespace {

const bool kNullBackend = [] { return ::setenv("ZT_AUDIO_BACKEND", "null", 0) == 0; }();

using namespace null_audio;

constexpr int16_t kOwn0 = 1000;  // the frame's own channel 0
constexpr int16_t kOwn1 = 2000;  // and channel 1
constexpr int32_t kN = 1920;     // samples of a 25 fps frame at 48 kHz

// External channel c, sample i: a value no frame channel has.
int16_t Ext(int c, int64_t i) { return int16_t(c == 0 ? 100 + i % 50 : -300 - i % 50); }

template <class F>
bool WaitUntil(F f, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!f()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

struct Audio {
  int32_t channels = 0;
  int32_t samples = 0;
  std::vector<int16_t> data;  // interleaved
  int16_t At(int c, int i) const { return data[size_t(i) * channels + c]; }
};

Audio AudioOfFrame(IZTFrame* frame) {
  ZT_FRAME_INFO info{};
  EXPECT_EQ(frame->ZTAllGet(&info), S_OK);
  Audio a;
  a.channels = info.avProps.audProps.nChannels;
  a.samples = info.lAudioSamples;
  const auto* p = reinterpret_cast<const int16_t*>(info.lpAudio);
  if (p && a.channels > 0) a.data.assign(p, p + size_t(a.samples) * a.channels);
  return a;
}

class ExternalAudioThreaded : public FrameTestBase {
 protected:
  void SetUp() override {
    Reset();
    UseManualClock(true);
    EndpointConfig c;
    c.flow = eCapture;
    c.id = u"{ext}";
    c.name = u"Ext";
    c.mixFormat = PcmFormat(2, 48000, 16);
    c.minimumPeriod = c.defaultPeriod = 100000;
    c.source.kind = SourceKind::Sine;
    c.source.frequency = 1000.0;
    c.source.amplitude = 0.5;
    AddEndpoint(c);
    ASSERT_EQ(KAudioInserter::Create(&m_ins), S_OK);
    ASSERT_EQ(m_ins->Start(u"Ext", nullptr, nullptr), S_OK);
  }
  void TearDown() override {
    if (m_ins) {
      m_ins->Stop(true);
      m_ins->Release();
    }
    Reset();
  }

  // A video frame at 25 fps with `channels` 16-bit channels: 0 carries
  // kOwn0, 1 kOwn1, the others their index.
  ComPtr<IZTFrame> VideoFrame(int32_t channels, int32_t samples = kN) {
    std::vector<int16_t> audio(size_t(samples) * channels);
    for (int32_t i = 0; i < samples; ++i)
      for (int32_t c = 0; c < channels; ++c)
        audio[size_t(i) * channels + c] = int16_t(c == 0 ? kOwn0 : c == 1 ? kOwn1 : c);
    return Make(VideoOf(eZTCC_UYVY, 16, 16), nullptr, channels ? AudioOf(channels, 16) : K_AUD_PROPS{},
                channels ? samples : 0, channels ? audio.data() : nullptr);
  }
  // What the capture would have brought: count samples of both external channels.
  void FillLine(int64_t count) {
    const K_AUD_PROPS f{2, 48000, 16, 0};
    std::vector<int16_t> data(size_t(count) * 2);
    for (int64_t i = 0; i < count; ++i) {
      data[size_t(i) * 2] = Ext(0, i);
      data[size_t(i) * 2 + 1] = Ext(1, i);
    }
    CriticalSectionLock device(m_ins->DeviceLock());
    CriticalSectionLock lock(m_ins->m_insLock);
    m_ins->m_line.ChangeFormat(&f);
    m_ins->m_line.PutAudio(&f, data.data(), int64_t(data.size()) * 2, false, true);
  }
  int64_t Held() {
    CriticalSectionLock lock(m_ins->m_insLock);
    return m_ins->m_line.GetSampleCount();
  }

  KAudioInserter* m_ins = nullptr;
};

TEST_F(ExternalAudioThreaded, ChannelLayoutsOfTheList) {
  // Per output channel: >= 0 a frame channel's own value, 'A'/'B' the
  // external channel 0/1, 'S' silence.
  constexpr int A = -1, B = -2, S = -3;
  struct Case {
    int32_t frameChannels;
    const char16_t* list;
    std::vector<int> expect;
  } cases[] = {
      {2, nullptr, {kOwn0, kOwn1, A, B}},
      {2, u"", {kOwn0, kOwn1, A, B}},
      {2, u"0,1", {A, B, kOwn0, kOwn1}},
      {2, u"5", {kOwn0, kOwn1, kOwn0, kOwn0, kOwn0, A}},
      {2, u"1", {kOwn0, A, kOwn1}},
      {2, u"0, 1, 2", {A, B, S, kOwn0, kOwn1}},
      // Entries no frame can have are dropped; nothing left means the default.
      {2, u"-1", {kOwn0, kOwn1, A, B}},
      {2, u"100", {kOwn0, kOwn1, A, B}},
      {2, u"3, 100, -1", {kOwn0, kOwn1, kOwn0, A}},
      {2, u"-5, 16, 0", {A, kOwn0, kOwn1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list ? std::string(c.list, c.list + std::char_traits<char16_t>::length(c.list)) : "null");
    FillLine(kN + 100);
    ComPtr<IZTFrame> frame = VideoFrame(c.frameChannels);
    ASSERT_EQ(InsertExternalAudio(m_ins, frame.Get(), c.list, 200000), S_OK);
    const Audio a = AudioOfFrame(frame.Get());
    ASSERT_EQ(a.channels, int32_t(c.expect.size()));
    ASSERT_EQ(a.samples, kN);
    for (int ch = 0; ch < a.channels; ++ch)
      for (int i = 0; i < kN; i += 97) {
        const int e = c.expect[size_t(ch)];
        const int16_t want = e == A ? Ext(0, i) : e == B ? Ext(1, i) : e == S ? 0 : int16_t(e);
        ASSERT_EQ(a.At(ch, i), want) << "channel " << ch << " sample " << i;
      }
    // Exactly the frame's samples were taken.
    EXPECT_EQ(Held(), 100);
    ResetExtAudioBuffer(m_ins);
  }
}

// A frame of unsigned 8-bit sound (centred on 128) gets the external
// channels in its own depth, 128 + 128 x rounded and clamped with x the
// captured value on the full scale, and silence of that depth (128) where
// the list names a channel the capture does not have.
TEST_F(ExternalAudioThreaded, EightBitFrameGetsItsOwnDepth) {
  constexpr int A = -1, B = -2, S = -3;
  constexpr uint8_t kOwn8[2] = {0xC0, 0x40};
  auto ext = [](int c, int64_t i) { return int16_t((i * 331 + c * 20000) % 65536 - 32768); };
  auto toByte = [](double x) {
    const double y = std::round(128.0 + 128.0 * x);
    return uint8_t(y < 0 ? 0 : y > 255 ? 255 : y);
  };
  struct Case {
    const char16_t* list;
    std::vector<int> expect;
  } const cases[] = {{nullptr, {0, 1, A, B}}, {u"0, 1, 2", {A, B, S, 0, 1}}, {u"1", {0, A, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list ? std::string(c.list, c.list + std::char_traits<char16_t>::length(c.list)) : "null");
    const K_AUD_PROPS f{2, 48000, 16, 0};
    std::vector<int16_t> data(size_t(kN + 100) * 2);
    for (int64_t i = 0; i < kN + 100; ++i) {
      data[size_t(i) * 2] = ext(0, i);
      data[size_t(i) * 2 + 1] = ext(1, i);
    }
    {
      CriticalSectionLock device(m_ins->DeviceLock());
      CriticalSectionLock lock(m_ins->m_insLock);
      m_ins->m_line.ChangeFormat(&f);
      m_ins->m_line.PutAudio(&f, data.data(), int64_t(data.size()) * 2, false, true);
    }
    std::vector<uint8_t> own(size_t(kN) * 2);
    for (size_t i = 0; i < own.size(); ++i) own[i] = kOwn8[i % 2];
    ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 16, 16), nullptr, AudioOf(2, 8), kN, own.data());
    ASSERT_EQ(InsertExternalAudio(m_ins, frame.Get(), c.list, 200000), S_OK);
    ZT_FRAME_INFO info{};
    ASSERT_EQ(frame->ZTAllGet(&info), S_OK);
    const int32_t channels = info.avProps.audProps.nChannels;
    ASSERT_EQ(channels, int32_t(c.expect.size()));
    EXPECT_EQ(info.avProps.audProps.nBitsPerSample, 8);
    ASSERT_EQ(info.lAudioSamples, kN);
    ASSERT_EQ(info.cbAudio, kN * channels);
    const auto* p = reinterpret_cast<const uint8_t*>(info.lpAudio);
    for (int ch = 0; ch < channels; ++ch)
      for (int i = 0; i < kN; ++i) {
        const int e = c.expect[size_t(ch)];
        const uint8_t want = e == A   ? toByte(ext(0, i) / 32768.0)
                             : e == B ? toByte(ext(1, i) / 32768.0)
                             : e == S ? uint8_t(128)
                                      : kOwn8[e];
        ASSERT_EQ(p[size_t(i) * channels + ch], want) << "channel " << ch << " sample " << i;
      }
    EXPECT_EQ(Held(), 100);
    ResetExtAudioBuffer(m_ins);
  }
}

TEST_F(ExternalAudioThreaded, SixteenChannelFrameKeepsSixteen) {
  FillLine(kN);
  ComPtr<IZTFrame> frame = VideoFrame(16);
  ASSERT_EQ(InsertExternalAudio(m_ins, frame.Get(), nullptr, 200000), S_OK);
  const Audio a = AudioOfFrame(frame.Get());
  ASSERT_EQ(a.channels, 16);
  for (int ch = 2; ch < 14; ++ch) EXPECT_EQ(a.At(ch, 5), ch);
  EXPECT_EQ(a.At(14, 5), Ext(0, 5));
  EXPECT_EQ(a.At(15, 5), Ext(1, 5));
  EXPECT_EQ(Held(), 0);
}

TEST_F(ExternalAudioThreaded, ABreakKeepsNPlusThree) {
  FillLine(48000);
  ComPtr<IZTFrame> frame = VideoFrame(2);
  K_TIME t{};
  frame->ZTTimeGet(&t);
  t.eFFlags = eKFF_Live_Break;
  ASSERT_EQ(frame->ZTTimeSet(&t), S_OK);
  ASSERT_EQ(InsertExternalAudio(m_ins, frame.Get(), nullptr, 200000), S_OK);
  // The frame took the n samples that came n + 3 before the newest.
  const Audio a = AudioOfFrame(frame.Get());
  const int64_t first = 48000 - (kN + 3);
  EXPECT_EQ(a.At(2, 0), Ext(0, first));
  EXPECT_EQ(a.At(3, kN - 1), Ext(1, first + kN - 1));
  EXPECT_EQ(Held(), 3);
}

TEST_F(ExternalAudioThreaded, RefusalsAndTimeOut) {
  EXPECT_EQ(InsertExternalAudio(m_ins, nullptr, nullptr, 0), E_POINTER);
  ComPtr<IZTFrame> frame = VideoFrame(2);
  EXPECT_EQ(InsertExternalAudio(nullptr, frame.Get(), nullptr, 0), E_POINTER);
  // No samples, no span and no rate: nothing to size silence by.
  K_VID_PROPS still = VideoOf(eZTCC_UYVY, 16, 16);
  still.dblRate = 0;
  ComPtr<IZTFrame> bare = Make(still);
  FillLine(10);
  EXPECT_EQ(InsertExternalAudio(m_ins, bare.Get(), nullptr, 200000), E_INVALIDARG);
  // The line holds too little and the endpoint is silent (its clock stands):
  // the frame keeps its new layout with copies of channel 0.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(InsertExternalAudio(m_ins, frame.Get(), nullptr, 400000), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(35));
  const Audio a = AudioOfFrame(frame.Get());
  ASSERT_EQ(a.channels, 4);
  EXPECT_EQ(a.At(2, 7), kOwn0);
  EXPECT_EQ(a.At(3, 7), kOwn0);
}

// Frames longer than the line's usual bound: the sound a frame waits for
// is kept whole, and the frame is given its whole span of it. A first
// frame starts the line, a second finds too little and stops waiting at
// once; the capture then brings the sound, and the third frame takes it.
TEST_F(ExternalAudioThreaded, AFrameLongerThanTheLinesBoundGetsItsWholeSpan) {
  const int64_t seconds = 111;  // beyond the line's bound of 110 s
  const int64_t span = seconds * 10000000, n = seconds * 48000;
  auto frameAt = [&](int64_t k) {
    ComPtr<IZTFrame> f = VideoFrame(0);
    K_TIME t{};
    t.rtStartTime = k * span;
    t.rtEndTime = (k + 1) * span;
    EXPECT_EQ(f->ZTTimeSet(&t), S_OK);
    return f;
  };
  ComPtr<IZTFrame> first = frameAt(0), second = frameAt(1), third = frameAt(2);
  ASSERT_EQ(InsertExternalAudio(m_ins, first.Get(), nullptr, 1), S_OK);
  ASSERT_EQ(InsertExternalAudio(m_ins, second.Get(), nullptr, 1), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  const K_AUD_PROPS f{2, 48000, 16, 0};
  const int64_t packet = 48000, total = (n / packet + 2) * packet;  // whole packets, more than n
  std::vector<int16_t> data(size_t(packet) * 2);
  for (int64_t at = 0; at < total; at += packet) {
    for (int64_t i = 0; i < packet; ++i) {
      data[size_t(i) * 2] = Ext(0, at + i);
      data[size_t(i) * 2 + 1] = Ext(1, at + i);
    }
    m_ins->PutCapturedAudio(&f, reinterpret_cast<const BYTE*>(data.data()), uint32_t(data.size() * 2));
  }
  ASSERT_EQ(InsertExternalAudio(m_ins, third.Get(), nullptr, 1), S_OK);
  const Audio a = AudioOfFrame(third.Get());
  ASSERT_EQ(a.channels, 2);
  ASSERT_EQ(a.samples, n);
  // The newest n + 1 were kept; the frame took the oldest n of them.
  const int64_t from = total - (n + 1);
  for (const int64_t i : {int64_t{0}, n / 2, n - 1}) {
    EXPECT_EQ(a.At(0, int(i)), Ext(0, from + i)) << i;
    EXPECT_EQ(a.At(1, int(i)), Ext(1, from + i)) << i;
  }
  EXPECT_EQ(Held(), 1);
}

// The endpoint's tone through capture: a video frame without audio first
// gets 1,920 samples of silence (the line starts collecting), then the
// next one 1,920 samples of the tone in each channel.
TEST_F(ExternalAudioThreaded, ToneOfTheEndpointLandsInAVideoFrame) {
  ComPtr<IZTFrame> first = VideoFrame(0);
  ASSERT_EQ(InsertExternalAudio(m_ins, first.Get(), nullptr, 200000), S_OK);
  Audio a = AudioOfFrame(first.Get());
  ASSERT_EQ(a.channels, 2);
  ASSERT_EQ(a.samples, kN);
  for (int16_t v : a.data) ASSERT_EQ(v, 0);

  ComPtr<IZTFrame> second = VideoFrame(0);
  HRESULT hr = E_FAIL;
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    hr = InsertExternalAudio(m_ins, second.Get(), nullptr, -1);
    done = true;
  });
  for (int i = 0; i < 400 && !done; ++i) {
    AdvanceClock(100000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  consumer.join();
  ASSERT_EQ(hr, S_OK);
  a = AudioOfFrame(second.Get());
  ASSERT_EQ(a.channels, 2);
  ASSERT_EQ(a.samples, kN);
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<double> x;
    for (int i = 0; i < kN; ++i) x.push_back(a.At(ch, i) / 32768.0);
    const SineFit fit = FitSine(x, 48000);
    EXPECT_NEAR(fit.frequency, 1000.0, 2.0) << ch;
    EXPECT_NEAR(fit.amplitude, 0.5, 0.02) << ch;
  }
}

// An audio-only frame (no video, no samples) with a negative wait waits for
// the audio even before the line has a format, and is sized by its span.
TEST_F(ExternalAudioThreaded, AudioOnlyFrameWaitsForItsAudio) {
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(factory->ZTFrameCreatePlain(0, frame.Put()), S_OK);
  K_TIME t{};
  t.rtStartTime = 0;
  t.rtEndTime = 200000;
  t.eFFlags = eKFF_Live_Break;
  ASSERT_EQ(frame->ZTTimeSet(&t), S_OK);
  HRESULT hr = E_FAIL;
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    hr = InsertExternalAudio(m_ins, frame.Get(), u"1", -1);
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] {
    CriticalSectionLock lock(m_ins->m_insLock);
    return m_ins->m_line.HasChannels();
  }));
  for (int i = 0; i < 400 && !done; ++i) {
    AdvanceClock(100000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  consumer.join();
  ASSERT_EQ(hr, S_OK);
  const Audio a = AudioOfFrame(frame.Get());
  // The list "1": channel count = largest entry + 1; channel 0 stays silent.
  ASSERT_EQ(a.channels, 2);
  ASSERT_EQ(a.samples, 960);
  double energy0 = 0, energy1 = 0;
  for (int i = 0; i < a.samples; ++i) {
    energy0 += std::abs(a.At(0, i));
    energy1 += std::abs(a.At(1, i));
  }
  EXPECT_EQ(energy0, 0.0);
  EXPECT_GT(energy1 / a.samples, 5000.0);
}

TEST(ChannelListOrAll, Table) {
  struct Case {
    int32_t count;
    const char16_t* text;
    int32_t result;
    IntList list;
    int32_t largest;
  } cases[] = {
      {2, nullptr, 2, {0, 1}, 1}, {3, u"", 3, {0, 1, 2}, 2}, {2, u"4, 2", 2, {4, 2}, 4}, {2, u"-3", 1, {-3}, 0},
      {0, u"1", -1, {}, 77},      {-1, nullptr, -1, {}, 77}, {1, u"7y8", 2, {7, 8}, 8},
  };
  for (const Case& c : cases) {
    IntList list;
    int32_t largest = 77;
    EXPECT_EQ(ChannelListOrAll(c.count, c.text, list, &largest), c.result);
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(largest, c.largest);
  }
}

TEST(IntListToText, JoinsWithCommaAndSpace) {
  BSTR text = nullptr;
  ASSERT_EQ(IntListToText({0, 1, 0, -12}, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"0, 1, 0, -12");
  SysFreeString(text);
  EXPECT_EQ(IntListToText({}, &text), E_INVALIDARG);
  EXPECT_EQ(IntListToText({1}, nullptr), E_POINTER);
}

}  // namespace
