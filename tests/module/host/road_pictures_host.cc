// One request, one picture, as a host meets the live source: the same
// SourceFrameConvertedGet request on the synchronous road and on the
// asynchronous one ("async_id"), for the same device frame (the second
// request converts the first one's frame again, "repeat_last"), gives the
// same bytes: odd-width RGB targets (their last column and the columns
// where the pattern's bars meet), the other field order, and a hinted crop
// of an interlaced picture. And a hinted mirror with a quarter turn of an
// interlaced picture gives, on every converter road, the samples the
// output step makes of it without a conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"

namespace {

using host_test::Frame;

constexpr int64_t kLongWait = 100'000'000;  // 10 s: room for a loaded machine

using host_test::Query;

using host_test::Hex;

// A live source of the test-pattern device, without the sharing server.
class RoadPictureHost : public host_test::FactoryHost {
 protected:
  void SetUp() override {
    FactoryHost::SetUp();
    if (HasFatalFailure()) return;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&m_live)), S_OK);
    m_device = Query<IZTDevice>(m_live, IID_IZTDevice);
    m_source = Query<IZTSource>(m_live, IID_IZTSource);
    IZTProps* props = Query<IZTProps>(m_live, IID_IZTProps);
    ASSERT_TRUE(m_device && m_source && props);
    BSTR n = SysAllocString(u"device_sharing"), v = SysAllocString(u"false");
    const HRESULT hr = props->PropsSet(n, v);
    SysFreeString(n);
    SysFreeString(v);
    props->Release();
    ASSERT_EQ(hr, S_OK);
  }
  void TearDown() override {
    if (m_device) m_device->DeviceClose();
    for (IUnknown* p : {static_cast<IUnknown*>(m_device), static_cast<IUnknown*>(m_source), m_live})
      if (p) p->Release();
    FactoryHost::TearDown();
  }
  void Open(const std::u16string& switches) {
    BSTR text = SysAllocString(switches.c_str());
    ASSERT_EQ(m_device->DeviceSet(eZTDT_Video, 0, text), S_OK);
    SysFreeString(text);
    ASSERT_EQ(m_device->DeviceOpen(nullptr, nullptr), S_OK);
  }
  // A converted frame when a record is given, else the device's own.
  HRESULT Get(const K_AV_PROPS* record, const std::u16string& hints, Frame* out) {
    BSTR text = hints.empty() ? nullptr : SysAllocString(hints.c_str());
    IZTFrame* frame = nullptr;
    K_AV_PROPS copy = record ? *record : K_AV_PROPS{};
    const HRESULT hr = record ? m_source->SourceFrameConvertedGet(&copy, kLongWait, &frame, text)
                              : m_source->SourceFrameGet(kLongWait, &frame, text);
    SysFreeString(text);
    out->reset(frame);
    return hr;
  }

  IUnknown* m_live = nullptr;
  IZTDevice* m_device = nullptr;
  IZTSource* m_source = nullptr;
};

K_VID_PROPS VideoOf(IZTFrame* frame) {
  K_AV_PROPS p{};
  if (frame) frame->ZTAVPropsGet(&p, nullptr);
  return p.vidProps;
}

