/*
 * Checks the picture format conversions against results computed separately. The HD integers are
 * evaluated again here, while the other colour sums come from the support header and may differ by
 * one level. The central test runs seven formats against each other through RunSlicesOnThreadPool,
 * then compares source and target in display order. The other tests call the single routines
 * directly or pin row direction, field order, refused records and failed allocation. Target
 * buffers are often filled with a known byte first, so a refusal can be shown to have written
 * nothing.
 */
#include "convert/conversion_matrix.h"

#include <gtest/gtest.h>

#include "convert/conversion_workspace.h"
#include "convert/convert_memory.h"
#include "convert/hd_routines.h"
#include "convert/two_step_routines.h"
#include "convert/sliced_conversion.h"
#include "convert/v210_routines.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

// The matrix test uses this list as both source and target, giving 49 cells. A format added here
// also needs a branch in ExpectConverted, which sorts cells by IsRgbPacked and IsYuv422 and treats
// HDYC and v210 specially.
const eZTCC kFormats[] = {eZTCC_RGB32, eZTCC_ARGB32, eZTCC_RGB24, eZTCC_UYVY, eZTCC_HDYC, eZTCC_YUY2, eZTCC_v210};

// The HD sums can leave the byte range at either end, so each result is limited after its shift,
// not before.
int Clamp8(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The HD matrix's integers, evaluated here on their own.
std::array<int, 3> HdBgr(int y, int cb, int cr) {
  // The factors carry 8 fractional bits and the shift truncates with no rounding term. Luma 235
  // with neutral chroma gives 298 * 219 = 65262, and 65262 >> 8 is 254, not 255.
  const int yy = 298 * (y - 16), u = cb - 128, v = cr - 128;
  return {Clamp8((yy + 542 * u) >> 8), Clamp8((yy - 55 * u - 137 * v) >> 8), Clamp8((yy + 459 * v) >> 8)};
}
// Y0, Y1, Cb, Cr of an HDYC pair from two B, G, R pixels, block or tail form.
std::array<int, 4> HdPair(const uint8_t* p0, const uint8_t* p1, bool tail) {
  // The luma weights add up to 222, so white gives 255 * 222 = 56610 before the offset of 16 is
  // added.
  auto ys = [](const uint8_t* p) { return 16 * p[0] + 157 * p[1] + 49 * p[2]; };
  // These weights add up to -1, not 0, so white gives -255 per pixel. That is why white ends at Cb
  // 127 while Cr, whose weights add up to 0, ends at 128.
  auto cb = [](const uint8_t* p) { return 112 * p[0] - 87 * p[1] - 26 * p[2]; };
  auto cr = [](const uint8_t* p) { return -10 * p[0] - 102 * p[1] + 112 * p[2]; };
  // The tail form shifts first and adds the offset afterwards. Chroma is the sum of two pixels, so
  // the shift is 9 where luma has 8: for a white pair -510 >> 9 is -1, and Cb becomes 127.
  if (tail)
    return {Clamp8((ys(p0) >> 8) + 16), Clamp8((ys(p1) >> 8) + 16), Clamp8(((cb(p0) + cb(p1)) >> 9) + 128),
            Clamp8(((cr(p0) + cr(p1)) >> 9) + 128)};
  // The block form adds its bias before the shift, and 4080 is 16 short of 16 * 256. Black
  // therefore gives 4080 >> 8 = 15 where the tail form gives 16. The two forms must stay separate,
  // because the comparison with them is exact.
  return {Clamp8((ys(p0) + 4080) >> 8), Clamp8((ys(p1) + 4080) >> 8), Clamp8((cb(p0) + cb(p1) + 65790) >> 9),
          Clamp8((cr(p0) + cr(p1) + 65790) >> 9)};
}

struct CellCase {
  eZTCC source;
  eZTCC target;
};

// Checks every converted display pixel of the shared area against the oracles.
void ExpectConverted(const K_VID_PROPS& sp, const uint8_t* src, const K_VID_PROPS& tp, const uint8_t* dst,
                     int32_t width, int32_t height) {
  // RGB to RGB, 4:2:2 to 4:2:2 and the HD matrix must match exactly. Only the BT.601 cells get a
  // tolerance, gathered in worst. A failed ASSERT leaves just this function, so the calling test
  // goes on to its next cell.
  const eZTCC s = sp.fccType, t = tp.fccType;
  int worst = 0;
  for (int32_t r = 0; r < height; ++r) {
    // Rows are looked up by display position, so a bottom-up and a top-down picture can be
    // compared without turning either one round.
    const uint8_t* srow = src + DisplayRowOffset(sp, r);
    const uint8_t* trow = dst + DisplayRowOffset(tp, r);
    for (int32_t x = 0; x < width; ++x) {
      if (IsRgbPacked(s) && IsRgbPacked(t)) {
        const uint8_t* a = srow + x * RgbBytes(s);
        const uint8_t* b = trow + x * RgbBytes(t);
        for (int k = 0; k < 3; ++k) ASSERT_EQ(a[k], b[k]) << r << "," << x;
        if (RgbBytes(t) == 4) {
          // A four-byte source passes its fourth byte on, also when it is RGB32. From RGB24 there
          // is nothing to copy and the target gets 255.
          ASSERT_EQ(b[3], RgbBytes(s) == 4 ? a[3] : 255) << "alpha " << r << "," << x;
        }
      } else if (IsYuv422(s) && IsRgbPacked(t)) {
        auto yuv = YuvAt(s, srow, x);
        if (s == eZTCC_v210) {
          // v210 samples have 10 bits and the oracles take 8, so the two low bits are dropped:
          // 1023 becomes 255.
          for (int& v : yuv) v >>= 2;
        }
        const uint8_t* b = trow + x * RgbBytes(t);
        if (s == eZTCC_HDYC) {
          const auto e = HdBgr(yuv[0], yuv[1], yuv[2]);
          for (int k = 0; k < 3; ++k) ASSERT_EQ(b[k], e[k]) << r << "," << x;
        } else {
          const auto e = Bt601Bgr(yuv[0], yuv[1], yuv[2]);
          // The difference is rounded before it is judged: 1.4 counts as 1 and passes the limit
          // below, 1.5 counts as 2 and fails.
          for (int k = 0; k < 3; ++k) worst = std::max(worst, static_cast<int>(std::lround(std::fabs(b[k] - e[k]))));
        }
        if (RgbBytes(t) == 4) {
          ASSERT_EQ(b[3], 255);
        }
      } else if (IsRgbPacked(s) && IsYuv422(t)) {
        const auto got = YuvAt(t, trow, x);
        const uint8_t* a = srow + x * RgbBytes(s);
        if (t == eZTCC_HDYC) {
          // The block form covers whole groups of four, the tail form the pair after them.
          const int32_t pairStart = x & ~1;
          // At width 34 the groups of four end at 32, so pixels 32 and 33 are expected in tail
          // form. At width 2 the groups end at 0 and the only pair is already a tail.
          const bool tail = pairStart >= width / 4 * 4;
          const uint8_t* p0 = srow + pairStart * RgbBytes(s);
          // A last pixel without a partner is paired with itself, so the oracle reads nothing
          // beyond the row.
          const uint8_t* p1 = pairStart + 1 < width ? p0 + RgbBytes(s) : p0;
          const auto e = HdPair(p0, p1, tail);
          // The oracle returns both lumas first, so x & 1 picks the one for this pixel. Cb and Cr
          // are shared by the pair.
          ASSERT_EQ(got[0], e[x & 1]) << r << "," << x;
          ASSERT_EQ(got[1], e[2]);
          ASSERT_EQ(got[2], e[3]);
        } else {
          // The bytes lie in B, G, R order and the oracle takes R, G, B. Both pixels of a pair are
          // checked against the one stored Cb and Cr, so the source picture must give them nearly
          // equal chroma.
          const auto e = Bt601Yuv(a[2], a[1], a[0]);
          for (int k = 0; k < 3; ++k) worst = std::max(worst, static_cast<int>(std::lround(std::fabs(got[k] - e[k]))));
        }
      } else {
        auto a = YuvAt(s, srow, x);
        auto b = YuvAt(t, trow, x);
        // Both sides are brought to the target's depth before the exact comparison. Going down
        // drops two bits, going up appends two zero bits, so 255 is expected as 1020. From v210 to
        // v210 all 10 bits must survive.
        if (s == eZTCC_v210 && t != eZTCC_v210) {
          for (int& v : a) v >>= 2;
        }
        if (t == eZTCC_v210 && s != eZTCC_v210) {
          for (int& v : a) v <<= 2;
        }
        ASSERT_EQ(a, b) << r << "," << x;
      }
    }
  }
  EXPECT_LE(worst, 1) << FccName(s) << " -> " << FccName(t);
}

struct Geometry {
  int32_t width;
  int32_t height;
};

// Every cell, at 1920 x 1080, odd and one-row sizes, in both RGB row orders.
TEST(ConversionMatrix, EveryCellMatchesItsOracle) {
  // Width 35 leaves an odd pixel, 2 x 1 is a single pair, and 1282 leaves two pixels after the
  // groups of four and four after the v210 groups of six.
  const Geometry sizes[] = {{1920, 1080}, {35, 17}, {2, 1}, {1282, 3}};
  for (const Geometry g : sizes) {
    for (eZTCC s : kFormats) {
      for (eZTCC t : kFormats) {
        for (int order = 0; order < 2; ++order) {
          if (g.width == 1920 && order == 1) continue;  // row orders at the smaller sizes
          SCOPED_TRACE(testing::Message() << FccName(s) << " -> " << FccName(t) << " " << g.width << "x" << g.height
                                          << " order " << order);
          // order 0: RGB pictures top-down (negative height); 1: bottom-up.
          const int32_t sh = IsRgbPacked(s) && order == 0 ? -g.height : g.height;
          const int32_t th = IsRgbPacked(t) && order == 0 ? -g.height : g.height;
          const K_VID_PROPS sp = Props(s, g.width, sh), tp = Props(t, g.width, th);
          GuardedBuffer src(PictureBytes(sp)), dst(PictureBytes(tp), 0x5A);
          // The seed depends on the width alone, so a failing cell sees the same data again on the
          // next run.
          FillRandom(sp, src.Data(), 7u + static_cast<uint32_t>(g.width));
          const HRESULT hr = RunSlicesOnThreadPool(src.Data(), dst.Data(), &sp, &tp, 1);
          // The guards are checked before the result code, so a write outside the picture is
          // reported for refused cells too.
          ASSERT_TRUE(src.GuardsIntact() && dst.GuardsIntact());
          // RGB to v210 is expected to fail, and to do so before the first write: every target
          // byte must still be 0x5A.
          if (IsRgbPacked(s) && t == eZTCC_v210) {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(dst.Bytes(), std::vector<uint8_t>(dst.Size(), 0x5A));
            continue;
          }
          ASSERT_EQ(hr, S_OK);
          // 4:2:2 records take an even width.
          const int32_t w = (IsRgbPacked(s) && IsRgbPacked(t)) ? g.width : g.width & ~1;
          // For cells with a 4:2:2 side, width 35 is compared over 34 pixels only, and the odd
          // last column is left out.
          ExpectConverted(sp, src.Data(), tp, dst.Data(), w, g.height);
        }
      }
    }
  }
}

TEST(ConversionMatrix, CellLookUp) {
  EXPECT_EQ(GetConversionEntry(eZTCC_I420, eZTCC_UYVY), nullptr);
  EXPECT_EQ(GetConversionEntry(eZTCC_UYVY, eZTCC_NV12), nullptr);
  const ConversionMatrixEntry* cell = GetConversionEntry(eZTCC_UYVY, eZTCC_ARGB32);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->k, -1);
  EXPECT_EQ(GetConversionEntry(eZTCC_HDYC, eZTCC_UYVY)->k, 1);

  const K_VID_PROPS sp = Props(eZTCC_I420, 16, 4), tp = Props(eZTCC_UYVY, 16, 4);
  GuardedBuffer src(PictureBytes(sp) * 2), dst(PictureBytes(tp), 0x11);
  EXPECT_EQ(RunSlicesOnThreadPool(src.Data(), dst.Data(), &sp, &tp, 1), kNoConversionRouteHr);
  EXPECT_EQ(dst.Bytes(), std::vector<uint8_t>(dst.Size(), 0x11));
}

