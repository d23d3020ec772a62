/*
 * Runs whole frames through FrameGeometryProcess and checks the pixels that come out, and tests
 * ParseCropRect and ChooseScalingQuality on plain values. Most frame tests paint a source with a
 * known pattern, wrap it with MakeFrame, describe the target as a K_VID_PROPS and read chosen rows
 * and columns of the output. Field handling is made visible by giving even and odd rows different
 * values, so a mixed, swapped or lost field shows up as a wrong number. The TEST_F cases share a
 * fixture with one service and one processor; the last two tests build their own, the second of
 * them a processor per thread over one shared source.
 */
#include "convert/frame_geometry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "convert/frame_processor.h"
#include "convert/frame_rotation.h"
#include "frame_geometry_support.h"

namespace {

using namespace convert_test;
using XMLParse::XMLNodePtr;

// gtest builds a new fixture for each test, so processor state does not pass from one test to the
// next; within a test the processor is reused by every Run call. Members are built from top to
// bottom and destroyed in reverse: counts needs service to exist already, and it goes after
// processor but before service.
class FrameGeometry : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests use service without checking
  // it again. SetUp runs after the members are built, so counts has been given the pointer by
  // then, null or not.
  void SetUp() override { ASSERT_TRUE(service); }
  // The result is checked with EXPECT, which does not stop the test, so out is returned even after
  // a failure and may be empty; callers test it before they read pixels. Field 2 is the default,
  // and EqualFormatSharesThePicture passes 0 to force a conversion.
  ComPtr<IKFrameInternal> Run(IKFrameInternal* source, const K_VID_PROPS& target, XMLParse::XMLNodeImpl* options,
                              int32_t field = 2, HRESULT expected = S_OK) {
    ComPtr<IKFrameInternal> out;
    EXPECT_EQ(processor.FrameGeometryProcess(service.Get(), source, nullptr, &target, field, out.Put(), options),
              expected);
    return out;
  }
  ComPtr<IKFrameService> service = LinkedCoreService();
  LiveCountsCheck counts{service.Get()};
  FrameProcessor processor;
};

// Changes its own by-value copy, so the caller's record stays as it was. A call without a scale
// type writes eKST_Default over whatever the record held.
K_VID_PROPS WithAspect(K_VID_PROPS p, int16_t x, int16_t y, eKScaleType scale = eKST_Default) {
  p.nAspectX = x;
  p.nAspectY = y;
  p.eScaleType = scale;
  return p;
}

// r counts display rows from the top; DisplayRowOffset turns it into the stored position, so one
// call serves top-down and bottom-up pictures. The bytes lie as blue, green, red and are turned
// round to match the {r, g, b} order of BarColour.
std::array<int, 3> RgbAt(const K_VID_PROPS& p, const uint8_t* picture, int32_t x, int32_t r) {
  const uint8_t* px = picture + DisplayRowOffset(p, r) + x * RgbBytes(p.fccType);
  return {px[2], px[1], px[0]};
}

// The eight bars are 240 columns wide in the source and 160 in the target. Column bar * 160 + 80
// is the middle of a bar, for example 1200 for bar 7, well away from the edges where scaling mixes
// neighbours.
TEST_F(FrameGeometry, ColourBarsToSmallerRgbKeepBt601Colours) {
  const K_VID_PROPS s = WithAspect(Props(eZTCC_UYVY, 1920, 1080), 16, 9);
  ComPtr<IKFrameInternal> source = MakeFrame(
      service.Get(), s, [&](uint8_t* pic) { PaintRgb(s, pic, [](int x, int) { return BarColour(x / 240); }); });
  const K_VID_PROPS t = WithAspect(Props(eZTCC_RGB32, 1280, -720), 16, 9);
  ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
  ASSERT_TRUE(out);
  const uint8_t* pic = FramePicture(out.Get());
  for (int bar = 0; bar < 8; ++bar) {
    const std::array<int, 3> c = BarColour(bar);
    const std::array<double, 3> yuv = Bt601Yuv(c[0], c[1], c[2]);
    // The wanted colour is the bar taken to rounded 8-bit YUV and back, not the bar itself,
    // because the source picture already holds those rounded codes. The tolerance of 2 then has to
    // cover only the conversion and the scaling.
    const std::array<double, 3> bgr = Bt601Bgr(std::lround(yuv[0]), std::lround(yuv[1]), std::lround(yuv[2]));
    const std::array<int, 3> got = RgbAt(t, pic, bar * 160 + 80, 360);
    EXPECT_NEAR(got[0], bgr[2], 2) << bar;
    EXPECT_NEAR(got[1], bgr[1], 2) << bar;
    EXPECT_NEAR(got[2], bgr[0], 2) << bar;
  }
}

