// The test-pattern device read directly, as the live source and the sharing
// server read it: its pictures against a drawing made here from the bars'
// equations, its clock across opens, readers removed under a waiting read,
// its timecodes and LTC against libltc's decoder, and its bounded records.
#include <gtest/gtest.h>
#include <ltc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "live/device_interfaces.h"
#include "live/device_sharing.h"
#include "live/devices/test_pattern_frame.h"
#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "platform/com/object_base.h"
#include "platform/sync/shared_names.h"
#include "live/props_interfaces.h"
#include "platform/text/utf_convert.h"
#include "support/temp_registry.h"

namespace {

constexpr CLSID kPropsClass = {0x604BE376, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
constexpr int64_t kSecond = 10'000'000;

// ---------------------------------------------------------------------------
// The picture, drawn here pixel by pixel.

struct Yuv {
  int y, u, v;
};

// 75% bars from BT.601's equations (Kr 0.299, Kb 0.114, studio range),
// in the order white, yellow, cyan, green, magenta, red, blue, black.
Yuv Bar(int index) {
  static const double rgb[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                   {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  const double r = 0.75 * rgb[index][0], g = 0.75 * rgb[index][1], b = 0.75 * rgb[index][2];
  const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
  const double cb = 0.5 * (b - luma) / (1 - 0.114), cr = 0.5 * (r - luma) / (1 - 0.299);
  return {static_cast<int>(std::lround(16 + 219 * luma)), static_cast<int>(std::lround(128 + 224 * cb)),
          static_cast<int>(std::lround(128 + 224 * cr))};
}

// Bars across the width in eighths (by each pair's first pixel); the top 8
// rows without chroma, holding the counter as 32 blocks of 8 x 8 (white 1,
// black 0); a white marker 8 pixels wide at 8 x counter (mod width, even)
// on every other pixel. Pairs only: an odd last pixel and row padding are
// not written.
std::vector<uint8_t> Reference(int32_t w, int32_t h, int32_t rowBytes, uint32_t counter, uint8_t fill) {
  std::vector<uint8_t> p(static_cast<size_t>(rowBytes) * static_cast<size_t>(h), fill);
  Yuv bars[8];
  for (int i = 0; i < 8; ++i) bars[i] = Bar(i);
  // 8 x counter in the counter's own 32 bits.
  const uint32_t eightfold = counter * 8u;
  const int64_t marker = (eightfold % static_cast<uint32_t>(w) / 2) * 2;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x + 1 < w; x += 2) {
      const Yuv bar = bars[static_cast<int64_t>(x) * 8 / w];
      int luma = bar.y;
      const bool top = y < 8;
      if (top && x < 256) {
        const uint64_t bit = (static_cast<uint64_t>(counter) >> (x / 8)) & 1;
        luma = bit ? 235 : 16;
      } else if (x >= marker && x < marker + 8) {
        luma = 235;
      }
      uint8_t* px = &p[static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x) * 2];
      px[0] = static_cast<uint8_t>(top ? 128 : bar.u);
      px[1] = static_cast<uint8_t>(luma);
      px[2] = static_cast<uint8_t>(top ? 128 : bar.v);
      px[3] = static_cast<uint8_t>(luma);
    }
  }
  return p;
}

size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return i;
  return SIZE_MAX;
}

struct Geometry {
  int32_t width, height, rowBytes;
};
// The device's formats, odd and tiny sizes, fewer rows than the code,
// narrower than the code, and padded rows. More geometries than the
// drawing keeps, so kept ones are dropped and made again.
const Geometry kGeometries[] = {{720, 576, 1440}, {1920, 1080, 3840}, {1280, 720, 2560}, {720, 486, 1440},
                                {9, 5, 18},       {2, 1, 4},          {300, 7, 600},     {250, 20, 500},
                                {718, 12, 1436},  {100, 10, 256},     {33, 9, 70}};
