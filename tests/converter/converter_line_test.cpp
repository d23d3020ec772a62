// The line state: creation, queue entries holding frames, the side-data
// queue's limits and captions key, teardown with lane threads running.
#include <gtest/gtest.h>

#include <cstring>

#include "converter/converter_line.h"
#include "converter/rate_conversion.h"
#include "support/core_module_fixture.h"

namespace {

ComPtr<IKFrameInternal> PlainFrame(IKFrameService* service) {
  ComPtr<IKFrameInternal> f;
  EXPECT_EQ(service->FramePlainCreate(0, 0, f.Put()), S_OK);
  return f;
}

LONG Refs(IUnknown* p) {
  p->AddRef();
  return static_cast<LONG>(p->Release());
}

TEST(ConverterLine, NewLineStartsReset) {
  EXPECT_EQ(CreateConverterLine(nullptr), E_POINTER);
  ComPtr<KConverterRC_AV> line;
  ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
  EXPECT_EQ(line->RefCount(), 1);
  EXPECT_TRUE(line->rateQueue.empty());
  EXPECT_TRUE(line->readyQueue.empty());
  EXPECT_EQ(line->lastOutputKind, -1);
  EXPECT_EQ(line->spanCalc.m_rtLastEnd, INT64_MIN);
  const LineRateTiming& timing = line->rateTiming;
  EXPECT_EQ(timing.rtBase, INT64_MIN);
  EXPECT_EQ(timing.rtLastEnd, INT64_MIN);
  EXPECT_EQ(timing.dblLastSpeed, 1.0);
  // The rate timing reset empties the line's rate queue.
  line->rateQueue.push_back(MakeFieldTimeEntry(2, K_TIME{}, K_TIME{}));
  ResetRateTiming(*line.Get());
  EXPECT_TRUE(line->rateQueue.empty());
  ComPtr<IUnknown> unk;
  EXPECT_EQ(line->QueryInterface(IID_IUnknown, unk.PutVoid()), S_OK);
  EXPECT_EQ(line->QueryInterface(IID_IKFrameInternal, unk.PutVoid()), E_NOINTERFACE);
}

TEST(ConverterLine, EntriesHoldAndReleaseTheirFrames) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service.Get());
  ComPtr<IKFrameInternal> f = PlainFrame(service.Get());
  const LONG base = Refs(f.Get());
  {
    ConverterQueueEntry e;
    e.pFrame = f;
    e.pFrame2 = f;
    EXPECT_EQ(Refs(f.Get()), base + 2);
    ConverterQueueEntry copy = e;
    EXPECT_EQ(Refs(f.Get()), base + 4);
    copy.Clear();
    EXPECT_EQ(Refs(f.Get()), base + 2);
    EXPECT_EQ(copy.nKind, 0);
  }
  EXPECT_EQ(Refs(f.Get()), base);
  // The line releases what its queues and last output hold.
  {
    ComPtr<KConverterRC_AV> line;
    ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
    line->lastOutput.pFrame = f;
    ConverterQueueEntry e;
    e.pFrame = f;
    line->readyQueue.push_back(e);
    line->rateQueue.push_back(e);
    line->repeat.frame = f;
    line->sideData.Push(f.Get(), 16);
  }
  EXPECT_EQ(Refs(f.Get()), base);
}

TEST(ConverterLine, SideDataQueueLimits) {
  const struct {
    int32_t queued;       // pairs waiting (all with captions unless noted)
    bool lastNoCaptions;  // the newest waiting one has none
    uint32_t key;
    int32_t after;
  } cases[] = {
      {32, false, 0x80802C94u, 33},   {33, false, 0x80802C94u, 33}, {16, false, kNoCaptionKey, 17},
      {17, false, kNoCaptionKey, 17}, {3, true, kNoCaptionKey, 4},  {4, true, kNoCaptionKey, 4},
      {4, false, kNoCaptionKey, 5},   {4, true, 0x80802C94u, 5},
  };
  for (const auto& c : cases) {
    SideDataQueue q;
    for (int32_t i = 0; i < c.queued; ++i)
      q.PushClone(nullptr, (c.lastNoCaptions && i == c.queued - 1) ? kNoCaptionKey : 0x11223344u, 1000);
    EXPECT_EQ(q.PushClone(nullptr, c.key, 16), c.after) << c.queued << " " << c.key;
  }
}

TEST(ConverterLine, SideDataQueueKeysAndApply) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service.Get());
  SideDataQueue q;
  ComPtr<IKFrameInternal> none = PlainFrame(service.Get());
  EXPECT_EQ(q.Push(none.Get(), 16), 0);  // no data items: not queued
  EXPECT_EQ(q.Push(nullptr, 16), 0);
  ComPtr<IKFrameInternal> cc = PlainFrame(service.Get());
  const BYTE caption[] = {0x94, 0x2C, 0x80, 0x80, 0x01};
  ASSERT_EQ(cc->DataSet(kFourCC_C608, caption, sizeof caption), S_OK);
  // 33 pairs waiting: the captioned frame is still refused beyond 2 x 16.
  for (int32_t i = 0; i < 40; ++i) q.Push(cc.Get(), 16);
  EXPECT_EQ(q.Count(), 33);
  ComPtr<IKFrameInternal> out = PlainFrame(service.Get());
  EXPECT_TRUE(q.Apply(out.Get(), true));
  BYTE got[8] = {};
  int32_t bytes = 0;
  EXPECT_EQ(out->DataGet(kFourCC_C608, got, sizeof got, &bytes), S_OK);
  EXPECT_EQ(bytes, 5);
  EXPECT_EQ(std::memcmp(got, caption, 5), 0);
  EXPECT_EQ(q.Count(), 32);
  EXPECT_TRUE(q.Apply(out.Get(), false));
  EXPECT_EQ(q.Count(), 32);
  q.Clear();
  EXPECT_FALSE(q.Apply(out.Get(), true));
}

TEST(ConverterLineThreaded, TeardownStopsRunningLaneThreads) {
  for (int32_t i = 0; i < 4; ++i) {
    ComPtr<KConverterRC_AV> line;
    ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
    {
      CriticalSectionLock lock(line->processor.Lock());
      ASSERT_EQ(line->processor.StartConvertThread(0), S_OK);
      ASSERT_EQ(line->processor.StartConvertThread(1), S_OK);
    }
  }
}

}  // namespace