TEST(ConversionMatrix, RefusesRecordsThatDescribeNoPicture) {
  // An accepted bad record would run far outside these 4096 bytes: the huge one describes 4 rows
  // of 40000. The refusal therefore has to come before any pixel is touched.
  GuardedBuffer src(4096), dst(4096, 0x22);
  const K_VID_PROPS good = Props(eZTCC_UYVY, 16, 4);
  K_VID_PROPS small = good;
  small.nRowBytes = 16;  // a row of 16 pixels needs 32 bytes
  K_VID_PROPS noHeight = good;
  noHeight.nHeight = 0;
  K_VID_PROPS huge = good;
  // The row size matches the width at two bytes per pixel, so the size itself is the only ground
  // for refusal.
  huge.nWidth = 20000;
  huge.nRowBytes = 40000;
  K_VID_PROPS noWidth = good;
  noWidth.nWidth = 0;
  noWidth.nRowBytes = 0;
  // A format completion does not know keeps a negative step, which would
  // walk from the first byte upward out of the picture, top-down or not.
  K_VID_PROPS upward = good;
  upward.eVideoFormat = static_cast<eKVideoFormat>(0x7FFF);
  upward.nRowBytes = -32;
  K_VID_PROPS upwardRgb = Props(eZTCC_RGB32, 8, 4);
  upwardRgb.eVideoFormat = static_cast<eKVideoFormat>(99);
  upwardRgb.nRowBytes = -1080;
  K_VID_PROPS upwardRgbTopDown = upwardRgb;
  upwardRgbTopDown.nHeight = -4;
  ConversionWorkspace ws;
  // Each record is tried as source and as target, since a check on one side alone would let the
  // other through, and once through the workspace. The single look at the target after the loop
  // covers all 21 calls.
  for (const K_VID_PROPS& bad : {small, noHeight, huge, noWidth, upward, upwardRgb, upwardRgbTopDown}) {
    SCOPED_TRACE(::testing::Message() << std::hex << bad.fccType << std::dec << " step " << bad.nRowBytes);
    EXPECT_EQ(RunSlicesOnThreadPool(src.Data(), dst.Data(), &bad, &good, 1), E_INVALIDARG);
    EXPECT_EQ(RunSlicesOnThreadPool(src.Data(), dst.Data(), &good, &bad, 1), E_INVALIDARG);
    EXPECT_EQ(ws.ConvertPixelFormatSliced(src.Data(), dst.Data(), &bad, &good), E_INVALIDARG);
  }
  EXPECT_EQ(dst.Bytes(), std::vector<uint8_t>(dst.Size(), 0x22));
  // Both records are valid here, so the null source alone decides the result.
  EXPECT_EQ(RunSlicesOnThreadPool(nullptr, dst.Data(), &good, &good, 1), E_POINTER);
}

