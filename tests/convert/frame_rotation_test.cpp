// Quarter turns of every layout, left and right, progressive and
// interlaced, against a model of the turn's own rules built on plain
// arrays: a packed picture is three planes (chroma half as wide), each plane
// is brought to its pre-rotation shape by the linear resize by factor (Q14
// weights, first result pixel on the region's first pixel) and turned
// exactly; an interlaced picture turns field by field, each field resized
// to half the width and twice the height, the fields one pixel apart, and
// the columns and rows that leaves are blackened in YUV pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "convert/frame_geometry.h"
#include "convert/frame_rotation.h"
#include "frame_geometry_support.h"
#include "primitives/dispatch/processor_tier.h"
#include "support/tier_hold.h"

namespace {

using namespace convert_test;

// A plane of samples, ch a pixel.
struct Plane {
  int32_t w = 0, h = 0, ch = 1;
  std::vector<int> v;
  Plane() = default;
  Plane(int32_t width, int32_t height, int32_t channels, int fill = 0)
      : w(width), h(height), ch(channels), v(static_cast<size_t>(width) * height * channels, fill) {}
  int& At(int32_t x, int32_t y, int32_t c = 0) { return v[(static_cast<size_t>(y) * w + x) * ch + c]; }
  int At(int32_t x, int32_t y, int32_t c = 0) const { return v[(static_cast<size_t>(y) * w + x) * ch + c]; }
};

// Rows first + k * every of a plane, as a picture of its own.
struct Rows {
  Plane* plane;
  int32_t first = 0, every = 1, count = 0;
  int& At(int32_t x, int32_t y, int32_t c = 0) const { return plane->At(x, first + y * every, c); }
};

Rows All(Plane& p) { return {&p, 0, 1, p.h}; }
Rows Field(Plane& p, int32_t f) { return {&p, f, 2, (p.h - f + 1) / 2}; }

// Source positions of one axis of the resize by factor, summed step by step.
std::vector<std::pair<int32_t, double>> Positions(bool nearest, int32_t region, double factor, int32_t count,
                                                  int32_t last) {
  std::vector<std::pair<int32_t, double>> out;
  const double scaled = region * factor;
  const double step = nearest ? 1.0 / factor : (scaled > 1 ? (region - 1) / (scaled - 1) : 0.0);
  double x = nearest ? 0.5 / factor : 0.0;
  for (int32_t j = 0; j < count; ++j, x += step) {
    int32_t i = static_cast<int32_t>(x + 1e-7);
    double f = x - i;
    if (nearest) {
      i = std::min(i, last);
    } else if (i >= last) {
      i = last - 1;
      f = 1.0;
    }
    out.push_back({i, f});
  }
  return out;
}

// The linear resize by factor of region (x0, y0, rw, rh) of src (srcW x
// srcH) into dst's columns from dx on, at most dw x dh; nearest for a source
// under 2 pixels either way.
void Resize(Rows src, int32_t srcW, int32_t x0, int32_t rw, Rows dst, int32_t dx, int32_t dw, int32_t dh,
            double xFactor, double yFactor) {
  const int32_t srcH = src.count, rh = src.count;
  rw = std::min(rw, srcW - x0);
  const bool nearest = srcW < 2 || srcH < 2;
  auto size = [](int32_t region, double factor, int32_t cap) {
    if (cap < 1) return 0;
    const double a = region * factor + 1e-7;
    const int32_t n = std::min(cap, static_cast<int32_t>(a));
    return n >= 1 ? n : (a < 0.5 ? 0 : 1);
  };
  const int32_t nw = size(rw, xFactor, dw), nh = size(rh, yFactor, dh);
  if (nw == 0 || nh == 0) return;
  const auto cols = Positions(nearest, rw, xFactor, nw, srcW - x0 - 1);
  const auto rows = Positions(nearest, rh, yFactor, nh, srcH - 1);
  const int32_t ch = src.plane->ch;
  auto q14 = [](double f) { return f >= 1.0 ? 16384 : static_cast<int>(f * 16384 + 1e-7); };
  for (int32_t j = 0; j < nh; ++j)
    for (int32_t i = 0; i < nw; ++i)
      for (int32_t c = 0; c < ch; ++c) {
        const auto [cx, cf] = cols[i];
        const auto [ry, rf] = rows[j];
        int& out = dst.At(dx + i, j, c);
        if (nearest) {
          out = src.At(x0 + cx, ry, c);
          continue;
        }
        const int wx = q14(cf), wy = q14(rf);
        auto horizontal = [&](int32_t y) {
          return (src.At(x0 + cx, y, c) * (16384 - wx) + src.At(x0 + cx + 1, y, c) * wx + 128) >> 8;
        };
        out = (horizontal(ry) * (16384 - wy) + horizontal(ry + 1) * wy + (1 << 19)) >> 20;
      }
}

// The exact quarter turn of src (sw x sh) into dst (sh x sw), moved
// xOffset pixels right, clipped to dst.
void Turn(Rows src, int32_t sw, Rows dst, int32_t dw, bool left, int32_t xOffset) {
  const int32_t sh = src.count, dh = dst.count;
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      const int32_t tx = (left ? y : dw - 1 - y) + xOffset, ty = left ? dh - 1 - x : x;
      if (tx < 0 || tx >= dw || ty < 0 || ty >= dh) continue;
      for (int32_t c = 0; c < src.plane->ch; ++c) dst.At(tx, ty, c) = src.At(x, y, c);
    }
}

