// Interlaced targets of odd height as a host meets them: the live source's
// test-pattern frames (PAL field 1 first, NTSC field 2 first, whole or with
// the last row cut off, an odd-height source) converted by
// SourceFrameConvertedGet into NV12 and v210 of 487 and 241 rows, either
// field order: on the synchronous road at the automatic scaling quality
// (the source's "scaling_quality" property as it starts), at 8 (a lane a
// field) and at 12, which scale field by field, and on the asynchronous
// one ("async_id": the picture written into a frame given to the
// converter) at those and at 1 and 4, which scale by factor. At NTSC's
// rate a request of 720 x 487 is of the NTSC family for the module, whose
// pictures of unlike heights are aligned on their bottom rows; an
// interlaced one of odd height must still keep every row in its field.
// NV12 targets of 486 and 242 rows, whose chroma row counts are odd, are
// checked on both roads too.
// The oracle is the pattern's own: every column right of the block code is
// one colour from the top row to the bottom one (its bar's, or the moving
// marker's), and below the code every column is; so each target row, the
// last one included, must hold the bars and the marker where the middle
// row has it. A row left black, or blended with black, is far from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "host_frames.h"
#include "module/zentrim_lib.h"

namespace {

using host_test::Frame;

// The pattern: 75% bars, in Y, Cb, Cr (studio range), eight across the
// width; the block code over the top 8 rows of its first 256 pixels, with
// neutral chroma under it; a marker of 8 white pixels on every row.
constexpr uint8_t kBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                 {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
constexpr int32_t kCodeRows = 8, kCodeWidth = 256, kMarkerWidth = 8;
constexpr int32_t kMarkerLuma = 235;
constexpr int32_t kWidth = 720;
constexpr double kTolerance = 3;

// The bar of pixel x (both pixels of a pair take the bar of the first).
const uint8_t* BarOf(int32_t x) { return kBars[(x & ~1) * 8 / kWidth]; }

// v210: six pixels in 16 bytes, 10-bit samples three to a word in the
// order Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5; read as 8-bit values.
double V210Sample(const uint8_t* row, int32_t sample) {
  uint32_t word;
  std::memcpy(&word, row + 4 * (sample / 3), 4);
  return ((word >> (10 * (sample % 3))) & 0x3FFu) / 4.0;
}
double V210Luma(const uint8_t* row, int32_t x) { return V210Sample(row, 12 * (x / 6) + 2 * (x % 6) + 1); }
// Cb (c = 0) or Cr (c = 1) of the pair of pixel x.
double V210Chroma(const uint8_t* row, int32_t x, int32_t c) {
  const int32_t p = (x & ~1) + c;
  return V210Sample(row, 12 * (p / 6) + 2 * (p % 6));
}

// A converted picture as the module laid it out.
struct Target {
  eZTCC fcc;
  int32_t rows, step;
  const uint8_t* pic;
  double Luma(int32_t r, int32_t x) const {
    const uint8_t* row = pic + static_cast<ptrdiff_t>(r) * step;
    return fcc == eZTCC_NV12 ? row[x] : V210Luma(row, x);
  }
};

// "" when every row holds the pattern, else the first fault and how many
// rows have one. sourceRows, of the picture the conversion read, tells
// where the rows below the code begin in the target.
std::string CheckPattern(const Target& t, int32_t sourceRows) {
  // The marker is where the middle row has white: 8 pixels from a multiple of 8.
  const int32_t middle = t.rows / 2;
  int32_t marker = -1, white = 0;
  for (int32_t x = 0; x < kWidth; ++x)
    if (t.Luma(middle, x) > (kBars[0][0] + kMarkerLuma) / 2) {
      if (marker < 0) marker = x;
      ++white;
    }
  if (marker < 0 || marker % kMarkerWidth != 0 || white != kMarkerWidth)
    return "no marker of 8 pixels in row " + std::to_string(middle) + " (" + std::to_string(white) +
           " white pixels from " + std::to_string(marker) + ")";
  const auto luma = [&](int32_t x) {
    return x >= marker && x < marker + kMarkerWidth ? static_cast<double>(kMarkerLuma)
                                                    : static_cast<double>(BarOf(x)[0]);
  };
  // Target rows clear of the code's rows and of what scaling spreads from them.
  const int32_t below = (kCodeRows + 4) * t.rows / sourceRows + 8;

  std::string first;
  int32_t wrongRows = 0;
  const auto wrong = [&](int32_t r, const std::string& what) {
    if (first.empty()) first = "row " + std::to_string(r) + " of " + std::to_string(t.rows) + ": " + what;
    ++wrongRows;
  };
  const auto value = [](const char* name, int32_t x, double got, double want) {
    return std::string(name) + " of pixel " + std::to_string(x) + " is " + std::to_string(std::lround(got)) + ", not " +
           std::to_string(std::lround(want));
  };
  for (int32_t r = 0; r < t.rows; ++r) {
    std::string fault;
    for (int32_t x = r < below ? kCodeWidth : 0; x < kWidth && fault.empty(); ++x)
      if (std::fabs(t.Luma(r, x) - luma(x)) > kTolerance) fault = value("Y", x, t.Luma(r, x), luma(x));
    // v210 carries chroma on every row: the bars' below the code.
    if (t.fcc == eZTCC_v210 && r >= below)
      for (int32_t x = 0; x < kWidth && fault.empty(); x += 2)
        for (int32_t c = 0; c < 2 && fault.empty(); ++c) {
          const double got = V210Chroma(t.pic + static_cast<ptrdiff_t>(r) * t.step, x, c);
          if (std::fabs(got - BarOf(x)[1 + c]) > kTolerance) fault = value(c ? "Cr" : "Cb", x, got, BarOf(x)[1 + c]);
        }
    if (!fault.empty()) wrong(r, fault);
  }
  if (t.fcc == eZTCC_NV12) {
    // A chroma row for every pair of rows and one of its own for an odd last
    // row, Cb Cr pairs at the luma row step.
    const uint8_t* chroma = t.pic + static_cast<ptrdiff_t>(t.rows) * t.step;
    const int32_t chromaRows = (t.rows + 1) / 2;
    for (int32_t c = below / 2 + 1; c < chromaRows; ++c) {
      std::string fault;
      for (int32_t x = 0; x < kWidth && fault.empty(); x += 2)
        for (int32_t k = 0; k < 2 && fault.empty(); ++k) {
          const double got = chroma[static_cast<ptrdiff_t>(c) * t.step + x + k];
          if (std::fabs(got - BarOf(x)[1 + k]) > kTolerance)
            fault = value(k ? "Cr" : "Cb", x, got, BarOf(x)[1 + k]) + " in chroma row " + std::to_string(c);
        }
      if (!fault.empty()) wrong(2 * c, fault);
    }
  }
  if (first.empty()) return "";
  return first + " (" + std::to_string(wrongRows) + " rows wrong)";
}

// The test device in one of its interlaced formats.
struct DeviceFormat {
  const char16_t* params;
  const char* name;
  int32_t rows;
  eKInterlace order;
  double rate;
};
void PrintTo(const DeviceFormat& format, std::ostream* out) { *out << format.name; }

// A road and a scaling quality, as hints of the request; no quality takes
// the source's "scaling_quality" property, "auto" unless a host sets it.
struct Road {
  bool async;
  const char16_t* quality;
  const char* name;
};

class InterlacedRoutesHost : public host_test::FactoryHost {
 protected:
  // The live source on the test device's first pattern, opened in the format, without sharing.
  void OpenLive(const DeviceFormat& format) {
    CLSID live{};
    ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &live), S_OK);
    ASSERT_EQ(CoCreateInstance(live, nullptr, CLSCTX_ALL, IID_IZTDevice, reinterpret_cast<void**>(&m_device)), S_OK);
    ASSERT_EQ(m_device->QueryInterface(IID_IZTProps, reinterpret_cast<void**>(&m_props)), S_OK);
    ASSERT_EQ(m_device->QueryInterface(IID_IZTSource, reinterpret_cast<void**>(&m_source)), S_OK);
    BSTR name = SysAllocString(u"device_sharing"), off = SysAllocString(u"false"),
         params = SysAllocString(format.params);
    EXPECT_EQ(m_props->PropsSet(name, off), S_OK);
    EXPECT_EQ(m_device->DeviceSet(eZTDT_Video, 0, params), S_OK);
    for (BSTR b : {name, off, params}) SysFreeString(b);
    ASSERT_EQ(m_device->DeviceOpen(nullptr, nullptr), S_OK);
  }
  void TearDown() override {
    if (m_device) m_device->DeviceClose();
    for (IUnknown* i :
         {static_cast<IUnknown*>(m_source), static_cast<IUnknown*>(m_props), static_cast<IUnknown*>(m_device)})
      if (i) i->Release();
    FactoryHost::TearDown();
  }

