// Quarter turns, mirrors and stereo views of every layout against a naive
// model: each picture is read into per-pixel values in display order (RGB
// bytes, or luma per pixel and chroma per subsampling block, v210 at 10
// bits), whole pixels are moved, and a result block's chroma is the
// rounded mean of the chroma its pixels came from.
#include <gtest/gtest.h>

#include <functional>

#include "convert/conversion_workspace.h"
#include "convert/frame_geometry.h"
#include "convert/frame_rotation.h"
#include "frame_geometry_support.h"

namespace {

using namespace convert_test;

bool IsPlanar420(eZTCC f) { return f == eZTCC_I420 || f == eZTCC_YV12 || f == eZTCC_NV12; }

// A picture in display order.
struct Shown {
  int32_t w = 0, h = 0;
  int32_t bx = 1, by = 1;                  // chroma block size; 0 for RGB
  int32_t bw = 0, bh = 0;                  // blocks across and down
  std::vector<std::array<int, 4>> px;      // RGB: B G R A (A -1 for 3 bytes); YUV: Y
  std::vector<std::array<int, 2>> blocks;  // Cb Cr
  const std::array<int, 4>& Px(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * w + x]; }
  // The chroma a pixel shows: its block's.
  std::array<int, 2> ChromaOf(int32_t x, int32_t y) const {
    const int32_t cx = std::min(x / bx, bw - 1), cy = std::min(y / by, bh - 1);
    return blocks[static_cast<size_t>(cy) * bw + cx];
  }
  bool operator==(const Shown&) const = default;
};

// The bytes read by the layout's own rules, independent of the code under test.
Shown Read(const K_VID_PROPS& props, const uint8_t* pic) {
  K_VID_PROPS p = props;
  p.e3DFormat = eK3D_None;
  Shown s;
  const eZTCC f = p.fccType;
  s.w = p.nWidth;
  s.h = std::abs(p.nHeight);
  const size_t rb = static_cast<size_t>(std::abs(p.nRowBytes));
  s.px.resize(static_cast<size_t>(s.w) * s.h);
  if (IsRgbPacked(f)) {
    s.bx = s.by = 0;
    const int n = RgbBytes(f);
    for (int32_t y = 0; y < s.h; ++y)
      for (int32_t x = 0; x < s.w; ++x) {
        const uint8_t* q = pic + DisplayRowOffset(p, y) + x * n;
        s.px[static_cast<size_t>(y) * s.w + x] = {q[0], q[1], q[2], n == 4 ? q[3] : -1};
      }
    return s;
  }
  auto setY = [&](int32_t x, int32_t y, int v) { s.px[static_cast<size_t>(y) * s.w + x] = {v, 0, 0, 0}; };
  if (IsPlanar420(f)) {
    s.bx = s.by = 2;
    s.bw = s.w / 2;
    s.bh = s.h / 2;
    const uint8_t* chroma = pic + rb * s.h;
    const size_t cs = rb / 2, plane = cs * (s.h / 2);
    for (int32_t y = 0; y < s.h; ++y)
      for (int32_t x = 0; x < s.w; ++x) setY(x, y, pic[y * rb + x]);
    for (int32_t cy = 0; cy < s.bh; ++cy)
      for (int32_t cx = 0; cx < s.bw; ++cx) {
        int cb, cr;
        if (f == eZTCC_NV12) {
          cb = chroma[cy * rb + 2 * cx];
          cr = chroma[cy * rb + 2 * cx + 1];
        } else {
          const int a = chroma[cy * cs + cx], b = chroma[plane + cy * cs + cx];
          cb = f == eZTCC_I420 ? a : b;
          cr = f == eZTCC_I420 ? b : a;
        }
        s.blocks.push_back({cb, cr});
      }
    return s;
  }
  // 4:2:2 pairs.
  s.bx = 2;
  s.bw = (s.w + 1) / 2;
  s.bh = s.h;
  s.blocks.resize(static_cast<size_t>(s.bw) * s.bh);
  for (int32_t y = 0; y < s.h; ++y) {
    const uint8_t* row = pic + y * rb;
    for (int32_t x = 0; x < s.w; ++x) {
      int yv, cb, cr;
      if (f == eZTCC_v210) {
        uint16_t g[12];
        UnpackV210(row + (x / 6) * 16, g);
        const int k = x % 6;
        yv = g[2 * k + 1];
        cb = g[(k / 2) * 4];
        cr = g[(k / 2) * 4 + 2];
      } else {
        const uint8_t* q = row + (x / 2) * 4;
        switch (f) {
          case eZTCC_YUY2:
            yv = q[(x & 1) * 2], cb = q[1], cr = q[3];
            break;
          case eZTCC_YVYU:
            yv = q[(x & 1) * 2], cb = q[3], cr = q[1];
            break;
          default:
            yv = q[(x & 1) * 2 + 1], cb = q[0], cr = q[2];
            break;  // UYVY, HDYC
        }
      }
      setY(x, y, yv);
      s.blocks[static_cast<size_t>(y) * s.bw + x / 2] = {cb, cr};
    }
  }
  return s;
}

