/*
 * Builds images that serve as source or destination of a rotation, planar or interleaved, with
 * each plane in its own buffer between two runs of guard bytes. The constructor derives the sizes
 * from the layout code, and Get and Set both go through ElementAddress, so callers need not know
 * which form an image has. A test fills an image, copies it or keeps a snapshot, passes Arg and
 * Step to the rotation, then compares bytes and checks the guards. The plane pointers lead into
 * buffers_, so those vectors must not be resized after construction.
 */
#pragma once
// Images of every rotation layout and sample type for the rotation tests:
// guard bytes around every plane, element access as doubles, snapshots.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/rotate/rotate_layout.h"

namespace rotate_test {

constexpr size_t GuardBytes = 64;
constexpr uint8_t GuardValue = 0xA5;

class TestImage {
 public:
  TestImage(int32_t layoutCode, int32_t width, int32_t height, int32_t padBytes = 3)
      : layout_(RotateLayoutOf(layoutCode)), type_(RotateTypeOf(layoutCode)), width_(width), height_(height) {
    elementBytes_ = RotateElementBytes(type_);
    channels_ = RotateLayoutChannels(layout_);
    planar_ = RotateLayoutIsPlanar(layout_);
    const int32_t planeCount = planar_ ? channels_ : 1;
    pixelBytes_ = planar_ ? elementBytes_ : elementBytes_ * channels_;
    // The padding keeps the step apart from the packed row length: 7 interleaved pixels of three
    // 2-byte samples give 7 * 6 + 3 = 45 bytes. An odd step leaves wider samples unaligned in some
    // rows, which is why Get and Set use memcpy.
    step_ = width * pixelBytes_ + padBytes;
    buffers_.resize(planeCount);
    for (auto& b : buffers_) b.assign(GuardBytes * 2 + size_t(step_) * height, GuardValue);
    for (int32_t p = 0; p < planeCount; ++p) planes_[p] = buffers_[p].data() + GuardBytes;
  }

  // Copies the bytes but computes the plane pointers anew, since copied pointers would still lead
  // into the other image's buffers.
  TestImage(const TestImage& other)
      : layout_(other.layout_),
        type_(other.type_),
        width_(other.width_),
        height_(other.height_),
        elementBytes_(other.elementBytes_),
        channels_(other.channels_),
        pixelBytes_(other.pixelBytes_),
        step_(other.step_),
        planar_(other.planar_),
        buffers_(other.buffers_) {
    for (size_t p = 0; p < buffers_.size(); ++p) planes_[p] = buffers_[p].data() + GuardBytes;
  }
  TestImage& operator=(const TestImage&) = delete;

  int32_t ElementBytes() const { return elementBytes_; }
  int32_t Step() const { return step_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Channels() const { return channels_; }
  int32_t Layout() const { return layout_; }
  int32_t Type() const { return type_; }
  bool Planar() const { return planar_; }

  // The argument the rotation takes: the image, or its plane array.
  void* Arg() { return planar_ ? static_cast<void*>(planes_) : static_cast<void*>(planes_[0]); }
  void** Planes() { return reinterpret_cast<void**>(planes_); }

  uint8_t* ElementAddress(int32_t x, int32_t y, int32_t e) {
    // In planar form e selects the plane; otherwise it is an offset inside the pixel. With four
    // interleaved 2-byte samples, x = 2 and e = 1 lie 2 * 8 + 1 * 2 = 18 bytes into the row.
    if (planar_) return planes_[e] + ptrdiff_t(y) * step_ + ptrdiff_t(x) * elementBytes_;
    return planes_[0] + ptrdiff_t(y) * step_ + ptrdiff_t(x) * pixelBytes_ + ptrdiff_t(e) * elementBytes_;
  }

  double Get(int32_t x, int32_t y, int32_t e) {
    const uint8_t* p = ElementAddress(x, y, e);
    if (type_ == RotateSampleU8) return *p;
    if (type_ == RotateSampleF32) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    uint16_t u;
    std::memcpy(&u, p, 2);
    return u;
  }

  // Converts without clamping, so v must fit the sample type; a fraction is cut off for the
  // integer types.
  void Set(int32_t x, int32_t y, int32_t e, double v) {
    uint8_t* p = ElementAddress(x, y, e);
    if (type_ == RotateSampleU8) {
      *p = static_cast<uint8_t>(v);
    } else if (type_ == RotateSampleF32) {
      const float f = static_cast<float>(v);
      std::memcpy(p, &f, 4);
    } else {
      const uint16_t u = static_cast<uint16_t>(v);
      std::memcpy(p, &u, 2);
    }
  }

  // Every byte of every plane (rows, padding and guards) random.
  void FillRandomBytes(std::mt19937& rng) {
    // The loop leaves out both guard runs, so GuardsIntact still holds after a fill.
    for (auto& b : buffers_)
      for (size_t i = GuardBytes; i + GuardBytes < b.size(); ++i) b[i] = static_cast<uint8_t>(rng());
  }

  // Every element a random value in [0, maxValue] (whole numbers for the
  // integer types, any float for F32).
  void FillRandomValues(std::mt19937& rng, double maxValue) {
    // The upper limit is included for integer samples: maxValue 255 gives a modulus of 256.
    std::uniform_real_distribution<double> real(0.0, maxValue);
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        for (int32_t e = 0; e < channels_; ++e)
          Set(x, y, e, type_ == RotateSampleF32 ? real(rng) : double(rng() % (int64_t(maxValue) + 1)));
  }

  void FillValue(double v) {
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        for (int32_t e = 0; e < channels_; ++e) Set(x, y, e, v);
  }

  std::vector<std::vector<uint8_t>> Snapshot() const { return buffers_; }
  bool Unchanged(const std::vector<std::vector<uint8_t>>& snapshot) const { return snapshot == buffers_; }

  // Looks at the guard runs alone; a write into row padding shows up only when snapshots are
  // compared.
  bool GuardsIntact() const {
    for (const auto& b : buffers_)
      for (size_t i = 0; i < GuardBytes; ++i)
        if (b[i] != GuardValue || b[b.size() - 1 - i] != GuardValue) return false;
    return true;
  }

 private:
  int32_t layout_, type_, width_, height_;
  int32_t elementBytes_ = 1, channels_ = 1, pixelBytes_ = 1, step_ = 0;
  bool planar_ = false;
  std::vector<std::vector<uint8_t>> buffers_;
  // Entries beyond the image's plane count stay null.
  uint8_t* planes_[4] = {};
};

inline const char* TypeName(int32_t type) {
  return type == RotateSampleU8 ? "U8" : type == RotateSampleF32 ? "F32" : "U16";
}

// Layouts vary fastest: index 8 gives layout 8 % 6 = 2 and sample type 8 / 6 = 1.
inline int32_t AllLayoutCodes(int32_t index) {
  return MakeRotateLayoutCode(static_cast<RotateLayout>(index % 6), static_cast<RotateSampleType>(index / 6));
}

}  // namespace rotate_test
