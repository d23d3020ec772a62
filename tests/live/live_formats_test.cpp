#include "live/live_formats.h"

#include <gtest/gtest.h>

#include "core/media/timecode_count.h"
#include "core/props/prop_choice.h"
#include "core/props/props_text.h"
#include "live/video_format_props.h"
#include "platform/text/utf_convert.h"

namespace {

std::string Text(BSTR s) {
  std::string r = s ? Utf16ToUtf8(s) : std::string("<null>");
  SysFreeString(s);
  return r;
}

TEST(LiveFormats, FreshListsAndNames) {
  KLiveFormats f;
  K_VID_PROPS v{};
  v.nWidth = 5;
  int32_t index = 7;
  BSTR name = nullptr;
  EXPECT_EQ(f.VideoGet(eKFT_Input, &v, &index, &name), S_FALSE);
  EXPECT_EQ(v.nWidth, 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Text(name), "<Auto/Not Specified>");
  for (eKFormatType t : {eKFT_Input, eKFT_Convert, eKFT_Override, eKFT_Output}) {
    int32_t n = 0;
    EXPECT_EQ(f.VideoGetCount(t, &n), S_OK);
    EXPECT_EQ(n, 88);
    EXPECT_EQ(f.AudioGetCount(t, &n), S_OK);
    EXPECT_EQ(n, 191);
  }
  struct AudioCase {
    int32_t index;
    K_AUD_PROPS props;
    const char* name;
  } audio[] = {{0, {0, 0, 0, 0}, "<Auto/Not Specified>"},
               {1, {2, 48000, 16, 0}, "48000 Hz, 2 Ch, 16-bit"},
               {189, {1, 8000, 32, 0}, "8000 Hz, 1 Ch, 32-bit"},
               {190, {-1, 0, 0, 0}, "<No Audio>"}};
  for (const AudioCase& c : audio) {
    K_AUD_PROPS a{};
    ASSERT_EQ(f.AudioGetByIndex(eKFT_Convert, c.index, &a, &name), S_OK);
    EXPECT_EQ(a.nChannels, c.props.nChannels);
    EXPECT_EQ(a.nSamplesPerSec, c.props.nSamplesPerSec);
    EXPECT_EQ(a.nBitsPerSample, c.props.nBitsPerSample);
    EXPECT_EQ(Text(name), c.name);
  }
  ASSERT_EQ(f.VideoGetByIndex(eKFT_Convert, 87, &v, &name), S_OK);
  EXPECT_EQ(Text(name), "<No Video>");
  ASSERT_EQ(f.VideoGetByIndex(eKFT_Convert, 14, &v, &name), S_OK);
  EXPECT_EQ(v.eVideoFormat, 14);
  EXPECT_EQ(v.nWidth, 1920);
  EXPECT_EQ(Text(name).rfind("HD1080-50i ", 0), 0u);
  EXPECT_EQ(f.VideoGetByIndex(eKFT_Convert, 88, &v, nullptr), E_INVALIDARG);
  EXPECT_EQ(f.VideoGetByIndex(static_cast<eKFormatType>(4), 0, &v, nullptr), E_INVALIDARG);
  // The 3D entries are exactly the stereo values: 14, 11, 11 and 11 of them.
  const auto list = StandardVideoList();
  int groups[4] = {};
  for (const K_VID_PROPS& e : list) {
    switch (e.eVideoFormat & 0x1600) {
      case 0x200:
        ++groups[0];
        break;
      case 0x400:
        ++groups[1];
        break;
      case 0x1200:
        ++groups[2];
        break;
      case 0x1400:
        ++groups[3];
        break;
      default:
        break;
    }
  }
  EXPECT_EQ(groups[0], 14);
  EXPECT_EQ(groups[1], 11);
  EXPECT_EQ(groups[2], 11);
  EXPECT_EQ(groups[3], 11);
}

TEST(LiveFormats, SetsAndGets) {
  KLiveFormats f;
  K_VID_PROPS pal{};
  pal.eVideoFormat = eKVF_PAL;
  pal.fccType = eZTCC_UYVY;
  EXPECT_EQ(f.VideoSet(eKFT_Convert, &pal), S_OK);
  EXPECT_EQ(f.VideoSet(eKFT_Convert, &pal), S_FALSE);
  pal.eScaleType = eKST_Crop;
  EXPECT_EQ(f.VideoSet(eKFT_Convert, &pal), S_FALSE);
  K_VID_PROPS got{};
  EXPECT_EQ(f.VideoGet(eKFT_Convert, &got, nullptr, nullptr), S_OK);
  EXPECT_EQ(got.eScaleType, eKST_Crop);
  EXPECT_EQ(got.nWidth, 720);

  // A custom format is listed until the next count rebuilds the list.
  K_VID_PROPS custom{};
  custom.fccType = eZTCC_UYVY;
  custom.nWidth = 1000;
  custom.nHeight = 500;
  custom.dblRate = 12.5;
  EXPECT_EQ(f.VideoSet(eKFT_Convert, &custom), S_OK);
  int32_t index = -2;
  EXPECT_EQ(f.VideoGet(eKFT_Convert, &got, &index, nullptr), S_OK);
  EXPECT_EQ(index, 88);
  int32_t n = 0;
  f.VideoGetCount(eKFT_Convert, &n);
  EXPECT_EQ(n, 88);
  EXPECT_EQ(f.VideoGet(eKFT_Convert, &got, &index, nullptr), S_OK);
  EXPECT_EQ(index, -1);

  EXPECT_EQ(f.VideoSet(eKFT_Output, &pal), E_INVALIDARG);
  K_AUD_PROPS a{2, 48000, 16, 0};
  EXPECT_EQ(f.AudioGet(eKFT_Override, &a, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(f.AudioSet(eKFT_Override, &a), E_INVALIDARG);
  EXPECT_EQ(f.AudioSet(eKFT_Convert, &a), S_OK);
  K_AUD_PROPS back{};
  EXPECT_EQ(f.AudioGet(eKFT_Convert, &back, &index, nullptr), S_OK);
  EXPECT_EQ(back.nTrackSplitBits, 2);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(f.AudioSet(eKFT_Convert, &a), S_FALSE);

  // An override with one field: the overridden input reads field 1 first, the output is progressive.
  K_VID_PROPS in{};
  in.eVideoFormat = eKVF_HD1080_50i;
  in.fccType = eZTCC_UYVY;
  EXPECT_EQ(f.VideoSet(eKFT_Input, &in), S_OK);
  K_VID_PROPS ov{};
  ov.eInterlace = eKI_OneField;
  EXPECT_EQ(f.VideoSet(eKFT_Override, &ov), S_OK);
  K_VID_PROPS target = in;
  target.eInterlace = eKI_Field2First;
  EXPECT_EQ(ApplyVideoOverride(&target, &ov), 1);
  EXPECT_EQ(target.eInterlace, eKI_Field1First);
  K_AV_PROPS out{};
  f.ComputeOutputAVProps(&out);
  EXPECT_EQ(out.vidProps.eInterlace, eKI_Progressive);
}

TEST(LiveFormats, DescribeNamesNothingOutsideItsTables) {
  K_VID_PROPS v{};
  v.fccType = eZTCC_UYVY;
  v.nWidth = 640;
  v.nHeight = 480;
  v.nRowBytes = 1280;
  v.dblRate = 25;
  v.eInterlace = eKI_DeinterlaceF1;
  OLECHAR buffer[kFormatNameChars];
  const std::string text = Utf16ToUtf8(DescribeVideoFormat(&v, buffer));
  EXPECT_EQ(text.find("640x480@25.00"), text.size() - std::string("640x480@25.00").size()) << text;
}

XMLParse::XMLNodePtr Node(const char16_t* text) {
  XMLParse::XMLNodePtr node;
  XMLParse::CreatePropsNode(&node, u"props", nullptr, nullptr);
  XMLParse::ParsePropsString(node, text, nullptr, false, 1, false);
  return node;
}

TEST(VideoFormatProps, OverrideKeys) {
  struct Case {
    const char16_t* text;
    int32_t format, aspectX, aspectY, interlace, scale, format3d;
  } cases[] = {
      {u"video_format=hd1080-50i", 14, 16, 9, 1, 0, 0},
      {u"video_format=HD1080-50", 1, 4, 3, 1, 0, 0},
      {u"aspect_ratio=16:9", 0, 16, 9, 0, 0, 0},
      {u"aspect_ratio=4:3 aspect-ratio=16:9", 0, 4, 3, 0, 0, 0},
      {u"aspect-ratio=16x9", 0, 16, 9, 0, 0, 0},
      {u"aspect_ratio='wide 16:9'", 0, 0, 0, 0, 0, 0},
      {u"scale_type=none", 0, 0, 0, 0, 1, 0},
      {u"scale_type=zoom keep-aspect=crop", 0, 0, 0, 0, 3, 0},
      {u"interlace=TOP", 0, 0, 0, 1, 0, 0},
      {u"format_3d=3D-Tile", 0, 0, 0, 0, 0, 1},
      {u"format_3d=3d-sbs", 0, 0, 0, 0, 0, 4608},
  };
  for (const Case& c : cases) {
    K_VID_PROPS v{};
    auto node = Node(c.text);
    ASSERT_EQ(ApplyVideoFormatProps(node, &v), S_OK);
    const std::string what = Utf16ToUtf8(c.text);
    EXPECT_EQ(v.eVideoFormat & 0xFF, c.format) << what;
    EXPECT_EQ(v.nAspectX, c.aspectX) << what;
    EXPECT_EQ(v.nAspectY, c.aspectY) << what;
    if (c.format == 0) {
      EXPECT_EQ(v.eInterlace, c.interlace) << what;
    }
    EXPECT_EQ(v.eScaleType, c.scale) << what;
    EXPECT_EQ(v.e3DFormat, c.format3d) << what;
  }
  K_VID_PROPS none{};
  auto empty = Node(u"");
  EXPECT_EQ(ApplyVideoFormatProps(empty, &none), S_OK);
  EXPECT_EQ(none.nWidth, 0);
  EXPECT_EQ(none.dblRate, 0.0);
  EXPECT_EQ(ApplyVideoFormatProps(nullptr, &none), E_POINTER);

  auto sized = Node(u"width=0x280 height=480 rate=50% pixel_format=YUY2");
  K_VID_PROPS s{};
  ApplyVideoFormatProps(sized, &s);
  EXPECT_EQ(s.nWidth, 640);
  EXPECT_EQ(s.nHeight, 480);
  EXPECT_DOUBLE_EQ(s.dblRate, 0.5);
  EXPECT_EQ(s.fccType, static_cast<eZTCC>(0x32595559));
}

TEST(ParseAspectPair, Forms) {
  struct Case {
    const char16_t* text;
    int32_t x, y;
  } cases[] = {{u"16:9", 16, 9}, {u"16/9", 16, 9}, {u"0x10:011", 16, 9}, {u"7", 7, 0}, {u"", 3, 4}, {nullptr, 3, 4}};
  for (const Case& c : cases) {
    const auto p = ParseAspectPair(c.text, {3, 4});
    EXPECT_EQ(p.first, c.x);
    EXPECT_EQ(p.second, c.y);
  }
}

TEST(TimecodeFromFrameCount, Table) {
  struct Case {
    int64_t count;
    double rate;
    int32_t h, m, s, f, flags;
  } cases[] = {
      {1, 50.0, 0, 0, 0, 0, 0x200 | 0x20}, {2, 50.0, 0, 0, 0, 1, 0x100 | 0x20},          {25, 25.0, 0, 0, 1, 0, 0x20},
      {1, 29.97, 0, 0, 0, 1, 0x40},        {90000 * 30, 30.0, 25, 0, 0, 0, 0x40},        {7, 0.0, 0, 0, 0, 7, 0},
      {24 * 61, 24.0, 0, 1, 1, 0, 0x10},   {2, 120.0, 0, 0, 0, 1, 0x100 | 0x100 | 0x40},
  };
  for (const Case& c : cases) {
    const K_TIMECODE tc = TimecodeFromFrameCount(c.count, c.rate);
    EXPECT_EQ(tc.nHours, c.h) << c.count;
    EXPECT_EQ(tc.nMinutes, c.m) << c.count;
    EXPECT_EQ(tc.nSeconds, c.s) << c.count;
    EXPECT_EQ(tc.nFrames, c.f) << c.count;
    EXPECT_EQ(tc.eTCFlags, c.flags) << c.count;
  }
  EXPECT_EQ(TimecodeFromFrameCount(-1, 25).eTCFlags, eKTCF_Invalid);
}

}  // namespace
