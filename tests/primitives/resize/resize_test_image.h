/*
 * Stores samples of each type as raw bytes and passes them to the tests as doubles, addressed by
 * logical row and element. TestPlane maps rows to storage in RowStart alone, so Get, Set and
 * Origin agree on the orientation, and Step carries the matching sign. GuardedBuffer fills its
 * whole storage with one pattern up front and later checks that the bytes behind the work area
 * still hold it.
 */
#pragma once
// Typed test images of the resize tests: samples of any resize sample type in
// byte buffers, top-down or bottom-up, with room around them to catch writes
// outside the destination rectangle.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/resize/resize_types.h"

inline int SampleBytes(int32_t sampleType) {
  return sampleType == SampleTypeU8 ? 1 : sampleType == SampleTypeF32 ? 4 : 2;
}

// One plane (or one interleaved image) of `elements` samples a row.
class TestPlane {
 public:
  TestPlane(int32_t sampleType, int32_t elements, int32_t rows, bool bottomUp = false, int32_t padBytes = 0)
      : type_(sampleType), elements_(elements), rows_(rows), bottomUp_(bottomUp) {
    rowBytes_ = elements * SampleBytes(sampleType) + padBytes;
    bytes_.assign(static_cast<size_t>(rowBytes_) * rows, 0);
  }

  // Origin plus row times Step reaches a row in either orientation. With 3 bottom-up rows of 8
  // bytes, row 0 starts at byte 16 and the step is -8, so row 2 starts at byte 0.
  int32_t Step() const { return bottomUp_ ? -rowBytes_ : rowBytes_; }
  uint8_t* Origin() { return bytes_.data() + RowStart(0); }
  const uint8_t* Origin() const { return bytes_.data() + RowStart(0); }
  int32_t Elements() const { return elements_; }
  int32_t Rows() const { return rows_; }
  int32_t Type() const { return type_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  double Get(int32_t row, int32_t element) const {
    const uint8_t* p = bytes_.data() + RowStart(row) + static_cast<ptrdiff_t>(element) * SampleBytes(type_);
    switch (type_) {
      case SampleTypeU8:
        return *p;
      case SampleTypeU16: {
        uint16_t v;
        // Copying the bytes avoids reading through a pointer of another type; the widening to
        // double is exact for all sample types.
        std::memcpy(&v, p, 2);
        return v;
      }
      case SampleTypeS16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      default: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
      }
    }
  }

  // Does not clamp: for integer types the value must lie in the type's range, and a fraction is
  // cut off.
  void Set(int32_t row, int32_t element, double value) {
    uint8_t* p = bytes_.data() + RowStart(row) + static_cast<ptrdiff_t>(element) * SampleBytes(type_);
    switch (type_) {
      case SampleTypeU8:
        *p = static_cast<uint8_t>(value);
        break;
      case SampleTypeU16: {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
        break;
      }
      case SampleTypeS16: {
        int16_t v = static_cast<int16_t>(value);
        std::memcpy(p, &v, 2);
        break;
      }
      default: {
        float v = static_cast<float>(value);
        std::memcpy(p, &v, 4);
        break;
      }
    }
  }

  // Random samples over the type's range (F32: -1 .. 2).
  void Randomise(std::mt19937& rng) {
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t e = 0; e < elements_; ++e) Set(r, e, RandomSample(rng));
  }

  double RandomSample(std::mt19937& rng) const {
    switch (type_) {
      case SampleTypeU8:
        // Drawn as int because the standard distribution does not support 8-bit integer types.
        // Both bounds are included.
        return std::uniform_int_distribution<int>(0, 255)(rng);
      case SampleTypeU16:
        return std::uniform_int_distribution<int>(0, 65535)(rng);
      case SampleTypeS16:
        return std::uniform_int_distribution<int>(-32768, 32767)(rng);
      default:
        return std::uniform_real_distribution<double>(-1.0, 2.0)(rng);
    }
  }

  // Covers row padding as well as samples.
  void FillBytes(uint8_t value) { std::memset(bytes_.data(), value, bytes_.size()); }

 private:
  ptrdiff_t RowStart(int32_t row) const {
    int32_t stored = bottomUp_ ? rows_ - 1 - row : row;
    // Widened before multiplying, so a large image does not overflow 32 bits.
    return static_cast<ptrdiff_t>(stored) * rowBytes_;
  }

  int32_t type_, elements_, rows_;
  bool bottomUp_;
  int32_t rowBytes_;
  std::vector<uint8_t> bytes_;
};

// A work buffer of exactly `size` bytes at a chosen misalignment (0 .. 63)
// from a 64-byte boundary, followed by
// guard bytes that must stay untouched.
class GuardedBuffer {
 public:
  GuardedBuffer(int32_t size, int32_t misalign) : misalign_(misalign), size_(size) {
    // Alignment takes at most 63 bytes and the misalignment at most 63 more; 126 fits in the extra
    // 128, leaving the guard inside the storage.
    storage_.assign(static_cast<size_t>(size) + 128 + kGuard, kPattern);
    // The outer remainder turns a distance of 64 into 0 when the storage is already aligned; an
    // address 16 past a boundary moves on by 48.
    base_ = storage_.data() + ((64 - reinterpret_cast<uintptr_t>(storage_.data()) % 64) % 64) + misalign;
  }
  uint8_t* Data() { return base_; }
  bool GuardIntact() const {
    for (int i = 0; i < kGuard; ++i)
      if (base_[size_ + i] != kPattern) return false;
    return true;
  }

 private:
  static constexpr int kGuard = 64;
  static constexpr uint8_t kPattern = 0xC3;
  int32_t misalign_, size_;
  std::vector<uint8_t> storage_;
  // Points into storage_, so it holds only while that vector keeps its allocation.
  uint8_t* base_;
};
