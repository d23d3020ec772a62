/*
 * Declares the public resize entries, the function types they share, and the tables that hold one
 * variant per processor tier. A caller first asks for the work buffer size with the same
 * rectangles and interpolation, allocates that many bytes, then calls the entry for its pixel
 * size. That call goes through the matching table to a tier variant. Success and failure both come
 * back as a PrimitiveStatus, and the size query delivers its result through a pointer.
 */
#pragma once
// Resize with shift: a region of a 4-, 3- or 1-byte-pixel image resized into
// a destination under destination = source * factor + shift, per axis, with
// one of the interpolation modes and an optional edge pass. The caller hands
// in a work buffer sized by GetResizeWithShiftBufferSize. Public entries,
// dispatched by processor tier.
#include <cstdint>

#include "primitives/dispatch/dispatch_table.h"
#include "primitives/dispatch/primitive_status.h"
#include "primitives/resize/resize_types.h"

using ResizeWithShiftFn = PrimitiveStatus(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                          uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor,
                                          double yFactor, double xShift, double yShift, int32_t interpolation,
                                          uint8_t* buffer);
using GetResizeWithShiftBufferSizeFn = PrimitiveStatus(ImageRect srcRoi, ImageRect dstRect, int32_t channels,
                                                       int32_t interpolation, int32_t* size);

// Tier-0 variants.
ResizeWithShiftFn ResizeWithShift32_T0;
// ResizeWithShiftFn is a function type, not a pointer type, so a line like this declares a
// function. The definition still has to spell out the parameter list, because C++ does not let a
// function be defined through an alias.
ResizeWithShiftFn ResizeWithShift24_T0;
ResizeWithShiftFn ResizeWithShift8_T0;
GetResizeWithShiftBufferSizeFn GetResizeWithShiftBufferSize_T0;

// Tier variants (primitives/tiers/resize/).
ResizeWithShiftFn ResizeWithShift32_T1;
ResizeWithShiftFn ResizeWithShift24_T1;
ResizeWithShiftFn ResizeWithShift8_T1;
ResizeWithShiftFn ResizeWithShift32_T2;
ResizeWithShiftFn ResizeWithShift24_T2;
ResizeWithShiftFn ResizeWithShift8_T2;
ResizeWithShiftFn ResizeWithShift32_T3;
ResizeWithShiftFn ResizeWithShift24_T3;
ResizeWithShiftFn ResizeWithShift8_T3;
ResizeWithShiftFn ResizeWithShift32_T4;
ResizeWithShiftFn ResizeWithShift24_T4;
ResizeWithShiftFn ResizeWithShift8_T4;
ResizeWithShiftFn ResizeWithShift32_T5;
ResizeWithShiftFn ResizeWithShift24_T5;
ResizeWithShiftFn ResizeWithShift8_T5;

// The dispatched entries.
PrimitiveStatus ResizeWithShift32(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                  uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                  double xShift, double yShift, int32_t interpolation, uint8_t* buffer);
PrimitiveStatus ResizeWithShift24(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi,
                                  uint8_t* dst, int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor,
                                  double xShift, double yShift, int32_t interpolation, uint8_t* buffer);
PrimitiveStatus ResizeWithShift8(const uint8_t* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, uint8_t* dst,
                                 int32_t dstStep, ImageRect dstRect, double xFactor, double yFactor, double xShift,
                                 double yShift, int32_t interpolation, uint8_t* buffer);
// The area-average size follows the width of srcRoi and the channel count, the other modes' sizes
// follow dstRect. A buffer sized for one mode can be too small for another, so ask again when the
// mode changes.
PrimitiveStatus GetResizeWithShiftBufferSize(ImageRect srcRoi, ImageRect dstRect, int32_t channels,
                                             int32_t interpolation, int32_t* size);

// A const object at namespace scope has internal linkage by default; extern here gives the
// definitions in resize_with_shift_dispatch.cpp external linkage.
extern const PrimitiveDispatchTable<ResizeWithShiftFn> ResizeWithShift32Table;
extern const PrimitiveDispatchTable<ResizeWithShiftFn> ResizeWithShift24Table;
extern const PrimitiveDispatchTable<ResizeWithShiftFn> ResizeWithShift8Table;
extern const PrimitiveDispatchTable<GetResizeWithShiftBufferSizeFn> GetResizeWithShiftBufferSizeTable;
