// Interlaced pictures of odd height through the converter's two roads that
// scale field by field: the queued form with a scaling quality of 10 and
// above (or the automatic one), and the given-frame form by factor
// (qualities 1 and 4). Each field of the source is a grey ramp of its own,
// so every target row, the last row of the field of display rows 0, 2, 4
// ... included, must hold its own field's grey at its place: a black,
// unwritten or blended row, or one from the other field, is far from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "convert/conversion_workspace.h"
#include "converter_frames.h"

namespace {

using namespace converter_test;

struct Layout {
  eZTCC fcc;
  bool bottomUp;
  const char* name;
};

constexpr Layout kUyvy{eZTCC_UYVY, false, "UYVY"};
constexpr Layout kRgbUp{eZTCC_RGB32, true, "RGB32 bottom-up"};
constexpr Layout kRgbDown{eZTCC_RGB32, false, "RGB32 top-down"};
constexpr Layout kI420{eZTCC_I420, false, "I420"};
constexpr Layout kNv12{eZTCC_NV12, false, "NV12"};
constexpr Layout kV210{eZTCC_v210, false, "v210"};
constexpr Layout kYuy2{eZTCC_YUY2, false, "YUY2"};
constexpr Layout kYv12{eZTCC_YV12, false, "YV12"};

bool IsRgb(const Layout& l) { return l.fcc == eZTCC_RGB32; }
bool Is420(const Layout& l) { return l.fcc == eZTCC_I420 || l.fcc == eZTCC_NV12 || l.fcc == eZTCC_YV12; }

// v210 luma of pixel x: groups of six pixels in 16 bytes, three 10-bit
// samples a word in the order Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5.
uint32_t V210Word(const uint8_t* row, int32_t sample) {
  uint32_t word;
  std::memcpy(&word, row + 4 * (sample / 3), 4);
  return word;
}
int32_t V210Sample(int32_t x, bool luma) { return 12 * (x / 6) + (luma ? 2 * (x % 6) + 1 : 2 * (x % 6)); }
void SetV210(uint8_t* row, int32_t sample, uint32_t value) {
  const int32_t shift = 10 * (sample % 3);
  const uint32_t word = (V210Word(row, sample) & ~(0x3FFu << shift)) | (value & 0x3FFu) << shift;
  std::memcpy(row + 4 * (sample / 3), &word, 4);
}
double V210Luma(const uint8_t* row, int32_t x) {
  const int32_t sample = V210Sample(x, true);
  return ((V210Word(row, sample) >> (10 * (sample % 3))) & 0x3FFu) / 4.0;
}

K_VID_PROPS Record(const Layout& l, int32_t w, int32_t h, eKInterlace order) {
  K_VID_PROPS p{};
  p.eVideoFormat = eKVF_Custom;
  p.fccType = l.fcc;
  p.nWidth = w;
  p.nHeight = IsRgb(l) && !l.bottomUp ? -h : h;
  p.nRowBytes = Is420(l) ? w : RowBytesOfFourCC(l.fcc, w);
  p.eInterlace = order;
  p.dblRate = 25;
  // Of another height: scaled to the whole target, not placed between bars.
  p.eScaleType = eKST_IgnoreAR;
  return p;
}

// Rows of display parity p (0: rows 0, 2, 4 ...) of h rows.
int32_t FieldRows(int32_t h, int32_t p) { return p == 0 ? (h + 1) / 2 : h / 2; }

// The grey at field row position pos of a field of the given rows: the
// field of rows 0, 2, 4 ... from 30 up to 120, the other from 140 up to 230.
double FieldRamp(int32_t p, double pos, int32_t rows) {
  return (p ? 140 : 30) + (rows > 1 ? 90.0 * pos / (rows - 1) : 0);
}

double SourceGrey(int32_t h, int32_t r) { return std::round(FieldRamp(r & 1, r / 2, FieldRows(h, r & 1))); }

// Display row r of a th-row target, each field its own field of the h-row
// source scaled: row i of n field rows lies at source field row
// (i + 0.5) m / n - 0.5 of m.
double TargetGrey(int32_t h, int32_t th, int32_t r) {
  int32_t p = r & 1;
  // A one-row picture's field without rows reads the other one.
  if (FieldRows(h, p) == 0) p = 1 - p;
  const int32_t m = FieldRows(h, p), n = FieldRows(th, r & 1);
  double pos = (r / 2 + 0.5) * m / n - 0.5;
  pos = pos < 0 ? 0 : pos > m - 1 ? m - 1 : pos;
  return FieldRamp(p, pos, m);
}

// What the scaling may round or shift by: two and a half steps of the
// source's ramp, times the shrink (a picture of one row has no ramp).
double Tolerance(int32_t h, int32_t th) {
  const int32_t m = FieldRows(h, 1);
  const double step = m > 1 ? 90.0 / (m - 1) : 0, shrink = static_cast<double>(h) / th;
  return 3 + 2.5 * step * (shrink > 1 ? shrink : 1);
}

double LumaOfGrey(double g) { return 16 + 219.0 * g / 255.0; }

uint8_t* RowOf(const Layout& l, const K_VID_PROPS& p, uint8_t* pic, int32_t r) {
  const int32_t h = std::abs(p.nHeight);
  return pic + static_cast<ptrdiff_t>(l.bottomUp ? h - 1 - r : r) * std::abs(p.nRowBytes);
}

// Each display row its grey; chroma neutral.
void Paint(const Layout& l, const K_VID_PROPS& p, uint8_t* pic) {
  const int32_t h = std::abs(p.nHeight), w = p.nWidth;
  for (int32_t r = 0; r < h; ++r) {
    const double grey = SourceGrey(h, r);
    const uint8_t y = static_cast<uint8_t>(std::lround(LumaOfGrey(grey)));
    uint8_t* row = RowOf(l, p, pic, r);
    for (int32_t x = 0; x < w; ++x) {
      if (IsRgb(l)) {
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = static_cast<uint8_t>(grey);
        row[4 * x + 3] = 255;
      } else if (Is420(l)) {
        row[x] = y;
      } else if (l.fcc == eZTCC_v210) {
        SetV210(row, V210Sample(x, true), y * 4u);
        SetV210(row, V210Sample(x, false), 512);
      } else {
        const int32_t luma = l.fcc == eZTCC_YUY2 ? 0 : 1;
        row[2 * x + 1 - luma] = 128;
        row[2 * x + luma] = y;
      }
    }
  }
  if (Is420(l)) std::memset(pic + static_cast<ptrdiff_t>(w) * h, 128, static_cast<size_t>(w) * ((h + 1) / 2));
}

// "" when every pixel of every display row holds the grey the row expects
// (its luma for the YUV layouts), else the first that does not.
std::string Check(const Layout& l, const K_VID_PROPS& p, uint8_t* pic, int32_t h,
                  const std::function<double(int32_t)>& expected = nullptr) {
  const int32_t th = std::abs(p.nHeight);
  const double tolerance = Tolerance(h, th);
  for (int32_t r = 0; r < th; ++r) {
    const double grey = expected ? expected(r) : TargetGrey(h, th, r);
    const uint8_t* row = RowOf(l, p, pic, r);
    for (int32_t x = 0; x < p.nWidth; ++x) {
      const double got = IsRgb(l)              ? row[4 * x + 1]
                         : Is420(l)            ? row[x]
                         : l.fcc == eZTCC_v210 ? V210Luma(row, x)
                         : l.fcc == eZTCC_YUY2 ? row[2 * x]
                                               : row[2 * x + 1];
      const double want = IsRgb(l) ? grey : LumaOfGrey(grey);
      if (std::fabs(got - want) > tolerance)
        return "display row " + std::to_string(r) + " pixel " + std::to_string(x) + ": " +
               std::to_string(static_cast<int>(got)) + ", not " + std::to_string(static_cast<int>(std::lround(want)));
    }
  }
  return "";
}

struct Case {
  Layout from;
  int32_t h;
  Layout into;
  int32_t th;
};

std::string Describe(const Case& c, eKInterlace order, int32_t quality) {
  return std::string(c.from.name) + " 64 x " + std::to_string(c.h) + " -> " + c.into.name + " 64 x " +
         std::to_string(c.th) + (order == eKI_Field1First ? " field 1 first" : " field 2 first") + " at quality " +
         std::to_string(quality);
}

// The queued form converts with the line's scaling quality (0: the
// automatic one) field by field where either picture is NV12 or v210, at
// 10 and above.
TEST(InterlacedFieldRows, QueuedFormAtFieldAwareQualitiesWritesEveryRowOfAnOddHeight) {
  const Case cases[] = {
      {kUyvy, 487, kNv12, 487},  {kUyvy, 487, kNv12, 241},    {kNv12, 487, kRgbUp, 487}, {kNv12, 487, kUyvy, 241},
      {kI420, 241, kNv12, 487},  {kNv12, 7, kRgbDown, 7},     {kRgbUp, 9, kNv12, 5},     {kNv12, 487, kNv12, 241},
      {kRgbUp, 487, kNv12, 487}, {kNv12, 241, kRgbUp, 487},   {kUyvy, 487, kV210, 487},  {kV210, 487, kUyvy, 241},
      {kV210, 241, kRgbUp, 487}, {kRgbDown, 487, kV210, 241}, {kV210, 7, kNv12, 7},
  };
  int32_t failures = 0;
  for (const Case& c : cases)
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
      for (int32_t quality : {0, 10, 12, 16}) {
        const K_VID_PROPS sp = Record(c.from, 64, c.h, order), tp = Record(c.into, 64, c.th, order);
        ComPtr<IZTFrame> src = VideoFrame(sp, Time(0, 400000, eKFF_Break), 0);
        Paint(c.from, sp, Picture(src.Get()));
        Converter converter;
        const K_AV_PROPS target = Target(tp);
        const std::u16string props =
            u"scaling_quality=" + std::u16string(1, u'0' + quality / 10) + std::u16string(1, u'0' + quality % 10);
        Converter::Result r = converter.Convert(u"q", src.Get(), &target, props.c_str());
        std::string result;
        if (r.hr != S_OK || !r.out) {
          result = "no output, " + std::to_string(r.hr);
        } else {
          int32_t bytes = 0;
          uint8_t* pic = Picture(r.out.Get(), &bytes);
          result = Check(c.into, FrameProps(r.out.Get()).vidProps, pic, c.h);
        }
        if (result.empty()) continue;
        ++failures;
        ADD_FAILURE() << Describe(c, order, quality) << ": " << result;
      }
  EXPECT_EQ(failures, 0);
}

// A one-row interlaced picture into and out of NV12 at the field-aware
// qualities, into one and three rows of either field order or progressive:
// every target row is its row converted (a field without rows reads the
// other).
TEST(InterlacedFieldRows, QueuedFormAtFieldAwareQualitiesConvertsTheRowOfAOneRowPicture) {
  const Layout pairs[][2] = {{kUyvy, kNv12}, {kNv12, kUyvy}, {kRgbUp, kNv12}, {kNv12, kRgbUp}, {kNv12, kNv12}};
  int32_t failures = 0;
  for (const auto& pair : pairs)
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
      for (eKInterlace intoOrder : {eKI_Field1First, eKI_Field2First, eKI_Progressive})
        for (int32_t th : {1, 3})
          for (const char16_t* quality : {u"scaling_quality=12", u"scaling_quality=16"}) {
            const K_VID_PROPS sp = Record(pair[0], 64, 1, order), tp = Record(pair[1], 64, th, intoOrder);
            ComPtr<IZTFrame> src = VideoFrame(sp, Time(0, 400000, eKFF_Break), 0);
            Paint(pair[0], sp, Picture(src.Get()));
            Converter converter;
            const K_AV_PROPS target = Target(tp);
            Converter::Result r = converter.Convert(u"one", src.Get(), &target, quality);
            const std::string result = r.hr != S_OK || !r.out
                                           ? "no output, " + std::to_string(r.hr)
                                           : Check(pair[1], FrameProps(r.out.Get()).vidProps, Picture(r.out.Get()), 1,
                                                   [](int32_t) { return SourceGrey(1, 0); });
            if (result.empty()) continue;
            ++failures;
            ADD_FAILURE() << pair[0].name << " 64 x 1 " << order << " -> " << pair[1].name << " 64 x " << th << " "
                          << intoOrder << " with " << (quality[17] == u'2' ? 12 : 16) << ": " << result;
          }
  EXPECT_EQ(failures, 0);
}

// A field-2-first NV12 picture of odd height into a field-1-first one at
// quality 12: display row r of the target is the source's row r + 1, as at
// even heights, so its first field in time comes from the source's; the
// last row, which no row below gives, keeps its own (of the field of rows
// 0, 2, 4 ..., which holds it).
TEST(InterlacedFieldRows, QueuedFormIntoTheOtherFieldOrderKeepsTheLastRowsOfAnOddHeight) {
  for (const Layout& into : {kRgbUp, kRgbDown, kUyvy})
    for (int32_t h : {487, 7}) {
      const K_VID_PROPS sp = Record(kNv12, 64, h, eKI_Field2First), tp = Record(into, 64, h, eKI_Field1First);
      ComPtr<IZTFrame> src = VideoFrame(sp, Time(0, 400000, eKFF_Break), 0);
      Paint(kNv12, sp, Picture(src.Get()));
      Converter converter;
      const K_AV_PROPS target = Target(tp);
      Converter::Result r = converter.Convert(u"o", src.Get(), &target, u"scaling_quality=12");
      ASSERT_EQ(r.hr, S_OK);
      ASSERT_TRUE(r.out);
      const auto from = [&](int32_t row) { return SourceGrey(h, row + 1 < h ? row + 1 : row); };
      EXPECT_EQ(Check(into, FrameProps(r.out.Get()).vidProps, Picture(r.out.Get()), h, from), "")
          << "NV12 64 x " << h << " field 2 first -> " << into.name << " field 1 first";
    }
}

// The given-frame form by factor (qualities 1 and 4, the whole picture):
// odd heights scaled both ways and into 4:2:0 of the same height.
TEST(InterlacedFieldRows, GivenFrameByFactorWritesEveryRowOfAnOddHeight) {
  const Case cases[] = {
      {kUyvy, 487, kUyvy, 241},
      {kUyvy, 241, kUyvy, 487},
      {kRgbUp, 487, kRgbUp, 241},
      {kRgbDown, 241, kRgbDown, 487},
      {kI420, 487, kI420, 241},
      {kI420, 241, kI420, 487},
      {kUyvy, 487, kI420, 487},
      {kUyvy, 487, kNv12, 487},
      {kRgbUp, 487, kI420, 487},
      {kRgbUp, 487, kNv12, 487},
      {kI420, 487, kNv12, 487},
      {kNv12, 7, kUyvy, 7},
      // A one-row picture: every target row is its row converted.
      {kUyvy, 1, kUyvy, 3},
      {kNv12, 1, kUyvy, 1},
      {kRgbUp, 1, kI420, 3},
      {kI420, 1, kRgbDown, 3},
  };
  int32_t failures = 0;
  for (const Case& c : cases)
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
      for (int32_t quality : {1, 4}) {
        const K_VID_PROPS sp = Record(c.from, 64, c.h, order), tp = Record(c.into, 64, c.th, order);
        ComPtr<IZTFrame> src = VideoFrame(sp, Time(0, 400000), 0);
        Paint(c.from, sp, Picture(src.Get()));
        ComPtr<IZTFrame> dst = VideoFrame(tp, Time(0, 0), 0);
        Converter converter;
        IZTFrame* out = dst.Get();
        int32_t word = 0x00020000 | quality;
        const HRESULT hr = converter.conv->ConverterFrameConvert(Bstr(u"g"), src.Get(), nullptr, &out, &word, nullptr);
        const std::string result = hr != S_OK ? "answered " + std::to_string(hr) : Check(c.into, tp, Picture(out), c.h);
        if (result.empty()) continue;
        ++failures;
        ADD_FAILURE() << Describe(c, order, quality) << ": " << result;
      }
  EXPECT_EQ(failures, 0);
}

// Chroma of its own for each field: Cb and Cr of display rows 0, 2, 4 ...
// and of the others, so a chroma row left unwritten, neutral, or from the
// other field is far from what it holds.
constexpr uint8_t kFieldCb[2] = {80, 176}, kFieldCr[2] = {170, 90};

// The Cb (c = 0) or Cr (c = 1) sample of pair x / 2 in a display row
// (packed layouts) or a chroma row (4:2:0) of a YUV picture.
uint8_t* ChromaAt(const Layout& l, const K_VID_PROPS& p, uint8_t* pic, int32_t row, int32_t pair, int32_t c) {
  const int32_t h = std::abs(p.nHeight), w = p.nWidth, chromaRows = (h + 1) / 2;
  uint8_t* luma = pic + static_cast<ptrdiff_t>(row) * std::abs(p.nRowBytes);
  if (l.fcc == eZTCC_UYVY) return luma + 4 * pair + 2 * c;
  if (l.fcc == eZTCC_YUY2) return luma + 4 * pair + 1 + 2 * c;
  uint8_t* planes = pic + static_cast<ptrdiff_t>(w) * h;
  if (l.fcc == eZTCC_NV12) return planes + static_cast<ptrdiff_t>(row) * w + 2 * pair + c;
  // I420 holds Cb then Cr, YV12 Cr then Cb, each (w / 2) x chromaRows.
  const int32_t plane = l.fcc == eZTCC_I420 ? c : 1 - c;
  return planes + static_cast<ptrdiff_t>(plane) * (w / 2) * chromaRows + static_cast<ptrdiff_t>(row) * (w / 2) + pair;
}

// Each display row its field's chroma (v210 in 10 bits); a 4:2:0 chroma
// row c belongs to the field of parity c % 2, as it does in every field
// this module converts.
void PaintFieldChroma(const Layout& l, const K_VID_PROPS& p, uint8_t* pic) {
  const int32_t h = std::abs(p.nHeight), w = p.nWidth;
  const int32_t rows = Is420(l) ? (h + 1) / 2 : h;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t x = 0; x < w / 2; ++x)
      for (int32_t c = 0; c < 2; ++c) {
        const uint8_t value = c ? kFieldCr[r & 1] : kFieldCb[r & 1];
        if (l.fcc == eZTCC_v210)
          SetV210(RowOf(l, p, pic, r), V210Sample(2 * x + c, false), value * 4u);
        else
          *ChromaAt(l, p, pic, r, x, c) = value;
      }
}

