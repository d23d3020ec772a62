#pragma once
// Sizes, field orders and standard formats of K_VID_PROPS descriptions.
// Pure functions: no state, no locks.
#include <cstddef>

#include "core/media/media_records.h"
#include "platform/base/types.h"

// Pixel formats with no eZTCC name of their own.
inline constexpr eZTCC eZTCC_Y422 = static_cast<eZTCC>(0x32323459);
inline constexpr eZTCC eZTCC_Y444 = static_cast<eZTCC>(0x34343459);
inline constexpr eZTCC eZTCC_IYU2 = static_cast<eZTCC>(0x32555949);
inline constexpr eZTCC eZTCC_YVU9 = static_cast<eZTCC>(0x39555659);
inline constexpr eZTCC eZTCC_RGB565 = static_cast<eZTCC>(-466162821);  // 0xE436EB7B
inline constexpr eZTCC eZTCC_RGB555 = static_cast<eZTCC>(-466162820);  // 0xE436EB7C

struct VideoFrameSize {
  int32_t nWidth;
  int32_t nHeight;
};

struct VideoAspect {
  int16_t nAspectX;
  int16_t nAspectY;
};

bool IsVideoPropsValid(const K_VID_PROPS* props);

// Bytes of one row (planar formats: the luma row); packed rows are padded to 4 bytes.
int32_t RowBytesOfFourCC(eZTCC fcc, int32_t width);
// 0 for null props or a pixel format without a row-bytes rule.
int32_t RowBytesOfProps(const K_VID_PROPS* props);
// The pixel format has a row-bytes rule.
bool IsSupportedFourCC(eZTCC fcc);
int32_t BitsPerPixelOfFourCC(eZTCC fcc);
bool IsPlanarFourCC(eZTCC fcc);
bool IsRgbFourCC(eZTCC fcc);

// 0 progressive, 1 first field first, -1 second field first.
int32_t VideoFieldOrder(const K_VID_PROPS* props);
// The record's height as its completion reads it: a height of 1 or -1 in a
// standard format's record stands for that format's height, with its sign.
int32_t CompletedVideoHeight(const K_VID_PROPS& props);
// Bytes of one picture: planes included (Y422 x 2, Y444 x 3; 4:2:0 its luma
// rows and, at the same row bytes, Chroma420Rows more).
int64_t VideoImageBytes(const K_VID_PROPS* props);
// I420, YV12 and NV12: chroma subsampled in both directions.
bool IsChroma420FourCC(eZTCC fcc);
// Rows of each chroma plane of a 4:2:0 picture of |height| rows: every pair
// of rows has one, and an odd last row one of its own.
int32_t Chroma420Rows(int32_t height);
// Chroma rows of luma rows [top, top + rows) of a 4:2:0 picture of |height|
// rows, from chroma row top / 2: rows / 2, or, for rows that end with an odd
// last row of the picture, every chroma row to the plane's end.
int32_t Chroma420RowsOf(int32_t top, int32_t rows, int32_t height);

// The standard format's columns (the size with stereo doubling); formats
// without a row give 0 x 0, 0.0, eKI_Default and 0:0.
VideoFrameSize VideoFormatFrameSize(eKVideoFormat format);
VideoAspect VideoFormatAspect(eKVideoFormat format);
double VideoFormatRate(eKVideoFormat format);
eKInterlace VideoFormatInterlace(eKVideoFormat format);

// The full description of a standard format (fcc 0: the format's default
// pixel format). RGB pictures get a negative height: stored top-down.
K_VID_PROPS VideoPropsFromFormat(eKVideoFormat format, eZTCC fcc);

// Fills what a partial description leaves out and returns its eVideoFormat.
eKVideoFormat CompleteVideoProps(K_VID_PROPS* props, bool bApplyDefaults);

// The standard format a geometry and rate describe, or 0.
eKVideoFormat FindVideoFormat(const K_VID_PROPS* props, bool bStrict);

// depth 0 compares everything, 1 the size, 2 also the pixel format, 3 also row bytes.
bool CompareVideoProps(const K_VID_PROPS* a, const K_VID_PROPS* b, int32_t depth);

// Room for any description DescribeVideoProps writes.
inline constexpr size_t kVideoPropsDescriptionChars = 128;
// One line such as "1920(3840)x1080(HDYC)@25.000p (16:9)"; "disabled" for
// disabled video, an empty text for other invalid props. Cut to cch units.
OLECHAR* DescribeVideoProps(const K_VID_PROPS* props, OLECHAR* out, size_t cch = kVideoPropsDescriptionChars);

double PictureAspectOfProps(const K_VID_PROPS* props);
double PixelAspectOfProps(const K_VID_PROPS* props);
