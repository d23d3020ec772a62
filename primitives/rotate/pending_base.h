#pragma once
// TEMPORARY until the shared resize geometry lands.
#include <cstdint>

struct ImageSize {
  int32_t width;
  int32_t height;
};
struct ImageRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
