// Pictures of an odd number of rows, one row included, between 4:2:0 and
// packed layouts: the pairs of rows hold the 2 x 2 block of the BT.601
// equations, the last row is converted from that row alone, and no
// conversion reports a primitive's status or writes outside its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "convert/conversion_workspace.h"
#include "convert/resize_context.h"
#include "convert/rgb_yuv_image.h"
#include "core/media/video_format.h"
#include "picture_support.h"
#include "primitives/dispatch/processor_tier.h"
#include "support/tier_hold.h"

namespace {

using namespace convert_test;

constexpr int32_t kPlaced = 10;

std::vector<uint8_t> Random(size_t n, uint32_t seed, int low = 0, int span = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(low + static_cast<int>(rng() % span));
  return v;
}

struct Rgb32 {
  const uint8_t* bytes;
  int32_t width, height;  // height signed: above 0 bottom-up
  const uint8_t* At(int32_t x, int32_t y) const {
    const int32_t h = std::abs(height), row = height > 0 ? h - 1 - y : y;
    return bytes + (static_cast<ptrdiff_t>(row) * width + x) * 4;
  }
};

// RGB32 of 2 x 7 and 6 x 1 into I420 through the placed path: luma of
// every row from its own pixel, chroma of each whole block from its four
// pixels; the last row's luma is written too.
TEST(OddRowConversion, RgbIntoI420KeepsBlockChromaAndWritesTheLastRow) {
  for (const auto& [w, h] : {std::pair{2, 7}, std::pair{6, 1}, std::pair{8, 3}})
    for (int32_t sign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " sign " << sign);
      const K_VID_PROPS s = Props(eZTCC_RGB32, w, sign * h), t = Props(eZTCC_I420, w, h);
      const std::vector<uint8_t> rgb = Random(PictureBytes(s), 7 + w * h);
      GuardedBuffer source(rgb.size()), target(static_cast<size_t>(VideoImageBytes(&t)), 0xEE);
      std::copy(rgb.begin(), rgb.end(), source.Data());
      ConversionWorkspace ws;
      ASSERT_EQ(ws.ConvertPictureGuarded(source.Data(), target.Data(), nullptr, nullptr, &s, &t, kPlaced, -1), S_OK);
      EXPECT_TRUE(target.GuardsIntact());
      const Rgb32 in{source.Data(), w, sign * h};
      const uint8_t* y = target.Data();
      const uint8_t* u = y + w * h;
      // Laid out as 4:2:0 is everywhere: (h + 1) / 2 chroma rows of half rows.
      const uint8_t* v = u + (w / 2) * ((h + 1) / 2);
      for (int32_t r = 0; r < h; ++r)
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t* p = in.At(x, r);
          EXPECT_NEAR(y[r * w + x], Bt601Yuv(p[2], p[1], p[0])[0], 1.0) << "Y " << x << "," << r;
        }
      // Each block of whole pairs from its four pixels; the odd last row's
      // own chroma row from its two.
      for (int32_t by = 0; by < (h + 1) / 2; ++by)
        for (int32_t bx = 0; bx < w / 2; ++bx) {
          double cb = 0, cr = 0;
          const int rows = 2 * by + 1 < h ? 2 : 1;
          for (int k = 0; k < 2 * rows; ++k) {
            const uint8_t* p = in.At(2 * bx + k % 2, 2 * by + k / 2);
            cb += Bt601Yuv(p[2], p[1], p[0])[1] / (2 * rows);
            cr += Bt601Yuv(p[2], p[1], p[0])[2] / (2 * rows);
          }
          EXPECT_NEAR(u[by * (w / 2) + bx], cb, 1.0) << "U " << bx << "," << by;
          EXPECT_NEAR(v[by * (w / 2) + bx], cr, 1.0) << "V " << bx << "," << by;
        }
    }
}