// The model: result pixel (x, y) of w x h shows source pixel from(x, y).
using Mapping = std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)>;

Shown Moved(const Shown& src, int32_t w, int32_t h, const Mapping& from) {
  Shown r = src;
  r.w = w;
  r.h = h;
  r.px.assign(static_cast<size_t>(w) * h, {});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const auto [sx, sy] = from(x, y);
      r.px[static_cast<size_t>(y) * w + x] = src.Px(sx, sy);
    }
  if (src.bx == 0) return r;
  r.bw = src.by == 2 ? w / 2 : (w + 1) / 2;
  r.bh = src.by == 2 ? h / 2 : h;
  r.blocks.assign(static_cast<size_t>(r.bw) * r.bh, {});
  for (int32_t cy = 0; cy < r.bh; ++cy)
    for (int32_t cx = 0; cx < r.bw; ++cx) {
      int sum[2] = {0, 0}, n = 0;
      for (int32_t y = cy * src.by; y < std::min(h, (cy + 1) * src.by); ++y)
        for (int32_t x = cx * src.bx; x < std::min(w, (cx + 1) * src.bx); ++x) {
          const auto [sx, sy] = from(x, y);
          const std::array<int, 2> c = src.ChromaOf(sx, sy);
          sum[0] += c[0];
          sum[1] += c[1];
          ++n;
        }
      r.blocks[static_cast<size_t>(cy) * r.bw + cx] = {(sum[0] + n / 2) / n, (sum[1] + n / 2) / n};
    }
  return r;
}

// First difference, for the failure message.
std::string Difference(const Shown& got, const Shown& want) {
  if (got.w != want.w || got.h != want.h) return "size differs";
  for (int32_t y = 0; y < want.h; ++y)
    for (int32_t x = 0; x < want.w; ++x)
      if (got.Px(x, y) != want.Px(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got.Px(x, y)[0]) +
               " want " + std::to_string(want.Px(x, y)[0]);
  for (size_t i = 0; i < want.blocks.size(); ++i)
    if (got.blocks[i] != want.blocks[i])
      return "chroma block " + std::to_string(i % want.bw) + "," + std::to_string(i / want.bw) + ": " +
             std::to_string(got.blocks[i][0]) + "/" + std::to_string(got.blocks[i][1]) + " want " +
             std::to_string(want.blocks[i][0]) + "/" + std::to_string(want.blocks[i][1]);
  return "";
}

size_t Bytes(const K_VID_PROPS& p) {
  return std::max<size_t>(static_cast<size_t>(VideoImageBytes(&p)), PictureBytes(p));
}

void Randomise(uint8_t* data, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(rng());
}

struct Layout {
  eZTCC fcc;
  int32_t width, height;  // a positive RGB height is bottom-up
};

// Odd sizes where the layout has them (YUV widths are even): 4:2:x of odd
// height turns into an odd width; v210 rows that end inside a group.
const Layout kLayouts[] = {
    {eZTCC_RGB24, 7, 5}, {eZTCC_RGB32, 6, 4}, {eZTCC_RGB32, 6, -4}, {eZTCC_ARGB32, 5, -3}, {eZTCC_YUY2, 6, 5},
    {eZTCC_UYVY, 8, 6},  {eZTCC_YVYU, 4, 7},  {eZTCC_HDYC, 10, 3},  {eZTCC_v210, 14, 7},   {eZTCC_v210, 48, 12},
    {eZTCC_v210, 20, 9}, {eZTCC_I420, 8, 6},  {eZTCC_YV12, 10, 4},  {eZTCC_NV12, 6, 8},
};

class LayoutMoves : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service); }
  ComPtr<IKFrameService> service = LinkedCoreService();
  LiveCountsCheck counts{service.Get()};
};

