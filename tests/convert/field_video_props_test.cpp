#include <gtest/gtest.h>

#include "convert/field_video_props.h"
#include "picture_support.h"

namespace {

using namespace convert_test;

TEST(FieldVideoProps, FieldStartRowByOrderAndStorage) {
  struct Case {
    eZTCC fcc;
    int32_t height;
    eKInterlace interlace;
    int32_t field;
    bool movesOneRow;
  } cases[] = {
      {eZTCC_UYVY, 1080, eKI_Field1First, 1, true},
      {eZTCC_UYVY, 1080, eKI_Field1First, 0, false},
      {eZTCC_UYVY, 1080, eKI_Field2First, 1, false},
      {eZTCC_UYVY, 1080, eKI_Field2First, 0, true},
      // Bottom-up: the last display row is stored first.
      {eZTCC_RGB32, 1080, eKI_Field1First, 0, true},
      {eZTCC_RGB32, 1080, eKI_Field1First, 1, false},
      {eZTCC_RGB32, -1080, eKI_Field1First, 0, false},
      {eZTCC_RGB32, 1080, eKI_Field2First, 0, false},
      // RGB8 planes are top-down whatever the sign.
      {eZTCC_RGB8, 1080, eKI_Field1First, 1, true},
  };
  for (const Case& c : cases) {
    K_VID_PROPS p = Props(c.fcc, 1920, c.height, c.interlace);
    p.eVideoFormat = eKVF_HD1080_50i;
    uint8_t buffer[4];
    uint8_t* picture = buffer;
    const K_VID_PROPS f = FieldVideoProps(p, c.field, &picture);
    EXPECT_EQ(picture - buffer, c.movesOneRow ? p.nRowBytes : 0) << c.fcc << " " << c.height << " " << c.field;
    EXPECT_EQ(f.nRowBytes, 2 * p.nRowBytes);
    EXPECT_EQ(f.nHeight, c.height / 2);
    EXPECT_EQ(f.eInterlace, eKI_Progressive);
    EXPECT_EQ(f.eVideoFormat, eKVF_Custom);
    EXPECT_EQ(f.nWidth, 1920);
    EXPECT_EQ(f.fccType, c.fcc);
  }
}

TEST(FieldVideoProps, OddRowsAndNoPointer) {
  K_VID_PROPS p = Props(eZTCC_YUY2, 720, 487, eKI_Field1First);
  p.nAspectX = 4;
  p.nAspectY = 3;
  const K_VID_PROPS f = FieldVideoProps(p, 1, nullptr);
  EXPECT_EQ(f.nHeight, 243);
  EXPECT_EQ(f.nAspectX, 4);
  EXPECT_EQ(f.nAspectY, 3);
  // Top-down: field 0 holds display rows 0, 2, ... 486.
  K_VID_PROPS up = Props(eZTCC_RGB24, 720, -487, eKI_Field1First);
  EXPECT_EQ(FieldVideoProps(up, 0, nullptr).nHeight, -244);
}

// Odd row counts: the field of display rows 0, 2, 4 ... holds the last
// row, one more than the other; a bottom-up picture stores display row d
// as row h - 1 - d, of the same parity, so its fields start where a
// top-down picture's do. A one-row picture's other field has no row.
TEST(FieldVideoProps, OddHeightsGiveTheFieldOfRowZeroTheLastRow) {
  struct Case {
    eZTCC fcc;
    int32_t height;
    eKInterlace interlace;
    int32_t field;
    bool movesOneRow;
    int32_t rows;
  } cases[] = {
      {eZTCC_UYVY, 7, eKI_Field1First, 0, false, 4},
      {eZTCC_UYVY, 7, eKI_Field1First, 1, true, 3},
      {eZTCC_UYVY, 7, eKI_Field2First, 0, true, 3},
      {eZTCC_UYVY, 7, eKI_Field2First, 1, false, 4},
      {eZTCC_RGB32, 7, eKI_Field1First, 0, false, 4},
      {eZTCC_RGB32, 7, eKI_Field1First, 1, true, 3},
      {eZTCC_RGB32, 7, eKI_Field2First, 0, true, 3},
      {eZTCC_RGB32, 7, eKI_Field2First, 1, false, 4},
      {eZTCC_RGB32, -7, eKI_Field1First, 0, false, -4},
      {eZTCC_RGB32, -7, eKI_Field2First, 0, true, -3},
      {eZTCC_RGB32, 1, eKI_Field1First, 0, false, 1},
      {eZTCC_RGB32, 1, eKI_Field1First, 1, true, 0},
      {eZTCC_I420, 1, eKI_Field2First, 0, true, 0},
      {eZTCC_I420, 1, eKI_Field2First, 1, false, 1},
      // Even: bottom-up fields start a row apart from top-down ones.
      {eZTCC_RGB32, 8, eKI_Field1First, 0, true, 4},
      {eZTCC_RGB32, 8, eKI_Field1First, 1, false, 4},
  };
  for (const Case& c : cases) {
    const K_VID_PROPS p = Props(c.fcc, 64, c.height, c.interlace);
    uint8_t buffer[4];
    uint8_t* picture = buffer;
    const K_VID_PROPS f = FieldVideoProps(p, c.field, &picture);
    EXPECT_EQ(picture - buffer, c.movesOneRow ? p.nRowBytes : 0) << c.fcc << " " << c.height << " " << c.field;
    EXPECT_EQ(f.nHeight, c.rows) << c.fcc << " " << c.height << " " << c.field;
    EXPECT_EQ(f.nRowBytes, 2 * p.nRowBytes);
  }
}

}  // namespace