const uint32_t kCounters[] = {0, 1, 31, 32, 89, 239, 0x80000001u, 0xFFFFFFFFu};

TEST(TestPatternPicture, SameBytesAsTheDrawingOfTheBars) {
  for (int pass = 0; pass < 2; ++pass) {  // the second pass meets kept and re-made fixed rows
    for (const Geometry& g : kGeometries) {
      for (uint32_t counter : kCounters) {
        SCOPED_TRACE(::testing::Message()
                     << g.width << "x" << g.height << " step " << g.rowBytes << " counter " << counter);
        // Into a caller's buffer: what the pattern does not cover stays.
        std::vector<uint8_t> drawn(static_cast<size_t>(g.rowBytes) * static_cast<size_t>(g.height), 0xA5);
        DrawTestPattern(drawn.data(), g.width, g.height, g.rowBytes, counter);
        const std::vector<uint8_t> expected = Reference(g.width, g.height, g.rowBytes, counter, 0xA5);
        EXPECT_EQ(FirstDifference(drawn, expected), SIZE_MAX);
        // A frame of the device: its own bytes, zero where nothing is drawn.
        K_VID_PROPS v{};
        v.fccType = eZTCC_UYVY;
        v.nWidth = g.width;
        v.nHeight = g.height;
        v.nRowBytes = g.rowBytes;
        K_TIME t{};
        IKFrameObject* frame = CreateTestPatternFrame(v, t, counter, K_AUD_PROPS{}, {});
        ASSERT_NE(frame, nullptr);
        int32_t bytes = 0;
        int64_t address = 0;
        ASSERT_EQ(frame->VideoGetBytes(&bytes, &address), S_OK);
        const auto* start = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
        const std::vector<uint8_t> held(start, start + bytes);
        EXPECT_EQ(FirstDifference(held, Reference(g.width, g.height, g.rowBytes, counter, 0)), SIZE_MAX);
        if (g.width >= 256 && g.height >= 8) {
          EXPECT_EQ(ReadBlockCode(start, g.width, g.rowBytes), counter);
        }
        frame->Release();
      }
    }
  }
}

IKFrameObject* PatternFrame(const Geometry& g, uint32_t counter) {
  K_VID_PROPS v{};
  v.fccType = eZTCC_UYVY;
  v.nWidth = g.width;
  v.nHeight = g.height;
  v.nRowBytes = g.rowBytes;
  return CreateTestPatternFrame(v, K_TIME{}, counter, K_AUD_PROPS{}, {});
}

uint8_t* VideoOf(IKFrameObject* frame, int32_t* bytes) {
  int64_t address = 0;
  EXPECT_EQ(frame->VideoGetBytes(bytes, &address), S_OK);
  return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
}