TEST_F(FrameGeometry, LetterBoxKeepsFieldsApartAndBarsBlack) {
  // Field-coded: even rows (first field) luma 60, odd rows 180.
  const K_VID_PROPS s = WithAspect(Props(eZTCC_UYVY, 720, 576, eKI_Field1First), 4, 3);
  ComPtr<IKFrameInternal> source =
      MakeFrame(service.Get(), s, [&](uint8_t* pic) { PaintRows(s, pic, [](int r) { return r % 2 ? 180 : 60; }); });
  // A 4:3 picture of 1080 rows is 1440 columns wide, which leaves (1920 - 1440) / 2 = 240 black
  // columns on each side. The picture covers columns 240 to 1679, and the columns checked below
  // include both sides of each edge: 239 and 240, 1679 and 1680.
  const K_VID_PROPS t = WithAspect(Props(eZTCC_RGB32, 1920, -1080, eKI_Field1First), 16, 9, eKST_LetterBox);
  ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
  ASSERT_TRUE(out);
  const uint8_t* pic = FramePicture(out.Get());
  // Chroma 128 is neutral, so the three channels agree and green alone is enough to compare.
  const double grey60 = Bt601Bgr(60, 128, 128)[1], grey180 = Bt601Bgr(180, 128, 128)[1];
  int wrong = 0;
  // The two rows at the top and at the bottom are left out. Misses are counted and reported once,
  // not with a message for each pixel.
  for (int32_t r = 2; r < 1078; ++r) {
    for (int32_t x : {0, 100, 239, 1680, 1800, 1919}) {
      const std::array<int, 3> c = RgbAt(t, pic, x, r);
      if (c[0] || c[1] || c[2]) ++wrong;
    }
    // Source and target are both Field1First, so each field keeps its parity and even rows must
    // show the grey of luma 60. A row scaled across both fields would land between the two greys
    // and miss by far more than 3.
    const double expect = r % 2 ? grey180 : grey60;
    for (int32_t x : {240, 960, 1679})
      if (std::abs(RgbAt(t, pic, x, r)[1] - expect) > 3) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// Field-coded sources (even rows luma 60, odd rows 180) of either field
// order. An interlaced target takes the fields in time order; a target
// marked progressive the first field in time alone; every other target
// without a field order (a progressive standard format by default, inverse,
// one field) both fields, each in the rows it holds in the source, except
// with field-aware quality, whose placed path scales the first field alone
// into a progressive frame.
TEST_F(FrameGeometry, FieldOrdersAndFirstFieldOnly) {
  constexpr int kEven = 60, kOdd = 180;
  // This record names no scan; only its video format is a progressive one. The expected result
  // differs from that of eKI_Progressive: below quality 10 both fields stay in place.
  K_VID_PROPS p720 = WithAspect(Props(eZTCC_UYVY, 1280, 720, eKI_Default), 16, 9);
  p720.eVideoFormat = eKVF_HD720_50p;
  struct Case {
    K_VID_PROPS target;
    bool progressiveFrame;  // no field order: both fields in place
  } const cases[] = {
      {WithAspect(Props(eZTCC_UYVY, 720, 576, eKI_Field2First), 16, 9), false},
      {WithAspect(Props(eZTCC_UYVY, 720, 576, eKI_Field1First), 16, 9), false},
      {WithAspect(Props(eZTCC_UYVY, 1280, 720, eKI_Progressive), 16, 9), false},
      {WithAspect(Props(eZTCC_UYVY, 1280, 720, eKI_Default), 16, 9), true},
      {p720, true},
      {WithAspect(Props(eZTCC_UYVY, 1280, 720, eKI_Inverse), 16, 9), true},
      {WithAspect(Props(eZTCC_UYVY, 1280, 720, eKI_OneField), 16, 9), true},
  };
  // The default quality takes the general path; 6 (a cubic filter making
  // an interlaced picture smaller) and 16 (field-aware) the placed one.
  const std::pair<const char16_t*, int> qualities[] = {{u"", 4}, {u"6", 6}, {u"16", 16}};
  for (const eKInterlace sourceOrder : {eKI_Field1First, eKI_Field2First}) {
    const K_VID_PROPS s = WithAspect(Props(eZTCC_UYVY, 1920, 1080, sourceOrder), 16, 9);
    ComPtr<IKFrameInternal> source = MakeFrame(
        service.Get(), s, [&](uint8_t* pic) { PaintRows(s, pic, [](int r) { return r % 2 ? kOdd : kEven; }); });
    // The first field in time lies on the odd rows when the second comes first.
    const int firstInTime = sourceOrder == eKI_Field1First ? kEven : kOdd;
    const int secondInTime = sourceOrder == eKI_Field1First ? kOdd : kEven;
    for (const auto& [quality, qualityValue] : qualities) {
      for (const Case& c : cases) {
        // Starts from the answer for the first field alone, the same on even and odd rows; the
        // branches replace it where both fields are expected. For a Field2First source the first
        // field in time is the odd rows, 180, so a Field1First target wants 180 on even rows and
        // 60 on odd ones, the reverse of the source.
        int evenLuma = firstInTime, oddLuma = firstInTime;
        if (c.target.eInterlace == eKI_Field1First || c.target.eInterlace == eKI_Field2First) {
          const bool firstOnEven = c.target.eInterlace == eKI_Field1First;
          evenLuma = firstOnEven ? firstInTime : secondInTime;
          oddLuma = firstOnEven ? secondInTime : firstInTime;
        } else if (c.progressiveFrame && qualityValue < 10) {
          // Time order plays no part here: the rows keep their source parity under either source
          // order. At quality 16 this branch is not taken, and the first field alone is expected
          // on even and odd rows.
          evenLuma = kEven;
          oddLuma = kOdd;
        }
        SCOPED_TRACE(testing::Message() << "source " << sourceOrder << " target " << c.target.nWidth << " "
                                        << c.target.eInterlace << " format " << c.target.eVideoFormat << " quality "
                                        << qualityValue);
        XMLNodePtr options = props_test::MakeNode(u"line");
        // The option is written only for a non-empty text; otherwise the node has no
        // scaling_quality, and the number paired with the text serves only the expectation above
        // and the trace.
        if (*quality) XMLParse::PropsSetString(options, u"scaling_quality", quality);
        ComPtr<IKFrameInternal> out = Run(source.Get(), c.target, options);
        ASSERT_TRUE(out);
        const uint8_t* pic = FramePicture(out.Get());
        int wrong = 0;
        const int32_t h = std::abs(c.target.nHeight);
        for (int32_t r = 2; r < h - 2; ++r) {
          const int y = YuvAt(eZTCC_UYVY, pic + DisplayRowOffset(c.target, r), c.target.nWidth / 2)[0];
          // wrong rises on each miss, but only the first three add a message. The full count is
          // checked after the loop.
          if (std::abs(y - (r % 2 ? oddLuma : evenLuma)) > 2 && ++wrong < 4) ADD_FAILURE() << r << ": " << y;
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// The planes of a 4:2:0 picture of step r and h rows: luma, U and V
// (offsets, row steps, sample steps).
struct Planes420 {
  size_t y, u, v;
  size_t lumaStep, chromaStep, sampleStep;
};
// r is the luma row step and h the luma row count; both should be even, as the halves are integer
// divisions. For 720 by 576, luma ends at 414720 and the second chroma plane starts at 414720 +
// 360 * 288 = 518400. I420 stores U first and YV12 stores V first. NV12 interleaves the two, so V
// lies one byte after U, chroma rows are as long as luma rows and samples of one kind are two
// bytes apart.
Planes420 PlanesOf420(eZTCC fcc, size_t r, size_t h) {
  const size_t luma = r * h;
  if (fcc == eZTCC_NV12) return {0, luma, luma + 1, r, r, 2};
  const size_t second = luma + (r / 2) * (h / 2);
  return fcc == eZTCC_YV12 ? Planes420{0, second, luma, r, r / 2, 1} : Planes420{0, luma, second, r, r / 2, 1};
}

// Interlaced 4:2:0 pictures keep each field in its own rows of every plane:
// the first field alone into a progressive target fills it with that
// field's samples, and into an interlaced target each field's luma and
// chroma rows stay on their parity.
TEST_F(FrameGeometry, PlanarFieldsStayInTheirRowsOfEveryPlane) {
  constexpr int32_t kW = 720, kH = 576;
  // Field of even rows: Y 200, U 90, V 60; odd rows: Y 50, U 170, V 140.
  constexpr int kY[2] = {200, 50}, kU[2] = {90, 170}, kV[2] = {60, 140};
  for (const eZTCC fcc : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12}) {
    for (const eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
      const K_VID_PROPS s = WithAspect(Props(fcc, kW, kH, order), 4, 3);
      const Planes420 sp = PlanesOf420(fcc, kW, kH);
      ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
        for (size_t r = 0; r < kH; ++r) std::memset(pic + sp.y + r * sp.lumaStep, kY[r % 2], kW);
        // Chroma rows alternate between the fields by their own number, not by the luma rows they
        // cover: chroma row 1 belongs to the odd field, although by position it lies beside luma
        // rows 2 and 3.
        for (size_t r = 0; r < kH / 2; ++r)
          for (size_t x = 0; x < kW / 2; ++x) {
            pic[sp.u + r * sp.chromaStep + x * sp.sampleStep] = static_cast<uint8_t>(kU[r % 2]);
            pic[sp.v + r * sp.chromaStep + x * sp.sampleStep] = static_cast<uint8_t>(kV[r % 2]);
          }
      });
      // The first field in time lies on the odd rows when the second comes first.
      const int first = order == eKI_Field1First ? 0 : 1;
      for (const eKInterlace scan : {eKI_Progressive, order}) {
        SCOPED_TRACE(std::to_string(fcc) + " order " + std::to_string(order) + " target " + std::to_string(scan));
        const K_VID_PROPS t = WithAspect(Props(fcc, kW, kH, scan), 4, 3);
        ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
        ASSERT_TRUE(out);
        int32_t bytes = 0;
        const uint8_t* pic = FramePicture(out.Get(), &bytes);
        // Ends the test if the frame is smaller than the target record needs, before the loops
        // below read through pic.
        ASSERT_GE(bytes, VideoImageBytes(&t));
        // The source was written with a row step equal to its width; the output is read with the
        // step its own record reports, so the check does not assume the width again.
        const Planes420 tp = PlanesOf420(fcc, static_cast<size_t>(FrameProps(out.Get()).nRowBytes), kH);
        // Gives the index into kY, kU and kV that a row must show: the first field in time for a
        // progressive target, otherwise the row's own parity. row counts within the plane being
        // read, so the same rule serves luma and chroma.
        auto field = [&](size_t row) { return scan == eKI_Progressive ? first : static_cast<int>(row % 2); };
        int wrong = 0;
        for (size_t r = 2; r + 2 < kH; ++r) {
          const int y = pic[tp.y + r * tp.lumaStep + kW / 2];
          if (std::abs(y - kY[field(r)]) > 2 && ++wrong < 4) ADD_FAILURE() << "Y row " << r << ": " << y;
        }
        for (size_t r = 2; r + 2 < kH / 2; ++r) {
          // A chroma row has kW / 2 samples, so kW / 4 is its middle, the same place as the luma
          // column checked above.
          const int u = pic[tp.u + r * tp.chromaStep + (kW / 4) * tp.sampleStep];
          const int v = pic[tp.v + r * tp.chromaStep + (kW / 4) * tp.sampleStep];
          if ((std::abs(u - kU[field(r)]) > 2 || std::abs(v - kV[field(r)]) > 2) && ++wrong < 8)
            ADD_FAILURE() << "chroma row " << r << ": " << u << " " << v;
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// Interlaced 4:2:0 sources into any target that is not marked progressive
// (an interlaced one of either order, or one that names no scan) keep both
// fields, scaled field by field: every row holds its own field's value, the
// rows alternate, and in 4:2:0 targets the chroma rows alternate too.
TEST_F(FrameGeometry, PlanarInterlacedSourcesKeepBothFields) {
  // Both directions shrink to three quarters. Taken field by field, 24 luma rows become 18 and 12
  // chroma rows become 9, so in a 4:2:0 target each field has an odd number of chroma rows.
  constexpr int32_t kW = 64, kH = 48, kTw = 48, kTh = 36;
  constexpr int kY[2] = {200, 50}, kU[2] = {90, 170};
  for (const eZTCC from : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12, eZTCC_UYVY})
    for (const eZTCC to : {eZTCC_NV12, eZTCC_I420, eZTCC_UYVY}) {
      // At least one side has to be 4:2:0. UYVY has a chroma row for each luma row, so this pair
      // would not exercise the planar field handling.
      if (from == eZTCC_UYVY && to == eZTCC_UYVY) continue;
      for (const eKInterlace order : {eKI_Field1First, eKI_Field2First})
        for (const eKInterlace scan : {eKI_Default, eKI_Field1First, eKI_Field2First}) {
          SCOPED_TRACE(testing::Message()
                       << FccName(from) << " order " << order << " -> " << FccName(to) << " scan " << scan);
          const K_VID_PROPS s = WithAspect(Props(from, kW, kH, order), 4, 3);
          ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
            if (from == eZTCC_UYVY) {
              // U follows the parity of the luma row here, while the 4:2:0 branch below counts
              // chroma rows. V stays at 128 in both, as the checks read only Y and U.
              for (int32_t r = 0; r < kH; ++r)
                for (int32_t x = 0; x < kW; ++x) SetYuvAt(from, pic + r * s.nRowBytes, x, kY[r % 2], kU[r % 2], 128);
              return;
            }
            const Planes420 sp = PlanesOf420(from, kW, kH);
            for (size_t r = 0; r < kH; ++r) std::memset(pic + sp.y + r * sp.lumaStep, kY[r % 2], kW);
            for (size_t r = 0; r < kH / 2; ++r)
              for (size_t x = 0; x < kW / 2; ++x) {
                pic[sp.u + r * sp.chromaStep + x * sp.sampleStep] = static_cast<uint8_t>(kU[r % 2]);
                pic[sp.v + r * sp.chromaStep + x * sp.sampleStep] = 128;
              }
          });
          K_VID_PROPS t = WithAspect(Props(to, kTw, kTh, scan), 4, 3);
          t.eScaleType = eKST_IgnoreAR;
          ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
          ASSERT_TRUE(out);
          const uint8_t* pic = FramePicture(out.Get());
          const int32_t step = FrameProps(out.Get()).nRowBytes;
          auto luma = [&](int32_t r) {
            return to == eZTCC_UYVY ? YuvAt(to, pic + r * step, kTw / 2)[0] : pic[r * step + kTw / 2];
          };
          auto near = [](int v, int want) { return std::abs(v - want) <= 3; };
          int wrong = 0;
          // Rows beside the edges may take a one-row turn of the field order.
          for (int32_t r = 2; r + 2 < kTh; ++r) {
            const int a = luma(r), b = luma(r + 1);
            // Either phase is accepted, since a target of the other field order may carry the
            // source's even field on its odd rows. What fails is two neighbours alike, or a blend
            // such as 125 from averaging 200 and 50.
            const bool alternate = (near(a, kY[0]) && near(b, kY[1])) || (near(a, kY[1]) && near(b, kY[0]));
            if (!alternate && ++wrong < 4) ADD_FAILURE() << "Y rows " << r << ", " << r + 1 << ": " << a << " " << b;
          }
          if (to != eZTCC_UYVY) {
            const Planes420 tp = PlanesOf420(to, static_cast<size_t>(step), kTh);
            for (int32_t r = 2; r + 2 < kTh / 2; ++r) {
              const int a = pic[tp.u + r * tp.chromaStep + (kTw / 4) * tp.sampleStep];
              const int b = pic[tp.u + (r + 1) * tp.chromaStep + (kTw / 4) * tp.sampleStep];
              const bool alternate = (near(a, kU[0]) && near(b, kU[1])) || (near(a, kU[1]) && near(b, kU[0]));
              if (!alternate && ++wrong < 8) ADD_FAILURE() << "U rows " << r << ", " << r + 1 << ": " << a << " " << b;
            }
          }
          // A target of the source's order, or of none, keeps each field on its own rows.
          if (scan == eKI_Default || scan == order) {
            // kTh / 2 is row 18, an even one, so it must show the even field's 200. The
            // alternation check alone would also pass if the two fields had changed places.
            if (!near(luma(kTh / 2), kY[0]) && ++wrong < 10) ADD_FAILURE() << "even row " << luma(kTh / 2);
          }
          EXPECT_EQ(wrong, 0);
        }
    }
  processor.Stop();
}

// The field copies of 4:2:0 sources are kept on the lanes' workspaces from
// frame to frame: geometries taken in turn on one processor give the
// bytes that a fresh processor gives for each, whether one field goes into
// a whole progressive target on the caller's thread or each field into its
// own rows on the lane threads.
TEST_F(FrameGeometry, PlanarFieldCopiesKeptBetweenFramesGiveFreshBytes) {
  struct Geometry {
    int32_t sw, sh, tw, th;
    // Only progressive or not matters here. An interlaced target is given the source's field order
    // when the records are built below, so eKI_Field1First in the table stands for both orders.
    eKInterlace targetScan;
  };
  // A larger source first, then a smaller one and one of odd field rows
  // (each field 243 rows), so a kept copy larger than the field is reused.
  const Geometry geometries[] = {{720, 576, 352, 288, eKI_Progressive},
                                 {320, 486, 360, 240, eKI_Progressive},
                                 {720, 576, 640, 480, eKI_Field1First},
                                 {352, 288, 720, 576, eKI_Field1First}};
  for (const eZTCC fcc : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12}) {
    for (const eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
      std::vector<ComPtr<IKFrameInternal>> sources;
      std::vector<K_VID_PROPS> targets;
      // The generator restarts at 7 for each format and field order, then runs on through the four
      // sources, so the noise is repeatable yet goes on from one source to the next. Unsigned
      // arithmetic wraps by definition, and the top byte is taken because the low bits of such a
      // generator repeat after short periods.
      uint32_t seed = 7;
      for (const Geometry& g : geometries) {
        const K_VID_PROPS s = WithAspect(Props(fcc, g.sw, g.sh, order), 4, 3);
        sources.push_back(MakeFrame(service.Get(), s, [&](uint8_t* pic) {
          for (int64_t i = 0; i < VideoImageBytes(&s); ++i) {
            seed = seed * 1103515245u + 12345u;
            pic[i] = static_cast<uint8_t>(seed >> 24);
          }
        }));
        targets.push_back(
            WithAspect(Props(fcc, g.tw, g.th, g.targetScan == eKI_Progressive ? eKI_Progressive : order), 4, 3));
      }
      std::vector<std::vector<uint8_t>> fresh;
      for (size_t i = 0; i < sources.size(); ++i) {
        // A new processor for each geometry cannot hold copies from an earlier frame, so its bytes
        // are the reference. They are copied into a vector because out is released at the end of
        // the pass.
        FrameProcessor alone;
        ComPtr<IKFrameInternal> out;
        ASSERT_EQ(
            alone.FrameGeometryProcess(service.Get(), sources[i].Get(), nullptr, &targets[i], 2, out.Put(), nullptr),
            S_OK);
        const uint8_t* pic = FramePicture(out.Get());
        fresh.emplace_back(pic, pic + VideoImageBytes(&targets[i]));
        alone.Stop();
      }
      // Every geometry after every other, twice round.
      for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < sources.size(); ++i) {
          // Round 0 takes the geometries as 0, 1, 2, 3 and round 1 as 3, 2, 1, 0. Each
          // neighbouring pair is met in both directions, larger before smaller and the reverse,
          // and geometry 3 runs twice in a row.
          const size_t k = round == 0 ? i : sources.size() - 1 - i;
          SCOPED_TRACE(std::to_string(fcc) + " order " + std::to_string(order) + " geometry " + std::to_string(k));
          ComPtr<IKFrameInternal> out = Run(sources[k].Get(), targets[k], nullptr);
          ASSERT_TRUE(out);
          const uint8_t* pic = FramePicture(out.Get());
          // Compared byte for byte, with no tolerance. The noise leaves no flat areas in which
          // rows left over from another frame could pass unnoticed.
          EXPECT_EQ(std::vector<uint8_t>(pic, pic + VideoImageBytes(&targets[k])), fresh[k]);
        }
      }
    }
  }
  processor.Stop();
}

// HDYC and UYVY have the same byte layout, and the two records here differ in the type alone. The
// equal ids show that the output refers to the source's picture, while its own record carries the
// target's type.
TEST_F(FrameGeometry, EqualFormatSharesThePicture) {
  const K_VID_PROPS s = Props(eZTCC_HDYC, 1920, 1080, eKI_Field1First);
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, nullptr);
  K_VID_PROPS t = s;
  t.fccType = eZTCC_UYVY;
  ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
  ASSERT_TRUE(out);
  int64_t a = 0, b = 0;
  source->VideoIdGet(&a);
  out->VideoIdGet(&b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(FrameProps(out.Get()).fccType, eZTCC_UYVY);
  // Field 0 converts even an equal format.
  ComPtr<IKFrameInternal> one = Run(source.Get(), t, nullptr, 0);
  ASSERT_TRUE(one);
  one->VideoIdGet(&b);
  EXPECT_NE(a, b);
}

TEST_F(FrameGeometry, CropCutsAndConvertsUnsheared) {
  const K_VID_PROPS s = Props(eZTCC_UYVY, 1920, 1080);
  // The code depends on both coordinates: one column off changes it by 7 and one row off by 3,
  // modulo 200, so a shift or a wrong row step shows. The values stay within 16 to 215.
  auto code = [](int x, int r) { return 16 + (x * 7 + r * 3) % 200; };
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    for (int32_t r = 0; r < 1080; ++r)
      for (int32_t x = 0; x < 1920; ++x) SetYuvAt(eZTCC_UYVY, pic + r * s.nRowBytes, x, code(x, r), 128, 128);
  });
  XMLNodePtr options = props_test::MakeNode(u"line");
  // The first number cuts columns and the second rows, on both sides: 1920 - 2 * 8 = 1904 and 1080
  // - 2 * 4 = 1072, which is the target's size. Nothing is left to scale, so the samples below
  // must match exactly.
  XMLParse::PropsSetString(options, u"crop", u"08,4");
  const K_VID_PROPS t = Props(eZTCC_UYVY, 1904, 1072);
  ComPtr<IKFrameInternal> out = Run(source.Get(), t, options);
  ASSERT_TRUE(out);
  source.Reset();  // the output must not need the source any more
  const uint8_t* pic = FramePicture(out.Get());
  int wrong = 0;
  for (int32_t r = 0; r < 1072; r += 7)
    for (int32_t x = 0; x < 1904; x += 5)
      if (YuvAt(eZTCC_UYVY, pic + r * t.nRowBytes, x)[0] != code(x + 8, r + 4)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(FrameGeometry, NtscRowsAlignOnTheBottom) {
  K_VID_PROPS tall = Props(eZTCC_UYVY, 720, 486, eKI_Field2First);
  tall.eVideoFormat = eKVF_NTSC;
  K_VID_PROPS shortRows = tall;
  shortRows.nHeight = 480;
  shortRows.eVideoFormat = eKVF_NTSC;
  // The heights differ by six rows, and only rows 0 to 5 are bright. An output of 90 in the rows
  // checked shows that the six were dropped from the top, so output row 0 is source row 6.
  ComPtr<IKFrameInternal> source = MakeFrame(
      service.Get(), tall, [&](uint8_t* pic) { PaintRows(tall, pic, [](int r) { return r < 6 ? 235 : 90; }); });
  ComPtr<IKFrameInternal> out = Run(source.Get(), shortRows, nullptr);
  ASSERT_TRUE(out);
  const uint8_t* pic = FramePicture(out.Get());
  for (int32_t r = 0; r < 480; r += 3) EXPECT_EQ(YuvAt(eZTCC_UYVY, pic + r * shortRows.nRowBytes, 100)[0], 90) << r;

  ComPtr<IKFrameInternal> small =
      MakeFrame(service.Get(), shortRows, [&](uint8_t* pic) { PaintRows(shortRows, pic, [](int) { return 90; }); });
  ComPtr<IKFrameInternal> grown = Run(small.Get(), tall, nullptr);
  ASSERT_TRUE(grown);
  pic = FramePicture(grown.Get());
  for (int32_t r = 0; r < 486; r += 3) {
    const std::array<int, 3> yuv = YuvAt(eZTCC_UYVY, pic + r * tall.nRowBytes, 100);
    // Growing puts six black rows, Y 16 and chroma 128, at the top, and source row 0 lands on row
    // 6. The step of 3 checks rows 0 and 3 of the black part and then row 6, the first of the
    // picture.
    EXPECT_EQ(yuv[0], r < 6 ? 16 : 90) << r;
    EXPECT_EQ(yuv[1], 128) << r;
  }
}

TEST_F(FrameGeometry, SideBySideTargetGetsBothViews) {
  const K_VID_PROPS s = Props(eZTCC_UYVY, 960, 540);
  ComPtr<IKFrameInternal> source =
      MakeFrame(service.Get(), s, [&](uint8_t* pic) { PaintRows(s, pic, [](int) { return 150; }); });
  // The target is twice as wide as the source, with 960 columns for each view. Columns 959 and 960
  // below lie on the two sides of the seam, and the others reach towards the outer edges, so an
  // unfilled half would show.
  K_VID_PROPS t = Props(eZTCC_UYVY, 1920, 540);
  t.e3DFormat = eK3D_SideBySide;
  ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
  ASSERT_TRUE(out);
  const uint8_t* pic = FramePicture(out.Get());
  for (int32_t x : {10, 500, 959, 960, 1500, 1910})
    EXPECT_EQ(YuvAt(eZTCC_UYVY, pic + 270 * t.nRowBytes, x)[0], 150) << x;
}

TEST_F(FrameGeometry, EqualSizeColourimetry) {
  struct Case {
    eZTCC from, to;
    // Picks the matrix expected for a YUV target: BT.709 for HDYC, BT.601 for UYVY. It is not read
    // for an RGB target: PaintRgb painted that source with the matrix of its own type, so the
    // original colour must come back.
    bool hd;
  } cases[] = {{eZTCC_HDYC, eZTCC_RGB32, true},
               {eZTCC_UYVY, eZTCC_RGB32, false},
               {eZTCC_RGB32, eZTCC_HDYC, true},
               {eZTCC_RGB32, eZTCC_UYVY, false}};
  const std::array<int, 3> colour = {200, 60, 120};
  for (const Case& c : cases) {
    const K_VID_PROPS s = Props(c.from, 64, IsRgbFourCC(c.from) ? -16 : 16);
    ComPtr<IKFrameInternal> source =
        MakeFrame(service.Get(), s, [&](uint8_t* pic) { PaintRgb(s, pic, [&](int, int) { return colour; }); });
    const K_VID_PROPS t = Props(c.to, 64, IsRgbFourCC(c.to) ? -16 : 16);
    ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
    ASSERT_TRUE(out);
    const uint8_t* pic = FramePicture(out.Get());
    if (IsRgbFourCC(c.to)) {
      const std::array<int, 3> got = RgbAt(t, pic, 10, 8);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], colour[i], 3) << FccName(c.from) << " " << i;
    } else {
      const std::array<double, 3> want =
          c.hd ? Bt709Yuv(colour[0], colour[1], colour[2]) : Bt601Yuv(colour[0], colour[1], colour[2]);
      const std::array<int, 3> got = YuvAt(c.to, pic + 8 * t.nRowBytes, 10);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2) << FccName(c.to) << " " << i;
    }
  }
}

