// v210 through the converter, both forms (a frame it makes, and the
// caller's output frame), against libavcodec's v210 encoder and decoder:
// 8-bit 4:2:2 into v210, v210 into 8-bit 4:2:2 and v210 into v210 at every
// width from 1 to 64 and the common picture widths, tight and padded rows,
// in every processor tier.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "converter_frames.h"
#include "primitives/dispatch/processor_tier.h"
#include "support/v210_checks.h"
#include "support/tier_hold.h"

namespace {

using namespace converter_test;
using namespace v210_checks;

// Describes a custom progressive picture whose rows are the normal length for the format plus
// extra bytes. With v210 at width 1 and extra 52 a row is 128 + 52 = 180 bytes, so the second row
// starts off any 8-byte boundary.
K_VID_PROPS Props(eZTCC fcc, int32_t width, int32_t height, int32_t extra) {
  K_VID_PROPS v{};
  v.eVideoFormat = eKVF_Custom;
  v.fccType = fcc;
  v.nWidth = width;
  v.nHeight = height;
  v.nRowBytes = RowBytesOfFourCC(fcc, width) + extra;
  v.eInterlace = eKI_Progressive;
  v.dblRate = 25;
  return v;
}

struct Direction {
  eZTCC source, target;
};
constexpr Direction kDirections[] = {{eZTCC_UYVY, eZTCC_v210}, {eZTCC_HDYC, eZTCC_v210}, {eZTCC_YUY2, eZTCC_v210},
                                     {eZTCC_v210, eZTCC_UYVY}, {eZTCC_v210, eZTCC_HDYC}, {eZTCC_v210, eZTCC_YUY2},
                                     {eZTCC_v210, eZTCC_v210}};
// Fills the caller's frame before a conversion; a byte that still holds it afterwards counts as
// not written.
constexpr uint8_t kOld = 0xEE;

::testing::AssertionResult Matches(const Direction& d, const uint8_t* s, const K_VID_PROPS& sp, const uint8_t* t,
                                   const K_VID_PROPS& tp) {
  // The source is asked first: a source other than v210 means packing, as no direction here joins
  // two 8-bit formats. What is left after the second test is v210 into v210, which is compared by
  // samples and not by bytes.
  if (d.source != eZTCC_v210) return PackedMatches(d.source, s, sp.nRowBytes, t, tp.nRowBytes, sp.nWidth, sp.nHeight);
  if (d.target != eZTCC_v210) return UnpackedMatches(d.target, s, sp.nRowBytes, t, tp.nRowBytes, sp.nWidth, sp.nHeight);
  return SameSamples(s, sp.nRowBytes, t, tp.nRowBytes, sp.nWidth, sp.nHeight);
}

TEST(ConverterV210Reference, EveryWidthEveryTierBothForms) {
  std::vector<int32_t> widths;
  for (int32_t i = 1; i <= 64; ++i) widths.push_back(i);
  for (int32_t i : {720, 1280, 1920, 3840}) widths.push_back(i);
  // The seed is fixed and the generator's sequence is set by the standard, so a failing case meets
  // the same bytes on the next run.
  std::mt19937 random(54);
  Converter c;
  Bstr line(u"v210");
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    // Declared inside the loop body, so the hold of one tier ends before the next pass takes its
    // own.
    TierHold hold(tier);
    for (const Direction& d : kDirections)
      for (const int32_t width : widths)
        for (const int32_t extra : {0, 52}) {
          SCOPED_TRACE(std::to_string(static_cast<uint32_t>(d.source)) + " to " +
                       std::to_string(static_cast<uint32_t>(d.target)) + " width " + std::to_string(width) + " extra " +
                       std::to_string(extra) + " tier " + std::to_string(tier));
          const int32_t height = width <= 64 ? 5 : 2;
          const K_VID_PROPS sp = Props(d.source, width, height, extra), tp = Props(d.target, width, height, extra);
          ComPtr<IZTFrame> in = VideoFrame(sp, Time(0, 400000, eKFF_Break), 0);
          ASSERT_TRUE(in);
          int32_t sourceBytes = 0;
          uint8_t* s = Picture(in.Get(), &sourceBytes);
          ASSERT_GE(sourceBytes, sp.nRowBytes * height);
          // The whole buffer is filled, row padding included, so bytes past the picture differ
          // from row to row and cannot pass for a constant fill.
          for (int32_t i = 0; i < sourceBytes; ++i) s[i] = static_cast<uint8_t>(random());
          // Some widths may leave nothing to convert. There the call has to fail and leave the
          // target as it was, which the two branches below tell apart.
          const bool converts = ConvertedWidth(width) > 0;

          // The caller's frame: only its picture is written, and of its
          // rows only what the conversion covers.
          ComPtr<IZTFrame> given = VideoFrame(tp, Time(0, 0), kOld);
          ASSERT_TRUE(given);
          // A frame already in the out parameter asks the converter to write into it; the checks
          // read the picture through the given frame.
          IZTFrame* out = given.Get();
          int32_t word = 0x00020004;  // quality 4, the whole picture
          const HRESULT hr = c.conv->ConverterFrameConvert(line, in.Get(), nullptr, &out, &word, nullptr);
          int32_t targetBytes = 0;
          const uint8_t* t = Picture(given.Get(), &targetBytes);
          if (!converts) {
            EXPECT_TRUE(FAILED(hr));
            for (int32_t i = 0; i < targetBytes; ++i) ASSERT_EQ(t[i], kOld) << i;
          } else {
            ASSERT_EQ(hr, S_OK);
            EXPECT_TRUE(Matches(d, s, sp, t, tp));
            const int32_t written = WrittenRowBytes(d.source, d.target, width);
            // The tail of each row, from the last byte the conversion covers to the row step, must
            // keep the old fill. The loop after this one checks the same for bytes behind the last
            // row.
            for (int32_t r = 0; r < height; ++r)
              for (int32_t i = written; i < tp.nRowBytes; ++i)
                ASSERT_EQ(t[r * tp.nRowBytes + i], kOld) << "byte " << i << " of row " << r;
            for (int32_t i = tp.nRowBytes * height; i < targetBytes; ++i) ASSERT_EQ(t[i], kOld) << i;
          }

          // A frame the converter makes; a picture already of the target's
          // format passes as it is.
          const K_AV_PROPS target = Target(tp);
          Converter::Result made = c.Convert(u"v210", in.Get(), &target);
          // This case comes before the width check because a picture that passes through succeeds
          // even at widths where a conversion would fail. Its rows must be equal byte for byte
          // over their tight length.
          if (d.source == d.target) {
            ASSERT_EQ(made.hr, S_OK);
            const uint8_t* m = Picture(made.out.Get());
            for (int32_t r = 0; r < height; ++r)
              ASSERT_EQ(std::memcmp(m + r * tp.nRowBytes, s + r * sp.nRowBytes, v210_reference::TightRowBytes(width)),
                        0)
                  << "row " << r;
            continue;
          }
          if (!converts) {
            EXPECT_TRUE(FAILED(made.hr));
            continue;
          }
          ASSERT_EQ(made.hr, S_OK);
          // The row step is read from the frame the converter made, which need not use the padding
          // in the request.
          const K_VID_PROPS mp = FrameProps(made.out.Get()).vidProps;
          ASSERT_EQ(mp.fccType, d.target);
          ASSERT_EQ(mp.nWidth, width);
          EXPECT_TRUE(Matches(d, s, sp, Picture(made.out.Get()), mp));
          if (HasFatalFailure()) return;
        }
  }
}

}  // namespace