// A whole plane: resized to dst.h x dst.w first when its shape differs.
void TurnPlane(Plane& src, int32_t srcW, Plane& dst, int32_t dstW, bool left) {
  if (srcW == dst.h && src.h == dstW) return Turn(All(src), srcW, All(dst), dstW, left, 0);
  Plane pre(dst.h, dstW, src.ch);
  Resize(All(src), srcW, 0, srcW, All(pre), 0, pre.w, pre.h, static_cast<double>(dst.h) / srcW,
         static_cast<double>(dstW) / src.h);
  Turn(All(pre), pre.w, All(dst), dstW, left, 0);
}

// Field by field. With offsets: always resized, field 0 from columns 0 to
// W - 2 into field-picture column 0 in a left turn (1 to W - 1 into column 1
// in a right turn), field 1 the other way, and the field from column 1
// turned one pixel to the right. Without: resized only when the shape
// differs.
void TurnFields(Plane& src, int32_t srcW, Plane& dst, int32_t dstW, bool left, bool offsets) {
  const int32_t fieldRows = src.h / 2, fw = dst.h / 2, fh = dstW;
  for (int32_t f = 0; f < 2; ++f) {
    Rows field = Field(src, f);
    field.count = fieldRows;
    Rows target = Field(dst, f);
    target.count = fw;
    const int32_t shifted = offsets ? (left ? f : 1 - f) : 0;
    if (!offsets && srcW == fw && fieldRows == fh) {
      Turn(field, srcW, target, dstW, left, 0);
      continue;
    }
    Plane pre(fw, fh, src.ch);
    Resize(field, srcW, shifted, offsets ? srcW - 1 : srcW, All(pre), shifted, fw - shifted, fh,
           static_cast<double>(fw) / srcW, static_cast<double>(fh) / fieldRows);
    Turn(All(pre), fw, target, dstW, left, shifted);
  }
}

void Clean(Plane& p, bool left, int32_t columns, int value) {
  if (left)
    for (int32_t r = 0; r < std::min(2, p.h); ++r)
      for (int32_t x = 0; x < p.w; ++x) p.At(x, r) = value;
  for (int32_t r = 0; r < 2 * (p.h / 2); ++r)
    for (int32_t x = 0; x < std::min(columns, p.w); ++x) p.At(x, r) = value;
}

// ---- Reading pictures into planes, by the layouts' own byte rules ----

bool IsPlanar(eZTCC f) { return f == eZTCC_I420 || f == eZTCC_YV12 || f == eZTCC_NV12; }

