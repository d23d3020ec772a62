// The live source's getters on their roads, as a host meets them through
// the host header: the asynchronous conversion ("async_id") against the
// synchronous one, a getter's limit while the input thread sits in a device
// read, and the hinted crop, mirror and turn with and without a conversion.
// Pictures are compared with pictures of the same input frame: the second
// request converts the first one's frame again ("repeat_last").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"

namespace {

using host_test::Frame;

constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
constexpr int64_t kLongWait = 100'000'000;  // 10 s: room for a loaded machine

using host_test::Query;

using host_test::Hex;

// A live source of the test-pattern device, without the sharing server.
class LiveSourceHost : public host_test::FactoryHost {
 protected:
  void SetUp() override {
    FactoryHost::SetUp();
    if (HasFatalFailure()) return;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&m_live)), S_OK);
    m_device = Query<IZTDevice>(m_live, IID_IZTDevice);
    m_source = Query<IZTSource>(m_live, IID_IZTSource);
    m_props = Query<IZTProps>(m_live, IID_IZTProps);
    ASSERT_TRUE(m_device && m_source && m_props);
    ASSERT_EQ(Set(u"device_sharing", u"false"), S_OK);
  }
  void TearDown() override {
    if (m_device) m_device->DeviceClose();
    ReleaseSource();
    FactoryHost::TearDown();
  }
  void ReleaseSource() {
    for (IUnknown* p :
         {static_cast<IUnknown*>(m_device), static_cast<IUnknown*>(m_source), static_cast<IUnknown*>(m_props), m_live})
      if (p) p->Release();
    m_device = nullptr;
    m_source = nullptr;
    m_props = nullptr;
    m_live = nullptr;
  }

  HRESULT Set(const OLECHAR* name, const OLECHAR* value) {
    BSTR n = SysAllocString(name), v = SysAllocString(value);
    const HRESULT hr = m_props->PropsSet(n, v);
    SysFreeString(n);
    SysFreeString(v);
    return hr;
  }
  void Open(const OLECHAR* switches) {
    BSTR text = SysAllocString(switches);
    ASSERT_EQ(m_device->DeviceSet(eZTDT_Video, 0, text), S_OK);
    SysFreeString(text);
    ASSERT_EQ(m_device->DeviceOpen(nullptr, nullptr), S_OK);
  }
  // One getter call: a converted frame when a record is given, else the input's own.
  HRESULT Get(const K_AV_PROPS* record, const std::u16string& hints, Frame* out, int64_t wait = kLongWait) {
    BSTR text = hints.empty() ? nullptr : SysAllocString(hints.c_str());
    IZTFrame* frame = nullptr;
    K_AV_PROPS copy = record ? *record : K_AV_PROPS{};
    const HRESULT hr = record ? m_source->SourceFrameConvertedGet(&copy, wait, &frame, text)
                              : m_source->SourceFrameGet(wait, &frame, text);
    SysFreeString(text);
    out->reset(frame);
    return hr;
  }

  IUnknown* m_live = nullptr;
  IZTDevice* m_device = nullptr;
  IZTSource* m_source = nullptr;
  IZTProps* m_props = nullptr;
};

K_VID_PROPS VideoOf(IZTFrame* frame) {
  K_AV_PROPS p{};
  if (frame) frame->ZTAVPropsGet(&p, nullptr);
  return p.vidProps;
}

// The samples of a picture in display order, one plane after another: 8-bit
// values as they are, v210's 10-bit values scaled to 8 bits.
std::vector<double> Samples(IZTFrame* frame) {
  const K_VID_PROPS v = VideoOf(frame);
  const host_test::Picture pic = host_test::PictureOf(frame);
  std::vector<double> s;
  const int32_t w = v.nWidth, h = std::abs(v.nHeight);
  if (!pic.data || w <= 0 || h <= 0) return s;
  if (v.fccType == eZTCC_NV12) {
    const size_t bytes = static_cast<size_t>(w) * h + static_cast<size_t>(w) * ((h + 1) / 2);
    if (static_cast<size_t>(pic.bytes) < bytes) return s;
    s.assign(pic.data, pic.data + bytes);
  } else if (v.fccType == eZTCC_v210) {
    const int32_t step = (w + 47) / 48 * 128;
    if (static_cast<int64_t>(pic.bytes) < static_cast<int64_t>(step) * h) return s;
    // Six pixels (four words, twelve values) per group; the values a row's width holds.
    const int32_t values = w * 2;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = pic.data + static_cast<ptrdiff_t>(y) * step;
      for (int32_t i = 0; i < values; ++i) {
        const int32_t word = i / 3, part = i % 3;
        const uint32_t bits = row[word * 4] | row[word * 4 + 1] << 8 | row[word * 4 + 2] << 16 |
                              static_cast<uint32_t>(row[word * 4 + 3]) << 24;
        s.push_back(((bits >> (10 * part)) & 0x3FF) / 4.0);
      }
    }
  }
  return s;
}