TEST_F(FrameGeometry, V210ToUyvyEqualAndScaled) {
  const K_VID_PROPS s = Props(eZTCC_v210, 1920, 1080);
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    for (int32_t r = 0; r < 1080; ++r)
      for (int32_t g = 0; g < 320; ++g) {
        // Six pixels pack into 12 ten-bit samples in 16 bytes, so 1920 pixels make 320 groups a
        // row. Odd indices are luma, and a ten-bit code is four times the eight-bit one.
        uint16_t samples[12];
        for (int i = 0; i < 12; ++i) samples[i] = i % 2 ? 400 : 512;  // Y 400 (100), chroma 512 (128)
        PackV210(samples, pic + r * s.nRowBytes + g * 16);
      }
  });
  // The first target has the source's size and needs only the format changed; the second is scaled
  // as well.
  for (const K_VID_PROPS& t : {Props(eZTCC_UYVY, 1920, 1080), Props(eZTCC_UYVY, 1280, 720)}) {
    ComPtr<IKFrameInternal> out = Run(source.Get(), t, nullptr);
    ASSERT_TRUE(out) << t.nWidth;
    const uint8_t* pic = FramePicture(out.Get());
    const std::array<int, 3> yuv = YuvAt(eZTCC_UYVY, pic + (t.nHeight / 2) * t.nRowBytes, t.nWidth / 2);
    EXPECT_NEAR(yuv[0], 100, 1) << t.nWidth;
    EXPECT_NEAR(yuv[1], 128, 1) << t.nWidth;
  }
}

