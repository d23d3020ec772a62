// The live source's frame road as a host uses it: the test-pattern device
// opened without device sharing, frames pulled through IZTSource.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <functional>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "core/props/props_text.h"
#include "live/device_reading.h"
#include "live/devices/test_pattern_frame.h"
#include "live/live_source.h"
#include "live/output_conversion.h"
#include "live/plugin_loader.h"
#include "live/server/server_names.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "core_module_stand_in/frame.h"
#include "platform/process/module_file_name.h"
#include "platform/sync/shared_names.h"
#include "platform/threads/event.h"
#include "platform/text/utf_convert.h"
#include "support/blocked_threads.h"
#include "support/core_module_fixture.h"
#include "support/process_table.h"
#include "support/temp_registry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr HRESULT kEmpty = HRESULT_FROM_WIN32(ERROR_EMPTY);
constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Text {
  BSTR s = nullptr;
  explicit Text(const char16_t* t) : s(t ? SysAllocString(t) : nullptr) {}
  ~Text() { SysFreeString(s); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return s; }
};

struct FrameFacts {
  uint32_t counter = 0;
  K_TIME time{};
  K_AV_PROPS props{};
  bool noSignal = false;
};

FrameFacts Facts(IZTFrame* frame) {
  FrameFacts f;
  ZT_FRAME_INFO info{};
  frame->ZTAllGet(&info);
  f.time = info.mTime;
  f.props = info.avProps;
  if (info.lpVideo && info.avProps.vidProps.fccType == eZTCC_UYVY)
    f.counter = ReadBlockCode(reinterpret_cast<const BYTE*>(static_cast<intptr_t>(info.lpVideo)),
                              info.avProps.vidProps.nWidth, info.avProps.vidProps.nRowBytes);
  ComPtr<IKFrameObject> object;
  frame->QueryInterface(IID_IKFrameObject, object.PutVoid());
  int32_t bytes = -1;
  f.noSignal = object && object->DataGet(zt_core_module::FourCCFromText(u"NVSG"), nullptr, 0, &bytes) == S_OK;
  return f;
}

// A picture's bytes with their layout.
struct Picture {
  int32_t width = 0, height = 0, rowBytes = 0;
  eZTCC fcc{};
  std::vector<uint8_t> bytes;
  uint8_t At(int32_t x, int32_t y, int32_t byte) const {
    return bytes[static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x) * 2 +
                 static_cast<size_t>(byte)];
  }
  uint8_t Luma(int32_t x, int32_t y) const { return At(x, y, 1); }
};

Picture PictureOf(IZTFrame* frame) {
  ZT_FRAME_INFO info{};
  frame->ZTAllGet(&info);
  Picture p;
  p.width = info.avProps.vidProps.nWidth;
  p.height = std::abs(info.avProps.vidProps.nHeight);
  p.rowBytes = info.avProps.vidProps.nRowBytes;
  p.fcc = info.avProps.vidProps.fccType;
  const auto* start = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(info.lpVideo));
  if (start) p.bytes.assign(start, start + static_cast<ptrdiff_t>(p.rowBytes) * p.height);
  return p;
}

// Running (not yet ended) device servers of this test's sharing namespace
// (a server is never a child of the host that started it).
std::vector<pid_t> NamespaceServers() { return NamespaceProcesses("KServer"); }

// Calls of one of the input thread's hooks, held by the test: the k-th call
// passes once the test has released k or opened them all, so what the
// thread does at that point never depends on how soon it runs. They are
// opened when the holder goes, so a failing test leaves no thread held.
class HeldCalls {
 public:
  HeldCalls() = default;
  ~HeldCalls() { Open(); }
  HeldCalls(const HeldCalls&) = delete;
  HeldCalls& operator=(const HeldCalls&) = delete;

  // True once n calls have been made (a bound only a hang reaches).
  bool Await(size_t n) {
    std::unique_lock lock(m_state->lock);
    return m_state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_state->asked.size() >= n; });
  }
  // The first n calls pass.
  void Release(size_t n) {
    std::lock_guard lock(m_state->lock);
    m_state->released = n;
    m_state->changed.notify_all();
  }
  // Every call passes, now and from now on.
  void Open() {
    std::lock_guard lock(m_state->lock);
    m_state->open = true;
    m_state->changed.notify_all();
  }
  // The arguments of the calls so far.
  std::vector<DWORD> Asked() {
    std::lock_guard lock(m_state->lock);
    return m_state->asked;
  }

 protected:
  // The hook: it records its argument and waits for its turn.
  std::function<void(DWORD)> Hook() {
    return [state = m_state](DWORD argument) {
      std::unique_lock lock(state->lock);
      state->asked.push_back(argument);
      const size_t mine = state->asked.size();
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->open || state->released >= mine; });
    };
  }

 private:
  // Shared with the hook itself, which the source may keep after the holder.
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<DWORD> asked;
    size_t released = 0;
    bool open = false;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The input thread's pauses between tries (each asked with its length).
class HeldRetryPauses : public HeldCalls {
 public:
  explicit HeldRetryPauses(CCoZTLive* live) { live->SetInputRetryPause(Hook()); }
};

// The input thread's tries, each held as it begins (counted, before it reads the device).
class HeldTries : public HeldCalls {
 public:
  explicit HeldTries(CCoZTLive* live) {
    live->SetInputTryStart([hook = Hook()] { hook(0); });
  }
};

