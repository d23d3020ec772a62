// Section: a colour-bar picture converted between formats, resized and
// rotated through the dispatched primitives, with a checksum after each step.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "primitives/checksum/checksums.h"
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/resize/resize_by_factor.h"
#include "primitives/rotate/rotate_image.h"
#include "tools/demo/demo_sections.h"

namespace {

// The width divides by 8, giving bars of 40 pixels, and both sizes are even, which the 4:2:0
// planes and the half-size picture need.
constexpr int32_t kWidth = 320, kHeight = 180;

// The checksum covers the whole buffer, so a change in any byte, alpha included, shows in the
// printed value.
uint32_t Crc(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0;
  ComputeCrc32(bytes.data(), static_cast<int32_t>(bytes.size()), &crc);
  return crc;
}

// Eight bars at 75 %, in memory order B, G, R.
const uint8_t kBars[8][3] = {{191, 191, 191}, {0, 191, 191}, {191, 191, 0}, {0, 191, 0},
                             {191, 0, 191},   {0, 0, 191},   {191, 0, 0},   {0, 0, 0}};
const char* const kBarNames[8] = {"white", "yellow", "cyan", "green", "magenta", "red", "blue", "black"};

std::vector<uint8_t> ColourBars() {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 4];
      // Scales x to a bar number: x = 39 gives 312 / 320 = 0, x = 40 gives 1 and the last, x =
      // 319, gives 7.
      const uint8_t* bar = kBars[x * 8 / kWidth];
      p[0] = bar[0], p[1] = bar[1], p[2] = bar[2], p[3] = 255;
    }
  }
  return rgb;
}

// The name of the bar whose colour the pixel has.
const char* BarName(const uint8_t* pixel) {
  // The match is exact: a pixel blended or one level off fits no bar and ends at "no", which the
  // note prints in place of a colour.
  for (int i = 0; i < 8; ++i) {
    if (pixel[0] == kBars[i][0] && pixel[1] == kBars[i][1] && pixel[2] == kBars[i][2]) return kBarNames[i];
  }
  return "no";
}

// Compares byte by byte over the shorter length. Alpha counts too, which adds nothing while both
// pictures hold 255 there.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

// After a failure the status is printed instead of a checksum, as the buffer then holds no
// finished result.
void Line(PrimitiveStatus status, const char* what, const std::vector<uint8_t>& result, const char* more = "") {
  if (status != StatusOk) {
    std::printf("  %-46s failed with status %d\n", what, static_cast<int>(status));
    return;
  }
  std::printf("  %-46s crc32 %08X%s\n", what, Crc(result), more);
}

}  // namespace

void ShowPictureThroughPrimitives() {
  std::printf("\nA picture through the primitives (%d x %d colour bars)\n", kWidth, kHeight);
  const std::vector<uint8_t> bars = ColourBars();
  Line(StatusOk, "colour bars drawn as RGB32", bars);

  std::vector<uint8_t> yuy2(static_cast<size_t>(kWidth) * kHeight * 2);
  Line(ConvertRgb32ToYuy2(bars.data(), kWidth * 4, yuy2.data(), kWidth * 2, kWidth, kHeight),
       "converted to YUY2 (packed 4:2:2)", yuy2);

  std::vector<uint8_t> back(bars.size());
  // The status is kept rather than passed straight to Line, because the note has to be worked out
  // from the filled buffer first.
  const PrimitiveStatus st = ConvertYuy2ToRgb32(yuy2.data(), kWidth * 2, back.data(), kWidth * 4, kWidth, kHeight, 255);
  char note[96];
  std::snprintf(note, sizeof note, ", at most %d levels from the bars", MaxDifference(bars, back));
  Line(st, "converted back to RGB32", back, note);

  // y is declared first because the other two take their size from it: 57600 bytes of luma and
  // 14400, or 160 x 90, for each chroma plane.
  std::vector<uint8_t> y(static_cast<size_t>(kWidth) * kHeight), u(y.size() / 4), v(y.size() / 4);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  const int32_t steps[3] = {kWidth, kWidth / 2, kWidth / 2};
  std::vector<uint8_t> i420;
  const PrimitiveStatus planar = ConvertRgb32ToPlanar420(bars.data(), kWidth * 4, planes, steps, kWidth, kHeight);
  // Joined in the order Y, U, V into 86400 bytes, so that one checksum covers all three planes;
  // another order would change it.
  for (const auto* plane : {&y, &u, &v}) i420.insert(i420.end(), plane->begin(), plane->end());
  Line(planar, "converted to planar 4:2:0 (Y, U and V planes)", i420);

  constexpr int32_t kHalfW = kWidth / 2, kHalfH = kHeight / 2;
  std::vector<uint8_t> half(static_cast<size_t>(kHalfW) * kHalfH * 4);
  // Row steps are in bytes and sizes in pixels. The factors 0.5 have to agree with the 160 x 90
  // target.
  Line(ResizeByFactor32(bars.data(), {kWidth, kHeight}, kWidth * 4, {0, 0, kWidth, kHeight}, half.data(), kHalfW * 4,
                        {kHalfW, kHalfH}, 0.5, 0.5, 2),
       "resized to half size, linear", half);

  // A quarter turn counter-clockwise: the left column (the white bar) becomes the bottom row.
  std::vector<uint8_t> turned(half.size());
  // Turning about the origin would put the picture above row 0, so it is shifted down by kHalfW -
  // 1 = 159: source column x lands on row 159 - x. Width and height change places, hence the
  // target's row step of kHalfH * 4.
  const PrimitiveStatus rotated =
      RotateImage32(half.data(), {kHalfW, kHalfH}, kHalfW * 4, {0, 0, kHalfW, kHalfH}, turned.data(), kHalfH * 4,
                    {0, 0, kHalfH, kHalfW}, 90, 0, kHalfW - 1, 1);
  // The last of the 160 rows starts at byte 159 * 90 * 4 = 57240. Both names come from the first
  // pixel of their row.
  std::snprintf(note, sizeof note, ", %s bar along the top, %s along the bottom", BarName(&turned[0]),
                BarName(&turned[static_cast<size_t>(kHalfW - 1) * kHalfH * 4]));
  Line(rotated, "rotated a quarter turn to 90 x 160", turned, note);
}
