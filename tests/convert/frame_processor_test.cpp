#include "convert/frame_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "picture_support.h"
#include "support/core_module_fixture.h"

namespace {

using namespace convert_test;

// The reference count of a core-module frame: one AddRef/Release pair reads it.
int RefCount(IKFrameInternal* frame) {
  frame->AddRef();
  return static_cast<int>(frame->Release());
}

TEST(FrameProcessor, StopTwiceAndWorkspaceReset) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  ComPtr<IKFrameInternal> frame;
  ASSERT_EQ(service->FramePlainCreate(64, 0, frame.Put()), S_OK);
  {
    FrameProcessor processor;
    processor.m_jobSource = frame;
    processor.m_jobTarget = frame;
    EXPECT_EQ(RefCount(frame.Get()), 3);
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
    EXPECT_EQ(processor.m_laneDone[0].Get(), nullptr);
    // Usable again after the stop.
    ASSERT_EQ(ws.ConvertPixelFormatSliced(src.Data(), same.Data(), &sp, &yp), S_OK);
    ASSERT_EQ(ws.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 4), S_OK);
  }
  EXPECT_EQ(RefCount(frame.Get()), 1);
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