// Frames let go give their bytes to later frames: a frame still held keeps
// its picture while others are made and let go around it, and a later frame
// shows nothing of what an earlier one held, even bytes a reader wrote into
// it, nor of another geometry of the same size.
TEST(TestPatternPicture, LaterFramesLeaveHeldFramesAloneAndShowNothingOfEarlierOnes) {
  // Same byte count, other geometries: full rows, padded rows, an odd width.
  const Geometry sameSize[] = {{1920, 1080, 3840}, {960, 2160, 1920}, {959, 2160, 1920}, {900, 2160, 1920}};
  std::vector<IKFrameObject*> held;
  uint32_t counter = 7;
  for (int round = 0; round < 6; ++round) {
    for (const Geometry& g : sameSize) {
      SCOPED_TRACE(::testing::Message() << g.width << "x" << g.height << " step " << g.rowBytes << " round " << round);
      IKFrameObject* frame = PatternFrame(g, counter);
      ASSERT_NE(frame, nullptr);
      int32_t bytes = 0;
      uint8_t* video = VideoOf(frame, &bytes);
      const std::vector<uint8_t> shown(video, video + bytes);
      EXPECT_EQ(FirstDifference(shown, Reference(g.width, g.height, g.rowBytes, counter, 0)), SIZE_MAX);
      // A reader scribbles over the picture before it lets the frame go.
      std::memset(video, 0xC3, static_cast<size_t>(bytes) / 3);
      std::memset(video + bytes - 5, 0x5A, 5);
      if (round % 2 == 0) {
        held.push_back(frame);  // kept for the check below
      } else {
        frame->Release();
      }
      ++counter;
    }
  }
  // The held frames, made first and last among many, show what they showed
  // (with the reader's own writes).
  uint32_t first = 7;
  size_t index = 0;
  for (int round = 0; round < 6; round += 2) {
    for (size_t i = 0; i < std::size(sameSize); ++i, ++index) {
      const Geometry& g = sameSize[i];
      std::vector<uint8_t> expected =
          Reference(g.width, g.height, g.rowBytes, first + static_cast<uint32_t>(round * 4 + i), 0);
      std::memset(expected.data(), 0xC3, expected.size() / 3);
      std::memset(expected.data() + expected.size() - 5, 0x5A, 5);
      int32_t bytes = 0;
      const uint8_t* video = VideoOf(held[index], &bytes);
      EXPECT_EQ(FirstDifference(std::vector<uint8_t>(video, video + bytes), expected), SIZE_MAX)
          << "held frame " << index;
    }
  }
  for (IKFrameObject* frame : held) frame->Release();
}

TEST(TestPatternPicture, NothingDrawnIntoRowsTooShortOrNoPicture) {
  std::vector<uint8_t> buffer(64, 0x33);
  DrawTestPattern(buffer.data(), 16, 2, 30, 5);  // 16 pixels need 32 bytes a row
  DrawTestPattern(buffer.data(), 1, 4, 4, 5);
  DrawTestPattern(buffer.data(), 8, 0, 16, 5);
  DrawTestPattern(nullptr, 8, 2, 16, 5);
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x33));
}

// ---------------------------------------------------------------------------
// The device object.

struct DeviceFrame {
  K_AV_PROPS props{};
  K_TIME time{};
  std::vector<uint8_t> video;
  std::vector<int16_t> audio;  // interleaved stereo
  uint32_t counter = 0;
};

DeviceFrame Take(IUnknown* unknown) {
  DeviceFrame f;
  ComPtr<IKFrameObject> object;
  EXPECT_EQ(unknown->QueryInterface(IID_IKFrameObject, object.PutVoid()), S_OK);
  unknown->Release();
  if (!object) return f;
  object->AVPropsGet(&f.props);
  object->TimeGet(&f.time);
  int32_t bytes = 0;
  int64_t address = 0;
  object->VideoGetBytes(&bytes, &address);
  const auto* video = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
  if (video) f.video.assign(video, video + bytes);
  if (video && f.props.vidProps.nWidth >= 256)
    f.counter = ReadBlockCode(video, f.props.vidProps.nWidth, f.props.vidProps.nRowBytes);
  if (object->AudioRefGet(&bytes, &address) == S_OK && address) {
    const auto* audio = reinterpret_cast<const int16_t*>(static_cast<intptr_t>(address));
    f.audio.assign(audio, audio + bytes / 2);
  }
  return f;
}

class TestPatternDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPluginCachesForTests();
    SetModuleFileNameForTests(Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTMedia.so").c_str());
    ASSERT_EQ(LoadPluginObject(1, u"ZTDevice_I.dll", kPropsClass, IID_IKLiveDevice, device.PutVoid(), nullptr), S_OK);
    ASSERT_EQ(device->QueryInterface(IID_IZTDevice, control.PutVoid()), S_OK);
    ASSERT_EQ(device->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
  }
  void TearDown() override {
    if (control) control->DeviceClose();
    props.Reset();
    control.Reset();
    device.Reset();
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
  }
  void Choose(const char16_t* switches) {
    const ScopedBstr params(SysAllocString(switches));
    ASSERT_EQ(control->DeviceSet(eZTDT_Video, 0, params.Get()), S_OK);
  }
  void Open() { ASSERT_EQ(control->DeviceOpen(nullptr, nullptr), S_OK); }
  int64_t AddReader() {
    int64_t id = 0;
    EXPECT_EQ(device->ReaderAdd(&id), S_OK);
    return id;
  }
  HRESULT Read(int64_t& reader, DeviceFrame* out, int64_t wait = kSecond) {
    IUnknown* frame = nullptr;
    const HRESULT hr = device->ReaderFrameGet(&reader, &frame, wait, nullptr);
    if (hr == S_OK && frame) {
      DeviceFrame f = Take(frame);
      if (out) *out = std::move(f);
    }
    return hr;
  }
  std::string ReadBack(const char16_t* name) {
    BSTR n = SysAllocString(name);
    BSTR value = nullptr;
    props->PropsGet(n, &value);
    SysFreeString(n);
    const std::string text = value ? Utf16ToUtf8(value) : std::string();
    SysFreeString(value);
    return text;
  }
  int64_t ReadBackNumber(const char16_t* name) {
    const std::string text = ReadBack(name);
    return text.empty() ? -1 : std::stoll(text);
  }
  // Moves a device of clock=manual on by that many microseconds.
  void Advance(const char16_t* usec) {
    BSTR n = SysAllocString(u"advance_usec"), v = SysAllocString(usec);
    EXPECT_EQ(props->PropsSet(n, v), S_OK);
    SysFreeString(n);
    SysFreeString(v);
  }

  TempRegistry registry;
  ComPtr<IKLiveDevice> device;
  ComPtr<IZTDevice> control;
  ComPtr<IZTProps> props;
};

// Every format labels its frames with its shape, and draws the bars.
TEST_F(TestPatternDevice, FormatsLabelTheirAspectAndDrawTheBars) {
  struct Case {
    const char16_t* name;
    int32_t width, height;
    double rate;
    eKInterlace interlace;
    int16_t aspectX, aspectY;
  } cases[] = {{u"PAL", 720, 576, 25.0, eKI_Field1First, 4, 3},
               {u"NTSC", 720, 486, 30000.0 / 1001.0, eKI_Field2First, 4, 3},
               {u"HD720-50p", 1280, 720, 50.0, eKI_Progressive, 16, 9},
               {u"HD1080-25p", 1920, 1080, 25.0, eKI_Progressive, 16, 9},
               {u"HD1080-30p", 1920, 1080, 30.0, eKI_Progressive, 16, 9},
               {u"HD1080-29p", 1920, 1080, 30000.0 / 1001.0, eKI_Progressive, 16, 9}};
  ComPtr<IZTFormat> formats;
  ASSERT_EQ(device->QueryInterface(IID_IZTFormat, formats.PutVoid()), S_OK);
  int32_t count = 0;
  ASSERT_EQ(formats->FormatVideoGetCount(eKFT_Input, &count), S_OK);
  ASSERT_EQ(count, static_cast<int32_t>(std::size(cases)));
  Choose(u"format=PAL");
  Open();
  int64_t reader = AddReader();
  for (int32_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    K_VID_PROPS listed{};
    BSTR name = nullptr;
    ASSERT_EQ(formats->FormatVideoGetByIndex(eKFT_Input, i, &listed, &name), S_OK);
    EXPECT_EQ(Utf16ToUtf8(name), Utf16ToUtf8(c.name));
    SysFreeString(name);
    EXPECT_EQ(listed.nAspectX, c.aspectX);
    EXPECT_EQ(listed.nAspectY, c.aspectY);
    const std::u16string switches = u"format=" + std::u16string(c.name);
    Choose(switches.c_str());
    DeviceFrame f;
    ASSERT_EQ(Read(reader, &f), S_OK);
    const K_VID_PROPS& v = f.props.vidProps;
    EXPECT_EQ(v.fccType, eZTCC_UYVY);
    EXPECT_EQ(v.nWidth, c.width);
    EXPECT_EQ(v.nHeight, c.height);
    EXPECT_EQ(v.nRowBytes, c.width * 2);
    EXPECT_EQ(v.eInterlace, c.interlace);
    EXPECT_EQ(v.dblRate, c.rate);
    EXPECT_EQ(v.nAspectX, c.aspectX);
    EXPECT_EQ(v.nAspectY, c.aspectY);
    EXPECT_EQ(FirstDifference(f.video, Reference(c.width, c.height, c.width * 2, f.counter, 0)), SIZE_MAX);
    EXPECT_EQ(f.time.rtStartTime, f.counter * std::llround(1e7 / c.rate));
  }
}

