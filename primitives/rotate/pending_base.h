#pragma once
// TEMPORARY stand-in until the dispatch and primitive-memory code lands.
#include <cstdint>

using PrimitiveStatus = int32_t;
constexpr PrimitiveStatus StatusOk = 0;
constexpr PrimitiveStatus StatusRoiOutsideSource = 29;
constexpr PrimitiveStatus StatusNoOverlap = 30;
constexpr PrimitiveStatus StatusNotApplicable = -4;
constexpr PrimitiveStatus StatusBadParameter = -5;
constexpr PrimitiveStatus StatusBadSize = -6;
constexpr PrimitiveStatus StatusNullPointer = -8;
constexpr PrimitiveStatus StatusNoMemory = -9;
constexpr PrimitiveStatus StatusBadInterpolation = -22;
constexpr PrimitiveStatus StatusBadTransform = -56;
constexpr PrimitiveStatus StatusRegionTooSmall = -57;

struct ImageSize { int32_t width; int32_t height; };
struct ImageRect { int32_t x; int32_t y; int32_t width; int32_t height; };

float* AllocFloatVector(int32_t n);
void FreeBuffer(void* p);
int32_t TruncateToInt32(double x);
