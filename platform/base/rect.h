#pragma once
// The platform's rectangle record, shared by windows and frames: left and
// top inside, right and bottom outside.
#include "platform/base/types.h"

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
static_assert(sizeof(RECT) == 16);
using LPRECT = RECT*;