// "" when the two pictures hold the same bytes (RGB: in every pixel of
// every row; other layouts: every byte of the picture), else where the
// first that differs is and how many do.
std::string SamePixels(IZTFrame* a, IZTFrame* b) {
  const K_VID_PROPS va = VideoOf(a), vb = VideoOf(b);
  if (va.fccType != vb.fccType || va.nWidth != vb.nWidth || va.nHeight != vb.nHeight) return "other records";
  if (va.fccType != eZTCC_RGB24 && va.fccType != eZTCC_RGB32) {
    const host_test::Picture pa = host_test::PictureOf(a), pb = host_test::PictureOf(b);
    if (!pa.data || pa.bytes < 1 || pa.bytes != pb.bytes) return "pictures of other sizes";
    int64_t off = 0, first = 0;
    for (int32_t i = 0; i < pa.bytes; ++i)
      if (pa.data[i] != pb.data[i] && off++ == 0) first = i;
    if (off == 0) return "";
    return std::to_string(off) + " of " + std::to_string(pa.bytes) + " bytes differ, the first at byte " +
           std::to_string(first);
  }
  const int32_t bytesPerPixel = va.fccType == eZTCC_RGB24 ? 3 : 4;
  const int32_t w = va.nWidth, h = std::abs(va.nHeight);
  const int32_t step = (w * bytesPerPixel + 3) & ~3;
  const host_test::Picture pa = host_test::PictureOf(a), pb = host_test::PictureOf(b);
  if (!pa.data || !pb.data || static_cast<int64_t>(pa.bytes) < static_cast<int64_t>(step) * h ||
      static_cast<int64_t>(pb.bytes) < static_cast<int64_t>(step) * h)
    return "pictures smaller than their records";
  int64_t off = 0;
  int32_t firstX = 0, firstY = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(y) * step + x * bytesPerPixel;
      for (int32_t c = 0; c < bytesPerPixel; ++c)
        if (pa.data[at + c] != pb.data[at + c]) {
          if (off++ == 0) {
            firstX = x;
            firstY = y;
          }
          break;
        }
    }
  if (off == 0) return "";
  return std::to_string(off) + " of " + std::to_string(int64_t{w} * h) + " pixels differ, the first at stored row " +
         std::to_string(firstY) + ", column " + std::to_string(firstX);
}

struct RoadCase {
  const char16_t* device;
  eZTCC fcc;
  int32_t width, height;
  eKInterlace interlace;
  const char16_t* hints;
};

class OneRequestHost : public RoadPictureHost, public testing::WithParamInterface<RoadCase> {};

TEST_P(OneRequestHost, GivesOnePictureOnBothRoads) {
  const RoadCase& c = GetParam();
  Open(std::u16string(u"format=") + c.device + u" unpaced=1");
  K_AV_PROPS record = host_test::Record(c.fcc, c.width, c.height, c.interlace);
  const std::u16string hints = c.hints;
  Frame sync, async;
  HRESULT hr = Get(&record, hints, &sync);
  ASSERT_EQ(hr, S_OK) << Hex(hr);
  ASSERT_TRUE(sync);
  hr = Get(&record, hints + u" async_id='one' repeat_last=true", &async);
  ASSERT_EQ(hr, S_OK) << Hex(hr);
  ASSERT_TRUE(async);
  ASSERT_EQ(VideoOf(async.get()).nWidth, c.width);
  ASSERT_EQ(std::abs(VideoOf(async.get()).nHeight), std::abs(c.height));
  EXPECT_EQ(SamePixels(sync.get(), async.get()), "");
}

// PAL is field 1 first, NTSC field 2 first, HD720-50p progressive.
const RoadCase kRoadCases[] = {
    // Odd widths, the device's own field order.
    {u"PAL", eZTCC_RGB32, 359, 287, eKI_Field1First, u""},
    {u"PAL", eZTCC_RGB32, 361, 289, eKI_Field1First, u""},
    {u"PAL", eZTCC_RGB32, 721, 577, eKI_Field1First, u""},
    {u"PAL", eZTCC_RGB24, 359, 287, eKI_Field1First, u""},
    {u"PAL", eZTCC_RGB24, 7, 3, eKI_Field1First, u""},
    {u"PAL", eZTCC_RGB32, 7, 3, eKI_Progressive, u""},
    {u"NTSC", eZTCC_RGB32, 721, 487, eKI_Field2First, u""},
    {u"NTSC", eZTCC_RGB24, 361, 241, eKI_Field2First, u""},
    {u"HD720-50p", eZTCC_RGB32, 359, 287, eKI_Progressive, u""},
    {u"HD720-50p", eZTCC_RGB24, 721, 577, eKI_Progressive, u""},
    {u"HD720-50p", eZTCC_RGB32, 7, 3, eKI_Progressive, u""},
    // The other field order, even and odd sizes, top-down and bottom-up.
    {u"PAL", eZTCC_RGB32, 360, 288, eKI_Field2First, u""},
    {u"PAL", eZTCC_RGB32, 359, -287, eKI_Field2First, u""},
    {u"PAL", eZTCC_RGB24, 720, 576, eKI_Field2First, u""},
    {u"NTSC", eZTCC_RGB32, 720, 486, eKI_Field1First, u""},
    {u"NTSC", eZTCC_RGB24, 361, -241, eKI_Field1First, u""},
    // A hinted crop of an interlaced picture.
    {u"PAL", eZTCC_RGB32, 360, 288, eKI_Field1First, u"crop='3 1 5 7'"},
    {u"PAL", eZTCC_RGB32, 359, 287, eKI_Field2First, u"crop='3 1 5 7'"},
    {u"PAL", eZTCC_RGB24, 720, 576, eKI_Field1First, u"crop='3 1 5 7'"},
    {u"NTSC", eZTCC_RGB32, 720, 486, eKI_Field2First, u"crop='3 1 5 7'"},
    {u"NTSC", eZTCC_RGB24, 359, 241, eKI_Progressive, u"crop='3 1 5 7'"},
    {u"NTSC", eZTCC_I420, 360, 244, eKI_Field1First, u"crop='3 1 5 7'"},
};

