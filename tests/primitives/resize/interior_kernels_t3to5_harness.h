#pragma once
// Differential harness of the interior kernels of tiers 3 to 5: one case
// builds a source, offset and weight tables as the tier-0 drivers make them,
// runs the same slot of the tier-0, tier-3 and tiers 4-5 tables on guarded
// destinations and row buffers, and hands back the three destinations.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "primitives/resize/kernels/resize_kernel_table.h"

namespace rsz35 {

enum class Family { Nearest, Linear, CubicByFactor, Cubic, Lanczos3ByFactor, Lanczos3 };
enum Type : int32_t { U8 = 0, U16 = 1, F32 = 2, S16 = 3 };

struct Layout {
  int32_t channels;     // 1 for a plane
  int32_t pixelStride;  // 1 for a plane
  bool plane;
};

struct Case {
  Family family;
  Type type;
  Layout layout;
  int32_t srcW, srcH, dstW, dstH;
  bool negativeStep = false;
  int32_t regionX = 0, regionY = 0;  // Lanczos-3 by factor: the region's place in the source
  bool singleRowAdvance = false;
  uint32_t seed = 1;
  std::string Name() const;
};

inline int32_t ElementSize(Type t) { return t == U8 ? 1 : t == F32 ? 4 : 2; }

struct Outcome {
  std::vector<uint8_t> before;  // the destination as filled before the calls
  std::vector<uint8_t> dst[3];  // tier 0, tier 3, tiers 4-5
  bool guardsIntact[3] = {true, true, true};
  int32_t dstStepBytes = 0;
};

// Runs one case through slot `family/layout/type` of the three tables.
Outcome RunCase(const Case& c);

const ResizeKernelTable& TableOf(int which);  // 0: tier 0, 1: tier 3, 2: tiers 4-5

}  // namespace rsz35