class FrameRoadTest : public ::testing::Test {
 protected:
  // The core module's singletons are made once, while its registration is in force.
  static void SetUpTestSuite() {
    if (!s_core) s_core = new CoreModuleRegistration();
    GetCoreFactory();
  }
  // The registration's store is a temporary folder: removed with it.
  static void TearDownTestSuite() {
    delete s_core;
    s_core = nullptr;
  }
  // Devices are found running by name even without sharing: a namespace of
  // this process's own keeps another test process's shared device out.
  void SetUp() override {
    ::setenv(kSharingNamespaceVariable, ("frame-road-" + std::to_string(::getpid())).c_str(), 1);
    if (!GetCoreFactory()) GTEST_SKIP() << "the core module cannot be created";
    ClearPluginCachesForTests();
    SetModuleFileNameForTests(Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTMedia.so").c_str());
    ASSERT_EQ(CreateZTLive(nullptr, IID_IZTDevice, device.PutVoid()), S_OK);
    live = static_cast<CCoZTLive*>(device.Get());
    ASSERT_EQ(device->QueryInterface(IID_IZTSource, source.PutVoid()), S_OK);
    ASSERT_EQ(device->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
    Set(u"device_sharing", u"false");
  }
  void TearDown() override {
    source.Reset();
    props.Reset();
    live = nullptr;
    device.Reset();
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
    ::unsetenv(kSharingNamespaceVariable);
  }
  void Set(const char16_t* name, const char16_t* value) {
    Text n(name), v(value);
    ASSERT_EQ(props->PropsSet(n, v), S_OK);
  }
  // The first test-pattern device (its switches through IKAttributes), opened.
  void Open(const char16_t* switches) {
    Text params(switches);
    ASSERT_EQ(device->DeviceSet(eZTDT_Video, 0, params), S_OK);
    ASSERT_EQ(device->DeviceOpen(nullptr, nullptr), S_OK);
  }
  void Switch(const char16_t* name, const char16_t* value) {
    ComPtr<IKAttributes> attributes;
    ASSERT_EQ(live->QueryDeviceInterface(IID_IKAttributes, attributes.PutVoid()), S_OK);
    ASSERT_EQ(attributes->AttributesSet(name, value), S_OK);
  }
  // The device's count of the waits it was given ("wait_count") and its latest ("last_wait");
  // -1 with a failure when the device object has no attributes (a shared
  // device's proxy, found running in another process, has none).
  int64_t DeviceWaitNumber(const char16_t* name) {
    ComPtr<IKAttributes> attributes;
    live->QueryDeviceInterface(IID_IKAttributes, attributes.PutVoid());
    if (!attributes) {
      ADD_FAILURE() << "the device object has no attributes";
      return -1;
    }
    BSTR text = nullptr;
    attributes->AttributesGet(name, &text);
    const std::string number = text ? Utf16ToUtf8(text) : std::string();
    SysFreeString(text);
    return number.empty() ? -1 : std::stoll(number);
  }
  HRESULT Get(ComPtr<IZTFrame>& frame, int64_t wait = 20'000'000, const char16_t* hints = nullptr) {
    Text h(hints);
    return source->SourceFrameGet(wait, frame.Put(), h);
  }

  static inline CoreModuleRegistration* s_core = nullptr;
  TempRegistry registry;
  ComPtr<IZTDevice> device;
  CCoZTLive* live = nullptr;
  ComPtr<IZTSource> source;
  ComPtr<IZTProps> props;
};

TEST_F(FrameRoadTest, NoDeviceGivesEmpty) {
  ComPtr<IZTFrame> frame;
  EXPECT_EQ(Get(frame, 400'000), kEmpty);
  EXPECT_FALSE(frame);
  EXPECT_FALSE(live->InputThreadRunning());
  EXPECT_EQ(source->SourceFrameGet(0, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(source->SourceAVPropsGet(nullptr), E_POINTER);
}

// 100 frames straight from the device and through the input queue. The
// device's clock is the test's: a frame is there once the clock has
// reached it, and not before.
TEST_F(FrameRoadTest, HundredFramesInOrder) {
  Set(u"no_signal.enabled", u"false");
  for (const char16_t* buffers : {u"0", u"2"}) {
    SCOPED_TRACE(Utf16ToUtf8(buffers));
    Set(u"input.buffers", buffers);
    Open(u"format=PAL clock=manual");
    FrameFacts previous;
    for (int i = 0; i < 100; ++i) {
      if (i > 0) {
        // Not before its time (the wait ends on the road's own clock).
        ComPtr<IZTFrame> early;
        if (i % 25 == 1) {
          EXPECT_EQ(Get(early, 200'000), kTimeout) << i;
        }
        Switch(u"advance_usec", u"40000");
      }
      ComPtr<IZTFrame> frame;
      ASSERT_EQ(Get(frame), S_OK) << i;
      const FrameFacts f = Facts(frame.Get());
      EXPECT_EQ(f.props.vidProps.nWidth, 720);
      EXPECT_FALSE(f.noSignal);
      EXPECT_EQ(f.time.rtStartTime, static_cast<int64_t>(f.counter) * 400'000);  // the block code is the number
      if (i == 0) {
        EXPECT_EQ(f.time.eFFlags & eKFF_Break, eKFF_Break);
      } else {
        EXPECT_EQ(f.counter, previous.counter + 1) << i;
        EXPECT_EQ(f.time.eFFlags & eKFF_Break, 0) << i;
      }
      previous = f;
    }
    EXPECT_EQ(live->InputThreadRunning(), buffers[0] == u'2');
    EXPECT_EQ(device->DeviceClose(), S_OK);
    EXPECT_FALSE(live->InputThreadRunning());
    EXPECT_EQ(live->QueuedFrames(), 0u);
  }
}

// On its real clock the device paces its frames: they take at least their
// time (a loaded machine only makes them later).
TEST_F(FrameRoadTest, RealClockPacesTheDevice) {
  for (const char16_t* buffers : {u"0", u"2"}) {
    SCOPED_TRACE(Utf16ToUtf8(buffers));
    Set(u"input.buffers", buffers);
    Open(u"format=PAL");
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(Get(frame), S_OK);
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Get(frame), S_OK) << i;
    EXPECT_GT(MsSince(start), 9 * 40 * 0.9);
    EXPECT_EQ(device->DeviceClose(), S_OK);
  }
}

// A consumer away for 25 frames: the input queue keeps the newest (never
// more than input.buffers + 1), and the frame after the gap says so.
TEST_F(FrameRoadTest, SlowConsumerLosesTheOldestAndSeesABreak) {
  Set(u"input.buffers", u"2");
  Open(u"format=HD720-50p clock=manual");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);
  const uint32_t first = Facts(frame.Get()).counter;
  // The input thread waits in the device for frame 1; then the clock moves
  // 25 frames at once, and the thread meets the gap at its next read.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  for (int64_t blocked; (blocked = DeviceWaitNumber(u"blocked_reads")) < 1 && Clock::now() < deadline;) {
    ASSERT_GE(blocked, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(DeviceWaitNumber(u"blocked_reads"), 1);
  EXPECT_EQ(live->QueuedFrames(), 0u);
  Switch(u"advance_usec", u"500000");
  size_t most = 0;
  // The input thread fills the queue as far as it holds.
  while (live->QueuedFrames() < 3 && Clock::now() < deadline) {
    most = std::max(most, live->QueuedFrames());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  most = std::max(most, live->QueuedFrames());
  EXPECT_EQ(most, 3u);
  ASSERT_EQ(Get(frame), S_OK);
  const FrameFacts after = Facts(frame.Get());
  EXPECT_GT(after.counter, first + 1);  // the gap
  EXPECT_EQ(after.time.eFFlags & 0x31, eKFF_Break);
  // The frames behind it follow on up to the newest (25), with a break
  // exactly where the thread dropped the oldest again while catching up.
  FrameFacts last = after;
  while (last.counter < 25) {
    ASSERT_EQ(Get(frame), S_OK) << last.counter;
    const FrameFacts next = Facts(frame.Get());
    ASSERT_GT(next.counter, last.counter);
    EXPECT_EQ(next.counter == last.counter + 1, (next.time.eFFlags & eKFF_Break) == 0) << next.counter;
    last = next;
  }
  EXPECT_EQ(last.counter, 25u);
  // From then on, frame by frame as the clock brings them, without a break.
  for (int i = 0; i < 3; ++i) {
    Switch(u"advance_usec", u"20000");
    ASSERT_EQ(Get(frame), S_OK);
    const FrameFacts next = Facts(frame.Get());
    EXPECT_EQ(next.counter, last.counter + 1);
    EXPECT_EQ(next.time.eFFlags & eKFF_Break, 0);
    last = next;
  }
}

// Read straight from the device: frames the device dropped while the host
// was away leave a gap in the times, and the frame after it says so, so a
// consumer pacing or re-timing by the times starts afresh there.
TEST_F(FrameRoadTest, FrameAfterFramesTheDeviceDroppedCarriesABreak) {
  Open(u"format=PAL clock=manual");
  ComPtr<IZTFrame> frame;
  FrameFacts previous;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) Switch(u"advance_usec", u"40000");
    ASSERT_EQ(Get(frame), S_OK);
    previous = Facts(frame.Get());
  }
  // A second away is 25 frames, more than the device keeps for a reader.
  Switch(u"advance_usec", u"1000000");
  ASSERT_EQ(Get(frame), S_OK);
  const FrameFacts after = Facts(frame.Get());
  ASSERT_GT(after.counter, previous.counter + 8);
  EXPECT_EQ(after.time.rtStartTime, int64_t(after.counter) * 400'000);  // its own times, not stretched
  EXPECT_EQ(after.time.rtEndTime - after.time.rtStartTime, 400'000);
  EXPECT_EQ(after.time.eFFlags & 0x31, eKFF_Break);
  for (int i = 0; i < 5; ++i) {
    const FrameFacts last = Facts(frame.Get());
    ASSERT_EQ(Get(frame), S_OK);
    const FrameFacts next = Facts(frame.Get());
    // The device keeps these for the reader: they follow on without a break.
    EXPECT_EQ(next.counter, last.counter + 1);
    EXPECT_EQ(next.time.eFFlags & eKFF_Break, 0) << next.counter;
  }
}

// The road's own time line, frame by frame: a frame that does not follow on
// from the one before (within half a frame) is marked as a break, keeping
// its times and its other flags; a break the frame already carries stays
// as it is; a frame without a duration lasts a frame of its rate. One line
// of frames mostly at 25 fps (P = 40 ms), each row the next.
TEST_F(FrameRoadTest, TimeLineMarksFramesThatDoNotFollowOn) {
  constexpr int64_t P = 400'000;
  constexpr FrameOrigin kDevice = FrameOrigin::kDevice, kNoSignal = FrameOrigin::kNoSignal;
  struct Row {
    const char* what;
    int64_t start, end;
    int32_t flags;
    FrameOrigin origin;
    bool reset;  // the road stopped before this frame
    bool marked;
    double rate = 25.0;
  } rows[] = {
      {"first frame: nothing to follow", 0, P, 0, kDevice, false, false},
      {"steady", P, 2 * P, 0, kDevice, false, false},
      {"steady", 2 * P, 3 * P, 0, kDevice, false, false},
      {"half a frame late: jitter", 3 * P + P / 2, 4 * P + P / 2, 0, kDevice, false, false},
      {"back on time, half a frame early", 4 * P, 5 * P, 0, kDevice, false, false},
      {"just over half a frame late: a gap", 5 * P + P / 2 + 1, 6 * P, eKFF_Live, kDevice, false, true},
      {"steady after the gap", 6 * P, 7 * P, 0, kDevice, false, false},
      {"one frame dropped", 8 * P, 9 * P, 0, kDevice, false, true},
      {"17 frames dropped", 26 * P, 27 * P, eKFF_Last, kDevice, false, true},
      {"without a duration: its rate's (50 fps)", 27 * P, 27 * P, 0, kDevice, false, false, 50.0},
      {"two of its frames later: one dropped", 28 * P, 28 * P + P / 2, 0, kDevice, false, true, 50.0},
      {"steady", 28 * P + P / 2, 29 * P + P / 2, 0, kDevice, false, false},
      {"a second back", 3 * P + P / 2, 4 * P + P / 2, 0, kDevice, false, true},
      {"just over half a frame back", 4 * P - 1, 5 * P - 1, 0, kDevice, false, true},
      {"frames dropped, flagged by the device", 20 * P, 21 * P, eKFF_Break, kDevice, false, false},
      {"a repeat: its break bit stays", 20 * P, 21 * P, eKFF_Dup, kDevice, false, false},
      {"another time line", 21 * P, 22 * P, 0, kNoSignal, false, true},
      {"steady on it", 22 * P, 23 * P, 0, kNoSignal, false, false},
      {"back to the device's", 23 * P, 24 * P, 0, kDevice, false, true},
      {"after a stop: a new line", 2 * P, 3 * P, 0, kDevice, true, false},
  };
  FrameTimeLine line;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(GetCoreFactory()->ZTFrameCreatePlain(0, frame.Put()), S_OK);
    K_AV_PROPS props{};
    props.vidProps.dblRate = row.rate;
    ASSERT_EQ(frame->ZTAVPropsSet(&props, nullptr), S_OK);
    K_TIME t{};
    t.rtStartTime = row.start;
    t.rtEndTime = row.end;
    t.eFFlags = static_cast<eKFrameFlags>(row.flags);
    ASSERT_EQ(frame->ZTTimeSet(&t), S_OK);
    if (row.reset) line.Reset();
    EXPECT_EQ(line.Follow(frame.Get(), row.origin), row.marked);
    K_TIME after{};
    ASSERT_EQ(frame->ZTTimeGet(&after), S_OK);
    EXPECT_EQ(after.rtStartTime, row.start);
    EXPECT_EQ(after.rtEndTime, row.end);
    EXPECT_EQ(after.eFFlags, row.marked ? (row.flags & ~0x31) | eKFF_Break : row.flags);
  }
  EXPECT_FALSE(line.Follow(nullptr, kDevice));
}

// A device that loses frames without saying so: the live source marks the
// frame after the loss as a break itself, and the converted frame the host
// gets keeps that break and the device frame's own times (not stretched
// over the frames that never came), on both roads.
TEST_F(FrameRoadTest, FrameAfterFramesLostSilentlyCarriesABreak) {
  constexpr int64_t P = 400'000;
  Set(u"no_signal.enabled", u"false");
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 360;
  wanted.vidProps.nHeight = 288;
  wanted.vidProps.eInterlace = eKI_Progressive;
  wanted.vidProps.dblRate = 25.0;
  for (const char16_t* buffers : {u"0", u"2"}) {
    SCOPED_TRACE(Utf16ToUtf8(buffers));
    Set(u"input.buffers", buffers);
    Open(u"format=PAL clock=manual");
    struct Step {
      int64_t skip, advanceFrames, frame;
      bool isBreak;
    } steps[] = {{0, 0, 0, true},                    // the device's first frame: its own break
                 {0, 1, 1, false}, {3, 4, 5, true},  // frames 2 to 4 lost, not flagged
                 {0, 1, 6, false}, {1, 2, 8, true}, {0, 1, 9, false}};
    for (const Step& step : steps) {
      SCOPED_TRACE(step.frame);
      if (step.skip > 0) Switch(u"skip_frames", Utf8ToUtf16(std::to_string(step.skip)).c_str());
      if (step.advanceFrames > 0)
        Switch(u"advance_usec", Utf8ToUtf16(std::to_string(step.advanceFrames * 40'000)).c_str());
      ComPtr<IZTFrame> frame;
      Text none(nullptr);
      K_AV_PROPS asked = wanted;
      ASSERT_EQ(source->SourceFrameConvertedGet(&asked, 20'000'000, frame.Put(), none), S_OK);
      ZT_FRAME_INFO info{};
      frame->ZTAllGet(&info);
      ASSERT_EQ(info.avProps.vidProps.fccType, eZTCC_RGB32);
      EXPECT_EQ(info.mTime.rtStartTime, step.frame * P);
      EXPECT_EQ(info.mTime.rtEndTime, (step.frame + 1) * P);
      EXPECT_EQ(info.mTime.eFFlags & 0x31, step.isBreak ? eKFF_Break : 0);
    }
    EXPECT_EQ(device->DeviceClose(), S_OK);
  }
}

// A device silent for 3 s between its third and fourth frames, read
// through the converted getter at 30 fps, so the rate conversion runs: the
// stream goes on after the gap, the first frame after it a break that
// starts the grid again at its own time (the gap is not filled with
// repeats of the frame before). Each device frame takes the 30 fps slots
// its times give (25 into 30: 1, 1, 1, 2, 1), every slot once, in order.
TEST_F(FrameRoadTest, ConvertedStreamGoesOnAfterADeviceGap) {
  constexpr int64_t P = 400'000;
  constexpr double S = 1e7 / 30;
  Set(u"no_signal.enabled", u"false");
  Open(u"format=PAL stop_after=3 resume_after_msec=3000 clock=manual");
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_UYVY;
  wanted.vidProps.nWidth = 720;
  wanted.vidProps.nHeight = 576;
  wanted.vidProps.dblRate = 30.0;
  auto next = [&](FrameFacts& f) {
    ComPtr<IZTFrame> frame;
    Text none(nullptr);
    K_AV_PROPS asked = wanted;
    ASSERT_EQ(source->SourceFrameConvertedGet(&asked, 20'000'000, frame.Put(), none), S_OK);
    f = Facts(frame.Get());
  };
  // The slot a time from the grid's start belongs to: two thirds of a slot
  // or more into slot k is slot k + 1.
  auto slotOf = [&](int64_t t) { return static_cast<int64_t>(std::trunc(static_cast<double>(t) / S + 0.333)); };
  // `frames` device frames, the first one after `firstAdvance` (none: at
  // once): each is asked for as many times as it has slots. Each output
  // with the device frame it is expected from (0 for the first).
  auto run = [&](const char16_t* firstAdvance, int32_t frames, std::vector<std::pair<int32_t, FrameFacts>>& got) {
    for (int32_t r = 0; r < frames; ++r) {
      if (r > 0) Switch(u"advance_usec", u"40000");
      if (r == 0 && firstAdvance) Switch(u"advance_usec", firstAdvance);
      for (int64_t k = slotOf(r * P); k < slotOf((r + 1) * P); ++k) {
        FrameFacts f;
        ASSERT_NO_FATAL_FAILURE(next(f));
        got.emplace_back(r, f);
      }
    }
  };
  // The outputs of a run: the grid starts at the first one's time, a break;
  // slot after slot, each from its own device frame.
  auto check = [&](const std::vector<std::pair<int32_t, FrameFacts>>& got) {
    ASSERT_FALSE(got.empty());
    const int64_t base = got[0].second.time.rtStartTime;
    const uint32_t first = got[0].second.counter;
    EXPECT_EQ(base, first * P);  // the device frame's own time
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "output " << i << " of device frame " << first + got[i].first);
      const FrameFacts& f = got[i].second;
      EXPECT_EQ(f.counter, first + static_cast<uint32_t>(got[i].first));
      EXPECT_EQ(f.time.rtStartTime, base + std::llround(static_cast<double>(i) * S));
      EXPECT_EQ(f.time.rtEndTime, base + std::llround(static_cast<double>(i + 1) * S));
      EXPECT_EQ(f.time.eFFlags & eKFF_Break, i == 0 ? eKFF_Break : 0);
    }
  };
  // Before the gap: device frames 0, 1 and 2, one slot each.
  std::vector<std::pair<int32_t, FrameFacts>> before, after;
  ASSERT_NO_FATAL_FAILURE(run(nullptr, 3, before));
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0].second.counter, 0u);
  check(before);
  // After it: ten device frames from the first past the silence, 12 slots.
  ASSERT_NO_FATAL_FAILURE(run(u"3040000", 10, after));
  ASSERT_EQ(after.size(), 12u);
  EXPECT_GT(after[0].second.counter, 3u);
  check(after);
}

TEST_F(FrameRoadTest, TwoWaitersOnOneFrame) {
  Set(u"input.buffers", u"2");
  Set(u"no_signal.enabled", u"false");
  // One frame only, late enough that both callers wait for it.
  Open(u"format=PAL stop_after=1 late_msec=300");
  std::atomic<int> ready{0};
  HRESULT results[2] = {E_FAIL, E_FAIL};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&, i] {
      ++ready;
      ComPtr<IZTFrame> frame;
      results[i] = source->SourceFrameGet(20'000'000, frame.Put(), nullptr);
    });
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(ready.load(), 2);
  EXPECT_TRUE((results[0] == S_OK && results[1] == kEmpty) || (results[0] == kEmpty && results[1] == S_OK))
      << std::hex << results[0] << " " << results[1];
}

TEST_F(FrameRoadTest, BoundedWaitOnAnEmptyQueue) {
  Set(u"input.buffers", u"2");
  Set(u"no_signal.enabled", u"false");
  Open(u"format=PAL stop_after=1");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);
  const auto start = Clock::now();
  // Bounded: the time-out code, not a frame and not a hang. At least its
  // time is checked, never at most: how soon after its time the waiter runs
  // again depends on the machine's load.
  EXPECT_EQ(Get(frame, 400'000), kTimeout);
  EXPECT_GE(MsSince(start), 35.0);
}

TEST_F(FrameRoadTest, VisualBasicWaitsReachTheDevice) {
  Set(u"no_signal.enabled", u"false");
  Open(u"format=HD720-50p");
  ComPtr<IZTSourceVB6> vb6;
  ASSERT_EQ(device->QueryInterface(IID_IZTSourceVB6, vb6.PutVoid()), S_OK);
  for (int32_t msec : {40, -1}) {
    ComPtr<IZTFrame> frame;
    EXPECT_EQ(vb6->SourceFrameConvertedGetByTimeVB6(nullptr, 0.0, msec, frame.Put(), nullptr), S_OK);
    ASSERT_GT(DeviceWaitNumber(u"wait_count"), 0);
    EXPECT_EQ(DeviceWaitNumber(u"last_wait"), msec >= 0 ? msec * 10'000LL : -1LL);
  }
}

// The device's clock is the test's: it stands while the device is silent,
// so every frame then is a no-signal frame, until the clock passes the
// device's resume.
TEST_F(FrameRoadTest, NoSignalFramesWhileTheDeviceIsSilent) {
  constexpr int kDeviceFrames = 5;
  Open(u"format=PAL stop_after=5 resume_after_msec=1500 clock=manual");
  ComPtr<IZTFrame> frame;
  for (int i = 0; i < kDeviceFrames; ++i) {
    if (i > 0) Switch(u"advance_usec", u"40000");
    ASSERT_EQ(Get(frame), S_OK);
    EXPECT_FALSE(Facts(frame.Get()).noSignal);
  }
  Switch(u"advance_usec", u"40000");  // the sixth frame's time: the device is silent
  ASSERT_EQ(Get(frame), S_OK);
  FrameFacts f = Facts(frame.Get());
  EXPECT_TRUE(f.noSignal);
  EXPECT_EQ(f.time.eFFlags & eKFF_Break, eKFF_Break);  // another time line
  EXPECT_EQ(f.props.vidProps.nWidth, 720);             // the last device frame's format
  // Paced at the format's rate while the device stays silent: 25 frames a
  // second at most (a loaded machine only makes them later).
  const auto start = Clock::now();
  constexpr int kNoSignalFrames = 10;
  for (int i = 0; i < kNoSignalFrames; ++i) {
    ASSERT_EQ(Get(frame), S_OK);
    EXPECT_TRUE(Facts(frame.Get()).noSignal) << i;
  }
  EXPECT_GT(MsSince(start), (kNoSignalFrames - 1) * 40.0 * 0.6);
  // The device resumes once its clock is past 1.5 s of silence: device
  // frames again, the first after the gap with a break.
  Switch(u"advance_usec", u"1500000");
  bool resumed = false;
  for (int i = 0; i < 200 && !resumed; ++i) {
    ASSERT_EQ(Get(frame), S_OK);
    f = Facts(frame.Get());
    if (!f.noSignal) {
      resumed = true;
      EXPECT_GE(f.counter, static_cast<uint32_t>(kDeviceFrames));
      EXPECT_EQ(f.time.eFFlags & eKFF_Break, eKFF_Break);
    }
  }
  EXPECT_TRUE(resumed);
}

TEST_F(FrameRoadTest, QueueFormDeviceAndItsNoSignalWatch) {
  Open(u"format=PAL queue_only=1 stop_after=3 resume_after_msec=600");
  ComPtr<IZTFrame> frame;
  int device = 0, noSignal = 0;
  bool back = false;
  for (int i = 0; i < 150 && !back; ++i) {
    ASSERT_EQ(Get(frame), S_OK);
    if (Facts(frame.Get()).noSignal) {
      ++noSignal;
    } else {
      back = noSignal > 0;
      ++device;
    }
  }
  EXPECT_GE(device, 4);
  EXPECT_GT(noSignal, 0);
  EXPECT_TRUE(back);
}

TEST_F(FrameRoadTest, SilentDeviceWithoutNoSignalAndALostDevice) {
  Set(u"no_signal.enabled", u"false");
  Open(u"format=PAL stop_after=1");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);
  EXPECT_EQ(Get(frame, 400'000), kTimeout);
  ASSERT_EQ(device->DeviceClose(), S_OK);

  // A try is let through only when the test says so, so the count of the
  // device's reads per try does not depend on how soon the thread runs.
  HeldRetryPauses pauses(live);
  Set(u"input.buffers", u"2");
  Open(u"format=PAL lose_after=1");
  ASSERT_EQ(Get(frame), S_OK);
  ASSERT_TRUE(pauses.Await(1));  // the input thread met the loss
  // A caller waiting on the queue meanwhile ends with the loss that a try
  // after it came meets, as a caller on its own thread does below.
  HRESULT queuedLost = E_FAIL;
  std::thread getter([&] {
    ComPtr<IZTFrame> none;
    queuedLost = Get(none, 200'000'000);
  });
  struct JoinAtExit {
    std::thread& t;
    ~JoinAtExit() {
      if (t.joinable()) t.join();
    }
  } joinAtExit{getter};
  int64_t reads = DeviceWaitNumber(u"wait_count");
  for (size_t k = 1; k <= 5; ++k) {
    pauses.Release(k);
    ASSERT_TRUE(pauses.Await(k + 1)) << k;
    // One read of the device per try, then a pause: it never spins.
    const int64_t now = DeviceWaitNumber(u"wait_count");
    EXPECT_EQ(now - reads, 1) << k;
    reads = now;
  }
  for (DWORD ms : pauses.Asked()) EXPECT_EQ(ms, 20u);
  pauses.Open();
  getter.join();
  ASSERT_EQ(device->DeviceClose(), S_OK);
  EXPECT_FALSE(live->InputThreadRunning());
  live->SetInputRetryPause(nullptr);
  Set(u"input.buffers", u"0");
  Open(u"format=PAL lose_after=1");
  ASSERT_EQ(Get(frame), S_OK);
  const HRESULT lost = Get(frame, 2'000'000);
  EXPECT_TRUE(FAILED(lost));
  EXPECT_NE(lost, kTimeout);
  EXPECT_EQ(queuedLost, lost);
}

TEST_F(FrameRoadTest, NoVideoReaderWithoutExternalAudioGivesEmpty) {
  Open(u"format=PAL empty=1");
  ComPtr<IZTFrame> frame;
  EXPECT_EQ(Get(frame), kEmpty);
  EXPECT_EQ(Get(frame), kEmpty);
  Set(u"input.buffers", u"2");
  EXPECT_EQ(Get(frame, 400'000), kEmpty);  // what the input thread met, not the end of the wait
}

// "input.buffers" back to 0 with frames queued: the input thread stops, the
// queued frames come first, then the device's next ones, none lost. The
// device's clock is the test's, so the queue holds exactly the frames it
// brought; without the no-signal watch the thread waits on the standing
// clock for as long as the test takes.
TEST_F(FrameRoadTest, LoweringInputBuffersLosesNoQueuedFrame) {
  Set(u"no_signal.enabled", u"false");
  Set(u"input.buffers", u"2");
  Open(u"format=HD720-50p clock=manual");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);
  EXPECT_EQ(Facts(frame.Get()).counter, 0u);
  // Two frames' time: the thread queues frames 1 and 2, then waits for frame 3.
  Switch(u"advance_usec", u"40000");
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (live->QueuedFrames() < 2 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(live->QueuedFrames(), 2u);
  Set(u"input.buffers", u"0");
  // The clock stands until both queued frames are out: the stopping thread
  // brings no frame 3 (its append would drop the oldest queued one); its
  // read ends at the device's bound of a wait.
  for (uint32_t n = 1; n <= 10; ++n) {
    if (n > 2) Switch(u"advance_usec", u"20000");
    ASSERT_EQ(Get(frame), S_OK) << n;
    const FrameFacts f = Facts(frame.Get());
    EXPECT_EQ(f.counter, n);
    EXPECT_EQ(f.time.eFFlags & eKFF_Break, 0) << n;
    EXPECT_FALSE(live->InputThreadRunning()) << n;
  }
  EXPECT_EQ(live->QueuedFrames(), 0u);
}

TEST_F(FrameRoadTest, RequestEqualToTheInputMakesNoConverter) {
  Open(u"format=HD1080-25p");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);
  K_AV_PROPS same = Facts(frame.Get()).props;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(source->SourceFrameConvertedGet(&same, 20'000'000, frame.Put(), nullptr), S_OK);
    EXPECT_EQ(Facts(frame.Get()).props.vidProps.fccType, eZTCC_UYVY);
  }
  K_AV_PROPS none{};
  ASSERT_EQ(source->SourceFrameConvertedGet(&none, 20'000'000, frame.Put(), nullptr), S_OK);
  EXPECT_FALSE(live->HasConverter());
  K_AV_PROPS known{};
  EXPECT_EQ(source->SourceAVPropsGet(&known), S_OK);
  EXPECT_EQ(known.vidProps.nWidth, 1920);
}

// A PAL picture turned right (576 x 720) placed unscaled in 640 x 360 of
// the other field order: the placed view starts 64 bytes into each row, and
// the turn of the fields copies its own rows only, so the columns beside it
// stay black and nothing is written past the frame.
TEST_F(FrameRoadTest, TurnedPictureOfTheOtherFieldOrderPlacedUnscaled) {
  Open(u"format=PAL clock=manual");
  K_AV_PROPS wanted{};
  wanted.vidProps.nWidth = 640;
  wanted.vidProps.nHeight = 360;
  wanted.vidProps.eInterlace = eKI_Field2First;
  wanted.vidProps.eScaleType = eKST_NoScale;
  Text hints(u"rotate=right");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), hints), S_OK);
  const Picture p = PictureOf(frame.Get());
  ASSERT_EQ(p.fcc, eZTCC_UYVY);
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 360);
  int wrong = 0;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x : {0, 31, 608, 639})
      if (p.Luma(x, y) != 16 || p.At(x & ~1, y, 0) != 128 || p.At(x & ~1, y, 2) != 128) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// RGB32 1280 x 720 from 1080 UYVY bars; the format keeps after the device changes its own.
// The device's clock is the test's: one frame's time before each request,
// so the requests see its frames 0 to 7 in turn, whatever the build's speed.
TEST_F(FrameRoadTest, ConvertedToTheRequestedFormat) {
  Open(u"format=HD1080-25p change_after=4 change_to=PAL clock=manual");
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 1280;
  wanted.vidProps.nHeight = 720;
  ComPtr<IZTFrame> frame;
  const HRESULT hr = source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), nullptr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(live->HasConverter());
  for (int i = 0; i < 8; ++i) {
    if (i > 0) {
      Switch(u"advance_usec", u"40000");
      ASSERT_EQ(source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), nullptr), S_OK) << i;
    }
    const Picture p = PictureOf(frame.Get());
    EXPECT_EQ(p.fcc, eZTCC_RGB32) << i;
    EXPECT_EQ(p.width, 1280) << i;
    EXPECT_EQ(p.height, 720) << i;
    // The frames carry the device's own times.
    K_TIME time{};
    frame->ZTTimeGet(&time);
    EXPECT_EQ(time.rtStartTime, i * 400'000LL);
    // 75% bars, 8 of them: white, yellow, cyan, green, magenta, red, blue, black at 191.
    constexpr int kBars[8][3] = {{191, 191, 191}, {0, 191, 191}, {191, 191, 0}, {0, 191, 0},
                                 {191, 0, 191},   {0, 0, 191},   {191, 0, 0},   {0, 0, 0}};  // B, G, R
    // The bars of the 16:9 frames (the device's first four); a 4:3 picture
    // after the change may be placed with borders.
    if (i >= 4) continue;
    // Five columns per bar: the moving marker, a column band over every row
    // below the block code, can spoil one of them at most.
    for (int bar = 0; bar < 8; ++bar) {
      const int y = p.height * 3 / 4;
      int near = 0;
      for (int k = 0; k < 5; ++k) {
        const int x = (2 * bar + 1) * p.width / 16 + (k - 2) * p.width / 64;
        const uint8_t* px =
            p.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(p.rowBytes) + static_cast<size_t>(x) * 4;
        bool all = true;
        for (int c = 0; c < 3; ++c) all = all && std::abs(px[c] - kBars[bar][c]) <= 12;
        near += all;
      }
      EXPECT_GE(near, 4) << "frame " << i << " bar " << bar;
    }
  }
}

// Hinted geometry with a conversion is applied once, by whoever applies it:
// the converter (crop and rotate on both roads, mirror on the synchronous
// one) or, for the asynchronous mirror, the post-processing.
TEST_F(FrameRoadTest, HintedGeometryOnceThroughTheConverter) {
  Open(u"format=HD1080-25p");
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 1280;
  wanted.vidProps.nHeight = 720;
  ComPtr<IZTFrame> frame;
  const HRESULT probe = source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), nullptr);
  ASSERT_EQ(probe, S_OK);
  // Bar 0 is white, bar 7 black: which end of a row is white says whether it was mirrored.
  auto whiteOnTheLeft = [](const Picture& p) {
    const int y = p.height * 3 / 4;
    auto blue = [&](int x) {
      return p.bytes[static_cast<size_t>(y) * static_cast<size_t>(p.rowBytes) + static_cast<size_t>(x) * 4];
    };
    return blue(p.width / 32) > 150 && blue(p.width - 1 - p.width / 32) < 40;
  };
  struct Case {
    const char16_t* hints;
    int32_t width, height;
    bool mirrored;
  } cases[] = {
      {u"", 1280, 720, false},
      {u"mirror=horz", 1280, 720, true},
      {u"crop=10", 1280, 720, false},
      {u"rotate=left", 1280, 720, false},
      {u"async_id=a1", 1280, 720, false},
      {u"async_id=a2 mirror=horz", 1280, 720, true},
      {u"async_id=a3 crop=10 rotate=right", 1280, 720, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.hints));
    Text hints(c.hints);
    ASSERT_EQ(source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), hints), S_OK);
    const Picture p = PictureOf(frame.Get());
    EXPECT_EQ(p.fcc, eZTCC_RGB32);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    if (c.width == 1280 && c.hints[0] != u'\0' && std::u16string(c.hints).find(u"rotate") != std::u16string::npos)
      continue;  // a turned picture has its bars across
    EXPECT_EQ(whiteOnTheLeft(p), !c.mirrored);
  }
}

