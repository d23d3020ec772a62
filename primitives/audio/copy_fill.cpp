// Sample copy and fill, tier 0: the entries check their arguments and hand
// the work to scalar kernels.
#include <cstring>

#include "primitives/audio/copy_fill_kernels.h"
#include "primitives/audio/signal_group.h"
#include "primitives/audio/sample_access.h"

void* CopyBytesKernel(const void* src, void* dst, int32_t n) {
  if (n < 1) return dst;
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 3) != 0) {
    *d++ = *s++;
    --n;
  }
  int32_t r = n % 32;
  for (int32_t blocks = n / 32; blocks > 0; --blocks) {
    for (int w = 0; w < 8; w += 2) {
      uint32_t a = LoadAt<uint32_t>(s, w), b = LoadAt<uint32_t>(s, w + 1);
      StoreAt<uint32_t>(d, w, a);
      StoreAt<uint32_t>(d, w + 1, b);
    }
    s += 32;
    d += 32;
  }
  while (r-- > 0) *d++ = *s++;
  return dst;
}

void* FillSamples32Kernel(uint32_t value, void* dst, int32_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int k = 0; k < 8; ++k) StoreAt<uint32_t>(d, i + k, value);
  }
  for (; i < n; ++i) StoreAt<uint32_t>(d, i, value);
  return dst;
}

PrimitiveStatus CopyBytes_T0(const void* src, void* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  CopyBytesKernel(src, dst, length);
  return StatusOk;
}

PrimitiveStatus CopySamples32_T0(const void* src, void* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1 || length > INT32_MAX / 4) return StatusBadSize;
  CopyBytesKernel(src, dst, length * 4);
  return StatusOk;
}

PrimitiveStatus CopySamples16_T0(const void* src, void* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1 || length > INT32_MAX / 2) return StatusBadSize;
  CopyBytesKernel(src, dst, length * 2);
  return StatusOk;
}

PrimitiveStatus FillSamples32_T0(uint32_t value, uint32_t* dst, int32_t length) {
  if (!dst) return StatusNullPointer;
  if (length < 1 || length > INT32_MAX / 4) return StatusBadSize;
  FillSamples32Kernel(value, dst, length);
  return StatusOk;
}