// A second DeviceOpen (another host on a shared device) keeps the clock:
// the reader reading goes on with its next frame, and a reader that joins
// starts at the newest frame, not at a clock started again.
TEST_F(TestPatternDevice, AnotherOpenKeepsTheClockAndItsReaders) {
  Choose(u"format=PAL");
  int64_t first = AddReader();
  Open();
  // 40 frames take 1.6 s at 25 a second: longer than a read waits.
  DeviceFrame f;
  uint32_t last = 0;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(Read(first, &f), S_OK) << i;
    if (i == 0) {
      EXPECT_EQ(f.time.eFFlags & eKFF_Break, eKFF_Break);  // a reader's first frame
    }
    EXPECT_TRUE(i == 0 || f.counter > last);
    last = f.counter;
  }
  ASSERT_EQ(control->DeviceOpen(nullptr, nullptr), S_OK);
  // The reader has received frame `last`, so the device's clock is past it.
  int64_t second = AddReader();
  DeviceFrame joined;
  ASSERT_EQ(Read(second, &joined), S_OK);
  EXPECT_GE(joined.counter, last);
  EXPECT_EQ(joined.time.eFFlags & eKFF_Break, eKFF_Break);
  ASSERT_EQ(Read(first, &f), S_OK);  // no wait for a clock that starts again
  EXPECT_GT(f.counter, last);
  // Consecutive, or flagged: a frame after frames the queue dropped is a break.
  EXPECT_TRUE(f.counter == last + 1 || (f.time.eFFlags & eKFF_Break)) << f.counter << " after " << last;
  last = f.counter;
  // Closed and opened again: nothing was captured meanwhile, the readers resume at the newest frame.
  ASSERT_EQ(control->DeviceClose(), S_OK);
  EXPECT_EQ(Read(first, &f, 4'000'000), kTimeout);  // ends after 0.4 s, 10 frames' time
  Open();
  ASSERT_EQ(Read(first, &f), S_OK);
  EXPECT_GE(f.counter, last + 1);
  EXPECT_EQ(f.time.eFFlags & eKFF_Break, eKFF_Break);
  EXPECT_EQ(f.time.rtStartTime, f.counter * 400'000LL);
}