// "" when the pictures hold the same samples within the tolerance, else
// where the first that do not are and how many.
std::string SameSamples(IZTFrame* a, IZTFrame* b, double tolerance) {
  const std::vector<double> x = Samples(a), y = Samples(b);
  if (x.empty() || x.size() != y.size())
    return "pictures of " + std::to_string(x.size()) + " and " + std::to_string(y.size()) + " samples";
  size_t off = 0, first = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i] - y[i]) > tolerance && off++ == 0) first = i;
  if (off == 0) return "";
  return std::to_string(off) + " of " + std::to_string(x.size()) + " samples differ, the first at " +
         std::to_string(first) + ": " + std::to_string(x[first]) + " against " + std::to_string(y[first]);
}

// ---- the asynchronous road delivers what the synchronous one does ----------

struct RoadCase {
  eZTCC fcc;
  int32_t width, height;
  eKInterlace interlace;
  const char16_t* hints;
};

class AsyncRoadHost : public LiveSourceHost, public testing::WithParamInterface<RoadCase> {};

// The synchronous request first, then the same one on a converter line of
// its own ("async_id") for the same input frame.
TEST_P(AsyncRoadHost, DeliversTheSynchronousRoadsPicture) {
  const RoadCase& c = GetParam();
  Open(u"format=PAL unpaced=1");
  K_AV_PROPS record = host_test::Record(c.fcc, c.width, c.height, c.interlace);
  const std::u16string hints = c.hints;
  Frame sync, async;
  ASSERT_EQ(Get(&record, hints, &sync), S_OK);
  ASSERT_TRUE(sync);
  const HRESULT hr = Get(&record, hints + u" async_id='road' repeat_last=true", &async);
  ASSERT_EQ(hr, S_OK) << Hex(hr);
  ASSERT_TRUE(async);
  const K_VID_PROPS s = VideoOf(sync.get()), a = VideoOf(async.get());
  EXPECT_EQ(a.fccType, s.fccType);
  EXPECT_EQ(a.nWidth, s.nWidth);
  EXPECT_EQ(a.nHeight, s.nHeight);
  EXPECT_EQ(a.eInterlace, s.eInterlace);
  EXPECT_EQ(s.nWidth, c.width);
  EXPECT_EQ(std::abs(s.nHeight), c.height);
  EXPECT_EQ(SameSamples(sync.get(), async.get(), 3), "");
  // Not two empty pictures: the bars and the code are there.
  const std::vector<double> samples = Samples(sync.get());
  ASSERT_FALSE(samples.empty());
  EXPECT_GT(*std::max_element(samples.begin(), samples.end()) - *std::min_element(samples.begin(), samples.end()), 150);
}

const RoadCase kRoadCases[] = {
    {eZTCC_NV12, 360, 288, eKI_Field1First, u""},
    {eZTCC_NV12, 360, 288, eKI_Field2First, u""},
    {eZTCC_v210, 360, 288, eKI_Field1First, u""},
    {eZTCC_v210, 360, 288, eKI_Field2First, u""},
    {eZTCC_NV12, 360, 288, eKI_Field1First, u"rotate=left"},
    {eZTCC_NV12, 360, 288, eKI_Field2First, u"rotate=right"},
    {eZTCC_v210, 360, 288, eKI_Field1First, u"rotate=left"},
    {eZTCC_v210, 360, 288, eKI_Field2First, u"rotate=right"},
    {eZTCC_NV12, 720, 576, eKI_Field1First, u"rotate=right"},
    {eZTCC_v210, 720, 576, eKI_Field2First, u"rotate=left"},
    {eZTCC_NV12, 720, 576, eKI_Field1First, u""},
    {eZTCC_v210, 360, 288, eKI_Progressive, u""},
};

