// Tier-check rows of super-sampling, resize by factor and the area-average
// mode of resize with shift: each case's size is the source size.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "primitives/resize/resize_by_factor.h"
#include "primitives/resize/resize_types.h"
#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/super_sample.h"
#include "primitives/tier_check/row_builders.h"
#include "primitives/resize/resize_tier_cases.h"

namespace tier_check {
namespace {

// Builds rows that run one resize call per tier and test case, so a tier's output can be held
// against tier 0's within the row's tolerance. A builder returns a name, the slots to run and a
// lambda; the lambda makes guarded source and destination buffers from the case, calls the tier's
// slot and passes the status to Finish. Where a work buffer is needed, tier 0's query sizes it for
// the other tiers as well. The lambdas run after their builder has returned, so whatever they hold
// by reference must outlive the rows; AreaRows gathers them all.
TierCheckRow SuperSampleRow(const std::string& name, const PrimitiveDispatchTable<ResizeSuperSampleFn>& table,
                            int32_t n) {
  // Tiers 1 to 5 round to single precision where tier 0 keeps doubles: within one.
  TierCheckRow row{name, RealSlots(table), [&table, n](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     GuardedBuffer& src = b.Input(Layout::Bytes(n));
                     // The destination is two thirds as wide and half as high, but at least one
                     // pixel: a 10 x 5 case gives 6 x 2, and a width of 0 still gives 1.
                     const int32_t dstW = std::max(c.width * 2 / 3, 1);
                     const int32_t dstH = std::max(c.height / 2, 1);
                     GuardedBuffer& dst = b.Output(static_cast<int64_t>(n) * dstW, dstH);
                     uint32_t size = 0;
                     // The query gets sizes raised to 1 so that it yields a usable work size even
                     // for empty cases; the resize call below still gets the case's raw width and
                     // height, so its handling of them is what the row records.
                     GetSuperSampleBufferSize_T0(std::max(c.width, 1), std::max(c.height, 1), dstW, dstH, n, &size);
                     // The 16 spare bytes make room for the start offset of up to 15 applied in
                     // the call.
                     std::vector<uint8_t> work(size + 16);
                     return b.Finish(table.slots[tier](src.Origin(), src.Step(), c.width, c.height, dst.Origin(),
                                                       dst.Step(), dstW, dstH, work.data() + c.misalign % 16));
                   }};
  row.tolerance = 1;
  return row;
}

// Super-sampling whose sizes pick one road and one width ratio: the case's
// width is the number of blocks across, its height the number down; the
// work buffer has exactly the queried size, at an odd address, with guard
// bytes after it (a write past it turns the status into kWorkOverrun).
constexpr PrimitiveStatus kWorkOverrun = 0x5AFE;

// One block across: srcBlockW source pixels shrink to dstBlockW destination pixels.
struct SuperSampleRatio {
  int32_t srcBlockW, dstBlockW;
};
// The same ratio idea for rows; the text ends the row's name, as in
// ResizeSuperSample32_3to2_third.
struct SuperSampleHeights {
  const char* what;
  int32_t srcRows, dstRows;
};

TierCheckRow SuperSampleRatioRow(const std::string& name, const PrimitiveDispatchTable<ResizeSuperSampleFn>& table,
                                 int32_t n, SuperSampleRatio r, SuperSampleHeights h) {
  TierCheckRow row{name + "_" + std::to_string(r.srcBlockW) + "to" + std::to_string(r.dstBlockW) + "_" + h.what,
                   RealSlots(table), [&table, n, r, h](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     // Zero and negative widths pass through unchanged so they reach the kernel.
                     // Otherwise the width counts blocks, except that a block wider than 100
                     // pixels is used once: 4001 to 1000 stays 4001 source pixels whatever the
                     // case's width.
                     const int32_t gx = c.width < 1 ? c.width : r.srcBlockW > 100 ? 1 : c.width;
                     const int32_t gy = c.height < 1 ? c.height : c.height;
                     // Multiplying both sides by the same block count keeps the ratio exact: 3 to
                     // 2 at width 5 is 15 pixels to 10, with no rounding that could select another
                     // ratio.
                     const int32_t srcW = r.srcBlockW * gx, dstW = r.dstBlockW * gx;
                     const int32_t srcH = h.srcRows * gy, dstH = h.dstRows * gy;
                     // Only the buffer sizes are clamped to 0; the kernel call below receives the
                     // unclamped sizes.
                     GuardedBuffer& src = b.Input(static_cast<int64_t>(n) * std::max(srcW, 0), std::max(srcH, 0));
                     GuardedBuffer& dst = b.Output(static_cast<int64_t>(n) * std::max(dstW, 0), std::max(dstH, 0));
                     uint32_t size = 0;
                     GetSuperSampleBufferSize_T0(std::max(srcW, 1), std::max(srcH, 1), std::max(dstW, 1),
                                                 std::max(dstH, 1), n, &size);
                     constexpr uint8_t kGuard = 0x6B;
                     // Filled with the guard value throughout. Beyond the queried size there are
                     // 64 bytes to check and 19 for the start offset, which is 3 plus the
                     // misalignment, so the misalignment may be at most 16.
                     std::vector<uint8_t> work(size + 64 + 19, kGuard);
                     uint8_t* start = work.data() + 3 + c.misalign;
                     PrimitiveStatus status = table.slots[tier](src.Origin(), src.Step(), srcW, srcH, dst.Origin(),
                                                                dst.Step(), dstW, dstH, start);
                     // Checks the 64 bytes after the work area and, through i % 3, the three bytes
                     // at the front of the vector, so a write just before an aligned start is
                     // noticed too. An overrun replaces the kernel's own status.
                     for (size_t i = 0; i < 64; ++i)
                       if (start[size + i] != kGuard || work[i % 3] != kGuard) status = kWorkOverrun;
                     return b.Finish(status);
                   }};
  row.tolerance = 1;
  // With the block count pinned to one, larger widths add no new size, so the wide ratio keeps
  // just the first eight cases.
  if (r.srcBlockW > 100) row.cases.resize(8);
  return row;
}

// One factor pair and mode for ByFactorRow, with the difference from tier 0 it may show.
struct ByFactorSetup {
  const char* what;
  int32_t interpolation;
  double xFactor, yFactor;
  int32_t tolerance;  // cubic, Lanczos-3 and fractional area sums round in single precision in tiers 1 to 5
};

TierCheckRow ByFactorRow(const std::string& name, const PrimitiveDispatchTable<ResizeByFactorFn>& table, int32_t n,
                         const ByFactorSetup& s) {
  // The setup is captured by reference, so it must live as long as the row; a temporary passed
  // here would dangle once the row runs.
  TierCheckRow row{
      name + "_" + s.what, RealSlots(table), [&table, n, &s](int32_t tier, const TierCase& c) {
        CaseBuffers b(c);
        GuardedBuffer& src = b.Input(Layout::Bytes(n));
        // Room for factors up to about 2. The 2.3 row factor can ask for more than there is: 10
        // source rows would make 23, and the destination has 22.
        const int32_t dstW = 2 * std::max(c.width, 1) + 3;
        const int32_t dstH = 2 * std::max(c.height, 1) + 2;
        GuardedBuffer& dst = b.Output(static_cast<int64_t>(n) * dstW, dstH);
        // Above width 2 the region starts at column 1 but keeps the full width, so it hangs one
        // column over the source's right edge: at width 10 it spans columns 1 to 10 while the last
        // one is 9.
        const ImageRect roi{c.width > 2 ? 1 : 0, 0, c.width, c.height};
        return b.Finish(table.slots[tier](src.Origin(), {c.width, c.height}, src.Step(), roi, dst.Origin(), dst.Step(),
                                          {dstW, dstH}, s.xFactor, s.yFactor, s.interpolation));
      }};
  row.tolerance = s.tolerance;
  row.cases = WideResizeCases();
  return row;
}

TierCheckRow AreaWithShiftRow(const std::string& name, const PrimitiveDispatchTable<ResizeWithShiftFn>& table,
                              int32_t n, double xFactor, double yFactor, double shift) {
  TierCheckRow row{name, RealSlots(table), [&table, n, xFactor, yFactor, shift](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     GuardedBuffer& src = b.Input(Layout::Bytes(n));
                     // Two more than the rectangle needs on each axis: at width 10 the destination
                     // is 14 wide and the rectangle covers columns 1 to 12, leaving a one-pixel
                     // border that the call has no reason to write.
                     const int32_t dstW = std::max(c.width, 1) + 4;
                     const int32_t dstH = std::max(c.height, 1) + 4;
                     GuardedBuffer& dst = b.Output(static_cast<int64_t>(n) * dstW, dstH);
                     // The region is kept at least one pixel in size for the query, while the
                     // source size in the call stays the case's own, possibly empty.
                     const ImageRect roi{0, 0, std::max(c.width, 1), std::max(c.height, 1)};
                     const ImageRect rect{1, 1, dstW - 2, dstH - 2};
                     int32_t size = 0;
                     GetResizeWithShiftBufferSize_T0(roi, rect, n, InterpolationAreaAverage, &size);
                     std::vector<uint8_t> work(static_cast<size_t>(size));
                     // The shift goes in with opposite signs on the two axes, so one row covers
                     // both directions.
                     return b.Finish(table.slots[tier](src.Origin(), {c.width, c.height}, src.Step(), roi, dst.Origin(),
                                                       dst.Step(), rect, xFactor, yFactor, shift, -shift,
                                                       InterpolationAreaAverage, work.data()));
                   }};
  row.cases = WideResizeCases();
  return row;
}

// The size query: the case's size is the source, the destination a third of it.
TierCheckRow SuperSampleSizeRow() {
  const auto& table = GetSuperSampleBufferSizeTable;
  return {"GetSuperSampleBufferSize", RealSlots(table), [&table](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            // The queried size is the output here: its four bytes are copied into the buffer so
            // they are compared like pixels.
            GuardedBuffer& out = b.Output(4, 1);
            // Starts at 0 so the copied bytes are defined even if a query returns without writing
            // a size.
            uint32_t size = 0;
            PrimitiveStatus status =
                table.slots[tier](c.width, c.height, std::max(c.width / 3, 1), std::max(c.height / 3, 1), 4, &size);
            std::memcpy(out.Origin(), &size, sizeof size);
            return b.Finish(status);
          }};
}

// The buffer-size query of resize with shift: every mode and flag, the
// case's size as the destination rectangle.
TierCheckRow ResizeWithShiftSizeRow() {
  const auto& table = GetResizeWithShiftBufferSizeTable;
  return {"GetResizeWithShiftBufferSize", RealSlots(table), [&table](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            const int32_t modes[] = {1,
                                     2,
                                     3,
                                     4,
                                     5,
                                     6,
                                     7,
                                     8,
                                     16,
                                     2 | int32_t(EdgeBlendFlag),
                                     4 | int32_t(EdgeFadeFlag),
                                     16 | int32_t(EdgeBlendFlag | EdgeFadeFlag)};
            const int32_t channels[] = {1, 2, 3, 4};
            // Eight bytes per combination, four of status and four of size: 12 modes times 4
            // channel counts take 384 bytes.
            GuardedBuffer& out = b.Output(8 * std::size(modes) * std::size(channels), 1);
            uint8_t* o = out.Origin();
            for (int32_t mode : modes)
              for (int32_t ch : channels) {
                // Reset for each combination, so a query that writes no size leaves a recognisable
                // -1 in the output.
                int32_t size = -1;
                // The source region takes the case's width and height swapped, and the destination
                // grows by 37 and 3, so the two differ in shape. Cases with negative steps pass a
                // null size pointer instead, which records how each tier answers it.
                const PrimitiveStatus status =
                    table.slots[tier]({c.misalign, 0, c.height, c.width}, {0, c.misalign, c.width * 37, c.height * 3},
                                      ch, mode, c.negativeSteps ? nullptr : &size);
                std::memcpy(o, &status, 4);
                std::memcpy(o + 4, &size, 4);
                o += 8;
              }
            // The individual statuses are already in the output bytes, so the row itself finishes
            // with success.
            return b.Finish(StatusOk);
          }};
}

std::vector<TierCheckRow> AreaRows() {
  static const int32_t blend = static_cast<int32_t>(EdgeBlendFlag);
  // Static because the rows keep references to these entries. Tolerance follows the reciprocals of
  // the factors: area_whole has blocks of 2 x 4 whole pixels and must match exactly, while
  // area_rows has 3 whole columns but 2.5 rows per pixel and may differ by one.
  static const ByFactorSetup setups[] = {
      {"nearest", InterpolationNearest, 1.7, 0.6, 0},
      {"nearest_raised", InterpolationNearest, 0.01, 0.04, 0},
      {"linear", InterpolationLinear, 0.45, 2.3, 0},
      {"lagrange", InterpolationCubicLagrange, 2.0, 1.3, 1},
      {"lanczos3", InterpolationLanczos3, 0.7, 1.9, 1},
      {"area", InterpolationAreaAverage, 0.4, 0.5, 1},
      // The four paths of the area average: whole blocks, fractional rows,
      // fractional columns, both fractional; sizes raised to one pixel.
      {"area_whole", InterpolationAreaAverage, 0.5, 0.25, 0},
      {"area_rows", InterpolationAreaAverage, 1.0 / 3, 0.4, 1},
      {"area_columns", InterpolationAreaAverage, 0.3, 0.5, 1},
      {"area_fractional", InterpolationAreaAverage, 0.11, 0.37, 1},
      {"area_raised", InterpolationAreaAverage, 0.012, 0.09, 1},
      {"area_raised_whole", InterpolationAreaAverage, 1.0 / 128, 1.0 / 16, 0},
      // Enlarging or flagged calls go to the general driver, which refuses mode 8.
      {"area_enlarging", InterpolationAreaAverage, 0.5, 1.5, 0},
      {"area_flagged", InterpolationAreaAverage | blend, 0.5, 0.5, 0},
  };
  std::vector<TierCheckRow> rows;
  rows.push_back(SuperSampleRow("ResizeSuperSample32", ResizeSuperSample32Table, 4));
  rows.push_back(SuperSampleRow("ResizeSuperSample24", ResizeSuperSample24Table, 3));
  rows.push_back(SuperSampleRow("ResizeSuperSample8", ResizeSuperSample8Table, 1));
  rows.push_back(SuperSampleSizeRow());
  rows.push_back(ResizeWithShiftSizeRow());
  // Each ratio is paired with each of the three height steps and three pixel sizes, so the 21
  // ratios give 189 rows.
  static const SuperSampleRatio ratios[] = {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5},  {9, 8},       {3, 1},
                                            {5, 2}, {5, 3}, {7, 3}, {9, 4}, {10, 7}, {4, 1},       {7, 2},
                                            {8, 3}, {8, 1}, {7, 6}, {7, 4}, {10, 3}, {4001, 1000}, {1, 1}};
  static const SuperSampleHeights heights[] = {{"third", 3, 2}, {"half", 2, 1}, {"same", 1, 1}};
  for (const SuperSampleRatio& r : ratios)
    for (const SuperSampleHeights& h : heights) {
      rows.push_back(SuperSampleRatioRow("ResizeSuperSample32", ResizeSuperSample32Table, 4, r, h));
      rows.push_back(SuperSampleRatioRow("ResizeSuperSample24", ResizeSuperSample24Table, 3, r, h));
      rows.push_back(SuperSampleRatioRow("ResizeSuperSample8", ResizeSuperSample8Table, 1, r, h));
    }
  // The loop variable must stay a reference: a copy would die at the end of each pass while the
  // rows still point to it.
  for (const ByFactorSetup& s : setups) {
    rows.push_back(ByFactorRow("ResizeByFactor32", ResizeByFactor32Table, 4, s));
    rows.push_back(ByFactorRow("ResizeByFactor24", ResizeByFactor24Table, 3, s));
    rows.push_back(ByFactorRow("ResizeByFactor8", ResizeByFactor8Table, 1, s));
  }
  rows.push_back(AreaWithShiftRow("ResizeWithShift32_area", ResizeWithShift32Table, 4, 0.4, 0.3, 0.3));
  // No tolerance is set on these shift rows, so they keep the row's default. The factors and
  // shifts vary between fractional and whole: here blocks of 2 x 2 moved by a whole pixel, -1
  // across and +1 down.
  rows.push_back(AreaWithShiftRow("ResizeWithShift24_area_whole", ResizeWithShift24Table, 3, 0.5, 0.5, -1.0));
  rows.push_back(AreaWithShiftRow("ResizeWithShift8_area", ResizeWithShift8Table, 1, 0.3, 0.7, 0.45));
  rows.push_back(AreaWithShiftRow("ResizeWithShift32_area_quarter", ResizeWithShift32Table, 4, 0.25, 0.25, 0.0));
  rows.push_back(AreaWithShiftRow("ResizeWithShift8_area_half", ResizeWithShift8Table, 1, 0.5, 0.5, 0.0));
  return rows;
}

}  // namespace
TIER_CHECK_ROWS(AreaRows);
}  // namespace tier_check
