#include "preview/crop_margins.h"

#include <algorithm>
#include <cmath>

#include "core/props/prop_value_texts.h"
#include "core/text/string_list.h"

namespace {

double InPixels(BSTR item, double reference) {
  const SizeValue v = ParseSizeText(item);
  if (v.unit == eSizeUnit_Percent && reference != 0.0) return v.amount * reference / 100.0;
  return v.amount;
}

// Half away from zero; out-of-range values saturate rather than overflow.
int32_t RoundMargin(double v) {
  if (std::isnan(v)) return 0;
  const double r = v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

}  // namespace

HRESULT ParseCropMargins(const OLECHAR* text, double margins[4], const double size[2]) {
  if (!text || !*text || !margins || !size) return E_INVALIDARG;
  BstrList items;
  if (FAILED(SplitTokenList(text, items)) || items.Count() == 0) return E_INVALIDARG;
  const double w = size[0], h = size[1];
  // Which value gives left, top, right and bottom, by the number of values.
  static constexpr int kSource[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 2}, {0, 1, 2, 3}};
  const int* source = kSource[std::min<size_t>(items.Count(), 4) - 1];
  margins[0] = InPixels(items[source[0]], w);
  margins[1] = InPixels(items[source[1]], h);
  margins[2] = InPixels(items[source[2]], w);
  margins[3] = InPixels(items[source[3]], h);
  return S_OK;
}

bool CropRectangle(const double margins[4], int32_t width, int32_t height, RECT* rect) {
  if (width <= 0 || height <= 0) return false;
  if (!(margins[0] > 0 || margins[1] > 0 || margins[2] > 0 || margins[3] > 0)) return false;
  const int32_t left = std::clamp(RoundMargin(margins[0]), 0, width);
  const int32_t top = std::clamp(RoundMargin(margins[1]), 0, height);
  const int32_t right = width - std::clamp(RoundMargin(margins[2]), 0, width);
  const int32_t bottom = height - std::clamp(RoundMargin(margins[3]), 0, height);
  if (right <= left || bottom <= top) return false;
  *rect = RECT{left, top, right, bottom};
  return true;
}
