/*
 * Runs the pixel conversions on small pictures and compares the returned status and the written
 * bytes with expected ones. Colour conversions are measured against double-precision BT.601
 * formulas, layout conversions against bytes worked out by hand. Two lists wrap conversions of
 * different signatures in one callable shape, so a single grid or anchor test can loop over them.
 * Buffers start out filled with the marker 0xEE, which shows what a conversion leaves alone when a
 * size is odd or refused. The tight-row NV12 test goes through the dispatch tables slot by slot,
 * while the other tests call the plain functions.
 */
#include "primitives/pixel/pixel_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// A picture of rows with a step, filled with a marker so untouched bytes show.
struct Picture {
  // The three extra bytes per row make the step differ from the row's size, so code that advances
  // by the row size lands on the wrong bytes. A row count of 0 still allocates one row, which
  // keeps Row(0) inside the buffer.
  Picture(int32_t rowBytes, int32_t rows, uint8_t fill = 0xEE)
      : step(rowBytes + 3), data(static_cast<size_t>(step) * std::max(rows, 1), fill) {}
  uint8_t* Row(int32_t r) { return data.data() + static_cast<ptrdiff_t>(r) * step; }
  // Must stay declared before `data`: members are initialised in declaration order, and the size
  // of `data` is computed from `step`.
  int32_t step;
  std::vector<uint8_t> data;
};

// Plane 0 is luma, planes 1 and 2 are chroma with a size of their own. The entries of `ptr` aim
// into the vectors of `p`, so the object is used in place or by reference; a copy would still
// point at the buffers of its source.
struct Planes {
  Planes(int32_t w, int32_t h, int32_t chromaW, int32_t chromaH, uint8_t fill = 0xEE)
      : p{Picture(w, h, fill), Picture(chromaW, chromaH, fill), Picture(chromaW, chromaH, fill)} {
    for (int i = 0; i < 3; ++i) {
      ptr[i] = p[i].data.data();
      steps[i] = p[i].step;
    }
  }
  Picture p[3];
  uint8_t* ptr[3];
  int32_t steps[3];
  // Gives the plane list in the form the reading conversions take, with const at both pointer
  // levels, which C++ converts to implicitly.
  const uint8_t* const* In() const { return ptr; }
};

// BT.601 studio range in double precision.
std::array<double, 3> Bt601Yuv(double r, double g, double b) {
  // The luma weights add up to 219, so white gives 16 + 219 = 235. Each chroma row of weights adds
  // up to zero, so any grey gives exactly 128.
  return {16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255, 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255,
          128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255};
}
std::array<double, 3> Bt601Bgr(double y, double u, double v) {
  // Luma 16 to 235 is stretched over 0 to 255, and chroma by 255 / 224. The clamp is needed
  // because many Y, U, V triples lie outside the RGB cube: Y 255 with V 255 gives a red near 481.
  // The result is in B, G, R order, as the pixels lie in memory.
  const double ys = 255.0 / 219 * (y - 16), cs = 255.0 / 224;
  const double r = ys + cs * 1.402 * (v - 128);
  const double g = ys - cs * (1.772 * 0.114 / 0.587) * (u - 128) - cs * (1.402 * 0.299 / 0.587) * (v - 128);
  const double b = ys + cs * 1.772 * (u - 128);
  auto clamp = [](double x) { return std::clamp(x, 0.0, 255.0); };
  return {clamp(b), clamp(g), clamp(r)};
}

// Tells ConvertUniform where the samples of a pixel lie in the output.
enum class Layout { Uyvy, Yuy2, Planar422, Planar420 };

// An RGB-to-YUV member applied to a uniform 4 x 2 picture, returning Y, U, V.
struct RgbToYuvMember {
  const char* name;
  int bpp;
  Layout layout;
  // Receives both kinds of destination and writes to only one: packed members use the Picture,
  // planar members the Planes.
  std::function<PrimitiveStatus(const uint8_t*, int32_t, Planes&, Picture&)> run;
};

