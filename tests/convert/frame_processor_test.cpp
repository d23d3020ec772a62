#include "convert/frame_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "convert/conversion_matrix.h"
#include "convert/conversion_status.h"
#include "core/media/video_format.h"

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

// The linked module's service, with every frame the processor asks for
// written down; a request above kMostBytes is refused without allocating
// (the answer a host short of memory would get).
class CountingService : public ComObjectRoot, public IKFrameService {
 public:
  using Interfaces = InterfaceMap<IKFrameService>;
  static constexpr int32_t kMostBytes = 64 << 20;
  static constexpr bool kHoldsModuleLock = false;

  ComPtr<IKFrameService> inner = LinkedCoreService();
  std::vector<int32_t> requests;

  HRESULT FrameMakeLocal(IKFrameObject* object, IUnknown** local, uint8_t always) override {
    return inner->FrameMakeLocal(object, local, always);
  }
  HRESULT FramePlainCreate(int32_t bytes, int32_t reserved, IKFrameInternal** frame) override {
    requests.push_back(bytes);
    return inner->FramePlainCreate(bytes, reserved, frame);
  }
  HRESULT FrameCreateFromProps(const K_AV_PROPS* props, int64_t video, int64_t audio, IKFrameInternal** frame,
                               BSTR text) override {
    return inner->FrameCreateFromProps(props, video, audio, frame, text);
  }
  HRESULT FrameFromFile(BSTR name, IUnknown** frame, BSTR text) override {
    return inner->FrameFromFile(name, frame, text);
  }
  HRESULT FrameCreate(int32_t bytes, int32_t a, int32_t b, IKFrameInternal** frame) override {
    requests.push_back(bytes);
    if (bytes > kMostBytes) return E_OUTOFMEMORY;
    return inner->FrameCreate(bytes, a, b, frame);
  }
  HRESULT FrameClone(IKFrameObject* object, IUnknown** clone, eKFrameClone kind, eZTCC fcc) override {
    return inner->FrameClone(object, clone, kind, fcc);
  }
};

ComPtr<IKFrameInternal> SourceFrame(IKFrameService* service, const K_VID_PROPS& props) {
  ComPtr<IKFrameInternal> frame;
  EXPECT_EQ(service->FrameCreate(static_cast<int32_t>(PictureBytes(props)), 0, 0, frame.Put()), S_OK);
  K_AV_PROPS av{};
  av.vidProps = props;
  if (frame) frame->AVPropsSet(&av);
  return frame;
}

// A target no conversion could write is refused before its picture is made:
// no pixel-format road (the conversion's own 0x80040201), or a row step no
// picture needs (E_INVALIDARG, the first refusal when both hold). The first
// case, 8-bit palette RGB 7 x 1080 at a step of 1 MiB, once made and cleared
// more than a gigabyte before the conversion found there was no road.
TEST(FrameProcessor, RefusesATargetBeforeMakingIt) {
  ComStaticObject<CountingService> counting;
  ASSERT_TRUE(counting.inner);
  LiveCountsCheck counts{counting.inner.Get()};
  const K_VID_PROPS source = Props(eZTCC_UYVY, 64, 16);
  ComPtr<IKFrameInternal> frame = SourceFrame(counting.inner.Get(), source);
  ASSERT_TRUE(frame);
  struct Case {
    K_VID_PROPS target;
    HRESULT expected;
  } cases[] = {
      {Props(eZTCC_RGB8, 7, 1080, eKI_Progressive, 1 << 20), E_INVALIDARG},
      {Props(eZTCC_RGB8, 64, 16), kNoConversionRouteHr},
      {Props(eZTCC_r210, 64, 16), kNoConversionRouteHr},
      {Props(static_cast<eZTCC>(0x12345678), 64, 16, eKI_Progressive, 128), kNoConversionRouteHr},
      {Props(eZTCC_UYVY, 7, 1080, eKI_Progressive, 1 << 20), E_INVALIDARG},
      {Props(eZTCC_RGB32, 16, -16, eKI_Progressive, -(kMaxRowStep + 4)), E_INVALIDARG},
  };
  for (const Case& c : cases) {
    FrameProcessor processor;
    counting.requests.clear();
    ComPtr<IKFrameInternal> out;
    EXPECT_EQ(processor.FrameGeometryProcess(&counting, frame.Get(), nullptr, &c.target, 2, out.Put(), nullptr),
              c.expected)
        << std::hex << c.target.fccType << " step " << std::dec << c.target.nRowBytes;
    EXPECT_FALSE(out);
    EXPECT_TRUE(counting.requests.empty()) << "first request " << counting.requests.front() << " bytes";
  }
  // A padded step a picture may have is made and converted: one target of its bytes.
  const K_VID_PROPS padded = Props(eZTCC_YUY2, 32, 8, eKI_Progressive, kMaxRowStep);
  FrameProcessor processor;
  counting.requests.clear();
  ComPtr<IKFrameInternal> out;
  EXPECT_EQ(processor.FrameGeometryProcess(&counting, frame.Get(), nullptr, &padded, 2, out.Put(), nullptr), S_OK);
  EXPECT_EQ(counting.requests, std::vector<int32_t>{kMaxRowStep * 8});
}