// "" when every chroma row of a YUV target holds its field's chroma.
std::string CheckFieldChroma(const Layout& l, const K_VID_PROPS& p, uint8_t* pic) {
  const int32_t h = std::abs(p.nHeight), w = p.nWidth;
  const int32_t rows = Is420(l) ? (h + 1) / 2 : h;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t x = 0; x < w / 2; ++x)
      for (int32_t c = 0; c < 2; ++c) {
        const double want = c ? kFieldCr[r & 1] : kFieldCb[r & 1];
        const double got = l.fcc == eZTCC_v210 ? ((V210Word(RowOf(l, p, pic, r), V210Sample(2 * x + c, false)) >>
                                                   (10 * (V210Sample(2 * x + c, false) % 3))) &
                                                  0x3FFu) /
                                                     4.0
                                               : *ChromaAt(l, p, pic, r, x, c);
        if (std::fabs(got - want) > 4)
          return std::string(Is420(l) ? "chroma row " : "display row ") + std::to_string(r) + " pair " +
                 std::to_string(x) + (c ? " Cr " : " Cb ") + std::to_string(static_cast<int>(got)) + ", not " +
                 std::to_string(static_cast<int>(want));
      }
  return "";
}

// Standard-definition pictures a host asks for at 29.97 frames a second:
// 720 x 487 or 485 rows are of the NTSC family for the module (it names
// such a request so), whose pictures of unlike heights are aligned on
// their bottom rows. An interlaced picture of odd height is not cut or
// moved by an odd count of rows, which would put every row into the other
// field: it is scaled field by field like any other, and every target row,
// luma and chroma, holds its own field's rows. Both field orders, the
// queued form at the automatic quality, 4 and 8 (the lanes, a field each)
// and 12 (field-aware).
TEST(InterlacedFieldRows, QueuedFormWritesEveryRowOfAnOddHeightNtscPicture) {
  struct NtscCase {
    Layout from;
    int32_t h;
    bool sourceNtsc;
    Layout into;
    int32_t th;
  };
  const NtscCase cases[] = {
      {kYuy2, 486, false, kNv12, 487}, {kYuy2, 485, false, kNv12, 487}, {kYuy2, 486, true, kNv12, 487},
      {kUyvy, 486, true, kI420, 487},  {kUyvy, 486, false, kYv12, 485}, {kNv12, 486, true, kNv12, 487},
      {kI420, 485, false, kUyvy, 487}, {kYuy2, 486, true, kUyvy, 487},  {kYuy2, 486, false, kV210, 487},
      {kV210, 486, true, kNv12, 485},  {kNv12, 487, true, kYuy2, 486},  {kUyvy, 487, true, kI420, 486},
      {kYv12, 487, true, kV210, 487},
  };
  int32_t failures = 0;
  for (const NtscCase& c : cases)
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
      for (int32_t quality : {0, 4, 8, 12}) {
        // A frame of the NTSC format takes the format's field order, the second first.
        if (c.sourceNtsc && order == eKI_Field1First) continue;
        K_VID_PROPS sp = Record(c.from, 720, c.h, order), tp = Record(c.into, 720, c.th, order);
        sp.dblRate = tp.dblRate = 30000.0 / 1001.0;
        if (c.sourceNtsc) sp.eVideoFormat = eKVF_NTSC;
        tp.eVideoFormat = eKVF_NTSC;
        ComPtr<IZTFrame> src = VideoFrame(sp, Time(0, 333667, eKFF_Break), 0);
        Paint(c.from, sp, Picture(src.Get()));
        PaintFieldChroma(c.from, sp, Picture(src.Get()));
        Converter converter;
        const K_AV_PROPS target = Target(tp);
        const std::u16string props =
            u"scaling_quality=" + std::u16string(1, u'0' + quality / 10) + std::u16string(1, u'0' + quality % 10);
        Converter::Result r = converter.Convert(u"n", src.Get(), &target, props.c_str());
        std::string result;
        if (r.hr != S_OK || !r.out) {
          result = "no output, " + std::to_string(r.hr);
        } else {
          const K_VID_PROPS op = FrameProps(r.out.Get()).vidProps;
          uint8_t* pic = Picture(r.out.Get());
          result = std::abs(op.nHeight) != c.th ? "a picture of " + std::to_string(op.nHeight) + " rows"
                                                : Check(c.into, op, pic, c.h);
          if (result.empty()) result = CheckFieldChroma(c.into, op, pic);
        }
        if (result.empty()) continue;
        ++failures;
        ADD_FAILURE() << c.from.name << (c.sourceNtsc ? " NTSC" : "") << " 720 x " << c.h << " -> " << c.into.name
                      << " NTSC 720 x " << c.th << (order == eKI_Field1First ? " field 1 first" : " field 2 first")
                      << " at quality " << quality << ": " << result;
      }
  EXPECT_EQ(failures, 0);
}

