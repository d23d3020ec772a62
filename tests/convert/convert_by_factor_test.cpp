/*
 * Checks ConvertByFactor on synthetic pictures whose right result can be worked out by hand. A
 * test describes source and target in property records, fills a guarded source, converts it and
 * reads pixels back; Paint and Read are the two ends of that path and must agree on every layout,
 * with Codec supplying the colour equations. Where a conversion might leave bytes unwritten, the
 * test runs it twice with the fills of target and work memory exchanged and compares the results.
 * Other tests compare against a UYVY reference run, against the error codes for bad input and
 * failed allocations, and against libyuv where it can be loaded.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libyuv.h>

#include "convert/conversion_matrix.h"
#include "convert/conversion_workspace.h"
#include "convert/convert_memory.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

using Rgb = std::array<int, 3>;  // R, G, B

// Test-side encoders and decoders of one pixel of every format the path takes.
struct Codec {
  bool hd = false;  // HDYC through the HD matrix: BT.709 values

  // Returns Y, Cb, Cr rounded to the nearest integer, the values Paint stores and the tests expect
  // back.
  std::array<int, 3> Yuv(const Rgb& c) const {
    const auto v = hd ? Bt709Yuv(c[0], c[1], c[2]) : Bt601Yuv(c[0], c[1], c[2]);
    return {static_cast<int>(std::lround(v[0])), static_cast<int>(std::lround(v[1])),
            static_cast<int>(std::lround(v[2]))};
  }
  // The equations deliver B, G, R, so the components are reversed here to match Rgb.
  Rgb FromYuv(int y, int cb, int cr) const {
    const auto b = hd ? Bt709Bgr(y, cb, cr) : Bt601Bgr(y, cb, cr);
    return {static_cast<int>(std::lround(b[2])), static_cast<int>(std::lround(b[1])),
            static_cast<int>(std::lround(b[0]))};
  }
};

bool IsPlanar420(eZTCC f) { return f == eZTCC_NV12 || f == eZTCC_I420 || f == eZTCC_YV12; }

// 4:2:0: the luma rows, then (h + 1) / 2 chroma rows at the luma row bytes.
size_t BufferBytes(const K_VID_PROPS& p) {
  // The height may be negative for an RGB picture, hence the absolute values. For 4:2:0 the two
  // half-width chroma planes together take one luma row's bytes per chroma row: with 10-byte rows
  // and 9 lines, 10 * (9 + 5) = 140 bytes.
  const size_t rb = std::abs(p.nRowBytes), h = std::abs(p.nHeight);
  return IsPlanar420(p.fccType) ? rb * (h + (h + 1) / 2) : rb * h;
}

// Writes a picture whose four quadrants have the given colours (or one colour).
void Paint(const K_VID_PROPS& p, uint8_t* data, const Rgb* quadrant, const Codec& codec) {
  const int32_t w = p.nWidth, h = std::abs(p.nHeight), rb = std::abs(p.nRowBytes);
  // Bit 0 of the index selects the right half and bit 1 the lower half. In a picture of one row h
  // / 2 is 0, so its only row counts as lower half and takes entries 2 and 3; callers that paint
  // single rows must fill those.
  auto colourAt = [&](int32_t x, int32_t y) { return quadrant[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; };
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = data + DisplayRowOffset(p, y);
    for (int32_t x = 0; x < w; ++x) {
      const Rgb c = colourAt(x, y);
      const auto yuv = codec.Yuv(c);
      switch (p.fccType) {
        case eZTCC_RGB24:
        case eZTCC_RGB32:
        case eZTCC_ARGB32: {
          uint8_t* px = row + x * RgbBytes(p.fccType);
          px[0] = static_cast<uint8_t>(c[2]);
          px[1] = static_cast<uint8_t>(c[1]);
          px[2] = static_cast<uint8_t>(c[0]);
          if (RgbBytes(p.fccType) == 4) px[3] = 255;
          break;
        }
        case eZTCC_YVYU:  // Y V Y U
          // The setter knows the Y U Y V order, so handing it Cr and Cb exchanged stores Y V Y U.
          // Read undoes the same exchange.
          SetYuvAt(eZTCC_YUY2, row, x, yuv[0], yuv[2], yuv[1]);
          break;
        case eZTCC_v210: {
          // Six pixels share a 16-byte group of twelve samples in the order Cb Y Cr Y, so the
          // group is unpacked, changed and packed again to keep its other pixels. Pixel 9 lies in
          // group 1 at position 3: its luma is sample 7, and its chroma, shared with pixel 8,
          // samples 4 and 6. The shift by 2 turns 8-bit values into 10-bit ones.
          const int32_t g = x / 6;
          uint16_t s[12];
          UnpackV210(row + g * 16, s);
          const int p6 = x % 6;
          s[p6 * 2 + 1] = static_cast<uint16_t>(yuv[0] << 2);
          const int cb = (p6 / 2) * 4;
          s[cb] = static_cast<uint16_t>(yuv[1] << 2);
          s[cb + 2] = static_cast<uint16_t>(yuv[2] << 2);
          PackV210(s, row + g * 16);
          break;
        }
        case eZTCC_NV12:
        case eZTCC_I420:
        case eZTCC_YV12: {
          // The planes are addressed from the start of the buffer and not through the display row,
          // since 4:2:0 rows are stored top-down.
          data[static_cast<ptrdiff_t>(y) * rb + x] = static_cast<uint8_t>(yuv[0]);
          uint8_t* chroma = data + static_cast<ptrdiff_t>(rb) * h;
          // The four pixels of a 2 x 2 block write the same chroma sample, so the last one
          // painted, at the lower right, decides it. With the quadrant borders on even coordinates
          // the four agree.
          const int32_t cx = x / 2, cy = y / 2;
          if (p.fccType == eZTCC_NV12) {
            chroma[cy * rb + cx * 2] = static_cast<uint8_t>(yuv[1]);
            chroma[cy * rb + cx * 2 + 1] = static_cast<uint8_t>(yuv[2]);
          } else {
            uint8_t* second = chroma;
            uint8_t* third = chroma + (rb / 2) * (h / 2);
            // I420 stores U before V, YV12 V before U; the rest of the addressing is the same.
            uint8_t* u = p.fccType == eZTCC_I420 ? second : third;
            uint8_t* v = p.fccType == eZTCC_I420 ? third : second;
            u[cy * (rb / 2) + cx] = static_cast<uint8_t>(yuv[1]);
            v[cy * (rb / 2) + cx] = static_cast<uint8_t>(yuv[2]);
          }
          break;
        }
        default:
          SetYuvAt(p.fccType, row, x, yuv[0], yuv[1], yuv[2]);
      }
    }
  }
}

// The Y, Cb, Cr of a display pixel (v210 as 8-bit), or R, G, B for RGB formats.
std::array<int, 3> Read(const K_VID_PROPS& p, const uint8_t* data, int32_t x, int32_t y) {
  // Mirrors the layouts of Paint. The result is in the format's own colour space, so a caller has
  // to compare RGB targets with R, G, B and the others with Y, Cb, Cr.
  const int32_t h = std::abs(p.nHeight), rb = std::abs(p.nRowBytes);
  const uint8_t* row = data + DisplayRowOffset(p, y);
  switch (p.fccType) {
    case eZTCC_RGB24:
    case eZTCC_RGB32:
    case eZTCC_ARGB32: {
      const uint8_t* px = row + x * RgbBytes(p.fccType);
      return {px[2], px[1], px[0]};
    }
    case eZTCC_YVYU: {
      const auto v = YuvAt(eZTCC_YUY2, row, x);
      return {v[0], v[2], v[1]};
    }
    case eZTCC_v210: {
      auto v = YuvAt(eZTCC_v210, row, x);
      // Dropping the two low bits reverses Paint's shift, so one set of 8-bit expectations serves
      // v210 as well.
      for (int& s : v) s >>= 2;
      return v;
    }
    case eZTCC_NV12:
    case eZTCC_I420:
    case eZTCC_YV12: {
      const uint8_t* chroma = data + static_cast<ptrdiff_t>(rb) * h;
      const int32_t cx = x / 2, cy = y / 2;
      if (p.fccType == eZTCC_NV12) return {data[y * rb + x], chroma[cy * rb + cx * 2], chroma[cy * rb + cx * 2 + 1]};
      const uint8_t* second = chroma;
      // The chroma row count is rounded up, as an odd last luma row has a chroma row of its own: 9
      // luma rows have 5 chroma rows, so with 10-byte rows the third plane begins 25 bytes after
      // the second.
      const uint8_t* third = chroma + (rb / 2) * ((h + 1) / 2);
      const uint8_t* u = p.fccType == eZTCC_I420 ? second : third;
      const uint8_t* v = p.fccType == eZTCC_I420 ? third : second;
      return {data[y * rb + x], u[cy * (rb / 2) + cx], v[cy * (rb / 2) + cx]};
    }
    default:
      return YuvAt(p.fccType, row, x);
  }
}

// The pair test takes this list for both sides, which gives 100 pairs for each of its three size
// pairs.
const eZTCC kFormats[] = {eZTCC_YUY2,  eZTCC_UYVY, eZTCC_HDYC, eZTCC_YVYU, eZTCC_RGB24,
                          eZTCC_RGB32, eZTCC_NV12, eZTCC_I420, eZTCC_YV12, eZTCC_v210};

// The order is top left, top right, bottom left, bottom right, as colourAt in Paint indexes them.
// Any two of the colours differ in some component by far more than the tolerance of 12, so
// exchanged quadrants cannot pass.
const Rgb kQuadrants[4] = {{200, 40, 40}, {40, 200, 60}, {50, 60, 210}, {210, 200, 40}};

// Every pair, scaled and not: each quadrant keeps its colour at its centre.
TEST(ConvertByFactor, EveryPairKeepsEachQuadrantsColour) {
  ConversionWorkspace workspace;
  struct Size {
    int32_t sw, sh, tw, th;
  };
  const Size sizes[] = {{96, 48, 96, 48}, {96, 48, 144, 72}, {144, 72, 96, 48}};
  for (const Size& z : sizes) {
    for (eZTCC s : kFormats) {
      for (eZTCC t : kFormats) {
        SCOPED_TRACE(testing::Message() << FccName(s) << " -> " << FccName(t) << " " << z.sw << "x" << z.sh << " -> "
                                        << z.tw << "x" << z.th);
        const bool scaled = z.sw != z.tw;
        Codec codec;
        // BT.709 values are expected only for an unscaled step between HDYC and RGB, in either
        // direction. Scaled pairs and HDYC to another YUV format use the BT.601 codec; in the
        // latter the same codec paints the source and gives the expected values, so components
        // passed through unchanged match.
        codec.hd = !scaled && ((s == eZTCC_HDYC && IsRgbPacked(t)) || (t == eZTCC_HDYC && IsRgbPacked(s)));
        // An RGB source has a positive height (bottom-up) and an RGB target a negative one
        // (top-down), so a pair of RGB formats also has to turn the rows over; a missed turn would
        // exchange upper and lower quadrants.
        K_VID_PROPS sp = Props(s, z.sw, IsRgbPacked(s) ? z.sh : z.sh),
                    tp = Props(t, z.tw, IsRgbPacked(t) ? -z.th : z.th);
        sp.eScaleType = eKST_IgnoreAR;
        GuardedBuffer src(BufferBytes(sp), 0), dst(BufferBytes(tp), 0x77);
        Paint(sp, src.Data(), kQuadrants, codec);
        ASSERT_EQ(workspace.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 2), S_OK);
        ASSERT_TRUE(dst.GuardsIntact() && src.GuardsIntact());
        for (int q = 0; q < 4; ++q) {
          // The samples are taken at the quadrant centres, for a 96 x 48 target columns 24 and 72
          // and rows 12 and 36, far from the colour borders where scaling blends neighbours.
          const int32_t x = (q & 1) ? tp.nWidth * 3 / 4 : tp.nWidth / 4;
          const int32_t y = (q & 2) ? std::abs(tp.nHeight) * 3 / 4 : std::abs(tp.nHeight) / 4;
          const auto got = Read(tp, dst.Data(), x, y);
          const auto want = IsRgbPacked(t) ? kQuadrants[q] : codec.Yuv(kQuadrants[q]);
          for (int k = 0; k < 3; ++k) ASSERT_NEAR(got[k], want[k], 12) << "quadrant " << q << " component " << k;
        }
      }
    }
  }
}

// 4:3 into 16:9: the side bars are black in every target format.
TEST(ConvertByFactor, LetterboxBarsAreBlack) {
  ConversionWorkspace workspace;
  for (eZTCC t : kFormats) {
    for (eZTCC s : {eZTCC_UYVY, eZTCC_RGB32, eZTCC_I420}) {
      SCOPED_TRACE(testing::Message() << FccName(s) << " -> " << FccName(t));
      K_VID_PROPS sp = Props(s, 120, 90), tp = Props(t, 192, 108);
      // A 4:3 picture 108 rows high is 144 columns wide, so 24 columns stay free on each side of
      // the 192. The probed columns 0, 10, 181 and 191 lie in those bars, column 96 in the middle
      // of the picture.
      sp.nAspectX = 4;
      sp.nAspectY = 3;
      tp.nAspectX = 16;
      tp.nAspectY = 9;
      sp.eScaleType = eKST_LetterBox;
      // The target starts as 0x99, which is not black in any tested format, so a bar that is never
      // written fails.
      GuardedBuffer src(BufferBytes(sp)), dst(BufferBytes(tp), 0x99);
      const Rgb white[4] = {{235, 235, 235}, {235, 235, 235}, {235, 235, 235}, {235, 235, 235}};
      Paint(sp, src.Data(), white, Codec{});
      ASSERT_EQ(workspace.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 4), S_OK);
      // Black in the YUV formats is Y 16 with neutral chroma 128, not zeros. The comparison is
      // exact, as the bars are filled and not computed from the source.
      const std::array<int, 3> black = IsRgbPacked(t) ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{16, 128, 128};
      for (int32_t y : {0, 54, 107})
        for (int32_t x : {0, 10, 181, 191}) ASSERT_EQ(Read(tp, dst.Data(), x, y), black) << x << "," << y;
      // Component 0 is R or Y, depending on the target. White 235 comes out near 218 as luma, so
      // one bound serves both and shows that the picture itself was converted, not only the bars.
      EXPECT_GT(Read(tp, dst.Data(), 96, 54)[0], 150);
      ASSERT_TRUE(dst.GuardsIntact());
    }
  }
}

// A field-coded source (even rows 50, odd rows 200) into a progressive
// target takes the first field only; into an interlaced target of the
// other order each field keeps its value and the picture moves one row.
TEST(ConvertByFactor, FieldsStayApart) {
  ConversionWorkspace workspace;
  const K_VID_PROPS sp = Props(eZTCC_UYVY, 192, 108, eKI_Field1First);
  GuardedBuffer src(BufferBytes(sp));
  for (int32_t y = 0; y < 108; ++y)
    for (int32_t x = 0; x < 192; ++x)
      SetYuvAt(eZTCC_UYVY, src.Data() + y * sp.nRowBytes, x, y % 2 ? 200 : 50, 128, 128);
  const K_VID_PROPS prog = Props(eZTCC_UYVY, 128, 72);
  GuardedBuffer out(BufferBytes(prog));
  ASSERT_EQ(workspace.ConvertByFactor(src.Data(), out.Data(), nullptr, nullptr, &sp, &prog, 4), S_OK);
  // A scaler that mixed the fields would give values between 50 and 200; a result within 1 of 50
  // on all rows shows that only the even source rows were used.
  for (int32_t y = 0; y < 72; ++y) ASSERT_NEAR(Read(prog, out.Data(), 64, y)[0], 50, 1) << y;

  K_VID_PROPS other = Props(eZTCC_I420, 128, 72, eKI_Field2First);
  GuardedBuffer inter(BufferBytes(other));
  ASSERT_EQ(workspace.ConvertByFactor(src.Data(), inter.Data(), nullptr, nullptr, &sp, &other, 4), S_OK);
  // Fields resized apart give even rows 50 and odd rows 200; the turn moves the picture down one row.
  EXPECT_NEAR(Read(other, inter.Data(), 64, 0)[0], 50, 1);
  // After the turn row y holds what row y - 1 held: row 1 has the 50 of row 0, row 2 the 200 of
  // row 1. Row 0 has no row above it and is checked on its own.
  for (int32_t y = 1; y < 72; ++y) ASSERT_NEAR(Read(other, inter.Data(), 64, y)[0], y % 2 ? 50 : 200, 1) << y;
  EXPECT_TRUE(inter.GuardsIntact());
}

// A cropped RGB source written into field targets of the crop's field
// size: only the rectangle is copied (the whole source row would run past
// the target). A progressive source gives each field target one field:
// rows 1, 3, 5 ... the first, rows 0, 2, 4 ... the second.
TEST(ConvertByFactor, CroppedRgbIntoAFieldTarget) {
  ConversionWorkspace workspace;
  // 2:1 cropped to 38:25: 24 columns off each side, 152 left.
  K_VID_PROPS sp = Props(eZTCC_RGB32, 200, -200), tp = Props(eZTCC_RGB32, 152, -100);
  sp.nAspectX = 2;
  sp.nAspectY = 1;
  tp.nAspectX = 38;
  tp.nAspectY = 25;
  sp.eScaleType = eKST_Crop;
  GuardedBuffer src(BufferBytes(sp)), first(BufferBytes(tp), 0x55), second(BufferBytes(tp), 0x55);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      uint8_t* px = src.Data() + y * 800 + x * 4;
      // Blue carries the column and green the row, both at most 199 and so within a byte. Each
      // target pixel thus names the source pixel it came from.
      px[0] = static_cast<uint8_t>(x);
      px[1] = static_cast<uint8_t>(y);
      px[2] = 7;
      px[3] = 255;
    }
  // The whole target is null here: field targets may be asked for alone.
  ASSERT_EQ(workspace.ConvertByFactor(src.Data(), nullptr, first.Data(), second.Data(), &sp, &tp, 2), S_OK);
  ASSERT_TRUE(first.GuardsIntact());
  ASSERT_TRUE(second.GuardsIntact());
  for (int32_t y = 0; y < 100; y += 9)
    for (int32_t x = 0; x < 152; x += 7) {
      const uint8_t* a = first.Data() + y * 608 + x * 4;
      const uint8_t* b = second.Data() + y * 608 + x * 4;
      // The 24 cropped columns shift the column number, and the row number shows the field. Target
      // row 99 of the first field comes from source row 199, of the second from row 198.
      ASSERT_EQ(a[0], x + 24) << x << "," << y;
      ASSERT_EQ(a[1], 2 * y + 1) << x << "," << y;
      ASSERT_EQ(b[0], x + 24) << x << "," << y;
      ASSERT_EQ(b[1], 2 * y) << x << "," << y;
    }
}

// Every target handed in is written. Source rows alternate 50 (even) and
// 200 (odd), field 1 first: a progressive whole target beside field targets
// gets the first field as it does alone; the field targets of an interlaced
// RGB target get their fields as half-height pictures, as planar ones do.
TEST(ConvertByFactor, EveryGivenTargetIsWritten) {
  ConversionWorkspace workspace;
  for (eZTCC fcc : {eZTCC_UYVY, eZTCC_RGB32}) {
    const bool rgb = fcc == eZTCC_RGB32;
    const K_VID_PROPS sp = Props(fcc, 64, rgb ? -32 : 32, eKI_Field1First);
    GuardedBuffer src(BufferBytes(sp));
    const Codec codec;
    const Rgb low{50, 50, 50}, high{200, 200, 200};
    for (int32_t y = 0; y < 32; ++y) {
      // All four entries are alike because Paint puts a single row into the lower quadrants, and
      // so takes only entries 2 and 3.
      const Rgb row[4] = {y % 2 ? high : low, y % 2 ? high : low, y % 2 ? high : low, y % 2 ? high : low};
      // The record is narrowed to one row and Paint is given that row's address, so the
      // alternating rows are set one at a time in storage order. The height keeps its sign, which
      // keeps RGB top-down.
      K_VID_PROPS one = sp;
      one.nHeight = rgb ? -1 : 1;
      Paint(one, src.Data() + static_cast<ptrdiff_t>(y) * sp.nRowBytes, row, codec);
    }
    auto level = [&](const K_VID_PROPS& p, const uint8_t* data, int32_t y) {
      const auto v = Read(p, data, 20, y);
      // Green is compared for both formats. The UYVY pixel is decoded first, so grey 50, stored as
      // luma 59, reads as 50 again and the same limits apply.
      return rgb ? v[1] : codec.FromYuv(v[0], v[1], v[2])[1];
    };

    const K_VID_PROPS prog = Props(fcc, 48, rgb ? -24 : 24);
    // With a progressive target record each field target is a full picture of 24 rows, scaled from
    // its own field, and the whole target repeats the first field.
    GuardedBuffer whole(BufferBytes(prog), 0x11), f1(BufferBytes(prog), 0x11), f2(BufferBytes(prog), 0x11);
    ASSERT_EQ(workspace.ConvertByFactor(src.Data(), whole.Data(), f1.Data(), f2.Data(), &sp, &prog, 2), S_OK);
    for (int32_t y = 0; y < 24; ++y) {
      EXPECT_NEAR(level(prog, whole.Data(), y), 50, 3) << y;
      EXPECT_NEAR(level(prog, f1.Data(), y), 50, 3) << y;
      EXPECT_NEAR(level(prog, f2.Data(), y), 200, 3) << y;
    }

    const K_VID_PROPS inter = Props(fcc, 64, rgb ? -32 : 32, eKI_Field1First);
    // The field targets are allocated at the size of the frame, though only their upper 16 rows
    // take a field; the loop below reads no further.
    GuardedBuffer frame(BufferBytes(inter), 0x11), g1(BufferBytes(inter), 0x11), g2(BufferBytes(inter), 0x11);
    ASSERT_EQ(workspace.ConvertByFactor(src.Data(), frame.Data(), g1.Data(), g2.Data(), &sp, &inter, 2), S_OK);
    for (int32_t y = 0; y < 32; ++y) EXPECT_NEAR(level(inter, frame.Data(), y), y % 2 ? 200 : 50, 3) << y;
    for (int32_t y = 0; y < 16; ++y) {
      EXPECT_NEAR(level(inter, g1.Data(), y), 50, 3) << fcc << " " << y;
      EXPECT_NEAR(level(inter, g2.Data(), y), 200, 3) << fcc << " " << y;
    }
    EXPECT_TRUE(whole.GuardsIntact() && f1.GuardsIntact() && f2.GuardsIntact());
    EXPECT_TRUE(frame.GuardsIntact() && g1.GuardsIntact() && g2.GuardsIntact());
  }
}

// Bytes of a picture as stored (a 4:2:0 picture's chroma rows are h / 2).
size_t StoredBytes(const K_VID_PROPS& p) {
  // The chroma rows are counted as (h + 1) / 2, so a 6 x 3 picture with 6-byte rows has 18 + 2 * 3
  // * 2 = 30 bytes. With an odd row length this is less than BufferBytes; comparisons stop here so
  // that bytes outside the planes do not count.
  const size_t rb = std::abs(p.nRowBytes), h = std::abs(p.nHeight);
  return IsPlanar420(p.fccType) ? rb * h + 2 * (rb / 2) * ((h + 1) / 2) : rb * h;
}

// Leaves every work block holding `fill`, so that a target byte taken from
// work memory nothing wrote shows.
void FillScratch(ConversionWorkspace& ws, uint8_t fill) {
  for (CHeapBlob& b : ws.workBuffers) {
    // The blocks are allocated before the conversion so that there is memory to fill. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(SUCCEEDED(ConvertBlobAlloc(b, 1u << 16)));
    // The whole capacity is filled, not only the size asked for, since a later request may be
    // served from the rest of the block.
    std::memset(b.m_pData, fill, b.m_cbCapacity);
  }
}

// I420 10 x 9 unscaled into 6 x 3: the placement centres the window at
// left 2 and top 4, bottom 9 - 4, so source row 4, columns 2 to 7, is
// stretched over the three target rows (and a 4:2:0 target's two chroma
// rows), with the chroma of chroma row 2, columns 1 to 3, though that
// rectangle halved is no row at all.
TEST(ConvertByFactor, UnscaledCropOfOneRowKeepsItsChroma) {
  K_VID_PROPS sp = Props(eZTCC_I420, 10, 9);
  sp.eScaleType = eKST_NoScale;
  GuardedBuffer src(BufferBytes(sp));
  // Luma 10 x 9, then U and V of 5 x 5 each.
  for (size_t i = 0; i < 140; ++i) src.Data()[i] = static_cast<uint8_t>(i < 90 ? 20 + i : 40 + i);
  auto luma = [&](int32_t x) { return src.Data()[4 * 10 + 2 + x]; };
  // Chroma row 2, column 1 of U is byte 90 + 11 = 101, value 141; the same place in V is byte 126,
  // value 166.
  auto u = [&](int32_t cx) { return src.Data()[90 + 2 * 5 + 1 + cx]; };
  auto v = [&](int32_t cx) { return src.Data()[115 + 2 * 5 + 1 + cx]; };
  for (eZTCC t : {eZTCC_NV12, eZTCC_I420, eZTCC_YV12, eZTCC_UYVY, eZTCC_YUY2}) {
    // The same crop goes through ConvertByFactor directly and through the general entry, which
    // must give the same pixels.
    for (bool entry : {false, true}) {
      SCOPED_TRACE(testing::Message() << FccName(t) << (entry ? " through the entry" : ""));
      const K_VID_PROPS tp = Props(t, 6, 3);
      std::vector<uint8_t> earlier;
      for (uint8_t fill : {0xEE, 0x11}) {
        ConversionWorkspace ws;
        // The work memory gets the complement of the target's fill, so the runs exchange 0xEE and
        // 0x11. A byte left as it was, or copied from unwritten work memory, differs between them.
        FillScratch(ws, static_cast<uint8_t>(~fill));
        GuardedBuffer dst(BufferBytes(tp), fill);
        const HRESULT hr = entry ? ws.ConvertPictureGuarded(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 2, -1)
                                 : ws.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 2);
        ASSERT_EQ(hr, S_OK);
        ASSERT_TRUE(dst.GuardsIntact());
        for (int32_t y = 0; y < 3; ++y)
          for (int32_t x = 0; x < 6; ++x) {
            const auto got = Read(tp, dst.Data(), x, y);
            ASSERT_EQ(got[0], luma(x)) << x << "," << y;
            // The expected chroma does not depend on y: the one cropped chroma row serves all
            // three target rows.
            ASSERT_EQ(got[1], u(x / 2)) << x << "," << y;
            ASSERT_EQ(got[2], v(x / 2)) << x << "," << y;
          }
        std::vector<uint8_t> now(dst.Data(), dst.Data() + StoredBytes(tp));
        // The first run has nothing to compare with and only leaves its bytes for the second.
        if (!earlier.empty()) {
          ASSERT_EQ(now, earlier);
        }
        earlier = now;
      }
    }
  }
}

// Rectangles that halve to nothing in some plane: a crop of one row, the
// fields of it, the second chroma field of a 4:2:0 picture of two rows.
// Every byte of each target is written, the same whatever the targets and
// the work memory held before.
TEST(ConvertByFactor, RectanglesHalvedToNothingStillWriteEveryByte) {
  struct Case {
    eZTCC s;
    int32_t sw, sh;
    eKInterlace si;
    eKScaleType scale;
    eZTCC t;
    int32_t tw, th;
    eKInterlace ti;
    // These select the targets handed in: the whole picture, the two field targets, or both.
    bool whole, fields;
  };
  // The first five crop nine rows to the one row of an unscaled window. The last two have two luma
  // rows but one chroma row, so each field has a luma row while the second has no chroma row left.
  const Case cases[] = {
      {eZTCC_I420, 10, 9, eKI_Progressive, eKST_NoScale, eZTCC_NV12, 6, 3, eKI_Progressive, true, false},
      {eZTCC_NV12, 10, 9, eKI_Progressive, eKST_NoScale, eZTCC_RGB32, 6, -3, eKI_Progressive, true, false},
      {eZTCC_YV12, 10, 9, eKI_Field1First, eKST_NoScale, eZTCC_I420, 6, 3, eKI_Field2First, true, false},
      {eZTCC_UYVY, 10, 9, eKI_Progressive, eKST_NoScale, eZTCC_UYVY, 6, 3, eKI_Progressive, false, true},
      {eZTCC_RGB24, 10, 9, eKI_Field1First, eKST_NoScale, eZTCC_YV12, 6, 3, eKI_Progressive, false, true},
      {eZTCC_I420, 12, 2, eKI_Field1First, eKST_IgnoreAR, eZTCC_UYVY, 8, 6, eKI_Progressive, true, false},
      {eZTCC_NV12, 12, 2, eKI_Field2First, eKST_IgnoreAR, eZTCC_RGB24, 8, 6, eKI_Progressive, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FccName(c.s) << " " << c.sw << "x" << c.sh << " -> " << FccName(c.t) << " "
                                    << c.tw << "x" << c.th);
    K_VID_PROPS sp = Props(c.s, c.sw, c.sh, c.si);
    sp.eScaleType = c.scale;
    const K_VID_PROPS tp = Props(c.t, c.tw, c.th, c.ti);
    GuardedBuffer src(BufferBytes(sp));
    // The generator restarts from the same seed for each case, and the source stays the same over
    // both fills, so a difference between the runs can come only from the earlier contents of the
    // memory.
    std::mt19937 rng(11);
    for (size_t i = 0; i < src.Size(); ++i) src.Data()[i] = static_cast<uint8_t>(rng());
    std::vector<uint8_t> earlier[3];
    for (uint8_t fill : {0xEE, 0x11}) {
      ConversionWorkspace ws;
      FillScratch(ws, static_cast<uint8_t>(~fill));
      GuardedBuffer whole(BufferBytes(tp), fill), first(BufferBytes(tp), fill), second(BufferBytes(tp), fill);
      ASSERT_EQ(ws.ConvertByFactor(src.Data(), c.whole ? whole.Data() : nullptr, c.fields ? first.Data() : nullptr,
                                   c.fields ? second.Data() : nullptr, &sp, &tp, 2),
                S_OK);
      // The slots match those of earlier[], and a target that was not handed in is null and
      // skipped. No pixel values are checked here, only that the result does not depend on the
      // fills.
      GuardedBuffer* out[3] = {c.whole ? &whole : nullptr, c.fields ? &first : nullptr, c.fields ? &second : nullptr};
      for (int i = 0; i < 3; ++i) {
        if (!out[i]) continue;
        ASSERT_TRUE(out[i]->GuardsIntact());
        std::vector<uint8_t> now(out[i]->Data(), out[i]->Data() + StoredBytes(tp));
        if (!earlier[i].empty()) {
          EXPECT_EQ(now, earlier[i]) << "target " << i;
        }
        earlier[i] = now;
      }
    }
  }
}

// v210 targets are made from UYVY work pictures: a field target takes from
// its work picture only what the UYVY conversion wrote there, as a UYVY
// field target does, and keeps the rest as handed in. Beside a whole
// target, a progressive source writes no field target, and an interlaced
// one writes each field target's first rows (its field, half the height).
TEST(ConvertByFactor, V210FieldTargetsKeepWhatTheirFieldDoesNotWrite) {
  for (eKInterlace il : {eKI_Progressive, eKI_Field1First, eKI_Field2First}) {
    SCOPED_TRACE(il);
    // Width 48 is eight whole v210 groups, 128 bytes, so a row ends without a partly used group.
    // The UYVY record has the target's size and stands in for the work picture.
    const K_VID_PROPS sp = Props(eZTCC_UYVY, 96, 32, il), tp = Props(eZTCC_v210, 48, 16, il),
                      up = Props(eZTCC_UYVY, 48, 16, il);
    GuardedBuffer src(BufferBytes(sp));
    FillRandom(sp, src.Data(), 3);
    // This is the number of rows written to each field target beside a whole target: none from a
    // progressive source, half of 16 from an interlaced one.
    const int32_t rows = il == eKI_Progressive ? 0 : 8;

    ConversionWorkspace reference;
    GuardedBuffer uw(BufferBytes(up)), u1(BufferBytes(up), 0xEE), u2(BufferBytes(up), 0xEE);
    // The reference converts the same source to UYVY targets and packs those to v210 below, the
    // route the v210 conversion itself has to match byte for byte.
    ASSERT_EQ(reference.ConvertByFactor(src.Data(), uw.Data(), u1.Data(), u2.Data(), &sp, &up, 2), S_OK);
    K_VID_PROPS uh = up, th = tp;
    // The records of a field are cut to its written rows, so the packing pass does not read the
    // untouched rest.
    uh.nHeight = th.nHeight = rows;
    std::vector<uint8_t> wantWhole(BufferBytes(tp)), wantField[2];
    ASSERT_EQ(RunConversionPass(uw.Data(), wantWhole.data(), &up, &tp), S_OK);
    const GuardedBuffer* uf[2] = {&u1, &u2};
    for (int i = 0; i < 2; ++i) {
      const size_t written = static_cast<size_t>(rows) * up.nRowBytes;
      // This confirms the row count on the UYVY side first: all bytes after the written rows still
      // hold 0xEE. For a progressive source that is the whole field target.
      for (size_t k = written; k < uf[i]->Size(); ++k) ASSERT_EQ(uf[i]->Data()[k], 0xEE) << "UYVY field " << i;
      wantField[i].assign(static_cast<size_t>(rows) * tp.nRowBytes, 0);
      // With no rows there is nothing to pack, and the expected field stays empty.
      if (rows) {
        ASSERT_EQ(RunConversionPass(uf[i]->Data(), wantField[i].data(), &uh, &th), S_OK);
      }
    }

    for (uint8_t fill : {0xEE, 0x11}) {
      ConversionWorkspace ws;
      FillScratch(ws, static_cast<uint8_t>(~fill));
      GuardedBuffer w(BufferBytes(tp), fill), f1(BufferBytes(tp), fill), f2(BufferBytes(tp), fill);
      ASSERT_EQ(ws.ConvertByFactor(src.Data(), w.Data(), f1.Data(), f2.Data(), &sp, &tp, 2), S_OK);
      EXPECT_EQ(w.Bytes(), wantWhole);
      const GuardedBuffer* f[2] = {&f1, &f2};
      for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> want = wantField[i];
        // The part behind the field's rows is expected to hold the fill handed in. With no rows
        // written that is the entire buffer.
        want.resize(f[i]->Size(), fill);
        EXPECT_EQ(f[i]->Bytes(), want) << "field target " << i << " filled " << int(fill);
        EXPECT_TRUE(f[i]->GuardsIntact());
      }
    }
  }
}

TEST(ConvertByFactor, RefusalsAndRecovery) {
  ConversionWorkspace workspace;
  const K_VID_PROPS sp = Props(eZTCC_UYVY, 32, 16), tp = Props(eZTCC_I420, 48, 24);
  GuardedBuffer src(BufferBytes(sp)), dst(BufferBytes(tp));
  // A missing source and a call without a single target give the same error.
  EXPECT_EQ(workspace.ConvertByFactor(nullptr, dst.Data(), nullptr, nullptr, &sp, &tp, 2), E_POINTER);
  EXPECT_EQ(workspace.ConvertByFactor(src.Data(), nullptr, nullptr, nullptr, &sp, &tp, 2), E_POINTER);
  const K_VID_PROPS r210 = Props(eZTCC_r210, 32, 16);
  GuardedBuffer rs(BufferBytes(r210));
  EXPECT_EQ(workspace.ConvertByFactor(rs.Data(), dst.Data(), nullptr, nullptr, &r210, &tp, 2), kNoConversionRouteHr);
  K_VID_PROPS bad = sp;
  // A row of 32 UYVY pixels needs 64 bytes; a length of 8 has to be refused before any row is
  // read.
  bad.nRowBytes = 8;
  EXPECT_EQ(workspace.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &bad, &tp, 2), E_INVALIDARG);
  for (int32_t n = 1; n <= 3; ++n) {
    // The reset comes before each injected failure because the successful call of the round before
    // has left its blocks in the workspace, and a call that finds them has nothing to allocate.
    workspace.Reset();
    InjectConvertAllocationFailures(n);
    EXPECT_EQ(workspace.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 2), E_OUTOFMEMORY) << n;
    InjectConvertAllocationFailures(0);
    // The same workspace is used without another reset: a failed allocation must leave it fit for
    // the next call.
    EXPECT_EQ(workspace.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 2), S_OK);
  }
}

// libyuv, loaded at run time, as a second opinion on UYVY -> I420 -> RGB32.
class LibYuv {
 public:
  // If the library cannot be loaded, both function pointers keep their null defaults and Ready
  // returns false. The symbols are found under their plain names because libyuv exports them with
  // C linkage.
  LibYuv() : m_lib(dlopen("libyuv.so.0", RTLD_NOW | RTLD_LOCAL)) {
    if (!m_lib) return;
    toI420 = reinterpret_cast<decltype(toI420)>(dlsym(m_lib, "UYVYToI420"));
    toArgb = reinterpret_cast<decltype(toArgb)>(dlsym(m_lib, "I420ToARGB"));
  }
  ~LibYuv() {
    // The function pointers are valid only until this point, so the object must outlive all calls
    // through them.
    if (m_lib) dlclose(m_lib);
  }
  bool Ready() const { return toI420 && toArgb; }
  // The types come from the header through decltype, which does not evaluate its operand, so the
  // test does not have to be linked with libyuv.
  decltype(&libyuv::UYVYToI420) toI420 = nullptr;
  decltype(&libyuv::I420ToARGB) toArgb = nullptr;

 private:
  void* m_lib;
};

TEST(ConvertByFactor, UyvyToI420ToRgb32MatchesBt601AndLibyuv) {
  LibYuv yuv;
  if (!yuv.Ready()) GTEST_SKIP() << "libyuv.so.0 cannot be loaded";
  const int32_t w = 1920, h = 1080;
  ConversionWorkspace workspace;
  const K_VID_PROPS sp = Props(eZTCC_UYVY, w, h), ip = Props(eZTCC_I420, w, h), rp = Props(eZTCC_RGB32, w, -h);
  for (int pattern = 0; pattern < 2; ++pattern) {
    SCOPED_TRACE(pattern == 0 ? "colour bars" : "random luma, column-constant chroma");
    GuardedBuffer src(BufferBytes(sp)), i420(BufferBytes(ip)), rgb(BufferBytes(rp));
    std::mt19937 rng(5);
    const Rgb bars[8] = {{180, 180, 180}, {180, 180, 16}, {16, 180, 180}, {16, 180, 16},
                         {180, 16, 180},  {180, 16, 16},  {16, 16, 180},  {16, 16, 16}};
    // One chroma pair per two columns, the same in all rows: 4:2:0 joins the chroma of two rows,
    // and with equal rows nothing is lost. The result can then be compared with the chroma of the
    // source pixel.
    std::vector<int> cb(w / 2), cr(w / 2);
    for (int32_t i = 0; i < w / 2; ++i) {
      cb[i] = 40 + static_cast<int>(rng() % 176);
      cr[i] = 40 + static_cast<int>(rng() % 176);
    }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        if (pattern == 0) {
          // Eight bars of 240 columns fill the 1920; the even width keeps both pixels of a chroma
          // pair in one bar.
          const auto v = Codec{}.Yuv(bars[x / 240]);
          SetYuvAt(eZTCC_UYVY, src.Data() + y * sp.nRowBytes, x, v[0], v[1], v[2]);
        } else {
          SetYuvAt(eZTCC_UYVY, src.Data() + y * sp.nRowBytes, x, 16 + static_cast<int>(rng() % 220), cb[x / 2],
                   cr[x / 2]);
        }
      }
    ASSERT_EQ(workspace.ConvertByFactor(src.Data(), i420.Data(), nullptr, nullptr, &sp, &ip, 2), S_OK);
    ASSERT_EQ(workspace.ConvertByFactor(i420.Data(), rgb.Data(), nullptr, nullptr, &ip, &rp, 2), S_OK);
    // The planes are tight, and libyuv's ARGB is stored as B, G, R, A in memory, the byte order of
    // RGB32, so both results are compared byte by byte. The negative height of rp keeps the rows
    // top-down like libyuv's.
    std::vector<uint8_t> ly(w * h), lu(w * h / 4), lv(w * h / 4), largb(w * h * 4);
    ASSERT_EQ(yuv.toI420(src.Data(), w * 2, ly.data(), w, lu.data(), w / 2, lv.data(), w / 2, w, h), 0);
    ASSERT_EQ(yuv.toArgb(ly.data(), w, lu.data(), w / 2, lv.data(), w / 2, largb.data(), w * 4, w, h), 0);
    int worstEq = 0, worstLib = 0;
    // Every seventh row is enough for so large a picture, and the odd step reaches both even and
    // odd rows.
    for (int32_t y = 0; y < h; y += 7)
      for (int32_t x = 0; x < w; ++x) {
        const auto in = YuvAt(eZTCC_UYVY, src.Data() + y * sp.nRowBytes, x);
        const auto e = Bt601Bgr(in[0], in[1], in[2]);
        const uint8_t* got = rgb.Data() + static_cast<ptrdiff_t>(y) * w * 4 + x * 4;
        const uint8_t* lib = largb.data() + static_cast<ptrdiff_t>(y) * w * 4 + x * 4;
        for (int k = 0; k < 3; ++k) {
          // The deviation is rounded up, so 1.2 counts as 2; the small subtraction keeps
          // floating-point noise on a whole number from adding a step.
          worstEq = std::max(worstEq, static_cast<int>(std::ceil(std::fabs(got[k] - e[k]) - 1e-9)));
          worstLib = std::max(worstLib, std::abs(got[k] - lib[k]));
        }
      }
    // The equations are applied to the UYVY source, so this bound covers the rounding of both
    // conversions. The bound against libyuv is one wider, as its own rounding adds to the
    // difference.
    EXPECT_LE(worstEq, 2);
    EXPECT_LE(worstLib, 3);
  }
}

TEST(ConvertByFactor, V210ScalesThroughUyvy) {
  ConversionWorkspace workspace;
  const K_VID_PROPS sp = Props(eZTCC_v210, 192, 108), tp = Props(eZTCC_v210, 96, 54);
  GuardedBuffer src(BufferBytes(sp)), dst(BufferBytes(tp), 0);
  Paint(sp, src.Data(), kQuadrants, Codec{});
  ASSERT_EQ(workspace.ConvertByFactor(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 4), S_OK);
  const auto want = Codec{}.Yuv(kQuadrants[3]);
  // Column 72 of 96 and row 40 of 54 lie well inside the lower right quadrant, hence entry 3.
  const auto got = Read(tp, dst.Data(), 72, 40);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3);
  EXPECT_TRUE(dst.GuardsIntact());
}

}  // namespace