// RGB: one plane in bottom-up row order. 4:2:2: Y (whole pairs), Cb, Cr.
// 4:2:0: Y, Cb, Cr as stored.
std::vector<Plane> ReadPlanes(const K_VID_PROPS& p, const uint8_t* pic) {
  const eZTCC f = p.fccType;
  const int32_t w = p.nWidth, h = std::abs(p.nHeight);
  const size_t rb = static_cast<size_t>(std::abs(p.nRowBytes));
  if (IsRgbPacked(f)) {
    const int n = RgbBytes(f);
    Plane rgb(w, h, n);
    for (int32_t r = 0; r < h; ++r) {
      const uint8_t* row = pic + DisplayRowOffset(p, h - 1 - r);
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < n; ++c) rgb.At(x, r, c) = row[x * n + c];
    }
    return {rgb};
  }
  if (IsPlanar(f)) {
    Plane y(w, h, 1), cb(w / 2, h / 2, 1), cr(w / 2, h / 2, 1);
    for (int32_t r = 0; r < h; ++r)
      for (int32_t x = 0; x < w; ++x) y.At(x, r) = pic[r * rb + x];
    const uint8_t* chroma = pic + rb * h;
    const size_t cs = rb / 2, plane = cs * (h / 2);
    for (int32_t r = 0; r < h / 2; ++r)
      for (int32_t x = 0; x < w / 2; ++x) {
        if (f == eZTCC_NV12) {
          cb.At(x, r) = chroma[r * rb + 2 * x];
          cr.At(x, r) = chroma[r * rb + 2 * x + 1];
        } else {
          // I420 holds Cb first, YV12 Cr first; the planes are modelled as stored.
          cb.At(x, r) = chroma[r * cs + x];
          cr.At(x, r) = chroma[plane + r * cs + x];
        }
      }
    return {y, cb, cr};
  }
  const int32_t pairs = (w + 1) / 2;
  Plane y(2 * pairs, h, 1), u(pairs, h, 1), v(pairs, h, 1);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = pic + r * rb;
    for (int32_t i = 0; i < pairs; ++i) {
      int s[4];
      if (f == eZTCC_v210) {
        uint16_t g[12];
        UnpackV210(row + (i / 3) * 16, g);
        const int k = (i % 3) * 4;
        s[0] = g[k], s[1] = g[k + 1], s[2] = g[k + 2], s[3] = g[k + 3];  // Cb Y Cr Y
      } else {
        const uint8_t* q = row + 4 * i;
        const bool yFirst = f == eZTCC_YUY2 || f == eZTCC_YVYU;
        // In stored order as the first and second chroma byte: YVYU keeps them swapped throughout.
        s[0] = yFirst ? q[1] : q[0], s[1] = yFirst ? q[0] : q[1], s[2] = yFirst ? q[3] : q[2],
        s[3] = yFirst ? q[2] : q[3];
      }
      u.At(i, r) = s[0], y.At(2 * i, r) = s[1], v.At(i, r) = s[2], y.At(2 * i + 1, r) = s[3];
    }
  }
  return {y, u, v};
}

