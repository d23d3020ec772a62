#include "primitives/dispatch/float_environment.h"

#include <xmmintrin.h>

#include <cstring>

namespace {

uint16_t ReadControlWord() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void WriteControlWord(uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }

uint16_t ReadStatusWord() {
  uint16_t sw;
  asm volatile("fnstsw %0" : "=m"(sw));
  return sw;
}

// x87 exception bits (mask bits in the control word, flags in the status
// word share the layout) and their abstract counterparts.
struct BitPair {
  uint32_t x87;
  uint32_t abstract;
};
constexpr BitPair kExceptions[] = {{0x01, FloatMaskInvalid},  {0x02, FloatMaskDenormal},  {0x04, FloatMaskZeroDivide},
                                   {0x08, FloatMaskOverflow}, {0x10, FloatMaskUnderflow}, {0x20, FloatMaskInexact}};

uint32_t ExceptionsToAbstract(uint32_t x87) {
  uint32_t a = 0;
  for (const BitPair& b : kExceptions) {
    if (x87 & b.x87) a |= b.abstract;
  }
  return a;
}

uint32_t ControlToAbstract(uint32_t cw) {
  uint32_t a = ExceptionsToAbstract(cw);
  a |= ((cw >> 10) & 3u) << 8;  // rounding: the field's values line up
  switch ((cw >> 8) & 3u) {
    case 0:
      a |= 0x20000;
      break;  // 24-bit
    case 2:
      a |= 0x10000;
      break;  // 53-bit
    default:
      break;  // 64-bit
  }
  if (cw & 0x1000) a |= FloatInfinityControl;
  return a;
}

uint32_t AbstractToControl(uint32_t a) {
  uint32_t cw = 0;
  for (const BitPair& b : kExceptions) {
    if (a & b.abstract) cw |= b.x87;
  }
  cw |= ((a >> 8) & 3u) << 10;
  switch (a & FloatPrecisionField) {
    case 0x20000:
      break;
    case 0x10000:
      cw |= 0x200;
      break;
    default:
      cw |= 0x300;
      break;
  }
  if (a & FloatInfinityControl) cw |= 0x1000;
  return cw;
}

}  // namespace

uint32_t ResetSseControl() {
  const uint32_t old = _mm_getcsr();
  _mm_setcsr(0x1F80);
  return old;
}

uint32_t UpdateX87ControlWord(uint32_t value, uint32_t mask) {
  const uint16_t old = ReadControlWord();
  WriteControlWord(static_cast<uint16_t>((value & mask) | (old & ~mask)));
  return old;
}

uint32_t UpdateSseControl(uint32_t value, uint32_t mask) {
  const uint32_t old = _mm_getcsr();
  _mm_setcsr((value & mask) | (old & ~mask));
  return old;
}

uint32_t GetX87ControlWord() { return ReadControlWord(); }
uint32_t GetX87StatusWord() { return ReadStatusWord(); }
uint32_t GetSseControl() { return _mm_getcsr(); }

uint32_t ClearX87StatusWord() {
  const uint16_t sw = ReadStatusWord();
  asm volatile("fnclex");
  return sw;
}

uint32_t SetFloatControl(uint32_t value, uint32_t mask) {
  const uint32_t current = ControlToAbstract(ReadControlWord());
  const uint32_t wanted = (value & mask) | (current & ~mask);
  // Bits of the x87 word the abstract format does not hold stay as they are.
  const uint16_t keep = static_cast<uint16_t>(ReadControlWord() & ~0x1F3Fu);
  WriteControlWord(static_cast<uint16_t>(keep | AbstractToControl(wanted)));
  return ControlToAbstract(ReadControlWord());
}

uint32_t GetFloatStatus() { return ExceptionsToAbstract(ReadStatusWord()); }

uint32_t ClearFloatStatus() { return ExceptionsToAbstract(ClearX87StatusWord()); }

bool IsNanDouble(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  return ((bits >> 52) & 0x7FF) == 0x7FF && (bits & ((uint64_t{1} << 52) - 1)) != 0;
}

bool IsFiniteDouble(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  return ((bits >> 52) & 0x7FF) != 0x7FF;
}

bool HasDenormalsAreZero() {
  alignas(16) uint8_t area[512] = {};
  asm volatile("fxsave %0" : "=m"(area));
  uint32_t mask;
  std::memcpy(&mask, area + 28, 4);
  return mask != 0 && (mask & 0x40u) != 0;
}
