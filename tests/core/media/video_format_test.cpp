/*
 * Checks how video descriptions are derived, completed, recognised, compared and printed, mostly
 * against tables of expected values. One table of standard formats drives a round trip: a format
 * gives a full record, a bare record is completed to the same values, and the geometry and rate
 * lead back to the format. Other tests cover row and image sizes, with results held at the integer
 * limits when they would overflow, and what happens to null, partial and extreme records. The
 * functions work on plain records, so the tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include "core/media/video_format.h"

namespace {

// One standard format: picture size, picture aspect as ax:ay, frame rate, field order and the
// pixel format used when the caller names none.
struct Row {
  eKVideoFormat format;
  int32_t width, height, ax, ay;
  double rate;
  eKInterlace interlace;
  eZTCC fcc;
};

// Written as the exact quotients because the rates are compared with EXPECT_EQ: a rounded 29.97 in
// place of 30000/1001 would fail.
constexpr double k2997 = 30000.0 / 1001.0, k2398 = 24000.0 / 1001.0, k5994 = 60000.0 / 1001.0;
constexpr eKInterlace P = eKI_Progressive, F1 = eKI_Field1First, F2 = eKI_Field2First;

// The standard formats as the format table publishes them.
const Row kTable[] = {
    {eKVF_NTSC, 720, 486, 4, 3, k2997, F2, eZTCC_UYVY},
    {eKVF_NTSC_2398, 720, 486, 4, 3, k2398, P, eZTCC_UYVY},
    {eKVF_NTSC_16x9, 720, 486, 16, 9, k2997, F2, eZTCC_UYVY},
    {eKVF_PAL, 720, 576, 4, 3, 25.0, F1, eZTCC_UYVY},
    {eKVF_PAL_16x9, 720, 576, 16, 9, 25.0, F1, eZTCC_UYVY},
    {eKVF_HD720_50p, 1280, 720, 16, 9, 50.0, P, eZTCC_HDYC},
    {eKVF_HD720_5994p, 1280, 720, 16, 9, k5994, P, eZTCC_HDYC},
    {eKVF_HD720_60p, 1280, 720, 16, 9, 60.0, P, eZTCC_HDYC},
    {eKVF_HD1080_2398p, 1920, 1080, 16, 9, k2398, P, eZTCC_HDYC},
    {eKVF_HD1080_24p, 1920, 1080, 16, 9, 24.0, P, eZTCC_HDYC},
    {eKVF_HD1080_25p, 1920, 1080, 16, 9, 25.0, P, eZTCC_HDYC},
    {eKVF_HD1080_2997p, 1920, 1080, 16, 9, k2997, P, eZTCC_HDYC},
    {eKVF_HD1080_30p, 1920, 1080, 16, 9, 30.0, P, eZTCC_HDYC},
    {eKVF_HD1080_50i, 1920, 1080, 16, 9, 25.0, F1, eZTCC_HDYC},
    {eKVF_HD1080_5994i, 1920, 1080, 16, 9, k2997, F1, eZTCC_HDYC},
    {eKVF_HD1080_60i, 1920, 1080, 16, 9, 30.0, F1, eZTCC_HDYC},
    {eKVF_HD1080_50p, 1920, 1080, 16, 9, 50.0, P, eZTCC_HDYC},
    {eKVF_HD1080_5994p, 1920, 1080, 16, 9, k5994, P, eZTCC_HDYC},
    {eKVF_HD1080_60p, 1920, 1080, 16, 9, 60.0, P, eZTCC_HDYC},
    {eKVF_2K_2398p, 2048, 1556, 239, 100, k2398, P, eZTCC_HDYC},
    {eKVF_2K_24p, 2048, 1556, 239, 100, 24.0, P, eZTCC_HDYC},
    {eKVF_2K_25p, 2048, 1556, 239, 100, 25.0, P, eZTCC_HDYC},
    {eKVF_4K_UHD_50i, 3840, 2160, 16, 9, 25.0, F1, eZTCC_HDYC},
    {eKVF_4K_UHD_5994i, 3840, 2160, 16, 9, k2997, F1, eZTCC_HDYC},
    {eKVF_4K_UHD_60i, 3840, 2160, 16, 9, 30.0, F1, eZTCC_HDYC},
    {eKVF_4K_UHD_2398p, 3840, 2160, 16, 9, k2398, P, eZTCC_HDYC},
    {eKVF_4K_UHD_24p, 3840, 2160, 16, 9, 24.0, P, eZTCC_HDYC},
    {eKVF_4K_UHD_25p, 3840, 2160, 16, 9, 25.0, P, eZTCC_HDYC},
    {eKVF_4K_UHD_2997p, 3840, 2160, 16, 9, k2997, P, eZTCC_HDYC},
    {eKVF_4K_UHD_30p, 3840, 2160, 16, 9, 30.0, P, eZTCC_HDYC},
    {eKVF_4K_DCI_2398p, 4096, 2160, 256, 135, k2398, P, eZTCC_HDYC},
    {eKVF_4K_DCI_24p, 4096, 2160, 256, 135, 24.0, P, eZTCC_HDYC},
    {eKVF_4K_DCI_25p, 4096, 2160, 256, 135, 25.0, P, eZTCC_HDYC},
};

TEST(VideoFormatTable, PropsFromFormatMatchEveryRow) {
  for (const Row& r : kTable) {
    SCOPED_TRACE(r.format);
    // eZTCC_Default leaves the choice of pixel format to the table row.
    const K_VID_PROPS p = VideoPropsFromFormat(r.format, eZTCC_Default);
    EXPECT_EQ(p.eVideoFormat, r.format);
    EXPECT_EQ(p.fccType, r.fcc);
    EXPECT_EQ(p.nWidth, r.width);
    EXPECT_EQ(p.nHeight, r.height);
    EXPECT_EQ(p.nRowBytes, r.width * 2);  // both default formats are 16-bit packed
    EXPECT_EQ(p.nAspectX, r.ax);
    EXPECT_EQ(p.nAspectY, r.ay);
    EXPECT_EQ(p.dblRate, r.rate);
    EXPECT_EQ(p.eInterlace, r.interlace);
    EXPECT_EQ(p.eScaleType, eKST_Default);
    EXPECT_EQ(p.e3DFormat, eK3D_None);
    // Completing the bare format with defaults gives the same description.
    K_VID_PROPS bare{};
    bare.eVideoFormat = r.format;
    // Only the format is set here, so every other value checked below was filled in by the call.
    EXPECT_EQ(CompleteVideoProps(&bare, true), r.format);
    EXPECT_EQ(bare.nWidth, r.width);
    EXPECT_EQ(bare.nHeight, r.height);
    EXPECT_EQ(bare.nRowBytes, r.width * 2);
    EXPECT_EQ(bare.dblRate, r.rate);
    EXPECT_EQ(bare.eInterlace, r.interlace);
    EXPECT_EQ(bare.fccType, r.fcc);
    EXPECT_EQ(bare.nAspectX, r.ax);
    // The geometry and rate are recognised again (NTSC by its 480-row
    // window); the 2K formats are never recognised.
    K_VID_PROPS found = p;
    // The strict search does not accept 486 rows for NTSC, so the picture is given 480 before it
    // is looked up.
    if (r.width == 720 && r.height == 486) found.nHeight = 480;
    EXPECT_EQ(FindVideoFormat(&found, true), r.width == 2048 ? eKVF_Custom : r.format);
    // The result is 0 for progressive, 1 when field 1 comes first and -1 when field 2 does.
    EXPECT_EQ(VideoFieldOrder(&p), r.interlace == P ? 0 : r.interlace == F1 ? 1 : -1);
  }
}

TEST(VideoFormatTable, StandardRgbPicturesAreTopDown) {
  const K_VID_PROPS p = VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_RGB32);
  // A negative height marks rows stored from the top down, which RGB does not imply by itself. The
  // row is 1920 x 4 = 7680 bytes, and a YUV format such as YUY2 keeps its height positive.
  EXPECT_EQ(p.nHeight, -1080);
  EXPECT_EQ(p.nRowBytes, 7680);
  EXPECT_EQ(VideoPropsFromFormat(eKVF_PAL, eZTCC_YUY2).nHeight, 576);
}

TEST(VideoFormatTable, StereoFormatsDoubleTheFullForms) {
  // A full side-by-side picture holds two whole views, so 1920 becomes 3840; full top-and-bottom
  // doubles 720 rows to 1440. The plain side-by-side form below squeezes both views into one
  // normal frame.
  K_VID_PROPS p = VideoPropsFromFormat(eKVF_3D_Full_SbS_1080_25p, eZTCC_Default);
  EXPECT_EQ(p.nWidth, 3840);
  EXPECT_EQ(p.nHeight, 1080);
  EXPECT_EQ(p.e3DFormat, eK3D_FullSideBySide);
  p = VideoPropsFromFormat(eKVF_3D_Full_TnB_720_50p, eZTCC_Default);
  EXPECT_EQ(p.nWidth, 1280);
  EXPECT_EQ(p.nHeight, 1440);
  p = VideoPropsFromFormat(eKVF_3D_SbS_1080_25p, eZTCC_Default);
  EXPECT_EQ(p.nWidth, 1920);
  EXPECT_EQ(p.e3DFormat, eK3D_SideBySide);
  // The custom format has no table row, so even the pixel format asked for is not taken over.
  EXPECT_EQ(VideoPropsFromFormat(eKVF_Custom, eZTCC_RGB24).fccType, eZTCC_Default);
}

TEST(VideoFormatRows, RowBytesOfEachRule) {
  struct Case {
    eZTCC fcc;
    int32_t width, rowBytes;
  } cases[] = {
      {eZTCC_v210, 1920, 5120}, {eZTCC_r210, 1920, 7680}, {eZTCC_RGB24, 1, 4},     {eZTCC_UYVY, 1921, 3844},
      {eZTCC_I420, 1921, 1921}, {eZTCC_RGB8, 3, 4},       {eZTCC_YVU9, 8, 12},     {eZTCC_RGB32, 5, 20},
      {eZTCC_v210, 1, 128},     {eZTCC_r210, 65, 512},    {eZTCC_Default, 100, 0},
  };
  // v210 rows come in blocks of 48 pixels and 128 bytes: 1920 / 48 = 40 blocks make 5120, and one
  // pixel still takes 128. r210 uses 64 pixels and 256 bytes, so 65 pixels take 512. UYVY rounds
  // 1921 up to 1922 pixels, and RGB24 pads 3 bytes to 4.
  for (const Case& c : cases) EXPECT_EQ(RowBytesOfFourCC(c.fcc, c.width), c.rowBytes) << c.fcc << " " << c.width;
  K_VID_PROPS p{};
  p.fccType = eZTCC_I420;
  p.nWidth = 1920;
  // For these planar formats the record gives no single row length, although RowBytesOfFourCC
  // above returns the luma row for I420.
  EXPECT_EQ(RowBytesOfProps(&p), 0);
  p.fccType = eZTCC_NV12;
  EXPECT_EQ(RowBytesOfProps(&p), 0);
  EXPECT_EQ(RowBytesOfProps(nullptr), 0);
  EXPECT_EQ(BitsPerPixelOfFourCC(eZTCC_NV12), 16);
  EXPECT_TRUE(IsRgbFourCC(eZTCC_r210));
  EXPECT_FALSE(IsSupportedFourCC(eZTCC_RGB565));
  EXPECT_TRUE(IsPlanarFourCC(eZTCC_Y444));
}

TEST(VideoFormatRows, ImageBytesPerPlaneLayout) {
  struct Case {
    eZTCC fcc;
    int64_t bytes;
  } cases[] = {
      {eZTCC_I420, 3110400},                         // 1920 x 1080 x 3/2
      {eZTCC_NV12, 3110400}, {eZTCC_Y422, 4147200},  // two half-width chroma planes: x 2
      {eZTCC_Y444, 6220800},                         // two full chroma planes: x 3
      {eZTCC_UYVY, 2073600},                         // packed: row bytes x rows
  };
  for (const Case& c : cases) {
    K_VID_PROPS p{};
    p.fccType = c.fcc;
    p.nWidth = 1920;
    // The sign only tells the row direction; the size is reckoned from 1080 rows.
    p.nHeight = -1080;
    p.nRowBytes = 1920;
    EXPECT_EQ(VideoImageBytes(&p), c.bytes) << c.fcc;
  }
  K_VID_PROPS p{};
  p.eVideoFormat = eKVF_HD1080_25p;  // row bytes and height derived
  // The width is not set either. The format supplies 1920 pixels at 2 bytes, hence 3840 per row.
  EXPECT_EQ(VideoImageBytes(&p), 3840 * 1080);
}

// A host's record may give any row bytes and height: the size of every
// planar layout is the exact one (a 128-bit reference) or, past 64 bits,
// the largest, never a wrapped one.
TEST(VideoFormatRows, ImageBytesOfExtremeRecordsSaturate) {
  // Both ends of the 32-bit range and their neighbours, with small odd values that show the
  // rounding of chroma rows.
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 1, 3, 0x40000000, INT32_MAX - 1, INT32_MAX};
  struct Layout {
    eZTCC fcc;
    int numerator, denominator;
  } layouts[] = {{eZTCC_I420, 3, 2}, {eZTCC_YV12, 3, 2}, {eZTCC_NV12, 3, 2},
                 {eZTCC_Y422, 2, 1}, {eZTCC_Y444, 3, 1}, {eZTCC_UYVY, 1, 1}};
  for (const Layout& l : layouts) {
    for (int32_t row : extremes) {
      for (int32_t height : extremes) {
        K_VID_PROPS p{};
        p.fccType = l.fcc;
        // The width plays no part in the expected size, as a row length is given.
        p.nWidth = 16;
        p.nRowBytes = row;
        p.nHeight = height;
        // INT32_MIN has no positive counterpart in 32 bits and counts as INT32_MAX. Other negative
        // values are widened before the sign is turned.
        auto magnitude = [](int32_t v) -> __int128 { return v == INT32_MIN ? INT32_MAX : v < 0 ? -int64_t{v} : v; };
        // 4:2:0: the luma rows and (|h| + 1) / 2 chroma rows at the luma row bytes.
        const __int128 exact = l.denominator == 2 ? magnitude(row) * (magnitude(height) + (magnitude(height) + 1) / 2)
                                                  : magnitude(row) * magnitude(height) * l.numerator / l.denominator;
        // With 3 rows of 3 bytes I420 needs 3 x (3 + 2) = 15 bytes, as the odd height rounds up to
        // two chroma rows. Only Y444 gets past 64 bits here: INT32_MAX squared, times 3, is about
        // 1.4e19 against a limit near 9.2e18.
        const int64_t expected = exact > INT64_MAX ? INT64_MAX : static_cast<int64_t>(exact);
        EXPECT_EQ(VideoImageBytes(&p), expected) << l.fcc << " " << row << " x " << height;
      }
    }
  }
}

// A height of 1 or -1 stands for a standard format's height (the
// completion every reader of a record applies), whatever row step is
// given; a custom record's one row stays one row.
TEST(VideoFormatRows, ImageBytesOfAOneRowStandardRecordAreThoseOfTheStandardHeight) {
  struct Case {
    eKVideoFormat format;
    eZTCC fcc;
    int32_t rowBytes, height;
    int64_t bytes;
  } cases[] = {
      {eKVF_NTSC, eZTCC_UYVY, 1440, 1, 1440 * 486},
      {eKVF_NTSC, eZTCC_YUY2, 4, -1, 4 * 486},
      {eKVF_PAL, eZTCC_I420, 720, -1, 720 * 576 * 3 / 2},
      {eKVF_PAL, eZTCC_RGB32, -16, 1, 16 * 576},
      {eKVF_HD1080_50i, eZTCC_v210, 5120, 1, 5120 * 1080},
      {eKVF_Custom, eZTCC_UYVY, 1440, 1, 1440},
      {eKVF_NTSC, eZTCC_UYVY, 1440, 2, 2880},
  };
  for (const Case& c : cases) {
    K_VID_PROPS p{};
    p.eVideoFormat = c.format;
    p.fccType = c.fcc;
    // Far narrower than the standard formats, to show that the row step alone counts: NTSC with
    // 4-byte rows gives 4 x 486 = 1944 bytes. A step of -16 counts as 16.
    p.nWidth = 2;
    p.nRowBytes = c.rowBytes;
    p.nHeight = c.height;
    EXPECT_EQ(VideoImageBytes(&p), c.bytes) << c.format << " " << c.fcc << " " << c.rowBytes << " x " << c.height;
  }
}

TEST(FindVideoFormat, RecognisesGeometryAndRate) {
  // An expected 0 means that no standard format fits. The rates 29.97, 23.976 and 59.94 are not
  // the exact quotients of the table, so the search has to allow a small difference.
  struct Case {
    int32_t width, height;
    double rate;
    eKInterlace interlace;
    int16_t ax, ay;
    // When false, a picture with some extra rows still matches: 720 x 620 at 25 is PAL, while the
    // strict search finds nothing.
    bool strict;
    int32_t rowBytes;
    eZTCC fcc;
    int32_t expected;
  } cases[] = {
      {720, 576, 25.0, eKI_Default, 0, 0, true, 0, eZTCC_UYVY, eKVF_PAL},
      {720, 576, 25.0, eKI_Default, 16, 9, true, 0, eZTCC_UYVY, eKVF_PAL_16x9},
      {720, 620, 25.0, eKI_Default, 0, 0, false, 0, eZTCC_UYVY, eKVF_PAL},
      {720, 620, 25.0, eKI_Default, 0, 0, true, 0, eZTCC_UYVY, 0},
      {720, 486, 29.97, eKI_Default, 0, 0, true, 0, eZTCC_UYVY, 0},
      {720, 486, 29.97, eKI_Default, 4, 3, false, 0, eZTCC_UYVY, eKVF_NTSC},
      // Without an aspect a picture is plain 4:3, though 720/486 is above 1.4.
      {720, 486, 29.97, eKI_Default, 0, 0, false, 0, eZTCC_UYVY, eKVF_NTSC},
      {720, 486, 29.97, eKI_Default, 16, 9, false, 0, eZTCC_UYVY, eKVF_NTSC_16x9},
      {720, 480, 23.976, eKI_Default, 0, 0, true, 0, eZTCC_UYVY, eKVF_NTSC_2398},
      {1920, 1080, 25.0, eKI_Default, 0, 0, true, 0, eZTCC_UYVY, eKVF_HD1080_50i},
      {1920, 1080, 25.0, eKI_Field1First, 0, 0, true, 0, eZTCC_UYVY, eKVF_HD1080_50i},
      {1920, -1080, 25.0, eKI_Progressive, 0, 0, true, 0, eZTCC_RGB32, eKVF_HD1080_25p},
      {3840, 2160, 25.0, eKI_Default, 0, 0, true, 0, eZTCC_UYVY, eKVF_4K_UHD_25p},
      {3840, 2160, 25.0, eKI_Field1First, 0, 0, true, 0, eZTCC_UYVY, eKVF_4K_UHD_50i},
      {1920, 2160, 25.0, eKI_Progressive, 0, 0, true, 0, eZTCC_UYVY, 0x140B},
      {3840, 1080, 25.0, eKI_Progressive, 0, 0, true, 7680, eZTCC_UYVY, 0x20B},
      {1280, 720, 59.94, eKI_Default, 0, 0, true, 0, eZTCC_UYVY, eKVF_HD720_5994p},
      {1920, 1080, 12.0, eKI_Default, 0, 0, false, 0, eZTCC_UYVY, 0},
      {640, 480, 30.0, eKI_Default, 0, 0, false, 0, eZTCC_UYVY, 0},
  };
  for (const Case& c : cases) {
    K_VID_PROPS p{};
    p.nWidth = c.width;
    p.nHeight = c.height;
    p.dblRate = c.rate;
    // With eKI_Default the search picks the field order itself, and the choice differs by size:
    // 1920 x 1080 at 25 becomes 50i, but 3840 x 2160 at 25 becomes 25p.
    p.eInterlace = c.interlace;
    p.nAspectX = c.ax;
    p.nAspectY = c.ay;
    p.nRowBytes = c.rowBytes;
    p.fccType = c.fcc;
    EXPECT_EQ(FindVideoFormat(&p, c.strict), c.expected) << c.width << "x" << c.height << "@" << c.rate;
  }
  EXPECT_EQ(FindVideoFormat(nullptr, false), eKVF_Custom);
}

TEST(CompleteVideoProps, HeightsWithinTheExtraLinesStay) {
  // A height a little above the standard one is kept, so 1088 stays. One too far off, such as
  // 1200, falls back to 1080, and the caller's sign survives: -1300 becomes -1080.
  for (auto [height, expected] : {std::pair{1088, 1088}, {1200, 1080}, {-1100, -1100}, {-1300, -1080}}) {
    K_VID_PROPS p{};
    p.eVideoFormat = eKVF_HD1080_25p;
    p.nHeight = height;
    EXPECT_EQ(CompleteVideoProps(&p, true), eKVF_HD1080_25p);
    EXPECT_EQ(p.nHeight, expected);
    EXPECT_EQ(p.nRowBytes, 3840);
  }
  K_VID_PROPS ntsc{};
  ntsc.eVideoFormat = eKVF_NTSC;
  // Six rows fewer than the standard 486 are also kept.
  ntsc.nHeight = 480;
  CompleteVideoProps(&ntsc, true);
  EXPECT_EQ(ntsc.nHeight, 480);
}

TEST(CompleteVideoProps, CallerFieldsWinWithoutDefaults) {
  K_VID_PROPS p{};
  p.eVideoFormat = eKVF_HD1080_25p;
  p.nWidth = 1280;
  // A height of 1 is a placeholder, so it becomes 1080 while the width of 1280 is taken as meant.
  // The row follows the caller's width: 1280 x 2 = 2560.
  p.nHeight = 1;
  p.eInterlace = eKI_Field2First;
  p.nAspectX = 4;
  p.nAspectY = 3;
  EXPECT_EQ(CompleteVideoProps(&p, false), eKVF_HD1080_25p);
  EXPECT_EQ(p.nWidth, 1280);
  EXPECT_EQ(p.nHeight, 1080);
  EXPECT_EQ(p.nRowBytes, 2560);
  EXPECT_EQ(p.eInterlace, eKI_Field2First);
  EXPECT_EQ(p.nAspectX, 4);
  EXPECT_EQ(p.dblRate, 25.0);
  // With a rate, width and height the format is re-found: 1280 x 1080 is none.
  K_VID_PROPS q = p;
  q.eVideoFormat = eKVF_HD1080_25p;
  EXPECT_EQ(CompleteVideoProps(&q, false), eKVF_Custom);
}

TEST(CompleteVideoProps, CustomDescriptionsGetProgressiveAndEvenWidths) {
  K_VID_PROPS p{};
  // YUV formats that share chroma between two pixels need an even width, so 641 is cut to 640 and
  // the row is 640 x 2 = 1280 bytes.
  p.nWidth = 641;
  p.nHeight = 480;
  p.dblRate = 30.0;
  p.eInterlace = eKI_Field2First;
  p.nAspectX = 4;  // incomplete: cleared
  EXPECT_EQ(CompleteVideoProps(&p, true), eKVF_Custom);
  EXPECT_EQ(p.eInterlace, eKI_Field2First);
  EXPECT_EQ(p.nWidth, 640);
  EXPECT_EQ(p.fccType, eZTCC_UYVY);
  EXPECT_EQ(p.nRowBytes, 1280);
  EXPECT_EQ(p.nAspectX, 0);
  // Only these three fields are put back, the rest stays from the first call. The number of rows
  // picks the default pixel format: UYVY at 480, HDYC at 1080.
  p.eInterlace = eKI_Default;
  p.nHeight = 1080;
  p.fccType = eZTCC_Default;
  CompleteVideoProps(&p, true);
  EXPECT_EQ(p.eInterlace, eKI_Progressive);
  EXPECT_EQ(p.fccType, eZTCC_HDYC);
  // RGB keeps odd widths.
  K_VID_PROPS rgb{};
  rgb.nWidth = 641;
  rgb.nHeight = -480;
  rgb.fccType = eZTCC_RGB24;
  CompleteVideoProps(&rgb, false);
  EXPECT_EQ(rgb.nWidth, 641);
  // 641 x 3 = 1923 bytes, padded to the next multiple of 4.
  EXPECT_EQ(rgb.nRowBytes, 1924);
}

TEST(CompleteVideoProps, FormatsWithoutRowsChangeNothing) {
  // These format numbers have no row in the table. The result is custom, yet the record keeps its
  // own format number and width; only the aspect, incomplete without its second half, is cleared.
  for (int32_t f = 34; f <= 39; ++f) {
    K_VID_PROPS p{};
    p.eVideoFormat = static_cast<eKVideoFormat>(f);
    p.nWidth = 100;
    p.nAspectX = 5;
    EXPECT_EQ(CompleteVideoProps(&p, true), eKVF_Custom);
    EXPECT_EQ(p.nWidth, 100);
    EXPECT_EQ(p.nAspectX, 0);
    EXPECT_EQ(p.eVideoFormat, f);
  }
  K_VID_PROPS disabled{};
  disabled.eVideoFormat = eKVF_Disabled;
  // A disabled record is left untouched, so even an incomplete aspect stays.
  disabled.nAspectX = 3;
  EXPECT_EQ(CompleteVideoProps(&disabled, true), eKVF_Disabled);
  EXPECT_EQ(disabled.nAspectX, 3);
  EXPECT_EQ(CompleteVideoProps(nullptr, true), eKVF_Custom);
}

TEST(CompareVideoProps, DepthsAndAspects) {
  K_VID_PROPS a = VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_Default);
  K_VID_PROPS b = a;
  // The last argument sets how much must agree. Depth 1 accepts another pixel format and the
  // opposite row direction, 2 asks for the same pixel format, and 3 also for the same row length.
  // Depth 0 does tell the row direction apart.
  EXPECT_TRUE(CompareVideoProps(&a, &b, 0));
  b.nAspectX = 4;
  b.nAspectY = 3;
  EXPECT_FALSE(CompareVideoProps(&a, &b, 0));
  // Ignoring the aspect on one side makes them equal; one standard format
  // does not compare scale types.
  b.eScaleType = eKST_IgnoreAR;
  EXPECT_TRUE(CompareVideoProps(&a, &b, 0));
  // Each variation starts again from an equal copy, so a single field is responsible for each
  // result.
  b = a;
  b.fccType = eZTCC_UYVY;
  EXPECT_TRUE(CompareVideoProps(&a, &b, 1));
  EXPECT_FALSE(CompareVideoProps(&a, &b, 2));
  b = a;
  b.nRowBytes = 4096;
  EXPECT_TRUE(CompareVideoProps(&a, &b, 2));
  EXPECT_FALSE(CompareVideoProps(&a, &b, 3));
  b = a;
  b.nHeight = -1080;
  EXPECT_TRUE(CompareVideoProps(&a, &b, 1));
  EXPECT_FALSE(CompareVideoProps(&a, &b, 0));
  // Custom descriptions compare by rate within 0.01.
  K_VID_PROPS c{}, d{};
  c.nWidth = d.nWidth = 640;
  c.nHeight = d.nHeight = 480;
  c.fccType = d.fccType = eZTCC_UYVY;
  c.dblRate = 30.0;
  // 0.005 apart is within the tolerance; 29.97 below is 0.03 away and is not.
  d.dblRate = 30.005;
  EXPECT_TRUE(CompareVideoProps(&c, &d, 0));
  d.dblRate = 29.97;
  EXPECT_FALSE(CompareVideoProps(&c, &d, 0));
  // Two missing records are equal, but a missing one never equals a present one.
  EXPECT_TRUE(CompareVideoProps(nullptr, nullptr, 0));
  EXPECT_FALSE(CompareVideoProps(&c, nullptr, 0));
}

TEST(VideoAspects, PictureAndPixel) {
  K_VID_PROPS p{};
  // An empty record has neither aspect nor size to go by and counts as 16:9.
  EXPECT_DOUBLE_EQ(PictureAspectOfProps(&p), 16.0 / 9.0);
  p.nWidth = 720;
  p.nHeight = -576;
  // Without an aspect the size decides, by magnitude: 720 / 576 = 1.25. Once an aspect is set
  // below, it wins over the size.
  EXPECT_DOUBLE_EQ(PictureAspectOfProps(&p), 1.25);
  p.nAspectX = 16;
  p.nAspectY = 9;
  EXPECT_DOUBLE_EQ(PictureAspectOfProps(&p), 16.0 / 9.0);
  // The pixel aspect is the picture aspect times height over width, here about 1.42.
  EXPECT_DOUBLE_EQ(PixelAspectOfProps(&p), 16.0 / 9.0 * 576 / 720);
  EXPECT_EQ(PictureAspectOfProps(nullptr), 1.0);
  EXPECT_EQ(PixelAspectOfProps(nullptr), 1.0);
}

TEST(VideoFieldOrder, ExplicitAndDefault) {
  K_VID_PROPS p{};
  p.eVideoFormat = eKVF_NTSC;
  // The record's own interlace is still the default, so the order comes from the format. An
  // explicit value overrides it in the checks below, and a custom format without one counts as
  // progressive.
  EXPECT_EQ(VideoFieldOrder(&p), -1);
  p.eInterlace = eKI_Progressive;
  EXPECT_EQ(VideoFieldOrder(&p), 0);
  p.eInterlace = eKI_Field1First;
  EXPECT_EQ(VideoFieldOrder(&p), 1);
  p.eInterlace = eKI_OneField;
  EXPECT_EQ(VideoFieldOrder(&p), 0);
  p.eInterlace = eKI_Default;
  p.eVideoFormat = eKVF_Custom;
  EXPECT_EQ(VideoFieldOrder(&p), 0);
}

TEST(IsVideoPropsValid, StandardOrComplete) {
  K_VID_PROPS p{};
  EXPECT_FALSE(IsVideoPropsValid(&p));
  // A standard format is enough by itself, since the missing fields can be derived from it.
  // Otherwise width, height, row bytes and pixel format have to be there.
  p.eVideoFormat = eKVF_PAL;
  EXPECT_TRUE(IsVideoPropsValid(&p));
  p = K_VID_PROPS{};
  p.nWidth = 2;
  p.nHeight = -2;
  p.nRowBytes = 4;
  p.fccType = eZTCC_UYVY;
  EXPECT_TRUE(IsVideoPropsValid(&p));
  // Disabled does not count as a standard format: the record passes on its complete fields and
  // fails once the row bytes are gone.
  p.eVideoFormat = eKVF_Disabled;
  EXPECT_TRUE(IsVideoPropsValid(&p));
  p.nRowBytes = 0;
  EXPECT_FALSE(IsVideoPropsValid(&p));
  EXPECT_FALSE(IsVideoPropsValid(nullptr));
}

}  // namespace

namespace {

std::u16string Describe(const K_VID_PROPS& p) {
  OLECHAR text[kVideoPropsDescriptionChars];
  // The returned string copies the text before the local buffer goes out of scope.
  return DescribeVideoProps(&p, text);
}

TEST(DescribeVideoProps, OneLinePerDescription) {
  K_VID_PROPS p = VideoPropsFromFormat(eKVF_HD1080_25p, eZTCC_Default);
  // The number in the first brackets is the row length in bytes, and the letters after the rate
  // give the interlace.
  EXPECT_EQ(Describe(p), u"1920(3840)x1080(HDYC)@25.000p (16:9)");
  p.eScaleType = eKST_LetterBox;
  p.eInterlace = eKI_DeinterlaceF2;
  EXPECT_EQ(Describe(p), u"1920(3840)x1080(HDYC)@25.000D2 (16:9L)");
  p = VideoPropsFromFormat(eKVF_NTSC, eZTCC_Default);
  // Clearing one half of the aspect drops the whole bracket at the end, and a scale type outside
  // the known ones adds no letter.
  p.nAspectX = 0;
  p.eScaleType = static_cast<eKScaleType>(9);
  EXPECT_EQ(Describe(p), u"720(1440)x486(UYVY)@29.970iB");
  K_VID_PROPS off{};
  off.eVideoFormat = eKVF_Disabled;
  EXPECT_EQ(Describe(off), u"disabled");
  EXPECT_EQ(Describe(K_VID_PROPS{}), u"");
  OLECHAR small[8];
  // A short buffer cuts the text: eight places hold seven characters and the terminator.
  EXPECT_EQ(std::u16string(DescribeVideoProps(&p, small, 8)), u"720(144");
}

}  // namespace

namespace {

// Descriptions come from hosts: extreme fields give results, never undefined arithmetic.
TEST(VideoFormatRows, ExtremeFieldsAreSafe) {
  for (int32_t height : {INT32_MIN, INT32_MAX, -1, 1}) {
    for (int32_t width : {INT32_MAX, INT32_MIN, 2561, 0}) {
      K_VID_PROPS p{};
      p.nWidth = width;
      p.nHeight = height;
      // No results are compared in these loops. Each call only has to come back for every mix of
      // height and width, with the row step at the value that cannot be negated in 32 bits.
      p.nRowBytes = INT32_MIN;
      p.fccType = eZTCC_UYVY;
      p.dblRate = 25.0;
      FindVideoFormat(&p, false);
      VideoImageBytes(&p);
      PixelAspectOfProps(&p);
      // Completion writes into its record, so each call gets a fresh copy with the extreme values
      // intact.
      K_VID_PROPS q = p;
      CompleteVideoProps(&q, true);
      q = p;
      q.eVideoFormat = eKVF_HD1080_25p;
      CompleteVideoProps(&q, false);
    }
  }
  // Rows too long for 32 bits are the longest, never a wrapped shorter (or negative) one.
  EXPECT_EQ(RowBytesOfFourCC(eZTCC_RGB32, INT32_MAX), INT32_MAX);
  EXPECT_EQ(RowBytesOfFourCC(eZTCC_RGB24, INT32_MAX), INT32_MAX);
  EXPECT_EQ(RowBytesOfFourCC(eZTCC_v210, INT32_MAX), INT32_MAX);
  EXPECT_EQ(RowBytesOfFourCC(eZTCC_r210, INT32_MAX), INT32_MAX);
  EXPECT_EQ(RowBytesOfFourCC(eZTCC_UYVY, INT32_MAX), INT32_MAX);
  // An ordinary width is not affected by the limit: 16384 x 4 = 65536.
  EXPECT_EQ(RowBytesOfFourCC(eZTCC_RGB32, 16384), 65536);
  // Negative widths are held at the lower end in the same way.
  EXPECT_EQ(RowBytesOfFourCC(eZTCC_RGB32, INT32_MIN), INT32_MIN);
}

}  // namespace
