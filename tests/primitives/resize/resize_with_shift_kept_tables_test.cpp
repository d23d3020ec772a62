// The cubic modes keep the column and row tables of an axis while the
// geometry holds: calls that change any one input deciding the tables,
// taken in turn, give the bytes of a call that builds every table afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "primitives/resize/resize_with_shift.h"
#include "primitives/resize/resize_with_shift_driver.h"

namespace {

struct Entry {
  const char* name;
  ResizeWithShiftFn* fn;
  int32_t bytes;
};

const Entry kEntries[] = {
    {"32_T0", ResizeWithShift32_T0, 4}, {"32_T1", ResizeWithShift32_T1, 4}, {"32_T2", ResizeWithShift32_T2, 4},
    {"32_T3", ResizeWithShift32_T3, 4}, {"32_T4", ResizeWithShift32_T4, 4}, {"32_T5", ResizeWithShift32_T5, 4},
    {"24_T0", ResizeWithShift24_T0, 3}, {"24_T3", ResizeWithShift24_T3, 3}, {"24_T5", ResizeWithShift24_T5, 3},
    {"8_T0", ResizeWithShift8_T0, 1},   {"8_T3", ResizeWithShift8_T3, 1},   {"8_T4", ResizeWithShift8_T4, 1},
    {"8_T5", ResizeWithShift8_T5, 1},
};

struct Call {
  const char* what;
  ImageSize srcSize;
  int32_t extraStep;  // bytes past the row
  ImageRect srcRoi, dstRect;
  double xFactor, yFactor, xShift, yShift;
  int32_t mode;
};

// A base geometry and one change of each input that decides a table.
const Call kCalls[] = {
    {"base", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"source width", {41, 23}, 0, {0, 0, 41, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"source height", {37, 27}, 0, {0, 0, 37, 27}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"row step", {37, 23}, 12, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"upper band", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 15}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    // Bands and parts of one height or width: only their first row or column differs.
    {"lower band", {37, 23}, 0, {0, 0, 37, 23}, {0, 15, 53, 15}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"left part", {37, 23}, 0, {0, 0, 37, 23}, {7, 0, 30, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"right part", {37, 23}, 0, {0, 0, 37, 23}, {23, 0, 30, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"x factor", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 0.61, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"y factor", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 0.7, 0, 0, InterpolationCatmullRom},
    {"x shift", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 1.25, 0, InterpolationCatmullRom},
    {"y shift", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, -0.75, InterpolationCatmullRom},
    {"lagrange", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCubicLagrange},
    {"b-spline", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCubicBSpline},
    {"b 0.5 c 0.3", {37, 23}, 0, {0, 0, 37, 23}, {0, 0, 53, 31}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCubicB05C03},
    // A target rectangle inside the mapped area: a small shift or another
    // factor changes the mapping alone, the rectangle stays.
    {"inside", {37, 23}, 0, {0, 0, 37, 23}, {2, 2, 40, 25}, 53.0 / 37, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"inside, x shift",
     {37, 23},
     0,
     {0, 0, 37, 23},
     {2, 2, 40, 25},
     53.0 / 37,
     31.0 / 23,
     0.3,
     0,
     InterpolationCatmullRom},
    {"inside, y shift",
     {37, 23},
     0,
     {0, 0, 37, 23},
     {2, 2, 40, 25},
     53.0 / 37,
     31.0 / 23,
     0,
     0.4,
     InterpolationCatmullRom},
    {"inside, x factor", {37, 23}, 0, {0, 0, 37, 23}, {2, 2, 40, 25}, 1.5, 31.0 / 23, 0, 0, InterpolationCatmullRom},
    {"inside, y factor", {37, 23}, 0, {0, 0, 37, 23}, {2, 2, 40, 25}, 53.0 / 37, 1.4, 0, 0, InterpolationCatmullRom},
    {"one column and row", {1, 1}, 0, {0, 0, 1, 1}, {0, 0, 3, 2}, 3.0, 2.0, 0, 0, InterpolationCatmullRom},
};

constexpr int32_t kDstW = 64, kDstH = 40;

struct Run {
  std::vector<uint8_t> source, target, buffer;
};

// The target after one call on the given buffer (whose bytes are whatever
// earlier calls left there); the status is checked.
std::vector<uint8_t> Resize(const Entry& e, const Call& c, std::vector<uint8_t>& buffer) {
  const int32_t step = c.srcSize.width * e.bytes + c.extraStep;
  std::vector<uint8_t> source(static_cast<size_t>(step) * c.srcSize.height);
  uint32_t seed = 11;
  for (uint8_t& b : source) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  std::vector<uint8_t> target(static_cast<size_t>(kDstW) * e.bytes * kDstH, 0x5A);
  int32_t size = 0;
  EXPECT_EQ(GetResizeWithShiftBufferSize_T0(c.srcRoi, c.dstRect, e.bytes, c.mode, &size), StatusOk);
  if (buffer.size() < static_cast<size_t>(size)) buffer.resize(static_cast<size_t>(size), 0xC3);
  EXPECT_EQ(e.fn(source.data(), c.srcSize, step, c.srcRoi, target.data(), kDstW * e.bytes, c.dstRect, c.xFactor,
                 c.yFactor, c.xShift, c.yShift, c.mode, buffer.data()),
            StatusOk);
  return target;
}

}  // namespace

TEST(ResizeWithShiftKeptTables, EveryChangeOfGeometryInTurnGivesFreshBytes) {
  for (const Entry& e : kEntries) {
    std::vector<std::vector<uint8_t>> fresh;
    for (const Call& c : kCalls) {
      ClearResizeWithShiftTables();
      std::vector<uint8_t> buffer;
      fresh.push_back(Resize(e, c, buffer));
    }
    // Forward, backward and forward again on one buffer: every table is
    // found kept, displaced or rebuilt in some of these turns.
    std::vector<uint8_t> shared;
    const size_t n = std::size(kCalls);
    for (int round = 0; round < 3; ++round)
      for (size_t i = 0; i < n; ++i) {
        const size_t k = round == 1 ? n - 1 - i : i;
        SCOPED_TRACE(std::string(e.name) + " " + kCalls[k].what + " round " + std::to_string(round));
        EXPECT_EQ(Resize(e, kCalls[k], shared), fresh[k]);
      }
    // The same call twice running: the second finds both tables kept.
    for (size_t k = 0; k < n; ++k) {
      SCOPED_TRACE(std::string(e.name) + " twice " + kCalls[k].what);
      std::vector<uint8_t> buffer;
      ClearResizeWithShiftTables();
      Resize(e, kCalls[k], buffer);
      EXPECT_EQ(Resize(e, kCalls[k], buffer), fresh[k]);
    }
  }
  ClearResizeWithShiftTables();
}