// I420 into RGB32 of both row orders: whole blocks from their chroma, the
// odd last row from its luma and its own chroma row, a one-row picture too.
TEST(OddRowConversion, I420IntoRgbConvertsEveryRowBothOrders) {
  for (const auto& [w, h] : {std::pair{2, 7}, std::pair{64, 1}, std::pair{10, 5}})
    for (int32_t sign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " sign " << sign);
      const K_VID_PROPS s = Props(eZTCC_I420, w, h), t = Props(eZTCC_RGB32, w, sign * h);
      const std::vector<uint8_t> yuv = Random(static_cast<size_t>(VideoImageBytes(&s)), 11 + w, 16, 220);
      GuardedBuffer source(yuv.size()), target(PictureBytes(t), 0xEE);
      std::copy(yuv.begin(), yuv.end(), source.Data());
      ConversionWorkspace ws;
      ASSERT_EQ(ws.ConvertPictureGuarded(source.Data(), target.Data(), nullptr, nullptr, &s, &t, kPlaced, -1), S_OK);
      EXPECT_TRUE(target.GuardsIntact());
      const uint8_t* y = source.Data();
      const uint8_t* u = y + w * h;
      const uint8_t* v = u + (w / 2) * ((h + 1) / 2);
      const Rgb32 out{target.Data(), w, sign * h};
      for (int32_t r = 0; r < h; ++r)
        for (int32_t x = 0; x < w; ++x) {
          const int32_t at = (r / 2) * (w / 2) + x / 2;
          const auto bgr = Bt601Bgr(y[r * w + x], u[at], v[at]);
          const uint8_t* p = out.At(x, r);
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], bgr[c], 1.0) << x << "," << r << " component " << c;
          EXPECT_EQ(p[3], 255);
        }
    }
}

// The widths from `first` to 64 and three broadcast ones.
std::vector<int32_t> OddRowWidths(int32_t first) {
  std::vector<int32_t> widths;
  for (int32_t w = first; w <= 64; ++w) widths.push_back(w);
  for (int32_t w : {720, 1280, 1920}) widths.push_back(w);
  return widths;
}

// The roads odd heights take: the conversion's entry on its placed path, and
// the general path at a placed and a scaling quality.
enum class Entry { Picture, ByFactor };
constexpr std::pair<Entry, int32_t> kOddRowEntries[] = {
    {Entry::Picture, kPlaced}, {Entry::ByFactor, kPlaced}, {Entry::ByFactor, 4}};

HRESULT ConvertThrough(ConversionWorkspace& ws, Entry entry, int32_t quality, const uint8_t* source, uint8_t* target,
                       const K_VID_PROPS& s, const K_VID_PROPS& t) {
  return entry == Entry::Picture ? ws.ConvertPictureGuarded(source, target, nullptr, nullptr, &s, &t, quality, -1)
                                 : ws.ConvertByFactor(source, target, nullptr, nullptr, &s, &t, quality);
}

std::string EntryName(Entry entry, int32_t quality) {
  return std::string(entry == Entry::Picture ? "entry" : "by factor") + " q" + std::to_string(quality);
}