INSTANTIATE_TEST_SUITE_P(LiveTargets, OneRequestHost, testing::ValuesIn(kRoadCases),
                         [](const testing::TestParamInfo<RoadCase>& info) {
                           const RoadCase& c = info.param;
                           std::string name = std::to_string(info.index) + "_";
                           for (const char16_t* p = c.device; *p; ++p) name += *p == u'-' ? '_' : static_cast<char>(*p);
                           name += c.fcc == eZTCC_RGB24 ? "_RGB24_" : c.fcc == eZTCC_RGB32 ? "_RGB32_" : "_YUV_";
                           name += std::to_string(c.width) + "x" + std::to_string(std::abs(c.height)) +
                                   (c.height < 0 ? "_topdown" : "") + "_il" +
                                   std::to_string(static_cast<int>(c.interlace));
                           if (c.hints[0]) name += "_crop";
                           return name;
                         });

// ---- a mirror and a quarter turn of an interlaced picture ----------------

// The samples of a 4:2:2 or 4:2:0 picture in display order: luma, and the
// chroma of each pixel's pair for the 4:2:2 layouts (none for 4:2:0, whose
// chroma rows are made from two rows).
struct Samples {
  int32_t width = 0, height = 0;
  std::vector<double> luma, chroma;
};

Samples SamplesOf(IZTFrame* frame) {
  const K_VID_PROPS v = VideoOf(frame);
  const host_test::Picture pic = host_test::PictureOf(frame);
  Samples s;
  const int32_t w = v.nWidth, h = std::abs(v.nHeight);
  if (!pic.data || w < 2 || h < 2) return s;
  int32_t step = v.nRowBytes;
  if (step <= 0) {
    if (v.fccType == eZTCC_v210)
      step = (w + 47) / 48 * 128;
    else if (v.fccType == eZTCC_NV12 || v.fccType == eZTCC_I420)
      step = w;
    else
      step = 2 * w;
  }
  if (static_cast<int64_t>(pic.bytes) < static_cast<int64_t>(step) * h) return s;
  s.width = w;
  s.height = h;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pic.data + static_cast<ptrdiff_t>(y) * step;
    for (int32_t x = 0; x < w; ++x) {
      switch (v.fccType) {
        case eZTCC_UYVY:
          s.luma.push_back(row[2 * x + 1]);
          s.chroma.push_back(row[4 * (x / 2) + 2 * (x & 1)]);
          break;
        case eZTCC_YUY2:
          s.luma.push_back(row[2 * x]);
          s.chroma.push_back(row[4 * (x / 2) + 1 + 2 * (x & 1)]);
          break;
        case eZTCC_v210: {
          // Six pixels in 16 bytes: Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5.
          auto sample = [row](int32_t i) {
            const uint8_t* word = row + 4 * (i / 3);
            const uint32_t bits = word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
            return ((bits >> (10 * (i % 3))) & 0x3FFu) / 4.0;
          };
          s.luma.push_back(sample(12 * (x / 6) + 2 * (x % 6) + 1));
          // Cb for the first pixel of a pair, Cr for the second.
          s.chroma.push_back(sample(12 * (x / 6) + 2 * (x % 6)));
          break;
        }
        default:
          s.luma.push_back(row[x]);
      }
    }
  }
  return s;
}