TEST(ConversionMatrix, BottomUpSourceIntoTopDownUyvy) {
  const K_VID_PROPS sp = Props(eZTCC_RGB32, 8, 4), tp = Props(eZTCC_UYVY, 8, 4);
  GuardedBuffer src(PictureBytes(sp)), dst(PictureBytes(tp));
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t i = 0; i < sp.nRowBytes; i += 4) {
      uint8_t* p = src.Data() + r * sp.nRowBytes + i;
      // Each buffer row gets its own grey, 0, 60, 120 and 180, so the luma of a target row tells
      // which source row it came from.
      p[0] = p[1] = p[2] = static_cast<uint8_t>(r * 60);
    }
  ASSERT_EQ(RunSlicesOnThreadPool(src.Data(), dst.Data(), &sp, &tp, 1), S_OK);
  // The first UYVY row holds the last buffer row of the RGB picture (grey 180).
  EXPECT_NEAR(YuvAt(eZTCC_UYVY, dst.Data(), 0)[0], std::lround(Bt601Yuv(180, 180, 180)[0]), 1);
  // The last target row comes from buffer row 0, which is black and has luma 16.
  EXPECT_NEAR(YuvAt(eZTCC_UYVY, dst.Data() + 3 * tp.nRowBytes, 0)[0], 16, 1);
}

