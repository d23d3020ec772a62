#include "convert/sliced_conversion.h"

#include <gtest/gtest.h>

#include "convert/conversion_matrix.h"
#include "convert/conversion_workspace.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

const eZTCC kFormats[] = {eZTCC_RGB32, eZTCC_ARGB32, eZTCC_RGB24, eZTCC_UYVY, eZTCC_HDYC, eZTCC_YUY2, eZTCC_v210};

TEST(MakeConversionSlice, RowsStepsAndBottomUpStarts) {
  ConversionRequest whole{};
  whole.sourceProps = Props(eZTCC_UYVY, 16, 1081, eKI_Field1First);
  whole.targetProps = Props(eZTCC_RGB32, 16, 5);  // bottom-up
  uint8_t base[1];
  whole.source = base;
  whole.target = base;
  int32_t total = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const ConversionRequest s = MakeConversionSlice(&whole, i, 4);
    EXPECT_EQ(s.sourceProps.nHeight, i == 0 ? 271 : 270);
    EXPECT_EQ(s.sourceProps.nRowBytes, 4 * whole.sourceProps.nRowBytes);
    EXPECT_EQ(s.sourceProps.eInterlace, eKI_Progressive);
    EXPECT_EQ(s.source, base + i * whole.sourceProps.nRowBytes);
    total += s.sourceProps.nHeight;
  }
  EXPECT_EQ(total, 1081);
  // A bottom-up picture of 5 rows in 2 slices: slice 0 from buffer row 0 with 3 rows.
  const ConversionRequest s0 = MakeConversionSlice(&whole, 0, 2), s1 = MakeConversionSlice(&whole, 1, 2);
  EXPECT_EQ(s0.target, base);
  EXPECT_EQ(s0.targetProps.nHeight, 3);
  EXPECT_EQ(s1.target, base + whole.targetProps.nRowBytes);
  EXPECT_EQ(s1.targetProps.nHeight, 2);
  const ConversionRequest none = MakeConversionSlice(nullptr, 0, 2);
  EXPECT_EQ(none.source, nullptr);
  EXPECT_EQ(none.targetProps.nHeight, 0);
}

TEST(MakeConversionBlock, ConsecutiveRowsAtEachSidesStorageOrder) {
  ConversionRequest whole{};
  whole.sourceProps = Props(eZTCC_UYVY, 16, 1081, eKI_Field1First);
  whole.targetProps = Props(eZTCC_YUY2, 16, 1081, eKI_Field1First);
  uint8_t base[1];
  whole.source = base;
  whole.target = base;
  const ptrdiff_t r = whole.sourceProps.nRowBytes;
  const int32_t rows[] = {270, 270, 270, 271};
  for (int32_t i = 0; i < 4; ++i) {
    const ConversionRequest b = MakeConversionBlock(&whole, i, 4);
    EXPECT_EQ(b.sourceProps.nHeight, rows[i]);
    EXPECT_EQ(b.sourceProps.nRowBytes, r);
    EXPECT_EQ(b.sourceProps.eInterlace, eKI_Progressive);
    EXPECT_EQ(b.source, base + 270 * i * r);
    EXPECT_EQ(b.targetProps.nHeight, rows[i]);
    EXPECT_EQ(b.target, base + 270 * i * r);
  }
  // Bottom-up, 5 rows in 2: display rows 0 and 1 are the last two buffer rows.
  whole.sourceProps = Props(eZTCC_UYVY, 16, 5);
  whole.targetProps = Props(eZTCC_RGB32, 16, 5);  // bottom-up
  const ptrdiff_t tr = whole.targetProps.nRowBytes;
  const ConversionRequest b0 = MakeConversionBlock(&whole, 0, 2), b1 = MakeConversionBlock(&whole, 1, 2);
  EXPECT_EQ(b0.target, base + 3 * tr);
  EXPECT_EQ(b0.targetProps.nHeight, 2);
  EXPECT_EQ(b1.target, base);
  EXPECT_EQ(b1.targetProps.nHeight, 3);
  // More blocks than rows: some hold none.
  EXPECT_EQ(MakeConversionBlock(&whole, 0, 8).targetProps.nHeight, 0);
  EXPECT_EQ(MakeConversionBlock(nullptr, 0, 2).source, nullptr);
}

