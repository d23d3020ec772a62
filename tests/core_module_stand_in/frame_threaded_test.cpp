#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "frame_test_support.h"

namespace {

using FramesThreaded = FrameTestBase;

// Eight threads reference, read, clone and cut one frame at once.
TEST_F(FramesThreaded, OneFrameSharedByEightThreads) {
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 64, 16), u"solid_color=blue", AudioOf(2, 16), 64);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        ComPtr<IZTFrame> held(frame.Get());
        ComPtr<IKFrameInternal> internal = QueryAs<IKFrameInternal>(held.Get());
        K_AV_PROPS props{};
        int64_t video = 0;
        if (FAILED(internal->FrameInfoGet(nullptr, &props, nullptr, nullptr, nullptr, &video)) || !video)
          failures.fetch_add(1);
        ComPtr<IZTFrame> clone;
        if (FAILED(held->ZTClone(clone.Put(), (i + t) % 2 ? eKFC_Full : eKFC_VideoRef_Audio, eZTCC_Default)))
          failures.fetch_add(1);
        RECT r{t * 2, 0, t * 2 + 8, 8};
        ComPtr<IZTFrame> view;
        if (FAILED(clone->ZTCut(i % 3 - 1, &r, view.Put()))) failures.fetch_add(1);
        const uint8_t* p = VideoOfFrame(view.Get());
        if (!p || p[1] < 16) failures.fetch_add(1);
        K_TIME time{};
        time.rtStartTime = i;
        internal->TimeSet(&time);
        ZT_FRAME_INFO info;
        held->ZTAllGet(&info);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