TEST_F(FrameGeometry, BadRecordsAndArguments) {
  const K_VID_PROPS s = Props(eZTCC_UYVY, 64, 16);
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, nullptr);
  const K_VID_PROPS t = Props(eZTCC_RGB32, 32, 8);
  ComPtr<IKFrameInternal> out;
  EXPECT_EQ(processor.FrameGeometryProcess(nullptr, source.Get(), nullptr, &t, 2, out.Put(), nullptr), E_POINTER);
  EXPECT_EQ(processor.FrameGeometryProcess(service.Get(), nullptr, nullptr, &t, 2, out.Put(), nullptr), E_POINTER);
  EXPECT_EQ(processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &t, 2, nullptr, nullptr), E_POINTER);
  // A record that claims more rows than the frame's picture holds.
  K_AV_PROPS big{};
  source->AVPropsGet(&big);
  // Only the record changes; the frame's memory was sized for 16 rows when it was created.
  big.vidProps.nHeight = 17;
  source->AVPropsSet(&big);
  EXPECT_EQ(processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &t, 2, out.Put(), nullptr),
            E_INVALIDARG);
  // The row count is put back first, so that the row step alone makes the record too large: 200 *
  // 16 = 3200 bytes, where 64 UYVY pixels need 128 a row, 2048 in all.
  big.vidProps.nHeight = 16;
  big.vidProps.nRowBytes = 200;
  source->AVPropsSet(&big);
  EXPECT_EQ(processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &t, 2, out.Put(), nullptr),
            E_INVALIDARG);
  // A failed call must not leave a frame in the caller's pointer.
  EXPECT_FALSE(out);
}

