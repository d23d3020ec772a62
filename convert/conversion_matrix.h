#pragma once
// The equal-size conversions between the six packed formats the frame
// conversion meets most (RGB32/ARGB32, RGB24, UYVY, HDYC, YUY2, v210): one
// table of routines, row = source format, column = target format, and the
// one pass that readies both pictures, shifts by a row when the field
// orders differ and runs the cell over the whole picture.
#include <cstddef>
#include <cstdint>

#include "core/media/media_records.h"
#include "platform/base/hresult.h"
#include "primitives/dispatch/primitive_status.h"

using ConversionRoutine = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                          int32_t width, int32_t height);
using ConversionRoutineAlpha = PrimitiveStatus(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height, uint8_t alpha);

// |k| multiplies the width; a negative k calls routineAlpha with alpha 255.
struct ConversionMatrixEntry {
  ConversionRoutine* routine;
  int32_t k;
  ConversionRoutineAlpha* routineAlpha;
};

// What a pair without a matrix cell gives.
inline constexpr HRESULT kNoConversionRouteHr = MakeHr(0x80040201u);

// The cell of a pair, or null when either pixel format has no index.
const ConversionMatrixEntry* GetConversionEntry(eZTCC sourceFourCC, eZTCC targetFourCC);
// The matrix index of a pixel format, or -1.
int32_t ConversionMatrixIndex(eZTCC fcc);

// Completes the props and, for a bottom-up RGB picture, moves the pointer
// to its top display row and negates nRowBytes, so that display row r lies
// at pointer + r x nRowBytes. sharedSize (optional) shrinks to the smaller
// of itself and the picture (a side below 1 takes the picture's).
// E_POINTER for null arguments, E_UNEXPECTED when the row bytes stay 0.
HRESULT PrepareImageRows(uint8_t** picture, K_VID_PROPS* props, int32_t* sharedSize);

// The one pass: converts source into target through the matrix.
// 0x80040201 for a pair without a cell (nothing written), E_INVALIDARG for
// records that describe no picture, E_FAIL when the routine fails.
HRESULT RunConversionPass(const uint8_t* source, uint8_t* target, const K_VID_PROPS* sourceProps,
                          const K_VID_PROPS* targetProps);

// The RGB-to-v210 cell: writes nothing, returns -9999.
PrimitiveStatus ConvertNotSupported(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height);

// A plain copy; true.
bool CopyBytesGuarded(void* target, const void* source, size_t count);
