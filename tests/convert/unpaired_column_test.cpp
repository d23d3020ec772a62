// A YUV picture converted into an RGB target of odd width: the target's last
// column has no pixel pair of its own and is cleared (0 bytes) on every
// route, so the same conversion gives the same bytes whatever the scratch
// memory and the target held before.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "convert/conversion_workspace.h"
#include "core/media/video_format.h"
#include "picture_support.h"
#include "support/workspace_fill.h"

namespace {

using namespace convert_test;

// One route into the conversion: whole target or the two field targets.
using Route = std::function<HRESULT(ConversionWorkspace&, const uint8_t*, uint8_t*, uint8_t*, const K_VID_PROPS&,
                                    const K_VID_PROPS&, int32_t)>;

struct NamedRoute {
  const char* name;
  bool fields;  // writes the two field targets, else the whole target
  Route run;
};

const NamedRoute kRoutes[] = {
    {"entry", false,
     [](ConversionWorkspace& w, const uint8_t* s, uint8_t* t, uint8_t*, const K_VID_PROPS& sp, const K_VID_PROPS& tp,
        int32_t q) { return w.ConvertPictureGuarded(s, t, nullptr, nullptr, &sp, &tp, q, -1); }},
    {"entry fields", true,
     [](ConversionWorkspace& w, const uint8_t* s, uint8_t* a, uint8_t* b, const K_VID_PROPS& sp, const K_VID_PROPS& tp,
        int32_t q) { return w.ConvertPictureGuarded(s, nullptr, a, b, &sp, &tp, q, -1); }},
    {"by factor", false,
     [](ConversionWorkspace& w, const uint8_t* s, uint8_t* t, uint8_t*, const K_VID_PROPS& sp, const K_VID_PROPS& tp,
        int32_t q) { return w.ConvertByFactor(s, t, nullptr, nullptr, &sp, &tp, q); }},
    {"by factor fields", true,
     [](ConversionWorkspace& w, const uint8_t* s, uint8_t* a, uint8_t* b, const K_VID_PROPS& sp, const K_VID_PROPS& tp,
        int32_t q) { return w.ConvertByFactor(s, nullptr, a, b, &sp, &tp, q); }},
    {"placed", false,
     [](ConversionWorkspace& w, const uint8_t* s, uint8_t* t, uint8_t*, const K_VID_PROPS& sp, const K_VID_PROPS& tp,
        int32_t q) { return w.ConvertPictureEx(s, t, nullptr, nullptr, &sp, &tp, q); }},
    {"placed fields", true,
     [](ConversionWorkspace& w, const uint8_t* s, uint8_t* a, uint8_t* b, const K_VID_PROPS& sp, const K_VID_PROPS& tp,
        int32_t q) { return w.ConvertPictureEx(s, nullptr, a, b, &sp, &tp, q); }},
};

std::vector<uint8_t> Source(const K_VID_PROPS& s) {
  std::vector<uint8_t> bytes(static_cast<size_t>(VideoImageBytes(&s)));
  if (IsPlanarFourCC(s.fccType)) {
    std::mt19937 rng(11);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(16 + rng() % 220);
  } else {
    FillRandom(s, bytes.data(), 11);
  }
  return bytes;
}

struct Outcome {
  HRESULT hr;
  std::vector<uint8_t> pictures[2];
};

// The route run on a fresh workspace, then again after its scratch and the
// targets are set to fill.
Outcome RunWithFill(const NamedRoute& route, const std::vector<uint8_t>& source, const K_VID_PROPS& s,
                    const K_VID_PROPS& t, int32_t quality, uint8_t fill) {
  ConversionWorkspace w;
  const size_t bytes = static_cast<size_t>(VideoImageBytes(&t));
  Outcome o;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::vector<uint8_t>& p : o.pictures) p.assign(bytes, fill);
    if (pass == 1) FillWorkspaceScratch(w, fill);
    o.hr = route.run(w, source.data(), o.pictures[0].data(), o.pictures[1].data(), s, t, quality);
  }
  if (!route.fields) o.pictures[1].clear();
  return o;
}

struct Case {
  eZTCC source;
  int32_t sw, sh;
  eKInterlace si;
  int32_t tw, th;  // th above 0: a bottom-up target
  eKInterlace ti;
};

