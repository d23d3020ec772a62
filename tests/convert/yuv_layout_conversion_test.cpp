#include <gtest/gtest.h>

#include "convert/convert_memory.h"
#include "convert/resize_context.h"
#include "convert/slice_pool.h"
#include "layout_picture.h"

namespace {

using namespace convert_test;

// A colour whose Cb and Cr lie far apart, so an exchange of the chroma
// planes shows at once.
constexpr int kR = 200, kG = 90, kB = 40;

void Paint(Picture& p) {
  const std::array<int, 3> yuv = Rounded(Bt601Yuv(kR, kG, kB)), rgb{kR, kG, kB};
  for (int32_t r = 0; r < std::abs(p.g.nHeight); ++r)
    for (int32_t x = 0; x < p.g.nWidth; ++x) p.Set(x, r, IsYuvLayout(p.g.fccType) ? yuv : rgb);
}

// Within tolerance of the BT.601 value of the colour inside rect.
int CountWrong(const Picture& p, eZTCC from, const PictureRect& rect, int tolerance) {
  const std::array<int, 3> yuv = Rounded(Bt601Yuv(kR, kG, kB));
  std::array<double, 3> want;
  if (IsYuvLayout(p.g.fccType)) {
    want = {double(yuv[0]), double(yuv[1]), double(yuv[2])};
  } else if (IsYuvLayout(from)) {
    const std::array<double, 3> bgr = Bt601Bgr(yuv[0], yuv[1], yuv[2]);
    want = {bgr[2], bgr[1], bgr[0]};
  } else {
    want = {double(kR), double(kG), double(kB)};
  }
  int wrong = 0;
  for (int32_t r = rect.top; r < rect.bottom; ++r)
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const std::array<int, 3> got = p.At(x, r);
      for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance) ++wrong;
    }
  return wrong;
}

// Every pair of layouts, scaled in width and height and in height only,
// both row orders of the RGB sides: the colour survives every route and
// the chroma keeps its roles (I420 into YV12 included).
TEST(ConvertYuvLayouts, EveryPairScaledKeepsColourAndChromaRoles) {
  ResizeContext context;
  struct Size {
    int32_t sw, sh, dw, dh;
  } const sizes[] = {{16, 8, 24, 12}, {16, 8, 16, 12}, {24, 16, 12, 8}};
  for (eZTCC from : kLayouts)
    for (eZTCC to : kLayouts)
      for (const Size& z : sizes)
        for (int order = 0; order < 4; ++order) {
          const bool sUp = order & 1, tUp = order & 2;
          if ((sUp && IsYuvLayout(from)) || (tUp && IsYuvLayout(to))) continue;
          Picture s(from, z.sw, sUp ? z.sh : -z.sh), t(to, z.dw, tUp ? z.dh : -z.dh);
          Paint(s);
          for (bool interlaced : {false, true}) {
            const HRESULT hr = context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &s.g, &t.g, interlaced,
                                                         nullptr, nullptr, 2, 0, 0);
            ASSERT_EQ(hr, S_OK) << FccName(from) << " -> " << FccName(to);
            // Borders of the 4:2:0 chroma and the last odd pixels are left to the resize; look inside.
            const PictureRect inner{2, 2, z.dw - 2, z.dh - 2};
            EXPECT_EQ(CountWrong(t, from, inner, 3), 0) << FccName(from) << " -> " << FccName(to) << " " << z.dw << "x"
                                                        << z.dh << " order " << order << " interlaced " << interlaced;
          }
        }
}

TEST(ConvertYuvLayouts, UnscaledIsTheImageConversion) {
  ResizeContext context;
  Picture s(eZTCC_UYVY, 16, 8), a(eZTCC_RGB32, 16, 8), b(eZTCC_RGB32, 16, 8);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t x = 0; x < 16; ++x) s.Set(x, r, {20 + r * 20, 60 + x * 8, 200 - x * 8});
  const PictureRect rs{2, 1, 10, 7}, rd{4, 0, 12, 6};
  ASSERT_EQ(context.ConvertYuvLayouts(s.bytes.data(), a.bytes.data(), &s.g, &a.g, false, &rs, &rd, 4, 0, 0), S_OK);
  ASSERT_EQ(ConvertRgbYuvImage(&context, s.bytes.data(), b.bytes.data(), &s.g, &b.g, &rs, &rd), S_OK);
  EXPECT_EQ(a.bytes, b.bytes);
  // Field flags make it a resize at scale 1 (progressive: bits 0 and 1 set).
  Picture c(eZTCC_RGB32, 16, 8);
  ASSERT_EQ(context.ConvertYuvLayouts(s.bytes.data(), c.bytes.data(), &s.g, &c.g, false, &rs, &rd, 4, 0, 0x20), S_OK);
  EXPECT_NE(c.bytes, b.bytes);
}