// The two adapters fix the size at 4 x 2 and hide the signature, so the callers must supply
// buffers of at least that size. The generic lambdas keep the function itself by value, so the
// returned list does not refer to anything local.
std::vector<RgbToYuvMember> RgbToYuvMembers() {
  auto packed = [](auto fn) {
    return [fn](const uint8_t* s, int32_t st, Planes&, Picture& d) { return fn(s, st, d.Row(0), d.step, 4, 2); };
  };
  auto planar = [](auto fn) {
    return [fn](const uint8_t* s, int32_t st, Planes& p, Picture&) { return fn(s, st, p.ptr, p.steps, 4, 2); };
  };
  return {
      {"ConvertRgb32ToUyvy", 4, Layout::Uyvy, packed(ConvertRgb32ToUyvy)},
      {"ConvertRgb32ToYuy2", 4, Layout::Yuy2, packed(ConvertRgb32ToYuy2)},
      {"ConvertRgb24ToYuy2", 3, Layout::Yuy2, packed(ConvertRgb24ToYuy2)},
      {"ConvertRgb24ToPlanar420", 3, Layout::Planar420, planar(ConvertRgb24ToPlanar420)},
      {"ConvertRgb32ToPlanar420", 4, Layout::Planar420, planar(ConvertRgb32ToPlanar420)},
      {"ConvertRgb32ToPlanar422", 4, Layout::Planar422, planar(ConvertRgb32ToPlanar422)},
      {"ConvertRgb24ToPlanar422", 3, Layout::Planar422, planar(ConvertRgb24ToPlanar422)},
  };
}

// Converts one colour and reads back a single pixel. Since the picture is uniform, each pixel
// should carry the same Y, U and V, and one away from the first position also shows that the
// conversion moved on along the row.
std::array<int, 3> ConvertUniform(const RgbToYuvMember& m, int b, int g, int r) {
  Picture src(4 * m.bpp, 2);
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) {
      uint8_t* p = src.Row(row) + i * m.bpp;
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      // A fourth byte that is neither 0 nor 255 would shift the exact anchors if it leaked into
      // the sums.
      if (m.bpp == 4) p[3] = 77;
    }
  }
  // Two chroma rows are enough for 4:2:2; the 4:2:0 members need only the first, which is the one
  // read back below.
  Planes planes(4, 2, 2, 2);
  Picture dst(8, 2);
  EXPECT_EQ(m.run(src.Row(0), src.step, planes, dst), StatusOk);
  switch (m.layout) {
    case Layout::Uyvy:
      // The second UYVY group of row 1 starts at byte 4 as U, Y, V, Y, so Y is byte 5, U byte 4
      // and V byte 6.
      return {dst.Row(1)[5], dst.Row(1)[4], dst.Row(1)[6]};
    case Layout::Yuy2:
      // The second YUY2 group starts at byte 4 as Y, U, Y, V; byte 6 is the luma of the last
      // pixel.
      return {dst.Row(1)[6], dst.Row(1)[5], dst.Row(1)[7]};
    default:
      // The last luma sample and the last chroma sample of row 0, which exist in both planar
      // layouts.
      return {planes.ptr[0][3], planes.ptr[1][1], planes.ptr[2][1]};
  }
}

TEST(RgbToYuv, BlackAndWhiteAnchors) {
  for (const auto& m : RgbToYuvMembers()) {
    SCOPED_TRACE(m.name);
    // Black and white must match exactly, where the grid test below tolerates a difference of one.
    EXPECT_EQ(ConvertUniform(m, 0, 0, 0), (std::array<int, 3>{16, 128, 128}));
    EXPECT_EQ(ConvertUniform(m, 255, 255, 255), (std::array<int, 3>{235, 128, 128}));
  }
}

