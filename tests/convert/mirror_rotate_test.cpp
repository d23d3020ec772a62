/*
 * Checks the in-place mirror and the quarter turn by working out, pixel by pixel, where each
 * sample should have come from. The mirror tests run on plain byte buffers against a slow
 * reference copy. The rotation tests build frames through a shared service, turn them, and read
 * source and result by display position, so that stored row order drops out of the comparison. The
 * last test takes the same turn through the frame processor's options, combined with a crop.
 */
#include <gtest/gtest.h>

#include "convert/frame_geometry.h"
#include "convert/frame_rotation.h"
#include "frame_geometry_support.h"

namespace {

using namespace convert_test;

// The same seed gives the same bytes on each run, so a failure can be repeated.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Naive mirror by pixel index; 4:2:2 pairs keep their chroma roles.
std::vector<uint8_t> ReferenceMirror(const std::vector<uint8_t>& in, const K_VID_PROPS& p, int mode) {
  // Starting from a copy leaves the bytes beyond each row's pixels as they were in the input.
  std::vector<uint8_t> out(in);
  const int32_t w = p.nWidth, h = std::abs(p.nHeight), step = p.nRowBytes;
  // Bit 0 of the mode mirrors left to right and bit 1 top to bottom, so 3 does both.
  const bool horz = mode & 1, vert = mode & 2;
  const bool yuv = !IsRgbFourCC(p.fccType);
  const int bpp = p.fccType == eZTCC_RGB8 ? 1 : (p.fccType == eZTCC_RGB24 ? 3 : (yuv ? 2 : 4));
  for (int32_t r = 0; r < h; ++r) {
    const int32_t sr = vert ? h - 1 - r : r;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = horz ? w - 1 - x : x;
      if (!yuv) {
        for (int b = 0; b < bpp; ++b) out[r * step + x * bpp + b] = in[sr * step + sx * bpp + b];
      } else {
        // HDYC is read with UYVY's byte order. At an even width both pixels of a target pair come
        // from one source pair, so the second chroma write repeats the first: at width 38, x 0 and
        // 1 read pixels 37 and 36, both of pair 18.
        const std::array<int, 3> v = YuvAt(p.fccType == eZTCC_HDYC ? eZTCC_UYVY : p.fccType, in.data() + sr * step, sx);
        SetYuvAt(p.fccType == eZTCC_HDYC ? eZTCC_UYVY : p.fccType, out.data() + r * step, x, v[0], v[1], v[2]);
      }
    }
  }
  return out;
}

TEST(MirrorFrameInPlace, EveryModeMatchesPixelIndexReference) {
  for (eZTCC fcc : {eZTCC_YUY2, eZTCC_UYVY, eZTCC_YVYU, eZTCC_HDYC, eZTCC_RGB24, eZTCC_RGB32, eZTCC_RGB8}) {
    for (int mode = 1; mode <= 3; ++mode) {
      K_VID_PROPS p = Props(fcc, 38, 10);
      // 38 one-byte pixels in a 40-byte row leave two bytes of padding.
      if (fcc == eZTCC_RGB8) p.nRowBytes = 40;
      std::vector<uint8_t> in = RandomBytes(static_cast<size_t>(p.nRowBytes) * 10, fcc + mode);
      if (fcc == eZTCC_YVYU) {
        // YVYU keeps V in byte 1 and U in byte 3: the reference's Cb/Cr are just bytes 1 and 3.
        K_VID_PROPS asYuy2 = p;
        asYuy2.fccType = eZTCC_YUY2;
        std::vector<uint8_t> want = ReferenceMirror(in, asYuy2, mode);
        ASSERT_EQ(MirrorFrameInPlace(in.data(), &p, mode), S_OK);
        EXPECT_EQ(in, want) << "YVYU " << mode;
        continue;
      }
      // The reference must be made first, because the call below overwrites its input.
      std::vector<uint8_t> want = ReferenceMirror(in, p, mode);
      ASSERT_EQ(MirrorFrameInPlace(in.data(), &p, mode), S_OK);
      // Padding bytes past the row are not compared.
      const int bpp = fcc == eZTCC_RGB8 ? 1 : (fcc == eZTCC_RGB24 ? 3 : (IsRgbFourCC(fcc) ? 4 : 2));
      for (int32_t r = 0; r < 10; ++r)
        for (int32_t b = 0; b < 38 * bpp; ++b)
          ASSERT_EQ(in[r * p.nRowBytes + b], want[r * p.nRowBytes + b]) << FccName(fcc) << " mode " << mode;
    }
  }
}