// The model's result planes for a W x H source turned into H x W.
std::vector<Plane> ModelTurn(eZTCC f, std::vector<Plane> src, int32_t W, int32_t H, bool left, bool interlaced) {
  const int32_t Wd = H, Hd = W;
  if (IsRgbPacked(f)) {
    // Shown left is stored right in bottom-up order.
    Plane out(Wd, Hd, src[0].ch);
    if (interlaced)
      TurnFields(src[0], W, out, Wd, !left, true);
    else
      TurnPlane(src[0], W, out, Wd, !left);
    return {out};
  }
  if (IsPlanar(f)) {
    std::vector<Plane> out;
    for (size_t i = 0; i < 3; ++i) {
      Plane& s = src[i];
      Plane d(s.h, s.w, 1);
      if (interlaced) {
        TurnFields(s, s.w, d, d.w, left, true);
        Clean(d, left, i == 0 ? 2 : 1, i == 0 ? 0 : 128);
      } else {
        TurnPlane(s, s.w, d, d.w, left);
      }
      out.push_back(d);
    }
    return out;
  }
  const int neutral = f == eZTCC_v210 ? 512 : 128;
  const int32_t pairs = (Wd + 1) / 2;
  Plane y(2 * pairs, Hd, 1), u(pairs, Hd, 1), v(pairs, Hd, 1);
  if (interlaced) {
    TurnFields(src[0], W, y, Wd, left, true);
    TurnFields(src[1], src[1].w, u, pairs, left, false);
    TurnFields(src[2], src[2].w, v, pairs, left, false);
  } else {
    TurnPlane(src[0], W, y, Wd, left);
    TurnPlane(src[1], src[1].w, u, pairs, left);
    TurnPlane(src[2], src[2].w, v, pairs, left);
  }
  // Half a pair at the end of a row: its second luma repeats its first.
  if (Wd < y.w)
    for (int32_t r = 0; r < Hd; ++r) y.At(Wd, r) = y.At(Wd - 1, r);
  if (interlaced) {
    Clean(y, left, 2, 0);
    Clean(u, left, 1, neutral);
    Clean(v, left, 1, neutral);
  }
  return {y, u, v};
}

std::string FirstDifference(const std::vector<Plane>& got, const std::vector<Plane>& want, int tolerance) {
  if (got.size() != want.size()) return "plane count";
  for (size_t p = 0; p < want.size(); ++p) {
    if (got[p].w != want[p].w || got[p].h != want[p].h) return "plane " + std::to_string(p) + " size";
    for (int32_t y = 0; y < want[p].h; ++y)
      for (int32_t x = 0; x < want[p].w; ++x)
        for (int32_t c = 0; c < want[p].ch; ++c)
          if (std::abs(got[p].At(x, y, c) - want[p].At(x, y, c)) > tolerance)
            return "plane " + std::to_string(p) + " (" + std::to_string(x) + "," + std::to_string(y) + ")[" +
                   std::to_string(c) + "]: " + std::to_string(got[p].At(x, y, c)) + " want " +
                   std::to_string(want[p].At(x, y, c));
  }
  return "";
}

class FrameRotation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service); }
  ComPtr<IKFrameService> service = LinkedCoreService();
  LiveCountsCheck counts{service.Get()};
};

struct Layout {
  eZTCC fcc;
  int32_t width, height;  // a positive RGB height is bottom-up
};

// Odd sizes where a layout has them: RGB of odd width and height, 4:2:2 of
// odd height (an odd result width, ending in half a pair), v210 rows ending
// inside a group, portrait and landscape; and sizes past the primitives'
// vector widths and strips.
const Layout kLayouts[] = {
    {eZTCC_RGB24, 7, 5},   {eZTCC_RGB24, 10, -12}, {eZTCC_RGB32, 6, 4},  {eZTCC_RGB32, 9, -7}, {eZTCC_RGB32, 16, 24},
    {eZTCC_ARGB32, 5, -3}, {eZTCC_ARGB32, 12, 8},  {eZTCC_YUY2, 6, 5},   {eZTCC_YUY2, 16, 10}, {eZTCC_UYVY, 8, 6},
    {eZTCC_UYVY, 12, 20},  {eZTCC_UYVY, 10, 7},    {eZTCC_YVYU, 4, 7},   {eZTCC_YVYU, 14, 8},  {eZTCC_HDYC, 10, 3},
    {eZTCC_HDYC, 20, 16},  {eZTCC_v210, 14, 7},    {eZTCC_v210, 48, 12}, {eZTCC_v210, 20, 10}, {eZTCC_I420, 8, 6},
    {eZTCC_I420, 12, 20},  {eZTCC_YV12, 10, 4},    {eZTCC_YV12, 16, 12}, {eZTCC_NV12, 6, 8},   {eZTCC_NV12, 20, 12},
    {eZTCC_RGB24, 67, 41}, {eZTCC_RGB32, 70, -45}, {eZTCC_UYVY, 96, 70}, {eZTCC_YUY2, 72, 37}, {eZTCC_v210, 96, 40},
    {eZTCC_I420, 64, 48},  {eZTCC_NV12, 80, 36},
};