INSTANTIATE_TEST_SUITE_P(LiveTargets, AsyncRoadHost, testing::ValuesIn(kRoadCases),
                         [](const testing::TestParamInfo<RoadCase>& info) {
                           const RoadCase& c = info.param;
                           std::string name = c.fcc == eZTCC_NV12 ? "NV12_" : "v210_";
                           name += std::to_string(c.width) + "x" + std::to_string(c.height) + "_il" +
                                   std::to_string(static_cast<int>(c.interlace));
                           const std::u16string hints = c.hints;
                           if (hints == u"rotate=left") name += "_left";
                           if (hints == u"rotate=right") name += "_right";
                           return name;
                         });

// ---- 8-bit sound in the format a host asks for ------------------------------

// A host asks for the tone device's sound as unsigned 8-bit (centred on
// 128), at 8 kHz, in mono, or both: each frame comes in that format, its
// bytes what the formula 128 + 128 x (rounded, clamped; x = v / 32768) makes
// of the 16-bit samples the same request of 16 bits gives. Each pass opens
// the device again and reads its first frames.
TEST_F(LiveSourceHost, EightBitSoundComesInTheFormatAsked) {
  ASSERT_EQ(Set(u"no_signal.enabled", u"false"), S_OK);
  auto pass = [&](const K_AUD_PROPS& sound, std::vector<std::vector<uint8_t>>& bytes) {
    Open(u"format=PAL audio=tone unpaced=1");
    K_AV_PROPS record = host_test::Record(eZTCC_UYVY, 720, 576, eKI_Field2First);
    record.audProps = sound;
    for (int i = 0; i < 4; ++i) {
      Frame frame;
      ASSERT_EQ(Get(&record, u"", &frame), S_OK) << i;
      ZT_FRAME_INFO info{};
      ASSERT_EQ(frame->ZTAllGet(&info), S_OK);
      EXPECT_EQ(info.avProps.audProps.nBitsPerSample, sound.nBitsPerSample) << i;
      EXPECT_EQ(info.avProps.audProps.nSamplesPerSec, sound.nSamplesPerSec) << i;
      EXPECT_EQ(info.avProps.audProps.nChannels, sound.nChannels) << i;
      const auto* p = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(info.lpAudio));
      bytes.push_back(p ? std::vector<uint8_t>(p, p + info.cbAudio) : std::vector<uint8_t>{});
    }
    ASSERT_EQ(m_device->DeviceClose(), S_OK);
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
      ASSERT_FALSE(eight[f].empty()) << f;
      for (size_t i = 0; i < eight[f].size(); ++i) {
        const int16_t v = static_cast<int16_t>(wide[f][i * 2] | wide[f][i * 2 + 1] << 8);
        const double y = std::round(128.0 + 128.0 * (v / 32768.0));
        ASSERT_EQ(eight[f][i], static_cast<uint8_t>(y < 0 ? 0 : y > 255 ? 255 : y)) << f << " " << i;
      }
    }
  }
}

// ---- a getter keeps its limit beside an input thread inside a read ---------

// The device sends three frames (40 ms apart), then stays silent until it
// resumes 600 ms later, no generated frames in between; the input thread
// is started ("input.buffers" 2) and sits in its read of the silence, and
// "input.buffers" goes back to 0 before the next getter. The device's
// resume is the event this test sets: a getter that waits for the thread
// to stop returns only once that read has brought the fourth frame, while
// one that keeps its 40 ms answers the time-out long before the resume.
class GetterLimitThreaded : public LiveSourceHost {
 protected:
  static constexpr int64_t kWait = 400'000;  // 40 ms
  static K_TIME TimeOf(IZTFrame* frame) {
    K_TIME t{};
    if (frame) frame->ZTTimeGet(&t);
    return t;
  }
  static int64_t StartOf(IZTFrame* frame) { return TimeOf(frame).rtStartTime; }
  // Up to the getter that meets the input thread inside its read; its
  // result and how long it took (for the message only).
  HRESULT GetterBesideTheRead(int64_t* ms) {
    EXPECT_EQ(Set(u"no_signal.enabled", u"false"), S_OK);
    Open(u"format=PAL stop_after=3 resume_after_msec=600");
    Frame frame;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Get(nullptr, u"", &frame), S_OK);
      EXPECT_EQ(StartOf(frame.get()), i * 400'000);
    }
    EXPECT_EQ(Set(u"input.buffers", u"2"), S_OK);
    // The thread starts and reads the silence.
    EXPECT_EQ(Get(nullptr, u"", &frame, kWait), kTimeout);
    EXPECT_EQ(Set(u"input.buffers", u"0"), S_OK);
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = Get(nullptr, u"", &frame, kWait);
    *ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return hr;
  }
};