// Source field 1 first into target field 2 first: one row up, last row repeated.
TEST(ConversionMatrix, FieldOrderChangeShiftsOneRow) {
  const int32_t w = 64, h = 1080;
  const K_VID_PROPS sp = Props(eZTCC_YUY2, w, h, eKI_Field1First), tp = Props(eZTCC_UYVY, w, h, eKI_Field2First);
  GuardedBuffer src(PictureBytes(sp)), dst(PictureBytes(tp));
  FillRandom(sp, src.Data(), 3);
  ASSERT_EQ(RunSlicesOnThreadPool(src.Data(), dst.Data(), &sp, &tp, 1), S_OK);
  for (int32_t r = 0; r < h - 1; ++r)
    for (int32_t x = 0; x < w; ++x)
      ASSERT_EQ(YuvAt(eZTCC_UYVY, dst.Data() + r * tp.nRowBytes, x),
                YuvAt(eZTCC_YUY2, src.Data() + (r + 1) * sp.nRowBytes, x));
  // Row h - 1 would need source row h, which does not exist, so it holds a copy of the row above
  // it.
  EXPECT_EQ(0, std::memcmp(dst.Data() + (h - 1) * tp.nRowBytes, dst.Data() + (h - 2) * tp.nRowBytes, tp.nRowBytes));
  EXPECT_TRUE(dst.GuardsIntact());

  // A bottom-up RGB target turns the direction: written from its second display row.
  const K_VID_PROPS rp = Props(eZTCC_ARGB32, w, h, eKI_Field2First);
  const K_VID_PROPS s24 = Props(eZTCC_RGB24, w, h, eKI_Field1First);
  GuardedBuffer src24(PictureBytes(s24)), rgb(PictureBytes(rp), 0);
  FillRandom(s24, src24.Data(), 5);
  ASSERT_EQ(RunSlicesOnThreadPool(src24.Data(), rgb.Data(), &s24, &rp, 1), S_OK);
  auto display = [&](const K_VID_PROPS& p, uint8_t* base, int32_t r) { return base + DisplayRowOffset(p, r); };
  EXPECT_EQ(0, std::memcmp(display(rp, rgb.Data(), 0), display(rp, rgb.Data(), 1), rp.nRowBytes));
  // The shift runs the other way here: display row 5 of the target comes from display row 4 of the
  // source, and row 0 is the repeated one.
  for (int32_t r = 1; r < h; ++r) {
    const uint8_t* a = display(s24, src24.Data(), r - 1);
    const uint8_t* b = display(rp, rgb.Data(), r);
    for (int32_t x = 0; x < w; ++x) {
      ASSERT_EQ(0, std::memcmp(a + x * 3, b + x * 4, 3)) << r;
      ASSERT_EQ(b[x * 4 + 3], 255) << "alpha of row " << r;
    }
  }
  for (int32_t x = 0; x < w; ++x) ASSERT_EQ(display(rp, rgb.Data(), 0)[x * 4 + 3], 255);
  EXPECT_TRUE(rgb.GuardsIntact());
}

