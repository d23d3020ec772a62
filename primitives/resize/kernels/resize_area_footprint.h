#pragma once
// The footprint walk of the area-average kernels along one axis: footprint k
// covers `step` positions from where footprint k - 1 ended, its first and
// last positions possibly in part. A partial weight of 1e-7 or less counts
// as nothing. Internal linkage: each processor tier's build keeps its own.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "primitives/dispatch/primitive_memory.h"

namespace {

struct Footprint {
  bool hasHead;
  int32_t headPos;
  double headWeight;
  int32_t wholeFirst;  // positions wholeFirst .. wholeFirst + wholeCount - 1 count whole
  int32_t wholeCount;
  bool hasTail;
  int32_t tailPos;
  double tailWeight;

  // One past the last position the footprint counts.
  int32_t End() const {
    if (hasTail) return tailPos + 1;
    if (wholeCount > 0) return wholeFirst + wholeCount;
    return hasHead ? headPos + 1 : wholeFirst;
  }
};

class FootprintWalk {
 public:
  // `first`: the share of position 0 the first footprint covers; 1e-7 or
  // less means it starts on the position's leading edge.
  FootprintWalk(double step, double first) : step_(step), first_(first) {}

  Footprint Next() {
    Footprint f{};
    double rest;
    if (k_ == 0 && first_ > 1e-7) {
      f.hasHead = true;
      f.headPos = 0;
      f.headWeight = first_;
      rest = step_ - first_;
      f.wholeCount = TruncateToInt32(std::floor(rest + 1e-7));
      f.wholeFirst = 1;
    } else if (k_ == 0) {
      rest = step_;
      f.wholeCount = TruncateToInt32(std::floor(rest));
      f.wholeFirst = 0;
    } else {
      const double head = 1.0 - tail_;
      f.hasHead = head > 1e-7;
      f.headPos = tailPos_;
      f.headWeight = head;
      rest = step_ - head;
      f.wholeCount = TruncateToInt32(std::floor(rest + 1e-7));
      f.wholeFirst = tailPos_ + 1;
    }
    f.tailPos = f.wholeFirst + f.wholeCount;
    f.tailWeight = rest - f.wholeCount;
    f.hasTail = f.tailWeight > 1e-7;
    tail_ = f.tailWeight;
    tailPos_ = f.tailPos;
    ++k_;
    return f;
  }

 private:
  double step_, first_;
  int32_t k_ = 0;
  double tail_ = 0.0;
  int32_t tailPos_ = 0;
};

// Positions counted by `count` footprints by walking them all.
inline int32_t FootprintSpanWalked(double step, double first, int32_t count) {
  FootprintWalk walk(step, first);
  int32_t end = 0;
  for (int32_t k = 0; k < count; ++k) end = std::max(end, walk.Next().End());
  return end;
}

// Positions counted by `count` footprints: one past the last one. Whole
// steps from a leading edge end every footprint on a boundary (no tails,
// whole heads), so the span is count * step without the walk.
inline int32_t FootprintSpan(double step, double first, int32_t count) {
  if (count >= 1 && first <= 1e-7 && step >= 1.0 && step == std::floor(step) && step * count <= 2147483647.0)
    return TruncateToInt32(step) * count;
  return FootprintSpanWalked(step, first, count);
}

}  // namespace