TEST_F(FrameRotation, EveryLayoutBothWaysProgressiveAndInterlacedMatchesTheModel) {
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    TierHold hold(tier);
    for (const Layout& l : kLayouts)
      for (bool interlaced : {false, true})
        for (bool left : {true, false}) {
          const int32_t W = l.width, H = std::abs(l.height);
          SCOPED_TRACE(testing::Message()
                       << FccName(l.fcc) << " " << W << "x" << l.height << (left ? " left" : " right")
                       << (interlaced ? " interlaced" : " progressive") << " tier " << tier);
          const K_VID_PROPS s = Props(l.fcc, W, l.height, interlaced ? eKI_Field1First : eKI_Progressive);
          ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
            std::mt19937 rng(static_cast<uint32_t>(l.fcc) * 131 + W * 7 + H);
            const size_t n = std::max<size_t>(static_cast<size_t>(VideoImageBytes(&s)), PictureBytes(s));
            for (size_t i = 0; i < n; ++i) pic[i] = static_cast<uint8_t>(rng());
          });
          const std::vector<Plane> want =
              ModelTurn(l.fcc, ReadPlanes(s, FramePicture(frame.Get())), W, H, left, interlaced);
          ComPtr<IKFrameInternal> out;
          ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), left, out.Put()), S_OK);
          ASSERT_TRUE(out);
          const K_VID_PROPS t = FrameProps(out.Get());
          ASSERT_EQ(t.fccType, l.fcc);
          ASSERT_EQ(t.nWidth, H);
          ASSERT_EQ(t.nHeight, W);
          ASSERT_EQ(t.nRowBytes, RowBytesOfFourCC(l.fcc, H));
          ASSERT_EQ(t.eInterlace, s.eInterlace);
          // v210 chroma goes through the 16-bit resize, which rounds each pass.
          const int tolerance = l.fcc == eZTCC_v210 ? 1 : 0;
          EXPECT_EQ(FirstDifference(ReadPlanes(t, FramePicture(out.Get())), want, tolerance), "");
        }
  }
}

// Scratch blocks are kept from one turn to the next: a turn after turns
// that left them full of 0xFF bytes gives the bytes it gave before them,
// zero-filled field scratch and blackened edges included.
TEST_F(FrameRotation, KeptScratchOfEarlierTurnsLeavesNoTrace) {
  const Layout kTurned[] = {{eZTCC_UYVY, 96, 70}, {eZTCC_RGB32, 70, -45}, {eZTCC_v210, 20, 10}, {eZTCC_NV12, 20, 12}};
  for (const Layout& l : kTurned)
    for (bool interlaced : {false, true})
      for (bool left : {true, false}) {
        SCOPED_TRACE(testing::Message() << FccName(l.fcc) << (left ? " left" : " right")
                                        << (interlaced ? " interlaced" : " progressive"));
        const eKInterlace order = interlaced ? eKI_Field1First : eKI_Progressive;
        const K_VID_PROPS s = Props(l.fcc, l.width, l.height, order);
        ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
          std::mt19937 rng(static_cast<uint32_t>(l.fcc) + 17);
          for (size_t i = 0; i < PictureBytes(s); ++i) pic[i] = static_cast<uint8_t>(rng());
        });
        auto turn = [&](IKFrameInternal* f) {
          ComPtr<IKFrameInternal> out;
          EXPECT_EQ(RotateFrame90(service.Get(), f, left, out.Put()), S_OK);
          int32_t bytes = 0;
          const uint8_t* pic = out ? FramePicture(out.Get(), &bytes) : nullptr;
          return pic ? std::vector<uint8_t>(pic, pic + bytes) : std::vector<uint8_t>();
        };
        const std::vector<uint8_t> first = turn(frame.Get());
        ASSERT_FALSE(first.empty());
        // Larger white pictures of every layout fill the kept blocks.
        for (const Layout& w : kTurned) {
          const K_VID_PROPS big = Props(w.fcc, 2 * w.width, 2 * w.height, order);
          ComPtr<IKFrameInternal> white =
              MakeFrame(service.Get(), big, [&](uint8_t* pic) { std::memset(pic, 0xFF, PictureBytes(big)); });
          turn(white.Get());
        }
        EXPECT_EQ(turn(frame.Get()), first);
      }
}

