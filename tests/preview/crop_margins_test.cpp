/*
 * Feeds fixed tables of margin texts and margin numbers through ParseCropMargins and CropRectangle
 * and compares the results exactly. The first table turns text into four doubles in the order
 * left, top, right, bottom. The second turns such doubles into a pixel rectangle, or into false
 * when there is nothing to cut or nothing left.
 */
#include "preview/crop_margins.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MarginCase {
  const char16_t* text;
  HRESULT result;
  double left, top, right, bottom;
};

TEST(CropMargins, ValuesByCountUnitsAndReferences) {
  const double size[2] = {1920, 1080};
  // One value serves all sides, two serve left/right and top/bottom, and three leave the right
  // side equal to the left. A fifth value is ignored.
  const MarginCase cases[] = {
      {u"10%", S_OK, 192, 108, 192, 108},
      {u"8,4", S_OK, 8, 4, 8, 4},
      {u"1,2,3", S_OK, 1, 2, 1, 3},
      {u"1 2 3 4 5", S_OK, 1, 2, 3, 4},
      {u"0.0%,0.0%,0.0%,0.0%", S_OK, 0, 0, 0, 0},
      {u"5px;\t10pt\r\n50%", S_OK, 5, 10, 5, 540},
      {u"-5,-5", S_OK, -5, -5, -5, -5},
      {u"", E_INVALIDARG, 7, 7, 7, 7},
      {nullptr, E_INVALIDARG, 7, 7, 7, 7},
  };
  for (const MarginCase& c : cases) {
    // Seeded with 7 so that the failing rows show the output untouched.
    double m[4] = {7, 7, 7, 7};
    EXPECT_EQ(ParseCropMargins(c.text, m, size), c.result) << (c.text ? std::string(c.text, c.text + 1) : "null");
    EXPECT_DOUBLE_EQ(m[0], c.left);
    EXPECT_DOUBLE_EQ(m[1], c.top);
    EXPECT_DOUBLE_EQ(m[2], c.right);
    EXPECT_DOUBLE_EQ(m[3], c.bottom);
  }
  // A reference of 0 takes the percentage as it stands.
  double m[4] = {};
  const double none[2] = {0, 0};
  ASSERT_EQ(ParseCropMargins(u"10%", m, none), S_OK);
  EXPECT_DOUBLE_EQ(m[0], 10.0);
}

struct RectCase {
  double margins[4];
  bool cut;
  RECT rect;
};

TEST(CropMargins, RectangleKeptInsideThePicture) {
  // Halves round up: a margin of 0.5 becomes 1, and 2.5 becomes 3, so 1920 - 3 gives a right edge
  // of 1917.
  const RectCase cases[] = {
      {{192, 108, 192, 108}, true, {192, 108, 1728, 972}},
      {{0, 0, 0, 0}, false, {}},
      {{-5, -5, -5, -5}, false, {}},
      {{0.5, 0, 0, 0}, true, {1, 0, 1920, 1080}},
      {{0.49, 0, 2.5, 0}, true, {0, 0, 1917, 1080}},
      // Host text asking for more than the picture: each margin is clamped.
      {{-5, 10, -5, 10}, true, {0, 10, 1920, 1070}},
      {{1152, 0, 1152, 0}, false, {}},           // 60% each side: nothing left
      {{5000, 0, 0, 0}, false, {}},              // past the right edge
      {{0, 0, 0, 1080}, false, {}},              // the whole height
      {{1e300, 0, 0, 0}, false, {}},             // beyond 32 bits
      {{0, 0, 1919, 1079}, true, {0, 0, 1, 1}},  // one pixel stays
  };
  for (const RectCase& c : cases) {
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(CropRectangle(c.margins, 1920, 1080, &r), c.cut) << c.margins[0] << "," << c.margins[1];
    if (c.cut) {
      EXPECT_EQ(r.left, c.rect.left);
      EXPECT_EQ(r.top, c.rect.top);
      EXPECT_EQ(r.right, c.rect.right);
      EXPECT_EQ(r.bottom, c.rect.bottom);
    }
  }
  const double some[4] = {1, 1, 1, 1};
  // A picture of zero width has no rectangle, whatever the margins.
  RECT r{};
  EXPECT_FALSE(CropRectangle(some, 0, 1080, &r));
}

}  // namespace