TEST(RgbToYuv, WithinOneOfBt601OnAGrid) {
  for (const auto& m : RgbToYuvMembers()) {
    SCOPED_TRACE(m.name);
    int worst = 0;
    // The steps 17, 15 and 51 all divide 255, so both ends of every channel are on the grid, 16 x
    // 18 x 6 = 1728 colours in all.
    for (int r = 0; r < 256; r += 17) {
      for (int g = 0; g < 256; g += 15) {
        for (int b = 0; b < 256; b += 51) {
          const auto got = ConvertUniform(m, b, g, r);
          const auto want = Bt601Yuv(r, g, b);
          for (int c = 0; c < 3; ++c) {
            // Only the largest error is kept and it is checked once per member, so a bad
            // conversion reports one failure and not one per colour.
            worst = std::max(worst, std::abs(got[c] - static_cast<int>(std::lround(want[c]))));
          }
        }
      }
    }
    EXPECT_LE(worst, 1);
  }
}

// A YUV-to-RGB member applied to a uniform 2 x 2 picture, returning B, G, R of pixel (1, 1).
struct YuvToRgbMember {
  const char* name;
  int bpp;
  // Takes Y, U, V and an output that must have room for `bpp` bytes; returns the status of the
  // conversion.
  std::function<PrimitiveStatus(int, int, int, uint8_t*)> run;
};

// Each entry builds a uniform 2 x 2 source, converts it and copies out the last pixel. The flags
// given to the adapters must agree with the function: `uyvy` sets the byte order of the source,
// `alpha` the pixel size, and `chromaRows` is 1 for 4:2:0 and 2 for 4:2:2.
std::vector<YuvToRgbMember> YuvToRgbMembers() {
  auto packed = [](auto fn, bool uyvy, bool alpha) {
    return [=](int y, int u, int v, uint8_t* out) {
      Picture src(4, 2);
      for (int row = 0; row < 2; ++row) {
        uint8_t* s = src.Row(row);
        if (uyvy) {
          s[0] = u;
          s[1] = y;
          s[2] = v;
          s[3] = y;
        } else {
          s[0] = y;
          s[1] = u;
          s[2] = y;
          s[3] = v;
        }
      }
      Picture dst(8, 2);
      PrimitiveStatus st;
      const int bpp = alpha ? 4 : 3;
      // The RGB32 functions take one more argument, the fourth byte of each pixel. The choice has
      // to be made at compile time, because the call in the other branch would not compile for the
      // given `fn`.
      if constexpr (std::is_invocable_v<decltype(fn), const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t,
                                        uint8_t>) {
        st = fn(src.Row(0), src.step, dst.Row(0), dst.step, 2, 2, uint8_t{200});
      } else {
        st = fn(src.Row(0), src.step, dst.Row(0), dst.step, 2, 2);
      }
      // Pixel (1, 1) starts one pixel into row 1, so both the destination step and the second
      // pixel of the pair are exercised.
      std::copy_n(dst.Row(1) + bpp, bpp, out);
      return st;
    };
  };
  auto planar = [](auto fn, int chromaRows, bool alpha) {
    return [=](int y, int u, int v, uint8_t* out) {
      // One chroma sample per row serves both pixels of the 2-pixel row.
      Planes p(2, 2, 1, chromaRows);
      for (int row = 0; row < 2; ++row) std::fill_n(p.p[0].Row(row), 2, y);
      for (int row = 0; row < chromaRows; ++row) {
        p.p[1].Row(row)[0] = static_cast<uint8_t>(u);
        p.p[2].Row(row)[0] = static_cast<uint8_t>(v);
      }
      Picture dst(8, 2);
      PrimitiveStatus st;
      const int bpp = alpha ? 4 : 3;
      if constexpr (std::is_invocable_v<decltype(fn), const uint8_t* const*, const int32_t*, uint8_t*, int32_t, int32_t,
                                        int32_t, uint8_t>) {
        st = fn(p.In(), p.steps, dst.Row(0), dst.step, 2, 2, uint8_t{200});
      } else {
        st = fn(p.In(), p.steps, dst.Row(0), dst.step, 2, 2);
      }
      std::copy_n(dst.Row(1) + bpp, bpp, out);
      return st;
    };
  };
  // The Anchors test looks up its expected whites by position in this list, so a new or moved
  // entry needs the same change there.
  return {
      {"ConvertUyvyToRgb32", 4, packed(ConvertUyvyToRgb32, true, true)},
      {"ConvertYuy2ToRgb32", 4, packed(ConvertYuy2ToRgb32, false, true)},
      {"ConvertYuy2ToRgb24", 3, packed(ConvertYuy2ToRgb24, false, false)},
      {"ConvertPlanar420ToRgb24", 3, planar(ConvertPlanar420ToRgb24, 1, false)},
      {"ConvertPlanar420ToRgb32", 4, planar(ConvertPlanar420ToRgb32, 1, true)},
      {"ConvertPlanar422ToRgb24", 3, planar(ConvertPlanar422ToRgb24, 2, false)},
  };
}

