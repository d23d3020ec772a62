// The live source's output geometry on the layouts whose turns and mirrors
// were once refused (planar 4:2:0, v210, 4:2:2 of odd height): the frame
// handed on is turned or mirrored, never the one that came in.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/media/video_format.h"
#include "core/props/props_typed.h"
#include "live/output_conversion.h"
#include "support/core_module_fixture.h"
#include "support/props_test_nodes.h"

namespace {

using namespace XMLParse;

// Fills the picture with noise, so a pixel taken from the wrong place almost surely differs. The
// generator is seeded with the layout code, which gives the same noise on every run. A failed
// creation returns null, and the caller has to check for it.
ComPtr<IKFrameInternal> MakeFrame(IKFrameService* service, const K_VID_PROPS& props) {
  ComPtr<IKFrameInternal> frame;
  EXPECT_EQ(service->FrameCreate(static_cast<int32_t>(VideoImageBytes(&props)), 0, 0, frame.Put()), S_OK);
  if (!frame) return frame;
  K_AV_PROPS av{};
  av.vidProps = props;
  frame->AVPropsSet(&av);
  int64_t address = 0;
  int32_t size = 0;
  frame->VideoGetBytes(&size, &address);
  std::mt19937 rng(static_cast<uint32_t>(props.fccType));
  auto* bytes = reinterpret_cast<uint8_t*>(address);
  for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(rng());
  return frame;
}

// The bytes belong to the frame, so a Shown may be used only while its frame is held.
struct Shown {
  K_VID_PROPS props;
  const uint8_t* bytes;
};

Shown Look(IKFrameObject* frame) {
  K_AV_PROPS av{};
  frame->AVPropsGet(&av);
  int64_t address = 0;
  int32_t size = 0;
  frame->VideoGetBytes(&size, &address);
  return {av.vidProps, reinterpret_cast<const uint8_t*>(address)};
}

// Luma of pixel (x, y): planar rows of nRowBytes, 4:2:2 pairs, v210 groups.
int Luma(const Shown& s, int32_t x, int32_t y) {
  const uint8_t* row = s.bytes + static_cast<ptrdiff_t>(y) * s.props.nRowBytes;
  switch (s.props.fccType) {
    case eZTCC_v210: {
      // Six pixels share a group of 16 bytes with twelve 10-bit samples, three to a 32-bit word.
      // For x = 7, i is 15: the second group, sample 3 of it, so word 1 and its lowest ten bits.
      const int32_t i = (x / 6) * 12 + 2 * (x % 6) + 1;  // Y samples sit at odd places of Cb Y Cr Y
      uint32_t word;
      std::memcpy(&word, row + (x / 6) * 16 + ((i % 12) / 3) * 4, 4);
      return static_cast<int>((word >> (10 * (i % 3))) & 0x3FF);
    }
    case eZTCC_UYVY:
      return row[(x / 2) * 4 + 1 + (x & 1) * 2];
    default:
      // In the planar layouts the luma plane comes first with one byte a pixel, so the chroma
      // planes behind it are never reached.
      return row[x];
  }
}

TEST(OutputGeometry, TurnsAndMirrorsReachEveryLayout) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  struct Case {
    eZTCC fcc;
    // A turn swaps the sides, so the UYVY case of 8 x 5 also yields a picture of odd width, and
    // the v210 case yields rows of exactly one group.
    int32_t width, height;
  } cases[] = {{eZTCC_I420, 16, 8}, {eZTCC_YV12, 12, 6}, {eZTCC_NV12, 8, 4}, {eZTCC_v210, 48, 6}, {eZTCC_UYVY, 8, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fcc));
    K_VID_PROPS p{};
    p.eVideoFormat = eKVF_Custom;
    p.fccType = c.fcc;
    p.nWidth = c.width;
    p.nHeight = c.height;
    p.nRowBytes = RowBytesOfFourCC(c.fcc, c.width);
    p.eInterlace = eKI_Progressive;
    ComPtr<IKFrameInternal> frame = MakeFrame(service.Get(), p);
    ASSERT_TRUE(frame);
    const Shown in{p, Look(frame.Get()).bytes};
    struct Hint {
      const char16_t* key;
      const char16_t* value;
      int32_t operation;
    } hints[] = {{u"rotate", u"left", kGeometryRotate},
                 {u"rotate", u"right", kGeometryRotate},
                 {u"mirror", u"horz", kGeometryMirror}};
    for (const Hint& h : hints) {
      XMLNodePtr node = props_test::MakeNode(u"hints");
      PropsSetString(node, h.key, h.value);
      ComPtr<IKFrameObject> out;
      ASSERT_EQ(ApplyCropMirrorRotate(service.Get(), frame.Get(), out.Put(), node, nullptr, h.operation), S_OK);
      ASSERT_TRUE(out);
      const Shown s = Look(out.Get());
      EXPECT_NE(s.bytes, in.bytes) << "a new picture";
      const bool turn = h.operation == kGeometryRotate, left = h.value[0] == u'l';
      const int32_t W = c.width, H = c.height;
      ASSERT_EQ(s.props.nWidth, turn ? H : W);
      // The result may be stored in either row order, so the height is compared without its sign.
      ASSERT_EQ(std::abs(s.props.nHeight), turn ? W : H);
      int wrong = 0;
      for (int32_t y = 0; y < std::abs(s.props.nHeight); ++y)
        for (int32_t x = 0; x < s.props.nWidth; ++x) {
          // The source pixel that belongs at (x, y). With W = 16 and H = 8, the top left pixel
          // comes from (15, 0) for a left turn, from (0, 7) for a right turn and from (15, 0) for
          // a mirror.
          const int32_t sx = !turn ? W - 1 - x : left ? W - 1 - y : y;
          const int32_t sy = !turn ? y : left ? x : H - 1 - x;
          // Only luma is compared. Counting the mismatches gives one failure for each hint instead
          // of one for each pixel.
          wrong += Luma(s, x, y) != Luma(in, sx, sy);
        }
      EXPECT_EQ(wrong, 0) << static_cast<int>(h.operation) << (left ? " left" : "");
    }
  }
}

}  // namespace
