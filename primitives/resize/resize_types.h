#pragma once
// Geometry, interpolation modes and sample types shared by the resize
// entry points, their checker, driver and kernels.
#include <cstdint>

// Sizes and rectangles in pixels, passed by value as consecutive words.
struct ImageSize {
  int32_t width;
  int32_t height;
};

struct ImageRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// The low 30 bits of an interpolation value select the mode; bits 31 and
// 30 ask resize with shift for an edge pass afterwards.
inline constexpr int32_t InterpolationNearest = 1;
inline constexpr int32_t InterpolationLinear = 2;
inline constexpr int32_t InterpolationCubicLagrange = 4;
inline constexpr int32_t InterpolationCubicBSpline = 5;
inline constexpr int32_t InterpolationCatmullRom = 6;
inline constexpr int32_t InterpolationCubicB05C03 = 7;
inline constexpr int32_t InterpolationAreaAverage = 8;
inline constexpr int32_t InterpolationLanczos3 = 16;

inline constexpr uint32_t InterpolationModeMask = 0x3FFFFFFFu;
inline constexpr uint32_t EdgeBlendFlag = 0x80000000u;
inline constexpr uint32_t EdgeFadeFlag = 0x40000000u;

// `SampleTypeCode` of the resize drivers and kernels.
inline constexpr int32_t SampleTypeU8 = 0;
inline constexpr int32_t SampleTypeU16 = 1;
inline constexpr int32_t SampleTypeF32 = 2;
inline constexpr int32_t SampleTypeS16 = 3;

namespace {

// Bytes of one sample of a SampleTypeCode. Internal linkage: tier files
// include this header too.
constexpr int32_t SampleTypeBytes(int32_t sampleType) {
  return sampleType == SampleTypeU8 ? 1 : sampleType == SampleTypeF32 ? 4 : 2;
}

}  // namespace