TEST(YuvToRgb, WithinOneOfBt601OnAGrid) {
  for (const auto& m : YuvToRgbMembers()) {
    SCOPED_TRACE(m.name);
    int worst = 0;
    for (int y = 0; y < 256; y += 3) {
      // Steps of 7 end at 252 and pass 128 by (126, then 133); the neutral chroma is covered by
      // the anchors. Many triples on this grid are out of range, so clamping is tested along with
      // the arithmetic.
      for (int u = 0; u < 256; u += 7) {
        for (int v = 0; v < 256; v += 7) {
          uint8_t out[4] = {};
          ASSERT_EQ(m.run(y, u, v, out), StatusOk);
          const auto want = Bt601Bgr(y, u, v);
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(out[c] - static_cast<int>(std::lround(want[c]))));
          if (m.bpp == 4) {
            // The fourth byte must be the value passed in, whatever the colour.
            ASSERT_EQ(out[3], 200);
          }
        }
      }
    }
    EXPECT_LE(worst, 1);
  }
}

TEST(YuvToRgb, Anchors) {
  // Sets 1 and 3 map the studio range onto 0..255 exactly; set 2 truncates white to 254.
  const int whiteOf[6] = {255, 254, 254, 255, 255, 254};
  const auto members = YuvToRgbMembers();
  // `i` selects both the member and its entry in `whiteOf`, which therefore needs one entry per
  // member.
  for (size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(members[i].name);
    uint8_t black[4], white[4];
    members[i].run(16, 128, 128, black);
    members[i].run(235, 128, 128, white);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(black[c], 0);
      EXPECT_EQ(white[c], whiteOf[i]);
    }
  }
}

TEST(YuvToRgb, Yuy2ClampsBothEnds) {
  Picture src(4, 1), dst(8, 1);
  const uint8_t group[4] = {255, 128, 0, 255};  // Y0 255 with V 255; Y1 0
  std::copy_n(group, 4, src.Row(0));
  ASSERT_EQ(ConvertYuy2ToRgb32(src.Row(0), src.step, dst.Row(0), dst.step, 2, 1, 9), StatusOk);
  // Unclamped, the red of the first pixel would be about 278 + 203 = 481, which cut down to a byte
  // is 225.
  EXPECT_EQ(dst.Row(0)[2], 255);
  const uint8_t dark[4] = {0, 0, 0, 128};  // Y 0 with U 0
  std::copy_n(dark, 4, src.Row(0));
  ASSERT_EQ(ConvertYuy2ToRgb32(src.Row(0), src.step, dst.Row(0), dst.step, 2, 1, 9), StatusOk);
  // The blue is about -19 - 258 = -277 before clamping. The byte after it shows that the fill
  // value 9 is not affected by the colour's clamping.
  EXPECT_EQ(dst.Row(0)[0], 0);
  EXPECT_EQ(dst.Row(0)[3], 9);
}