// Indices 0 and 2 are the column margins, 1 and 3 the row margins. One number fills all four and
// two are repeated. With three, the third goes to index 3 and index 2 repeats the first, so "10 20
// 30" gives 10, 20, 10, 30. A fifth number is ignored, and text without a number still succeeds
// with zeros.
TEST(ParseCropRect, Counts) {
  struct Case {
    const char16_t* text;
    HRESULT hr;
    int32_t m[4];
  } cases[] = {
      {u"10", S_OK, {10, 10, 10, 10}},    {u"10,20", S_OK, {10, 20, 10, 20}}, {u"10 20 30", S_OK, {10, 20, 10, 30}},
      {u"1,2,3,4,5", S_OK, {1, 2, 3, 4}}, {u"abc", S_OK, {0, 0, 0, 0}},       {u"-5", S_OK, {-5, -5, -5, -5}},
      {u"", E_INVALIDARG, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    // The 7s show whether the call wrote to the margins: where E_INVALIDARG is expected, they must
    // still be there.
    int32_t m[4] = {7, 7, 7, 7};
    EXPECT_EQ(ParseCropRect(c.text, m), c.hr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], c.m[i]);
  }
  int32_t m[4];
  EXPECT_EQ(ParseCropRect(nullptr, m), E_INVALIDARG);
}

