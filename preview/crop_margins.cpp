/*
 * Resolves a margin text into pixel values first and cuts the picture second, so percentages can
 * refer to a different size than the one being cut.
 */
#include "preview/crop_margins.h"

#include <algorithm>
#include <cmath>

#include "core/media/crop_geometry.h"
#include "core/props/prop_value_texts.h"
#include "core/text/string_list.h"

namespace {

double InPixels(BSTR item, double reference) {
  const SizeValue v = ParseSizeText(item);
  // 10 percent of a reference of 1920 gives 192; with a reference of 0 the 10 itself is returned.
  if (v.unit == eSizeUnit_Percent && reference != 0.0) return v.amount * reference / 100.0;
  return v.amount;
}

// Half away from zero; out-of-range values saturate rather than overflow.
int32_t RoundMargin(double v) {
  // NaN has to leave first: clamp would pass it through, and casting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  const double r = v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

}  // namespace

HRESULT ParseCropMargins(const OLECHAR* text, double margins[4], const double size[2]) {
  if (!text || !*text || !margins || !size) return E_INVALIDARG;
  BstrList items;
  if (FAILED(SplitTokenList(text, items)) || items.Count() == 0) return E_INVALIDARG;
  const CropSides source = CropSideSources(items.Count());
  // Horizontal margins against the width, vertical ones against the height.
  for (int i = 0; i < 4; ++i) margins[i] = InPixels(items[source[i]], size[i % 2]);
  return S_OK;
}

bool CropRectangle(const double margins[4], int32_t width, int32_t height, RECT* rect) {
  // Written as a negated "above 0" so that NaN margins, which compare false, also count as no cut.
  if (!(margins[0] > 0 || margins[1] > 0 || margins[2] > 0 || margins[3] > 0)) return false;
  const int64_t rounded[4] = {RoundMargin(margins[0]), RoundMargin(margins[1]), RoundMargin(margins[2]),
                              RoundMargin(margins[3])};
  return MarginsRectangle(rounded, width, height, rect);
}