TEST(ConversionMatrix, LargerSourceConvertsTheSharedSizeOnly) {
  const K_VID_PROPS sp = Props(eZTCC_UYVY, 32, 10), tp = Props(eZTCC_YUY2, 16, 4);
  // The 64 extra bytes belong to the buffer but not to the 16 x 4 picture. They must keep 0x33,
  // which shows that the larger source size does not set how much is written.
  GuardedBuffer src(PictureBytes(sp)), dst(PictureBytes(tp) + 64, 0x33);
  FillRandom(sp, src.Data(), 9);
  ASSERT_EQ(RunSlicesOnThreadPool(src.Data(), dst.Data(), &sp, &tp, 1), S_OK);
  ExpectConverted(sp, src.Data(), tp, dst.Data(), 16, 4);
  for (size_t i = PictureBytes(tp); i < dst.Size(); ++i) ASSERT_EQ(dst.Data()[i], 0x33);
}

TEST(V210Routines, GroupsAndSamples) {
  // 1280 pixels: 214 groups written from UYVY (3424 of 3456 row bytes).
  const int32_t w = 1280;
  std::vector<uint8_t> uyvy(w * 2), v210(V210RowBytes(w) + 16, 0xCC);
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats.
  for (int32_t i = 0; i < w * 2; ++i) uyvy[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(ConvertUyvyToV210(uyvy.data(), 0, v210.data(), 0, w, 1), 0);
  // Byte 3424 is the first one after the last group. The row's padding is not written.
  EXPECT_EQ(v210[3423 + 1], 0xCC);
  EXPECT_NE(v210[3423] | v210[3422], 0);
  std::vector<uint8_t> back(w * 2 + 8, 0xCC);
  ASSERT_EQ(ConvertV210ToUyvy(v210.data(), 0, back.data(), 0, w, 1), 0);
  EXPECT_TRUE(std::equal(uyvy.begin(), uyvy.end(), back.begin()));
  // 1280 is 213 * 6 + 2, so the last group holds two real pixels. Unpacking all six would
  // overwrite this byte.
  EXPECT_EQ(back[w * 2], 0xCC);

  // The three values show that the 8-bit unpacking cuts off the low two bits and does not round:
  // 0x3FF gives 255, 0x200 gives 128 and 0x003 gives 0.
  uint16_t s[12] = {0x3FF, 0x200, 0x003, 0x3FF, 0x200, 0x003, 0x3FF, 0x200, 0x003, 0x3FF, 0x200, 0x003};
  uint8_t group[16], out[12];
  PackV210(s, group);
  UnpackV210Group(group, out);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[2], 0);
  const uint8_t grey[12] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
  PackUyvyGroupToV210(grey, group);
  UnpackV210(group, s);
  for (uint16_t v : s) EXPECT_EQ(v, 0x200);
}