// 4:2:0 of every odd height into RGB of both row orders, at every tier,
// through the conversion's entry (the placed path, the general one for an
// odd row step) and through the general path itself: display row y takes
// its luma and chroma row y / 2 (the odd last row its own, one of the
// (h + 1) / 2), whichever way the rows are stored. A 4:2:0 picture of odd width is its pixel pairs, so
// the target is that wide; one pixel has no pair and is refused. The
// general path rounds twice (through 4:2:2), hence 1.5; a wrong chroma row
// is far off.
TEST(OddRowConversion, Planar420IntoRgbTakesChromaRowHalfTheDisplayRow) {
  const std::vector<int32_t> widths = OddRowWidths(1);
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    TierHold hold(tier);
    ConversionWorkspace ws;
    for (const auto& [entry, quality] : kOddRowEntries)
      for (eZTCC sf : {eZTCC_I420, eZTCC_YV12})
        for (eZTCC tf : {eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32})
          for (int32_t w : widths)
            for (int32_t h = 1; h <= 9; h += 2)
              for (int32_t sign : {1, -1}) {
                const K_VID_PROPS s = Props(sf, w, h), t = Props(tf, std::max(w & ~1, 1), sign * h);
                const std::vector<uint8_t> yuv =
                    Random(static_cast<size_t>(VideoImageBytes(&s)), static_cast<uint32_t>(w * 37 + h + sf), 16, 220);
                GuardedBuffer source(yuv.size()), target(PictureBytes(t), 0xEE);
                std::copy(yuv.begin(), yuv.end(), source.Data());
                const HRESULT hr = ConvertThrough(ws, entry, quality, source.Data(), target.Data(), s, t);
                const std::string where = EntryName(entry, quality) + " " + FccName(sf) + " -> " + FccName(tf) +
                                          (sign > 0 ? " bottom-up " : " top-down ") + std::to_string(w) + " x " +
                                          std::to_string(h) + " tier " + std::to_string(tier);
                ASSERT_TRUE(target.GuardsIntact()) << where;
                if (w == 1) {
                  ASSERT_EQ(hr, E_INVALIDARG) << where;
                  continue;
                }
                ASSERT_EQ(hr, S_OK) << where;
                const int32_t p = s.nRowBytes, bpp = RgbBytes(tf);
                const uint8_t* y = source.Data();
                const uint8_t* first = y + p * h;
                const uint8_t* second = first + (p / 2) * ((h + 1) / 2);
                const uint8_t* u = sf == eZTCC_I420 ? first : second;
                const uint8_t* v = sf == eZTCC_I420 ? second : first;
                for (int32_t r = 0; r < h; ++r) {
                  for (int32_t x = 0; x < t.nWidth; ++x) {
                    const int32_t at = (r / 2) * (p / 2) + x / 2;
                    const auto bgr = Bt601Bgr(y[r * p + x], u[at], v[at]);
                    const uint8_t* px = target.Data() + DisplayRowOffset(t, r) + x * bpp;
                    for (int c = 0; c < 3; ++c)
                      ASSERT_NEAR(px[c], bgr[c], 1.5)
                          << where << ": display row " << r << " pixel " << x << " component " << c;
                    if (bpp == 4) {
                      ASSERT_EQ(px[3], 255) << where << ": display row " << r << " pixel " << x;
                    }
                  }
                }
              }
  }
}

// The Y, Cb, Cr (8-bit; v210 samples shifted down) that YUV picture `t`
// shows at display pixel (x, y); 4:2:0 laid out with (h + 1) / 2 chroma rows.
std::array<int, 3> ShownYuv(const K_VID_PROPS& t, const uint8_t* picture, int32_t x, int32_t y) {
  const int32_t rb = t.nRowBytes, h = std::abs(t.nHeight);
  const uint8_t* row = picture + static_cast<ptrdiff_t>(y) * rb;
  if (t.fccType == eZTCC_v210) {
    const auto v = YuvAt(eZTCC_v210, row, x);
    return {v[0] >> 2, v[1] >> 2, v[2] >> 2};
  }
  if (t.fccType == eZTCC_YVYU) {
    // Y V Y U: YUY2 with its chroma exchanged.
    const auto v = YuvAt(eZTCC_YUY2, row, x);
    return {v[0], v[2], v[1]};
  }
  if (t.fccType != eZTCC_NV12 && t.fccType != eZTCC_I420 && t.fccType != eZTCC_YV12) return YuvAt(t.fccType, row, x);
  const int luma = row[x];
  const uint8_t* chroma = picture + static_cast<ptrdiff_t>(rb) * h;
  if (t.fccType == eZTCC_NV12) {
    const uint8_t* pair = chroma + static_cast<ptrdiff_t>(y / 2) * rb + (x / 2) * 2;
    return {luma, pair[0], pair[1]};
  }
  const int32_t cs = rb / 2, at = (y / 2) * cs + x / 2;
  const uint8_t* second = chroma + static_cast<ptrdiff_t>(cs) * ((h + 1) / 2);
  return t.fccType == eZTCC_I420 ? std::array<int, 3>{luma, chroma[at], second[at]}
                                 : std::array<int, 3>{luma, second[at], chroma[at]};
}

