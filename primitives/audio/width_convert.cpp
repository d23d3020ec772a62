// Integer sample width conversion, tier 0, and the 16-to-8-bit conversion
// that serves all six tiers.
#include "primitives/audio/signal_group.h"
#include "primitives/audio/sample_access.h"
#include "primitives/audio/width_convert_kernels.h"

namespace {

// x x 2^-s for s < 0, by the bound test on the unshifted value.
int32_t ShiftLeftSaturated(int32_t x, int k, int32_t hi, int32_t lo) {
  // Comparing before shifting means no bits are lost unnoticed. With k = 4 and hi = 32767 the
  // bound is 2047: 2047 becomes 32752, while 2048 would reach 32768 and gives 32767.
  if (x >= 0) return x > (hi >> k) ? hi : int32_t(uint32_t(x) << k);
  return x < (lo >> k) ? lo : int32_t(uint32_t(x) << k);
}

}  // namespace

PrimitiveStatus ConvertS32ToS16Scaled_T0(const int32_t* src, int16_t* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  for (int32_t i = 0; i < length; ++i) {
    int32_t x = LoadAt<int32_t>(src, i);
    int32_t r;
    if (scaleFactor == 0) {
      r = Saturate16(x);
    } else if (scaleFactor > 0) {
      // The cap keeps the shift count in range for the rounding helper; factors above 31 give the
      // same result as 31.
      r = Saturate16(RoundShiftEven64(x, scaleFactor < 31 ? scaleFactor : 31));
    } else {
      // At k = 15 the bounds are 0 and -1, so 1 already gives 32767 and -1 gives -32768. A larger
      // shift could change nothing, and the cap also avoids negating INT32_MIN.
      r = ShiftLeftSaturated(x, scaleFactor > -15 ? -scaleFactor : 15, 32767, -32768);
    }
    StoreAt<int16_t>(dst, i, int16_t(r));
  }
  return StatusOk;
}

PrimitiveStatus ConvertS32ToS24Scaled_T0(const int32_t* src, uint8_t* dst, int32_t length, int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  for (int32_t i = 0; i < length; ++i) {
    int32_t x = LoadAt<int32_t>(src, i);
    int32_t r;
    if (scaleFactor == 0) {
      r = Saturate24(x);
    } else if (scaleFactor > 0) {
      r = Saturate24(RoundShiftEven64(x, scaleFactor < 31 ? scaleFactor : 31));
    } else {
      int k = scaleFactor > -31 ? -scaleFactor : 31;
      if (x >= 0) {
        r = x > (8388607 >> k) ? 8388607 : int32_t(uint32_t(x) << k);
      } else {
        // The strict comparison sends the bound itself to the saturated side. From k = 23 on the
        // bound is -1, and for larger k shifting -1 would fall below the 24-bit range.
        r = x > (-8388608 >> k) ? int32_t(uint32_t(x) << k) : -8388608;
      }
    }
    StoreS24(dst, i, r);
  }
  return StatusOk;
}

PrimitiveStatus ConvertS24ToS32_T0(const uint8_t* src, int32_t* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  // Each write covers 4 bytes and each read 3, so src and dst must not start at the same address:
  // the first store would overwrite the start of sample 1.
  for (int32_t i = 0; i < length; ++i) StoreAt<int32_t>(dst, i, LoadS24(src, i));
  return StatusOk;
}

PrimitiveStatus ConvertS16ToS32_T0(const int16_t* src, int32_t* dst, int32_t length) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  for (int32_t i = 0; i < length; ++i) StoreAt<int32_t>(dst, i, LoadAt<int16_t>(src, i));
  return StatusOk;
}

PrimitiveStatus ConvertS16ToS8Scaled_T0to5(const int16_t* src, int8_t* dst, int32_t length, int32_t roundMode,
                                           int32_t scaleFactor) {
  if (!src || !dst) return StatusNullPointer;
  if (length < 1) return StatusBadSize;
  const int s = scaleFactor;
  for (int32_t i = 0; i < length; ++i) {
    int32_t x = LoadAt<int16_t>(src, i);
    int32_t r;
    // The largest magnitude is 32768, at most a quarter after division by 2^17 or more, so each
    // round mode gives 0.
    if (s > 17) {
      r = 0;
    } else if (s < -6) {
      // A shift of 7 or more takes 1 to at least 128 and -1 to at most -128, so only the sign
      // matters.
      r = x > 0 ? 127 : (x < 0 ? -128 : 0);
    } else if (s == 0) {
      r = x < -128 ? -128 : (x > 127 ? 127 : x);
    } else if (s < 0) {
      int k = -s;
      // The limit catches large inputs and the clamp on y the rest. With k = 1 it is 127: 200
      // saturates at once, while 100 becomes 200 and is clamped.
      int32_t limit = 127 >> (k - 1);
      if (x == 0) {
        r = 0;
      } else if (x > 0) {
        int32_t y = x << k;
        r = x >= limit ? 127 : (y > 127 ? 127 : y);
      } else {
        int32_t y = int32_t(uint32_t(x) << k);
        r = -x >= limit ? -128 : (y < -128 ? -128 : y);
      }
    } else {
      // Rounding works on the magnitude, so it is symmetric around zero. With s = 1, -5 gives -2
      // in modes 0 and 1, and -3 in the others.
      uint32_t a = x < 0 ? uint32_t(-x) : uint32_t(x);
      uint32_t q;
      if (roundMode == 0) {
        q = a >> s;
      } else if (roundMode == 1) {
        q = (a + (1u << (s - 1)) - 1u + ((a >> s) & 1u)) >> s;
      } else {
        q = (a + (1u << (s - 1))) >> s;
      }
      // A quotient of 128 is valid only for negative input, where the saturated value -128 is also
      // the exact one.
      if (q > 127) {
        r = x >= 0 ? 127 : -128;
      } else {
        r = x < 0 ? -int32_t(q) : int32_t(q);
      }
    }
    StoreAt<int8_t>(dst, i, int8_t(r));
  }
  return StatusOk;
}