TEST_F(LayoutMoves, QuarterTurnsMoveWholePixels) {
  for (const Layout& l : kLayouts) {
    const K_VID_PROPS s = Props(l.fcc, l.width, l.height);
    const uint32_t seed = static_cast<uint32_t>(l.fcc) + static_cast<uint32_t>(l.width);
    ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) { Randomise(pic, Bytes(s), seed); });
    const Shown src = Read(s, FramePicture(frame.Get()));
    const int32_t W = l.width, H = std::abs(l.height);
    for (bool left : {true, false}) {
      SCOPED_TRACE(testing::Message() << FccName(l.fcc) << " " << W << "x" << l.height << (left ? " left" : " right"));
      ComPtr<IKFrameInternal> out;
      ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), left, out.Put()), S_OK);
      ASSERT_TRUE(out);
      const K_VID_PROPS t = FrameProps(out.Get());
      ASSERT_EQ(t.fccType, l.fcc);
      ASSERT_EQ(t.nWidth, H);
      ASSERT_EQ(std::abs(t.nHeight), W);
      int32_t size = 0;
      const uint8_t* pic = FramePicture(out.Get(), &size);
      ASSERT_GE(size, VideoImageBytes(&t));
      Shown want = Moved(src, H, W, [&](int32_t x, int32_t y) {
        return left ? std::pair{W - 1 - y, x} : std::pair{y, H - 1 - x};
      });
      const Shown got = Read(t, pic);
      // 4:2:2 chroma is resized linearly to its turned shape, not moved:
      // frame_rotation_test checks it against that resize.
      if (IsYuv422(l.fcc) || l.fcc == eZTCC_YVYU) want.blocks = got.blocks;
      EXPECT_EQ(Difference(got, want), "");
    }
  }
}

// 4:2:0 of odd height (an odd result width): the chroma planes turn as
// planes of their own size.
TEST_F(LayoutMoves, OddHeightPlanarTurnsKeepLumaAndStayInTheirPlanes) {
  for (eZTCC fcc : {eZTCC_I420, eZTCC_NV12}) {
    const K_VID_PROPS s = Props(fcc, 6, 5);
    ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) { Randomise(pic, Bytes(s), 5); });
    const uint8_t* in = FramePicture(frame.Get());
    ComPtr<IKFrameInternal> out;
    ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), true, out.Put()), S_OK);
    const K_VID_PROPS t = FrameProps(out.Get());
    const uint8_t* pic = FramePicture(out.Get());
    ASSERT_EQ(t.nWidth, 5);
    ASSERT_EQ(t.nHeight, 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(pic[y * t.nRowBytes + x], in[x * 6 + 5 - y]) << x << "," << y;
    // Chroma 3 x 2 becomes 2 x 3: its top-left sample is the source's top-right.
    const uint8_t* chroma = pic + t.nRowBytes * 6;
    const uint8_t* sourceChroma = in + 6 * 5;
    EXPECT_EQ(chroma[0], sourceChroma[fcc == eZTCC_NV12 ? 4 : 2]) << FccName(fcc);
  }
}