  // The source's next frame converted into the target record with the
  // hints; "" when the frame the module made holds the pattern in every row.
  std::string Get(const K_AV_PROPS& target, const std::u16string& hints, int32_t sourceRows) {
    K_AV_PROPS want = target;
    BSTR text = SysAllocString(hints.c_str());
    IZTFrame* got = nullptr;
    const HRESULT hr = m_source->SourceFrameConvertedGet(&want, 100'000'000, &got, text);
    SysFreeString(text);
    const Frame frame(got);
    if (hr != S_OK || !frame) return "answered " + std::to_string(hr);
    K_AV_PROPS props{};
    frame->ZTAVPropsGet(&props, nullptr);
    const K_VID_PROPS& v = props.vidProps;
    if (v.fccType != target.vidProps.fccType || v.nWidth != kWidth || v.nHeight != target.vidProps.nHeight ||
        v.eInterlace != target.vidProps.eInterlace)
      return "a frame of another record";
    const host_test::Picture picture = host_test::PictureOf(frame.get());
    const bool nv12 = v.fccType == eZTCC_NV12;
    const int32_t step = v.nRowBytes ? std::abs(v.nRowBytes) : (kWidth + 47) / 48 * 128;
    const int64_t bytes = int64_t{step} * (v.nHeight + (nv12 ? (v.nHeight + 1) / 2 : 0));
    if (!picture.data || picture.bytes < bytes) return "a picture of " + std::to_string(picture.bytes) + " bytes";
    return CheckPattern({v.fccType, v.nHeight, step, picture.data}, sourceRows);
  }

