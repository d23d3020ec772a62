/*
 * Pins down the binary form of the media records: their sizes, the byte positions of some fields,
 * and the numeric values of flags and formats that callers combine with bit operations. The last
 * test runs SetBreak over a table of flag combinations and checks that it changes the flags as the
 * names say and nothing else in the record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/media/media_records.h"

namespace {

TEST(MediaRecords, SizesMatchTheSharedLayout) {
  EXPECT_EQ(sizeof(K_VID_PROPS), 48u);
  EXPECT_EQ(sizeof(K_TIME), 48u);
  EXPECT_EQ(sizeof(K_AV_PROPS), 2144u);
  EXPECT_EQ(sizeof(ZT_FRAME_INFO), 2248u);
  EXPECT_EQ(sizeof(K_ANC_DATA), 2076u);
  EXPECT_EQ(sizeof(K_AUDIO_LOUDNESS), 1036u);
  EXPECT_EQ(sizeof(ZT_RECT), 40u);
  EXPECT_EQ(sizeof(eZTCC), 4u);
  EXPECT_EQ(sizeof(eKFrameFlags), 4u);
}

TEST(MediaRecords, FieldsLandAtTheirBytes) {
  // Little-endian bytes written at the documented offsets read back as fields.
  unsigned char raw[sizeof(K_VID_PROPS)] = {};
  const int32_t width = 1920;
  const double rate = 25.0;
  std::memcpy(raw + 8, &width, 4);
  std::memcpy(raw + 32, &rate, 8);
  raw[44] = 0x00;
  raw[45] = 0x12;  // e3DFormat 0x1200
  K_VID_PROPS p;
  // Copying the bytes avoids reading the array through a pointer of another type, which could
  // break alignment and aliasing rules.
  std::memcpy(&p, raw, sizeof(p));
  EXPECT_EQ(p.nWidth, 1920);
  EXPECT_EQ(p.dblRate, 25.0);
  EXPECT_EQ(p.e3DFormat, eK3D_FullSideBySide);
}

TEST(MediaRecords, EnumValuesCombineAsDocumented) {
  // The low byte holds the flat format and the bits above it the stereo layout. In 0x20B that is
  // 0x0B with the side-by-side bit 0x200; in 0x1406 it is 0x06 with 0x1400.
  EXPECT_EQ(eKVF_3D_Full_SbS_1080_2398p & 0xFF, eKVF_HD1080_2398p);
  EXPECT_EQ(eKVF_3D_Full_SbS_1080_2398p & 0x1600, eK3D_FullSideBySide);
  EXPECT_EQ(eKVF_3D_SbS_1080_25p, 0x20B);
  EXPECT_EQ(eKVF_3D_Full_TnB_720_50p, 0x1406);
  // Pause and break share bits, so a mask test for one can also meet the other.
  EXPECT_NE(eKFF_Pause & eKFF_Break, 0);
  EXPECT_EQ(eKFF_Live_Last_Break, 0x103);
  EXPECT_EQ(eKFF_Reverse_Break_BI, 0x71001);
  EXPECT_EQ(eKFF_Net_Break_Switching_Predicted, 0x60201);
  EXPECT_EQ(eKTCF_SrcTC_Rate_60_DF_Even, 0x1241);
  EXPECT_EQ(eKTCF_UserTC, 0x2000);
  // Compared as unsigned, since these values have the top bit set and would be negative in a
  // signed 32-bit type.
  EXPECT_EQ(static_cast<uint32_t>(eKTCF_Invalid), 0x80000000u);
  EXPECT_EQ(static_cast<uint32_t>(eZTCC_RGB24), 0xE436EB7Du);
  EXPECT_EQ(static_cast<uint32_t>(eZTCC_UYVY), 0x59565955u);
  EXPECT_EQ(eZTTF_CenterJustify, eZTTF_CenterRight);
  EXPECT_EQ(eKFC_Full, 0x311);
  EXPECT_EQ(eKCT_APPSTARTING, 32650);
}

// A break leaves the run's other flags alone: a repeat or a pause becomes
// a plain break of the same kind, the names of the flag table being the oracle.
TEST(MediaRecords, SetBreakKeepsTheOtherFlags) {
  const struct {
    eKFrameFlags before, after;
  } cases[] = {
      {eKFF_None, eKFF_Break},
      {eKFF_Break, eKFF_Break},
      {eKFF_Dup, eKFF_Break},
      {eKFF_Pause, eKFF_Break},
      {eKFF_Last, eKFF_Last_Break},
      {eKFF_Last_Dup, eKFF_Last_Break},
      {eKFF_Last_Pause, eKFF_Last_Break},
      {eKFF_Reverse_Pause, eKFF_Reverse_Break},
      {eKFF_Live_Last, eKFF_Live_Last_Break},
      {eKFF_Net_Intra, eKFF_Net_Break_Intra},
      {eKFF_Reverse_BI, eKFF_Reverse_Break_BI},
  };
  for (const auto& c : cases) {
    K_TIME t{};
    t.rtStartTime = 5;
    t.rtEndTime = 9;
    t.eFFlags = c.before;
    // The times are set to 5 and 9 beforehand so that a write outside the flags would show.
    SetBreak(&t);
    EXPECT_EQ(t.eFFlags, c.after) << std::hex << c.before;
    EXPECT_EQ(t.rtStartTime, 5);
    EXPECT_EQ(t.rtEndTime, 9);
  }
}

}  // namespace