// Two hosts on one shared device: the second one's open reaches the device
// in the sharing server while the first reads, and the first reads on.
class SharedTestPatternThreaded : public ::testing::Test {
 protected:
  struct Host {
    ComPtr<IZTDevice> live;
    ComPtr<IKLiveDevice> device;
    int64_t reader = 0;
  };
  void SetUp() override {
    static int n = 0;
    const std::string space = "pattern-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    ::setenv(kSharingNamespaceVariable, space.c_str(), 1);
    ClearPluginCachesForTests();
    SetModuleFileNameForTests(Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTMedia.so").c_str());
  }
  void TearDown() override {
    // The server ends a while after its last client: no test leaves one
    // behind (a sanitizer's server on a loaded machine may take a while).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Running() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Running());
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
    ::unsetenv(kSharingNamespaceVariable);
  }
  static bool Running() {
    IUnknown* found = nullptr;
    const HRESULT hr = FindRunningObject(u"KDevice_I:ZT_Pattern_1", &found);
    if (found) found->Release();
    return SUCCEEDED(hr);
  }
  static void Open(Host& h, const char16_t* params) {
    ASSERT_EQ(CreateZTLive(nullptr, IID_IZTDevice, h.live.PutVoid()), S_OK);
    {
      const ScopedBstr p(SysAllocString(params));
      ASSERT_EQ(h.live->DeviceSet(eZTDT_Video, 0, p.Get()), S_OK);  // "ZT Pattern 1", shared by default
    }
    ASSERT_EQ(static_cast<CCoZTLive*>(h.live.Get())->QueryDeviceInterface(IID_IKLiveDevice, h.device.PutVoid()), S_OK);
    ASSERT_EQ(h.device->ReaderAdd(&h.reader), S_OK);
    ASSERT_EQ(h.live->DeviceOpen(nullptr, nullptr), S_OK);
  }
  static HRESULT Read(Host& h, DeviceFrame* out) {
    IUnknown* frame = nullptr;
    const HRESULT hr = h.device->ReaderFrameGet(&h.reader, &frame, kSecond, nullptr);
    if (hr == S_OK && frame) *out = Take(frame);
    return hr;
  }
  static void Close(Host& h) {
    if (h.device && h.reader) h.device->ReaderRemove(h.reader);
    h.device.Reset();
    h.live.Reset();
  }
  TempRegistry registry;
};

TEST_F(SharedTestPatternThreaded, ASecondHostsOpenKeepsTheFirstReading) {
  Host first, second;
  Open(first, u"format=PAL");
  // 40 frames take 1.6 s at 25 a second: longer than a read waits.
  DeviceFrame f;
  uint32_t last = 0;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(Read(first, &f), S_OK) << i;
    last = f.counter;
  }
  Open(second, nullptr);
  DeviceFrame joined;
  ASSERT_EQ(Read(second, &joined), S_OK);
  EXPECT_GE(joined.counter, last);
  ASSERT_EQ(Read(first, &f), S_OK);
  EXPECT_GT(f.counter, last);
  EXPECT_TRUE(f.counter == last + 1 || (f.time.eFFlags & eKFF_Break)) << f.counter << " after " << last;
  Close(second);
  Close(first);
}

// ReaderRemove while another thread waits in a read of that reader, in each
// way a read waits: the read ends with the device's answer for a removed
// reader, and the reader does not come back.
class TestPatternDeviceThreaded : public TestPatternDevice {};

TEST_F(TestPatternDeviceThreaded, RemovingAReaderEndsItsWaitingRead) {
  struct Case {
    const char16_t* switches;
    bool open;
    int framesFirst;
    bool otherReads;                                             // the other reader then gets frame 0
  } cases[] = {{u"format=PAL stop_after=2", true, 2, true},      // stopped
               {u"format=PAL late_msec=60000", true, 0, false},  // paced: the next frame is far off
               {u"format=PAL", false, 0, true}};                 // not open yet
  // The device's clock stands but where the test moves it: both readers
  // join at frame 0 however long the test takes between the steps.
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.switches));
    TearDown();
    SetUp();
    Choose((std::u16string(c.switches) + u" clock=manual").c_str());
    if (c.open) Open();
    const int64_t id = AddReader();
    int64_t other = AddReader();
    int64_t own = id;
    for (int i = 0; i < c.framesFirst; ++i) {
      if (i > 0) Advance(u"40000");
      ASSERT_EQ(Read(own, nullptr), S_OK);
    }
    std::atomic<int> frames{0};
    HRESULT result = E_FAIL;
    int64_t waiterId = id;
    std::thread waiter([&] {
      // Each read ends within the device's 1 s; a few in a row until it is told.
      for (int tries = 0; tries < 5; ++tries) {
        IUnknown* frame = nullptr;
        result = device->ReaderFrameGet(&waiterId, &frame, 10 * kSecond, nullptr);
        if (frame) {
          ++frames;
          frame->Release();
        }
        if (result != kTimeout) break;
      }
    });
    // The read is waiting inside the device (its own count says so), then the reader goes.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int64_t blocked = 0;
    while ((blocked = ReadBackNumber(u"blocked_reads")) < 1 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(device->ReaderRemove(id), S_OK);
    waiter.join();
    EXPECT_EQ(result, kNotFound);
    EXPECT_EQ(waiterId, 0);
    EXPECT_EQ(frames.load(), 0);
    EXPECT_EQ(ReadBackNumber(u"blocked_reads"), 0);
    // Not put back: the removed identifier stays unknown, the other reader is unchanged.
    int64_t again = id;
    EXPECT_EQ(Read(again, nullptr, 1), kNotFound);
    if (!c.open) Open();
    if (c.otherReads) {
      DeviceFrame f;
      ASSERT_EQ(Read(other, &f), S_OK);
      EXPECT_EQ(f.counter, 0u);
    }
  }
}