TEST(MirrorFrameInPlace, InterlacedVerticalKeepsFieldOrder) {
  K_VID_PROPS p = Props(eZTCC_UYVY, 8, 6, eKI_Field1First);
  std::vector<uint8_t> in(static_cast<size_t>(p.nRowBytes) * 6);
  // Each row is filled with its own number, so its first byte tells which source row ended up
  // there.
  for (int32_t r = 0; r < 6; ++r) std::fill(in.begin() + r * p.nRowBytes, in.begin() + (r + 1) * p.nRowBytes, r);
  ASSERT_EQ(MirrorFrameInPlace(in.data(), &p, 2), S_OK);
  // Rows 5..0, then up one row; the last keeps its flipped content.
  const int want[6] = {4, 3, 2, 1, 0, 0};
  // A plain flip of six rows would put row 5, of the other field, at the top. After the shift row
  // 0 shows row 4 and row 1 shows row 3, so even rows stay on even rows.
  for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(in[r * p.nRowBytes], want[r]) << r;
}

class Rotation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service); }
  // Must stay declared before counts, which is initialised from it; members are also destroyed in
  // reverse, so counts goes while this reference is still held.
  ComPtr<IKFrameService> service = LinkedCoreService();
  LiveCountsCheck counts{service.Get()};
};

// Display pixel (x, r) as bytes: RGB32 B G R A as one word, UYVY the luma.
uint32_t ShownAt(const K_VID_PROPS& p, const uint8_t* pic, int32_t x, int32_t r) {
  const uint8_t* row = pic + DisplayRowOffset(p, r);
  if (p.fccType == eZTCC_RGB32) {
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return v;
  }
  // For YUV only luma is compared; chroma is not checked by the tests that use this.
  return static_cast<uint32_t>(YuvAt(p.fccType, row, x)[0]);
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value; callers
// check the returned pointer themselves.
ComPtr<IKFrameInternal> Turn(IKFrameService* service, IKFrameInternal* frame, bool left) {
  ComPtr<IKFrameInternal> out;
  EXPECT_EQ(RotateFrame90(service, frame, left, out.Put()), S_OK);
  return out;
}

TEST_F(Rotation, QuarterTurnsMatchPixelIndexReference) {
  struct Case {
    eZTCC fcc;
    int32_t height;
  } cases[] = {{eZTCC_RGB32, -1080}, {eZTCC_RGB32, 1080}, {eZTCC_UYVY, 1080}};
  // The RGB32 cases differ only in the sign of the height, covering both stored row orders.
  for (const Case& c : cases) {
    K_VID_PROPS s = Props(c.fcc, 1920, c.height);
    s.nAspectX = 16;
    s.nAspectY = 9;
    ComPtr<IKFrameInternal> source = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
      std::vector<uint8_t> bytes = RandomBytes(PictureBytes(s), c.fcc);
      std::memcpy(pic, bytes.data(), bytes.size());
    });
    for (bool left : {true, false}) {
      ComPtr<IKFrameInternal> out = Turn(service.Get(), source.Get(), left);
      ASSERT_TRUE(out);
      const K_VID_PROPS t = FrameProps(out.Get());
      EXPECT_EQ(t.nWidth, 1080);
      EXPECT_EQ(std::abs(t.nHeight), 1920);
      EXPECT_EQ(t.nAspectX, 9);
      EXPECT_EQ(t.nAspectY, 16);
      const uint8_t* in = FramePicture(source.Get());
      const uint8_t* pic = FramePicture(out.Get());
      // Mismatches are counted so that a bad turn gives one message per case, not one per pixel.
      int wrong = 0;
      for (int32_t y = 0; y < 1920; y += 3)
        for (int32_t x = 0; x < 1080; x += 1) {
          // A left turn brings the source's top right corner to the top left: target (0, 0) reads
          // source (1919, 0). A right turn brings the bottom left there: target (0, 0) reads
          // source (0, 1079).
          const uint32_t want = left ? ShownAt(s, in, 1919 - y, x) : ShownAt(s, in, y, 1079 - x);
          if (ShownAt(t, pic, x, y) != want) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << FccName(c.fcc) << " " << c.height << " left " << left;
    }
  }
}