// I420 and YV12 of odd row counts, as source and as target, scaled or not:
// every plane is read and written where the frame's own layout keeps it
// (the second chroma plane after (h + 1) / 2 rows of the first, not a
// quarter of the luma, which lies elsewhere), the odd last row's own too.
TEST(ConvertYuvLayouts, OddHeight420PlanesWhereTheFrameKeepsThem) {
  const std::array<int, 3> yuv = Rounded(Bt601Yuv(kR, kG, kB));
  ResizeContext context;
  for (eZTCC fcc : {eZTCC_I420, eZTCC_YV12}) {
    for (eZTCC other : {eZTCC_I420, eZTCC_YV12}) {
      for (const std::array<int32_t, 4> z :
           {std::array<int32_t, 4>{16, 7, 24, 9}, {16, 9, 16, 5}, {24, 5, 24, 5}, {16, 3, 16, 3}}) {
        SCOPED_TRACE(testing::Message() << FccName(fcc) << " -> " << FccName(other) << " " << z[0] << "x" << z[1]
                                        << " -> " << z[2] << "x" << z[3]);
        Frame420 s(fcc, z[0], z[1]), t(other, z[2], z[3]);
        s.Fill(yuv[0], yuv[1], yuv[2]);
        const PlaneGeometry sg{fcc, z[0], z[1], z[0]}, tg{other, z[2], z[3], z[2]};
        ASSERT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &sg, &tg, false, nullptr, nullptr, 2, 0, 0),
                  S_OK);
        EXPECT_EQ(t.Wrong(yuv[0], yuv[1], yuv[2], 1), 0);
      }
    }
    // Packed 4:2:2 of even height into the odd 4:2:0 picture and back.
    for (eZTCC packed : {eZTCC_UYVY, eZTCC_YUY2}) {
      SCOPED_TRACE(testing::Message() << FccName(packed) << " and " << FccName(fcc));
      Picture p(packed, 16, 8);
      Paint(p);
      Frame420 t(fcc, 24, 7);
      const PlaneGeometry tg{fcc, 24, 7, 24};
      ASSERT_EQ(context.ConvertYuvLayouts(p.bytes.data(), t.bytes.data(), &p.g, &tg, false, nullptr, nullptr, 2, 0, 0),
                S_OK);
      EXPECT_EQ(t.Wrong(yuv[0], yuv[1], yuv[2], 1), 0);
      Frame420 s(fcc, 16, 7);
      s.Fill(yuv[0], yuv[1], yuv[2]);
      const PlaneGeometry sg{fcc, 16, 7, 16};
      Picture q(packed, 24, 8);
      ASSERT_EQ(context.ConvertYuvLayouts(s.bytes.data(), q.bytes.data(), &sg, &q.g, false, nullptr, nullptr, 2, 0, 0),
                S_OK);
      EXPECT_EQ(CountWrong(q, fcc, PictureRect{0, 0, 24, 6}, 1), 0);
    }
  }
  // The unscaled conversion on its own.
  Frame420 s(eZTCC_I420, 16, 7), t(eZTCC_YV12, 16, 7);
  s.Fill(yuv[0], yuv[1], yuv[2]);
  const PlaneGeometry sg{eZTCC_I420, 16, 7, 16}, tg{eZTCC_YV12, 16, 7, 16};
  ASSERT_EQ(ConvertRgbYuvImage(&context, s.bytes.data(), t.bytes.data(), &sg, &tg, nullptr, nullptr), S_OK);
  EXPECT_EQ(t.Wrong(yuv[0], yuv[1], yuv[2], 0), 0);
}