// Threads turning frames at once share the kept scratch blocks: each
// thread's turns give the bytes of the same turn made alone.
TEST(FrameRotationThreaded, ConcurrentTurnsGiveTheBytesOfTurnsAlone) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  const K_VID_PROPS kinds[] = {Props(eZTCC_UYVY, 96, 70, eKI_Field1First), Props(eZTCC_UYVY, 64, 48),
                               Props(eZTCC_RGB32, 70, -45, eKI_Field1First), Props(eZTCC_v210, 20, 10)};
  constexpr int kKinds = 4;
  ComPtr<IKFrameInternal> frames[kKinds];
  std::vector<uint8_t> alone[kKinds];
  auto turn = [&](IKFrameInternal* f) {
    ComPtr<IKFrameInternal> out;
    if (FAILED(RotateFrame90(service.Get(), f, true, out.Put())) || !out) return std::vector<uint8_t>();
    int32_t bytes = 0;
    const uint8_t* pic = FramePicture(out.Get(), &bytes);
    return std::vector<uint8_t>(pic, pic + bytes);
  };
  for (int k = 0; k < kKinds; ++k) {
    frames[k] = MakeFrame(service.Get(), kinds[k], [&](uint8_t* pic) {
      std::mt19937 rng(static_cast<uint32_t>(k) + 40);
      for (size_t i = 0; i < PictureBytes(kinds[k]); ++i) pic[i] = static_cast<uint8_t>(rng());
    });
    alone[k] = turn(frames[k].Get());
    ASSERT_FALSE(alone[k].empty());
  }
  constexpr int kThreads = 4, kRounds = 20;
  int mismatches[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const int k = (t + r) % kKinds;
        if (turn(frames[k].Get()) != alone[k]) ++mismatches[t];
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// A frame whose sound another thread sets again and again while it is
// turned: each turn takes the sound of one moment (its bytes never freed
// under the copy), whole. A read of freed bytes ends the test under the
// sanitizers.
TEST(FrameRotationThreaded, SoundChangedDuringTurnsIsCopiedWhole) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), Props(eZTCC_UYVY, 64, 48), [](uint8_t* pic) {
    std::memset(pic, 128, PictureBytes(Props(eZTCC_UYVY, 64, 48)));
  });
  ComPtr<IZTFrame> zt;
  ASSERT_EQ(frame->QueryInterface(IID_IZTFrame, zt.PutVoid()), S_OK);
  const K_AUD_PROPS stereo = {2, 48000, 16, 0}, mono = {1, 44100, 16, 0};
  const std::vector<int16_t> small(441, -500), large(7680, 700);
  ASSERT_EQ(zt->ZTAudioSet(&stereo, static_cast<int32_t>(large.size() * 2), reinterpret_cast<int64_t>(large.data())),
            S_OK);
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 0; !done.load(); ++i) {
      const std::vector<int16_t>& s = i % 2 ? small : large;
      zt->ZTAudioSet(i % 2 ? &mono : &stereo, static_cast<int32_t>(s.size() * 2), reinterpret_cast<int64_t>(s.data()));
    }
  });
  for (int i = 0; i < 200; ++i) {
    ComPtr<IKFrameInternal> out;
    ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), true, out.Put()), S_OK) << i;
    K_AV_PROPS p{};
    int32_t bytes = 0;
    int64_t address = 0;
    ASSERT_EQ(out->FrameInfoGet(nullptr, &p, &bytes, &address, nullptr, nullptr), S_OK);
    // The sound and its record of one moment.
    EXPECT_EQ(bytes, p.audProps.nChannels == 2 ? 7680 * 2 : 441 * 2) << i;
  }
  done = true;
  host.join();
}