  IZTDevice* m_device = nullptr;
  IZTProps* m_props = nullptr;
  IZTSource* m_source = nullptr;
};

class InterlacedRoutesHostFormats : public InterlacedRoutesHost, public testing::WithParamInterface<DeviceFormat> {};

// Every road, quality, target and field order from one device format,
// with the source whole and with its last row cut off (odd heights):
// every row of the target, the last row above all, holds the pattern.
TEST_P(InterlacedRoutesHostFormats, EveryRowOfAnOddHeightInterlacedTargetHoldsThePattern) {
  const DeviceFormat& format = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenLive(format));
  const Road roads[] = {
      {false, nullptr, "synchronous, automatic quality"},  {false, u"scaling_quality=8", "synchronous at 8"},
      {false, u"scaling_quality=12", "synchronous at 12"}, {true, nullptr, "asynchronous, automatic quality"},
      {true, u"scaling_quality=1", "asynchronous at 1"},   {true, u"scaling_quality=4", "asynchronous at 4"},
      {true, u"scaling_quality=12", "asynchronous at 12"},
  };
  int32_t failures = 0, line = 0;
  for (const Road& road : roads)
    for (bool cut : {false, true})
      for (eZTCC fcc : {eZTCC_NV12, eZTCC_v210})
        for (int32_t rows : {487, 241})
          for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
            K_AV_PROPS target = host_test::Record(fcc, kWidth, rows, order);
            target.vidProps.dblRate = format.rate;  // one target frame per device frame
            target.vidProps.eScaleType = eKST_IgnoreAR;
            if (fcc == eZTCC_NV12) target.vidProps.nRowBytes = kWidth;
            std::u16string hints = road.quality ? road.quality : u"";
            // Each request of the asynchronous road on a line of its own.
            if (road.async) hints += u" async_id=line" + Utf8ToUtf16(std::to_string(++line));
            if (cut) hints += u" crop='0,0,0,1'";
            const std::string result = Get(target, hints, format.rows - (cut ? 1 : 0));
            if (result.empty()) continue;
            ++failures;
            ADD_FAILURE() << format.name << (cut ? " less its last row" : "") << " -> "
                          << (fcc == eZTCC_NV12 ? "NV12" : "v210") << " 720 x " << rows
                          << (order == eKI_Field1First ? " field 1 first, " : " field 2 first, ") << road.name << ": "
                          << result;
          }
  EXPECT_EQ(failures, 0);
}

// NV12 targets whose chroma row count is odd (486 rows hold 243, 242 rows
// 121), of either field order, on both roads at the automatic and the
// field-aware qualities: the last chroma rows hold the bars too (the field
// of chroma rows 0, 2, 4 ... holds the extra row).
TEST_P(InterlacedRoutesHostFormats, EveryChromaRowOfAnOddChromaCountNv12TargetHoldsThePattern) {
  const DeviceFormat& format = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenLive(format));
  const Road roads[] = {
      {false, nullptr, "synchronous, automatic quality"},  {false, u"scaling_quality=12", "synchronous at 12"},
      {false, u"scaling_quality=16", "synchronous at 16"}, {true, nullptr, "asynchronous, automatic quality"},
      {true, u"scaling_quality=12", "asynchronous at 12"}, {true, u"scaling_quality=16", "asynchronous at 16"},
  };
  int32_t failures = 0, line = 0;
  for (const Road& road : roads)
    for (int32_t rows : {486, 242})
      for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
        K_AV_PROPS target = host_test::Record(eZTCC_NV12, kWidth, rows, order);
        target.vidProps.dblRate = format.rate;
        target.vidProps.eScaleType = eKST_IgnoreAR;
        target.vidProps.nRowBytes = kWidth;
        std::u16string hints = road.quality ? road.quality : u"";
        if (road.async) hints += u" async_id=line" + Utf8ToUtf16(std::to_string(++line));
        const std::string result = Get(target, hints, format.rows);
        if (result.empty()) continue;
        ++failures;
        ADD_FAILURE() << format.name << " -> NV12 720 x " << rows
                      << (order == eKI_Field1First ? " field 1 first, " : " field 2 first, ") << road.name << ": "
                      << result;
      }
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(DeviceFormats, InterlacedRoutesHostFormats,
                         testing::Values(DeviceFormat{u"format=PAL", "PAL 720 x 576 field 1 first", 576,
                                                      eKI_Field1First, 25.0},
                                         DeviceFormat{u"format=NTSC", "NTSC 720 x 486 field 2 first", 486,
                                                      eKI_Field2First, 30000.0 / 1001.0}),
                         [](const testing::TestParamInfo<DeviceFormat>& info) {
                           return std::string(info.param.rows == 576 ? "PAL" : "NTSC");
                         });

}  // namespace