// Pictures of one colour per field: Y, Cb, Cr of the field of display rows
// 0, 2, 4 ... and of the other. A 4:2:0 chroma row c belongs to the field
// of parity c % 2, so every chroma row of every plane can be told from the
// other field's, from neutral grey and from a blend of the two.
struct FieldColours {
  int32_t y[2], cb[2], cr[2];
};

constexpr FieldColours kOneColour{{110, 110}, {100, 100}, {150, 150}};
constexpr FieldColours kTwoColours{{110, 140}, {100, 156}, {150, 106}};

std::array<int32_t, 3> RgbOf(const FieldColours& c, int32_t p) {
  const double y = 1.164 * (c.y[p] - 16), u = c.cb[p] - 128, v = c.cr[p] - 128;
  auto clamp = [](double x) { return static_cast<int32_t>(std::lround(x < 0 ? 0 : x > 255 ? 255 : x)); };
  return {clamp(y + 1.596 * v), clamp(y - 0.392 * u - 0.813 * v), clamp(y + 2.017 * u)};
}

void PaintFields(const Layout& l, const K_VID_PROPS& p, uint8_t* pic, const FieldColours& c) {
  const int32_t h = std::abs(p.nHeight), w = p.nWidth;
  for (int32_t r = 0; r < h; ++r) {
    const int32_t f = r & 1;
    uint8_t* row = RowOf(l, p, pic, r);
    for (int32_t x = 0; x < w; ++x) {
      if (IsRgb(l)) {
        const std::array<int32_t, 3> rgb = RgbOf(c, f);
        row[4 * x] = static_cast<uint8_t>(rgb[2]);
        row[4 * x + 1] = static_cast<uint8_t>(rgb[1]);
        row[4 * x + 2] = static_cast<uint8_t>(rgb[0]);
        row[4 * x + 3] = 255;
      } else if (l.fcc == eZTCC_v210) {
        SetV210(row, V210Sample(x, true), c.y[f] * 4u);
        SetV210(row, V210Sample(x, false), (x & 1 ? c.cr[f] : c.cb[f]) * 4u);
      } else if (Is420(l)) {
        row[x] = static_cast<uint8_t>(c.y[f]);
      } else {
        const int32_t luma = l.fcc == eZTCC_YUY2 ? 0 : 1;
        row[2 * x + luma] = static_cast<uint8_t>(c.y[f]);
        row[2 * x + 1 - luma] = static_cast<uint8_t>(x & 1 ? c.cr[f] : c.cb[f]);
      }
    }
  }
  if (!Is420(l)) return;
  for (int32_t r = 0; r < (h + 1) / 2; ++r)
    for (int32_t x = 0; x < w / 2; ++x)
      for (int32_t k = 0; k < 2; ++k)
        *ChromaAt(l, p, pic, r, x, k) = static_cast<uint8_t>(k ? c.cr[r & 1] : c.cb[r & 1]);
}