// A target's row step is limited as the conversion limits it: every step up
// to kMaxRowStep is made and converted, and its rows hold what the
// conversion writes into a picture of that record; a step beyond it is
// refused by both, and a target whose bytes leave 31 bits is refused before
// it is made.
TEST(FrameProcessor, TargetRowStepsAreLimitedAsTheConversionLimitsThem) {
  ComStaticObject<CountingService> counting;
  ASSERT_TRUE(counting.inner);
  const K_VID_PROPS source = Props(eZTCC_UYVY, 64, 16);
  ComPtr<IKFrameInternal> frame = SourceFrame(counting.inner.Get(), source);
  ASSERT_TRUE(frame);
  int64_t address = 0;
  ASSERT_EQ(frame->VideoGetBytes(nullptr, &address), S_OK);
  uint8_t* pixels = reinterpret_cast<uint8_t*>(address);
  for (size_t i = 0; i < PictureBytes(source); ++i) pixels[i] = static_cast<uint8_t>(16 + (i * 37) % 220);
  struct Case {
    K_VID_PROPS target;
    HRESULT expected;
  } cases[] = {
      {Props(eZTCC_YUY2, 64, 16, eKI_Progressive, 65540), S_OK},
      {Props(eZTCC_RGB32, 64, -16, eKI_Progressive, 131072), S_OK},
      {Props(eZTCC_RGB24, 64, 16, eKI_Progressive, -131072), S_OK},
      {Props(eZTCC_UYVY, 64, 16, eKI_Progressive, kMaxRowStep), S_OK},
      {Props(eZTCC_RGB32, 64, -16, eKI_Progressive, -kMaxRowStep), S_OK},
      {Props(eZTCC_UYVY, 64, 16, eKI_Progressive, kMaxRowStep + 4), E_INVALIDARG},
      {Props(eZTCC_RGB32, 64, -16, eKI_Progressive, -(kMaxRowStep + 4)), E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.target.fccType << std::dec << " step " << c.target.nRowBytes);
    const size_t bytes = PictureBytes(c.target);
    GuardedBuffer direct(bytes);
    ConversionWorkspace ws;
    EXPECT_EQ(ws.ConvertPictureGuarded(pixels, direct.Data(), nullptr, nullptr, &source, &c.target, 4, -1), c.expected);
    FrameProcessor processor;
    counting.requests.clear();
    ComPtr<IKFrameInternal> out;
    EXPECT_EQ(processor.FrameGeometryProcess(&counting, frame.Get(), nullptr, &c.target, 2, out.Put(), nullptr),
              c.expected);
    if (FAILED(c.expected)) {
      EXPECT_FALSE(out);
      EXPECT_TRUE(counting.requests.empty());
      continue;
    }
    ASSERT_TRUE(out);
    EXPECT_EQ(counting.requests, std::vector<int32_t>{static_cast<int32_t>(bytes)});
    int64_t made = 0;
    ASSERT_EQ(out->VideoGetBytes(nullptr, &made), S_OK);
    const uint8_t* written = reinterpret_cast<const uint8_t*>(made);
    // The rows' pixels (what lies between them is the frame's own), for
    // positive steps.
    const size_t step = static_cast<size_t>(std::abs(c.target.nRowBytes)), row = RowBytesOfProps(&c.target);
    for (int32_t r = 0; r < 16 && c.target.nRowBytes > 0; ++r)
      ASSERT_EQ(std::memcmp(written + r * step, direct.Data() + r * step, row), 0) << "row " << r;
    EXPECT_TRUE(direct.GuardsIntact());
  }
  // 8,192 rows at the largest step are 2^31 bytes: refused before anything is made.
  const K_VID_PROPS tall = Props(eZTCC_RGB32, 16, -8192, eKI_Progressive, kMaxRowStep);
  FrameProcessor processor;
  counting.requests.clear();
  ComPtr<IKFrameInternal> out;
  EXPECT_EQ(processor.FrameGeometryProcess(&counting, frame.Get(), nullptr, &tall, 2, out.Put(), nullptr),
            E_INVALIDARG);
  EXPECT_FALSE(out);
  EXPECT_TRUE(counting.requests.empty());
}

