/*
 * Collects the variants of each audio primitive into tables of six function pointers indexed by
 * tier, so a test can loop over t from 0 to 5 and call every variant through one signature. The
 * helpers around the tables let such a loop compare floats bit by bit, place data at a chosen
 * misalignment and notice writes just outside it. Tests that change the rounding mode derive from
 * the fixture, because MXCSR is state of the thread and would otherwise carry over into the next
 * test.
 */
#pragma once
// Shared pieces of the audio primitive tests: the variants of every tier,
// guard-banded buffers and a fixture that restores MXCSR.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/audio/signal_group.h"

template <typename Fn>
using Tiers = std::array<Fn*, 6>;

// Pastes the suffixes _T0 to _T5 onto the name. The bare name must be declared as a function too,
// because decltype takes the signature of the table from it.
#define ZT_TEST_SIX(name) \
  Tiers<decltype(name)> { name##_T0, name##_T1, name##_T2, name##_T3, name##_T4, name##_T5 }

inline const auto kDecimate = ZT_TEST_SIX(DecimateSamples32);
inline const auto kFill32 = ZT_TEST_SIX(FillSamples32);
inline const auto kCopyBytes = ZT_TEST_SIX(CopyBytes);
inline const auto kCopy32 = ZT_TEST_SIX(CopySamples32);
inline const auto kCopy16 = ZT_TEST_SIX(CopySamples16);
inline const auto kS16ToF32 = ZT_TEST_SIX(ConvertS16ToF32Scaled);
// Tiers 3 to 5 share one function here, so the table is written out by hand. Every slot must still
// be filled, since the tests call all six indices.
inline const Tiers<ConvertS32ToF32ScaledFn> kS32ToF32 = {ConvertS32ToF32Scaled_T0,    ConvertS32ToF32Scaled_T1,
                                                         ConvertS32ToF32Scaled_T2,    ConvertS32ToF32Scaled_T3to5,
                                                         ConvertS32ToF32Scaled_T3to5, ConvertS32ToF32Scaled_T3to5};
inline const auto kF32ToS8 = ZT_TEST_SIX(ConvertF32ToS8Scaled);
inline const auto kF32ToS16 = ZT_TEST_SIX(ConvertF32ToS16Scaled);
inline const auto kF32ToS32 = ZT_TEST_SIX(ConvertF32ToS32Scaled);
inline const auto kS32ToS16 = ZT_TEST_SIX(ConvertS32ToS16Scaled);
inline const auto kS32ToS24 = ZT_TEST_SIX(ConvertS32ToS24Scaled);
inline const auto kS24ToS32 = ZT_TEST_SIX(ConvertS24ToS32);
inline const auto kS16ToS32 = ZT_TEST_SIX(ConvertS16ToS32);
inline const Tiers<ConvertS16ToS8ScaledFn> kS16ToS8 = {ConvertS16ToS8Scaled_T0to5, ConvertS16ToS8Scaled_T0to5,
                                                       ConvertS16ToS8Scaled_T0to5, ConvertS16ToS8Scaled_T0to5,
                                                       ConvertS16ToS8Scaled_T0to5, ConvertS16ToS8Scaled_T0to5};
inline const auto kDeintS24 = ZT_TEST_SIX(DeinterleaveS24ToF32);
inline const auto kDeintS16 = ZT_TEST_SIX(DeinterleaveS16ToF32);
inline const auto kIntS24 = ZT_TEST_SIX(InterleaveF32ToS24);
inline const auto kIntS16 = ZT_TEST_SIX(InterleaveF32ToS16);
inline const Tiers<AddSamplesS16Fn> kAddS16 = {AddSamplesS16_T0,    AddSamplesS16_T1,    AddSamplesS16_T2,
                                               AddSamplesS16_T3to5, AddSamplesS16_T3to5, AddSamplesS16_T3to5};
inline const Tiers<AddSamplesF32Fn> kAddF32 = {AddSamplesF32_T0,    AddSamplesF32_T1to2, AddSamplesF32_T1to2,
                                               AddSamplesF32_T3to5, AddSamplesF32_T3to5, AddSamplesF32_T3to5};
inline const auto kMulConst = ZT_TEST_SIX(MulConstantS32InPlace);
inline const auto kF32ToS24 = ZT_TEST_SIX(ConvertF32ToS24);

#undef ZT_TEST_SIX

// Compares what == cannot: 0.0f and -0.0f have different bits, and a NaN equals itself.
inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Both rounding-control bits of MXCSR, bits 13 and 14, set together.
constexpr uint32_t kRoundTowardZero = 0x6000;

// Every test starts and ends with the default MXCSR, whatever it changed.
class MxcsrTest : public ::testing::Test {
 protected:
  // 0x1F80 masks all floating-point exceptions, rounds to nearest even and leaves the sticky flags
  // and denormals-are-zero clear.
  void SetUp() override { _mm_setcsr(0x1F80); }
  void TearDown() override { _mm_setcsr(0x1F80); }
};

// A buffer of n elements of T at a chosen byte offset inside guard bytes;
// Intact() tells whether the guards are untouched.
template <typename T>
class Guarded {
 public:
  // Room for 16 guard bytes on each side, the offset, and up to 15 bytes lost to alignment. The
  // elements start out as fill bytes too.
  Guarded(size_t n, size_t offset, uint8_t fill = 0xA5)
      : n_(n), offset_(offset), fill_(fill), raw_(n * sizeof(T) + offset + 2 * kGuard + 16, fill) {}
  T* get() { return reinterpret_cast<T*>(base()); }
  uint8_t* bytes() { return base(); }
  bool Intact() const {
    const uint8_t* b = base();
    for (size_t k = 0; k < kGuard; ++k) {
      if (b[-1 - ptrdiff_t(k)] != fill_ || b[n_ * sizeof(T) + k] != fill_) return false;
    }
    return true;
  }
  // Goes through memcpy because the offset may leave T misaligned.
  T at(size_t i) const {
    T v;
    std::memcpy(&v, base() + i * sizeof(T), sizeof(T));
    return v;
  }
  void set(size_t i, T v) { std::memcpy(base() + i * sizeof(T), &v, sizeof(T)); }

 private:
  static constexpr size_t kGuard = 16;
  uint8_t* base() {
    uintptr_t p = reinterpret_cast<uintptr_t>(raw_.data()) + kGuard;
    // Rounds up to a multiple of 16 before adding the offset, so the address modulo 16 equals an
    // offset below 16. Storage at 0x1008 gives 0x1018, then 0x1020, and offset 5 ends at 0x1025.
    p = (p + 15) & ~uintptr_t(15);
    return reinterpret_cast<uint8_t*>(p) + offset_;
  }
  const uint8_t* base() const { return const_cast<Guarded*>(this)->base(); }
  size_t n_, offset_;
  uint8_t fill_;
  std::vector<uint8_t> raw_;
};