// "" when every sample of every plane holds its field's colour.
std::string CheckFields(const Layout& l, const K_VID_PROPS& p, uint8_t* pic, const FieldColours& c) {
  const int32_t h = std::abs(p.nHeight), w = p.nWidth;
  constexpr int32_t kTolerance = 8;
  auto off = [&](const char* what, int32_t r, int32_t x, int32_t got, int32_t want) {
    return std::abs(got - want) > kTolerance
               ? std::string(what) + " row " + std::to_string(r) + " x " + std::to_string(x) + ": " +
                     std::to_string(got) + ", not " + std::to_string(want)
               : std::string();
  };
  for (int32_t r = 0; r < h; ++r) {
    const int32_t f = r & 1;
    const uint8_t* row = RowOf(l, p, pic, r);
    for (int32_t x = 0; x < w; ++x) {
      std::string e;
      if (IsRgb(l)) {
        const std::array<int32_t, 3> rgb = RgbOf(c, f);
        for (int32_t k = 0; k < 3 && e.empty(); ++k) e = off("RGB", r, x, row[4 * x + 2 - k], rgb[k]);
      } else if (l.fcc == eZTCC_v210) {
        auto at = [&](int32_t s) { return static_cast<int32_t>(((V210Word(row, s) >> (10 * (s % 3))) & 0x3FFu) / 4); };
        e = off("luma", r, x, at(V210Sample(x, true)), c.y[f]);
        if (e.empty()) e = off("chroma", r, x, at(V210Sample(x, false)), x & 1 ? c.cr[f] : c.cb[f]);
      } else if (Is420(l)) {
        e = off("luma", r, x, row[x], c.y[f]);
      } else {
        const int32_t luma = l.fcc == eZTCC_YUY2 ? 0 : 1;
        e = off("luma", r, x, row[2 * x + luma], c.y[f]);
        if (e.empty()) e = off("chroma", r, x, row[2 * x + 1 - luma], x & 1 ? c.cr[f] : c.cb[f]);
      }
      if (!e.empty()) return e;
    }
  }
  if (!Is420(l)) return "";
  for (int32_t r = 0; r < (h + 1) / 2; ++r)
    for (int32_t x = 0; x < w / 2; ++x)
      for (int32_t k = 0; k < 2; ++k) {
        const std::string e = off(k ? "Cr" : "Cb", r, x, *ChromaAt(l, p, pic, r, x, k), k ? c.cr[r & 1] : c.cb[r & 1]);
        if (!e.empty()) return e;
      }
  return "";
}

