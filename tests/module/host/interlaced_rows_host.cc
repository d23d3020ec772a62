// Interlaced pictures of a few rows, odd heights and a single row included,
// as a host meets them: frames the factory makes, each display row painted
// in a grey of its own, converted by ZTConvert into another pixel format at
// the same size and field order, into the picture the module allocates.
// The oracle is the test's: display row r of the target holds the grey of
// display row r of the source (the BT.601 studio-range equations give what
// that grey is in each format), with neutral chroma; a row left unwritten
// (zero bytes), taken from the other field or put a row off shows as
// another row's grey or none. Run under AddressSanitizer in CI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"

namespace {

using host_test::Frame;

// A layout as a host writes its record: RGB32 with a positive height is
// stored bottom-up, with a negative one top-down.
struct Layout {
  eZTCC fcc;
  bool bottomUp;
  const char* name;
};

constexpr Layout kUyvy{eZTCC_UYVY, false, "UYVY"};
constexpr Layout kYuy2{eZTCC_YUY2, false, "YUY2"};
constexpr Layout kRgbUp{eZTCC_RGB32, true, "RGB32 bottom-up"};
constexpr Layout kRgbDown{eZTCC_RGB32, false, "RGB32 top-down"};
constexpr Layout kI420{eZTCC_I420, false, "I420"};
constexpr Layout kNv12{eZTCC_NV12, false, "NV12"};

bool IsRgb(const Layout& l) { return l.fcc == eZTCC_RGB32; }
bool Is420(const Layout& l) { return l.fcc == eZTCC_I420 || l.fcc == eZTCC_NV12; }

K_AV_PROPS Record(const Layout& l, int32_t w, int32_t h, eKInterlace interlace) {
  K_AV_PROPS p = host_test::Record(l.fcc, w, IsRgb(l) && !l.bottomUp ? -h : h, interlace);
  // Planar pictures have no row rule: their luma row is the width.
  if (Is420(l)) p.vidProps.nRowBytes = w;
  return p;
}

// The grey of display row r: neighbouring rows, and rows two apart (the
// other field's neighbours), differ by far more than a conversion rounds.
int32_t GreyOfRow(int32_t r) { return 30 + (r * 37) % 200; }

// BT.601 studio range of an RGB grey: Y, with Cb = Cr = 128.
double LumaOfGrey(double g) { return 16 + 219.0 * g / 255.0; }
int32_t LumaOfRow(int32_t r) { return static_cast<int32_t>(std::lround(LumaOfGrey(GreyOfRow(r)))); }

// Bytes of a picture of the layout, as the module lays it out.
size_t PictureBytes(const Layout& l, int32_t w, int32_t h) {
  if (Is420(l)) return static_cast<size_t>(w) * (h + (h + 1) / 2);
  return static_cast<size_t>(w) * h * (IsRgb(l) ? 4 : 2);
}

// Paints display row r of every layout with the grey of the row; chroma neutral.
void Paint(const Layout& l, int32_t w, int32_t h, uint8_t* pic) {
  if (Is420(l)) {
    for (int32_t r = 0; r < h; ++r) std::memset(pic + static_cast<ptrdiff_t>(r) * w, LumaOfRow(r), w);
    std::memset(pic + static_cast<ptrdiff_t>(w) * h, 128, static_cast<size_t>(w) * ((h + 1) / 2));
    return;
  }
  const int32_t step = w * (IsRgb(l) ? 4 : 2);
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* row = pic + static_cast<ptrdiff_t>(l.bottomUp ? h - 1 - r : r) * step;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = row + (IsRgb(l) ? 4 : 2) * x;
      if (IsRgb(l)) {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(GreyOfRow(r));
        p[3] = 255;
      } else {
        const uint8_t y = static_cast<uint8_t>(LumaOfRow(r));
        p[l.fcc == eZTCC_UYVY ? 1 : 0] = y;
        p[l.fcc == eZTCC_UYVY ? 0 : 1] = 128;
      }
    }
  }
}