// A partial last group repeats the last pixel and reads nothing past the width.
TEST(V210Routines, PartialGroupRepeatsTheLastPixel) {
  const int32_t w = 8;
  // Eight pixels fill one group of six and two places of the second. Two groups take 32 bytes and
  // hold 12 pixels, so places 8 to 11 must repeat pixel 7, with luma 27 << 2 = 108 and chroma 103
  // << 2 = 412 in Cb.
  GuardedBuffer src(w * 2), dst(32);
  for (int32_t x = 0; x < w; ++x) SetYuvAt(eZTCC_UYVY, src.Data(), x, 20 + x, 100 + x / 2, 200 + x / 2);
  ASSERT_EQ(ConvertUyvyToV210(src.Data(), 0, dst.Data(), 0, w, 1), 0);
  for (int32_t x = w; x < 12; ++x) {
    const auto yuv = YuvAt(eZTCC_v210, dst.Data(), x);
    EXPECT_EQ(yuv[0], (20 + w - 1) << 2);
    EXPECT_EQ(yuv[1], (100 + (w - 1) / 2) << 2);
  }
  EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact());
}

TEST(HdRoutines, PublishedPointsAndOddWidths) {
  const uint8_t white[4] = {128, 235, 128, 235}, black[4] = {128, 16, 128, 16};
  uint8_t bgr[8];
  ConvertHdycToRgb(white, 0, bgr, 0, 2, 1);
  EXPECT_EQ(bgr[0], 254);
  EXPECT_EQ(bgr[1], 254);
  EXPECT_EQ(bgr[2], 254);
  ConvertHdycToRgb(black, 0, bgr, 0, 2, 1);
  EXPECT_EQ(bgr[2], 0);

  uint8_t rgb[6 * 4];
  std::memset(rgb, 255, sizeof(rgb));
  uint8_t hd[16];
  // Of six pixels the first four go through the block form and the last two through the tail form,
  // so one row shows both. Bytes 0 to 7 are block output, and byte 9 is the first luma of the
  // tail.
  ConvertRgb32ToHdyc(rgb, 0, hd, 0, 6, 1);
  EXPECT_EQ(hd[1], 237);
  EXPECT_EQ(hd[0], 127);
  EXPECT_EQ(hd[2], 128);
  EXPECT_EQ(hd[9], 237);  // tail form, white
  std::memset(rgb, 0, sizeof(rgb));
  ConvertRgb32ToHdyc(rgb, 0, hd, 0, 6, 1);
  // The two forms differ on black: 4080 >> 8 is 15, while the tail adds a full 16 to 0.
  EXPECT_EQ(hd[1], 15);
  EXPECT_EQ(hd[9], 16);

  // Odd width: the last pixel takes its pair's chroma; the writer stays in the stored row.
  GuardedBuffer in(3 * 4), out(8);
  for (int i = 0; i < 12; ++i) in.Data()[i] = static_cast<uint8_t>(40 + i * 10);
  ASSERT_EQ(ConvertRgb32ToHdyc(in.Data(), 0, out.Data(), 0, 3, 1), 0);
  // Width 3 has no group of four, so the whole row is tail. The third pixel starts at byte 8 and
  // is paired with itself, and its record starts at output byte 4.
  const auto e = HdPair(in.Data() + 8, in.Data() + 8, true);
  EXPECT_EQ(out.Data()[4], e[2]);
  EXPECT_EQ(out.Data()[5], e[0]);
  EXPECT_TRUE(in.GuardsIntact() && out.GuardsIntact());
  GuardedBuffer rgbOut(3 * 4);
  ASSERT_EQ(ConvertHdycToRgb(out.Data(), 0, rgbOut.Data(), 0, 3, 1), 0);
  EXPECT_TRUE(rgbOut.GuardsIntact());
}