// Numbers as the integer list reads them: "0x" hexadecimal, a sign, a
// number read where the text starts (0 when none can be), '.' and every
// other character but digits and '-' between numbers, saturation at the
// 32-bit limits. A leading zero stays decimal: "08" is 8 and "010" is 10,
// not octal.
TEST(ParseCropRect, NumberForms) {
  // A number is tried at the start whatever stands there, so "a10" gives 0 and then 10, yet
  // leading blanks are skipped and " 12" gives only 12. "0xg5" reads "0x" as 0, takes g as a
  // separator and goes on with 5. A minus counts only directly before a number: "10 - 20" gives 20
  // and "--3" gives -3. "0x80000000" stops at INT32_MAX and does not wrap to a negative value.
  struct Case {
    const char16_t* text;
    int32_t m[4];
  } const cases[] = {
      {u"0x10", {16, 16, 16, 16}},
      {u"0X1f,0x8", {31, 8, 31, 8}},
      {u"0xA 0xb 0xC 0xd", {10, 11, 12, 13}},
      {u"-0x10", {-16, -16, -16, -16}},
      {u"08,04", {8, 4, 8, 4}},
      {u"010", {10, 10, 10, 10}},
      {u"007 0x007", {7, 7, 7, 7}},
      {u"09,0x09,9", {9, 9, 9, 9}},
      {u"0x", {0, 0, 0, 0}},
      {u"0xg5", {0, 5, 0, 5}},
      {u" 12", {12, 12, 12, 12}},
      {u"a10", {0, 10, 0, 10}},
      {u"1.5", {1, 5, 1, 5}},
      {u"10 - 20", {10, 20, 10, 20}},
      {u"5-", {5, 5, 5, 5}},
      {u"--3", {-3, -3, -3, -3}},
      {u"0x7fffffff", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
      {u"0x80000000", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
      {u"99999999999,-99999999999", {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    int32_t m[4] = {7, 7, 7, 7};
    EXPECT_EQ(ParseCropRect(c.text, m), S_OK) << "case " << k;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], c.m[i]) << "case " << k << " margin " << i;
  }
}

// A "crop" option in hexadecimal cuts the frame like its decimal value.
TEST_F(FrameGeometry, HexadecimalCropCutsLikeDecimal) {
  const K_VID_PROPS s = Props(eZTCC_RGB32, 64, -48);
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    // x * 3 reaches at most 189 and r * 5 at most 235, so the values fit in a byte without
    // wrapping and each pixel tells its own position.
    PaintRgb(s, pic, [](int x, int r) { return std::array<int, 3>{x * 3, r * 5, 77}; });
  });
  const K_VID_PROPS t = Props(eZTCC_RGB32, 32, -16);
  std::vector<std::vector<uint8_t>> pictures;
  for (const char16_t* crop : {u"16", u"0x10", u"16,16", u"0x10 0x10"}) {
    XMLNodePtr options = props_test::MakeNode(u"line");
    XMLParse::PropsSetString(options, u"crop", crop);
    ComPtr<IKFrameInternal> out = Run(source.Get(), t, options);
    ASSERT_TRUE(out);
    const uint8_t* pic = FramePicture(out.Get());
    pictures.emplace_back(pic, pic + VideoImageBytes(&t));
    // 64 - 2 x 16 columns and 48 - 2 x 16 rows: copied unscaled from (16, 16).
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t x = 0; x < 32; ++x)
        ASSERT_EQ(RgbAt(t, pic, x, r), (std::array<int, 3>{(x + 16) * 3, (r + 16) * 5, 77})) << x << "," << r;
  }
  // Comparing whole pictures also covers the fourth byte of each pixel, which RgbAt does not
  // return.
  for (const auto& p : pictures) EXPECT_EQ(p, pictures[0]);
}