// The luma of a v210 turn is moved exactly, as every other luma is.
TEST_F(FrameRotation, V210LumaMovesExactly) {
  const K_VID_PROPS s = Props(eZTCC_v210, 20, 9);
  ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    std::mt19937 rng(3);
    for (size_t i = 0; i < PictureBytes(s); ++i) pic[i] = static_cast<uint8_t>(rng());
  });
  const std::vector<Plane> src = ReadPlanes(s, FramePicture(frame.Get()));
  for (bool left : {true, false}) {
    ComPtr<IKFrameInternal> out;
    ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), left, out.Put()), S_OK);
    const std::vector<Plane> got = ReadPlanes(FrameProps(out.Get()), FramePicture(out.Get()));
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 9; ++x)
        ASSERT_EQ(got[0].At(x, y), left ? src[0].At(19 - y, x) : src[0].At(y, 8 - x)) << x << "," << y;
  }
}

// A progressive packed picture's chroma is resized to twice its width and
// half its height before the turn: a chroma ramp down the source's rows
// becomes a ramp along the result's rows at the result's own pair spacing.
TEST_F(FrameRotation, PackedChromaIsResizedLinearlyBeforeTheTurn) {
  const K_VID_PROPS s = Props(eZTCC_UYVY, 8, 16);
  ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t x = 0; x < 8; ++x) SetYuvAt(eZTCC_UYVY, pic + r * s.nRowBytes, x, 100, 16 * r, 128);
  });
  ComPtr<IKFrameInternal> out;
  ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), false, out.Put()), S_OK);
  const K_VID_PROPS t = FrameProps(out.Get());
  // Right: result column x shows source row 15 - x; pair i blends rows
  // 15 - 2i and 14 - 2i on the resize's grid, 8 samples from 16 rows.
  for (int32_t i = 0; i < 8; ++i) {
    const double row = 15.0 - i * 15.0 / 7.0;
    const int want = static_cast<int>(16 * row + 0.5);
    EXPECT_NEAR(YuvAt(eZTCC_UYVY, FramePicture(out.Get()) + 3 * t.nRowBytes, 2 * i)[1], want, 1) << i;
  }
}

// A portrait frame turns into a landscape one with the row bytes of its
// new width; 16:9 becomes 9:16.
TEST_F(FrameRotation, PortraitUyvyTurnsIntoLandscapeRows) {
  K_VID_PROPS s = Props(eZTCC_UYVY, 1080, 1920);
  s.nAspectX = 16;
  s.nAspectY = 9;
  ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, nullptr);
  ComPtr<IKFrameInternal> out;
  ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), true, out.Put()), S_OK);
  const K_VID_PROPS t = FrameProps(out.Get());
  EXPECT_EQ(t.nWidth, 1920);
  EXPECT_EQ(t.nHeight, 1080);
  EXPECT_EQ(t.nRowBytes, 3840);
  EXPECT_EQ(t.nAspectX, 9);
  EXPECT_EQ(t.nAspectY, 16);
}

