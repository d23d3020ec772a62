#include "convert/frame_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "picture_support.h"

namespace {

using namespace convert_test;

class CountingQueues final : public LaneWorkQueues {
 public:
  explicit CountingQueues(int* cleared) : m_cleared(cleared) {}
  void ClearFirstQueue() override { ++*m_cleared; }

 private:
  int* m_cleared;
};

// A counted object standing in for a core-module frame.
class CountedFrame final : public IKFrameInternal {
 public:
  HRESULT QueryInterface(const IID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  std::atomic<int> refs{1};
};

TEST(FrameProcessorLane, ResetTiming) {
  FrameProcessorLane lane;
  int cleared = 0;
  lane.SetWorkQueues(std::make_unique<CountingQueues>(&cleared));
  lane.rtBase = 5;
  lane.dblLastSpeed = 2.0;
  lane.dblPos = 3.0;
  lane.bPassThrough = true;
  lane.ResetTiming();
  EXPECT_EQ(lane.rtBase, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(lane.rtLastEnd, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(lane.dblPos, 0.0);
  EXPECT_EQ(lane.dblLastOutRate, 0.0);
  EXPECT_EQ(lane.dblLastSpeed, 1.0);
  EXPECT_FALSE(lane.bPassThrough);
  EXPECT_EQ(lane.rtPhase, 0);
  EXPECT_EQ(cleared, 1);
}

TEST(FrameProcessor, StopTwiceAndWorkspaceReset) {
  CountedFrame frame;
  {
    FrameProcessor processor;
    processor.m_jobSource = ComPtr<IKFrameInternal>(&frame);
    processor.m_jobTarget = ComPtr<IKFrameInternal>(&frame);
    EXPECT_EQ(frame.refs.load(), 3);
    // Use lane 0's workspace: its pool starts and its blocks fill.
    ConversionWorkspace& ws = processor.Lane(0).workspace;
    const K_VID_PROPS sp = Props(eZTCC_UYVY, 64, 32), tp = Props(eZTCC_RGB32, 96, -48);
    GuardedBuffer src(PictureBytes(sp)), same(PictureBytes(Props(eZTCC_YUY2, 64, 32))), dst(PictureBytes(tp));
    const K_VID_PROPS yp = Props(eZTCC_YUY2, 64, 32);
    ASSERT_EQ(ws.ConvertPixelFormatSliced(src.Data(), same.Data(), &sp, &yp), S_OK);
    ASSERT_EQ(ws.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 4), S_OK);
    EXPECT_GT(ws.workBuffers[0].m_cbCapacity, 0u);
    processor.Stop();
    processor.Stop();
    EXPECT_FALSE(ws.m_slicePool.HasWorkers());
    for (const CHeapBlob& b : ws.workBuffers) EXPECT_EQ(b.m_cbCapacity, 0u);
    EXPECT_EQ(processor.m_laneDone[0], nullptr);
    // Usable again after the stop.
    ASSERT_EQ(ws.ConvertPixelFormatSliced(src.Data(), same.Data(), &sp, &yp), S_OK);
    ASSERT_EQ(ws.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 4), S_OK);
  }
  EXPECT_EQ(frame.refs.load(), 1);
}

// Field lock i guards lane i's workspace: a conversion waits while another
// thread holds it.
TEST(FrameProcessorThreaded, FieldLockGuardsTheLanesWorkspace) {
  FrameProcessor processor;
  const K_VID_PROPS sp = Props(eZTCC_UYVY, 64, 32), tp = Props(eZTCC_YUY2, 64, 32);
  GuardedBuffer src(PictureBytes(sp)), dst(PictureBytes(tp));
  std::atomic<bool> done{false};
  processor.FieldLock(1).Enter();
  std::thread worker([&] {
    processor.Lane(1).workspace.ConvertPixelFormatSliced(src.Data(), dst.Data(), &sp, &tp);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  processor.FieldLock(1).Leave();
  worker.join();
  EXPECT_TRUE(done.load());
  // Lane 0 is not held up by lane 1's lock.
  processor.FieldLock(1).Enter();
  EXPECT_EQ(processor.Lane(0).workspace.ConvertPixelFormatSliced(src.Data(), dst.Data(), &sp, &tp), S_OK);
  processor.FieldLock(1).Leave();
}

}  // namespace