std::u16string QualityProps(int32_t quality) {
  return u"scaling_quality=" + std::u16string(1, u'0' + quality / 10) + std::u16string(1, u'0' + quality % 10);
}

// The queued form at a quality (0: the automatic one), or the given-frame
// form by factor at quality 1 ("given"): "" when the target holds each
// field's colour in every sample of every plane.
std::string ConvertFieldColours(const Layout& from, const K_VID_PROPS& sp, const Layout& into, const K_VID_PROPS& tp,
                                int32_t quality, bool given, const FieldColours& colours) {
  ComPtr<IZTFrame> src = VideoFrame(sp, Time(0, 400000, eKFF_Break), 0);
  PaintFields(from, sp, Picture(src.Get()), colours);
  Converter converter;
  if (given) {
    ComPtr<IZTFrame> dst = VideoFrame(tp, Time(0, 0), 0);
    IZTFrame* out = dst.Get();
    int32_t word = 0x00020000 | quality;
    const HRESULT hr = converter.conv->ConverterFrameConvert(Bstr(u"g"), src.Get(), nullptr, &out, &word, nullptr);
    return hr != S_OK ? "answered " + std::to_string(hr) : CheckFields(into, tp, Picture(out), colours);
  }
  const K_AV_PROPS target = Target(tp);
  Converter::Result r = converter.Convert(u"c", src.Get(), &target, QualityProps(quality).c_str());
  if (r.hr != S_OK || !r.out) return "no output, " + std::to_string(r.hr);
  return CheckFields(into, FrameProps(r.out.Get()).vidProps, Picture(r.out.Get()), colours);
}

