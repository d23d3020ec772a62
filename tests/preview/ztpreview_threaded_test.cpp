// Frames from two threads at once, and the host's last reference dropped
// while they are still pushing: every call returns, every thread ends,
// the last pusher's release destroys the object.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/watchdog.h"
#include "ztpreview_support.h"

namespace {

using namespace preview_test;

class PreviewThreaded : public PreviewFixture {};

TEST_F(PreviewThreaded, TwoPushersAndAReleaseWithFramesInFlight) {
  const HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 96, 54});
  ComPtr<IZTFrame> video = MakeFrame(true, 0);
  ComPtr<IZTFrame> both = MakeFrame(true, 960);
  for (int round = 0; round < 8; ++round) {
    ComPtr<IKPreview> preview;
    ASSERT_EQ(CreateZTPreview(nullptr, IID_IKPreview, preview.PutVoid()), S_OK);
    ComPtr<IZTProps> props = PropsOf(preview.Get());
    Set(props.Get(), u"rate_control", round % 2 ? u"true" : u"false");
    Set(props.Get(), u"preview.drop_frames", round % 3 ? u"true" : u"false");
    preview->PreviewWindowSet(nullptr, reinterpret_cast<intptr_t>(host));
    std::atomic<int> started{0};
    auto push = [&](IZTReceiver* receiver, IZTFrame* frame) {
      ++started;
      for (int i = 0; i < 12; ++i) {
        const HRESULT hr = receiver->ReceiverFramePut(frame, i % 2 ? 0 : 400'000, nullptr);
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
      }
      receiver->Release();  // the pusher's own reference
    };
    IZTReceiver* first = QueryAs<IZTReceiver>(preview.Get()).Detach();
    IZTReceiver* second = QueryAs<IZTReceiver>(preview.Get()).Detach();
    std::thread a(push, first, video.Get());
    std::thread b(push, second, both.Get());
    // Switch things while frames are in flight, then let go.
    while (started.load() < 2) std::this_thread::yield();
    preview->PreviewEnable(nullptr, 1, round % 2);
    Set(props.Get(), u"full_screen", u"false");
    props.Reset();
    preview.Reset();
    a.join();
    b.join();
  }
  null_window::DestroyForeignWindow(host);
}

// Closing and switching audio off while frames arrive: each stop of the
// render thread or the DirectSound pump meets the puts that start them
// again, and every call returns (a stop that waited for a thread started
// behind its back would hold the object lock for good, and every later
// call with it).
TEST_F(PreviewThreaded, ClosesAndAudioSwitchesWhileFramesArriveAllReturn) {
  const HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 96, 54});
  ComPtr<IZTFrame> video = MakeFrame(true, 0);
  ComPtr<IZTFrame> both = MakeFrame(true, 960);
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"audio.direct_sound", u"true");
  Set(props.Get(), u"rate_control", u"false");
  Set(props.Get(), u"preview.drop_frames", u"true");
  preview->PreviewWindowSet(nullptr, reinterpret_cast<intptr_t>(host));
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  std::atomic<bool> stop{false};
  std::atomic<int> puts{0};
  auto push = [&](IZTFrame* frame) {
    while (!stop.load()) {
      const HRESULT hr = receiver->ReceiverFramePut(frame, 0, nullptr);
      EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
      ++puts;
    }
  };
  std::thread a(push, video.Get());
  std::thread b(push, both.Get());
  // Should a stop wait for good, the watchdog ends the threads it may wait
  // for until the rounds are over, so the test fails instead of hanging.
  std::atomic<bool> roundsOver{false};
  test_support::Watchdog watchdog(
      [&] {
        stop = true;
        while (!roundsOver.load()) {
          for (WorkerThread* record : {&object->RenderWindow().RenderThread(), &object->SoundOutput().PumpThread()}) {
            CriticalSectionLock lock(&record->m_cs);
            record->m_bRun.store(0);
            if (record->m_hWake) SetEvent(record->m_hWake);
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      },
      std::chrono::seconds(60));
  for (int round = 0; round < 400 && !stop.load(); ++round) {
    const int before = puts.load();
    switch (round % 4) {
      case 0:
        EXPECT_EQ(object->ObjectClose(), S_OK);
        break;
      case 1:
        EXPECT_EQ(preview->PreviewEnable(nullptr, 0, 1), S_OK);
        break;
      case 2:
        EXPECT_EQ(preview->PreviewEnable(nullptr, 1, 1), S_OK);
        break;
      default:
        EXPECT_EQ(preview->PreviewAudioVolumeSet(nullptr, -1, -6.0), S_OK);
        break;
    }
    // A few puts between two stops, so that each stop meets frames in flight.
    while (puts.load() < before + 2 && !stop.load()) std::this_thread::yield();
  }
  roundsOver = true;
  stop = true;
  a.join();
  b.join();
  EXPECT_FALSE(watchdog.Disarm());
  receiver.Reset();
  props.Reset();
  preview.Reset();
  null_window::DestroyForeignWindow(host);
}

}  // namespace