// A format the conversion cannot make fails the getter on both roads: the
// asynchronous one learns it from the frame's wait, never hands out the
// unwritten frame.
TEST_F(FrameRoadTest, AnUnmakeableFormatFailsOnTheAsynchronousRoadToo) {
  Open(u"format=HD1080-25p");
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB8;
  wanted.vidProps.nWidth = 640;
  wanted.vidProps.nHeight = 360;
  for (const char16_t* hints : {u"", u"async_id=pal"}) {
    SCOPED_TRACE(Utf16ToUtf8(hints));
    Text h(hints);
    ComPtr<IZTFrame> frame;
    EXPECT_TRUE(FAILED(source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), h)));
    EXPECT_FALSE(frame);
  }
}

// Requested formats no picture has (the host's record): each request is
// answered, with a failure and no frame (a negative step is completed to
// the format's own row, as every record is), and a sound one after them is
// converted. Under the sanitizer build an overflow on the way stops the test.
TEST_F(FrameRoadTest, AbsurdRequestedFormatsAreRefused) {
  Open(u"format=PAL");
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Wanted {
    eZTCC fcc;
    int32_t width, height, rowBytes;
    bool refused;
  } const wanted[] = {
      {eZTCC_UYVY, 64, kMin, 0, true},      {eZTCC_NV12, 64, -kMax, 64, true}, {eZTCC_RGB32, 64, 36, kMin, false},
      {eZTCC_UYVY, 64, 36, kMax, true},     {eZTCC_RGB24, kMax, 36, 0, true},  {eZTCC_UYVY, 64, 36, -(1 << 30), false},
      {eZTCC_v210, kMax, kMax, kMax, true},
  };
  for (const Wanted& w : wanted) {
    SCOPED_TRACE(::testing::Message() << std::hex << w.fcc << std::dec << " " << w.width << " x " << w.height
                                      << " step " << w.rowBytes);
    K_AV_PROPS asked{};
    asked.vidProps.fccType = w.fcc;
    asked.vidProps.nWidth = w.width;
    asked.vidProps.nHeight = w.height;
    asked.vidProps.nRowBytes = w.rowBytes;
    ComPtr<IZTFrame> frame;
    const HRESULT hr = source->SourceFrameConvertedGet(&asked, 20'000'000, frame.Put(), nullptr);
    if (w.refused) {
      EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
      EXPECT_FALSE(frame);
    } else {
      ASSERT_EQ(hr, S_OK);
      const Picture p = PictureOf(frame.Get());
      EXPECT_EQ(p.width, 64);
      EXPECT_EQ(p.rowBytes, RowBytesOfFourCC(w.fcc, 64));
    }
  }
  K_AV_PROPS sound{};
  sound.vidProps.fccType = eZTCC_RGB32;
  sound.vidProps.nWidth = 64;
  sound.vidProps.nHeight = 36;
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(source->SourceFrameConvertedGet(&sound, 20'000'000, frame.Put(), nullptr), S_OK);
  EXPECT_EQ(PictureOf(frame.Get()).width, 64);
}

