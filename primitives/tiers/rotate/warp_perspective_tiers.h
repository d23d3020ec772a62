#pragma once
// Source positions of a run of output pixels under a perspective mapping:
// coords[k] = (numX0 + k numXStep) / (den0 + k denStep) and coords[count + k]
// likewise for y, as floats, with one division for each pair of pixels (so a
// zero denominator spoils its partner too). A count below 1 writes nothing.
#include <cstdint>

#define ZT_WARP_PERSPECTIVE_DECL(suffix)                                                                      \
  void WarpPerspectiveCoords##suffix(float* coords, int32_t count, double den0, double denStep, double numX0, \
                                     double numXStep, double numY0, double numYStep);
ZT_WARP_PERSPECTIVE_DECL(_T1)
ZT_WARP_PERSPECTIVE_DECL(_T2)
ZT_WARP_PERSPECTIVE_DECL(_T3)
ZT_WARP_PERSPECTIVE_DECL(_T4)
ZT_WARP_PERSPECTIVE_DECL(_T5)
#undef ZT_WARP_PERSPECTIVE_DECL