// Interlaced 4:2:0 targets of an odd chroma row count (486 rows: 243 chroma
// rows, as an NTSC picture; 242, 10 and 6 likewise), from every source, at
// the automatic and the field-aware qualities and by factor: the field of
// chroma rows 0, 2, 4 ... holds the extra row, which takes that field's
// colour (it was left neutral), and the other field's rows need one chroma
// row more than it holds, which repeats its own last one.
TEST(InterlacedFieldRows, OddChromaRowCountsKeepEachFieldsColourInEveryChromaRow) {
  const Layout sources[] = {kUyvy, kYuy2, kRgbUp, kI420, kYv12, kNv12, kV210};
  struct Route {
    int32_t quality;
    bool given;
  };
  int32_t failures = 0;
  for (const FieldColours* colours : {&kOneColour, &kTwoColours})
    for (const Layout& from : sources)
      for (const Layout& into : {kNv12, kI420, kYv12})
        for (int32_t th : {486, 242, 10, 6})
          for (int32_t h : {th, 576})
            for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
              for (const Route route : {Route{0, false}, Route{12, false}, Route{16, false}, Route{1, true}}) {
                const K_VID_PROPS sp = Record(from, 64, h, order), tp = Record(into, 64, th, order);
                const std::string result =
                    ConvertFieldColours(from, sp, into, tp, route.quality, route.given, *colours);
                if (result.empty()) continue;
                ++failures;
                ADD_FAILURE() << (colours == &kOneColour ? "one colour: " : "a colour a field: ") << from.name
                              << " 64 x " << h << " -> " << into.name << " 64 x " << th
                              << (order == eKI_Field1First ? " field 1 first" : " field 2 first")
                              << (route.given ? " given frame at " : " at quality ") << route.quality << ": " << result;
              }
  EXPECT_EQ(failures, 0);
}