// A getter that asks for no format starts only its own converter line afresh.
TEST_F(FrameRoadTest, GetterWithoutFormatResetsOnlyItsOwnLine) {
  Open(u"format=HD1080-25p");
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 640;
  wanted.vidProps.nHeight = 360;
  ComPtr<IZTFrame> frame;
  for (const char16_t* hints : {u"", u"async_id=other"}) {
    Text h(hints);
    const HRESULT hr = source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), h);
    ASSERT_EQ(hr, S_OK);
  }
  ComPtr<IZTConverter> converter = live->ConverterForTests();
  ASSERT_TRUE(converter);
  auto* object = static_cast<CCoZTConverter*>(converter.Get());
  const int32_t lines = object->ConversionLines().Count();
  EXPECT_GE(lines, 2);
  ASSERT_EQ(Get(frame), S_OK);  // no format, no "async_id": the unnamed line only
  ComPtr<IUnknown> other = object->ConversionLines().Find(u"other");
  EXPECT_TRUE(other);
  EXPECT_GE(object->ConversionLines().Count(), lines - 1);
}

// A repeat of a frame the converter kept ends the call: S_FALSE when the
// converter keeps it again, never another repeat after it.
TEST_F(FrameRoadTest, KeptRepeatEndsTheCall) {
  // Unpaced: every device frame comes in turn however slow the build, so
  // the rate conversion keeps every second one (a paced device drops the
  // frames a slow reader misses, and then none is kept).
  Open(u"format=HD720-50p unpaced=1");
  K_AV_PROPS wanted{};
  wanted.vidProps.fccType = eZTCC_RGB32;
  wanted.vidProps.nWidth = 640;
  wanted.vidProps.nHeight = 360;
  wanted.vidProps.dblRate = 25.0;
  ComPtr<IZTFrame> frame;
  HRESULT hr = source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), nullptr);
  ASSERT_TRUE(SUCCEEDED(hr));
  // 50 to 25 frames a second: every second input is kept. The next one,
  // with "convert.no_wait", is kept and becomes the last frame.
  Text noWait(u"convert.no_wait=true");
  bool keptOne = false;
  for (int i = 0; i < 4 && !keptOne; ++i)
    keptOne = source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), noWait) == S_FALSE;
  ASSERT_TRUE(keptOne);
  Text repeat(u"repeat_last=true");
  const int64_t reads = DeviceWaitNumber(u"wait_count");
  ASSERT_GT(reads, 0);
  // This converter gives the repeat of a kept frame out again (S_OK); were
  // it kept, the call would end with S_FALSE. Either way it ends, and
  // without reading the device for another frame.
  hr = source->SourceFrameConvertedGet(&wanted, 20'000'000, frame.Put(), repeat);
  EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << std::hex << hr;
  EXPECT_EQ(DeviceWaitNumber(u"wait_count"), reads);
}

TEST_F(FrameRoadTest, GainOnDeliveredFrames) {
  Open(u"format=PAL audio=tone");
  auto peak = [](IZTFrame* f, int channel) {
    ZT_FRAME_INFO info{};
    f->ZTAllGet(&info);
    const auto* s = reinterpret_cast<const int16_t*>(static_cast<intptr_t>(info.lpAudio));
    int most = 0;
    for (int32_t i = 0; s && i < info.lAudioSamples; ++i) most = std::max(most, std::abs(s[i * 2 + channel]));
    return most;
  };
  ComPtr<IZTFrame> plain, quieter;
  ASSERT_EQ(Get(plain), S_OK);
  ASSERT_EQ(Get(quieter, 20'000'000, u"audio_gain=-6"), S_OK);
  ASSERT_GT(peak(plain.Get(), 0), 7000);
  EXPECT_NEAR(peak(quieter.Get(), 0) / static_cast<double>(peak(plain.Get(), 0)), 0.501187, 1e-3);
  EXPECT_NEAR(peak(quieter.Get(), 1) / static_cast<double>(peak(plain.Get(), 1)), 0.501187, 1e-3);
}

// Channel remap and gains on one frame with two different channels.
TEST_F(FrameRoadTest, ChannelsAndGainsOfTheOutputSettings) {
  K_AV_PROPS format{};
  format.vidProps.eVideoFormat = eKVF_PAL;
  CompleteVideoProps(&format.vidProps, true);
  format.audProps = K_AUD_PROPS{2, 48000, 16, 0};
  constexpr int kSamples = 1920;
  std::vector<int16_t> audio(kSamples * 2);
  for (int i = 0; i < kSamples; ++i) {
    audio[static_cast<size_t>(i) * 2] = 10000;
    audio[static_cast<size_t>(i) * 2 + 1] = -4000;
  }
  struct Case {
    const char16_t* hints;
    double left, right;
  } cases[] = {
      {u"", 10000, -4000},
      {u"audio_gain=-6", 5011.87, -2004.75},
      {u"audio_gain='0 -6'", 10000, -2004.75},
      {u"audio_channels='1, 0'", -4000, 10000},
      {u"audio_channels='1, 0' audio_gain='0,-6'", -4000, 5011.87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.hints));
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(
        GetCoreFactory()->ZTFrameCreateFromMem(
            &format, 0, kSamples, static_cast<int64_t>(reinterpret_cast<intptr_t>(audio.data())), frame.Put(), nullptr),
        S_OK);
    XMLParse::XMLNodePtr hints;
    ASSERT_EQ(XMLParse::CreatePropsNode(&hints, u"props", nullptr, nullptr), S_OK);
    ParsePropsString(hints, c.hints, nullptr, false, 1, false);
    ComPtr<IZTFrame> out;
    ASSERT_EQ(live->ApplyAudioChannelsAndGain(frame.Get(), out.Put(), hints), S_OK);
    ZT_FRAME_INFO info{};
    out->ZTAllGet(&info);
    const auto* s = reinterpret_cast<const int16_t*>(static_cast<intptr_t>(info.lpAudio));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s[100], c.left, 1.0);
    EXPECT_NEAR(s[101], c.right, 1.0);
  }
}