TEST_F(GetterLimitThreaded, AnswersTheTimeOutWhileTheThreadReadsAndLosesNoFrame) {
  int64_t ms = 0;
  const HRESULT hr = GetterBesideTheRead(&ms);
  EXPECT_EQ(hr, kTimeout) << Hex(hr) << " after " << ms << " ms: the getter waited for the input thread's read";
  // The thread's read brings the first frame after the silence once the
  // device resumes (flagged as a break: the device moves on to its newest
  // frames), and the next getter hands it out: nothing read is lost.
  Frame next, after;
  ASSERT_EQ(Get(nullptr, u"", &next), S_OK);
  ASSERT_EQ(Get(nullptr, u"", &after), S_OK);
  EXPECT_GT(StartOf(next.get()), 2 * 400'000);
  EXPECT_NE(TimeOf(next.get()).eFFlags & eKFF_Break, 0) << "the frame after the silence went unread";
  EXPECT_EQ(StartOf(after.get()), StartOf(next.get()) + 400'000);
  EXPECT_EQ(TimeOf(after.get()).eFFlags & eKFF_Break, 0);
}

// The source let go while its input thread, told to stop, is still inside
// the read: the release waits for the thread, which ends with the read.
TEST_F(GetterLimitThreaded, GoesWhileTheStopIsPending) {
  int64_t ms = 0;
  const HRESULT hr = GetterBesideTheRead(&ms);
  EXPECT_EQ(hr, kTimeout) << Hex(hr) << " after " << ms << " ms";
  ReleaseSource();
}

// ---- one set of hints, one picture ------------------------------------------

// The luma of a UYVY or RGB32 picture in display order (BT.601 studio range
// for RGB: values RGB cannot hold, below 16 and above 235, as RGB keeps them).
struct LumaPlane {
  int32_t width = 0, height = 0;
  std::vector<double> luma;
  // The mean of the 8 x 8 block at (bx, by), moved by (dx, dy) pixels.
  double Block(int32_t bx, int32_t by, int32_t dx, int32_t dy) const {
    double sum = 0;
    for (int32_t y = by * 8 + dy; y < by * 8 + 8 + dy; ++y)
      for (int32_t x = bx * 8 + dx; x < bx * 8 + 8 + dx; ++x) sum += luma[static_cast<size_t>(y) * width + x];
    return sum / 64;
  }
};

LumaPlane LumaOf(IZTFrame* frame) {
  const K_VID_PROPS v = VideoOf(frame);
  const host_test::Picture pic = host_test::PictureOf(frame);
  LumaPlane plane;
  const int32_t w = v.nWidth, h = std::abs(v.nHeight);
  const bool rgb = v.fccType == eZTCC_RGB32;
  if (!pic.data || w < 24 || h < 24 || (!rgb && v.fccType != eZTCC_UYVY)) return plane;
  const int32_t step = w * (rgb ? 4 : 2);
  if (static_cast<int64_t>(pic.bytes) < static_cast<int64_t>(step) * h) return plane;
  plane.width = w;
  plane.height = h;
  for (int32_t y = 0; y < h; ++y) {
    // RGB with a height above 0 is stored bottom-up.
    const uint8_t* row = pic.data + static_cast<ptrdiff_t>(rgb && v.nHeight > 0 ? h - 1 - y : y) * step;
    for (int32_t x = 0; x < w; ++x) {
      if (rgb) {
        const uint8_t* p = row + 4 * x;  // B, G, R, A
        plane.luma.push_back(16 + (65.481 * p[2] + 128.553 * p[1] + 24.966 * p[0]) / 255.0);
      } else {
        plane.luma.push_back(std::clamp<int32_t>(row[2 * x + 1], 16, 235));
      }
    }
  }
  return plane;
}

struct GeometryCase {
  const char16_t* hints;
  bool async;
};

class HintedGeometryHost : public LiveSourceHost, public testing::WithParamInterface<GeometryCase> {};

// The device's own format (no conversion: the output step crops, mirrors
// and turns) against RGB32 of the size that request gave, the aspect
// ignored (a conversion), for the same input frame: the same picture,
// block by block. A vertical mirror of an interlaced picture moves it a
// row, so a block may differ by a few units at a horizontal edge.
TEST_P(HintedGeometryHost, GivesTheSamePictureWithAndWithoutAConversion) {
  const GeometryCase& c = GetParam();
  Open(u"format=PAL unpaced=1");
  const std::u16string hints = c.hints;
  Frame own, converted;
  ASSERT_EQ(Get(nullptr, hints, &own), S_OK);
  ASSERT_TRUE(own);
  const K_VID_PROPS o = VideoOf(own.get());
  ASSERT_EQ(o.fccType, eZTCC_UYVY);
  K_AV_PROPS record = host_test::Record(eZTCC_RGB32, o.nWidth, -std::abs(o.nHeight), o.eInterlace);
  record.vidProps.eScaleType = eKST_IgnoreAR;
  const std::u16string more = std::u16string(u" repeat_last=true") + (c.async ? u" async_id='geometry'" : u"");
  const HRESULT hr = Get(&record, hints + more, &converted);
  ASSERT_EQ(hr, S_OK) << Hex(hr);
  ASSERT_TRUE(converted);
  const LumaPlane a = LumaOf(own.get()), b = LumaOf(converted.get());
  ASSERT_GT(a.width, 0);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // The blocks inside the picture's ring of edge blocks, each against the
  // other picture's block of the same place moved up to two pixels each
  // way. A turn of a YUV picture blanks its first two columns (after a
  // left turn its first two rows too), which a mirror made after the turn
  // takes to the other edge, the picture moved two pixels with them; a
  // vertical mirror of an interlaced picture moves it a row. A picture
  // against its flip differs in nearly every block.
  constexpr double kTolerance = 4;
  const int32_t across = a.width / 8, down = a.height / 8;
  int32_t off = 0, firstX = 0, firstY = 0;
  double firstOwn = 0, firstConverted = 0;
  for (int32_t by = 1; by + 1 < down; ++by)
    for (int32_t bx = 1; bx + 1 < across; ++bx) {
      const double own = a.Block(bx, by, 0, 0);
      double best = 1e9;
      for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) best = std::min(best, std::fabs(own - b.Block(bx, by, dx, dy)));
      if (best > kTolerance && off++ == 0) {
        firstX = bx;
        firstY = by;
        firstOwn = own;
        firstConverted = b.Block(bx, by, 0, 0);
      }
    }
  EXPECT_EQ(off, 0) << off << " of " << (across - 2) * (down - 2) << " blocks differ; the first, block (" << firstX
                    << ", " << firstY << "): " << firstOwn << " without a conversion, " << firstConverted
                    << " with one";
}

const GeometryCase kGeometryCases[] = {
    {u"mirror=horz rotate=left", false},
    {u"mirror=horz rotate=left", true},
    {u"mirror=vert rotate=right", false},
    {u"mirror=vert rotate=right", true},
    {u"mirror=both rotate=left", false},
    {u"mirror=both rotate=right", true},
    {u"rotate=right", false},
    {u"rotate=left", true},
    {u"mirror=horz", false},
    {u"mirror=vert", true},
    {u"crop='16,8,40,24' mirror=vert rotate=left", false},
    {u"crop='16,8,40,24' mirror=horz rotate=right", true},
};

INSTANTIATE_TEST_SUITE_P(LiveHints, HintedGeometryHost, testing::ValuesIn(kGeometryCases),
                         [](const testing::TestParamInfo<GeometryCase>& info) {
                           std::string name;
                           for (const char16_t* p = info.param.hints; *p; ++p)
                             name +=
                                 (*p >= u'a' && *p <= u'z') || (*p >= u'0' && *p <= u'9') ? static_cast<char>(*p) : '_';
                           return std::to_string(info.index) + "_" + name + (info.param.async ? "_async" : "_sync");
                         });

}  // namespace
