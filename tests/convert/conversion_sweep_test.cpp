// Every ordered pair of the eleven frame formats through the conversion's
// entry at every small size: nothing is written outside the pictures, every
// failure is a real HRESULT (never a primitive's raw status), a pair with a
// road converts at every size its rule allows (and is refused at the
// others), a success leaves no target row unwritten, and on the placed path
// the rows of the RGB and 4:2:0 pairs hold the 2 x 2 block of the BT.601
// equations.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "convert/conversion_workspace.h"
#include "convert/frame_processor.h"
#include "core/media/video_format.h"
#include "picture_support.h"
#include "primitives/dispatch/processor_tier.h"
#include "support/tier_hold.h"

namespace {

using namespace convert_test;

const eZTCC kFormats[] = {eZTCC_RGB32, eZTCC_ARGB32, eZTCC_RGB24, eZTCC_UYVY, eZTCC_HDYC, eZTCC_YUY2,
                          eZTCC_v210,  eZTCC_YVYU,   eZTCC_NV12,  eZTCC_I420, eZTCC_YV12};

// By factor and the placed, field-aware path; the targets of other shapes
// also at the field-aware cubic quality, which scales field by field.
const int32_t kQualities[] = {4, 10};
const int32_t kShapeQualities[] = {4, 10, 16};

bool Is420(eZTCC f) { return f == eZTCC_I420 || f == eZTCC_YV12 || f == eZTCC_NV12; }

// A picture record of the sweep: the RGB row order by the sign of the
// height, the rows tight or with 32 bytes of padding (v210 a whole
// 128-byte block).
K_VID_PROPS SweepProps(eZTCC fcc, int32_t width, int32_t height, bool bottomUp, bool padded) {
  const int32_t tight = RowBytesOfFourCC(fcc, width);
  const int32_t pad = padded ? (fcc == eZTCC_v210 ? 128 : 32) : 0;
  K_VID_PROPS p = Props(fcc, width, IsRgbFourCC(fcc) && !bottomUp ? -height : height, eKI_Progressive, tight + pad);
  p.dblRate = 25.0;
  p.nAspectX = width;
  p.nAspectY = height;
  return p;
}

size_t BufferBytes(const K_VID_PROPS& p) { return static_cast<size_t>(VideoImageBytes(&p)); }

// The size rule of every pair: a picture of a YUV format holds whole pixel
// pairs (completing its record makes the width even), and between a YUV
// and an RGB picture both rectangles keep whole pairs (their x edges are
// made even), so a pair with a YUV side refuses a picture one pixel wide
// on either side; RGB into RGB takes any width. Every height converts, one
// row of an interlaced picture (a field without rows) and of 4:2:0 (no
// chroma row) included.
bool SizesConvert(const K_VID_PROPS& s, const K_VID_PROPS& t) {
  return (IsRgbFourCC(s.fccType) && IsRgbFourCC(t.fccType)) || (s.nWidth >= 2 && t.nWidth >= 2);
}

// Random content valid for the format over the whole buffer.
void FillSource(const K_VID_PROPS& p, uint8_t* data, size_t bytes, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 1;
  auto rng = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  if (p.fccType == eZTCC_v210) {
    std::memset(data, 0, bytes);
    FillRandom(p, data, seed);
    return;
  }
  const bool rgb = IsRgbFourCC(p.fccType);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(rgb ? rng() : 16 + rng() % 220);
}

// Offsets and steps of the planes of a 4:2:0 picture: Y, U, V (NV12: U
// and V interleaved, V one byte after U), each chroma plane of (h + 1) / 2
// rows.
struct Planes420 {
  ptrdiff_t y, u, v, step, chromaStep, chromaElement;
};

Planes420 PlanesOf(const K_VID_PROPS& p) {
  const ptrdiff_t r = std::abs(p.nRowBytes), h = std::abs(p.nHeight);
  if (p.fccType == eZTCC_NV12) return {0, r * h, r * h + 1, r, r, 2};
  const ptrdiff_t chroma = (r / 2) * ((h + 1) / 2);
  if (p.fccType == eZTCC_YV12) return {0, r * h + chroma, r * h, r, r / 2, 1};
  return {0, r * h, r * h + chroma, r, r / 2, 1};
}

// Bytes of display row r of a picture's first plane (a 4:2:0 picture's luma).
ptrdiff_t RowOffset(const K_VID_PROPS& p, int32_t r) {
  if (Is420(p.fccType)) return static_cast<ptrdiff_t>(r) * std::abs(p.nRowBytes);
  return DisplayRowOffset(p, r);
}

// The stored bytes of a row that every conversion writes: whole pixel
// pairs of a YUV layout (v210 its first pair), every pixel of RGB.
size_t WrittenRowBytes(const K_VID_PROPS& p) {
  const int32_t w = p.nWidth;
  if (p.fccType == eZTCC_v210) return w >= 2 ? 8 : 0;
  if (IsRgbFourCC(p.fccType)) return static_cast<size_t>(w) * RgbBytes(p.fccType);
  const int32_t pairs = w / 2;
  return Is420(p.fccType) ? static_cast<size_t>(2 * pairs) : static_cast<size_t>(4 * pairs);
}

struct Findings {
  std::map<std::string, int> counts;
  std::vector<std::string> first;
  int cases = 0;
  std::string pair;
  // Counted by kind and pair; the first case of each is kept.
  void Add(const std::string& kind, const std::string& where) {
    if (++counts[kind + " " + pair] == 1 && first.size() < 60) first.push_back(kind + ": " + where);
  }
};

bool IsRealHresult(HRESULT hr) {
  if (hr == S_OK || hr == S_FALSE) return true;
  // A primitive's status passed on unchanged: small negative (0xFFFFxxxx) or positive values.
  return hr < 0 && (static_cast<uint32_t>(hr) >> 16) != 0xFFFFu;
}

// Every row and the whole pairs of columns against the BT.601 equations:
// RGB into 4:2:0 gives each luma sample of its pixel and each chroma
// sample of the mean of its 2 x 2 block (of the odd last row's two pixels:
// it has a chroma row of its own); 4:2:0 into RGB gives each pixel of its
// luma and its block's chroma.
void CheckBlockFormula(const K_VID_PROPS& s, const uint8_t* src, const K_VID_PROPS& t, const uint8_t* dst, Findings& f,
                       const std::string& where) {
  const int32_t w = s.nWidth & ~1, rows = std::abs(s.nHeight);
  auto bad = [&](const char* what, int x, int y, double want, int got) {
    char text[160];
    std::snprintf(text, sizeof(text), "%s (%d, %d): want %.2f, got %d; %s", what, x, y, want, got, where.c_str());
    f.Add("block formula", text);
  };
  if (IsRgbFourCC(s.fccType)) {
    const Planes420 tp = PlanesOf(t);
    const int bpp = RgbBytes(s.fccType);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* px = src + RowOffset(s, y) + x * bpp;
        const double want = Bt601Yuv(px[2], px[1], px[0])[0];
        const int got = dst[tp.y + y * tp.step + x];
        if (std::fabs(got - want) > 1.0) return bad("Y", x, y, want, got);
      }
    for (int32_t by = 0; by < (rows + 1) / 2; ++by)
      for (int32_t bx = 0; bx < w / 2; ++bx) {
        double cb = 0, cr = 0;
        const int n = 2 * by + 1 < rows ? 4 : 2;
        for (int k = 0; k < n; ++k) {
          const uint8_t* px = src + RowOffset(s, 2 * by + k / 2) + (2 * bx + k % 2) * bpp;
          const auto yuv = Bt601Yuv(px[2], px[1], px[0]);
          cb += yuv[1] / n;
          cr += yuv[2] / n;
        }
        const ptrdiff_t at = by * tp.chromaStep + bx * tp.chromaElement;
        if (std::fabs(dst[tp.u + at] - cb) > 1.0) return bad("U", bx, by, cb, dst[tp.u + at]);
        if (std::fabs(dst[tp.v + at] - cr) > 1.0) return bad("V", bx, by, cr, dst[tp.v + at]);
      }
    return;
  }
  const Planes420 sp = PlanesOf(s);
  const int bpp = RgbBytes(t.fccType);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const ptrdiff_t at = (y / 2) * sp.chromaStep + (x / 2) * sp.chromaElement;
      const auto bgr = Bt601Bgr(src[sp.y + y * sp.step + x], src[sp.u + at], src[sp.v + at]);
      const uint8_t* px = dst + RowOffset(t, y) + x * bpp;
      static const char* const kNames[3] = {"B", "G", "R"};
      for (int c = 0; c < 3; ++c)
        if (std::fabs(px[c] - bgr[c]) > 1.0) return bad(kNames[c], x, y, bgr[c], px[c]);
    }
}