// 4:2:0 of every odd height into every YUV layout of as many rows, at every
// tier, through the general path (both qualities) and the conversion's
// entry: luma is copied and display row y takes chroma row y / 2 (the odd
// last row its own), as into RGB. A
// 4:2:0 picture of odd width is its pixel pairs, so the target is that
// wide. Nothing is rounded on the way, so the samples are exact.
TEST(OddRowConversion, Planar420IntoYuvTakesChromaRowHalfTheDisplayRow) {
  const std::vector<int32_t> widths = OddRowWidths(2);
  const eZTCC targets[] = {eZTCC_UYVY, eZTCC_HDYC, eZTCC_YUY2, eZTCC_YVYU,
                           eZTCC_v210, eZTCC_NV12, eZTCC_I420, eZTCC_YV12};
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    TierHold hold(tier);
    ConversionWorkspace ws;
    for (const auto& [entry, quality] : kOddRowEntries)
      for (eZTCC sf : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12})
        for (eZTCC tf : targets)
          for (int32_t w : widths)
            for (int32_t h = 1; h <= 9; h += 2) {
              const K_VID_PROPS s = Props(sf, w, h), t = Props(tf, w & ~1, h);
              const std::vector<uint8_t> yuv =
                  Random(static_cast<size_t>(VideoImageBytes(&s)), static_cast<uint32_t>(w * 37 + h + sf), 16, 220);
              GuardedBuffer source(yuv.size()), target(static_cast<size_t>(VideoImageBytes(&t)), 0xEE);
              std::copy(yuv.begin(), yuv.end(), source.Data());
              const HRESULT hr = ConvertThrough(ws, entry, quality, source.Data(), target.Data(), s, t);
              const std::string where = EntryName(entry, quality) + " " + FccName(sf) + " -> " + FccName(tf) + " " +
                                        std::to_string(w) + " x " + std::to_string(h) + " tier " + std::to_string(tier);
              ASSERT_TRUE(target.GuardsIntact()) << where;
              ASSERT_EQ(hr, S_OK) << where;
              const int32_t p = s.nRowBytes;
              const uint8_t* y = source.Data();
              const uint8_t* first = y + p * h;
              for (int32_t r = 0; r < h; ++r) {
                const int32_t chromaRow = r / 2;
                for (int32_t x = 0; x < t.nWidth; ++x) {
                  std::array<int, 3> want{y[r * p + x], 128, 128};
                  if (sf == eZTCC_NV12) {
                    const uint8_t* pair = first + chromaRow * p + (x / 2) * 2;
                    want = {want[0], pair[0], pair[1]};
                  } else {
                    const uint8_t* second = first + (p / 2) * ((h + 1) / 2);
                    const int32_t at = chromaRow * (p / 2) + x / 2;
                    want = {want[0], (sf == eZTCC_I420 ? first : second)[at], (sf == eZTCC_I420 ? second : first)[at]};
                  }
                  const auto got = ShownYuv(t, target.Data(), x, r);
                  ASSERT_EQ(got[0], want[0]) << where << ": luma of display row " << r << " pixel " << x;
                  ASSERT_EQ(got[1], want[1]) << where << ": Cb of display row " << r << " pixel " << x;
                  ASSERT_EQ(got[2], want[2]) << where << ": Cr of display row " << r << " pixel " << x;
                }
              }
            }
  }
}

// An odd-height 4:2:0 picture placed unscaled in a larger packed 4:2:2
// target (its rows are not scaled, bars around it): the general path gives
// the placed path's bytes, bars included.
TEST(OddRowConversion, Planar420PlacedUnscaledIntoPackedAgreesWithPlacedPath) {
  const std::array<int32_t, 4> sizes[] = {{8, 7, 8, 11}, {8, 9, 16, 13}, {6, 5, 10, 5}, {2, 3, 6, 7}, {64, 9, 64, 13}};
  for (eZTCC sf : {eZTCC_I420, eZTCC_YV12})
    for (eZTCC tf : {eZTCC_UYVY, eZTCC_HDYC, eZTCC_YUY2, eZTCC_YVYU})
      for (const auto& [w, h, tw, th] : sizes) {
        SCOPED_TRACE(testing::Message() << FccName(sf) << " " << w << " x " << h << " -> " << FccName(tf) << " " << tw
                                        << " x " << th);
        K_VID_PROPS s = Props(sf, w, h);
        s.eScaleType = eKST_NoScale;
        const K_VID_PROPS t = Props(tf, tw, th);
        const std::vector<uint8_t> yuv = Random(static_cast<size_t>(VideoImageBytes(&s)), 3 * w + h, 16, 220);
        GuardedBuffer placed(PictureBytes(t), 0xEE), general(PictureBytes(t), 0x11);
        ConversionWorkspace ws;
        ASSERT_EQ(ws.ConvertPictureGuarded(yuv.data(), placed.Data(), nullptr, nullptr, &s, &t, kPlaced, -1), S_OK);
        ASSERT_EQ(ws.ConvertByFactor(yuv.data(), general.Data(), nullptr, nullptr, &s, &t, kPlaced), S_OK);
        EXPECT_TRUE(general.GuardsIntact());
        for (int32_t r = 0; r < th; ++r)
          for (int32_t i = 0; i < t.nRowBytes; ++i)
            ASSERT_EQ(general.Data()[r * t.nRowBytes + i], placed.Data()[r * t.nRowBytes + i])
                << "row " << r << " byte " << i;
      }
}