TEST_F(LayoutMoves, MirrorsMoveWholePixels) {
  for (const Layout& l : kLayouts) {
    const int32_t W = l.width, H = std::abs(l.height);
    // The 8-bit 4:2:2 mirror exchanges whole pairs: even widths.
    if ((l.fcc == eZTCC_YUY2 || l.fcc == eZTCC_UYVY || l.fcc == eZTCC_YVYU || l.fcc == eZTCC_HDYC) && (W & 1)) continue;
    const K_VID_PROPS p = Props(l.fcc, W, l.height);
    for (int32_t mode = 1; mode <= 3; ++mode) {
      SCOPED_TRACE(testing::Message() << FccName(l.fcc) << " " << W << "x" << l.height << " mode " << mode);
      GuardedBuffer buffer(Bytes(p));
      Randomise(buffer.Data(), buffer.Size(), mode * 31 + W);
      const Shown src = Read(p, buffer.Data());
      ASSERT_EQ(MirrorFrameInPlace(buffer.Data(), &p, mode), S_OK);
      const Shown want = Moved(src, W, H, [&](int32_t x, int32_t y) {
        return std::pair{mode & 1 ? W - 1 - x : x, mode & 2 ? H - 1 - y : y};
      });
      EXPECT_EQ(Difference(Read(p, buffer.Data()), want), "");
      EXPECT_TRUE(buffer.GuardsIntact());
    }
  }
}

// A vertical mirror of an interlaced planar picture moves every plane up by
// one of its rows, as a packed picture moves up by one row.
TEST(LayoutMovesPlanar, InterlacedVerticalMirrorKeepsFieldOrderInEachPlane) {
  const K_VID_PROPS p = Props(eZTCC_I420, 4, 6, eKI_Field1First);
  GuardedBuffer buffer(Bytes(p));
  uint8_t* pic = buffer.Data();
  for (int32_t r = 0; r < 6; ++r) std::memset(pic + r * 4, r, 4);
  for (int32_t r = 0; r < 3; ++r) {
    std::memset(pic + 24 + r * 2, 100 + r, 2);
    std::memset(pic + 30 + r * 2, 200 + r, 2);
  }
  ASSERT_EQ(MirrorFrameInPlace(pic, &p, 2), S_OK);
  const int luma[6] = {4, 3, 2, 1, 0, 0}, chroma[3] = {1, 0, 0};
  for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(pic[r * 4], luma[r]) << r;
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(pic[24 + r * 2], 100 + chroma[r]) << r;
    EXPECT_EQ(pic[30 + r * 2], 200 + chroma[r]) << r;
  }
  EXPECT_TRUE(buffer.GuardsIntact());
}