TEST(RgbToYuv, OddWidthsWriteTheLonePixel) {
  Picture src(12, 1), dst(8, 1);
  // Three white RGB32 pixels whose fourth bytes are 0, so a mix-up of channels would show in the
  // luma.
  for (int i = 0; i < 12; ++i) src.Row(0)[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : 255);
  ASSERT_EQ(ConvertRgb32ToYuy2(src.Row(0), src.step, dst.Row(0), dst.step, 3, 1), StatusOk);
  // The lone third pixel writes its Y and U only; the second Y and the V of its group keep the
  // marker.
  const uint8_t want[8] = {235, 128, 235, 128, 235, 128, 0xEE, 0xEE};
  EXPECT_TRUE(std::equal(want, want + 8, dst.Row(0)));
  // Width 1 is refused here, while the UYVY conversion below accepts it.
  EXPECT_EQ(ConvertRgb32ToYuy2(src.Row(0), src.step, dst.Row(0), dst.step, 1, 1), StatusBadSize);

  Picture one(4, 1), out(4, 1);
  ASSERT_EQ(ConvertRgb32ToUyvy(one.Row(0), one.step, out.Row(0), out.step, 1, 1), StatusOk);
  // 0xEE is B, G and R: a light grey.
  const auto yuv = Bt601Yuv(0xEE, 0xEE, 0xEE);
  EXPECT_NEAR(out.Row(0)[0], yuv[1], 1);
  EXPECT_NEAR(out.Row(0)[1], yuv[0], 1);
  EXPECT_EQ(out.Row(0)[2], 0xEE);
}

TEST(RgbToYuv, Planar420OddHeightWarns) {
  // Three black RGB24 pixels per row, three rows: both dimensions are odd, and only the upper left
  // 2 x 2 block is converted.
  Picture src(9, 3, 0);
  Planes p(3, 3, 1, 1);
  EXPECT_EQ(ConvertRgb24ToPlanar420(src.Row(0), src.step, p.ptr, p.steps, 3, 3), StatusOddSizeRemainder);
  EXPECT_EQ(p.ptr[0][0], 16);
  EXPECT_EQ(p.ptr[0][2], 0xEE);       // last column untouched
  EXPECT_EQ(p.p[0].Row(2)[0], 0xEE);  // last row untouched
  Picture even(8, 2, 0);
  Planes q(2, 2, 1, 1);
  EXPECT_EQ(ConvertRgb32ToPlanar420(even.Row(0), even.step, q.ptr, q.steps, 2, 2), StatusOk);
}

TEST(YuvLayouts, UyvyToPlanar420OddHeightIsQuiet) {
  Picture src(8, 3);
  for (int r = 0; r < 3; ++r) {
    // Each byte encodes its place, so an expected value such as 11 means row 1, byte 1.
    for (int i = 0; i < 8; ++i) src.Row(r)[i] = static_cast<uint8_t>(10 * r + i);
  }
  Planes p(4, 3, 2, 2);
  // The odd row is dropped as in the RGB conversions, but the status does not report it.
  EXPECT_EQ(ConvertUyvyToPlanar420(src.Row(0), src.step, p.ptr, p.steps, 4, 3), StatusOk);
  EXPECT_EQ(p.p[0].Row(1)[0], 11);
  EXPECT_EQ(p.p[0].Row(2)[0], 0xEE);
  // The lower row would give 14 and an average of the two rows 9, so 4 proves that the chroma is
  // taken from the upper row alone.
  EXPECT_EQ(p.p[1].Row(0)[1], 4);  // U of the upper row
  EXPECT_EQ(p.p[2].Row(0)[1], 6);
  EXPECT_EQ(p.p[1].Row(1)[0], 0xEE);
}