// Each geometry setting once, on a repeat of one picture; the kept picture stays as it was.
TEST_F(FrameRoadTest, GeometryOnceEach) {
  Open(u"format=HD720-50p");
  ComPtr<IZTFrame> base;
  ASSERT_EQ(Get(base), S_OK);
  const Picture in = PictureOf(base.Get());
  ASSERT_EQ(in.width, 1280);
  const int32_t w = in.width, h = in.height;
  struct Case {
    const char16_t* hints;
    int32_t width, height;
    std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> source;  // output (x, y) to input (x, y)
  } cases[] = {
      {u"repeat_last=true crop=10", w - 20, h - 20,
       [](int32_t x, int32_t y) {
         return std::pair{x + 10, y + 10};
       }},
      {u"repeat_last=true crop=-5", w, h,
       [](int32_t x, int32_t y) {
         return std::pair{x, y};
       }},
      {u"repeat_last=true crop=5000", w, h,
       [](int32_t x, int32_t y) {
         return std::pair{x, y};
       }},
      {u"repeat_last=true mirror=horz", w, h,
       [w](int32_t x, int32_t y) {
         return std::pair{w - 1 - x, y};
       }},
      {u"repeat_last=true mirror=vert", w, h,
       [h](int32_t x, int32_t y) {
         return std::pair{x, h - 1 - y};
       }},
      {u"repeat_last=true rotate=left", h, w,
       [w](int32_t x, int32_t y) {
         return std::pair{w - 1 - y, x};
       }},
      {u"repeat_last=true rotate=right", h, w,
       [h](int32_t x, int32_t y) {
         return std::pair{y, h - 1 - x};
       }},
      {u"repeat_last=true crop=10 mirror=horz", w - 20, h - 20,
       [w](int32_t x, int32_t y) {
         return std::pair{w - 11 - x, y + 10};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.hints));
    ComPtr<IZTFrame> out;
    ASSERT_EQ(Get(out, 20'000'000, c.hints), S_OK);
    const Picture p = PictureOf(out.Get());
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    int wrong = 0;
    for (int32_t y = 0; y < p.height; y += 7)
      for (int32_t x = 0; x < p.width; x += 5) {
        const auto [sx, sy] = c.source(x, y);
        wrong += p.Luma(x, y) != in.Luma(sx, sy);
      }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_EQ(PictureOf(base.Get()).bytes, in.bytes);

  // A mirror set as the source's property: the same picture on every repeat.
  Set(u"mirror", u"horz");
  for (int i = 0; i < 3; ++i) {
    ComPtr<IZTFrame> out;
    ASSERT_EQ(Get(out, 20'000'000, u"repeat_last=true"), S_OK);
    const Picture p = PictureOf(out.Get());
    int wrong = 0;
    for (int32_t y = 0; y < h; y += 7)
      for (int32_t x = 0; x < w; x += 5) wrong += p.Luma(x, y) != in.Luma(w - 1 - x, y);
    EXPECT_EQ(wrong, 0) << i;
  }
  // A hint not in the list counts as absent: the property applies.
  ComPtr<IZTFrame> out;
  ASSERT_EQ(Get(out, 20'000'000, u"repeat_last=true mirror=sideways"), S_OK);
  EXPECT_EQ(PictureOf(out.Get()).Luma(0, 100), in.Luma(w - 1, 100));
  EXPECT_EQ(PictureOf(base.Get()).bytes, in.bytes);
}

TEST(ParseNumberList, Table) {
  struct Case {
    const char16_t* text;
    std::vector<double> numbers;
  } cases[] = {
      {u"-6", {-6}}, {u"0 -3,-3;0", {0, -3, -3, 0}}, {u",5", {0, 5}}, {u"1.5\t\r\n2", {1.5, 2}}, {u"x 4", {0, 4}}};
  for (const Case& c : cases) {
    std::vector<double> list;
    EXPECT_EQ(ParseNumberList(c.text, list), S_OK);
    EXPECT_EQ(list, c.numbers) << Utf16ToUtf8(c.text);
  }
  std::vector<double> list;
  EXPECT_EQ(ParseNumberList(nullptr, list), E_INVALIDARG);
  EXPECT_EQ(ParseNumberList(u"", list), E_INVALIDARG);
}

// The bytes a frame's format needs, from its own record: rows at its step,
// and for the planar formats their chroma planes after the luma rows.
int64_t BytesOfFormat(const K_VID_PROPS& v) {
  const int64_t rows = std::abs(v.nHeight), step = std::abs(v.nRowBytes);
  switch (v.fccType) {
    case eZTCC_I420:
    case eZTCC_YV12:
      return step * rows + 2 * (step / 2) * (rows / 2);
    case eZTCC_NV12:
      return step * rows + step * (rows / 2);
    default:
      return step * rows;
  }
}

// The stored rows of each plane of a frame's picture: offset, step, count, used bytes.
struct PlaneRows {
  int64_t offset, step, rows, used;
};

std::vector<PlaneRows> PlanesOf(const K_VID_PROPS& v) {
  const int64_t rows = std::abs(v.nHeight), step = std::abs(v.nRowBytes), w = v.nWidth;
  switch (v.fccType) {
    case eZTCC_I420:
    case eZTCC_YV12:
      return {{0, step, rows, w},
              {step * rows, step / 2, rows / 2, w / 2},
              {step * rows + (step / 2) * (rows / 2), step / 2, rows / 2, w / 2}};
    case eZTCC_NV12:
      return {{0, step, rows, w}, {step * rows, step, rows / 2, w}};
    case eZTCC_RGB24:
      return {{0, step, rows, 3 * w}};
    case eZTCC_RGB32:
    case eZTCC_ARGB32:
      return {{0, step, rows, 4 * w}};
    case eZTCC_v210:  // 16 bytes a group of 6 pixels
      return {{0, step, rows, (w + 5) / 6 * 16}};
    default:
      return {{0, step, rows, 2 * w}};
  }
}

// Rows of two pictures of one format that differ, plane by plane, each read
// at its own step.
int64_t DifferingRows(const ZT_FRAME_INFO& x, const ZT_FRAME_INFO& y) {
  const auto* a = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(x.lpVideo));
  const auto* b = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(y.lpVideo));
  const std::vector<PlaneRows> pa = PlanesOf(x.avProps.vidProps), pb = PlanesOf(y.avProps.vidProps);
  int64_t differing = 0;
  for (size_t p = 0; p < pa.size(); ++p)
    for (int64_t r = 0; r < pa[p].rows; ++r)
      if (std::memcmp(a + pa[p].offset + r * pa[p].step, b + pb[p].offset + r * pb[p].step,
                      static_cast<size_t>(pa[p].used)) != 0)
        ++differing;
  return differing;
}

std::string FourCCText(eZTCC fcc) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += static_cast<char>((static_cast<uint32_t>(fcc) >> (8 * i)) & 0xFF);
  return text;
}

// Every frame a host may ask the live source for, in every format the
// conversion makes: the frame's bytes cover the format it states, and a
// requested row step is honoured (rows at that step holding the picture of
// the natural step). A step shorter than the row is raised to the row's
// length for packed rows (the request is completed as a format is) and
// refused for planar ones, whose rows have no length rule of their own.
// The same source frame is converted each time, and every request names the
// input's aspect: a request without a step is completed from the input (its
// aspect too), one with a step is not, so without it the two would be
// pictures of different shapes.
// The tone device's sound asked for as unsigned 8-bit (centred on 128), at
// its own rate and channels, at 8 kHz, in mono and both: each frame comes
// in the format asked, and its bytes are the 16-bit samples the same
// request of 16 bits gives, through the formula 128 + 128 x rounded and
// clamped (x = v / 32768). The device's clock is the test's, and every
// pass reads the same frames from the device's start.
TEST_F(FrameRoadTest, EightBitSoundIsDeliveredInTheFormatAsked) {
  Set(u"no_signal.enabled", u"false");
  constexpr int kFrames = 5;
  auto pass = [&](const K_AUD_PROPS& sound, std::vector<std::vector<uint8_t>>& bytes) {
    Open(u"format=PAL audio=tone clock=manual");
    for (int i = 0; i < kFrames; ++i) {
      if (i > 0) Switch(u"advance_usec", u"40000");
      K_AV_PROPS asked{};
      asked.vidProps.eVideoFormat = eKVF_PAL;
      CompleteVideoProps(&asked.vidProps, true);
      asked.audProps = sound;
      ComPtr<IZTFrame> frame;
      Text none(nullptr);
      ASSERT_EQ(source->SourceFrameConvertedGet(&asked, 20'000'000, frame.Put(), none), S_OK) << i;
      ZT_FRAME_INFO info{};
      frame->ZTAllGet(&info);
      EXPECT_EQ(info.avProps.audProps.nBitsPerSample, sound.nBitsPerSample) << i;
      EXPECT_EQ(info.avProps.audProps.nSamplesPerSec, sound.nSamplesPerSec) << i;
      EXPECT_EQ(info.avProps.audProps.nChannels, sound.nChannels) << i;
      const auto* p = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(info.lpAudio));
      bytes.push_back(p ? std::vector<uint8_t>(p, p + info.cbAudio) : std::vector<uint8_t>{});
    }
    EXPECT_EQ(device->DeviceClose(), S_OK);
  };
  const struct { int32_t rate, channels; } cases[] = {{48000, 2}, {8000, 2}, {48000, 1}, {8000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
    std::vector<std::vector<uint8_t>> wide, eight;
    pass(K_AUD_PROPS{c.channels, c.rate, 16, 0}, wide);
    pass(K_AUD_PROPS{c.channels, c.rate, 8, 0}, eight);
    ASSERT_EQ(wide.size(), eight.size());
    for (size_t f = 0; f < wide.size(); ++f) {
      ASSERT_EQ(wide[f].size(), eight[f].size() * 2) << f;
      // A frame's span, less the resampler's context on the first frame.
      ASSERT_GE(eight[f].size(), static_cast<size_t>((c.rate / 25 - 32) * c.channels)) << f;
      for (size_t i = 0; i < eight[f].size(); ++i) {
        int16_t v;
        std::memcpy(&v, &wide[f][i * 2], 2);
        const double y = std::round(128.0 + 128.0 * (v / 32768.0));
        ASSERT_EQ(eight[f][i], static_cast<uint8_t>(y < 0 ? 0 : y > 255 ? 255 : y)) << f << " " << i;
      }
    }
  }
}

TEST_F(FrameRoadTest, ConvertedFramesCoverTheirFormat) {
  struct Size {
    int32_t width, height;
  };
  const eZTCC formats[] = {eZTCC_YUY2,   eZTCC_UYVY, eZTCC_HDYC, eZTCC_YVYU, eZTCC_RGB24, eZTCC_RGB32,
                           eZTCC_ARGB32, eZTCC_NV12, eZTCC_I420, eZTCC_YV12, eZTCC_v210};
  // Full, small and top-down (a negative height: top-down RGB rows, the
  // others are top-down anyway), odd, and a few pixels.
  const Size sizes[] = {{720, 576}, {360, -288}, {177, 99}, {3, 3}};
  const eKInterlace scans[] = {eKI_Progressive, eKI_Field1First, eKI_Field2First};
  enum Step { kExact, kLarger, kOdd, kShort };
  // The picture of the natural step, or a refusal; the frame's bytes cover its format.
  auto fetch = [&](K_AV_PROPS asked, const char16_t* hints, ZT_FRAME_INFO* info, ComPtr<IZTFrame>& frame,
                   const std::string& how, int32_t expectedStep) {
    Text h(hints);
    const HRESULT hr = source->SourceFrameConvertedGet(&asked, 20'000'000, frame.Put(), h);
    *info = ZT_FRAME_INFO{};
    if (SUCCEEDED(hr) && frame) {
      frame->ZTAllGet(info);
      const K_VID_PROPS& v = info->avProps.vidProps;
      EXPECT_EQ(v.fccType, asked.vidProps.fccType) << how;
      EXPECT_EQ(std::abs(v.nHeight), std::abs(asked.vidProps.nHeight)) << how;
      EXPECT_NE(info->lpVideo, 0) << how;
      EXPECT_GE(static_cast<int64_t>(info->cbVideo), BytesOfFormat(v)) << how;
      if (expectedStep != 0) {
        EXPECT_EQ(v.nRowBytes, expectedStep) << how;
      }
    }
    return hr;
  };
  for (const char16_t* input : {u"format=PAL", u"format=NTSC", u"format=HD1080-25p"}) {
    SCOPED_TRACE(Utf16ToUtf8(input));
    device->DeviceClose();  // the previous input's, if any
    Open(input);
    ComPtr<IZTFrame> first;
    ASSERT_EQ(Get(first), S_OK);
    const K_VID_PROPS in = Facts(first.Get()).props.vidProps;
    ASSERT_GT(in.nAspectX, 0);
    ASSERT_GT(in.nAspectY, 0);
    for (const eZTCC fcc : formats) {
      for (const Size& size : sizes) {
        for (const eKInterlace scan : scans) {
          K_AV_PROPS wanted{};
          wanted.vidProps.fccType = fcc;
          wanted.vidProps.nWidth = size.width;
          wanted.vidProps.nHeight = size.height;
          wanted.vidProps.eInterlace = scan;
          wanted.vidProps.dblRate = in.dblRate;
          wanted.vidProps.nAspectX = in.nAspectX;
          wanted.vidProps.nAspectY = in.nAspectY;
          const std::string what = FourCCText(fcc) + " " + std::to_string(size.width) + "x" +
                                   std::to_string(size.height) + " scan " + std::to_string(scan);
          // No step: the format's own.
          ComPtr<IZTFrame> natural;
          ZT_FRAME_INFO base{};
          ASSERT_EQ(fetch(wanted, u"repeat_last=true", &base, natural, what, 0), S_OK) << what;
          const int32_t naturalStep = RowBytesOfFourCC(fcc, base.avProps.vidProps.nWidth);
          ASSERT_GE(base.avProps.vidProps.nRowBytes, naturalStep) << what;
          for (const Step kind : {kExact, kLarger, kOdd, kShort}) {
            int32_t step = naturalStep;
            if (kind == kLarger) step = (naturalStep + 256) / 256 * 256 + 64;
            if (kind == kOdd) step = naturalStep + 3;
            if (kind == kShort) step = naturalStep - (naturalStep > 2 ? 2 : 1);
            const std::string how = what + " step " + std::to_string(step);
            K_AV_PROPS asked = wanted;
            asked.vidProps.nRowBytes = step;
            const bool refused = kind == kShort && IsPlanarFourCC(fcc);
            ComPtr<IZTFrame> frame;
            ZT_FRAME_INFO info{};
            const HRESULT hr =
                fetch(asked, u"repeat_last=true", &info, frame, how, kind == kShort ? naturalStep : step);
            if (refused) {
              EXPECT_EQ(hr, E_INVALIDARG) << how;
              EXPECT_FALSE(frame) << how;
              continue;
            }
            ASSERT_EQ(hr, S_OK) << how;
            EXPECT_EQ(info.avProps.vidProps.nWidth, base.avProps.vidProps.nWidth) << how;
            if (kind != kOdd) {
              EXPECT_EQ(DifferingRows(base, info), 0) << how;
              continue;
            }
            // An odd step leaves the field-aware scaler for the general one:
            // the pictures compared are both of the general scaler.
            const char16_t* general = u"repeat_last=true scaling_quality=4";
            ComPtr<IZTFrame> naturalGeneral, oddGeneral;
            ZT_FRAME_INFO a{}, b{};
            ASSERT_EQ(fetch(wanted, general, &a, naturalGeneral, how, 0), S_OK) << how;
            ASSERT_EQ(fetch(asked, general, &b, oddGeneral, how, step), S_OK) << how;
            EXPECT_EQ(DifferingRows(a, b), 0) << how;
          }
        }
      }
    }
  }
}

