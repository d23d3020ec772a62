// Tier-check rows of the rotation: each case's size is the source size; the
// destination is a square large enough for any turn of it, with a frame
// outside the rectangle so that clipping and guard bytes show.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "primitives/rotate/rotate_image.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

struct RotateSetup {
  const char* what;
  double angle;
  bool centred;  // shifts that centre the region (else whole shifts at the rectangle's corner)
  double jitter;
  int32_t interpolation;
  // Largest byte difference from tier 0: the linear and cubic kernels of the
  // vector tiers blend 8-bit samples with 14-bit weights (the cubic ones
  // from a table of 1/512-pixel steps) and may differ from the reference in
  // the last unit.
  int32_t tolerance;
};

const std::vector<RotateSetup>& Setups() {
  static const int32_t blend = static_cast<int32_t>(EdgeBlendFlag);
  static const std::vector<RotateSetup> setups = {
      {"quarter", 90, false, 0, InterpolationNearest, 0},
      {"quarter_back", -90, false, 0, InterpolationNearest, 0},
      {"half", 180, false, 0, InterpolationNearest, 0},
      {"quarter_half_pixel", 90, true, 0.5, InterpolationLinear, 1},
      {"nearest", 30, true, 0.2, InterpolationNearest, 0},
      {"linear", 200.5, true, 0.3, InterpolationLinear, 1},
      {"cubic", 33, true, 0.1, InterpolationCubicLagrange, 1},
      {"linear_blend", 315, true, 0.4, InterpolationLinear | blend, 1},
  };
  return setups;
}

// Whole shifts that put the turned region's box at (1, 1).
void CornerShifts(double angle, int32_t w, int32_t h, double* X, double* Y) {
  const int a = static_cast<int>(std::lround(std::fmod(angle + 360.0, 360.0)));
  if (a == 90) {
    *X = 1, *Y = 1 + (w - 1);
  } else if (a == 180) {
    *X = 1 + (w - 1), *Y = 1 + (h - 1);
  } else {
    *X = 1 + (h - 1), *Y = 1;
  }
}

TierCheckRow RotateRow(const std::string& name, const PrimitiveDispatchTable<RotateImageFn>& table, int32_t n,
                       const RotateSetup& s) {
  TierCheckRow row{name + "_" + s.what, RealSlots(table), [&table, n, &s](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     GuardedBuffer& src = b.Input(Layout::Bytes(n));
                     const int32_t w = std::max(c.width, 1), h = std::max(c.height, 1);
                     const int32_t side = w + h + 4;
                     GuardedBuffer& dst = b.Output(static_cast<int64_t>(n) * side, side);
                     const ImageRect roi{0, 0, w, h}, rect{1, 1, side - 2, side - 2};
                     double X, Y;
                     if (s.centred) {
                       const double theta = s.angle / 180.0 * 3.141592653589793;
                       const double cs = std::cos(theta), sn = std::sin(theta);
                       const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
                       X = side / 2.0 - (cs * cx + sn * cy) + s.jitter;
                       Y = side / 2.0 - (-sn * cx + cs * cy);
                     } else {
                       CornerShifts(s.angle, w, h, &X, &Y);
                     }
                     return b.Finish(table.slots[tier](src.Origin(), {c.width, c.height}, src.Step(), roi, dst.Origin(),
                                                       dst.Step(), rect, s.angle, X, Y, s.interpolation));
                   }};
  row.tolerance = s.tolerance;
  return row;
}

std::vector<TierCheckRow> RotateRows() {
  std::vector<TierCheckRow> rows;
  for (const RotateSetup& s : Setups()) {
    rows.push_back(RotateRow("RotateImage32", RotateImage32Table, 4, s));
    rows.push_back(RotateRow("RotateImage24", RotateImage24Table, 3, s));
    rows.push_back(RotateRow("RotateImage8", RotateImage8Table, 1, s));
  }
  return rows;
}

}  // namespace
TIER_CHECK_ROWS(RotateRows);
}  // namespace tier_check
