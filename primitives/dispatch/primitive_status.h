#pragma once
// The result of every primitive: 0 success, negative errors, positive warnings.
#include <cstdint>

using PrimitiveStatus = int32_t;

inline constexpr PrimitiveStatus StatusOk = 0;
inline constexpr PrimitiveStatus StatusEmptyDestination = 1;
inline constexpr PrimitiveStatus StatusUnknownProcessorCode = 21;
inline constexpr PrimitiveStatus StatusRoiOutsideSource = 29;
inline constexpr PrimitiveStatus StatusNoOverlap = 30;
inline constexpr PrimitiveStatus StatusOddSizeRemainder = 35;
inline constexpr PrimitiveStatus StatusCacheInfoUnavailable = 36;
inline constexpr PrimitiveStatus StatusCacheSizeUnknown = 37;
inline constexpr PrimitiveStatus StatusNotApplicable = -4;
inline constexpr PrimitiveStatus StatusBadParameter = -5;
inline constexpr PrimitiveStatus StatusBadSize = -6;
inline constexpr PrimitiveStatus StatusNullPointer = -8;
inline constexpr PrimitiveStatus StatusNoMemory = -9;
inline constexpr PrimitiveStatus StatusBadStep = -14;
inline constexpr PrimitiveStatus StatusBadMirrorAxis = -21;
inline constexpr PrimitiveStatus StatusBadInterpolation = -22;
inline constexpr PrimitiveStatus StatusBadResizeFactor = -23;
inline constexpr PrimitiveStatus StatusBadPhase = -30;
inline constexpr PrimitiveStatus StatusBadFactor = -31;
inline constexpr PrimitiveStatus StatusZeroDivisor = -51;
inline constexpr PrimitiveStatus StatusBadChannelCount = -53;
inline constexpr PrimitiveStatus StatusBadTransform = -56;
inline constexpr PrimitiveStatus StatusRegionTooSmall = -57;
inline constexpr PrimitiveStatus StatusBadChannelIndex = -60;
inline constexpr PrimitiveStatus StatusScaledSizeTooSmall = -201;