TEST_F(Rotation, FourLeftTurnsGiveThePictureBack) {
  const K_VID_PROPS s = Props(eZTCC_RGB32, 64, -36);
  ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    std::vector<uint8_t> bytes = RandomBytes(PictureBytes(s), 7);
    std::memcpy(pic, bytes.data(), bytes.size());
  });
  // Starts as a second reference to the source frame, which is kept for the final comparison. The
  // size goes from 64 x 36 to 36 x 64 and back, twice.
  ComPtr<IKFrameInternal> turned = frame;
  for (int i = 0; i < 4; ++i) turned = Turn(service.Get(), turned.Get(), true);
  ASSERT_TRUE(turned);
  const K_VID_PROPS t = FrameProps(turned.Get());
  ASSERT_EQ(t.nWidth, 64);
  ASSERT_EQ(std::abs(t.nHeight), 36);
  for (int32_t r = 0; r < 36; ++r)
    for (int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(ShownAt(t, FramePicture(turned.Get()), x, r), ShownAt(s, FramePicture(frame.Get()), x, r));
}

TEST_F(Rotation, InterlacedFieldsStayApartAndRefusals) {
  const K_VID_PROPS s = Props(eZTCC_UYVY, 64, 36, eKI_Field1First);
  // Even rows are 60 and odd rows 180, so each field has one luma. Turning the frame as a whole
  // would give alternating columns; turning the fields apart keeps the alternation in rows.
  ComPtr<IKFrameInternal> frame =
      MakeFrame(service.Get(), s, [&](uint8_t* pic) { PaintRows(s, pic, [](int r) { return r % 2 ? 180 : 60; }); });
  ComPtr<IKFrameInternal> out = Turn(service.Get(), frame.Get(), false);
  ASSERT_TRUE(out);
  const K_VID_PROPS t = FrameProps(out.Get());
  // Each field is turned on its own, one pixel apart from the other: the
  // first two luma samples of every row are blackened, and the first and
  // last rows hold the field pictures' unwritten column (0).
  for (int32_t r = 0; r < 64; ++r)
    for (int32_t x = 0; x < 36; ++x)
      ASSERT_EQ(ShownAt(t, FramePicture(out.Get()), x, r), x < 2 || r == 0 || r == 63 ? 0u
                                                           : r % 2                    ? 180u
                                                                                      : 60u)
          << x << "," << r;
  for (eZTCC fcc : {eZTCC_r210, eZTCC_RGB8, eZTCC_Y422}) {
    ComPtr<IKFrameInternal> other = MakeFrame(service.Get(), Props(fcc, 48, 16), nullptr);
    ComPtr<IKFrameInternal> none;
    EXPECT_EQ(RotateFrame90(service.Get(), other.Get(), true, none.Put()), E_NOTIMPL) << FccName(fcc);
    // A refusal must also leave the output pointer empty.
    EXPECT_FALSE(none);
  }
}

TEST_F(Rotation, RotateOptionTurnsInFrameGeometry) {
  const K_VID_PROPS s = Props(eZTCC_RGB32, 32, -16);
  ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), s, [&](uint8_t* pic) {
    // Red is 8 times the column, at most 248, so it fits a byte and identifies the source column.
    PaintRgb(s, pic, [](int x, int r) { return std::array<int, 3>{x * 8, r * 16, 0}; });
  });
  XMLParse::XMLNodePtr options = props_test::MakeNode(u"line");
  XMLParse::PropsSetString(options, u"rotate", u"LEFT");
  // Takes 4 columns off each side and no rows: 32 x 16 becomes 24 x 16, and the turn makes it 16 x
  // 24, the size of the target below.
  XMLParse::PropsSetString(options, u"crop", u"4,0");
  FrameProcessor processor;
  const K_VID_PROPS t = Props(eZTCC_RGB32, 16, -24);
  ComPtr<IKFrameInternal> out;
  ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), frame.Get(), nullptr, &t, 2, out.Put(), options), S_OK);
  // Cut to columns 4 to 27, then left: the top row becomes the left column, read upwards.
  const uint8_t* pic = FramePicture(out.Get());
  // Byte 2 of a pixel is red. Row 0 shows source column 27, so 216, and row 23 shows column 4, so
  // 32.
  for (int32_t y = 0; y < 24; ++y) EXPECT_EQ(pic[DisplayRowOffset(t, y) + 2], (27 - y) * 8) << y;
}

}  // namespace