// The record of waits keeps the first ones, a count and the latest: flat
// however long the device runs.
TEST_F(TestPatternDevice, TheRecordOfWaitsIsBounded) {
  Choose(u"format=PAL");
  Open();
  for (int64_t i = 0; i < 5000; ++i) {
    int64_t unknown = 999;
    IUnknown* frame = nullptr;
    ASSERT_EQ(device->ReaderFrameGet(&unknown, &frame, i, nullptr), kNotFound);
  }
  const std::string waits = ReadBack(u"waits");
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += (i ? "," : "") + std::to_string(i);
  EXPECT_EQ(waits, expected);
  EXPECT_EQ(ReadBackNumber(u"wait_count"), 5000);
  EXPECT_EQ(ReadBackNumber(u"last_wait"), 4999);
}

// ---------------------------------------------------------------------------
// Timecodes and LTC.

struct Tc {
  int h, m, s, f;
  int32_t flags;
  bool operator==(const Tc&) const = default;
};

Tc TcOf(const K_TIMECODE& t) { return {t.nHours, t.nMinutes, t.nSeconds, t.nFrames, t.eTCFlags}; }

std::ostream& operator<<(std::ostream& os, const Tc& t) {
  return os << t.h << ":" << t.m << ":" << t.s << ":" << t.f << " flags 0x" << std::hex << t.flags << std::dec;
}