// Sides of other heights are cut at the same display rows, those of the lower
// picture (the rows the one pass converts): a 1081-row source over a
// bottom-up 5-row target, and a 3-row source over a bottom-up 7-row target.
TEST(MakeConversionBlock, OtherHeightsShareTheLowerPicturesRows) {
  ConversionRequest whole{};
  whole.sourceProps = Props(eZTCC_UYVY, 16, 1081, eKI_Field1First);
  whole.targetProps = Props(eZTCC_RGB32, 16, 5);  // bottom-up
  uint8_t base[1];
  whole.source = base;
  whole.target = base;
  const ptrdiff_t r = whole.sourceProps.nRowBytes, tr = whole.targetProps.nRowBytes;
  const ConversionRequest b0 = MakeConversionBlock(&whole, 0, 2), b1 = MakeConversionBlock(&whole, 1, 2);
  EXPECT_EQ(b0.source, base);
  EXPECT_EQ(b0.sourceProps.nHeight, 2);
  EXPECT_EQ(b1.source, base + 2 * r);
  EXPECT_EQ(b1.sourceProps.nHeight, 3);
  EXPECT_EQ(b0.target, base + 3 * tr);
  EXPECT_EQ(b0.targetProps.nHeight, 2);
  EXPECT_EQ(b1.target, base);
  EXPECT_EQ(b1.targetProps.nHeight, 3);
  // The taller side bottom-up: display rows 0 to 2 of a 7-row picture are
  // buffer rows 6 to 4; its rows 3 to 6 belong to no block.
  whole.sourceProps = Props(eZTCC_YUY2, 16, 3);
  whole.targetProps = Props(eZTCC_RGB24, 16, 7);
  const ptrdiff_t r24 = whole.targetProps.nRowBytes;
  const int64_t firstRow[] = {6, 5, 4};
  for (int32_t i = 0; i < 3; ++i) {
    const ConversionRequest b = MakeConversionBlock(&whole, i, 3);
    EXPECT_EQ(b.targetProps.nHeight, 1);
    EXPECT_EQ(b.target, base + firstRow[i] * r24);
    EXPECT_EQ(b.sourceProps.nHeight, 1);
    EXPECT_EQ(b.source, base + i * whole.sourceProps.nRowBytes);
  }
}

TEST(ShouldSliceConversion, Decision) {
  EXPECT_TRUE(
      ShouldSliceConversion(Props(eZTCC_YUY2, 8, 8, eKI_Field1First), Props(eZTCC_UYVY, 8, 8, eKI_Field1First)));
  EXPECT_FALSE(
      ShouldSliceConversion(Props(eZTCC_YUY2, 8, 8, eKI_Field1First), Props(eZTCC_UYVY, 8, 8, eKI_Field2First)));
  EXPECT_FALSE(ShouldSliceConversion(Props(eZTCC_HDYC, 8, 8), Props(eZTCC_UYVY, 8, 8)));
  EXPECT_FALSE(ShouldSliceConversion(Props(eZTCC_RGB32, 8, 8), Props(eZTCC_ARGB32, 8, 8)));
}

// Sliced conversions equal the one pass byte for byte: every cell, 1 to 4
// slices on the calling thread and on a workspace's pool, odd and bottom-up heights.
TEST(SlicedConversion, EqualsOnePassForEveryCell) {
  const int32_t heights[] = {1081, 7, -13, 3};
  ConversionWorkspace workspace;
  for (int32_t h : heights) {
    for (eZTCC s : kFormats) {
      for (eZTCC t : kFormats) {
        const int32_t w = h == 1081 ? 1920 : 38;
        const int32_t sh = IsRgbPacked(s) ? h : std::abs(h), th = IsRgbPacked(t) ? -h : std::abs(h);
        const K_VID_PROPS sp = Props(s, w, sh), tp = Props(t, w, th);
        GuardedBuffer src(PictureBytes(sp));
        FillRandom(sp, src.Data(), 21);
        GuardedBuffer once(PictureBytes(tp), 0x66);
        const HRESULT expected = RunSlicesOnThreadPool(src.Data(), once.Data(), &sp, &tp, 1);
        for (int32_t n = 1; n <= 4; ++n) {
          SCOPED_TRACE(testing::Message() << FccName(s) << " -> " << FccName(t) << " h " << h << " n " << n);
          GuardedBuffer sliced(PictureBytes(tp), 0x66);
          ASSERT_EQ(RunSlicesOnThreadPool(src.Data(), sliced.Data(), &sp, &tp, n), expected);
          ASSERT_TRUE(sliced.GuardsIntact());
          ASSERT_EQ(sliced.Bytes(), once.Bytes());
        }
        GuardedBuffer pooled(PictureBytes(tp), 0x66);
        ASSERT_EQ(workspace.ConvertPixelFormatSliced(src.Data(), pooled.Data(), &sp, &tp), expected);
        ASSERT_TRUE(pooled.GuardsIntact());
        ASSERT_EQ(pooled.Bytes(), once.Bytes()) << FccName(s) << " -> " << FccName(t) << " pooled h " << h;
      }
    }
  }
}

