// What a conversion line keeps between calls: a failed call leaves no
// picture of its own behind, a smaller format lets the work buffers of a
// larger one go, and running out of memory is reported as such.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "converter_frames.h"
#include "core_module_stand_in/core_module.h"

namespace {

using namespace converter_test;

struct Counts {
  int64_t frames = 0, buffers = 0;
};

Counts Live() {
  Counts c;
  CoreLiveCounts(Service(), &c.frames, &c.buffers);
  return c;
}

void FailAllocations(int32_t n) {
  ComPtr<IKCoreModuleTest> test = QueryAs<IKCoreModuleTest>(Service());
  ASSERT_TRUE(test);
  test->FailAllocations(n);
}

uint64_t WorkBufferBytes(KConverterRC_AV& line) {
  uint64_t bytes = 0;
  for (int lane = 0; lane < 2; ++lane) {
    for (const CHeapBlob& b : line.processor.Lane(lane).workspace.workBuffers) bytes += b.m_cbCapacity;
  }
  return bytes;
}

constexpr double kRate = 25.0;
constexpr int64_t kTick = 400000;

// A call that runs out of memory says so, and leaves the line holding no
// work buffers and no more pictures than the success before it.
TEST(ConverterLineMemory, FailedCallsReportMemoryAndLetTheWorkGo) {
  const K_AUD_PROPS stereo{2, 48000, 16, 0};
  const struct {
    const char* what;
    K_VID_PROPS from;
    K_AV_PROPS to;
    bool grows;
  } cases[] = {
      {"scaled", Yuy2(720, 576, kRate), Target(Yuy2(1024, 1024, kRate)), true},
      // Same picture, other audio: the picture goes out as a clone.
      {"cloned", Yuy2(256, 128, kRate), Target(Yuy2(256, 128, kRate), stereo), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Converter c;
    ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(u"memory");
    ASSERT_TRUE(line);
    int64_t tick = 0;
    int failures = 0;
    for (int32_t n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      ComPtr<IZTFrame> in = VideoFrame(k.from, Time(tick * kTick, (tick + 1) * kTick), 0x40);
      ++tick;
      ASSERT_EQ(c.Convert(u"memory", in.Get(), &k.to).hr, S_OK);
      if (k.grows) {
        EXPECT_GT(WorkBufferBytes(*line.Get()), 0u);
      }
      in = VideoFrame(k.from, Time(tick * kTick, (tick + 1) * kTick), 0x50);
      ++tick;
      const Counts after = Live();
      FailAllocations(n);
      Converter::Result r = c.Convert(u"memory", in.Get(), &k.to);
      FailAllocations(0);
      // One failed allocation may be made good by the other way of cloning.
      EXPECT_TRUE(r.hr == E_OUTOFMEMORY || (n == 1 && r.hr == S_OK)) << std::hex << r.hr;
      if (r.hr == S_OK) continue;
      ++failures;
      EXPECT_EQ(WorkBufferBytes(*line.Get()), 0u);
      const Counts now = Live();
      EXPECT_LE(now.buffers, after.buffers);
      EXPECT_LE(now.frames, after.frames);
    }
    EXPECT_GE(failures, 2);
  }
}

TEST(ConverterLineMemory, ASmallerFormatLetsTheLargerBuffersGo) {
  Converter c;
  ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(u"shrink");
  ASSERT_TRUE(line);
  const K_AV_PROPS big = Target(Yuy2(1024, 1024, kRate)), small = Target(Yuy2(64, 64, kRate));
  const K_VID_PROPS source = Yuy2(720, 576, kRate);
  ComPtr<IZTFrame> in = VideoFrame(source, Time(0, kTick), 0x40);
  ASSERT_EQ(c.Convert(u"shrink", in.Get(), &big).hr, S_OK);
  const uint64_t grown = WorkBufferBytes(*line.Get());
  in = VideoFrame(source, Time(kTick, 2 * kTick), 0x40);
  const Converter::Result r = c.Convert(u"shrink", in.Get(), &small);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(FrameProps(r.out.Get()).vidProps.nWidth, 64);
  const uint64_t shrunk = WorkBufferBytes(*line.Get());
  EXPECT_GT(grown, 0u);
  EXPECT_LT(shrunk, grown / 4);
  // The line still converts at the large size afterwards.
  in = VideoFrame(source, Time(2 * kTick, 3 * kTick), 0x40);
  EXPECT_EQ(c.Convert(u"shrink", in.Get(), &big).hr, S_OK);
}

// The given-frame form that fails while another thread holds the line
// cannot let the work go itself; the holder's call does when it ends, even
// when that call succeeds.
TEST(ConverterLineMemoryThreaded, AFailedCallOnAHeldLineLetsTheWorkGoWithTheHolder) {
  Converter c;
  ComPtr<KConverterRC_AV> line = c.object->FindOrCreateConverterLine(u"held");
  ASSERT_TRUE(line);
  const K_VID_PROPS source = Yuy2(720, 576, kRate);
  const K_AV_PROPS big = Target(Yuy2(1024, 1024, kRate));
  ComPtr<IZTFrame> in = VideoFrame(source, Time(0, kTick), 0x40);
  ASSERT_EQ(c.Convert(u"held", in.Get(), &big).hr, S_OK);
  ASSERT_GT(WorkBufferBytes(*line.Get()), 0u);

  std::promise<void> holding, go;
  std::future<void> goSignal = go.get_future();
  HRESULT holderResult = E_FAIL;
  std::thread holder([&] {
    CriticalSectionLock lock(line->lineLock);
    holding.set_value();
    goSignal.wait();
    ComPtr<IZTFrame> next = VideoFrame(source, Time(kTick, 2 * kTick), 0x44);
    holderResult = c.Convert(u"held", next.Get(), &big).hr;
  });
  holding.get_future().wait();

  // A given frame of the target's format, and no source: the call fails.
  ComPtr<IZTFrame> given = VideoFrame(big.vidProps, Time(0, kTick), 0);
  IZTFrame* out = given.Get();
  int32_t rest = 2;
  Bstr name(u"held");
  K_AV_PROPS target = big;
  EXPECT_TRUE(FAILED(c.conv->ConverterFrameConvert(name, nullptr, &target, &out, &rest, nullptr)));
  EXPECT_GT(WorkBufferBytes(*line.Get()), 0u);  // the holder still runs on it

  go.set_value();
  holder.join();
  EXPECT_EQ(holderResult, S_OK);
  EXPECT_EQ(WorkBufferBytes(*line.Get()), 0u);
  // The next call grows the buffers again and keeps them.
  in = VideoFrame(source, Time(2 * kTick, 3 * kTick), 0x48);
  ASSERT_EQ(c.Convert(u"held", in.Get(), &big).hr, S_OK);
  EXPECT_GT(WorkBufferBytes(*line.Get()), 0u);
}

}  // namespace