// Every pixel of every written target is the same under both fills, and
// the last column is 0 bytes.
void CheckCase(const Case& k, eZTCC targetFcc, const NamedRoute& route, int32_t quality) {
  SCOPED_TRACE(testing::Message() << route.name << " " << FccName(k.source) << " " << k.sw << " x " << k.sh << " ("
                                  << k.si << ") into " << FccName(targetFcc) << " " << k.tw << " x " << k.th << " ("
                                  << k.ti << ") at " << quality);
  const K_VID_PROPS s = Props(k.source, k.sw, k.sh, k.si), t = Props(targetFcc, k.tw, k.th, k.ti);
  const std::vector<uint8_t> source = Source(s);
  const Outcome a = RunWithFill(route, source, s, t, quality, 0x00),
                b = RunWithFill(route, source, s, t, quality, 0xFF);
  ASSERT_EQ(a.hr, b.hr);
  // A route that refuses the pair (the placed path has no NV12 or v210
  // layout) makes nothing to compare.
  if (FAILED(a.hr)) return;
  const int32_t bpp = RgbBytes(targetFcc), rows = std::abs(k.th), step = t.nRowBytes;
  for (int i = 0; i < 2; ++i) {
    if (a.pictures[i].empty()) continue;
    int32_t differing = 0, lit = 0;
    for (int32_t y = 0; y < rows; ++y) {
      const size_t row = static_cast<size_t>(y) * step;
      for (int32_t x = 0; x < k.tw * bpp; ++x) differing += a.pictures[i][row + x] != b.pictures[i][row + x];
      for (int32_t c = 0; c < bpp; ++c) lit += a.pictures[i][row + (k.tw - 1) * bpp + c] != 0;
    }
    EXPECT_EQ(differing, 0) << "picture " << i;
    EXPECT_EQ(lit, 0) << "picture " << i;
  }
}

const eZTCC kYuvSources[] = {eZTCC_YUY2, eZTCC_UYVY, eZTCC_HDYC, eZTCC_YVYU,
                             eZTCC_v210, eZTCC_NV12, eZTCC_I420, eZTCC_YV12};
const eZTCC kRgbTargets[] = {eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32};

TEST(UnpairedColumn, OddWidthRgbTargetsGiveTheSameBytesUnderAnyHeapFill) {
  // Sizes equal, scaled up or down, letterboxed, of one row and one column,
  // progressive and interlaced in either field order, both row orders.
  const struct {
    int32_t sw, sh;
    eKInterlace si;
    int32_t tw, th;
    eKInterlace ti;
  } sizes[] = {
      {3, 3, eKI_Progressive, 3, 3, eKI_Progressive},     {5, 4, eKI_Progressive, 5, -4, eKI_Progressive},
      {7, 3, eKI_Progressive, 9, 5, eKI_Progressive},     {2, 2, eKI_Progressive, 1, -1, eKI_Progressive},
      {64, 8, eKI_Progressive, 13, 9, eKI_Progressive},   {33, 16, eKI_Field1First, 33, -16, eKI_Field2First},
      {34, 20, eKI_Field2First, 35, 11, eKI_Field1First}, {36, 20, eKI_Progressive, 37, -12, eKI_Field1First},
      {35, 20, eKI_Field1First, 35, 20, eKI_Progressive},
  };
  for (eZTCC source : kYuvSources)
    for (eZTCC target : kRgbTargets)
      for (const auto& z : sizes)
        for (const NamedRoute& route : kRoutes)
          for (int32_t quality : {1, 4, 8, 12, 16})
            CheckCase({source, z.sw, z.sh, z.si, z.tw, z.th, z.ti}, target, route, quality);
}

// The conversions named when the column was found to differ between runs.
TEST(UnpairedColumn, ReportedConversionsClearTheLastColumn) {
  const struct {
    Case k;
    const char* route;
    int32_t quality;
  } cases[] = {
      {{eZTCC_NV12, 3, 3, eKI_Progressive, 3, 3, eKI_Progressive}, "by factor", 1},
      {{eZTCC_YV12, 575, 576, eKI_Progressive, 575, 576, eKI_Progressive}, "entry", 8},
      {{eZTCC_I420, 5, 4, eKI_Progressive, 5, 4, eKI_Progressive}, "entry", 4},
      {{eZTCC_v210, 121, 32, eKI_Progressive, 121, 32, eKI_Progressive}, "entry", 16},
  };
  for (const auto& c : cases)
    for (eZTCC target : kRgbTargets)
      for (const NamedRoute& route : kRoutes)
        if (std::string(route.name) == c.route) CheckCase(c.k, target, route, c.quality);
}

}  // namespace