// A 4:2:0 picture of one row, scaled: it reads its own chroma row (as
// unscaled), nothing past it, and is not refused.
TEST(OddRowConversion, OneRow420ScaledReadsItsChromaRow) {
  for (eZTCC sf : {eZTCC_I420, eZTCC_YV12, eZTCC_NV12})
    for (eZTCC tf : {eZTCC_UYVY, eZTCC_RGB32})
      for (int32_t quality : {4, kPlaced}) {
        SCOPED_TRACE(testing::Message() << FccName(sf) << " -> " << FccName(tf) << " quality " << quality);
        K_VID_PROPS s = Props(sf, 4, 1);
        s.eScaleType = eKST_IgnoreAR;
        // Its chroma samples far from grey; the picture exactly its planes.
        const int32_t kU = 70, kV = 190;
        std::vector<uint8_t> picture(static_cast<size_t>(VideoImageBytes(&s)), 0);
        ASSERT_EQ(picture.size(), 8u);
        std::memset(picture.data(), 100, 4);
        for (int x = 0; x < 2; ++x) {
          if (sf == eZTCC_NV12) {
            picture[4 + 2 * x] = kU, picture[5 + 2 * x] = kV;
          } else {
            picture[(sf == eZTCC_I420 ? 4 : 6) + x] = kU;
            picture[(sf == eZTCC_I420 ? 6 : 4) + x] = kV;
          }
        }
        GuardedBuffer source(picture.size(), 0xEE);
        std::copy(picture.begin(), picture.end(), source.Data());
        const K_VID_PROPS t = Props(tf, 6, tf == eZTCC_RGB32 ? -2 : 2);
        GuardedBuffer out(PictureBytes(t), 0xEE);
        ConversionWorkspace ws;
        ASSERT_EQ(ws.ConvertPictureGuarded(source.Data(), out.Data(), nullptr, nullptr, &s, &t, quality, -1), S_OK);
        EXPECT_TRUE(out.GuardsIntact());
        const auto colour = Bt601Bgr(100, kU, kV);
        for (int32_t r = 0; r < 2; ++r)
          for (int32_t x = 0; x < 6; ++x) {
            const uint8_t* row = out.Data() + r * t.nRowBytes;
            if (tf == eZTCC_UYVY) {
              const auto yuv = YuvAt(eZTCC_UYVY, row, x);
              EXPECT_NEAR(yuv[0], 100, 1) << x << "," << r;
              EXPECT_NEAR(yuv[1], kU, 1) << x << "," << r;
              EXPECT_NEAR(yuv[2], kV, 1) << x << "," << r;
            } else {
              for (int c = 0; c < 3; ++c) EXPECT_NEAR(row[4 * x + c], colour[c], 1.5) << x << "," << r << " " << c;
            }
          }
      }
}