// One-row slices of a record that names a standard format stay one row:
// completing a slice must not take the format's height back.
TEST(SlicedConversion, OneRowSlicesOfAStandardFormat) {
  K_VID_PROPS sp = Props(eZTCC_UYVY, 1920, 5), tp = Props(eZTCC_YUY2, 1920, 5);
  sp.eVideoFormat = tp.eVideoFormat = eKVF_HD1080_25p;
  GuardedBuffer src(PictureBytes(sp)), once(PictureBytes(tp), 0), sliced(PictureBytes(tp), 0);
  FillRandom(sp, src.Data(), 6);
  ASSERT_EQ(RunSlicesOnThreadPool(src.Data(), once.Data(), &sp, &tp, 1), S_OK);
  ASSERT_EQ(RunSlicesOnThreadPool(src.Data(), sliced.Data(), &sp, &tp, 4), S_OK);
  EXPECT_TRUE(sliced.GuardsIntact());
  EXPECT_EQ(sliced.Bytes(), once.Bytes());
  ConversionWorkspace workspace;
  GuardedBuffer pooled(PictureBytes(tp), 0);
  ASSERT_EQ(workspace.ConvertPixelFormatSliced(src.Data(), pooled.Data(), &sp, &tp), S_OK);
  EXPECT_EQ(pooled.Bytes(), once.Bytes());
  EXPECT_TRUE(pooled.GuardsIntact());
}

TEST(SlicedConversion, PairsWithoutACellAndFieldTurns) {
  ConversionWorkspace workspace;
  const K_VID_PROPS nv12 = Props(eZTCC_NV12, 16, 8), uyvy = Props(eZTCC_UYVY, 16, 8);
  GuardedBuffer src(PictureBytes(nv12) * 2), dst(PictureBytes(uyvy));
  EXPECT_EQ(workspace.ConvertPixelFormatSliced(src.Data(), dst.Data(), &nv12, &uyvy), kNoConversionRouteHr);
  EXPECT_EQ(RunSlicesOnThreadPool(src.Data(), dst.Data(), &nv12, &uyvy, 3), kNoConversionRouteHr);
  // RGB to v210 fails in every slice; the lowest slice's failure is reported.
  const K_VID_PROPS rgb = Props(eZTCC_RGB32, 12, 8), v210 = Props(eZTCC_v210, 12, 8);
  GuardedBuffer r(PictureBytes(rgb)), v(PictureBytes(v210));
  EXPECT_EQ(workspace.ConvertPixelFormatSliced(r.Data(), v.Data(), &rgb, &v210), E_FAIL);
  EXPECT_EQ(RunSlicesOnThreadPool(r.Data(), v.Data(), &rgb, &v210, 4), E_FAIL);
  // A field-order change is never sliced: the one-row shift still happens.
  const K_VID_PROPS a = Props(eZTCC_YUY2, 16, 9, eKI_Field1First), b = Props(eZTCC_UYVY, 16, 9, eKI_Field2First);
  GuardedBuffer s2(PictureBytes(a)), once(PictureBytes(b)), sliced(PictureBytes(b));
  FillRandom(a, s2.Data(), 4);
  ASSERT_EQ(RunSlicesOnThreadPool(s2.Data(), once.Data(), &a, &b, 1), S_OK);
  ASSERT_EQ(workspace.ConvertPixelFormatSliced(s2.Data(), sliced.Data(), &a, &b), S_OK);
  EXPECT_EQ(once.Bytes(), sliced.Bytes());
}

}  // namespace