// Pictures without an aspect are converted at their own shape, or their
// format's where it has one (PAL and NTSC: 4:3): into their own size, named
// by its standard format or not, at the default scale type they are placed
// whole, as a stretch places them, never zoomed or boxed.
TEST_F(FrameRoadTest, PicturesWithoutAspectConvertToTheirOwnSizeWhole) {
  for (const char16_t* input : {u"format=PAL", u"format=NTSC"}) {
    SCOPED_TRACE(Utf16ToUtf8(input));
    device->DeviceClose();  // the previous input's, if any
    Open(input);
    ComPtr<IZTFrame> first;
    ASSERT_EQ(Get(first), S_OK);
    K_AV_PROPS in = Facts(first.Get()).props;
    // The device's own label, if it gives one, is not what is tested here.
    in.vidProps.nAspectX = in.vidProps.nAspectY = 0;
    for (const eZTCC fcc : {eZTCC_RGB32, eZTCC_I420, eZTCC_YUY2, eZTCC_UYVY}) {
      for (const eKInterlace scan : {eKI_Field1First, eKI_Field2First, eKI_Progressive}) {
        for (const bool named : {false, true}) {
          K_AV_PROPS wanted{};
          wanted.vidProps.fccType = fcc;
          wanted.vidProps.nWidth = in.vidProps.nWidth;
          wanted.vidProps.nHeight = std::abs(in.vidProps.nHeight);
          wanted.vidProps.eInterlace = scan;
          wanted.vidProps.dblRate = in.vidProps.dblRate;
          // A complete record is named by its standard format (and that format's aspect).
          if (named) wanted.vidProps.nRowBytes = RowBytesOfFourCC(fcc, wanted.vidProps.nWidth);
          K_AV_PROPS stretched = wanted;
          stretched.vidProps.eScaleType = eKST_IgnoreAR;
          const std::string what = std::to_string(fcc) + " scan " + std::to_string(scan) + (named ? " named" : "");
          ComPtr<IZTFrame> a, b;
          Text repeat(u"repeat_last=true");
          ASSERT_EQ(source->SourceFrameConvertedGet(&wanted, 20'000'000, a.Put(), repeat), S_OK) << what;
          ASSERT_EQ(source->SourceFrameConvertedGet(&stretched, 20'000'000, b.Put(), repeat), S_OK) << what;
          ZT_FRAME_INFO x{}, y{};
          a->ZTAllGet(&x);
          b->ZTAllGet(&y);
          ASSERT_EQ(x.avProps.vidProps.fccType, fcc) << what;
          ASSERT_EQ(y.avProps.vidProps.fccType, fcc) << what;
          EXPECT_EQ(DifferingRows(x, y), 0) << what;
        }
      }
    }
  }
}

// Two hosts pulling at once, "input.buffers" changing under them, and the
// last release while the input thread and the no-signal watch run.
class FrameRoadThreaded : public FrameRoadTest {};

TEST_F(FrameRoadThreaded, ConcurrentPullsAndReleaseWhileRunning) {
  Set(u"input.buffers", u"2");
  Open(u"format=HD720-50p stop_after=40 resume_after_msec=400");
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      Text hints(i == 0 ? u"mirror=horz" : u"repeat_last=true crop=4");
      while (!stop.load()) {
        ComPtr<IZTFrame> frame;
        if (source->SourceFrameGet(2'000'000, frame.Put(), hints) == S_OK) ++frames;
      }
    });
  }
  std::atomic<bool> changed{false};
  threads.emplace_back([&] {
    for (int i = 0; i < 6 && !stop.load(); ++i) {
      Text n(u"input.buffers"), v(i % 2 ? u"2" : u"0");
      props->PropsSet(n, v);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    changed = true;
  });
  // Until every change was made and the pullers took a few frames (their
  // number in a wall-clock time would depend on the machine's load).
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while ((!changed.load() || frames.load() <= 10) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(frames.load(), 10);
  // Pull once more so the thread runs, then let the last reference go.
  Set(u"input.buffers", u"2");
  ComPtr<IZTFrame> frame;
  Get(frame, 2'000'000);
  frame.Reset();
  source.Reset();
  props.Reset();
  live = nullptr;
  device.Reset();
}

// A device change that waits for the device lock goes before the input
// thread's next production: the thread pauses and tries again instead of
// queueing behind the change, where it would hold up a frame request that
// waits for it with the read side held (and so the change itself).
TEST_F(FrameRoadThreaded, InputThreadStandsBackWhileADeviceChangeWaits) {
  HeldRetryPauses pauses(live);
  Set(u"no_signal.enabled", u"false");
  Set(u"input.buffers", u"2");
  Open(u"format=PAL clock=manual");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);  // frame 0; the input thread now waits for frame 1
  for (int64_t blocked; (blocked = DeviceWaitNumber(u"blocked_reads")) != 1;) {
    ASSERT_GE(blocked, 0);
    std::this_thread::yield();
  }

  CRWSynchroLiteRW& lock = live->DeviceLockForTests();
  lock.LockRead(true);  // a frame request waiting on the queue
  std::thread change([&] {
    lock.LockWrite(true);  // DeviceSet
    lock.UnlockWrite();
  });
  while (lock.Writers() != 1) std::this_thread::yield();
  Switch(u"advance_usec", u"40000");  // (this thread reads already: it passes the change)
  // Frame 1 is produced; the next production finds the change waiting.
  ASSERT_TRUE(pauses.Await(1));
  EXPECT_EQ(pauses.Asked().size(), 1u);
  EXPECT_EQ(lock.State(), 1) << "only the request holds";
  lock.UnlockRead();
  change.join();
  pauses.Open();
  ASSERT_EQ(Get(frame), S_OK);
  EXPECT_EQ(Facts(frame.Get()).counter, 1u);
  EXPECT_EQ(device->DeviceClose(), S_OK);
  EXPECT_FALSE(live->InputThreadRunning());
  live->SetInputRetryPause(nullptr);
}

// The device another live source of this process shares, found running by
// name (this source has sharing off) and read through the server: frames of
// the owner's format, and of its next one; its close and its going leave the
// device to this source; the server's end leaves calls that return. The
// device opened again after that is one of this source's own.
TEST_F(FrameRoadThreaded, DeviceOfAnotherSourcesServerThroughItsChangesAndItsEnd) {
  ComPtr<IZTDevice> owner;
  ASSERT_EQ(CreateZTLive(nullptr, IID_IZTDevice, owner.PutVoid()), S_OK);
  {
    ComPtr<IZTProps> ownerProps;
    ASSERT_EQ(owner->QueryInterface(IID_IZTProps, ownerProps.PutVoid()), S_OK);
    Text n(u"device_sharing"), v(u"true");
    ASSERT_EQ(ownerProps->PropsSet(n, v), S_OK);
  }
  Text ntsc(u"format=NTSC");
  ASSERT_EQ(owner->DeviceSet(eZTDT_Video, 0, ntsc), S_OK);
  ASSERT_EQ(owner->DeviceOpen(nullptr, nullptr), S_OK);
  const std::vector<pid_t> servers = NamespaceServers();
  ASSERT_EQ(servers.size(), 1u);

  Set(u"no_signal.enabled", u"false");
  Open(u"format=HD720-50p");
  ComPtr<IKAttributes> attributes;
  EXPECT_EQ(live->QueryDeviceInterface(IID_IKAttributes, attributes.PutVoid()), E_NOINTERFACE);
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);
  EXPECT_EQ(Facts(frame.Get()).props.vidProps.nHeight, 486);
  Text pal(u"format=PAL");
  EXPECT_TRUE(SUCCEEDED(owner->DeviceOpen(nullptr, pal)));
  int32_t height = 0;
  for (int i = 0; i < 100 && height != 576; ++i) {
    ASSERT_EQ(Get(frame), S_OK) << i;
    height = Facts(frame.Get()).props.vidProps.nHeight;
  }
  EXPECT_EQ(height, 576);

  EXPECT_TRUE(SUCCEEDED(owner->DeviceClose()));
  ASSERT_EQ(Get(frame), S_OK);
  owner.Reset();
  ASSERT_EQ(Get(frame), S_OK);
  EXPECT_EQ(NamespaceServers(), servers);

  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, StopEventName(static_cast<DWORD>(servers[0])).c_str());
  ASSERT_NE(stop, nullptr);
  SetEvent(stop);
  CloseHandle(stop);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!NamespaceServers().empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(NamespaceServers().empty());
  // Whatever they give, the calls return; the frame held stays whole.
  EXPECT_EQ(Facts(frame.Get()).props.vidProps.nHeight, 576);
  for (int i = 0; i < 3; ++i) {
    ComPtr<IZTFrame> later;
    Get(later, 1'000'000);
  }
  device->DeviceClose();
  EXPECT_FALSE(live->InputThreadRunning());

  Open(u"format=HD720-50p clock=manual");
  ASSERT_EQ(live->QueryDeviceInterface(IID_IKAttributes, attributes.PutVoid()), S_OK);
  ASSERT_EQ(Get(frame), S_OK);
  EXPECT_EQ(Facts(frame.Get()).props.vidProps.nWidth, 1280);
  EXPECT_EQ(device->DeviceClose(), S_OK);
}

// A getter waiting on the queue while the device pauses, and a device
// change that comes meanwhile: the getter holds no part of the device lock
// while it waits, so the change goes ahead (here it moves the device's
// clock past the pause) and the input thread, which stands back only while
// a writer waits, produces again; the getter gets its frame long before
// its limit. Held up behind the getter, the change would keep the thread
// out until the limit ran out, and the getter would fail.
TEST_F(FrameRoadThreaded, DeviceChangeWhileAGetterWaitsForThePausedDevice) {
  Set(u"no_signal.enabled", u"false");
  Set(u"input.buffers", u"2");
  // The input thread's pause after its read of the paused device timed out
  // lasts until the test lets it go: the getter comes during it, the change
  // is made during it, and only then does the thread read again.
  HeldRetryPauses pause(live);
  Open(u"format=PAL clock=manual stop_after=1 resume_after_msec=1000");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);  // frame 0; the device pauses after it
  ASSERT_TRUE(pause.Await(1));
  std::atomic<pid_t> getterId{0};
  HRESULT got = E_FAIL;
  ComPtr<IZTFrame> waited;
  std::thread getter([&] {
    getterId = test_support::ThisThreadId();
    got = Get(waited, 200'000'000);  // 20 s
  });
  while (getterId.load() == 0) std::this_thread::yield();
  EXPECT_TRUE(test_support::AwaitThreadsBlocked({getterId.load()}));
  HRESULT changed = E_FAIL;
  std::thread change([&] {
    Text setting(u"advance_usec=2000000");  // the same device, with a setting
    changed = device->DeviceSet(eZTDT_Video, 0, setting);
  });
  change.join();
  pause.Open();
  getter.join();
  // The time-out the thread met before the getter came is not the getter's.
  EXPECT_EQ(got, S_OK);
  EXPECT_EQ(changed, S_FALSE);
  EXPECT_EQ(device->DeviceClose(), S_OK);
  live->SetInputRetryPause(nullptr);
}