// "" when the samples agree exactly (chroma only where both have it).
std::string SameSamples(const Samples& own, const Samples& converted) {
  if (own.luma.empty() || own.width != converted.width || own.height != converted.height)
    return "pictures of " + std::to_string(own.width) + " x " + std::to_string(own.height) + " and " +
           std::to_string(converted.width) + " x " + std::to_string(converted.height);
  int64_t off = 0;
  size_t first = 0;
  for (size_t i = 0; i < own.luma.size(); ++i)
    if (own.luma[i] != converted.luma[i] || (!converted.chroma.empty() && own.chroma[i] != converted.chroma[i]))
      if (off++ == 0) first = i;
  if (off == 0) return "";
  return std::to_string(off) + " of " + std::to_string(own.luma.size()) + " pixels differ, the first at (" +
         std::to_string(first % own.width) + ", " + std::to_string(first / own.width) + ")";
}

struct TurnCase {
  const char16_t* device;
  const char16_t* hints;
};

class MirrorAndTurnHost : public RoadPictureHost, public testing::WithParamInterface<TurnCase> {};

// The device's own format (no conversion: the output step crops, mirrors
// and turns) against the same size and field order in each converter
// format, on both roads, for the same device frame: the same samples.
TEST_P(MirrorAndTurnHost, GivesTheUnconvertedPictureOnEveryConverterRoad) {
  const TurnCase& c = GetParam();
  Open(std::u16string(u"format=") + c.device + u" unpaced=1");
  const std::u16string hints = c.hints;
  Frame own;
  ASSERT_EQ(Get(nullptr, hints, &own), S_OK);
  ASSERT_TRUE(own);
  const K_VID_PROPS o = VideoOf(own.get());
  ASSERT_EQ(o.fccType, eZTCC_UYVY);
  ASSERT_NE(o.eInterlace, eKI_Progressive);
  const Samples unconverted = SamplesOf(own.get());
  ASSERT_FALSE(unconverted.luma.empty());
  for (const eZTCC fcc : {eZTCC_YUY2, eZTCC_NV12, eZTCC_v210, eZTCC_I420})
    for (const bool async : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<uint32_t>(fcc)) + (async ? " async" : " sync"));
      K_AV_PROPS record = host_test::Record(fcc, o.nWidth, o.nHeight, o.eInterlace);
      // The turned picture's own shape, whatever aspect the record would give it.
      record.vidProps.eScaleType = eKST_IgnoreAR;
      Frame converted;
      const HRESULT hr = Get(&record, hints + u" repeat_last=true" + (async ? u" async_id='turn'" : u""), &converted);
      ASSERT_EQ(hr, S_OK) << Hex(hr);
      ASSERT_TRUE(converted);
      EXPECT_EQ(SameSamples(unconverted, SamplesOf(converted.get())), "");
    }
}

const TurnCase kTurnCases[] = {
    {u"PAL", u"mirror=horz rotate=right"},          {u"PAL", u"mirror=vert rotate=right"},
    {u"PAL", u"mirror=both rotate=left"},           {u"PAL", u"mirror=horz rotate=left"},
    {u"NTSC", u"mirror=vert rotate=left"},          {u"NTSC", u"mirror=both rotate=right"},
    {u"NTSC", u"mirror=horz rotate=right"},         {u"PAL", u"crop='4 2 6 8' mirror=vert rotate=left"},
    {u"NTSC", u"crop=10 mirror=horz rotate=right"},
};

INSTANTIATE_TEST_SUITE_P(LiveHints, MirrorAndTurnHost, testing::ValuesIn(kTurnCases),
                         [](const testing::TestParamInfo<TurnCase>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char16_t* p = info.param.device; *p; ++p) name += static_cast<char>(*p);
                           name += "_";
                           for (const char16_t* p = info.param.hints; *p; ++p)
                             name += (*p >= u'a' && *p <= u'z') ? static_cast<char>(*p) : '_';
                           return name;
                         });

}  // namespace
