// Tier-check rows of resize with shift: each case's size is the source size;
// the destination is larger than the mapped area so that clipping, edge
// frames and guard bytes all show.
#include <cstring>
#include <string>
#include <vector>

#include "primitives/resize/resize_with_shift.h"
#include "primitives/tier_check/row_builders.h"
#include "primitives/resize/resize_tier_cases.h"

namespace tier_check {
namespace {

struct ResizeSetup {
  const char* what;
  int32_t interpolation;
  double xFactor, yFactor, xShift, yShift;
  int32_t tolerance;  // vector tiers round cubic and Lanczos-3 sums and edge passes in single precision
};

const std::vector<ResizeSetup>& Setups() {
  static const int32_t blend = static_cast<int32_t>(EdgeBlendFlag);
  static const int32_t fade = static_cast<int32_t>(EdgeFadeFlag);
  static const std::vector<ResizeSetup> setups = {
      {"nearest", InterpolationNearest, 2.0, 1.5, 0.25, -0.3, 0},
      {"linear", InterpolationLinear, 2.0, 1.5, 0.25, -0.3, 0},
      {"linear_down", InterpolationLinear, 0.6, 0.45, 1.3, 0.7, 0},
      // 2:1 with every weight one half, from the first pixel and from one
      // pixel (x) and two rows (y) on, and 2:1 nearest: the shortcuts of
      // those rows give the general rows' bytes.
      {"linear_half", InterpolationLinear, 0.5, 0.5, 0.0, 0.0, 0},
      {"linear_half_shifted", InterpolationLinear, 0.5, 0.5, -0.5, -1.0, 0},
      {"nearest_half", InterpolationNearest, 0.5, 0.5, 0.0, 0.0, 0},
      {"nearest_half_shifted", InterpolationNearest, 0.5, 0.5, -0.5, -1.0, 0},
      {"linear_blend", InterpolationLinear | blend, 1.3, 1.7, 2.4, 1.6, 1},
      {"nearest_fade", InterpolationNearest | fade, 0.7, 1.3, 0.6, 0.35, 1},
      {"lagrange_fade", InterpolationCubicLagrange | fade, 1.3, 1.7, 2.4, 1.6, 1},
      {"bspline", InterpolationCubicBSpline, 0.6, 0.45, 1.3, 0.7, 1},
      {"catmullrom", InterpolationCatmullRom, 2.0, 1.5, 0.25, -0.3, 1},
      {"b05c03", InterpolationCubicB05C03, 1.0, 1.0, 0.5, 0.5, 1},
      {"lanczos3", InterpolationLanczos3, 2.0, 1.5, 0.25, -0.3, 1},
      {"lanczos3_down", InterpolationLanczos3, 0.6, 0.45, 1.3, 0.7, 1},
      // Small sources fall back to smaller filters with an edge flag too.
      {"lanczos3_blend", InterpolationLanczos3 | blend, 1.3, 1.7, 2.4, 1.6, 1},
      {"catmullrom_fade", InterpolationCatmullRom | fade, 2.0, 1.5, 0.25, -0.3, 1},
  };
  return setups;
}

TierCheckRow ResizeRow(const std::string& name, const PrimitiveDispatchTable<ResizeWithShiftFn>& table, int32_t n,
                       const ResizeSetup& s) {
  TierCheckRow row{name + "_" + s.what, RealSlots(table), [&table, n, &s](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     GuardedBuffer& src = b.Input(Layout::Bytes(n));
                     const int32_t dstW = 2 * std::max(c.width, 1) + 6;
                     const int32_t dstH = 2 * std::max(c.height, 1) + 4;
                     GuardedBuffer& dst = b.Output(static_cast<int64_t>(n) * dstW, dstH);
                     const ImageRect roi{0, 0, std::max(c.width, 1), std::max(c.height, 1)};
                     const ImageRect rect{1, 1, dstW - 2, dstH - 2};
                     int32_t size = 0;
                     GetResizeWithShiftBufferSize_T0(roi, rect, n, s.interpolation, &size);
                     std::vector<uint8_t> work(static_cast<size_t>(size));
                     return b.Finish(table.slots[tier](src.Origin(), {c.width, c.height}, src.Step(), roi, dst.Origin(),
                                                       dst.Step(), rect, s.xFactor, s.yFactor, s.xShift, s.yShift,
                                                       s.interpolation, work.data()));
                   }};
  row.tolerance = s.tolerance;
  row.cases = WideResizeCases();
  return row;
}

// The size query: the case's width is the channel count, its size the rectangle.
TierCheckRow BufferSizeRow(int32_t interpolation, const char* what) {
  const auto& table = GetResizeWithShiftBufferSizeTable;
  return {std::string("GetResizeWithShiftBufferSize_") + what, RealSlots(table),
          [&table, interpolation](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            GuardedBuffer& out = b.Output(4, 1);
            int32_t size = -1;
            PrimitiveStatus status =
                table.slots[tier]({0, 0, 5, 5}, {0, 0, c.width, c.height}, c.width % 5, interpolation, &size);
            std::memcpy(out.Origin(), &size, sizeof size);
            return b.Finish(status);
          }};
}

std::vector<TierCheckRow> ResizeRows() {
  std::vector<TierCheckRow> rows;
  for (const ResizeSetup& s : Setups()) {
    rows.push_back(ResizeRow("ResizeWithShift32", ResizeWithShift32Table, 4, s));
    rows.push_back(ResizeRow("ResizeWithShift24", ResizeWithShift24Table, 3, s));
    rows.push_back(ResizeRow("ResizeWithShift8", ResizeWithShift8Table, 1, s));
  }
  rows.push_back(BufferSizeRow(InterpolationNearest, "nearest"));
  rows.push_back(BufferSizeRow(InterpolationLinear, "linear"));
  rows.push_back(BufferSizeRow(InterpolationCatmullRom, "cubic"));
  rows.push_back(BufferSizeRow(InterpolationLanczos3, "lanczos3"));
  rows.push_back(BufferSizeRow(InterpolationAreaAverage, "area"));
  return rows;
}

}  // namespace
TIER_CHECK_ROWS(ResizeRows);
}  // namespace tier_check