// The layout conversion itself: an odd rectangle gives S_OK, not the
// primitives' odd-size warning, with the last row written.
TEST(OddRowConversion, RgbYuvImageOfOddHeightSucceedsWithTheLastRow) {
  ResizeContext context;
  const PlaneGeometry rgb{eZTCC_RGB24, 4, -3, 0}, i420{eZTCC_YV12, 4, 3, 0};
  // 4:2:0 of three rows: two chroma rows of each plane.
  std::vector<uint8_t> s = Random(4 * 3 * 3, 3), t(4 * 3 + 2 * 2 * 2, 0xEE);
  ASSERT_EQ(ConvertRgbYuvImage(&context, s.data(), t.data(), &rgb, &i420, nullptr, nullptr), S_OK);
  for (int32_t x = 0; x < 4; ++x) {
    const uint8_t* p = s.data() + (2 * 4 + x) * 3;
    EXPECT_NEAR(t[2 * 4 + x], Bt601Yuv(p[2], p[1], p[0])[0], 1.0) << x;
  }
  // Packed 4:2:2 into 4:2:0 too: the last luma row is taken.
  const PlaneGeometry yuy2{eZTCC_YUY2, 4, 3, 0};
  std::vector<uint8_t> packed = Random(4 * 2 * 3, 9, 16, 220), planar(4 * 3 + 2 * 2 * 2, 0xEE);
  ASSERT_EQ(ConvertRgbYuvImage(&context, packed.data(), planar.data(), &yuy2, &i420, nullptr, nullptr), S_OK);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(planar[2 * 4 + x], packed[2 * 8 + 2 * x]) << x;
}

// Scaled on the placed path: 4:2:0 into packed 4:2:2 of an odd height
// writes its last row (from the last luma row and chroma row), and packed
// into 4:2:0 of an odd height reads the source's last row; a flat picture
// stays flat in every row. A YVYU target's bars are black.
TEST(OddRowConversion, ScaledOddHeightsWriteEveryRow) {
  const int kY = 100, kU = 90, kV = 160;
  for (const auto& [w, h, tw, th] : {std::array<int32_t, 4>{8, 4, 6, 3}, {4, 2, 4, 1}, {6, 3, 8, 5}})
    for (eZTCC packed : {eZTCC_UYVY, eZTCC_YUY2, eZTCC_YVYU}) {
      SCOPED_TRACE(testing::Message() << FccName(packed) << " " << w << " x " << h << " -> " << tw << " x " << th);
      K_VID_PROPS s = Props(eZTCC_I420, w, h);
      s.eScaleType = eKST_IgnoreAR;
      std::vector<uint8_t> planar(static_cast<size_t>(VideoImageBytes(&s)), static_cast<uint8_t>(kU));
      std::memset(planar.data(), kY, static_cast<size_t>(w * h));
      const int32_t chromaBytes = (w / 2) * ((h + 1) / 2);
      std::memset(planar.data() + w * h + chromaBytes, kV, static_cast<size_t>(chromaBytes));
      const K_VID_PROPS t = Props(packed, tw, th);
      GuardedBuffer out(PictureBytes(t), 0xEE);
      ConversionWorkspace ws;
      ASSERT_EQ(ws.ConvertPictureGuarded(planar.data(), out.Data(), nullptr, nullptr, &s, &t, kPlaced, -1), S_OK);
      EXPECT_TRUE(out.GuardsIntact());
      // YVYU holds Y V Y U: as YUY2 with its chroma exchanged.
      const bool yvyu = packed == eZTCC_YVYU;
      for (int32_t r = 0; r < th; ++r)
        for (int32_t x = 0; x < tw; ++x) {
          const auto yuv = YuvAt(yvyu ? eZTCC_YUY2 : packed, out.Data() + r * t.nRowBytes, x);
          EXPECT_NEAR(yuv[0], kY, 1) << x << "," << r;
          EXPECT_NEAR(yuv[1], yvyu ? kV : kU, 1) << x << "," << r;
          EXPECT_NEAR(yuv[2], yvyu ? kU : kV, 1) << x << "," << r;
        }
      // And back into 4:2:0 of the source's size.
      K_VID_PROPS back = t;
      back.eScaleType = eKST_IgnoreAR;
      GuardedBuffer again(planar.size(), 0xEE);
      ASSERT_EQ(ws.ConvertPictureGuarded(out.Data(), again.Data(), nullptr, nullptr, &back, &s, kPlaced, -1), S_OK);
      EXPECT_TRUE(again.GuardsIntact());
      for (int32_t i = 0; i < w * h; ++i) EXPECT_NEAR(again.Data()[i], kY, 1) << i;
    }
  // Placed unscaled in a larger YVYU target: black bars, Y 16 and chroma 128.
  K_VID_PROPS s = Props(eZTCC_UYVY, 8, 4);
  s.eScaleType = eKST_NoScale;
  std::vector<uint8_t> src(PictureBytes(s), 100);
  const K_VID_PROPS t = Props(eZTCC_YVYU, 16, 8);
  GuardedBuffer out(PictureBytes(t), 0xEE);
  ConversionWorkspace ws;
  ASSERT_EQ(ws.ConvertPictureGuarded(src.data(), out.Data(), nullptr, nullptr, &s, &t, kPlaced, -1), S_OK);
  for (int32_t r : {0, 7})
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(out.Data()[r * 32 + i], i % 2 ? 128 : 16) << r << " " << i;
}