// One view of a stereo picture through the picture conversion, nearest
// filter at the same size: the view's pixels exactly, whichever side is
// stereo; a stereo target's other view keeps what it held. v210 side by
// side: a second view that starts inside a group (16, 28), and one that
// starts on a group but not at half the padded row (24). Padded rows, where
// half the row is not the middle pixel: RGB24 10 wide (30 bytes of pixels
// in 32), and rows a few bytes longer than their pixels.
TEST(LayoutMovesStereo, ViewsOfEveryLayoutOffsetTheirChromaWithTheirLuma) {
  const struct {
    eZTCC fcc;
    int32_t width;
    int32_t padding;  // bytes past the row's own length
  } layouts[] = {{eZTCC_I420, 16, 0},  {eZTCC_YV12, 16, 0},  {eZTCC_NV12, 16, 0},  {eZTCC_UYVY, 16, 0},
                 {eZTCC_YUY2, 16, 0},  {eZTCC_RGB32, 16, 0}, {eZTCC_RGB24, 16, 0}, {eZTCC_v210, 16, 0},
                 {eZTCC_v210, 24, 0},  {eZTCC_v210, 28, 0},  {eZTCC_RGB24, 10, 0}, {eZTCC_RGB24, 6, 8},
                 {eZTCC_RGB32, 6, 12}, {eZTCC_UYVY, 8, 4},   {eZTCC_YVYU, 12, 8},  {eZTCC_HDYC, 4, 4},
                 {eZTCC_YUY2, 20, 12}};
  for (const auto [fcc, W, padding] : layouts) {
    for (int32_t layout : {int32_t{eK3D_SideBySide}, int32_t{eK3D_TopAndBottom}}) {
      const bool sideBySide = layout == eK3D_SideBySide;
      const int32_t H = 8, vw = sideBySide ? W / 2 : W, vh = sideBySide ? H : H / 2;
      // RGB pictures top-down, so that a view's rows are the picture's rows.
      const int32_t sign = IsRgbFourCC(fcc) ? -1 : 1;
      K_VID_PROPS full = Props(fcc, W, sign * H, eKI_Progressive, padding ? RowBytesOfFourCC(fcc, W) + padding : 0);
      full.e3DFormat = static_cast<eK3DFormat>(layout);
      const K_VID_PROPS half = Props(fcc, vw, sign * vh);
      for (int32_t view : {0, 1}) {
        const int32_t ox = view && sideBySide ? W / 2 : 0, oy = view && !sideBySide ? H / 2 : 0;
        SCOPED_TRACE(testing::Message() << FccName(fcc) << " " << W << " row " << full.nRowBytes
                                        << (sideBySide ? " side by side" : " top and bottom") << " view " << view);
        {
          // Stereo source, one view out.
          GuardedBuffer in(Bytes(full)), out(Bytes(half));
          Randomise(in.Data(), in.Size(), static_cast<uint32_t>(fcc) + static_cast<uint32_t>(layout + view));
          ConversionWorkspace ws;
          ASSERT_EQ(ws.ConvertPictureGuarded(in.Data(), out.Data(), nullptr, nullptr, &full, &half, 1, view), S_OK);
          const Shown want = Moved(Read(full, in.Data()), vw, vh, [&](int32_t x, int32_t y) {
            return std::pair{x + ox, y + oy};
          });
          EXPECT_EQ(Difference(Read(half, out.Data()), want), "") << "from the stereo source";
          EXPECT_TRUE(in.GuardsIntact() && out.GuardsIntact());
        }
        {
          // One view into a stereo target.
          GuardedBuffer in(Bytes(half)), out(Bytes(full));
          Randomise(in.Data(), in.Size(), static_cast<uint32_t>(fcc) + static_cast<uint32_t>(7 * view));
          Randomise(out.Data(), out.Size(), 99);
          const Shown before = Read(full, out.Data()), pictureIn = Read(half, in.Data());
          ConversionWorkspace ws;
          ASSERT_EQ(ws.ConvertPictureGuarded(in.Data(), out.Data(), nullptr, nullptr, &half, &full, 1, view), S_OK);
          // Inside the view the source, outside what was there.
          const bool chroma = before.bx != 0;
          const Shown want = Moved(before, W, H, [](int32_t x, int32_t y) { return std::pair{x, y}; });
          Shown expect = want;
          for (int32_t y = 0; y < vh; ++y)
            for (int32_t x = 0; x < vw; ++x) expect.px[static_cast<size_t>(y + oy) * W + x + ox] = pictureIn.Px(x, y);
          if (chroma)
            for (int32_t cy = 0; cy < pictureIn.bh; ++cy)
              for (int32_t cx = 0; cx < pictureIn.bw; ++cx)
                expect.blocks[static_cast<size_t>(cy + oy / before.by) * before.bw + cx + ox / before.bx] =
                    pictureIn.blocks[static_cast<size_t>(cy) * pictureIn.bw + cx];
          EXPECT_EQ(Difference(Read(full, out.Data()), expect), "") << "into the stereo target";
          EXPECT_TRUE(in.GuardsIntact() && out.GuardsIntact());
        }
      }
    }
  }
}