// A height of 1 or -1 in a standard format's record stands for that
// format's height: the target made for such a record holds every row the
// conversion writes into it (it once held one row, and the conversion
// wrote 486 or 576 past it), and the rows are those of the whole picture.
TEST(FrameProcessor, AOneRowStandardTargetIsMadeForTheStandardHeight) {
  ComStaticObject<CountingService> counting;
  ASSERT_TRUE(counting.inner);
  const K_VID_PROPS source = Props(eZTCC_UYVY, 64, 16);
  ComPtr<IKFrameInternal> frame = SourceFrame(counting.inner.Get(), source);
  ASSERT_TRUE(frame);
  struct Case {
    eZTCC fcc;
    int32_t width, height;
    eKVideoFormat format;
    int32_t rows;
  } cases[] = {
      {eZTCC_YUY2, 2, 1, eKVF_NTSC, 486},  {eZTCC_UYVY, 2, -1, eKVF_NTSC, 486},  {eZTCC_UYVY, 6, 1, eKVF_PAL, 576},
      {eZTCC_RGB32, 3, 1, eKVF_PAL, 576},  {eZTCC_RGB24, 5, -1, eKVF_NTSC, 486}, {eZTCC_I420, 4, 1, eKVF_PAL, 576},
      {eZTCC_NV12, 2, -1, eKVF_NTSC, 486},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.fcc << std::dec << " " << c.width << " x " << c.height);
    K_VID_PROPS target = Props(c.fcc, c.width, c.height);
    target.eVideoFormat = c.format;
    K_VID_PROPS whole = target;
    whole.nHeight = c.height * c.rows;
    FrameProcessor processor;
    counting.requests.clear();
    ComPtr<IKFrameInternal> out;
    ASSERT_EQ(processor.FrameGeometryProcess(&counting, frame.Get(), nullptr, &target, 2, out.Put(), nullptr), S_OK);
    ASSERT_TRUE(out);
    EXPECT_EQ(counting.requests, std::vector<int32_t>{static_cast<int32_t>(VideoImageBytes(&whole))});
    int32_t made = 0;
    ASSERT_EQ(out->VideoGetBytes(&made, nullptr), S_OK);
    EXPECT_GE(made, VideoImageBytes(&whole));
  }
}