TEST(YuvLayouts, ZeroHeightRules) {
  Picture src(8, 1);
  Planes p(4, 1, 2, 1);
  EXPECT_EQ(ConvertUyvyToPlanar422(src.Row(0), src.step, p.ptr, p.steps, 4, 0), StatusOk);
  // The two 4:2:2 splitters differ on height 0: the UYVY one succeeds without work, the YUY2 one
  // refuses the size.
  EXPECT_EQ(ConvertYuy2ToPlanar422(src.Row(0), src.step, p.ptr, p.steps, 4, 0), StatusBadSize);
  EXPECT_EQ(ConvertYuy2ToPlanar422(src.Row(0), src.step, p.ptr, nullptr, 4, 1), StatusNullPointer);
  // A negative height also succeeds here, while a width below one pair is refused.
  EXPECT_EQ(SwapYuy2Chroma(src.Row(0), src.step, src.Row(0), src.step, 2, -3), StatusOk);
  EXPECT_EQ(SwapYuy2Chroma(src.Row(0), src.step, src.Row(0), src.step, 1, 1), StatusBadSize);
  EXPECT_TRUE(std::all_of(p.p[0].data.begin(), p.p[0].data.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(YuvLayouts, Planar420ToYuy2TakesUFromPlaneTwo) {
  Planes p(2, 2, 1, 1);
  std::fill_n(p.p[0].Row(0), 2, 50);
  std::fill_n(p.p[0].Row(1), 2, 60);
  // Distinct values in the two chroma planes make their order visible: byte 1 of each group comes
  // from plane 2 (200) and byte 3 from plane 1 (100). Row 1 shares the only chroma row with row 0.
  p.ptr[1][0] = 100;
  p.ptr[2][0] = 200;
  Picture dst(4, 2);
  ASSERT_EQ(ConvertPlanar420ToYuy2(p.In(), p.steps, dst.Row(0), dst.step, 2, 2), StatusOk);
  const uint8_t row1[4] = {60, 200, 60, 100};
  EXPECT_TRUE(std::equal(row1, row1 + 4, dst.Row(1)));
}

TEST(YuvLayouts, SwapsReorderGroups) {
  Picture src(8, 1), a(8, 1), b(8, 1);
  for (int i = 0; i < 8; ++i) src.Row(0)[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(SwapYuy2ToUyvy(src.Row(0), src.step, a.Row(0), a.step, 3, 1), StatusOk);
  // With width 3 only the complete pair is swapped; nothing is written for the third pixel.
  const uint8_t swapped[8] = {1, 0, 3, 2, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_TRUE(std::equal(swapped, swapped + 8, a.Row(0)));
  ASSERT_EQ(SwapYuy2Chroma(src.Row(0), src.step, b.Row(0), b.step, 4, 1), StatusOk);
  // Bytes 1 and 3 of each group change places and the luma bytes stay.
  const uint8_t chroma[8] = {0, 3, 2, 1, 4, 7, 6, 5};
  EXPECT_TRUE(std::equal(chroma, chroma + 8, b.Row(0)));
}

TEST(YuvLayouts, Nv12RoundTrip) {
  Picture y(4, 4), uv(4, 2);
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 4; ++i) y.Row(r)[i] = static_cast<uint8_t>(r * 4 + i);
  }
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 4; ++i) uv.Row(r)[i] = static_cast<uint8_t>(100 + r * 4 + i);
  }
  Planes p(4, 4, 2, 2);
  ASSERT_EQ(ConvertNv12ToPlanar420(y.Row(0), y.step, uv.Row(0), uv.step, p.ptr, p.steps, 4, 4), StatusOk);
  // Row 1 of the interleaved plane holds 104 to 107 as U, V, U, V, so its second pair is 106 and
  // 107.
  EXPECT_EQ(p.p[1].Row(1)[1], 106);
  EXPECT_EQ(p.p[2].Row(1)[1], 107);
  Picture y2(4, 4), uv2(4, 2);
  ASSERT_EQ(ConvertPlanar420ToNv12(p.In(), p.steps, y2.Row(0), y2.step, uv2.Row(0), uv2.step, 4, 4), StatusOk);
  // The comparison covers the three bytes between rows too, which hold the marker in both pictures
  // and so must not have been written.
  EXPECT_EQ(y2.data, y.data);
  EXPECT_EQ(uv2.data, uv.data);
}

// Rows that lie end to end (every step equal to the row's bytes) against a
// sample-by-sample reference, on every tier: sizes whose chroma runs end
// inside a vector and heights that drop an odd last row.
TEST(YuvLayouts, Nv12TightRowsEveryTier) {
  for (const auto& [width, height] : {std::pair{2, 2}, {34, 6}, {64, 3}, {98, 5}, {640, 8}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    const int32_t w = width, cw = w / 2, ch = height / 2;
    std::vector<uint8_t> y(static_cast<size_t>(w) * height), uv(static_cast<size_t>(w) * ch);
    std::vector<uint8_t> u(static_cast<size_t>(cw) * ch), v(u.size());
    uint32_t seed = 7;
    // Takes the top byte of the generator's state, since the low bits of such a generator repeat
    // after short periods. `seed` is captured by reference, so the sequence runs on from buffer to
    // buffer although std::generate copies the callable.
    auto next = [&seed] { return static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24); };
    for (auto* b : {&y, &uv, &u, &v}) std::generate(b->begin(), b->end(), next);
    // The expected bytes: luma rows 0 to (height & ~1) - 1 copied, U and V taken in turns.
    std::vector<uint8_t> splitU(u.size()), splitV(v.size()), merged(uv.size());
    for (size_t i = 0; i < u.size(); ++i) {
      splitU[i] = uv[2 * i];
      splitV[i] = uv[2 * i + 1];
      merged[2 * i] = u[i];
      merged[2 * i + 1] = v[i];
    }
    // Clearing the lowest bit drops an odd last row: height 5 gives four luma rows, matching the 5
    // / 2 = 2 chroma rows.
    const size_t lumaBytes = static_cast<size_t>(w) * (height & ~1);
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      SCOPED_TRACE(tier);
      // Slots for which IsRealSlot is false are left out and not called.
      if (ConvertNv12ToPlanar420Table.IsRealSlot(tier)) {
        std::vector<uint8_t> oy(y.size(), 0xEE), ou(u.size(), 0xEE), ov(v.size(), 0xEE);
        uint8_t* planes[3] = {oy.data(), ou.data(), ov.data()};
        // Each step equals the bytes of its row. At width 98 the chroma rows are 49 bytes, an odd
        // length.
        const int32_t steps[3] = {w, cw, cw};
        ASSERT_EQ(ConvertNv12ToPlanar420Table.slots[tier](y.data(), w, uv.data(), w, planes, steps, w, height),
                  StatusOk);
        EXPECT_TRUE(std::equal(y.begin(), y.begin() + lumaBytes, oy.begin()));
        EXPECT_TRUE(std::all_of(oy.begin() + lumaBytes, oy.end(), [](uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(ou, splitU);
        EXPECT_EQ(ov, splitV);
      }
      if (ConvertPlanar420ToNv12Table.IsRealSlot(tier)) {
        std::vector<uint8_t> oy(y.size(), 0xEE), ouv(uv.size(), 0xEE);
        const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        const int32_t steps[3] = {w, cw, cw};
        ASSERT_EQ(ConvertPlanar420ToNv12Table.slots[tier](planes, steps, oy.data(), w, ouv.data(), w, w, height),
                  StatusOk);
        EXPECT_TRUE(std::equal(y.begin(), y.begin() + lumaBytes, oy.begin()));
        EXPECT_TRUE(std::all_of(oy.begin() + lumaBytes, oy.end(), [](uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(ouv, merged);
      }
    }
  }
}

TEST(YuvInterlaced, FieldInterpolation) {
  for (int height : {4, 6, 8}) {
    SCOPED_TRACE(height);
    const int chromaRows = height / 2;
    Planes p(2, height, 1, chromaRows);
    const uint8_t d[4] = {0, 80, 160, 240};
    // Even chroma rows belong to one field and odd rows to the other: 0 and 160 against 80 and
    // 240. Mixing the fields would give values other than those expected below.
    for (int r = 0; r < chromaRows; ++r) {
      p.p[1].Row(r)[0] = d[r % 4];
      p.p[2].Row(r)[0] = static_cast<uint8_t>(255 - d[r % 4]);
    }
    Picture dst(4, height);
    const PrimitiveStatus st = ConvertPlanar420InterlacedToUyvy(p.In(), p.steps, dst.Row(0), dst.step, 2, height);
    std::vector<int> u;
    for (int r = 0; r < height; ++r) u.push_back(dst.Row(r)[0]);
    if (height == 4) {
      EXPECT_EQ(st, StatusOk);
      // Each field has a single chroma row, so there is nothing to interpolate and it is repeated
      // within its own field.
      EXPECT_EQ(u, (std::vector<int>{0, 80, 0, 80}));
    } else if (height == 6) {
      EXPECT_EQ(st, StatusOddSizeRemainder);
      // Six rows are not a multiple of four, so the last two are left unwritten and the status
      // says so.
      EXPECT_EQ(u, (std::vector<int>{0, 80, 0, 80, 0xEE, 0xEE}));
    } else {
      EXPECT_EQ(st, StatusOk);
      // (5*0 + 3*160 + 4) >> 3, (7*80 + 240 + 4) >> 3, (0 + 7*160 + 4) >> 3, (3*80 + 5*240 + 4) >> 3.
      EXPECT_EQ(u, (std::vector<int>{0, 80, 60, 100, 140, 180, 160, 240}));
    }
  }
}

TEST(YuvInterlaced, UyvyFieldWeights) {
  Picture src(4, 4);
  const uint8_t us[4] = {0, 40, 200, 100};
  for (int r = 0; r < 4; ++r) {
    src.Row(r)[0] = us[r];
    src.Row(r)[1] = static_cast<uint8_t>(r);
    src.Row(r)[2] = 0;
    src.Row(r)[3] = 9;
  }
  Planes p(2, 4, 1, 2);
  ASSERT_EQ(ConvertUyvyToPlanar420Interlaced(src.Row(0), src.step, p.ptr, p.steps, 2, 4), StatusOk);
  // Rows 0 and 2 form one field and rows 1 and 3 the other. The nearer row weighs three: (0 + 200
  // + 2) >> 2 = 50, and below (40 + 300 + 2) >> 2 = 85.
  EXPECT_EQ(p.p[1].Row(0)[0], (3 * 0 + 200 + 2) >> 2);
  EXPECT_EQ(p.p[1].Row(1)[0], (40 + 3 * 100 + 2) >> 2);
  EXPECT_EQ(p.p[0].Row(3)[0], 3);
  EXPECT_EQ(p.p[0].Row(3)[1], 9);
  EXPECT_EQ(ConvertUyvyToPlanar420Interlaced(src.Row(0), src.step, p.ptr, p.steps, 2, 3), StatusBadSize);
}

TEST(YuvToRgb, Planar420OneByOneConvertsNothing) {
  Planes p(1, 1, 1, 1);
  Picture dst(4, 1);
  EXPECT_EQ(ConvertPlanar420ToRgb32(p.In(), p.steps, dst.Row(0), dst.step, 1, 1, 0), StatusOddSizeRemainder);
  EXPECT_EQ(dst.Row(0)[0], 0xEE);
  const uint8_t* bad[3] = {p.ptr[0], nullptr, p.ptr[2]};
  // The plane list has a null entry in both calls. A zero width is reported first, so the size is
  // judged before the pointers.
  EXPECT_EQ(ConvertPlanar420ToRgb24(bad, p.steps, dst.Row(0), dst.step, 0, 1), StatusBadSize);
  EXPECT_EQ(ConvertPlanar420ToRgb24(bad, p.steps, dst.Row(0), dst.step, 2, 2), StatusNullPointer);
}

TEST(YuvToRgb, UyvyOddWidthTakesThePreviousV) {
  Picture src(6, 1), dst(12, 1);
  const uint8_t row[6] = {128, 100, 255, 100, 128, 120};  // group, then U 128 and Y 120
  std::copy_n(row, 6, src.Row(0));
  ASSERT_EQ(ConvertUyvyToRgb32(src.Row(0), src.step, dst.Row(0), dst.step, 3, 1, 1), StatusOk);
  const auto want = Bt601Bgr(120, 128, 255);
  // With V 255 the red reaches 255; taking the pixel's own U (128) as V would give about 121, far
  // outside the tolerance.
  EXPECT_NEAR(dst.Row(0)[8 + 2], want[2], 1);
  // Width 1 uses its U as V.
  ASSERT_EQ(ConvertUyvyToRgb32(src.Row(0) + 4, src.step, dst.Row(0), dst.step, 1, 1, 1), StatusOk);
  const auto grey = Bt601Bgr(120, 128, 128);
  EXPECT_NEAR(dst.Row(0)[2], grey[2], 1);
}

}  // namespace
