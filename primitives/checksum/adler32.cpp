/*
 * Advances a running Adler-32 whose low 16 bits hold the byte sum and high 16 bits the sum of
 * those sums, reducing both once per block instead of once per byte.
 */
#include "primitives/checksum/checksums.h"

namespace {

constexpr uint32_t kAdlerBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulo.
constexpr int32_t kAdlerBlock = 5552;

}  // namespace

PrimitiveStatus ComputeAdler32_T0(const uint8_t* data, int32_t length, uint32_t* value) {
  if (!value) return StatusNullPointer;
  // Null data resets the checksum before length is looked at.
  if (!data) {
    *value = 1;
    return StatusOk;
  }
  // An empty piece succeeds and leaves the running value untouched.
  if (length < 1) return StatusOk;
  uint32_t a = *value & 0xFFFFu, b = *value >> 16;
  while (length > 0) {
    int32_t n = length < kAdlerBlock ? length : kAdlerBlock;
    length -= n;
    for (; n >= 16; n -= 16, data += 16) {
      for (int i = 0; i < 16; ++i) {
        a += data[i];
        b += a;
      }
    }
    for (; n > 0; --n) {
      a += *data++;
      b += a;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
  }
  *value = (b << 16) | a;
  return StatusOk;
}