// BT.709 equations on mid-range colours: within 2 of the HD integers.
TEST(HdRoutines, WithinTwoOfTheBt709Equations) {
  // The fixed seed gives the same 2000 colours on every run. Luma stays within 48 to 207, chroma
  // within 80 to 175 and the RGB values within 48 to 191.
  std::mt19937 rng(11);
  for (int i = 0; i < 2000; ++i) {
    const int y = 48 + static_cast<int>(rng() % 160), cb = 80 + static_cast<int>(rng() % 96),
              cr = 80 + static_cast<int>(rng() % 96);
    const uint8_t pair[4] = {static_cast<uint8_t>(cb), static_cast<uint8_t>(y), static_cast<uint8_t>(cr),
                             static_cast<uint8_t>(y)};
    uint8_t bgr[8];
    ConvertHdycToRgb(pair, 0, bgr, 0, 2, 1);
    const auto e = Bt709Bgr(y, cb, cr);
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(bgr[k], e[k], 2.0);
    uint8_t px[16];
    const uint8_t b = static_cast<uint8_t>(48 + rng() % 144), g = static_cast<uint8_t>(48 + rng() % 144),
                  r = static_cast<uint8_t>(48 + rng() % 144);
    // Four equal pixels make a full group, so this exercises the block form. As they are equal,
    // the averaged chroma is that of each pixel and can be compared with the equation for one
    // colour.
    for (int p = 0; p < 4; ++p) {
      px[p * 4] = b;
      px[p * 4 + 1] = g;
      px[p * 4 + 2] = r;
    }
    uint8_t hd[8];
    ConvertRgb32ToHdyc(px, 0, hd, 0, 4, 1);
    const auto yuv = Bt709Yuv(r, g, b);
    ASSERT_NEAR(hd[1], yuv[0], 2.0);
    ASSERT_NEAR(hd[0], yuv[1], 2.0);
    ASSERT_NEAR(hd[2], yuv[2], 2.0);
  }
}

TEST(TwoStepRoutines, AllocationFailureWritesNothingAndRecovers) {
  const K_VID_PROPS sp = Props(eZTCC_RGB24, 16, 4), tp = Props(eZTCC_UYVY, 16, 4);
  GuardedBuffer src(PictureBytes(sp)), dst(PictureBytes(tp), 0x44);
  FillRandom(sp, src.Data(), 1);
  // The injected failure is used up by the first conversion, so the second call with the same
  // arguments must succeed. The target must still be untouched in between, which requires the
  // working memory to be obtained before the first write.
  InjectConvertAllocationFailures(1);
  EXPECT_EQ(ConvertRgb24ToUyvy(src.Data(), sp.nRowBytes, dst.Data(), tp.nRowBytes, 16, 4), StatusNoMemory);
  EXPECT_EQ(dst.Bytes(), std::vector<uint8_t>(dst.Size(), 0x44));
  EXPECT_EQ(ConvertRgb24ToUyvy(src.Data(), sp.nRowBytes, dst.Data(), tp.nRowBytes, 16, 4), 0);
}

}  // namespace