// The longest waits a host can give, through the device lock held by a
// change for a while and on both roads: a limit as any other, never
// arithmetic that overflows.
TEST_F(FrameRoadThreaded, LongestWaitsGoOnThroughADeviceChange) {
  constexpr int64_t kLongest = std::numeric_limits<int64_t>::max();
  ComPtr<IZTSourceVB6> vb6;
  ASSERT_EQ(device->QueryInterface(IID_IZTSourceVB6, vb6.PutVoid()), S_OK);
  IZTSource* s = source.Get();
  using Getter = std::function<HRESULT(IZTFrame**)>;
  const std::pair<const char*, Getter> getters[] = {
      {"SourceFrameGet", [&](IZTFrame** f) { return s->SourceFrameGet(kLongest, f, nullptr); }},
      {"SourceFrameConvertedGet",
       [&](IZTFrame** f) { return s->SourceFrameConvertedGet(nullptr, kLongest, f, nullptr); }},
      {"SourceFrameGetByTime", [&](IZTFrame** f) { return s->SourceFrameGetByTime(0.0, kLongest, f, nullptr); }},
      {"SourceFrameGetByNumber", [&](IZTFrame** f) { return s->SourceFrameGetByNumber(0, kLongest, f, nullptr); }},
      {"SourceFrameConvertedGetByTime",
       [&](IZTFrame** f) { return s->SourceFrameConvertedGetByTime(nullptr, 0.0, kLongest, f, nullptr); }},
      {"SourceFrameConvertedGetByNumber",
       [&](IZTFrame** f) { return s->SourceFrameConvertedGetByNumber(nullptr, 0, kLongest, f, nullptr); }},
      {"SourceFrameConvertedGetByTimeVB6",
       [&](IZTFrame** f) {
         return vb6->SourceFrameConvertedGetByTimeVB6(nullptr, 0.0, std::numeric_limits<int32_t>::max(), f, nullptr);
       }},
  };
  Open(u"format=PAL");
  CRWSynchroLiteRW& lock = live->DeviceLockForTests();
  for (const char16_t* buffers : {u"0", u"2"}) {
    Set(u"input.buffers", buffers);
    for (const auto& [name, get] : getters) {
      SCOPED_TRACE(testing::Message() << name << ", input.buffers " << Utf16ToUtf8(buffers));
      ASSERT_TRUE(lock.LockWrite(true));
      std::atomic<pid_t> getterId{0};
      HRESULT got = E_FAIL;
      ComPtr<IZTFrame> frame;
      std::thread getter([&] {
        getterId = test_support::ThisThreadId();
        got = get(frame.Put());
      });
      while (getterId.load() == 0) std::this_thread::yield();
      EXPECT_TRUE(test_support::AwaitThreadsBlocked({getterId.load()}));  // it waits for the lock
      lock.UnlockWrite();
      getter.join();
      EXPECT_EQ(got, S_OK);
      EXPECT_TRUE(frame);
    }
  }
  EXPECT_EQ(device->DeviceClose(), S_OK);
}

// A road that produces nothing, with the longest waits: a getter waiting on
// the input queue ends with the failure the input thread meets, the one a
// getter on its own thread (input.buffers 0) ends with, never outwaiting
// it. Each call runs on a thread of its own and is waited for with a
// generous deadline; one still waiting then is let go by closing the device.
TEST_F(FrameRoadThreaded, GetterOnTheQueueEndsWithTheFailureOfARoadThatProducesNothing) {
  Set(u"no_signal.enabled", u"false");
  ComPtr<IZTSourceVB6> vb6;
  ASSERT_EQ(device->QueryInterface(IID_IZTSourceVB6, vb6.PutVoid()), S_OK);
  // Until the first failure, at most a few calls: the two getters of the
  // report, by turns, with waits of 2^40 and 2^31 - 1 ms.
  auto firstFailure = [&](const char16_t* switches) -> HRESULT {
    Open(switches);
    HRESULT failure = S_OK;
    for (int call = 0; call < 4 && SUCCEEDED(failure); ++call) {
      auto done = std::make_shared<std::promise<HRESULT>>();
      std::future<HRESULT> result = done->get_future();
      std::thread getter([&, done, call] {
        ComPtr<IZTFrame> frame;
        done->set_value(
            call % 2 ? vb6->SourceFrameConvertedGetByTimeVB6(nullptr, 0.0, 0x7FFFFFFF, frame.Put(), nullptr)
                     : source->SourceFrameConvertedGetByTime(nullptr, 0.0, int64_t{1} << 40, frame.Put(), nullptr));
      });
      if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "call " << call << " still waits on a road that produces nothing";
        device->DeviceClose();
      }
      getter.join();
      failure = result.get();
    }
    EXPECT_EQ(device->DeviceClose(), S_OK);
    return failure;
  };
  const char16_t* const cases[] = {
      u"format=PAL lose_after=1",          // the device is lost after a frame
      u"format=PAL forget_reader_once=1",  // the device forgot the reader
      u"format=PAL empty=1",               // no video to read
      u"format=PAL stop_after=1",          // silent, without no-signal frames
  };
  for (const char16_t* switches : cases) {
    SCOPED_TRACE(Utf16ToUtf8(switches));
    Set(u"input.buffers", u"0");
    const HRESULT direct = firstFailure(switches);
    Set(u"input.buffers", u"2");
    const HRESULT queued = firstFailure(switches);
    EXPECT_TRUE(FAILED(direct)) << std::hex << direct;
    EXPECT_EQ(queued, direct) << std::hex << queued << " " << direct;
  }
  // Where the device is silent, no-signal frames are what the road produces.
  Set(u"no_signal.enabled", u"true");
  Set(u"input.buffers", u"2");
  Open(u"format=PAL stop_after=1");
  for (int call = 0; call < 4; ++call) {
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(source->SourceFrameConvertedGetByTime(nullptr, 0.0, int64_t{1} << 40, frame.Put(), nullptr), S_OK);
    if (call > 1) {
      EXPECT_TRUE(Facts(frame.Get()).noSignal) << call;
    }
  }
  EXPECT_EQ(device->DeviceClose(), S_OK);
}

// A getter that comes while a try of the input thread is under way: that
// try reads the device as it was before the getter came (a read that times
// out just after it came, say), so its failure (here the device's loss) is
// not the getter's, which ends with what the next try brings: a frame, or a
// failure of its own.
// Each try is held as it begins and each pause after a failure, so the
// getter comes while a try is under way and the device changes between
// that try and the next, however fast the threads run.
TEST_F(FrameRoadThreaded, GetterTakesNothingFromATryBegunBeforeItCame) {
  Set(u"no_signal.enabled", u"false");
  Set(u"input.buffers", u"2");
  HeldTries tries(live);
  HeldRetryPauses pauses(live);
  Open(u"format=PAL clock=manual");
  tries.Release(1);
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);  // frame 0
  struct Getter {
    std::thread thread;
    HRESULT got = E_FAIL;
    ComPtr<IZTFrame> frame;
  };
  // Each getter comes while try `held` is under way, which finds the device
  // lost at the reader's next frame; `next` sets what the try after it
  // finds, with the device back.
  struct Case {
    const char* name;
    size_t held;
    const char16_t* lostAt;
    std::function<void()> next;
    HRESULT expected;
  };
  const Case cases[] = {
      {"the next try gets frame 1", 2, u"1", [&] { Switch(u"advance_usec", u"40000"); }, S_OK},
      {"the next try finds no video", 4, u"2", [&] { Switch(u"empty", u"1"); }, kEmpty},
  };
  size_t pausesAsked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(tries.Await(c.held));
    Switch(u"lose_after", c.lostAt);
    Getter getter;
    std::atomic<pid_t> getterId{0};
    getter.thread = std::thread([&] {
      getterId = test_support::ThisThreadId();
      getter.got = Get(getter.frame, 200'000'000);  // 20 s
    });
    // Joined before the holders go, and with every call let through first.
    struct JoinAtExit {
      Getter& getter;
      HeldCalls& tries;
      HeldCalls& pauses;
      ~JoinAtExit() {
        if (!getter.thread.joinable()) return;
        tries.Open();
        pauses.Open();
        getter.thread.join();
      }
    } joinAtExit{getter, tries, pauses};
    while (getterId.load() == 0) std::this_thread::yield();
    ASSERT_TRUE(test_support::AwaitThreadsBlocked({getterId.load()}));  // it waits on the queue
    tries.Release(c.held);
    ASSERT_TRUE(pauses.Await(++pausesAsked));  // the held try met the loss
    Switch(u"lose_after", u"0");
    c.next();
    pauses.Release(pausesAsked);
    tries.Release(c.held + 1);
    getter.thread.join();
    EXPECT_EQ(getter.got, c.expected) << std::hex << getter.got;
    if (c.expected == S_OK) {
      ASSERT_TRUE(getter.frame);
      EXPECT_EQ(Facts(getter.frame.Get()).counter, 1u);
    } else {
      ++pausesAsked;  // the next try failed too
    }
  }
  tries.Open();
  pauses.Open();
  EXPECT_EQ(device->DeviceClose(), S_OK);
  EXPECT_FALSE(live->InputThreadRunning());
  live->SetInputTryStart(nullptr);
  live->SetInputRetryPause(nullptr);
}

// A device change that keeps the write side of the device lock (as while it
// starts the sharing server and waits for it) holds no getter past its
// limit: the getter gives up with ERROR_TIMEOUT while the change still
// holds the lock, on the caller's thread and with the input thread, whose
// default wait of 0 is a limit of one second.
TEST_F(FrameRoadThreaded, GetterKeepsItsLimitWhileADeviceChangeHoldsTheLock) {
  struct Case {
    const char16_t* buffers;
    int64_t wait;
  };
  const Case cases[] = {{u"0", 3'000'000}, {u"2", 3'000'000}, {u"2", 0}};
  Set(u"no_signal.enabled", u"false");
  Open(u"format=PAL");
  CRWSynchroLiteRW& lock = live->DeviceLockForTests();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input.buffers " << Utf16ToUtf8(c.buffers) << ", wait " << c.wait);
    Set(u"input.buffers", c.buffers);
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(Get(frame), S_OK);
    std::mutex m;
    std::condition_variable cv;
    bool holding = false, returned = false;
    std::thread change([&] {
      lock.LockWrite(true);
      std::unique_lock guard(m);
      holding = true;
      cv.notify_all();
      // Until the getter has returned; a bound only a hang reaches lets go anyway.
      cv.wait_for(guard, std::chrono::seconds(30), [&] { return returned; });
      guard.unlock();
      lock.UnlockWrite();
    });
    {
      std::unique_lock guard(m);
      cv.wait(guard, [&] { return holding; });
    }
    const HRESULT hr = Get(frame, c.wait);
    const LONG state = lock.State();
    {
      std::lock_guard guard(m);
      returned = true;
      cv.notify_all();
    }
    change.join();
    EXPECT_EQ(hr, kTimeout);
    EXPECT_EQ(state, -1) << "the change still held the lock";
    EXPECT_FALSE(frame);
  }
  EXPECT_EQ(device->DeviceClose(), S_OK);
}

// The road with audio endpoints of the null back-end on the real clock.
class FrameRoadAudioThreaded : public FrameRoadTest {
 protected:
  void SetUp() override {
    ::setenv("ZT_AUDIO_BACKEND", "null", 0);
    null_audio::Reset();
    null_audio::UseManualClock(false);
    FrameRoadTest::SetUp();
  }
  void TearDown() override {
    FrameRoadTest::TearDown();
    null_audio::Reset();
  }
  static void AddCapture(const char16_t* id, const char16_t* name, bool tone) {
    null_audio::EndpointConfig c;
    c.flow = eCapture;
    c.id = id;
    c.name = name;
    c.mixFormat = null_audio::PcmFormat(2, 48000, 16);
    c.minimumPeriod = c.defaultPeriod = 100000;
    if (tone) {
      c.source.kind = null_audio::SourceKind::Sine;
      c.source.frequency = 1000.0;
      c.source.amplitude = 0.5;
    } else {
      c.source.kind = null_audio::SourceKind::Buffer;
    }
    null_audio::AddEndpoint(c);
  }
};