// Devices describe a frame by its standard format and FourCC alone, leaving
// interlace, rate and aspect to the format. The turned frame keeps the
// format's fields and rate and carries its aspect exchanged, spelled out in
// a custom record (the format's size no longer holds).
TEST_F(FrameRotation, FormatOnlyRecordKeepsFieldsRateAndTurnedAspect) {
  struct Case {
    eKVideoFormat format;
    eZTCC fcc;
    int32_t width, height;  // of the format
    double rate;
    eKInterlace interlace;
    int16_t aspectX, aspectY;
  };
  const Case kCases[] = {
      {eKVF_PAL, eZTCC_UYVY, 720, 576, 25.0, eKI_Field1First, 4, 3},
      {eKVF_PAL, eZTCC_RGB32, 720, 576, 25.0, eKI_Field1First, 4, 3},
      {eKVF_HD1080_50i, eZTCC_HDYC, 1920, 1080, 25.0, eKI_Field1First, 16, 9},
      {eKVF_HD1080_50i, eZTCC_v210, 1920, 1080, 25.0, eKI_Field1First, 16, 9},
      {eKVF_HD720_50p, eZTCC_HDYC, 1280, 720, 50.0, eKI_Progressive, 16, 9},
      {eKVF_HD720_50p, eZTCC_NV12, 1280, 720, 50.0, eKI_Progressive, 16, 9},
  };
  for (const Case& c : kCases)
    for (bool left : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << c.format << " " << FccName(c.fcc) << (left ? " left" : " right"));
      K_VID_PROPS s{};
      s.eVideoFormat = c.format;
      s.fccType = c.fcc;
      ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, nullptr);
      ComPtr<IKFrameInternal> out;
      ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), left, out.Put()), S_OK);
      ASSERT_TRUE(out);
      const K_VID_PROPS t = FrameProps(out.Get());
      EXPECT_EQ(t.eVideoFormat, eKVF_Custom);
      EXPECT_EQ(t.fccType, c.fcc);
      EXPECT_EQ(t.nWidth, c.height);
      EXPECT_EQ(t.nHeight, c.width);
      EXPECT_EQ(t.nRowBytes, RowBytesOfFourCC(c.fcc, c.height));
      EXPECT_EQ(t.eInterlace, c.interlace);
      EXPECT_EQ(t.dblRate, c.rate);
      EXPECT_EQ(t.nAspectX, c.aspectY);
      EXPECT_EQ(t.nAspectY, c.aspectX);
      // Turned back, the record describes the source's shape again.
      ComPtr<IKFrameInternal> back;
      ASSERT_EQ(RotateFrame90(service.Get(), out.Get(), !left, back.Put()), S_OK);
      const K_VID_PROPS b = FrameProps(back.Get());
      EXPECT_EQ(b.nWidth, c.width);
      EXPECT_EQ(b.nHeight, c.height);
      EXPECT_EQ(b.eInterlace, c.interlace);
      EXPECT_EQ(b.dblRate, c.rate);
      EXPECT_EQ(b.nAspectX, c.aspectX);
      EXPECT_EQ(b.nAspectY, c.aspectY);
    }
}

// What a record states itself is kept: an explicit progressive PAL frame
// at 24 frames a second, 16:9, stays so once turned; a wide custom picture
// that states no 3-D layout gets none (completion would read a side-by-side
// pair of 1080-line pictures into 3840 x 1080).
TEST_F(FrameRotation, WhatTheRecordStatesIsKept) {
  K_VID_PROPS pal{};
  pal.eVideoFormat = eKVF_PAL;
  pal.fccType = eZTCC_UYVY;
  pal.eInterlace = eKI_Progressive;
  pal.dblRate = 24.0;
  pal.nAspectX = 16;
  pal.nAspectY = 9;
  K_VID_PROPS wide = Props(eZTCC_UYVY, 3840, 1080);
  wide.dblRate = 25.0;
  const struct {
    K_VID_PROPS record;
    int32_t turnedWidth, turnedHeight;
  } kCases[] = {{pal, 576, 720}, {wide, 1080, 3840}};
  for (const auto& c : kCases) {
    const K_VID_PROPS& s = c.record;
    SCOPED_TRACE(testing::Message() << "format " << s.eVideoFormat);
    ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, nullptr);
    ComPtr<IKFrameInternal> out;
    ASSERT_EQ(RotateFrame90(service.Get(), frame.Get(), true, out.Put()), S_OK);
    const K_VID_PROPS t = FrameProps(out.Get());
    EXPECT_EQ(t.nWidth, c.turnedWidth);
    EXPECT_EQ(t.nHeight, c.turnedHeight);
    EXPECT_EQ(t.eInterlace, s.eInterlace);
    EXPECT_EQ(t.dblRate, s.dblRate);
    EXPECT_EQ(t.nAspectX, s.nAspectY);
    EXPECT_EQ(t.nAspectY, s.nAspectX);
    EXPECT_EQ(t.e3DFormat, eK3D_None);
  }
}

}  // namespace