// Which source row's grey a value is, for the message.
std::string RowOfValue(int32_t h, double value, bool luma) {
  for (int32_t r = 0; r < h; ++r) {
    const double of = luma ? LumaOfGrey(GreyOfRow(r)) : GreyOfRow(r);
    if (std::fabs(of - value) <= 3) return " (source row " + std::to_string(r) + "'s grey)";
  }
  return " (no source row's grey)";
}

// "" when display row r of every plane holds the grey of source row
// from(r) and neutral chroma, else what is wrong with the first row that
// is not; sourceRows for the message.
std::string CheckRows(const Layout& l, int32_t w, int32_t h, const uint8_t* pic, int32_t sourceRows,
                      int32_t (*from)(int32_t)) {
  constexpr double kTolerance = 3;
  auto wrong = [&](int32_t r, int32_t x, const char* what, double got) {
    const bool luma = !IsRgb(l) || std::strcmp(what, "grey") != 0;
    std::string s = "display row " + std::to_string(r) + " pixel " + std::to_string(x) + ": " + what + " " +
                    std::to_string(static_cast<int>(got));
    if (std::strcmp(what, "grey") == 0 || std::strcmp(what, "Y") == 0) s += RowOfValue(sourceRows, got, luma);
    return s;
  };
  for (int32_t r = 0; r < h; ++r) {
    const double grey = GreyOfRow(from(r)), luma = LumaOfGrey(grey);
    if (Is420(l)) {
      for (int32_t x = 0; x < w; ++x) {
        const double y = pic[static_cast<ptrdiff_t>(r) * w + x];
        if (std::fabs(y - luma) > kTolerance) return wrong(r, x, "Y", y);
      }
      continue;
    }
    const int32_t step = w * (IsRgb(l) ? 4 : 2);
    const uint8_t* row = pic + static_cast<ptrdiff_t>(l.bottomUp ? h - 1 - r : r) * step;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + (IsRgb(l) ? 4 : 2) * x;
      if (IsRgb(l)) {
        for (int32_t c = 0; c < 3; ++c)
          if (std::fabs(p[c] - grey) > kTolerance) return wrong(r, x, "grey", p[c]);
      } else {
        const double y = p[l.fcc == eZTCC_UYVY ? 1 : 0], c = p[l.fcc == eZTCC_UYVY ? 0 : 1];
        if (std::fabs(y - luma) > kTolerance) return wrong(r, x, "Y", y);
        if (std::fabs(c - 128) > kTolerance) return wrong(r, x, "chroma", c);
      }
    }
  }
  if (Is420(l)) {
    const uint8_t* chroma = pic + static_cast<ptrdiff_t>(w) * h;
    for (int32_t i = 0; i < w * ((h + 1) / 2); ++i)
      if (std::fabs(chroma[i] - 128) > kTolerance)
        return "chroma row " + std::to_string(i / w) + " byte " + std::to_string(i % w) + ": " +
               std::to_string(chroma[i]);
  }
  return "";
}

class InterlacedRowsHost : public host_test::FactoryHost {
 protected:
  // Converts a painted frame of the source layout into the target layout,
  // of th rows (h when 0); "" when every row of the target the module made
  // holds the source row the oracle names.
  std::string Convert(
      const Layout& from, eKInterlace fromOrder, const Layout& into, eKInterlace intoOrder, int32_t w, int32_t h,
      int32_t th = 0, int32_t (*oracle)(int32_t) = [](int32_t r) { return r; }) {
    if (th == 0) th = h;
    K_AV_PROPS sp = Record(from, w, h, fromOrder);
    // Of another height: scaled to the whole target, not placed between bars.
    if (th != h) sp.vidProps.eScaleType = eKST_IgnoreAR;
    IZTFrame* made = nullptr;
    if (m_factory->ZTFrameCreateFromMem(&sp, 0, 0, 0, &made, nullptr) != S_OK) return "no source frame";
    const Frame source(made);
    int32_t bytes = 0;
    int64_t address = 0;
    if (FAILED(source->ZTVideoGetBytes(&bytes, &address)) || !address) return "no source picture";
    if (static_cast<size_t>(bytes) != PictureBytes(from, w, h)) return "source of " + std::to_string(bytes) + " bytes";
    Paint(from, w, h, reinterpret_cast<uint8_t*>(address));

    K_AV_PROPS tp = Record(into, w, th, intoOrder);
    IZTFrame* converted = nullptr;
    const HRESULT hr = source->ZTConvert(&tp, &converted, 0, nullptr, nullptr);
    const Frame out(converted);
    if (hr != S_OK) {
      char text[16];
      std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
      return std::string("ZTConvert gives ") + text;
    }
    if (!out || FAILED(out->ZTVideoGetBytes(&bytes, &address)) || !address) return "no target picture";
    if (static_cast<size_t>(bytes) != PictureBytes(into, w, th)) return "target of " + std::to_string(bytes) + " bytes";
    return CheckRows(into, w, th, reinterpret_cast<const uint8_t*>(address), h, oracle);
  }
};