// The device's own LTC track reaches an endpoint as a cable would bring it;
// the frames then carry it as their timecodes. At 50 frames a second the
// LTC runs at 25, one timecode for each pair of frames (0x100 the first,
// 0x200 the second); 29.97 counts drop-frame, across a minute here.
TEST_F(FrameRoadAudioThreaded, LtcFromAnEndpointStampsTheFrames) {
  struct Case {
    const char16_t* format;
    int fps;     // timecode frames a second
    bool pairs;  // two frames to a timecode
    bool drop;
    int32_t flags;  // of every frame, or of a pair's first
  } cases[] = {{u"PAL", 25, false, false, 0x1020},
               {u"HD720-50p", 25, true, false, 0x1120},
               {u"HD1080-30p", 30, false, false, 0x1040},
               {u"HD1080-29p", 30, false, true, 0x1041}};
  Set(u"ltc.enabled", u"true");
  Set(u"ltc.sync", u"true");
  // The endpoints' clock is the test's: it moves only as far as the road
  // has come (and the cable has brought), so a slow build never lets the
  // endpoint run ahead of its reader or dry of its cable.
  null_audio::UseManualClock(true);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.format));
    // An endpoint of its own: an endpoint plays what was pushed from its first start on.
    const std::u16string endpoint = u"{ltc" + std::u16string(1, static_cast<char16_t>(u'0' + number)) + u"}";
    const std::u16string name = u"LTC In " + std::u16string(1, static_cast<char16_t>(u'0' + number++));
    AddCapture(endpoint.c_str(), name.c_str(), false);
    Set(u"ltc.audio_device", name.c_str());
    // Frames counted from timecodes: drop-frame skips frames 0 and 1 of
    // each minute but every tenth; a pair's second frame is one more.
    auto count = [&c](const K_TIMECODE& tc) {
      const int64_t minutes = static_cast<int64_t>(tc.nHours) * 60 + tc.nMinutes;
      int64_t n = (minutes * 60 + tc.nSeconds) * c.fps + tc.nFrames;
      if (c.drop) n -= 2 * (minutes - minutes / 10);
      return c.pairs ? n * 2 + ((tc.eTCFlags & 0x200) ? 1 : 0) : n;
    };
    K_TIMECODE start{10, 0, 58, 0, eKTCF_NonDropFrame, 0};
    const int64_t first = count(start);
    // Unpaced: the cable never loses a device frame, so the LTC it carries
    // has no holes however slow the build; the road then runs at the pace
    // of the LTC that the endpoint plays on the test's clock. The device's
    // clock stands, so the cable's reader starts at frame 0 too, however
    // long after the open it joins.
    const std::u16string switches =
        u"format=" + std::u16string(c.format) + u" audio=ltc ltc_start=10:00:58:00 unpaced=1 clock=manual";
    Open(switches.c_str());
    // The cable: a reader of its own pushes each device frame's first channel.
    ComPtr<IKLiveDevice> reader;
    ASSERT_EQ(live->QueryDeviceInterface(IID_IKLiveDevice, reader.PutVoid()), S_OK);
    int64_t id = 0;
    ASSERT_EQ(reader->ReaderAdd(&id), S_OK);
    // Past the minute at every rate: 2 s and more.
    const int kFrames = (c.pairs ? 2 : 1) * c.fps * 3;
    std::atomic<bool> run{true};
    std::atomic<int64_t> pushedSamples{0};
    std::atomic<bool> cableDone{false};
    std::thread cable([&] {
      for (int pushed = 0; run.load() && pushed < kFrames + 100; ++pushed) {
        IUnknown* object = nullptr;
        if (FAILED(reader->ReaderFrameGet(&id, &object, 2'000'000, nullptr)) || !object) continue;
        ComPtr<IKFrameObject> frame;
        object->QueryInterface(IID_IKFrameObject, frame.PutVoid());
        object->Release();
        int32_t bytes = 0;
        int64_t address = 0;
        if (!frame || FAILED(frame->AudioRefGet(&bytes, &address)) || !address) continue;
        const auto* samples = reinterpret_cast<const int16_t*>(static_cast<intptr_t>(address));
        std::vector<float> values(static_cast<size_t>(bytes) / 4);
        for (size_t i = 0; i < values.size(); ++i) values[i] = samples[i * 2] / 32768.0f;
        null_audio::PushCaptureSamples(endpoint, values);
        pushedSamples += static_cast<int64_t>(values.size());
      }
      cableDone = true;
    });
    // Before frame i the endpoint has captured the LTC of a few frames more,
    // in 10 ms steps of the clock, each once the cable has brought it and
    // waited for until the capture has taken it. Nothing moves before the
    // road has started the capture (at its first frame).
    const double samplesPerFrame = 48000.0 / ((c.pairs ? 2 : 1) * c.fps * (c.drop ? 1000.0 / 1001.0 : 1.0));
    int64_t advanced = 0;  // samples of clock time since the capture started
    auto lead = [&](int i) {
      if (null_audio::StartCount(endpoint) < 1) return;
      const int64_t target = static_cast<int64_t>((i + 4) * samplesPerFrame);
      while (advanced < target) {
        while (pushedSamples.load() < advanced + 480 + 4800 && !cableDone.load())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int64_t before = null_audio::CapturedFrames(endpoint);
        null_audio::AdvanceClock(100000);
        advanced += 480;
        while (null_audio::CapturedFrames(endpoint) < before + 480 && run.load())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    // Frame 0 starts the capture and finds no LTC (the endpoint's clock has
    // not moved); from then on each frame takes the oldest timecode decoded,
    // the one of the frame before it, in its frame's place of a pair.
    int wrong = 0;
    for (int i = 0; i < kFrames; ++i) {
      lead(i);
      ComPtr<IZTFrame> frame;
      ASSERT_EQ(Get(frame), S_OK) << i;
      const FrameFacts f = Facts(frame.Get());
      const int32_t flags = f.time.tcFrame.eTCFlags;
      const bool stamped = flags == c.flags || (c.pairs && flags == (c.flags & ~0x100) + 0x200);
      // Every device frame in turn, with its timecode.
      const bool right =
          f.counter == static_cast<uint32_t>(i) &&
          (i == 0 ? !stamped : stamped && f.time.tcFrame.nFrames < c.fps && count(f.time.tcFrame) == first + i - 1);
      if (!right && ++wrong <= 3) {
        ADD_FAILURE() << "frame " << i << " (device frame " << f.counter << "): flags 0x" << std::hex << flags
                      << std::dec << ", " << f.time.tcFrame.nHours << ":" << f.time.tcFrame.nMinutes << ":"
                      << f.time.tcFrame.nSeconds << ":" << f.time.tcFrame.nFrames;
      }
    }
    EXPECT_EQ(wrong, 0);
    run = false;
    cable.join();
    reader->ReaderRemove(id);
    EXPECT_TRUE(live->InputThreadRunning() == false);
    EXPECT_EQ(device->DeviceClose(), S_OK);
  }
}

TEST_F(FrameRoadAudioThreaded, MissingLtcEndpointSwitchesLtcOff) {
  Set(u"ltc.enabled", u"true");
  Set(u"ltc.audio_device", u"Nowhere");
  Open(u"format=PAL");
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(Get(frame), S_OK);
  EXPECT_EQ(Facts(frame.Get()).time.tcFrame.eTCFlags & 0xFF00, 0);
  Text name(u"ltc.enabled");
  BSTR value = nullptr;
  ASSERT_EQ(props->PropsGet(name, &value), S_OK);
  EXPECT_EQ(Utf16ToUtf8(value), "false");
  SysFreeString(value);
}

// An external-audio index past the list is refused, as the list's own
// lookup refuses it, and the open endpoint stays: a host that asked for a
// device it did not get is told so rather than handed success.
TEST_F(FrameRoadAudioThreaded, ExternalAudioIndexPastTheListIsRefusedAndKeepsTheDevice) {
  AddCapture(u"{ext}", u"Ext", false);
  int32_t count = 0;
  ASSERT_EQ(device->DeviceGetCount(eZTDT_ExtAudio, &count), S_OK);
  int32_t index = -1;
  for (int32_t i = 1; i < count; ++i) {
    BSTR name = nullptr;
    device->DeviceGetByIndex(eZTDT_ExtAudio, i, &name, nullptr);
    if (name && std::u16string(name) == u"Ext") index = i;
    SysFreeString(name);
  }
  ASSERT_GT(index, 0);
  ASSERT_EQ(device->DeviceSet(eZTDT_ExtAudio, index, nullptr), S_OK);
  for (int32_t past : {count, count + 5}) {
    EXPECT_EQ(device->DeviceSet(eZTDT_ExtAudio, past, nullptr), HRESULT_FROM_WIN32(ERROR_INVALID_INDEX)) << past;
    int32_t chosen = -1;
    BSTR name = nullptr;
    EXPECT_EQ(device->DeviceGet(eZTDT_ExtAudio, &chosen, &name), S_OK);
    EXPECT_EQ(chosen, index);
    EXPECT_EQ(std::u16string(name ? name : u""), u"Ext");
    SysFreeString(name);
  }
  EXPECT_EQ(device->DeviceSet(eZTDT_ExtAudio, 0, nullptr), S_OK);
  int32_t chosen = -1;
  EXPECT_EQ(device->DeviceGet(eZTDT_ExtAudio, &chosen, nullptr), S_OK);
  EXPECT_EQ(chosen, 0);
}

// No video reader, external audio from an endpoint: frames of that audio
// alone, paced by the capture. The endpoint's clock is the test's: each
// frame comes once the clock has brought its 20 ms, and a frame whose audio
// the clock has not brought gets none.
TEST_F(FrameRoadAudioThreaded, AudioOnlyFramesOfTheExternalAudio) {
  null_audio::UseManualClock(true);
  AddCapture(u"{ext}", u"Ext", true);
  int32_t count = 0;
  ASSERT_EQ(device->DeviceGetCount(eZTDT_ExtAudio, &count), S_OK);
  int32_t index = -1;
  for (int32_t i = 1; i < count; ++i) {
    BSTR name = nullptr;
    device->DeviceGetByIndex(eZTDT_ExtAudio, i, &name, nullptr);
    if (name && std::u16string(name) == u"Ext") index = i;
    SysFreeString(name);
  }
  ASSERT_GT(index, 0);
  ASSERT_EQ(device->DeviceSet(eZTDT_ExtAudio, index, nullptr), S_OK);
  Open(u"format=PAL empty=1");
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (null_audio::StartCount(u"{ext}") < 1 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(null_audio::StartCount(u"{ext}"), 1);
  // The clock moves in 10 ms steps, each once the capture has taken the last.
  int64_t advanced = 0;  // samples of clock time since the capture started
  auto lead = [&](int64_t samples) {
    while (advanced < samples) {
      const int64_t before = null_audio::CapturedFrames(u"{ext}");
      null_audio::AdvanceClock(100000);
      advanced += 480;
      while (null_audio::CapturedFrames(u"{ext}") < before + 480 && Clock::now() < deadline + std::chrono::seconds(40))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_GE(null_audio::CapturedFrames(u"{ext}"), before + 480);
    }
  };
  struct Taken {
    int32_t samples = 0;
    int peak = 0;
  };
  auto take = [&](int i, Taken* taken) {
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(Get(frame), S_OK) << i;
    ZT_FRAME_INFO info{};
    frame->ZTAllGet(&info);
    EXPECT_EQ(info.lpVideo, 0) << i;
    EXPECT_EQ(info.mTime.rtStartTime, i * 200'000LL);
    EXPECT_EQ(info.mTime.rtEndTime, (i + 1) * 200'000LL);
    EXPECT_EQ(info.mTime.eFFlags, i == 0 ? eKFF_Live_Break : eKFF_Live);
    const auto* s = reinterpret_cast<const int16_t*>(static_cast<intptr_t>(info.lpAudio));
    taken->samples = info.lAudioSamples;
    for (int32_t k = 0; s && k < info.lAudioSamples * info.avProps.audProps.nChannels; ++k)
      taken->peak = std::max(taken->peak, std::abs(static_cast<int>(s[k])));
  };
  // The first frame starts the line collecting and keeps its silence.
  Taken first;
  take(0, &first);
  if (HasFatalFailure()) return;
  EXPECT_EQ(first.peak, 0);
  // Then each frame takes the 20 ms the clock brought for it.
  for (int i = 1; i < 25; ++i) {
    lead(int64_t{i} * 960);
    if (HasFatalFailure()) return;
    Taken t;
    take(i, &t);
    if (HasFatalFailure()) return;
    EXPECT_EQ(t.samples, 960) << i;
    EXPECT_GT(t.peak, 12000) << i;
  }
  // The clock stands: the next frame waits its second for audio, then comes without it.
  const auto start = Clock::now();
  Taken last;
  take(25, &last);
  EXPECT_GE(MsSince(start), 900.0);
  EXPECT_EQ(last.samples, 960);
  EXPECT_EQ(last.peak, 0);
}

}  // namespace