// The target of the source's size; a larger one of the other field order
// in which the source is placed unscaled (the field turn then runs on a
// view of the target's rows); a scaled one; one of the source's size and
// the other field order; a lower interlaced one.
enum class Shape { Same, PlacedTurn, Scaled, Turn, Smaller };

void SweepOne(ConversionWorkspace& ws, eZTCC sf, eZTCC tf, int32_t w, int32_t h, bool sUp, bool tUp, bool padded,
              int32_t quality, int32_t tier, Findings& f, Shape shape = Shape::Same) {
  K_VID_PROPS s = SweepProps(sf, w, h, sUp, padded), t = SweepProps(tf, w, h, tUp, padded);
  if (shape == Shape::PlacedTurn) {
    t = SweepProps(tf, w + 6, h + 2, tUp, padded);
    s.eInterlace = eKI_Field1First;
    t.eInterlace = eKI_Field2First;
    s.eScaleType = eKST_NoScale;
  } else if (shape == Shape::Turn) {
    s.eInterlace = eKI_Field1First;
    t.eInterlace = eKI_Field2First;
  } else if (shape == Shape::Smaller) {
    t = SweepProps(tf, w, h / 2 + 1, tUp, padded);
    s.eInterlace = eKI_Field1First;
    t.eInterlace = eKI_Field1First;
    s.eScaleType = eKST_IgnoreAR;
  } else if (shape == Shape::Scaled) {
    t = SweepProps(tf, w / 2 + 1, h + 1, tUp, padded);
    s.eScaleType = eKST_IgnoreAR;
  }
  const size_t sBytes = BufferBytes(s), tBytes = BufferBytes(t);
  GuardedBuffer source(sBytes), target(tBytes, 0xEE);
  FillSource(s, source.Data(), sBytes, static_cast<uint32_t>(w * 131 + h * 7 + sf));
  const std::vector<uint8_t> before = source.Bytes();
  ++f.cases;
  f.pair = std::string(FccName(sf)) + "->" + FccName(tf) + " q" + std::to_string(quality);
  const HRESULT hr = ws.ConvertPictureGuarded(source.Data(), target.Data(), nullptr, nullptr, &s, &t, quality, -1);
  char where[160];
  static const char* const kShapes[5] = {"", " placed", " scaled", " turn", " smaller"};
  std::snprintf(where, sizeof(where), "%s %s -> %s %s %d x %d%s%s q%d tier %d", FccName(sf), sUp ? "up" : "down",
                FccName(tf), tUp ? "up" : "down", w, h, padded ? " padded" : "", kShapes[static_cast<int>(shape)],
                quality, tier);
  if (!target.GuardsIntact()) f.Add("target guard", where);
  if (!source.GuardsIntact() || source.Bytes() != before) f.Add("source changed", where);
  if (!IsRealHresult(hr)) {
    char text[200];
    std::snprintf(text, sizeof(text), "0x%08X from %s", static_cast<uint32_t>(hr), where);
    f.Add("raw status", text);
    return;
  }
  // A pair that converts at this size is never refused, cleanly or not.
  const bool converts = HasConversionRoad(sf, tf) && SizesConvert(s, t);
  if (converts != (hr == S_OK)) {
    char text[200];
    std::snprintf(text, sizeof(text), "0x%08X from %s", static_cast<uint32_t>(hr), where);
    f.Add(converts ? "refused" : "converted against its size rule", text);
  }
  if (hr != S_OK) return;
  // No row of the target left as it was.
  const size_t rowBytes = WrittenRowBytes(t);
  for (int32_t r = 0; r < std::abs(t.nHeight) && rowBytes > 0; ++r) {
    const uint8_t* row = target.Data() + RowOffset(t, r);
    bool written = false;
    for (size_t i = 0; i < rowBytes && !written; ++i) written = row[i] != 0xEE;
    if (!written) {
      char text[200];
      std::snprintf(text, sizeof(text), "row %d of %s", r, where);
      f.Add("row unwritten", text);
      break;
    }
  }
  const bool blockPair = (IsRgbFourCC(sf) && (tf == eZTCC_I420 || tf == eZTCC_YV12)) ||
                         (IsRgbFourCC(tf) && (sf == eZTCC_I420 || sf == eZTCC_YV12));
  if (shape == Shape::Same && quality >= 10 && blockPair && w % 2 == 0)
    CheckBlockFormula(s, source.Data(), t, target.Data(), f, where);
}