// A requested value other than 0 is returned as it is: the last case repeats the first with 3 and
// gets 3. With 0 the records decide. Cases four and five differ only in the target's rate, and 50
// from a 25 source gives 16 where 25 gives 8. The first two cases differ in height, field order
// and rate together, so the table does not tell which of these turns 16 into 18.
TEST(ChooseScalingQuality, AutomaticChoice) {
  auto p = [](int32_t h, eKInterlace i, double rate) {
    K_VID_PROPS v = Props(eZTCC_UYVY, 720, h, i);
    v.dblRate = rate;
    return v;
  };
  struct Case {
    K_VID_PROPS s, t;
    int32_t requested, want;
  } cases[] = {
      {p(1080, eKI_Field1First, 25), p(486, eKI_Field2First, 30), 0, 18},
      {p(1080, eKI_Field1First, 25), p(720, eKI_Field1First, 25), 0, 16},
      {p(576, eKI_Field1First, 25), p(1080, eKI_Field1First, 25), 0, 8},
      {p(1080, eKI_Field1First, 25), p(1080, eKI_Progressive, 50), 0, 16},
      {p(1080, eKI_Field1First, 25), p(1080, eKI_Progressive, 25), 0, 8},
      {p(1080, eKI_Progressive, 25), p(720, eKI_Progressive, 25), 0, 8},
      {p(1080, eKI_Field1First, 25), p(486, eKI_Field2First, 30), 3, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseScalingQuality(c.requested, &c.s, &c.t), c.want);
}

}  // namespace

