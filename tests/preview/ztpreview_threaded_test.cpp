// Frames from two threads at once, and the host's last reference dropped
// while they are still pushing: every call returns, every thread ends,
// the last pusher's release destroys the object.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

}  // namespace
