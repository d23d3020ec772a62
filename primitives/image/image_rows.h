#pragma once
// Row addressing of the tier-0 image operations. Internal linkage: no tier
// build may share these functions.
#include <cstddef>
#include <cstdint>

namespace {

inline const uint8_t* ImageRow(const uint8_t* p, int32_t step, int32_t row) {
  return p + static_cast<ptrdiff_t>(row) * step;
}
inline uint8_t* ImageRow(uint8_t* p, int32_t step, int32_t row) { return p + static_cast<ptrdiff_t>(row) * step; }

}  // namespace