// I420 and YV12 on the placed path (the field-aware qualities) into and
// out of packed YUV and RGB of the same size and field order, and of
// another size: each field keeps its chroma (rows 2, 3, 6, 7 ... took the
// other field's, and a 4:2:0 target the mean of both).
TEST(InterlacedFieldRows, PlacedI420AndYv12KeepEachFieldsChroma) {
  struct Case {
    Layout from;
    int32_t w, h;
    Layout into;
    int32_t tw, th;
  };
  const Case cases[] = {
      {kYv12, 720, 576, kUyvy, 720, 576},    {kI420, 720, 576, kYuy2, 720, 576},  {kI420, 720, 576, kRgbUp, 720, 576},
      {kYv12, 720, 576, kRgbDown, 720, 576}, {kRgbUp, 720, 576, kI420, 720, 576}, {kRgbDown, 720, 576, kYv12, 720, 576},
      {kUyvy, 720, 576, kI420, 720, 576},    {kYuy2, 720, 576, kYv12, 720, 576},  {kI420, 64, 487, kYuy2, 64, 487},
      {kYuy2, 64, 487, kI420, 64, 487},      {kI420, 64, 576, kRgbUp, 64, 486},   {kRgbDown, 64, 576, kI420, 64, 486},
      {kYuy2, 64, 576, kYv12, 64, 486},      {kYv12, 64, 576, kYuy2, 64, 486},    {kI420, 64, 8, kRgbUp, 64, 8},
  };
  int32_t failures = 0;
  for (const Case& c : cases)
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
      for (int32_t quality : {12, 16}) {
        const K_VID_PROPS sp = Record(c.from, c.w, c.h, order), tp = Record(c.into, c.tw, c.th, order);
        const std::string result = ConvertFieldColours(c.from, sp, c.into, tp, quality, false, kTwoColours);
        if (result.empty()) continue;
        ++failures;
        ADD_FAILURE() << c.from.name << " " << c.w << " x " << c.h << " -> " << c.into.name << " " << c.tw << " x "
                      << c.th << (order == eKI_Field1First ? " field 1 first" : " field 2 first") << " at quality "
                      << quality << ": " << result;
      }
  EXPECT_EQ(failures, 0);
}

