#pragma once
// Linear remap kernels of the vector tiers: output pixel i is the bilinear
// blend of the 2 x 2 source pixels around (xs[i], ys[i]), positions within
// 0 <= x < srcMaxX + 1 and 0 <= y < srcMaxY + 1. 8-bit samples blend with
// 14-bit weights and a final truncation (33 added before the last shift);
// 16-bit and float samples in single precision, 16-bit results rounded to
// even (their low 16 bits stored). The bounded kernels skip positions
// outside xMin..xMax, yMin..yMax (inclusive; their output keeps its contents)
// and take xMax and yMax as the last column and row.
#include <cstdint>

#define ZT_REMAP_LINEAR_ARGS                                                                                     \
  const void *src, int32_t srcStep, void *dst, const float *xs, const float *ys, int32_t count, int32_t srcMaxX, \
      int32_t srcMaxY
#define ZT_REMAP_LINEAR_BOUNDED_ARGS                                                                          \
  const void *src, int32_t srcStep, void *dst, const float *xs, const float *ys, int32_t count, int32_t xMin, \
      int32_t yMin, int32_t xMax, int32_t yMax

#define ZT_REMAP_LINEAR_TYPE_DECLS(Type, suffix)                               \
  void RemapLinear##Type##Ch1##suffix(ZT_REMAP_LINEAR_ARGS);                   \
  void RemapLinearBounded##Type##Ch1##suffix(ZT_REMAP_LINEAR_BOUNDED_ARGS);    \
  void RemapLinear##Type##Ch3##suffix(ZT_REMAP_LINEAR_ARGS);                   \
  void RemapLinearBounded##Type##Ch3##suffix(ZT_REMAP_LINEAR_BOUNDED_ARGS);    \
  void RemapLinear##Type##Ch4##suffix(ZT_REMAP_LINEAR_ARGS);                   \
  void RemapLinearBounded##Type##Ch4##suffix(ZT_REMAP_LINEAR_BOUNDED_ARGS);    \
  void RemapLinear##Type##Ch3of4##suffix(ZT_REMAP_LINEAR_ARGS);                \
  void RemapLinearBounded##Type##Ch3of4##suffix(ZT_REMAP_LINEAR_BOUNDED_ARGS); \
  void RemapLinear##Type##Pl3##suffix(ZT_REMAP_LINEAR_ARGS);                   \
  void RemapLinearBounded##Type##Pl3##suffix(ZT_REMAP_LINEAR_BOUNDED_ARGS);    \
  void RemapLinear##Type##Pl4##suffix(ZT_REMAP_LINEAR_ARGS);                   \
  void RemapLinearBounded##Type##Pl4##suffix(ZT_REMAP_LINEAR_BOUNDED_ARGS);
#define ZT_REMAP_LINEAR_DECLS(suffix)     \
  ZT_REMAP_LINEAR_TYPE_DECLS(U8, suffix)  \
  ZT_REMAP_LINEAR_TYPE_DECLS(F32, suffix) \
  ZT_REMAP_LINEAR_TYPE_DECLS(U16, suffix)
ZT_REMAP_LINEAR_DECLS(_T1)
ZT_REMAP_LINEAR_DECLS(_T2)
ZT_REMAP_LINEAR_DECLS(_T3)
ZT_REMAP_LINEAR_DECLS(_T4)
ZT_REMAP_LINEAR_DECLS(_T5)
#undef ZT_REMAP_LINEAR_DECLS
#undef ZT_REMAP_LINEAR_TYPE_DECLS