struct Variant {
  bool sourceUp, targetUp, padded;
};

// Every row order an RGB side can take (the others are top-down), tight
// and padded rows.
std::vector<Variant> Variants(eZTCC sf, eZTCC tf) {
  std::vector<Variant> v;
  for (bool padded : {false, true})
    for (int order = 0; order < 4; ++order) {
      const bool sUp = order & 1, tUp = order & 2;
      if ((sUp && !IsRgbFourCC(sf)) || (tUp && !IsRgbFourCC(tf))) continue;
      v.push_back({sUp, tUp, padded});
    }
  return v;
}

// The widths around the vector steps take every variant and the targets
// of the other shapes; the others one variant each, in turn, so that every variant meets every width and
// height over the sweep.
void Sweep(int32_t tier, const std::vector<int32_t>& widths, const std::vector<int32_t>& edges, Findings& f) {
  TierHold hold(tier);
  ConversionWorkspace ws;
  int32_t turn = 0;
  for (eZTCC sf : kFormats)
    for (eZTCC tf : kFormats) {
      const std::vector<Variant> variants = Variants(sf, tf);
      for (int32_t w : widths)
        for (int32_t h = 1; h <= 9; ++h) {
          const bool edge = std::find(edges.begin(), edges.end(), w) != edges.end();
          for (int32_t quality : kQualities)
            for (size_t i = 0; i < variants.size(); ++i) {
              if (!edge && i != static_cast<size_t>(turn) % variants.size()) continue;
              const Variant& v = variants[i];
              SweepOne(ws, sf, tf, w, h, v.sourceUp, v.targetUp, v.padded, quality, tier, f);
            }
          if (edge) {
            const Variant& v = variants[static_cast<size_t>(turn) % variants.size()];
            for (int32_t quality : kShapeQualities)
              for (Shape shape : {Shape::PlacedTurn, Shape::Scaled, Shape::Turn, Shape::Smaller})
                SweepOne(ws, sf, tf, w, h, v.sourceUp, v.targetUp, v.padded, quality, tier, f, shape);
          }
          ++turn;
        }
    }
}