TEST(ConvertYuvLayouts, RefusalsAndWorkBlocks) {
  ResizeContext context;
  Picture s(eZTCC_YUY2, 16, 8), t(eZTCC_UYVY, 24, 8);
  Paint(s);
  EXPECT_EQ(context.ConvertYuvLayouts(nullptr, t.bytes.data(), &s.g, &t.g, false, nullptr, nullptr, 2, 0, 0),
            E_INVALIDARG);
  EXPECT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), nullptr, &t.g, false, nullptr, nullptr, 2, 0, 0),
            E_INVALIDARG);
  const std::vector<uint8_t> before = t.bytes;
  const PictureRect outside{40, 0, 60, 8};
  EXPECT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &s.g, &t.g, false, &outside, nullptr, 2, 0, 0),
            S_FALSE);
  const PictureRect inverted{8, 0, 4, 8};
  EXPECT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &s.g, &t.g, false, &inverted, nullptr, 2, 0, 0),
            E_INVALIDARG);
  PlaneGeometry nv12{eZTCC_NV12, 16, 8, 0}, odd{eZTCC_UYVY, 15, 8, 0};
  EXPECT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &nv12, &t.g, false, nullptr, nullptr, 2, 0, 0),
            E_INVALIDARG);
  EXPECT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &s.g, &odd, false, nullptr, nullptr, 2, 0, 0),
            E_INVALIDARG);
  EXPECT_EQ(t.bytes, before);
  // A work block that cannot be had fails the call; the next one succeeds.
  InjectConvertAllocationFailures(1);
  EXPECT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &s.g, &t.g, false, nullptr, nullptr, 2, 0, 0),
            E_OUTOFMEMORY);
  InjectConvertAllocationFailures(0);
  // Packed to packed with a width change and a UYVY target takes all three blocks.
  ASSERT_EQ(context.ConvertYuvLayouts(s.bytes.data(), t.bytes.data(), &s.g, &t.g, false, nullptr, nullptr, 2, 0, 0),
            S_OK);
  for (const CHeapBlob& block : context.workBlocks) EXPECT_GT(block.m_cbCapacity, 0u);
  EXPECT_EQ(CountWrong(t, eZTCC_YUY2, PictureRect{0, 0, 22, 8}, 2), 0);
}

TEST(ConvertYuvLayoutsThreaded, PooledPlaneResizeEqualsSerialAndReportsFailures) {
  ResizeContext pooled, serial;
  serial.bPlaneSlicing = false;
  Picture s(eZTCC_I420, 32, 16), a(eZTCC_YV12, 48, 24), b(eZTCC_YV12, 48, 24);
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t x = 0; x < 32; ++x) s.Set(x, r, {20 + r * 10, 40 + x * 5, 220 - x * 5});
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(pooled.ConvertYuvLayouts(s.bytes.data(), a.bytes.data(), &s.g, &a.g, true, nullptr, nullptr, 6, 0, 0),
              S_OK);
    ASSERT_EQ(serial.ConvertYuvLayouts(s.bytes.data(), b.bytes.data(), &s.g, &b.g, true, nullptr, nullptr, 6, 0, 0),
              S_OK);
    EXPECT_EQ(a.bytes, b.bytes);
  }
  EXPECT_TRUE(pooled.pool.HasWorkers());
  EXPECT_FALSE(serial.pool.HasWorkers());
  // Workers that cannot start fail the call instead of leaving the target unwritten.
  pooled.Reset();
  InjectSliceWorkerStartFailures(1);
  EXPECT_EQ(pooled.ConvertYuvLayouts(s.bytes.data(), a.bytes.data(), &s.g, &a.g, true, nullptr, nullptr, 6, 0, 0),
            E_OUTOFMEMORY);
  InjectSliceWorkerStartFailures(0);
  // A failing plane resize on a worker is reported: the one-row chroma of a
  // two-row picture is below what the interlaced resize takes.
  Picture tiny(eZTCC_I420, 4, 2), big(eZTCC_I420, 8, 4);
  const HRESULT pooledHr =
      pooled.ConvertYuvLayouts(tiny.bytes.data(), big.bytes.data(), &tiny.g, &big.g, true, nullptr, nullptr, 6, 0, 0);
  const HRESULT serialHr =
      serial.ConvertYuvLayouts(tiny.bytes.data(), big.bytes.data(), &tiny.g, &big.g, true, nullptr, nullptr, 6, 0, 0);
  EXPECT_EQ(pooledHr, serialHr);
}

}  // namespace
