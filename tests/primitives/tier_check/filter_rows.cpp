// Tier-check rows of the 2-D filter: the source carries the border the kernel reaches.
#include <vector>

#include "primitives/filter/image_filter.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

struct FilterSetup {
  const char* what;
  int32_t kernelWidth, kernelHeight, anchorX, anchorY, divisor;
  std::vector<int32_t> kernel;
};

const std::vector<FilterSetup>& Setups() {
  static const std::vector<FilterSetup> setups = {
      {"copy", 1, 1, 0, 0, 1, {1}},
      {"box", 3, 3, 1, 1, 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"sharpen", 3, 3, 1, 1, 1, {0, -1, 0, -1, 5, -1, 0, -1, 0}},
      {"pow2", 3, 3, 1, 1, 16, {1, 2, 1, 2, 4, 2, 1, 2, 1}},
      {"negative", 2, 3, 0, 2, -3, {4, -1, 2, -7, 3, 1}},
      {"wide", 5, 1, 4, 0, 14, {1, 2, 3, 4, 5}},
  };
  return setups;
}

TierCheckRow FilterRow(const std::string& name, const PrimitiveDispatchTable<FilterImageFn>& table, int32_t n,
                       const FilterSetup& f) {
  TierCheckRow row{name + "_" + f.what, RealSlots(table), [&table, n, &f](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     const int32_t w = std::max(c.width, 1), h = std::max(c.height, 1);
                     GuardedBuffer& src = b.Input(static_cast<int64_t>(n) * (w + f.kernelWidth - 1), h + f.kernelHeight - 1);
                     GuardedBuffer& dst = b.Output(Layout::Bytes(n));
                     const uint8_t* origin = src.Origin() + static_cast<ptrdiff_t>(f.kernelHeight - 1 - f.anchorY) * src.Step() +
                                             (f.kernelWidth - 1 - f.anchorX) * n;
                     return b.Finish(table.slots[tier](origin, src.Step(), dst.Origin(), dst.Step(), c.width, c.height,
                                                       f.kernel.data(), f.kernelWidth, f.kernelHeight, f.anchorX,
                                                       f.anchorY, f.divisor));
                   }};
  row.cases = PositiveStepCases();  // negative steps are refused
  return row;
}

std::vector<TierCheckRow> FilterRows() {
  std::vector<TierCheckRow> rows;
  for (const FilterSetup& f : Setups()) {
    rows.push_back(FilterRow("FilterImage32", FilterImage32Table, 4, f));
    rows.push_back(FilterRow("FilterImage24", FilterImage24Table, 3, f));
    rows.push_back(FilterRow("FilterImage8", FilterImage8Table, 1, f));
  }
  return rows;
}

}  // namespace
TIER_CHECK_ROWS(FilterRows);
}  // namespace tier_check