// A host may relabel a frame while another thread converts it. A job that
// did not come through the geometry step's check (which hands the lanes the
// record it checked) has its source's record read by the lanes, and one
// that does not fit the picture it came with is refused, never read past.
TEST(FrameProcessor, LaneWorkRefusesASourceRelabelledPastItsPicture) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  const K_VID_PROPS checked = Props(eZTCC_YUY2, 64, 16);
  struct Case {
    K_VID_PROPS relabel;
    HRESULT expected;
  } cases[] = {
      {checked, S_OK},
      {Props(eZTCC_YUY2, 64, 12), S_OK},                                 // fewer rows still fit
      {Props(eZTCC_YUY2, 66, 16), E_INVALIDARG},                         // a pixel pair more a row
      {Props(eZTCC_YUY2, 64, 17), E_INVALIDARG},                         // a row more
      {Props(eZTCC_RGB32, 64, -16), E_INVALIDARG},                       // wider pixels
      {Props(eZTCC_YUY2, 64, 16, eKI_Progressive, 4096), E_INVALIDARG},  // a longer row step
  };
  for (const Case& c : cases) {
    ComPtr<IKFrameInternal> source = SourceFrame(service.Get(), checked);
    ComPtr<IKFrameInternal> target = SourceFrame(service.Get(), Props(eZTCC_UYVY, 32, 8));
    ASSERT_TRUE(source && target);
    K_AV_PROPS av{};
    av.vidProps = c.relabel;
    ASSERT_EQ(source->AVPropsSet(&av), S_OK);
    FrameProcessor processor;
    processor.m_jobSource = source;
    processor.m_jobTarget = target;
    EXPECT_EQ(processor.FrameProcessorLaneWork(2, false, 4), c.expected)
        << std::hex << c.relabel.fccType << std::dec << " " << c.relabel.nWidth << " x " << c.relabel.nHeight
        << " step " << c.relabel.nRowBytes;
    processor.m_jobSource.Reset();
    processor.m_jobTarget.Reset();
  }
}

// The road answers as the conversion does, for every pair of pixel formats:
// a pair it refuses gives 0x80040201 when converted, and every pair that
// converts has one.
TEST(FrameProcessor, ConversionRoadAgreesWithTheConversion) {
  const eZTCC formats[] = {eZTCC_Default, eZTCC_r210, eZTCC_v210,       eZTCC_I420,       eZTCC_YV12,  eZTCC_NV12,
                           eZTCC_YUY2,    eZTCC_HDYC, eZTCC_YVYU,       eZTCC_UYVY,       eZTCC_RGB24, eZTCC_RGB32,
                           eZTCC_ARGB32,  eZTCC_RGB8, eZTCC_GPU_YUV422, eZTCC_GPU_RGB444, eZTCC_Y422,  eZTCC_Y444,
                           eZTCC_IYU2,    eZTCC_YVU9, eZTCC_RGB565,     eZTCC_RGB555};
  ConversionWorkspace ws;
  int converted = 0;
  for (eZTCC from : formats) {
    for (eZTCC to : formats) {
      // Equal sizes and scaled ones: the paths differ.
      for (const int32_t width : {48, 96}) {
        const K_VID_PROPS s = Props(from, 48, 16, eKI_Progressive, std::max(RowBytesOfFourCC(from, 48), 48 * 4));
        const K_VID_PROPS t = Props(to, width, 16, eKI_Progressive, std::max(RowBytesOfFourCC(to, width), width * 4));
        GuardedBuffer src(static_cast<size_t>(VideoImageBytes(&s))), dst(static_cast<size_t>(VideoImageBytes(&t)));
        const HRESULT hr = ws.ConvertPictureGuarded(src.Data(), dst.Data(), nullptr, nullptr, &s, &t, 4, -1);
        const bool road = HasConversionRoad(from, to);
        if (SUCCEEDED(hr)) {
          ++converted;
          EXPECT_TRUE(road) << std::hex << from << " -> " << to;
        }
        if (!road) {
          EXPECT_EQ(hr, kNoConversionRouteHr) << std::hex << from << " -> " << to;
        }
      }
    }
  }
  // The twelve formats with a road, each way, both sizes, less 8-bit RGB to and from the eleven others.
  EXPECT_EQ(converted, 2 * (12 * 12 - 2 * 11));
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