// Each frame's timecode, and the LTC in its audio decoded by libltc into
// the same timecodes: at 50 frames a second LTC at 25, one LTC frame per
// pair of frames (LTC's frame field cannot hold 40 to 49); drop-frame at
// 29.97, with frames 0 and 1 of the minute skipped.
TEST_F(TestPatternDevice, LtcCarriesTheFramesTimecodes) {
  struct Case {
    const char16_t* switches;
    double ltcRate;
    bool drop;
    std::vector<Tc> first;  // the first frames' timecodes, written out
  } cases[] = {
      {u"format=PAL audio=ltc ltc_start=01:02:03:22 unpaced=1",
       25.0,
       false,
       {{1, 2, 3, 22, 0x20}, {1, 2, 3, 23, 0x20}, {1, 2, 3, 24, 0x20}, {1, 2, 4, 0, 0x20}, {1, 2, 4, 1, 0x20}}},
      {u"format=HD720-50p audio=ltc ltc_start=01:02:03:23 unpaced=1",
       25.0,
       false,
       {{1, 2, 3, 23, 0x120},
        {1, 2, 3, 23, 0x220},
        {1, 2, 3, 24, 0x120},
        {1, 2, 3, 24, 0x220},
        {1, 2, 4, 0, 0x120},
        {1, 2, 4, 0, 0x220},
        {1, 2, 4, 1, 0x120}}},
      {u"format=HD1080-30p audio=ltc ltc_start=01:02:59:28 unpaced=1",
       30.0,
       false,
       {{1, 2, 59, 28, 0x40}, {1, 2, 59, 29, 0x40}, {1, 3, 0, 0, 0x40}, {1, 3, 0, 1, 0x40}, {1, 3, 0, 2, 0x40}}},
      {u"format=HD1080-29p audio=ltc ltc_start=01:02:59:28 unpaced=1",
       30000.0 / 1001.0,
       true,
       {{1, 2, 59, 28, 0x41}, {1, 2, 59, 29, 0x41}, {1, 3, 0, 2, 0x41}, {1, 3, 0, 3, 0x41}}},
      // Each tenth minute keeps its frames 0 and 1.
      {u"format=NTSC audio=ltc ltc_start=01:09:59:29 unpaced=1",
       30000.0 / 1001.0,
       true,
       {{1, 9, 59, 29, 0x41}, {1, 10, 0, 0, 0x41}, {1, 10, 0, 1, 0x41}, {1, 10, 0, 2, 0x41}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.switches));
    TearDown();
    SetUp();
    Choose(c.switches);
    int64_t reader = AddReader();
    Open();
    const int kFrames = 24;
    LTCDecoder* decoder = ltc_decoder_create(static_cast<int>(std::lround(48000 / c.ltcRate)), 32);
    ltc_off_t position = 0;
    std::vector<Tc> sent;
    for (int i = 0; i < kFrames; ++i) {
      DeviceFrame f;
      ASSERT_EQ(Read(reader, &f, 10 * kSecond), S_OK);
      // Unpaced: every frame in order, whatever the machine's load.
      const int64_t n = f.counter;
      ASSERT_EQ(n, i);
      if (n < static_cast<int64_t>(c.first.size())) {
        EXPECT_EQ(TcOf(f.time.tcFrame), c.first[size_t(n)]) << n;
      }
      EXPECT_EQ(f.props.audProps.nSamplesPerSec, 48000);
      // The frames' audio lies end to end on the 48 kHz grid.
      const double rate = f.props.vidProps.dblRate;
      EXPECT_EQ(static_cast<int64_t>(f.audio.size() / 2),
                std::llround((n + 1) * 48000 / rate) - std::llround(n * 48000 / rate));
      std::vector<short> left(f.audio.size() / 2);
      for (size_t s = 0; s < left.size(); ++s) left[s] = f.audio[s * 2];
      ltc_decoder_write_s16(decoder, left.data(), left.size(), position);
      position += static_cast<ltc_off_t>(left.size());
      sent.push_back(TcOf(f.time.tcFrame));
    }
    LTCFrameExt decoded{};
    int found = 0;
    size_t next = 0;
    while (ltc_decoder_read(decoder, &decoded)) {
      SMPTETimecode st{};
      ltc_frame_to_time(&st, &decoded.ltc, 0);
      EXPECT_EQ(decoded.ltc.dfbit, c.drop ? 1u : 0u);
      const Tc tc{st.hours, st.mins, st.secs, st.frame, 0};
      // Each decoded timecode is that of a frame sent, in order; at 50 that of both frames of a pair.
      while (next < sent.size() &&
             !(sent[next].h == tc.h && sent[next].m == tc.m && sent[next].s == tc.s && sent[next].f == tc.f))
        ++next;
      ASSERT_LT(next, sent.size()) << tc;
      if (sent[next].flags & 0x300) {
        EXPECT_EQ(sent[next].flags, 0x120);  // the pair's first frame
        ASSERT_LT(next + 1, sent.size());
        EXPECT_EQ(sent[next + 1].f, tc.f);
      }
      ++next;
      ++found;
    }
    const int ltcFrames = sent[0].flags & 0x100 ? kFrames / 2 : kFrames;
    EXPECT_GE(found, ltcFrames - 1);
    ltc_decoder_free(decoder);
  }
}

}  // namespace
