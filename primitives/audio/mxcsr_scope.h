#pragma once
// Scoped handling of the thread's SSE control and status register (MXCSR)
// as the sample conversions need it. Internal linkage: tier files include it.
#include <xmmintrin.h>

#include <cstdint>

namespace {

constexpr uint32_t kMxcsrInvalidFlag = 0x0001;
constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040;
constexpr uint32_t kMxcsrRoundingField = 0x6000;
constexpr uint32_t kMxcsrTowardZero = 0x6000;
constexpr uint32_t kMxcsrDefault = 0x1F80;

// The reference variants compute as the x87 unit would, under its own
// control word: round to nearest, no flushing, exceptions masked. The
// caller's MXCSR is put back word for word, flags included, so the call
// leaves it alone.
class ReferenceFloatScope {
 public:
  ReferenceFloatScope() : saved_(_mm_getcsr()) { _mm_setcsr(kMxcsrDefault); }
  ~ReferenceFloatScope() { _mm_setcsr(saved_); }
  ReferenceFloatScope(const ReferenceFloatScope&) = delete;
  ReferenceFloatScope& operator=(const ReferenceFloatScope&) = delete;

 private:
  uint32_t saved_;
};

// Interleavers and the float-to-24-bit packs: when the caller's rounding
// field is not round-to-nearest it is cleared for the run and the saved
// register written back afterwards; otherwise MXCSR is not touched at all.
class NearestRoundingScope {
 public:
  NearestRoundingScope() : saved_(_mm_getcsr()), changed_((saved_ & kMxcsrRoundingField) != 0) {
    if (changed_) _mm_setcsr(saved_ & ~kMxcsrRoundingField);
  }
  ~NearestRoundingScope() {
    if (changed_) _mm_setcsr(saved_);
  }
  NearestRoundingScope(const NearestRoundingScope&) = delete;
  NearestRoundingScope& operator=(const NearestRoundingScope&) = delete;

 private:
  uint32_t saved_;
  bool changed_;
};

// Float-to-integer kernels. On entry the word is saved and, on request,
// rounding is forced (to nearest for the truncating/nearest-even kernels
// with a non-zero flag, toward zero for the 32-bit ties-away kernel), with
// denormals-are-zero cleared. On exit the register is read again; if its
// rounding field or invalid-operation flag differs from the saved word, the
// saved word is loaded back with denormals-are-zero cleared, otherwise it
// stays as the conversion left it. Finish() does that exit step and returns
// the word it read, whose invalid flag decides the NaN pass.
class FloatToIntMxcsrScope {
 public:
  FloatToIntMxcsrScope() : saved_(_mm_getcsr()) {}
  ~FloatToIntMxcsrScope() {
    if (!finished_) Finish();
  }
  FloatToIntMxcsrScope(const FloatToIntMxcsrScope&) = delete;
  FloatToIntMxcsrScope& operator=(const FloatToIntMxcsrScope&) = delete;

  void ForceNearest() {
    if ((saved_ & kMxcsrRoundingField) != 0) _mm_setcsr(saved_ & 0x9FBFu);
  }
  void ForceTowardZero() {
    if ((saved_ & kMxcsrRoundingField) != kMxcsrTowardZero) {
      _mm_setcsr((saved_ | kMxcsrTowardZero) & ~kMxcsrDenormalsAreZero);
    }
  }

  uint32_t Finish() {
    finished_ = true;
    uint32_t now = _mm_getcsr();
    if ((now ^ saved_) & (kMxcsrRoundingField | kMxcsrInvalidFlag)) _mm_setcsr(saved_ & 0xFFBFu);
    return now;
  }

 private:
  uint32_t saved_;
  bool finished_ = false;
};

}  // namespace