namespace {

using namespace convert_test;

TEST(FrameGeometryPassThrough, CroppedViewOutlivesItsSource) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  LiveCountsCheck counts(service.Get());
  FrameProcessor processor;
  const K_VID_PROPS s = Props(eZTCC_UYVY, 1920, 1080);
  ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    // Each source row holds its own number, cut to eight bits, so a sample tells which row it came
    // from.
    for (int32_t r = 0; r < 1080; ++r) std::memset(pic + r * s.nRowBytes, r & 0xFF, s.nRowBytes);
  });
  XMLParse::XMLNodePtr options = props_test::MakeNode(u"line");
  XMLParse::PropsSetString(options, u"crop", u"8,4");
  // The view's own size and row step: shared, not copied.
  const K_VID_PROPS t = Props(eZTCC_UYVY, 1904, 1072, eKI_Progressive, 3840);
  // The cropped view starts four rows and eight pixels into the source's picture, at 4 * 3840 + 16
  // = 15376 bytes. Its rows are 3808 bytes long but still 3840 apart, so the target has to name
  // that step to match the view.
  ComPtr<IKFrameInternal> out;
  ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &t, 2, out.Put(), options), S_OK);
  // The test's own reference goes before the pixels are read, so the output has to keep the shared
  // picture alive by itself.
  source.Reset();
  const uint8_t* pic = FramePicture(out.Get());
  for (int32_t r = 0; r < 1072; ++r) ASSERT_EQ(pic[r * 3840 + 100], (r + 4) & 0xFF) << r;
  EXPECT_EQ(FrameProps(out.Get()).nRowBytes, 3840);
  processor.Stop();
  processor.m_jobSource.Reset();
}

TEST(FrameGeometryThreaded, ParallelProcessorsWithStops) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  LiveCountsCheck counts(service.Get());
  const K_VID_PROPS s = Props(eZTCC_UYVY, 720, 576, eKI_Field1First);
  ComPtr<IKFrameInternal> source =
      MakeFrame(service.Get(), s, [&](uint8_t* pic) { PaintRows(s, pic, [](int r) { return r % 2 ? 180 : 60; }); });
  const K_VID_PROPS t = Props(eZTCC_UYVY, 352, 288, eKI_Field2First);
  // The threads count failures here and the main thread checks the total once they are joined, so
  // a bad frame in one thread does not stop the others.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      FrameProcessor processor;
      for (int n = 0; n < 12; ++n) {
        ComPtr<IKFrameInternal> out;
        // The result is tested first, so the picture is read only when the call succeeded. The
        // wanted value follows the change of field order: in a Field2First target the even row 100
        // holds the second field in time, which in the Field1First source is the odd rows, luma
        // 180.
        if (processor.FrameGeometryProcess(service.Get(), source.Get(), nullptr, &t, 2, out.Put(), nullptr) != S_OK)
          ++failures;
        else if (YuvAt(eZTCC_UYVY, FramePicture(out.Get()) + 100 * t.nRowBytes, 100)[0] != 180)
          ++failures;
        // Stops after frames 2, 5, 8 and 11. The first three are followed by more frames, so the
        // processor must work again after a stop; the last comes just before it is destroyed.
        if (n % 3 == 2) processor.Stop();
      }
    });
  }
  // The threads use service, source, t and failures by reference, so they must end before these go
  // out of scope. Destroying a std::thread that is still joinable would also end the program.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
