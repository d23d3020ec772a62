/*
 * Supplies 32-byte aligned float buffers (null below one element), their release, and
 * double-to-int conversion that truncates towards zero.
 */
#include "primitives/rotate/pending_base.h"
#include <cstdlib>
#include <emmintrin.h>
float* AllocFloatVector(int32_t n) { return n < 1 ? nullptr : static_cast<float*>(std::aligned_alloc(32, ((size_t(n) * 4 + 31) / 32) * 32)); }
void FreeBuffer(void* p) { std::free(p); }
int32_t TruncateToInt32(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }
