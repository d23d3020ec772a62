#pragma once
// Nearest remap kernels of the vector tiers: output pixel i copies the source
// pixel nearest (xs[i], ys[i]), rounding ties to even. The bounded kernels
// skip positions outside xMin..xMax, yMin..yMax (inclusive), leaving their
// output pixel as it was. Samples are copied as raw bits (the F32 and U16
// kernels serve any 32-bit and 16-bit sample).
#include <cstdint>

#define ZT_REMAP_NEAREST_ARGS \
  const void *src, int32_t srcStep, void *dst, const float *xs, const float *ys, int32_t count
#define ZT_REMAP_NEAREST_BOUNDED_ARGS ZT_REMAP_NEAREST_ARGS, int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax

#define ZT_REMAP_NEAREST_LAYOUT_DECLS(Type, Layout, suffix)       \
  void RemapNearest##Type##Layout##suffix(ZT_REMAP_NEAREST_ARGS); \
  void RemapNearestBounded##Type##Layout##suffix(ZT_REMAP_NEAREST_BOUNDED_ARGS);
#define ZT_REMAP_NEAREST_TYPE_DECLS(Type, suffix)     \
  ZT_REMAP_NEAREST_LAYOUT_DECLS(Type, Ch1, suffix)    \
  ZT_REMAP_NEAREST_LAYOUT_DECLS(Type, Ch3, suffix)    \
  ZT_REMAP_NEAREST_LAYOUT_DECLS(Type, Ch4, suffix)    \
  ZT_REMAP_NEAREST_LAYOUT_DECLS(Type, Ch3of4, suffix) \
  ZT_REMAP_NEAREST_LAYOUT_DECLS(Type, Pl3, suffix)    \
  ZT_REMAP_NEAREST_LAYOUT_DECLS(Type, Pl4, suffix)
#define ZT_REMAP_NEAREST_DECLS(suffix)     \
  ZT_REMAP_NEAREST_TYPE_DECLS(U8, suffix)  \
  ZT_REMAP_NEAREST_TYPE_DECLS(F32, suffix) \
  ZT_REMAP_NEAREST_TYPE_DECLS(U16, suffix)
ZT_REMAP_NEAREST_DECLS(_T1)
ZT_REMAP_NEAREST_DECLS(_T2)
ZT_REMAP_NEAREST_DECLS(_T3)
ZT_REMAP_NEAREST_DECLS(_T4)
ZT_REMAP_NEAREST_DECLS(_T5)
#undef ZT_REMAP_NEAREST_DECLS
#undef ZT_REMAP_NEAREST_TYPE_DECLS
#undef ZT_REMAP_NEAREST_LAYOUT_DECLS
