#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "core_module_stand_in/frame.h"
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

// Every byte of a frame's picture holds one value other than 0.
bool OneValue(IZTFrame* frame) {
  int32_t bytes = 0;
  const uint8_t* p = VideoOfFrame(frame, &bytes);
  if (!p || bytes <= 0 || p[0] == 0) return false;
  for (int32_t i = 1; i < bytes; ++i)
    if (p[i] != p[0]) return false;
  return true;
}

// One thread gives a frame other pictures and records, as an in-place
// conversion into another size or format and a relabel do, while others
// clone it, make it local, cut it and overlay it: each must read one picture
// by a record that fits it, and that picture must stay alive while it is
// read, however the replacements fall between their steps. First the
// writer keeps the last pictures it gave, so that a picture is seldom freed
// while a reader copies it and what is left is a record read with another
// picture; then the readers alone must keep what they read.
TEST_F(FramesThreaded, PictureAndRecordReplacedWhileOthersReadThem) {
  LiveCountsCheck counts(service.Get());
  // Large pictures come from the kept blocks, small ones from the allocator.
  const K_VID_PROPS shapes[] = {VideoOf(eZTCC_v210, 720, 486), VideoOf(eZTCC_UYVY, 16, 4), VideoOf(eZTCC_RGB32, 64, 48),
                                VideoOf(eZTCC_UYVY, 720, 576), VideoOf(eZTCC_v210, 12, 2), VideoOf(eZTCC_RGB24, 30, 7)};
  const std::vector<uint8_t> first(static_cast<size_t>(VideoImageBytes(&shapes[2])), 0xEE);
  ComPtr<IZTFrame> frame = Make(shapes[2], nullptr, K_AUD_PROPS{}, 0, nullptr, first.data());
  zt_core_module::CoreFrame* core = zt_core_module::CoreFrame::From(frame.Get());
  ASSERT_NE(core, nullptr);
  for (const bool keepGiven : {true, false}) {
    SCOPED_TRACE(keepGiven ? "the writer keeps the last pictures it gave" : "the writer keeps none");
    constexpr int kReplacements = 600;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread writer([&] {
      std::deque<zt_core_module::PicturePtr> given;
      for (int i = 0; i < kReplacements; ++i) {
        const K_VID_PROPS& shape = shapes[i % std::size(shapes)];
        const auto bytes = static_cast<int32_t>(VideoImageBytes(&shape));
        auto picture = std::make_shared<zt_core_module::PictureBuffer>(bytes, zt_core_module::PictureFill::Written);
        std::memset(picture->Data(), 1 + i % 250, static_cast<size_t>(bytes));
        uint8_t* data = picture->Data();
        if (keepGiven) given.push_back(picture);
        if (given.size() > 32) given.pop_front();
        core->SetPicture(std::move(picture), data, bytes, zt_core_module::NextVideoId());
        K_AV_PROPS props{};
        props.vidProps = shape;
        core->SetPropsRaw(props);
      }
      done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
      readers.emplace_back([&, r] {
        ComPtr<IZTFrame> other = Make(VideoOf(eZTCC_UYVY, 64, 16));
        // At least a few reads each, however soon the writer ends.
        for (int n = 0; n < 20 || !done; ++n) {
          ComPtr<IZTFrame> got;
          HRESULT hr = S_OK;
          if (r == 0) {
            hr = frame->ZTClone(got.Put(), eKFC_Video, eZTCC_Default);
          } else if (r == 1) {
            hr = factory->ZTFrameMakeLocal(frame.Get(), got.Put(), 1);
          } else if (r == 2) {
            const RECT rect{0, 0, 8, 2};
            ComPtr<IZTFrame> view;
            // Between the picture and its record a cut may meet a record the
            // picture cannot hold: refused. The view holds the picture it was
            // cut from, so its bytes are read after the cut.
            hr = frame->ZTCut(-1, &rect, view.Put());
            if (hr == E_INVALIDARG) continue;
            if (SUCCEEDED(hr) && !OneValue(view.Get())) wrong.fetch_add(1);
            if (SUCCEEDED(hr)) hr = view->ZTClone(got.Put(), eKFC_Full, eZTCC_Default);
          } else {
            // Converted into the target's format first when it is in another.
            other->ZTOverlay(frame.Get(), nullptr, 0, 0, 1.0, nullptr, nullptr);
            continue;
          }
          if (FAILED(hr) || !got || !OneValue(got.Get())) wrong.fetch_add(1);
        }
      });
    }
    writer.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
  }
}

}  // namespace