// A picture side by side in v210 or 8-bit 4:2:2 whose views are of odd
// width: a pair of pixels, which shares its chroma, would lie in both views,
// so neither view is converted and nothing is written, from it or into it.
TEST(LayoutMovesStereo, PairedViewsOfOddWidthAreRefused) {
  const struct {
    eZTCC fcc;
    int32_t width;
  } layouts[] = {{eZTCC_v210, 14}, {eZTCC_UYVY, 14}, {eZTCC_YUY2, 10}, {eZTCC_YVYU, 6}, {eZTCC_HDYC, 18}};
  for (const auto [fcc, W] : layouts) {
    K_VID_PROPS full = Props(fcc, W, 4);
    full.e3DFormat = eK3D_SideBySide;
    const K_VID_PROPS half = Props(fcc, W / 2, 4);
    for (int32_t view : {-1, 0, 1}) {
      SCOPED_TRACE(testing::Message() << FccName(fcc) << " " << W << " view " << view);
      GuardedBuffer stereo(Bytes(full)), single(Bytes(half));
      Randomise(stereo.Data(), stereo.Size(), 3);
      Randomise(single.Data(), single.Size(), 4);
      const std::vector<uint8_t> stereoBefore(stereo.Data(), stereo.Data() + stereo.Size()),
          singleBefore(single.Data(), single.Data() + single.Size());
      ConversionWorkspace ws;
      EXPECT_EQ(ws.ConvertPictureGuarded(stereo.Data(), single.Data(), nullptr, nullptr, &full, &half, 1, view),
                E_INVALIDARG);
      EXPECT_EQ(ws.ConvertPictureGuarded(single.Data(), stereo.Data(), nullptr, nullptr, &half, &full, 1, view),
                E_INVALIDARG);
      EXPECT_TRUE(std::equal(stereoBefore.begin(), stereoBefore.end(), stereo.Data()));
      EXPECT_TRUE(std::equal(singleBefore.begin(), singleBefore.end(), single.Data()));
      EXPECT_TRUE(stereo.GuardsIntact() && single.GuardsIntact());
    }
  }
}

// NTSC-family pictures of different heights align on their bottom rows. A
// taller planar target gets black rows above the picture in every plane
// (luma 16, chroma 128) and the picture below, its chroma with it; a
// taller planar source loses its top rows with their chroma.
TEST(LayoutMovesNtsc, PlanarTargetsAreBlackAboveThePicture) {
  struct Case {
    eZTCC from, to;
  } cases[] = {{eZTCC_I420, eZTCC_I420},
               {eZTCC_YV12, eZTCC_YV12},
               {eZTCC_NV12, eZTCC_NV12},
               {eZTCC_I420, eZTCC_NV12},
               {eZTCC_UYVY, eZTCC_UYVY}};
  for (const Case& c : cases) {
    for (bool tallerTarget : {true, false}) {
      SCOPED_TRACE(testing::Message() << FccName(c.from) << " to " << FccName(c.to)
                                      << (tallerTarget ? ", 480 into 486" : ", 486 into 480"));
      K_VID_PROPS s = Props(c.from, 720, tallerTarget ? 480 : 486, eKI_Field2First);
      K_VID_PROPS t = Props(c.to, 720, tallerTarget ? 486 : 480, eKI_Field2First);
      s.eVideoFormat = t.eVideoFormat = eKVF_NTSC;
      GuardedBuffer in(Bytes(s)), out(Bytes(t));
      Randomise(in.Data(), in.Size(), static_cast<uint32_t>(c.from) ^ static_cast<uint32_t>(c.to));
      ConversionWorkspace ws;
      ASSERT_EQ(ws.ConvertPictureGuarded(in.Data(), out.Data(), nullptr, nullptr, &s, &t, 1, -1), S_OK);
      const Shown source = Read(s, in.Data()), got = Read(t, out.Data());
      const int32_t difference = 6;
      const Shown want = Moved(source, 720, std::abs(t.nHeight), [&](int32_t x, int32_t y) {
        return std::pair{x, tallerTarget ? std::max(y - difference, 0) : y + difference};
      });
      Shown expect = want;
      if (tallerTarget) {
        for (int32_t y = 0; y < difference; ++y)
          for (int32_t x = 0; x < 720; ++x) expect.px[static_cast<size_t>(y) * 720 + x] = {16, 0, 0, 0};
        for (int32_t cy = 0; cy < difference / expect.by; ++cy)
          for (int32_t cx = 0; cx < expect.bw; ++cx)
            expect.blocks[static_cast<size_t>(cy) * expect.bw + cx] = {128, 128};
      }
      EXPECT_EQ(Difference(got, expect), "");
      EXPECT_TRUE(in.GuardsIntact() && out.GuardsIntact());
    }
  }
}

}  // namespace