const char* OrderName(eKInterlace order) {
  switch (order) {
    case eKI_Field1First:
      return "field 1 first";
    case eKI_Field2First:
      return "field 2 first";
    default:
      return "progressive";
  }
}

// Every pair of the layouts, at odd heights, one row and an even height,
// both field orders, source and target of the same order: every target row
// holds its own source row, the last one (which the field of rows 0, 2, 4
// ... holds) included, and a one-row picture converts its row.
TEST_F(InterlacedRowsHost, EveryRowOfAnInterlacedPictureGoesToItsOwnRow) {
  const Layout sources[] = {kUyvy, kYuy2, kRgbUp, kRgbDown, kI420, kNv12};
  const Layout targets[] = {kUyvy, kRgbUp, kRgbDown, kI420};
  int32_t failures = 0;
  for (const Layout& from : sources)
    for (const Layout& into : targets)
      for (int32_t h : {1, 3, 7, 9, 8})
        for (eKInterlace order : {eKI_Field1First, eKI_Field2First}) {
          const std::string result = Convert(from, order, into, order, 64, h);
          if (result.empty()) continue;
          ++failures;
          ADD_FAILURE() << from.name << " -> " << into.name << " 64 x " << h << " " << OrderName(order) << ": "
                        << result;
        }
  EXPECT_EQ(failures, 0);
}

// A progressive picture into an interlaced one of odd height: the last
// row, which the by-factor shortcut's field-pair rectangle left out, is
// converted too.
TEST_F(InterlacedRowsHost, ProgressiveIntoInterlacedOfOddHeightWritesTheLastRow) {
  for (const Layout& from : {kRgbUp, kRgbDown})
    for (int32_t h : {301, 481, 1081})
      for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
        EXPECT_EQ(Convert(from, eKI_Progressive, kUyvy, order, 64, h), "")
            << from.name << " progressive -> UYVY 64 x " << h << " " << OrderName(order);
}

// A one-row interlaced picture, of either field order, into targets of one
// and three rows, interlaced of either order or progressive: its row is
// converted into every target row, in every layout (the field without a
// row reads the one that has it).
TEST_F(InterlacedRowsHost, OneRowInterlacedPictureConvertsItsRowIntoEveryTargetRow) {
  const Layout sources[] = {kUyvy, kYuy2, kRgbUp, kRgbDown, kI420, kNv12};
  const Layout targets[] = {kUyvy, kRgbUp, kI420};
  int32_t failures = 0;
  for (const Layout& from : sources)
    for (const Layout& into : targets)
      for (eKInterlace order : {eKI_Field1First, eKI_Field2First})
        for (eKInterlace intoOrder : {eKI_Field1First, eKI_Field2First, eKI_Progressive})
          for (int32_t th : {1, 3}) {
            const std::string result = Convert(from, order, into, intoOrder, 64, 1, th, [](int32_t) { return 0; });
            if (result.empty()) continue;
            ++failures;
            ADD_FAILURE() << from.name << " 64 x 1 " << OrderName(order) << " -> " << into.name << " 64 x " << th << " "
                          << OrderName(intoOrder) << ": " << result;
          }
  EXPECT_EQ(failures, 0);
}

}  // namespace
