// v210 made and read by the frame conversion's entry, against libavcodec's
// v210 encoder and decoder: 8-bit 4:2:2 into v210, v210 into 8-bit 4:2:2
// and v210 into v210, at every width from 1 to 64 and the common picture
// widths, tight and padded rows, in every processor tier.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/conversion_workspace.h"
#include "convert/picture_placement.h"
#include "picture_support.h"
#include "primitives/dispatch/processor_tier.h"
#include "support/v210_checks.h"
#include "support/tier_hold.h"

namespace {

using namespace convert_test;
using namespace v210_checks;

std::vector<int32_t> Widths() {
  std::vector<int32_t> w;
  for (int32_t i = 1; i <= 64; ++i) w.push_back(i);
  for (int32_t i : {720, 1280, 1920, 3840}) w.push_back(i);
  return w;
}

struct Direction {
  eZTCC source, target;
};
constexpr Direction kDirections[] = {{eZTCC_UYVY, eZTCC_v210}, {eZTCC_HDYC, eZTCC_v210}, {eZTCC_YUY2, eZTCC_v210},
                                     {eZTCC_v210, eZTCC_UYVY}, {eZTCC_v210, eZTCC_HDYC}, {eZTCC_v210, eZTCC_YUY2},
                                     {eZTCC_v210, eZTCC_v210}};
constexpr uint8_t kOld = 0xEE;

// One conversion through the entry and every check of it; padded rows carry
// 52 bytes more than the format's own.
void ConvertAndCheck(ConversionWorkspace& ws, const Direction& d, int32_t width, int32_t height, bool padded,
                     std::mt19937& random) {
  const int32_t extra = padded ? 52 : 0;
  const K_VID_PROPS sp = Props(d.source, width, height, eKI_Progressive, RowBytesOfFourCC(d.source, width) + extra);
  const K_VID_PROPS tp = Props(d.target, width, height, eKI_Progressive, RowBytesOfFourCC(d.target, width) + extra);
  GuardedBuffer src(PictureBytes(sp)), dst(PictureBytes(tp), kOld);
  for (size_t i = 0; i < src.Size(); ++i) src.Data()[i] = static_cast<uint8_t>(random());
  const std::vector<uint8_t> before = src.Bytes();

  const HRESULT hr = ws.ConvertPictureGuarded(src.Data(), dst.Data(), nullptr, nullptr, &sp, &tp, 4, -1);
  EXPECT_EQ(src.Bytes(), before);
  if (ConvertedWidth(width) == 0) {
    // One pixel holds no whole pair: refused, nothing written.
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(dst.Bytes(), std::vector<uint8_t>(dst.Size(), kOld));
    EXPECT_TRUE(dst.GuardsIntact());
    return;
  }
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(src.GuardsIntact());
  EXPECT_TRUE(dst.GuardsIntact());
  if (d.target == eZTCC_v210 && d.source != eZTCC_v210) {
    EXPECT_TRUE(PackedMatches(d.source, src.Data(), sp.nRowBytes, dst.Data(), tp.nRowBytes, width, height));
    EXPECT_TRUE(LastGroupRepeats(dst.Data(), tp.nRowBytes, width, height));
  } else if (d.target != eZTCC_v210) {
    EXPECT_TRUE(UnpackedMatches(d.target, src.Data(), sp.nRowBytes, dst.Data(), tp.nRowBytes, width, height));
  } else {
    EXPECT_TRUE(SameSamples(src.Data(), sp.nRowBytes, dst.Data(), tp.nRowBytes, width, height));
  }
  // Nothing past what the row's conversion writes; a v210 copy copies the
  // source's whole blocks, padding included.
  const int32_t written = WrittenRowBytes(d.source, d.target, width);
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* row = dst.Data() + static_cast<ptrdiff_t>(r) * tp.nRowBytes;
    for (int32_t i = written; i < tp.nRowBytes; ++i)
      ASSERT_EQ(row[i], kOld) << "byte " << i << " of row " << r << " (" << written << " written)";
    if (d.source == eZTCC_v210 && d.target == eZTCC_v210) {
      EXPECT_EQ(std::memcmp(row, src.Data() + static_cast<ptrdiff_t>(r) * sp.nRowBytes, written), 0) << "row " << r;
    }
  }
}

TEST(V210Reference, EveryWidthEveryTierThroughTheConversionEntry) {
  ConversionWorkspace ws;
  std::mt19937 random(54);
  for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
    TierHold hold(tier);
    for (const Direction& d : kDirections)
      for (const int32_t width : Widths())
        for (const bool padded : {false, true}) {
          SCOPED_TRACE(std::string(FccName(d.source)) + " to " + FccName(d.target) + " width " + std::to_string(width) +
                       (padded ? " padded" : " tight") + " tier " + std::to_string(tier));
          // Heights below the decoder's four rows and above them.
          ConvertAndCheck(ws, d, width, width <= 64 ? 5 : 2, padded, random);
          if (HasFatalFailure()) return;
        }
  }
}

// The two low bits of every 10-bit sample survive a v210 copy at the
// widths whose views once became empty.
TEST(V210Reference, CopyKeepsTheLowBitsAtNarrowWidths) {
  ConversionWorkspace ws;
  for (const int32_t width : {2, 4, 6, 8}) {
    SCOPED_TRACE(width);
    const K_VID_PROPS p = Props(eZTCC_v210, width, 4);
    GuardedBuffer src(PictureBytes(p), 0), dst(PictureBytes(p), 0);
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t i = 0; i < p.nRowBytes / 4; ++i) {
        const uint32_t word = 0x35Du | 0x35Du << 10 | 0x35Du << 20;
        std::memcpy(src.Data() + r * p.nRowBytes + 4 * i, &word, 4);
      }
    ASSERT_EQ(ws.ConvertPictureGuarded(src.Data(), dst.Data(), nullptr, nullptr, &p, &p, 4, -1), S_OK);
    v210_reference::Planes got;
    ASSERT_TRUE(v210_reference::Decode(dst.Data(), p.nRowBytes, width, 4, &got));
    for (uint16_t s : got.y) EXPECT_EQ(s, 0x35D);
    for (uint16_t s : got.cb) EXPECT_EQ(s, 0x35D);
  }
}

// A v210 view: it starts on a group of six; its right edge keeps the
// picture's width (to even) when it reaches the row's end, else ends on a group.
TEST(V210Reference, ViewsKeepThePicturesWidthToTheRowsEnd) {
  struct Case {
    int32_t width;
    PictureRect rect;
    int32_t viewWidth;
    ptrdiff_t offset;
  } cases[] = {
      {1280, {0, 0, 1280, 4}, 1280, 0}, {8, {0, 0, 8, 4}, 8, 0},    {4, {0, 0, 4, 4}, 4, 0},
      {2, {0, 0, 2, 4}, 2, 0},          {47, {0, 0, 47, 4}, 46, 0}, {47, {4, 0, 47, 4}, 40, 16},
      {192, {4, 0, 100, 4}, 90, 16},    {1, {0, 0, 1, 4}, 0, 0},    {64, {0, 0, 70, 4}, 64, 0},
  };
  uint8_t buffer[16];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const K_VID_PROPS p = Props(eZTCC_v210, c.width, 4);
    uint8_t* at = buffer;
    const K_VID_PROPS view = CropVideoProps(&p, &c.rect, &at);
    EXPECT_EQ(view.nWidth, c.viewWidth);
    EXPECT_EQ(at - buffer, c.offset);
    EXPECT_EQ(view.nRowBytes, p.nRowBytes);
  }
}

}  // namespace