// Interlaced 4:2:0 pictures whose rows are not a multiple of four, scaled
// field by field into packed rows and back: the rows the four-row packers
// leave are written, a flat picture stays flat. And a target of the other
// field order (v210 on the general path) of an odd height: the turn reads
// every row pair, the last row included, and the row it leaves takes the
// row above, as at even heights, never the bytes it held.
TEST(OddRowConversion, InterlacedRowsBeyondGroupsOfFourAreWritten) {
  const int kY = 120, kU = 100, kV = 150;
  for (const auto& [h, th] : {std::pair{6, 6}, std::pair{10, 7}, std::pair{12, 3}}) {
    SCOPED_TRACE(testing::Message() << "8 x " << h << " -> 8 x " << th);
    K_VID_PROPS s = Props(eZTCC_I420, 8, h, eKI_Field1First);
    s.eScaleType = eKST_IgnoreAR;
    std::vector<uint8_t> planar(static_cast<size_t>(VideoImageBytes(&s)), static_cast<uint8_t>(kU));
    std::memset(planar.data(), kY, static_cast<size_t>(8 * h));
    std::memset(planar.data() + 8 * h + 4 * (h / 2), kV, static_cast<size_t>(4 * (h / 2)));
    K_VID_PROPS t = Props(eZTCC_UYVY, 8, th, eKI_Field2First);
    t.eScaleType = eKST_IgnoreAR;
    GuardedBuffer out(PictureBytes(t), 0xEE);
    ConversionWorkspace ws;
    ASSERT_EQ(ws.ConvertPictureGuarded(planar.data(), out.Data(), nullptr, nullptr, &s, &t, 16, -1), S_OK);
    EXPECT_TRUE(out.GuardsIntact());
    for (int32_t r = 0; r < th; ++r)
      for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(YuvAt(eZTCC_UYVY, out.Data() + r * 16, x), (std::array<int, 3>{kY, kU, kV})) << x << "," << r;
    GuardedBuffer back(planar.size(), 0xEE);
    ASSERT_EQ(ws.ConvertPictureGuarded(out.Data(), back.Data(), nullptr, nullptr, &t, &s, 16, -1), S_OK);
    EXPECT_TRUE(back.GuardsIntact());
    for (size_t i = 0; i < planar.size(); ++i) EXPECT_NEAR(back.Data()[i], planar[i], 1) << i;
  }
  const K_VID_PROPS s = Props(eZTCC_UYVY, 4, 3, eKI_Field1First);
  const K_VID_PROPS t = Props(eZTCC_v210, 4, 3, eKI_Field2First, 256);
  std::vector<uint8_t> uyvy(PictureBytes(s), 100);
  GuardedBuffer out(PictureBytes(t), 0xEE);
  ConversionWorkspace ws;
  ASSERT_EQ(ws.ConvertPictureGuarded(uyvy.data(), out.Data(), nullptr, nullptr, &s, &t, 4, -1), S_OK);
  EXPECT_TRUE(out.GuardsIntact());
  uint16_t samples[12];
  for (int32_t r = 0; r < 3; ++r) {
    UnpackV210(out.Data() + r * 256, samples);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(samples[i], 400) << r << " " << i;
  }
}