// The same between bars: a picture placed unscaled in a taller interlaced
// target, or cut from a taller source, two rows into a group of four rows
// (whose chroma rows it shares with the bar rows above it) or four. Every
// picture row keeps its field's colour, and every chroma row of an I420
// target that serves a picture row holds that row's field's chroma.
TEST(InterlacedFieldRows, PlacedI420AndYv12BetweenBarsKeepEachFieldsChroma) {
  struct Case {
    Layout from;
    int32_t h;
    Layout into;
    int32_t th;
  };
  const Case cases[] = {
      {kUyvy, 8, kI420, 12}, {kRgbUp, 8, kI420, 12}, {kYuy2, 8, kI420, 16}, {kRgbDown, 12, kI420, 20},
      {kI420, 12, kUyvy, 8}, {kI420, 12, kRgbUp, 8}, {kI420, 16, kYuy2, 8}, {kI420, 20, kRgbDown, 12},
  };
  int32_t failures = 0;
  for (const Case& c : cases)
    for (int32_t quality : {12, 16}) {
      K_VID_PROPS sp = Record(c.from, 64, c.h, eKI_Field1First), tp = Record(c.into, 64, c.th, eKI_Field1First);
      sp.eScaleType = tp.eScaleType = eKST_NoScale;
      std::vector<uint8_t> source(static_cast<size_t>(VideoImageBytes(&sp)));
      PaintFields(c.from, sp, source.data(), kTwoColours);
      std::vector<uint8_t> out(static_cast<size_t>(VideoImageBytes(&tp)), 0x55);
      ConversionWorkspace ws;
      const HRESULT hr = ws.ConvertPictureGuarded(source.data(), out.data(), nullptr, nullptr, &sp, &tp, quality, -1);
      // Centred: the target's rows [top, top + rows) are the source's from skip.
      const int32_t rows = std::min(c.h, c.th), top = (c.th - rows) / 2, skip = (c.h - rows) / 2;
      const auto fieldOf = [&](int32_t r) { return (r - top + skip) & 1; };
      std::string result = hr != S_OK ? "answered " + std::to_string(hr) : "";
      for (int32_t r = top; r < top + rows && result.empty(); ++r) {
        const int32_t f = fieldOf(r);
        const FieldColours own{{kTwoColours.y[f], kTwoColours.y[f]},
                               {kTwoColours.cb[f], kTwoColours.cb[f]},
                               {kTwoColours.cr[f], kTwoColours.cr[f]}};
        K_VID_PROPS row = tp;
        row.nHeight = IsRgb(c.into) ? -1 : 1;
        if (!Is420(c.into)) {
          row.nRowBytes = tp.nRowBytes;
          result = CheckFields(c.into, row, RowOf(c.into, tp, out.data(), r), own);
        } else {
          for (int32_t x = 0; x < 64 && result.empty(); ++x)
            if (std::abs(out[static_cast<size_t>(r) * 64 + x] - own.y[0]) > 8)
              result = "luma row " + std::to_string(r) + " x " + std::to_string(x);
        }
        if (!result.empty()) result = "row " + std::to_string(r) + ": " + result;
      }
      for (int32_t k = 0; Is420(c.into) && k < (c.th + 1) / 2 && result.empty(); ++k) {
        // Chroma row k serves rows 4 (k / 2) + k % 2 and two below.
        const int32_t r = 4 * (k / 2) + k % 2;
        const int32_t served = r >= top && r < top + rows ? r : r + 2 >= top && r + 2 < top + rows ? r + 2 : -1;
        if (served < 0) continue;
        for (int32_t x = 0; x < 32 && result.empty(); ++x)
          for (int32_t cc = 0; cc < 2 && result.empty(); ++cc) {
            const int32_t got = *ChromaAt(c.into, tp, out.data(), k, x, cc);
            const int32_t want = cc ? kTwoColours.cr[fieldOf(served)] : kTwoColours.cb[fieldOf(served)];
            if (std::abs(got - want) > 8)
              result = "chroma row " + std::to_string(k) + (cc ? " Cr " : " Cb ") + std::to_string(got) + ", not " +
                       std::to_string(want);
          }
      }
      if (result.empty()) continue;
      ++failures;
      ADD_FAILURE() << c.from.name << " 64 x " << c.h << " -> " << c.into.name << " 64 x " << c.th << " at quality "
                    << quality << ": " << result;
    }
  EXPECT_EQ(failures, 0);
}

// The placed path's field targets: the first-field target is made of the
// field first in time alone, the second-field target of the other, in
// every row of every plane (a second-field I420 target from YUY2 held the
// first field's chroma).
TEST(InterlacedFieldRows, PlacedFieldTargetsOfI420AndYv12HoldTheirOwnFieldsChroma) {
  struct Case {
    Layout from;
    Layout into;
    int32_t h, th;
  };
  const Case cases[] = {
      {kYuy2, kI420, 487, 487},    {kYuy2, kYv12, 576, 486}, {kUyvy, kI420, 6, 6},      {kI420, kRgbUp, 487, 487},
      {kYv12, kRgbDown, 576, 576}, {kI420, kYuy2, 576, 486}, {kRgbUp, kI420, 487, 487},
  };
  int32_t failures = 0;
  for (const Case& c : cases)
    for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
      for (int32_t quality : {12, 16}) {
        const K_VID_PROPS sp = Record(c.from, 96, c.h, order), tp = Record(c.into, 96, c.th, order);
        std::vector<uint8_t> source(static_cast<size_t>(VideoImageBytes(&sp)));
        PaintFields(c.from, sp, source.data(), kTwoColours);
        std::vector<uint8_t> first(static_cast<size_t>(VideoImageBytes(&tp)), 0x55), second(first);
        ConversionWorkspace ws;
        const HRESULT hr =
            ws.ConvertPictureGuarded(source.data(), nullptr, first.data(), second.data(), &sp, &tp, quality, -1);
        const int32_t firstInTime = order == eKI_Field1First ? 0 : 1;
        for (int32_t k = 0; k < 2; ++k) {
          const int32_t f = k == 0 ? firstInTime : 1 - firstInTime;
          const FieldColours own{{kTwoColours.y[f], kTwoColours.y[f]},
                                 {kTwoColours.cb[f], kTwoColours.cb[f]},
                                 {kTwoColours.cr[f], kTwoColours.cr[f]}};
          const std::string result =
              hr != S_OK ? "answered " + std::to_string(hr) : CheckFields(c.into, tp, (k ? second : first).data(), own);
          if (result.empty()) continue;
          ++failures;
          ADD_FAILURE() << c.from.name << " 96 x " << c.h << " -> " << c.into.name << " 96 x " << c.th
                        << (order == eKI_Field1First ? " field 1 first" : " field 2 first") << " at quality " << quality
                        << (k ? ", second-field target: " : ", first-field target: ") << result;
        }
      }
  EXPECT_EQ(failures, 0);
}

}  // namespace