std::string Report(const Findings& f) {
  std::string text = std::to_string(f.cases) + " conversions\n";
  for (const auto& [kind, n] : f.counts) text += "  " + kind + ": " + std::to_string(n) + "\n";
  for (const std::string& line : f.first) text += "  " + line + "\n";
  return text;
}

const std::vector<int32_t> kEdgeWidths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64};

// Tier 0 and tier 4 (whose code tier 5 runs) take every width; the other
// tiers the widths around their vector steps.
class ConversionSweep : public testing::TestWithParam<int32_t> {};

TEST_P(ConversionSweep, EveryPairEverySmallSizeStaysInsideAndReportsRealResults) {
  const int32_t tier = GetParam();
  std::vector<int32_t> widths = kEdgeWidths;
  if (tier == 0 || tier == 4) {
    widths.clear();
    for (int32_t w = 1; w <= 64; ++w) widths.push_back(w);
  }
  Findings f;
  Sweep(tier, widths, kEdgeWidths, f);
  EXPECT_TRUE(f.counts.empty()) << "tier " << tier << ": " << Report(f);
}

INSTANTIATE_TEST_SUITE_P(Tiers, ConversionSweep, testing::Range(0, kProcessorTierCount),
                         [](const testing::TestParamInfo<int32_t>& info) {
                           return "Tier" + std::to_string(info.param);
                         });

}  // namespace