// NV12 of one row or an odd number of rows: converted, never a primitive's
// -6 (0xFFFFFFFA) with the target left as it was.
TEST(OddRowConversion, Nv12OfOddHeightsIsConverted) {
  for (int32_t h : {1, 3})
    for (int32_t quality : {0, 4, kPlaced}) {
      SCOPED_TRACE(testing::Message() << "7 x " << h << " quality " << quality);
      const K_VID_PROPS s = Props(eZTCC_UYVY, 7, h), t = Props(eZTCC_NV12, 7, h);
      const ptrdiff_t sr = s.nRowBytes, tr = t.nRowBytes;
      std::vector<uint8_t> uyvy = Random(PictureBytes(s), 5, 16, 220);
      GuardedBuffer target(static_cast<size_t>(VideoImageBytes(&t)), 0xEE);
      ConversionWorkspace ws;
      ASSERT_EQ(ws.ConvertPictureGuarded(uyvy.data(), target.Data(), nullptr, nullptr, &s, &t, quality, -1), S_OK);
      EXPECT_TRUE(target.GuardsIntact());
      // The whole pairs of the last row.
      for (int32_t x = 0; x < 6; ++x)
        EXPECT_NEAR(target.Data()[(h - 1) * tr + x], uyvy[(h - 1) * sr + 2 * x + 1], 1.0) << x;
      // And back into UYVY.
      GuardedBuffer back(PictureBytes(s), 0xEE);
      ASSERT_EQ(ws.ConvertPictureGuarded(target.Data(), back.Data(), nullptr, nullptr, &t, &s, quality, -1), S_OK);
      EXPECT_TRUE(back.GuardsIntact());
      for (int32_t x = 0; x < 6; ++x)
        EXPECT_NEAR(back.Data()[(h - 1) * sr + 2 * x + 1], target.Data()[(h - 1) * tr + x], 1.0) << x;
    }
}

}  // namespace

// Interlaced 4:2:0 into RGB field into field: a field's chroma rows are
// resized onto its rows as into packed 4:2:2, so RGB gives the colours of
// the same picture made UYVY first, at odd and even heights.
TEST(OddRowConversion, Interlaced420IntoRgbResizesFieldsAsIntoPacked) {
  for (int32_t h : {5, 6, 9, 10, 14})
    for (eZTCC sf : {eZTCC_I420, eZTCC_YV12})
      for (int32_t rgbHeight : {h, -h})
        for (int32_t quality : {4, kPlaced}) {
          SCOPED_TRACE(testing::Message()
                       << FccName(sf) << " 8 x " << h << " -> RGB32 " << rgbHeight << " quality " << quality);
          const K_VID_PROPS s = Props(sf, 8, h, eKI_Field1First);
          const K_VID_PROPS u = Props(eZTCC_UYVY, 8, h, eKI_Field1First);
          const K_VID_PROPS t = Props(eZTCC_RGB32, 8, rgbHeight, eKI_Field1First);
          const std::vector<uint8_t> yuv = Random(static_cast<size_t>(VideoImageBytes(&s)), 7 * h, 16, 220);
          GuardedBuffer direct(PictureBytes(t), 0xEE), packed(PictureBytes(u), 0xEE), viaPacked(PictureBytes(t), 0x11);
          ConversionWorkspace ws;
          ASSERT_EQ(ws.ConvertByFactor(yuv.data(), direct.Data(), nullptr, nullptr, &s, &t, quality), S_OK);
          ASSERT_EQ(ws.ConvertByFactor(yuv.data(), packed.Data(), nullptr, nullptr, &s, &u, quality), S_OK);
          ASSERT_EQ(ws.ConvertByFactor(packed.Data(), viaPacked.Data(), nullptr, nullptr, &u, &t, quality), S_OK);
          EXPECT_TRUE(direct.GuardsIntact());
          // The two roads' RGB writers round apart by at most 1.
          for (size_t i = 0; i < PictureBytes(t); ++i) ASSERT_NEAR(direct.Data()[i], viaPacked.Data()[i], 1) << i;
        }
}
